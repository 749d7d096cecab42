// Find Next as the main window wires it: the search pane's controls, F3,
// the FindBar logo, and a document read between two searches. Where each
// search lands is tested on the editing library (tst_search).
#include "editorfixture.h"

#include "editing/findbar.h"
#include "editing/search.h"
#include "shell/document.h"

using namespace shell;

namespace {

const QString kEndMessage = QStringLiteral("Scrivlet has finished searching the document");

// The window started, shown and active, with the search pane open and the
// document's text in place.
FrmSdi &startWithText(EditorFixture &f, const QString &text)
{
    FrmSdi &w = f.start();
    w.activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(&w)); }();
    w.txtNote->SetText(text);
    QTest::keyClick(w.txtNote, Qt::Key_F, Qt::ControlModifier);
    return w;
}

void setDirection(FrmSdi &w, bool down)
{
    QTest::mouseClick(w.searchPane->optDirection[down ? 1 : 0], Qt::LeftButton);
}

void clickFind(FrmSdi &w, const QString &text)
{
    w.searchPane->txtFind->setText(text);
    QTest::mouseClick(w.searchPane->cmdFind, Qt::LeftButton);
}

} // namespace

class TestSearchWiring : public QObject {
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
    void emptyFindBoxChangesNothing();
    void controlsWriteTheirFields();
    void enterInFindBoxStartsNothing();
    void readingDocumentKeepsSearchText();
    void findBarToggleMovesFocus();
};

// A row: the text, what to find, Match Case, then steps run in order.
// "find:D" clicks Find searching Down, "F3:U" presses F3 searching Up; each
// names the 1-based position it selects, or "end" for the end message.
// "caret:N" puts the caret at N (-1 the end) with nothing selected. The two
// rows take each route once: the Match Case box, Find and F3 each way.
void TestSearchWiring::steps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("abc passes ABC and aBc with Match Case")
        << "x ABC aBc abc"
        << "abc" << true << QStringList { "find:D 11", "F3:D end" };
    QTest::newRow("Up from the end") << "abcabc"
                                     << "abc" << false
                                     << QStringList { "caret:-1", "find:U 4", "F3:U 1", "F3:U end" };
}

void TestSearchWiring::steps()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(bool, matchCase);
    QFETCH(QStringList, steps);
    EditorFixture f;
    FrmSdi &w = startWithText(f, text);
    if (matchCase)
        QTest::mouseClick(w.searchPane->chkCase, Qt::LeftButton);
    QCOMPARE(w.state.MatchCase, std::int16_t(matchCase ? 1 : 0));

    std::int32_t selStart = 0, selLength = 0;
    for (const QString &step : steps) {
        const QString action = step.section(QLatin1Char(' '), 0, 0);
        const QString where = step.section(QLatin1Char(' '), 1);
        if (action.startsWith(QLatin1String("caret:"))) {
            const int at = action.mid(6).toInt();
            w.txtNote->SetSelStart(at < 0 ? w.txtNote->TextLength() : at);
            selStart = w.txtNote->SelStart();
            selLength = 0;
            continue;
        }
        setDirection(w, action.endsWith(QLatin1Char('D')));
        const qsizetype messages = f.ui.messages.size();
        w.txtNote->SetFocus();
        if (action.startsWith(QLatin1String("find:")))
            clickFind(w, find);
        else
            QTest::keyClick(w.txtNote, Qt::Key_F3);
        if (where == QLatin1String("end")) {
            QCOMPARE(f.ui.messages.size(), messages + 1);
            QCOMPARE(f.ui.messages.last().prompt, kEndMessage);
        } else {
            QCOMPARE(f.ui.messages.size(), messages);
            selStart = where.toInt() - 1;
            selLength = std::int32_t(find.size());
        }
        QVERIFY2(w.txtNote->SelStart() == selStart,
            qPrintable(QStringLiteral("%1: at %2").arg(step).arg(w.txtNote->SelStart())));
        QCOMPARE(w.txtNote->SelLength(), selLength);
        QCOMPARE(w.state.LastFoundPos, selStart);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.txtNote));
    }
}

