#include "../shell/editorfixture.h"

#include "editing/editcommands.h"
#include "host/clipboard.h"

using namespace editing;

class TestEditCommands : public QObject {
    Q_OBJECT
private slots:
    void deleteAtCaret_data();
    void deleteAtCaret();
    void clipboard();
    void undoToggleFromMenuAndButtons();
    void selectAllAndTimeDate();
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
}

void TestEditCommands::deleteAtCaret()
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

void TestEditCommands::clipboard()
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

void TestEditCommands::undoToggleFromMenuAndButtons()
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
}

void TestEditCommands::selectAllAndTimeDate()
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

QTEST_MAIN(TestEditCommands)
#include "tst_editcommands.moc"
