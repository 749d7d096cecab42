// The Edit menu's commands on the document surface alone, without the main
// window.

#include "editing/editcommands.h"
#include "host/controls/richtextbox.h"
#include "host/controls/units.h"
#include "host/system/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>

using namespace editing;

namespace {
// The surface in a shown client area, and the Modified flag that its Change
// sets, as the main window keeps it.
struct EditRig {
    // Declared before the surface, whose initialiser takes this widget's address.
    QWidget client;
    host::RichTextBox *txtNote = new host::RichTextBox(&client, host::kMainWindowVerticalUnit);
    bool Modified = false;

    EditRig()
    {
        client.resize(640, 480);
        txtNote->SetGeometry(0, 400, 7575, float(4695 / host::kMainWindowVerticalUnit));
        // The lambda writes through this, so a rig has to stay where it was built and cannot be
        // copied or moved.
        QObject::connect(txtNote, &host::RichTextBox::Change, &client, [this] { Modified = true; });
        client.show();
    }
};
} // namespace

class TestEditCommands : public QObject {
    Q_OBJECT
private slots:
    void deleteAtCaret_data();
    void deleteAtCaret();
    void clipboard();
    void undoToggle();
    void selectAllAndTimeDate();
    void clipboardHeldElsewhere_data();
    void clipboardHeldElsewhere();
    void pasteWithNoTextOnTheClipboard();
    void timeDateInTheUsersLocale();
};

void TestEditCommands::deleteAtCaret_data()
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
    // Breaks as a file may hold them: a lone CR or LF is one character.
    QTest::newRow("ab|\\rcd") << "ab\rcd" << 2 << 0 << "abcd" << true;
    QTest::newRow("ab|\\ncd") << "ab\ncd" << 2 << 0 << "abcd" << true;
    QTest::newRow("ab|\\r\\r\\ncd") << "ab\r\r\ncd" << 2 << 0 << "ab\r\ncd" << true;
    QTest::newRow("ab|\\n\\r\\ncd") << "ab\n\r\ncd" << 2 << 0 << "ab\r\ncd" << true;
    QTest::newRow("\u00e9|\\r\\n\u00e8") << "\u00e9\r\n\u00e8" << 1 << 0 << "\u00e9\u00e8" << true;
    QTest::newRow("\u00e9|\\r\u00e8") << "\u00e9\r\u00e8" << 1 << 0 << "\u00e9\u00e8" << true;
}

void TestEditCommands::deleteAtCaret()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, after);
    QFETCH(bool, modified);
    EditRig w;
    // As a file holds it: no line break made over.
    w.txtNote->SetTextBytes(text.toUtf8());
    w.Modified = false;
    w.txtNote->SetSelStart(start);
    w.txtNote->SetSelLength(length);
    DeleteAtCaret(*w.txtNote);
    QCOMPARE(w.txtNote->Text(), after);
    QCOMPARE(w.Modified, modified);
}

void TestEditCommands::clipboard()
{
    EditRig w;
    w.txtNote->SetText("hello world");
    w.Modified = false;
    w.txtNote->SetSelStart(0);
    w.txtNote->SetSelLength(5);
    CopyToClipboard(*w.txtNote);
    QCOMPARE(host::ClipboardText(), QString("hello"));
    QVERIFY(!w.Modified);
    // 11 is the end of "hello world", so the paste appends and replaces nothing.
    w.txtNote->SetSelStart(11);
    PasteFromClipboard(*w.txtNote);
    QCOMPARE(w.txtNote->Text(), QString("hello worldhello"));
    w.txtNote->SetSelStart(0);
    // Six characters take the space along: "hello " goes to the clipboard and "worldhello" stays.
    w.txtNote->SetSelLength(6);
    CutToClipboard(*w.txtNote);
    QCOMPARE(w.txtNote->Text(), QString("worldhello"));
    QCOMPARE(host::ClipboardText(), QString("hello "));
    // Copy with nothing selected empties the clipboard; pasting that inserts nothing.
    w.txtNote->SetSelStart(0);
    CopyToClipboard(*w.txtNote);
    QCOMPARE(host::ClipboardText(), QString());
    PasteFromClipboard(*w.txtNote);
    QCOMPARE(w.txtNote->Text(), QString("worldhello"));
}

// Undo and Redo both send the key, which undoes the last step or that undo.
void TestEditCommands::undoToggle()
{
    EditRig w;
    // The text is typed with key events rather than set, so that there is an editing step to undo.
    QTest::keyClicks(w.txtNote, "typed");
    // The whole word is one step: the first key empties the text, the second brings it back, and
    // so on in turn.
    const QString expected[] = { QString(), QStringLiteral("typed"), QString(), QStringLiteral("typed") };
    for (const QString &text : expected) {
        SendUndoKey(*w.txtNote);
        // Runs pending events before the text is read, in case the key arrives through the event
        // queue.
        QApplication::processEvents();
        QCOMPARE(w.txtNote->Text(), text);
    }
}

