#include "scriptedui.h"
#include "testenv.h"

#include "host/controls/richtextbox.h"
#include "host/dialogs/printer.h"
#include "host/system/busypointer.h"
#include "output/printing.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using output::PrintText;
using output::SplitFirstToken;

namespace {

// Records what PrintText asks of the printer. Every character is one twip
// wide, the page 1008 twips, so the usable width is 1000 twips; items are
// placed without a gap, so a line's end can be hit exactly.
class RecordingPrinter : public host::Printer {
public:
    QStringList log;
    float x = 0;
    bool failMeasure = false; // the wrap test cannot be evaluated
    bool noPrinter = false; // every step that touches the printer fails

    host::HostError fail() const { return host::HostError::make(host::ErrDeviceUnavailable, "No printer."); }

    host::HostError SetFontName(const QString &name) override
    {
        if (noPrinter)
            return fail();
        log << "font " + name;
        return {};
    }
    host::HostError SetFontSize(float points) override
    {
        if (noPrinter)
            return fail();
        log << "size " + QString::number(points);
        return {};
    }
    host::HostError CurrentX(float *twips) override
    {
        if (noPrinter)
            return fail();
        *twips = x;
        return {};
    }
    host::HostError Width(std::int32_t *twips) override
    {
        if (noPrinter || failMeasure)
            return fail();
        *twips = 1008;
        return {};
    }
    host::HostError TextWidth(const QString &text, float *twips) override
    {
        if (noPrinter)
            return fail();
        *twips = float(text.size());
        return {};
    }
    host::HostError Print(const QString &item) override
    {
        if (noPrinter)
            return fail();
        log << "'" + item + "'";
        if (!host::busyPointerShown())
            log << "without the busy pointer";
        x += float(item.size());
        return {};
    }
    host::HostError EndLine() override
    {
        if (noPrinter)
            return fail();
        log << "line";
        x = 0;
        return {};
    }
    host::HostError EndDoc() override
    {
        log << "end";
        return noPrinter ? fail() : host::HostError {};
    }
};

host::ControlFont editorFont()
{
    host::ControlFont f;
    f.Name = QStringLiteral("Liberation Serif");
    f.Size = host::Currency::fromDouble(10.5);
    f.Bold = true;
    f.Italic = true;
    return f;
}

QString run(const QString &text)
{
    RecordingPrinter p;
    PrintText(p, editorFont(), text);
    return p.log.join(QLatin1Char('|'));
}

QString chars(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

// The PDF's words and their boxes as pdftotext -bbox reports them.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
    int page;
};

QList<Word> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QList<Word> words;
    int page = 0;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("<page ")))
            ++page;
        const auto m = word.match(line);
        if (m.hasMatch())
            words.append({ m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                m.captured(3).toDouble(), m.captured(4).toDouble(), page });
    }
    return words;
}

} // namespace

class TestPrintText : public QObject {
    Q_OBJECT
private slots:
    void splitFirstToken_data();
    void splitFirstToken();
    void words_data();
    void words();
    void failedStepsAreSkipped();
    void printerObject();
    void printerObjectToPdf();
    void tabsAndControls_data();
    void tabsAndControls();
    void noPrinter();
    void wordWiderThanThePaper_data();
    void wordWiderThanThePaper();
};

void TestPrintText::splitFirstToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("rest");
    auto row = [](const char *name, const char *text, const char *token, const char *rest) {
        QTest::newRow(name) << QString(text) << QString(token) << QString(rest);
    };
    row("no separator", "word", "word", "");
    row("empty", "", "", "");
    row("first of two", "one two", "one", "two");
    row("leading separator", " one", "", "one");
    row("trailing separator", "one ", "one", "");
    row("two separators", "a  b", "a", " b");
    row("tab and line break stay", "a\tb\r\nc d", "a\tb\r\nc", "d");
}

void TestPrintText::splitFirstToken()
{
    QFETCH(QString, text);
    QFETCH(QString, token);
    QFETCH(QString, rest);
    QStringView view = text;
    QCOMPARE(SplitFirstToken(view, QLatin1Char(' ')).toString(), token);
    QCOMPARE(view.toString(), rest);
}

