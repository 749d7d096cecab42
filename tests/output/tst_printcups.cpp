// Printing through a real CUPS scheduler with cups-pdf queues, on the
// printer object, font and text it is given, without the main window; run
// by print_through_cups.sh, which starts the scheduler and names the queues.
#include "cupsqueues.h"
#include "scriptedui.h"
#include "testenv.h"

#include "host/dialogs/printer.h"
#include "output/printing.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QTest>

namespace {

// The editor's font as the main window starts, at a size of its own.
host::ControlFont editorFont(double size)
{
    return host::ControlFont { QStringLiteral("Arial"), host::Currency::fromDouble(size) };
}

// The real printer object, whose queue is removed once it has printed
// removeAfter items: the print system loses the printer while the job is
// composed.
class VanishingPrinter : public host::Printer {
public:
    QString queue;
    int removeAfter = -1;
    int printed = 0;
    bool removed = false;
    host::HostError Print(const QString &item) override
    {
        if (printed++ == removeAfter)
            removed = lpadmin({ QStringLiteral("-x"), queue });
        return Printer::Print(item);
    }
};

} // namespace

class TestPrintCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printsInTheChosenColour();
    void printsEveryCharacter_data();
    void printsEveryCharacter();
    void wordWiderThanThePaper();
    void printerThatHasGone_data();
    void printerThatHasGone();
};

void TestPrintCups::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || qEnvironmentVariableIsEmpty("PDF_OUT"))
        QSKIP("run by print_through_cups.sh");
}

void TestPrintCups::printsInTheChosenColour()
{
    // What the font dialog leaves on the printer: pure red.
    TestEnv env;
    ScriptedUi ui;
    host::printer().SetForeColor(0x000000FF);
    const QStringList before = pdfs(kDefaultQueue);
    output::PrintText(host::printer(), editorFont(72), QStringLiteral("XXXX"));
    host::printer().SetForeColor(0);
    const QString pdf = waitPdf(kDefaultQueue, before);
    QVERIFY(!pdf.isEmpty());

    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("1"), pdf });
    QVERIFY(render.waitForFinished(60000));
    const QByteArray ppm = render.readAllStandardOutput();
    QVERIFY(ppm.startsWith("P6"));
    // Header lines: "P6", "WIDTH HEIGHT", "255".
    qsizetype pos = 0;
    for (int line = 0; line < 3; ++line) {
        pos = ppm.indexOf('\n', pos) + 1;
        QVERIFY(pos > 0);
    }
    int red = 0;
    for (qsizetype i = pos; i + 2 < ppm.size(); i += 3) {
        const auto r = quint8(ppm[i]), g = quint8(ppm[i + 1]), b = quint8(ppm[i + 2]);
        if (r > 200 && g < 80 && b < 80)
            ++red;
    }
    QVERIFY2(red > 20, qPrintable(QString::number(red)));
}

// Words joined to a TAB and control characters, read from the job as it
// reached the scheduler (the queue's own filters may leave text that no
// extractor reads).
void TestPrintCups::printsEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    QTest::newRow("TABs inside words")
        << QStringLiteral("one\ttwo three\tfour\tfive") << QStringLiteral("one two three four five");
    QTest::newRow("a line that starts with a TAB")
        << QStringLiteral("first\r\n\tsecond") << QStringLiteral("first second");
    QTest::newRow("two TABs in a row") << QStringLiteral("x\t\ty") << QStringLiteral("x y");
    // "delta" ends a hair before a stop: the TAB goes on to the next one.
    QTest::newRow("a TAB just before a stop") << QStringLiteral("delta\tend") << QStringLiteral("delta end");
    QTest::newRow("control characters") << QStringLiteral("a\x01"
                                                          "b\x7f"
                                                          "c")
                                        << QString::fromUtf8("a\u2401b\u2421c");
}

void TestPrintCups::printsEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);
    TestEnv env;
    ScriptedUi ui;
    const QStringList before = spooledJobs(), pdfsBefore = pdfs(kDefaultQueue);
    output::PrintText(host::printer(), editorFont(10), text);
    QCOMPARE(pdfText(waitSpooledJob(before)), printed);
    QVERIFY(ui.messages.isEmpty());
    // The queue is done with the job before the next test counts its output.
    QVERIFY(!waitPdf(kDefaultQueue, pdfsBefore).isEmpty());
}

// A word wider than the paper reaches the page whole, over several lines.
void TestPrintCups::wordWiderThanThePaper()
{
    TestEnv env;
    ScriptedUi ui;
    const QString word = QStringLiteral("Start") + QString(200, QLatin1Char('x'));
    const QStringList before = spooledJobs(), pdfsBefore = pdfs(kDefaultQueue);
    output::PrintText(host::printer(), editorFont(10), word + QStringLiteral(" next"));
    const QString printed = pdfText(waitSpooledJob(before));
    QVERIFY2(printed.count(QLatin1Char(' ')) >= 2, qPrintable(printed));
    QCOMPARE(QString(printed).remove(QLatin1Char(' ')), word + QStringLiteral("next"));
    QVERIFY(printed.endsWith(QStringLiteral(" next")));
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(!waitPdf(kDefaultQueue, pdfsBefore).isEmpty());
}

// A print to a printer that the print system no longer has says so.
void TestPrintCups::printerThatHasGone_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<bool>("chosen"); // picked in the printer dialog, else the default
    QTest::addColumn<int>("removeAfter"); // items printed before it goes; -1 before the print
    QTest::newRow("chosen printer removed before the print")
        << QStringLiteral("ScrivletGoneBefore") << true << -1;
    QTest::newRow("chosen printer removed while the job is composed")
        << QStringLiteral("ScrivletGoneWhileComposed") << true << 200;
    QTest::newRow("default printer removed while the job is composed")
        << QStringLiteral("ScrivletDefaultGone") << false << 200;
}

void TestPrintCups::printerThatHasGone()
{
    QFETCH(QString, queue);
    QFETCH(bool, chosen);
    QFETCH(int, removeAfter);
    ScriptedUi ui;
    QVERIFY(addQueue(queue));
    VanishingPrinter p;
    p.queue = queue;
    p.removeAfter = removeAfter;
    if (chosen) {
        p.device().setPrinterName(queue);
        p.SetChosen();
    } else {
        QVERIFY(lpadmin({ QStringLiteral("-d"), queue }));
    }
    if (removeAfter < 0)
        QVERIFY(lpadmin({ QStringLiteral("-x"), queue }));
    QStringList words;
    for (int i = 0; i < 2000; ++i)
        words << QStringLiteral("w%1").arg(i);
    output::PrintText(p,
        host::ControlFont { QStringLiteral("Liberation Sans"), host::Currency::fromDouble(10) },
        words.join(QLatin1Char(' ')));
    const bool removedWhilePrinting = p.removed;
    if (!chosen)
        lpadmin({ QStringLiteral("-d"), kDefaultQueue });
    QVERIFY(removeAfter < 0 || removedWhilePrinting);
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].prompt,
        QStringLiteral("Scrivlet could not print the document.\r\nThe printer %1 is not available.")
            .arg(queue));
    QCOMPARE(ui.messages[0].icon, host::MsgIcon::Exclamation);
}

QTEST_MAIN(TestPrintCups)
#include "tst_printcups.moc"
