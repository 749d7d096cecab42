// Printing through a real CUPS scheduler with cups-pdf queues; run by
// print_through_cups.sh, which starts the scheduler and names the queues.
#include "editorfixture.h"

#include "host/dialogs/printer.h"
#include "output/printing.h"
#include "scriptedui.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>

using namespace shell;

namespace {

QString queueFolder(const QString &queue)
{
    return qEnvironmentVariable("PDF_OUT") + QLatin1Char('/') + queue;
}

QStringList pdfs(const QString &queue)
{
    QStringList found
        = QDir(queueFolder(queue)).entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Time);
    for (QString &f : found)
        f = queueFolder(queue) + QLatin1Char('/') + f;
    return found;
}

bool complete(const QString &pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 8)
        return false;
    f.seek(qMax<qint64>(0, f.size() - 32));
    return f.readAll().contains("%%EOF");
}

// The one file that listed() shows beyond those in before, once it is
// complete; empty when none comes in tries tenths of a second, or several do.
template <typename List>
QString waitNewFile(List listed, const QStringList &before, int tries)
{
    for (int i = 0; i < tries; ++i) {
        QStringList now = listed();
        for (const QString &b : before)
            now.removeAll(b);
        if (now.size() == 1 && complete(now.first()))
            return now.first();
        if (now.size() > 1)
            return {};
        QTest::qWait(100);
    }
    return {};
}

// The one PDF that the queue writes beyond those it held before.
QString waitPdf(const QString &queue, const QStringList &before)
{
    return waitNewFile([&] { return pdfs(queue); }, before, 1200);
}

// The PDF's text, its words separated by single spaces.
QString pdfText(const QString &pdf)
{
    if (pdf.isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The jobs as the scheduler received them, the PDFs that the program sent.
QStringList spooledJobs()
{
    const QString spool = qEnvironmentVariable("CUPS_SPOOL");
    QStringList found = QDir(spool).entryList({ QStringLiteral("d*-001") }, QDir::Files, QDir::Name);
    for (QString &f : found)
        f = spool + QLatin1Char('/') + f;
    return found;
}

// The one job that reaches the scheduler beyond those it held before.
QString waitSpooledJob(const QStringList &before)
{
    return waitNewFile(spooledJobs, before, 600);
}

const QString kDefaultQueue = QStringLiteral("ScrivletPDF");
const QString kOtherQueue = QStringLiteral("ScrivletOther");

bool lpadmin(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("lpadmin"), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A queue of its own for a test to remove, on the other queue's device.
bool addQueue(const QString &name)
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), { QStringLiteral("-v"), kOtherQueue });
    p.waitForFinished(60000);
    const QString device
        = QString::fromUtf8(p.readAllStandardOutput()).section(QStringLiteral(": "), 1).trimmed();
    return !device.isEmpty()
        && lpadmin({ QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), device,
            QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd") });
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
    void printsToTheDefaultQueue();
    void printsInTheChosenColour();
    void printsEveryCharacter_data();
    void printsEveryCharacter();
    void printerSetup();
    void printerThatHasGone_data();
    void printerThatHasGone();
    void chosenPrinterGoneThroughTheWindow();
};

void TestPrintCups::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || qEnvironmentVariableIsEmpty("PDF_OUT"))
        QSKIP("run by print_through_cups.sh");
}

void TestPrintCups::printsToTheDefaultQueue()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText(QStringLiteral("printed from the menu"));
    f.item("mnuPrint")->trigger();
    QCOMPARE(pdfText(waitPdf(kDefaultQueue, {})), QStringLiteral("printed from the menu"));
    const QStringList first = pdfs(kDefaultQueue);
    w.txtNote->SetText(QStringLiteral("printed from the button"));
    w.picToolbar->imgPrintButton->click();
    QCOMPARE(pdfText(waitPdf(kDefaultQueue, first)), QStringLiteral("printed from the button"));
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(pdfs(kOtherQueue).size(), 0);
}

void TestPrintCups::printsInTheChosenColour()
{
    // What the font dialog leaves on the printer: pure red.
    EditorFixture f;
    FrmSdi &w = f.start();
    host::printer().SetForeColor(0x000000FF);
    w.txtNote->SetFontSize(host::Currency::fromDouble(72));
    w.txtNote->SetText(QStringLiteral("XXXX"));
    const QStringList before = pdfs(kDefaultQueue);
    f.item("mnuPrint")->trigger();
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
    QTest::newRow("control characters") << QStringLiteral("a\x01"
                                                          "b\x7f"
                                                          "c")
                                        << QString::fromUtf8("a\u2401b\u2421c");
}

void TestPrintCups::printsEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText(text);
    const QStringList before = spooledJobs(), pdfsBefore = pdfs(kDefaultQueue);
    f.item("mnuPrint")->trigger();
    QCOMPARE(pdfText(waitSpooledJob(before)), printed);
    QVERIFY(f.ui.messages.isEmpty());
    // The queue is done with the job before the next test counts its output.
    QVERIFY(!waitPdf(kDefaultQueue, pdfsBefore).isEmpty());
}

void TestPrintCups::printerSetup()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText(QStringLiteral("after the printer dialog"));

    // Cancelled: nothing changes, the next print goes where it went.
    f.ui.printerAnswers.enqueue(false);
    f.item("mnuPrintSetup")->trigger();
    QCOMPARE(f.ui.printerDialogs, 1);
    QCOMPARE(w.CMDialog1.Flags, 64);
    QVERIFY(!host::printer().Chosen());
    const QStringList before = pdfs(kDefaultQueue);
    f.item("mnuPrint")->trigger();
    QVERIFY(!waitPdf(kDefaultQueue, before).isEmpty());

    // The queue chosen there is the one later prints use.
    f.ui.printerAnswers.enqueue(true);
    f.ui.printerChoices.enqueue(kOtherQueue);
    f.item("mnuPrintSetup")->trigger();
    f.item("mnuPrint")->trigger();
    QCOMPARE(pdfText(waitPdf(kOtherQueue, {})), QStringLiteral("after the printer dialog"));
    const QStringList other = pdfs(kOtherQueue);
    f.item("mnuPrint")->trigger();
    QVERIFY(!waitPdf(kOtherQueue, other).isEmpty());
    QCOMPARE(pdfs(kDefaultQueue).size(), before.size() + 1);
    QVERIFY(f.ui.messages.isEmpty());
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

// As the user meets it: the queue picked in Printer Setup is removed, then
// Ctrl+P.
void TestPrintCups::chosenPrinterGoneThroughTheWindow()
{
    const QString queue = QStringLiteral("ScrivletChosenGone");
    QVERIFY(addQueue(queue));
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText(QStringLiteral("to a printer that has gone"));
    f.ui.printerAnswers.enqueue(true);
    f.ui.printerChoices.enqueue(queue);
    f.item("mnuPrintSetup")->trigger();
    QVERIFY(host::printer().Chosen());
    QVERIFY(lpadmin({ QStringLiteral("-x"), queue }));
    f.item("mnuPrint")->trigger();
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages[0].prompt,
        QStringLiteral("Scrivlet could not print the document.\r\nThe printer %1 is not available.")
            .arg(queue));
    QCOMPARE(w.txtNote->Text(), QStringLiteral("to a printer that has gone"));
}

QTEST_MAIN(TestPrintCups)
#include "tst_printcups.moc"
