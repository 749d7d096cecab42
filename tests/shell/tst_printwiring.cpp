// Printing as the main window wires it, through a real CUPS scheduler with
// cups-pdf queues: the print item and button with the editor's text and
// font, and Printer Setup. Run with tst_printcups by print_through_cups.sh,
// which starts the scheduler and names the queues.
#include "cupsqueues.h"
#include "editorfixture.h"

#include "host/dialogs/printer.h"

#include <QProcess>

using namespace shell;

class TestPrintWiring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printsToTheDefaultQueue();
    void printsInTheChosenColour();
    void printsEveryCharacter_data();
    void printsEveryCharacter();
    void printerSetup();
    void chosenPrinterGoneThroughTheWindow();
};

void TestPrintWiring::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || qEnvironmentVariableIsEmpty("PDF_OUT"))
        QSKIP("run by print_through_cups.sh");
}

void TestPrintWiring::printsToTheDefaultQueue()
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

void TestPrintWiring::printsInTheChosenColour()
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
void TestPrintWiring::printsEveryCharacter_data()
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

void TestPrintWiring::printsEveryCharacter()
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

void TestPrintWiring::printerSetup()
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

// As the user meets it: the queue picked in Printer Setup is removed, then
// Ctrl+P.
void TestPrintWiring::chosenPrinterGoneThroughTheWindow()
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

QTEST_MAIN(TestPrintWiring)
#include "tst_printwiring.moc"