// What reaches the printer between the font and the end of the job.
void TestPrintText::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    auto row = [](const char *name, const QString &text, const QString &printed) {
        QTest::newRow(name) << text << printed;
    };
    const QString a600 = chars('a', 600), b400 = chars('b', 400), b401 = chars('b', 401);
    const QString wide = chars('c', 1001);
    row("empty document", "", "''");
    row("one word", "alpha", "'alpha'");
    row("two words on one line", "alpha beta", "'alpha'|'beta'");
    row("trailing space", "alpha ", "'alpha'");
    row("leading space", " alpha", "''|'alpha'");
    row("two spaces", "alpha  beta", "'alpha'|''|'beta'");
    row("line break joins two words", "one\r\ntwo three", "'one\r\ntwo'|'three'");
    row("one\\ntwo three", "one\ntwo three", "'one\ntwo'|'three'");
    row("one\\rtwo three", "one\rtwo three", "'one\rtwo'|'three'");
    row("TAB and control characters stay in their word", "one\ttwo\x01 three", "'one\ttwo\x01'|'three'");
    row("word ends exactly at the limit", a600 + " " + b400, "'" + a600 + "'|'" + b400 + "'");
    row("word one twip wider", a600 + " " + b401, "'" + a600 + "'|line|'" + b401 + "'");
    row("word wider than the line, first", wide, "line|'" + wide + "'");
    row("word wider than the line, later", "x " + wide, "'x'|line|'" + wide + "'");
    row("empty word beyond the limit ends the line", wide + "  b", "line|'" + wide + "'|line|''|'b'");
}

void TestPrintText::words()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);
    // The editor's name and size reach the printer, not bold or italic.
    QCOMPARE(run(text), "font Liberation Serif|size 10.5|" + printed + "|end");
}

void TestPrintText::failedStepsAreSkipped()
{
    ScriptedUi ui;
    {
        // A wrap test that cannot be evaluated counts as a word that does not fit.
        RecordingPrinter p;
        p.failMeasure = true;
        PrintText(p, editorFont(), QStringLiteral("a b"));
        QCOMPARE(p.log.join('|'), QStringLiteral("font Liberation Serif|size 10.5|line|'a'|line|'b'|end"));
        QVERIFY(ui.messages.isEmpty());
    }
    {
        // Without a printer the whole text is walked, the job ended, and the
        // user told that nothing was printed.
        RecordingPrinter p;
        p.noPrinter = true;
        PrintText(p, editorFont(), QStringLiteral("a b c"));
        QCOMPARE(p.log, QStringList { "end" });
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY(ui.messages[0].prompt.startsWith("Scrivlet could not print the document."));
        QCOMPARE(ui.messages[0].icon, host::MsgIcon::Exclamation);
    }
}

// The real printer object: twips, the gap after an item, line breaks in
// an item, pages.
void TestPrintText::printerObject()
{
    TestEnv env;
    host::Printer p;
    p.device().setOutputFileName(env.scratch("object.pdf"));
    QCOMPARE(p.SetFontName(QStringLiteral("Liberation Sans")).number, 0);
    QCOMPARE(p.SetFontSize(12).number, 0);
    QCOMPARE(p.SetFontSize(0).number, int(host::ErrInvalidPropertyValue));
    QCOMPARE(p.SetFontName(QString()).number, int(host::ErrInvalidPropertyValue));
    QCOMPARE(p.FontName(), QStringLiteral("Liberation Sans"));
    QCOMPARE(p.FontSize(), 12.0f);

    std::int32_t width = 0;
    QCOMPARE(p.Width(&width).number, 0);
    const QRectF page = p.device().pageLayout().fullRect(QPageLayout::Point);
    QCOMPARE(width, std::int32_t(std::lround(page.width() * 20)));

    float ab = 0, space = 0, tall = 0, x = -1;
    QCOMPARE(p.TextWidth(QStringLiteral("ab"), &ab).number, 0);
    QCOMPARE(p.TextWidth(QStringLiteral(" "), &space).number, 0);
    QVERIFY(ab > 0 && space > 0);
    // 12 points of "ab" in a sans face: about 13 points, 266 twips.
    QVERIFY2(ab > 200 && ab < 330, qPrintable(QString::number(ab)));
    QCOMPARE(p.TextWidth(QStringLiteral("x\r\nab\r\n"), &tall).number, 0);
    QCOMPARE(tall, ab);

    QVERIFY(!p.JobOpen());
    QCOMPARE(p.CurrentX(&x).number, 0);
    QCOMPARE(x, 0.0f);
    QCOMPARE(p.Print(QString()).number, 0);
    QVERIFY(p.JobOpen());
    p.CurrentX(&x);
    QCOMPARE(x, 0.0f);
    p.Print(QStringLiteral("ab"));
    p.CurrentX(&x);
    QCOMPARE(x, ab + space);
    p.Print(QStringLiteral("zz\r\nab"));
    p.CurrentX(&x);
    QCOMPARE(x, ab + space);
    // A TAB is measured from where it would print.
    float tab = 0, tabAb = 0;
    QCOMPARE(p.TextWidth(QStringLiteral("\t"), &tab).number, 0);
    QCOMPARE(p.TextWidth(QStringLiteral("\tab"), &tabAb).number, 0);
    QVERIFY(qAbs(x + tab - 8 * space) < 0.01f);
    QVERIFY(qAbs(tabAb - tab - ab) < 0.01f);
    p.Print(QStringLiteral("\t"));
    p.CurrentX(&x);
    QVERIFY(qAbs(x - 9 * space) < 0.01f);
    p.EndLine();
    p.CurrentX(&x);
    QCOMPARE(x, 0.0f);
    for (int i = 0; i < 200; ++i)
        p.EndLine();
    p.Print(QStringLiteral("later"));
    QCOMPARE(p.PagesPrinted(), 2);
    QCOMPARE(p.EndDoc().number, 0);
    QVERIFY(!p.JobOpen());
    QVERIFY(QFileInfo(env.scratch("object.pdf")).size() > 0);
}