void TestEditCommands::selectAllAndTimeDate()
{
    EditRig w;
    // On an empty document the command has to leave a selection of nothing at 0.
    SelectAll(*w.txtNote);
    QCOMPARE(w.txtNote->SelStart(), 0);
    QCOMPARE(w.txtNote->SelLength(), 0);
    w.txtNote->SetText("ab\r\n");
    w.Modified = false;
    SelectAll(*w.txtNote);
    QCOMPARE(w.txtNote->SelLength(), 4);
    QVERIFY(!w.Modified);
    InsertTimeDate(*w.txtNote);
    const QString stamp = w.txtNote->Text();
    QVERIFY(w.Modified);
    // Only the day number is looked for, because the rest of the stamp depends on the locale of
    // the machine.
    QVERIFY2(stamp.contains(QString::number(QDate::currentDate().day())), qPrintable(stamp));
    // Everything was selected, so the stamp has to replace the old text instead of joining it.
    QVERIFY(!stamp.contains("ab"));
}

void TestEditCommands::clipboardHeldElsewhere_data()
{
    // The number is an index into the commands array of the test; the two orders have to agree.
    QTest::addColumn<int>("command");
    QTest::newRow("Cut") << 0;
    QTest::newRow("Copy") << 1;
    QTest::newRow("Paste") << 2;
}

// Another program holds the clipboard: the document, its selection and the
// clipboard stay as they were, and the editor goes on working.
void TestEditCommands::clipboardHeldElsewhere()
{
    QFETCH(int, command);
    using Command = void (*)(host::RichTextBox &);
    const Command commands[] = { CutToClipboard, CopyToClipboard, PasteFromClipboard };
    EditRig w;
    // A known text is put there before the clipboard is held, so that a Cut or Copy that got
    // through would show.
    host::SetClipboardText("theirs");
    w.txtNote->SetText("keep this");
    w.txtNote->SetSelStart(0);
    w.txtNote->SetSelLength(4);
    w.Modified = false;
    bool held = true;
    // The probe reads held through the reference, so changing the flag is enough to free the
    // clipboard again.
    host::setClipboardProbe([&held] { return !held; });

    commands[command](*w.txtNote);

    QCOMPARE(w.txtNote->Text(), QString("keep this"));
    QCOMPARE(w.txtNote->SelStart(), 0);
    QCOMPARE(w.txtNote->SelLength(), 4);
    QVERIFY(!w.Modified);
    // Freed before the comparison, because ClipboardText itself has to get at the clipboard.
    held = false;
    QCOMPARE(host::ClipboardText(), QString("theirs"));
    host::setClipboardProbe(nullptr);
    // The typed word replaces the selected "keep", which shows that the selection is still live
    // and the surface still takes input.
    QTest::keyClicks(w.txtNote, "Now");
    QCOMPARE(w.txtNote->Text(), QString("Now this"));
}

void TestEditCommands::pasteWithNoTextOnTheClipboard()
{
    EditRig w;
    auto *picture = new QMimeData;
    picture->setData("image/png", QByteArray("\x89PNG"));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(picture);
    QCOMPARE(host::ClipboardText(), QString());
    w.txtNote->SetText("one two");
    w.txtNote->SetSelStart(3);
    // With a bare caret, pasting no text changes nothing.
    PasteFromClipboard(*w.txtNote);
    QCOMPARE(w.txtNote->Text(), QString("one two"));
    w.txtNote->SetSelStart(0);
    w.txtNote->SetSelLength(4);
    w.Modified = false;
    // With a selection, pasting no text still replaces it: "one " goes and "two" is left, which
    // counts as a change.
    PasteFromClipboard(*w.txtNote);
    QCOMPARE(w.txtNote->Text(), QString("two"));
    QVERIFY(w.Modified);
}

void TestEditCommands::timeDateInTheUsersLocale()
{
    // A default-constructed QLocale holds the default in force now, kept here to be put back.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EditRig w;
    w.txtNote->SetText("when: ?");
    w.txtNote->SetSelStart(6);
    // Selects just the question mark, so the stamp has to land after "when: " with the prefix
    // intact.
    w.txtNote->SetSelLength(1);
    InsertTimeDate(*w.txtNote);
    // Put back before the check, because a failing QVERIFY2 returns at once and would leave German
    // set for later tests.
    QLocale::setDefault(before);
    // The short date, a space, the time with seconds; no time zone.
    static const QRegularExpression stamp(
        QStringLiteral("^when: \\d{2}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    QVERIFY2(stamp.match(w.txtNote->Text()).hasMatch(), qPrintable(w.txtNote->Text()));
}

QTEST_MAIN(TestEditCommands)
#include "tst_editcommands.moc"
