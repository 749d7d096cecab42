// Printing as the main window wires it, through a real CUPS scheduler with
// cups-pdf queues: the print item and button with the editor's text, and
// Printer Setup. Run with tst_printcups by print_through_cups.sh, which
// starts the scheduler and names the queues.
#include "cupsqueues.h"
#include "editorfixture.h"

#include "host/dialogs/printer.h"

using namespace shell;

class TestPrintWiring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printsToTheDefaultQueue();
    void printerSetup();
    void chosenPrinterGoneThroughTheWindow();
};

void TestPrintWiring::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || qEnvironmentVariableIsEmpty("PDF_OUT"))
        QSKIP("run by print_through_cups.sh");
}

// The item and the button print the editor's text; the colour and the
// characters as the scheduler receives them are tested in tests/output.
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