// PrintText through the real object into a PDF: the words, their gaps, the
// wrap, a second page.
void TestPrintText::printerObjectToPdf()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext missing");
    TestEnv env;
    host::Printer p;
    const QString pdf = env.scratch("words.pdf");
    p.device().setOutputFileName(pdf);
    host::ControlFont font;
    font.Name = QStringLiteral("Liberation Sans");
    font.Size = host::Currency::fromDouble(12);
    QStringList many;
    for (int i = 0; i < 1500; ++i)
        many << QStringLiteral("w%1").arg(i);
    PrintText(p, font, QStringLiteral("alpha beta\r\ngamma ") + many.join(' '));

    const QList<Word> words = pdfWords(pdf);
    QVERIFY(words.size() > 1500);
    QCOMPARE(words[0].text, QStringLiteral("alpha"));
    QCOMPARE(words[1].text, QStringLiteral("beta"));
    QCOMPARE(words[2].text, QStringLiteral("gamma"));
    // A space's width (3.3 points at 12 points) between words on a line.
    const double gap = words[1].xMin - words[0].xMax;
    QVERIFY2(gap > 2.5 && gap < 4.5, qPrintable(QString::number(gap)));
    // The line break inside an item starts the next word at the margin.
    QCOMPARE(words[2].xMin, words[0].xMin);
    QVERIFY(words[2].yMin > words[0].yMax - 1);

    // Every line ends before the page width less the reserve.
    const double pageWidth = p.device().pageLayout().fullRect(QPageLayout::Point).width();
    const double margin = p.device().pageLayout().paintRect(QPageLayout::Point).left();
    float reserveTwips = 0;
    p.TextWidth(QStringLiteral("ZZZZZZZZ"), &reserveTwips);
    p.EndDoc();
    const double reserve = reserveTwips / 20.0;
    int lines = 1;
    for (qsizetype i = 1; i < words.size(); ++i) {
        QVERIFY2(words[i].xMax <= pageWidth - reserve + margin + 0.5, qPrintable(words[i].text));
        if (i != 2 && words[i].page == words[i - 1].page && words[i].yMin > words[i - 1].yMax - 1) {
            ++lines;
            // A line ends only when the next word would not fit.
            QVERIFY(words[i - 1].xMax + gap + (words[i].xMax - words[i].xMin)
                > pageWidth - reserve + margin - 0.5);
        }
    }
    QVERIFY(lines > 20);
    QCOMPARE(words.constLast().page, 2);
}