void TestSearchWiring::emptyFindBoxChangesNothing()
{
    EditorFixture f;
    FrmSdi &w = startWithText(f, QStringLiteral("abc abc"));
    w.txtNote->SetSelStart(2);
    w.txtNote->SetSelLength(3);
    w.searchPane->txtFind->setFocus();
    clickFind(w, QString());
    QCOMPARE(w.txtNote->SelStart(), 2);
    QCOMPARE(w.txtNote->SelLength(), 3);
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.txtNote));
    // F3 with the empty text opens and closes the pane instead.
    QVERIFY(w.mnuSearchFind->isChecked());
    QTest::keyClick(w.txtNote, Qt::Key_F3);
    QVERIFY(!w.mnuSearchFind->isChecked());
}

void TestSearchWiring::controlsWriteTheirFields()
{
    EditorFixture f;
    FrmSdi &w = startWithText(f, QString());
    QCOMPARE(w.state.SearchDirection, std::int16_t(editing::SearchDown));
    QVERIFY(w.searchPane->optDirection[1]->isChecked());
    setDirection(w, false);
    QCOMPARE(w.state.SearchDirection, std::int16_t(editing::SearchUp));
    setDirection(w, true);
    QCOMPARE(w.state.SearchDirection, std::int16_t(editing::SearchDown));
    QTest::mouseClick(w.searchPane->chkCase, Qt::LeftButton);
    QCOMPARE(w.state.MatchCase, std::int16_t(1));
    QTest::mouseClick(w.searchPane->chkCase, Qt::LeftButton);
    QCOMPARE(w.state.MatchCase, std::int16_t(0));
    QVERIFY(w.state.SearchText.isEmpty());
    QVERIFY(f.ui.messages.isEmpty());
}

void TestSearchWiring::enterInFindBoxStartsNothing()
{
    EditorFixture f;
    FrmSdi &w = startWithText(f, QStringLiteral("abc abc"));
    QVERIFY(!w.searchPane->cmdFind->isDefault() && !w.searchPane->cmdFind->autoDefault());
    w.searchPane->txtFind->setFocus();
    QTest::keyClicks(w.searchPane->txtFind, QStringLiteral("abc"));
    QTest::keyClick(w.searchPane->txtFind, Qt::Key_Return);
    QTest::keyClick(w.searchPane->txtFind, Qt::Key_Enter);
    QVERIFY(w.state.SearchText.isEmpty());
    QCOMPARE(w.txtNote->SelLength(), 0);
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(w.searchPane->txtFind->text(), QStringLiteral("abc"));
}

void TestSearchWiring::readingDocumentKeepsSearchText()
{
    EditorFixture f;
    FrmSdi &w = startWithText(f, QStringLiteral("one two two"));
    clickFind(w, QStringLiteral("two"));
    QCOMPARE(w.txtNote->SelStart(), 4);
    ReadDocumentFile(w, f.env.writeFile(QStringLiteral("next.txt"), "two three two\r\n"));
    QVERIFY(w.searchPane->txtFind->text().isEmpty());
    QCOMPARE(w.state.SearchText, QStringLiteral("two"));
    QCOMPARE(w.state.LastFoundPos, 4);
    // The caret is at the top, not at the last match: the search begins after it.
    QTest::keyClick(w.txtNote, Qt::Key_F3);
    QCOMPARE(w.txtNote->SelStart(), 0);
    QCOMPARE(w.txtNote->SelText(), QStringLiteral("two"));
    QTest::keyClick(w.txtNote, Qt::Key_F3);
    QCOMPARE(w.txtNote->SelStart(), 10);
}

void TestSearchWiring::findBarToggleMovesFocus()
{
    EditorFixture f;
    FrmSdi &w = startWithText(f, QStringLiteral("text"));
    editing::FindBar &bar = *w.Frame1;
    QVERIFY(bar.isHidden() && bar.Frame2->isHidden());
    QCOMPARE(w.searchPane->Picture1->toolTip(), QStringLiteral("Click here to open/close the FindBar"));
    struct Expect {
        QWidget *focus;
        float left;
        bool frame2;
    };
    const Expect sequence[] = { { w.txtNote, 5580, false }, { w.searchPane->txtFind, 310, true } };
    for (int k = 0; k < 2; ++k) {
        // The logo is clicked, then the label, which lies in the never-shown strip.
        QTest::mouseClick(
            k == 1 ? static_cast<QWidget *>(bar.Label1) : w.searchPane->Picture1, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), sequence[k].focus);
        QCOMPARE(bar.Left(), sequence[k].left);
        QCOMPARE(!bar.Frame2->isHidden(), sequence[k].frame2);
        QVERIFY(bar.isHidden());
    }
}

QTEST_MAIN(TestSearchWiring)
#include "tst_searchwiring.moc"
