// Printing through a real CUPS scheduler with cups-pdf queues; run by
// print_through_cups.sh, which starts the scheduler and names the queues.
#include "editorfixture.h"

#include "host/dialogs/printer.h"

#include <QDir>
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

// The one PDF that the queue writes beyond those it held before, once it
// is complete.
QString waitPdf(const QString &queue, const QStringList &before)
{
    for (int i = 0; i < 1200; ++i) {
        QStringList now = pdfs(queue);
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

const QString kDefaultQueue = QStringLiteral("ScrivletPDF");
const QString kOtherQueue = QStringLiteral("ScrivletOther");

} // namespace

class TestPrintCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printsToTheDefaultQueue();
    void printsInTheChosenColour();
    void printerSetup();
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

QTEST_MAIN(TestPrintCups)
#include "tst_printcups.moc"