// What the real object puts on paper for TABs, control characters and line
// breaks, read back from the PDF: each expected word, and where it starts as
// "@N" (the Nth tab stop from the left margin) or "@next" (the first stop
// at least a space after the end of the word before it); each "/" moves on
// one line.
void TestPrintText::tabsAndControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("words");
    auto row = [](const char *name, const QString &text, const QString &words) {
        QTest::newRow(name) << text << words;
    };
    row("TAB joins two words", "one\ttwo", "one@0 two@1");
    row("TABs inside words on one line", "one\ttwo three\tfour\tfive",
        "one@0 two@1 three four@next five@next");
    row("line starts with a TAB", "\tz", "z@1");
    row("two TABs in a row", "x\t\ty", "x@0 y@2");
    row("TAB after a word wider than a stop", "abcdefghijklmnopq\tz", "abcdefghijklmnopq@0 z@next");
    // "delta" ends less than a space before the first stop: the TAB goes on
    // to the second, so the two words do not touch.
    row("delta\\tend", "delta\tend", "delta@0 end@2");
    row("TAB after a line break", "a\r\n\tb", "a@0 / b@1");
    row("a\\n\\tb", "a\n\tb", "a@0 / b@1");
    row("a\\r\\tb", "a\r\tb", "a@0 / b@1");
    // Each of CR LF, lone CR and lone LF ends one line, wherever it falls.
    row("one\\ntwo", "one\ntwo", "one@0 / two@0");
    row("one\\rtwo", "one\rtwo", "one@0 / two@0");
    row("one\\r\\ntwo", "one\r\ntwo", "one@0 / two@0");
    row("one\\n\\ntwo", "one\n\ntwo", "one@0 / / two@0");
    row("one\\n\\rtwo", "one\n\rtwo", "one@0 / / two@0");
    row("one\\r\\r\\ntwo", "one\r\r\ntwo", "one@0 / / two@0");
    row("one\\r \\ntwo", "one\r \ntwo", "one@0 / / two@0");
    row("alpha beta\\ngamma\\rdelta\\r\\nepsilon zeta", "alpha beta\ngamma\rdelta\r\nepsilon zeta",
        "alpha@0 beta / gamma@0 / delta@0 / epsilon@0 zeta");
    row("a\\r b\\n c\\r\\n d", "a\r b\n c\r\n d", "a@0 / b@0 / c@0 / d@0");
    row("control characters",
        "a\x01"
        "b\x1f"
        "c\x7f"
        "d",
        QString::fromUtf8("a\u2401b\u241fc\u2421d@0"));
    row("NUL, form feed and escape", QString("n") + QChar(0) + "m\x0c\x1b",
        QString::fromUtf8("n\u2400m\u240c\u241b@0"));
    // The layout ends a line there; what follows must still print.
    row("line separator inside a word", QString::fromUtf8("p\u2028q r"), "pq@0 r");
}

void TestPrintText::tabsAndControls()
{
    QFETCH(QString, text);
    QFETCH(QString, words);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext missing");
    TestEnv env;
    host::Printer p;
    const QString pdf = env.scratch("tabs.pdf");
    p.device().setOutputFileName(pdf);
    // The document's text as the editor hands it over, its breaks as loaded.
    host::RichTextBox box;
    box.SetTextBytes(text.toUtf8());
    QCOMPARE(box.Text(), text);
    const host::ControlFont font { QStringLiteral("Liberation Sans"), host::Currency::fromDouble(12) };
    PrintText(p, font, box.Text());
    float spaceTwips = 0;
    p.TextWidth(QStringLiteral(" "), &spaceTwips);
    p.EndDoc();
    const double stop = 8 * spaceTwips / 20.0;
    const double margin = p.device().pageLayout().paintRect(QPageLayout::Point).left();
    // Lines are counted in the font's line spacing, so an empty line between
    // two words shows as a line of its own.
    QFont printing(font.Name);
    printing.setPointSizeF(12);
    const double lineSpacing
        = QFontMetricsF(printing, &p.device()).lineSpacing() * 72 / p.device().resolution();

    // pdftotext cuts a word where the font changes: glyphs that touch on a
    // line are one word here.
    QList<Word> printed;
    for (const Word &w : pdfWords(pdf)) {
        if (!printed.isEmpty() && qAbs(w.xMin - printed.last().xMax) < 0.3 && w.yMin < printed.last().yMax
            && w.yMax > printed.last().yMin) {
            printed.last().text += w.text;
            printed.last().xMax = w.xMax;
        } else {
            printed.append(w);
        }
    }
    QStringList expected;
    QList<int> lines; // of each expected word
    int line = 0;
    for (const QString &token : words.split(QLatin1Char(' '))) {
        if (token == QLatin1String("/")) {
            ++line;
        } else {
            expected << token;
            lines << line;
        }
    }
    QStringList texts;
    for (const Word &w : printed)
        texts << w.text;
    QCOMPARE(texts.join(' '), expected.join(' ').remove(QRegularExpression(QStringLiteral("@\\w+"))));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const int on = int(std::lround((printed[i].yMin - printed[0].yMin) / lineSpacing));
        QVERIFY2(on == lines[i],
            qPrintable(
                QStringLiteral("%1 is on line %2, not %3").arg(printed[i].text).arg(on).arg(lines[i])));
        const QString at = expected[i].section(QLatin1Char('@'), 1);
        if (at.isEmpty())
            continue;
        const double start = printed[i].xMin - margin;
        const double want = at == QLatin1String("next")
            ? std::ceil((printed[i - 1].xMax - margin + spaceTwips / 20.0) / stop - 1e-6) * stop
            : at.toInt() * stop;
        QVERIFY2(qAbs(start - want) < 0.6,
            qPrintable(QStringLiteral("%1 starts at %2, not %3").arg(printed[i].text).arg(start).arg(want)));
    }
}

