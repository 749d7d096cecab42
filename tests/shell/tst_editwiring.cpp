// The Edit menu's commands as the main window wires them: the menu items,
// the toolbar buttons and the key chords, the focus each leaves, and what
// the document's Modified makes of them.
#include "editorfixture.h"

#include "editing/editcommands.h"
#include "host/system/clipboard.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QMimeData>
#include <QRegularExpression>

using namespace editing;

class TestEditWiring : public QObject {
    Q_OBJECT
private slots:
    void deleteAtCaret_data();
    void deleteAtCaret();
    void clipboard();
    void undoToggleFromMenuAndButtons();
    void selectAllAndTimeDate();
    void focusAndModified_data();
    void focusAndModified();
    void clipboardHeldElsewhere_data();
    void clipboardHeldElsewhere();
    void pasteWithNoTextOnTheClipboard();
    void timeDateInTheUsersLocale();
};

namespace {
// A menu item or a toolbar button of the window, by name.
void run(shell::FrmSdi &w, const QString &name)
{
    if (auto *item = w.findChild<QAction *>(name))
        item->trigger();
    else if (auto *button = w.findChild<QAbstractButton *>(name))
        button->click();
    else
        QFAIL(qPrintable("no item " + name));
    QApplication::processEvents();
}
} // namespace

void TestEditWiring::deleteAtCaret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("modified");
    QTest::newRow("one character") << "abc" << 1 << 0 << "ac" << true;
    QTest::newRow("line break goes whole") << "ab\r\ncd" << 2 << 0 << "abcd" << true;
    QTest::newRow("end of text changes nothing") << "ab\r\n" << 4 << 0 << "ab\r\n" << false;
    QTest::newRow("selection exactly") << "abc\r\ncd" << 1 << 2 << "a\r\ncd" << true;
    // A selection never ends inside a line break: "b" and half of CR LF select "b".
    QTest::newRow("selection into a line break") << "ab\r\ncd" << 1 << 2 << "a\r\ncd" << true;
}

void TestEditWiring::deleteAtCaret()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, after);
    QFETCH(bool, modified);
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    w.txtNote->SetText(text);
    w.state.Modified = false;
    w.txtNote->SetSelStart(start);
    w.txtNote->SetSelLength(length);
    w.mnuEditDelete->trigger();
    QCOMPARE(w.txtNote->Text(), after);
    QCOMPARE(w.state.Modified, modified);
}

