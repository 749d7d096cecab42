// The Edit menu's commands as the main window wires them: that the menu
// items, the toolbar buttons and the key chords reach them, the focus each
// leaves, and what the document's Modified makes of them. What each command
// does to the text is tested on the editing library (tst_editcommands).
#include "editorfixture.h"

#include "editing/editcommands.h"
#include "host/system/clipboard.h"

#include <QAbstractButton>

using namespace editing;

class TestEditWiring : public QObject {
    Q_OBJECT
private slots:
    void clipboard_data();
    void clipboard();
    void selectAllAndTimeDate();
    void focusAndModified_data();
    void focusAndModified();
    void clipboardHeldElsewhere_data();
    void clipboardHeldElsewhere();
};

namespace {
// A menu item or a toolbar button of the window, by name, or a key chord
// typed into the editor.
void run(shell::FrmSdi &w, const QString &name)
{
    const QMap<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> chords = {
        { "ctrl+c", { Qt::Key_C, Qt::ControlModifier } },
        { "ctrl+x", { Qt::Key_X, Qt::ControlModifier } },
        { "shift+delete", { Qt::Key_Delete, Qt::ShiftModifier } },
        { "ctrl+insert", { Qt::Key_Insert, Qt::ControlModifier } },
        { "ctrl+v", { Qt::Key_V, Qt::ControlModifier } },
        { "shift+insert", { Qt::Key_Insert, Qt::ShiftModifier } },
    };
    if (chords.contains(name))
        QTest::keyClick(w.txtNote, chords[name].first, chords[name].second);
    else if (auto *item = w.findChild<QAction *>(name))
        item->trigger();
    else if (auto *button = w.findChild<QAbstractButton *>(name))
        button->click();
    else
        QFAIL(qPrintable("no item " + name));
    QApplication::processEvents();
}
} // namespace

// The routes that the other cases leave out: each puts the selection on the
// clipboard.
void TestEditWiring::clipboard_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("text");
    // The document is "hello world" with "hello" selected and "clip" on the clipboard.
    QTest::newRow("Ctrl+C") << "ctrl+c" << false << "hello world";
    QTest::newRow("Copy from the menu") << "mnuEditCopy" << false << "hello world";
    QTest::newRow("Copy from the toolbar") << "imgCopyButton" << false << "hello world";
    QTest::newRow("Ctrl+X") << "ctrl+x" << true << " world";
}

void TestEditWiring::clipboard()
{
    QFETCH(QString, command);
    QFETCH(bool, modified);
    QFETCH(QString, text);
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    w.txtNote->SetText("hello world");
    w.state.Modified = false;
    w.txtNote->SetSelStart(0);
    w.txtNote->SetSelLength(5);
    host::SetClipboardText("clip");

    run(w, command);

    QCOMPARE(host::ClipboardText(), QString("hello"));
    QCOMPARE(w.txtNote->Text(), text);
    QCOMPARE(w.state.Modified, modified);
}

void TestEditWiring::selectAllAndTimeDate()
{
    EditorFixture f;
    shell::FrmSdi &w = f.start();
    w.txtNote->SetText("ab\r\n");
    w.state.Modified = false;
    QTest::keyClick(w.txtNote, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.txtNote->SelStart(), 0);
    QCOMPARE(w.txtNote->SelLength(), 4);
    QVERIFY(!w.state.Modified);
    w.mnuEditTime->trigger();
    const QString stamp = w.txtNote->Text();
    QVERIFY(w.state.Modified);
    QVERIFY2(stamp.contains(QString::number(QDate::currentDate().day())), qPrintable(stamp));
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
    // Undo and Redo both take back the last step: each sends the editor's undo key.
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

QTEST_MAIN(TestEditWiring)
#include "tst_editwiring.moc"