// A word wider than the paper starts at the margin and goes on line after
// line, cut between characters, so every character is on the page; it is
// still measured whole.
void TestPrintText::wordWiderThanThePaper_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("200 characters") << 200;
    QTest::newRow("over many pages") << 300000;
}

void TestPrintText::wordWiderThanThePaper()
{
    QFETCH(int, length);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext missing");
    TestEnv env;
    host::Printer p;
    const QString pdf = env.scratch("long.pdf");
    p.device().setOutputFileName(pdf);
    const host::ControlFont font { QStringLiteral("Liberation Sans"), host::Currency::fromDouble(12) };
    const QString word = QStringLiteral("Start") + QString(length, QLatin1Char('x'));
    PrintText(p, font, word + QStringLiteral(" next"));

    float whole = 0, start = 0, x = 0;
    p.SetFontName(font.Name);
    p.SetFontSize(12);
    QCOMPARE(p.TextWidth(word, &whole).number, 0);
    p.TextWidth(QStringLiteral("Start"), &start);
    p.TextWidth(QStringLiteral("x"), &x);
    p.EndDoc();
    QVERIFY2(qAbs(whole - (start + length * x)) < whole * 1e-4, qPrintable(QString::number(whole)));

    const QList<Word> words = pdfWords(pdf);
    QVERIFY(words.size() >= 3);
    QVERIFY(words.first().text.startsWith(QStringLiteral("Startxxx")));
    QCOMPARE(words.last().text, QStringLiteral("next"));
    qsizetype xs = 0;
    double right = 0;
    for (const Word &w : words) {
        if (&w != &words.last()) // "next" has an x of its own
            xs += w.text.count(QLatin1Char('x'));
        right = std::max(right, w.xMax);
    }
    QCOMPARE(xs, qsizetype(length));
    const double pageWidth = QPageLayout(p.device().pageLayout()).fullRect(QPageLayout::Point).width();
    QVERIFY2(right <= pageWidth, qPrintable(QString::number(right)));
    // The printer is left where the word really ended: the next word goes
    // on on its last line, or where that is full, at the next line's start.
    const Word &lastPiece = words.at(words.size() - 2);
    if (qAbs(words.last().yMin - lastPiece.yMin) < 1)
        QVERIFY(words.last().xMin > lastPiece.xMax);
    else
        QVERIFY(qAbs(words.last().xMin - words.first().xMin) < 0.5);
}

void TestPrintText::noPrinter()
{
    // CUPS_SERVER names a scheduler that is not there: no printer at all.
    ScriptedUi ui;
    host::Printer p;
    PrintText(p, host::ControlFont { QStringLiteral("Liberation Sans"), host::Currency::fromDouble(10) },
        QStringLiteral("nothing prints"));
    QVERIFY(!p.JobOpen());
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].prompt.contains("No printer is available."), qPrintable(ui.messages[0].prompt));
}

QTEST_MAIN(TestPrintText)
#include "tst_printtext.moc"