void TestEditWiring::clipboard()
{
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    w.txtNote->SetText("hello world");
    w.state.Modified = false;
    w.txtNote->SetSelStart(0);
    w.txtNote->SetSelLength(5);
    QTest::keyClick(w.txtNote, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(host::ClipboardText(), QString("hello"));
    QVERIFY(!w.state.Modified);
    w.txtNote->SetSelStart(11);
    w.mnuEditPaste->trigger();
    QCOMPARE(w.txtNote->Text(), QString("hello worldhello"));
    w.txtNote->SetSelStart(0);
    w.txtNote->SetSelLength(6);
    QTest::keyClick(w.txtNote, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(w.txtNote->Text(), QString("worldhello"));
    QCOMPARE(host::ClipboardText(), QString("hello "));
    // Copy with nothing selected empties the clipboard; pasting that inserts nothing.
    w.txtNote->SetSelStart(0);
    w.mnuEditCopy->trigger();
    QCOMPARE(host::ClipboardText(), QString());
    w.picToolbar->imgPasteButton->click();
    QCOMPARE(w.txtNote->Text(), QString("worldhello"));
}

void TestEditWiring::undoToggleFromMenuAndButtons()
{
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    QTest::keyClicks(w.txtNote, "typed");
    w.mnuUndo->trigger();
    QApplication::processEvents();
    QCOMPARE(w.txtNote->Text(), QString());
    w.mnuRedo->trigger();
    QApplication::processEvents();
    QCOMPARE(w.txtNote->Text(), QString("typed"));
    w.picToolbar->SoftBttn2->click();
    QApplication::processEvents();
    QCOMPARE(w.txtNote->Text(), QString());
    w.picToolbar->SoftBttn2->click();
    QApplication::processEvents();
    QCOMPARE(w.txtNote->Text(), QString("typed"));

    // Redo as the first command after typing undoes, as Undo would.
    EditorFixture g;
    shell::FrmSdi &v = g.start();
    QTest::keyClicks(v.txtNote, "fresh");
    v.mnuRedo->trigger();
    QApplication::processEvents();
    QCOMPARE(v.txtNote->Text(), QString());
}

void TestEditWiring::selectAllAndTimeDate()
{
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    QTest::keyClick(w.txtNote, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.txtNote->SelStart(), 0);
    QCOMPARE(w.txtNote->SelLength(), 0);
    w.txtNote->SetText("ab\r\n");
    w.state.Modified = false;
    QTest::keyClick(w.txtNote, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.txtNote->SelLength(), 4);
    QVERIFY(!w.state.Modified);
    w.mnuEditTime->trigger();
    const QString stamp = w.txtNote->Text();
    QVERIFY(w.state.Modified);
    QVERIFY2(stamp.contains(QString::number(QDate::currentDate().day())), qPrintable(stamp));
    QVERIFY(!stamp.contains("ab"));
}

void TestEditWiring::focusAndModified_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("focusToEditor");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("text");
    // The document is "abc def" with "abc" selected and "clip" on the clipboard.
    QTest::newRow("Cut from the menu") << "mnuEditCut" << false << true << " def";
    QTest::newRow("Cut from the toolbar") << "imgCutButton" << true << true << " def";
    QTest::newRow("Copy from the menu") << "mnuEditCopy" << false << false << "abc def";
    QTest::newRow("Copy from the toolbar") << "imgCopyButton" << true << false << "abc def";
    QTest::newRow("Paste from the menu") << "mnuEditPaste" << false << true << "clip def";
    QTest::newRow("Paste from the toolbar") << "imgPasteButton" << true << true << "clip def";
    QTest::newRow("Delete from the menu") << "mnuEditDelete" << true << true << " def";
    QTest::newRow("Delete from the toolbar") << "SoftBttn3" << true << true << " def";
    QTest::newRow("Undo from the menu") << "mnuUndo" << true << true << "abc de";
    QTest::newRow("Undo from the toolbar") << "SoftBttn2" << true << true << "abc de";
    QTest::newRow("Redo from the menu") << "mnuRedo" << true << true << "abc de";
    QTest::newRow("Redo from the toolbar") << "imgRedo" << true << true << "abc de";
    QTest::newRow("Select All") << "mnuEditSelectAll" << false << false << "abc def";
}

void TestEditWiring::focusAndModified()
{
    QFETCH(QString, command);
    QFETCH(bool, focusToEditor);
    QFETCH(bool, modified);
    QFETCH(QString, text);
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.txtNote->SetText("abc de");
    w.txtNote->SetSelStart(6);
    QTest::keyClicks(w.txtNote, "f"); // the step that Undo takes back
    w.txtNote->SetSelStart(0);
    w.txtNote->SetSelLength(3);
    host::SetClipboardText("clip");
    w.mnuSearchFind->trigger();
    w.txtFind()->setFocus();
    QVERIFY(w.txtFind()->hasFocus());
    w.state.Modified = false;

    run(w, command);

    QCOMPARE(w.txtNote->Text(), text);
    QCOMPARE(w.state.Modified, modified);
    QCOMPARE(w.txtNote->hasFocus(), focusToEditor);
    QCOMPARE(w.txtFind()->hasFocus(), !focusToEditor);
}

void TestEditWiring::clipboardHeldElsewhere_data()
{
    QTest::addColumn<QString>("command"); // an item, or a key chord typed into the editor
    QTest::newRow("Cut from the menu") << "mnuEditCut";
    QTest::newRow("Cut from the toolbar") << "imgCutButton";
    QTest::newRow("Ctrl+X") << "ctrl+x";
    QTest::newRow("Shift+Delete") << "shift+delete";
    QTest::newRow("Copy from the menu") << "mnuEditCopy";
    QTest::newRow("Ctrl+Insert") << "ctrl+insert";
    QTest::newRow("Paste from the menu") << "mnuEditPaste";
    QTest::newRow("Paste from the toolbar") << "imgPasteButton";
    QTest::newRow("Ctrl+V") << "ctrl+v";
    QTest::newRow("Shift+Insert") << "shift+insert";
}

// Another program holds the clipboard: the document, its selection and the
// clipboard stay as they were, and the editor goes on working.
void TestEditWiring::clipboardHeldElsewhere()
{
    QFETCH(QString, command);
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    host::SetClipboardText("theirs");
    w.txtNote->SetText("keep this");
    w.txtNote->SetSelStart(0);
    w.txtNote->SetSelLength(4);
    w.state.Modified = false;
    bool held = true;
    host::setClipboardProbe([&held] { return !held; });

    const QMap<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> chords = {
        {"ctrl+x", {Qt::Key_X, Qt::ControlModifier}},
        {"shift+delete", {Qt::Key_Delete, Qt::ShiftModifier}},
        {"ctrl+insert", {Qt::Key_Insert, Qt::ControlModifier}},
        {"ctrl+v", {Qt::Key_V, Qt::ControlModifier}},
        {"shift+insert", {Qt::Key_Insert, Qt::ShiftModifier}},
    };
    if (chords.contains(command))
        QTest::keyClick(w.txtNote, chords[command].first, chords[command].second);
    else
        run(w, command);

    QCOMPARE(w.txtNote->Text(), QString("keep this"));
    QCOMPARE(w.txtNote->SelStart(), 0);
    QCOMPARE(w.txtNote->SelLength(), 4);
    QVERIFY(!w.state.Modified);
    held = false;
    QCOMPARE(host::ClipboardText(), QString("theirs"));
    host::setClipboardProbe(nullptr);
    QTest::keyClicks(w.txtNote, "Now");
    QCOMPARE(w.txtNote->Text(), QString("Now this"));
}

void TestEditWiring::pasteWithNoTextOnTheClipboard()
{
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    auto *picture = new QMimeData;
    picture->setData("image/png", QByteArray("\x89PNG"));
    QGuiApplication::clipboard()->setMimeData(picture);
    QCOMPARE(host::ClipboardText(), QString());
    w.txtNote->SetText("one two");
    w.txtNote->SetSelStart(3);
    w.mnuEditPaste->trigger();
    QCOMPARE(w.txtNote->Text(), QString("one two"));
    w.txtNote->SetSelStart(0);
    w.txtNote->SetSelLength(4);
    w.state.Modified = false;
    w.mnuEditPaste->trigger();
    QCOMPARE(w.txtNote->Text(), QString("two"));
    QVERIFY(w.state.Modified);
}

void TestEditWiring::timeDateInTheUsersLocale()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    w.txtNote->SetText("when: ?");
    w.txtNote->SetSelStart(6);
    w.txtNote->SetSelLength(1);
    w.mnuEditTime->trigger();
    QLocale::setDefault(before);
    // The short date, a space, the time with seconds; no time zone.
    static const QRegularExpression stamp(QStringLiteral("^when: \\d{2}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    QVERIFY2(stamp.match(w.txtNote->Text()).hasMatch(), qPrintable(w.txtNote->Text()));
}

QTEST_MAIN(TestEditWiring)
#include "tst_editwiring.moc"
