/*
 * Drives a real main window through New, Open, Save and Save As, then compares the bytes on disk,
 * the caption, the Modified flag and the recorded dialogs with what is expected. A test starts its
 * window through a local EditorFixture and queues the answers in f.ui before the command that asks
 * for them, because the dialogs run inside that call. Afterwards f.ui.messages and f.ui.files hold
 * what was asked, in order. The caption doubles as the document's path, so several tests set it by
 * hand to put the window in a given state. Some tests also change process-wide state, such as the
 * current folder, the system codec or an environment variable.
 */
#include "editorfixture.h"

#include "host/files/names.h"
#include "host/files/textcodec.h"
#include "shell/document.h"
#include "shell/recentfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <QLineEdit>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace shell;

// Qt Test runs each private slot as a test and calls a slot named with _data first to fill the
// rows for its partner. The fixture is a local of the test function, so each row gets a new
// window, settings file and scratch folder.
class TestDocument : public QObject {
    Q_OBJECT
private slots:
    void answerTable_data();
    void answerTable();
    void saveEndsWithOneBreak_data();
    void saveEndsWithOneBreak();
    void typedCharacterChangesOnlyThat_data();
    void typedCharacterChangesOnlyThat();
    void saveAsProposals();
    void failedWriteChangesNothing();
    void unreadableFiles_data();
    void unreadableFiles();
    void relativeUntitledCountsAsUntitled();
    void setDefaultFolder();
    void charactersOutsideTheCodePage();
    void newLeavesModifiedUntitledDocument();
    void refusedPermissions();
    void refusedForEveryone_data();
    void refusedForEveryone();
    void codePages_data();
    void codePages();
    void saveAsTakesTheSystemCodePage();
    void utf16StaysWithTheDocument_data();
    void utf16StaysWithTheDocument();
    void captionShowsThePathExactly_data();
    void captionShowsThePathExactly();
    void namesAsBytes_data();
    void namesAsBytes();
    void refusedNameKeepsTheText();
};

// What the New and Open commands do for each state and answer.
void TestDocument::answerTable_data()
{
    // QFETCH in answerTable looks the columns up by these names and types, so a renamed or retyped
    // column has to change in both places.
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("titled");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<QStringList>("saveAnswers"); // "" = cancel, "ok" = a good path, "bad" = a failing path
    QTest::addColumn<bool>("goesOn");
    // Counts the error messages expected from failed writes. The question itself is not included.
    QTest::addColumn<int>("writeErrors");

    // Both commands go through the same eleven situations, which gives 22 rows. They have to treat
    // unsaved text alike.
    for (bool open : { false, true }) {
        const char *cmd = open ? "open" : "new";
        QTest::addRow("%s: not modified", cmd) << open << false << true << 0 << QStringList() << true << 0;
        QTest::addRow("%s: modified, No", cmd)
            << open << true << true << int(host::AnswerNo) << QStringList() << true << 0;
        QTest::addRow("%s: titled, Yes, written", cmd)
            << open << true << true << int(host::AnswerYes) << QStringList() << true << 0;
        // A save that did not happen never lets the command discard the text.
        QTest::addRow("%s: titled, Yes, write fails twice", cmd)
            << open << true << true << int(host::AnswerYes) << QStringList { "titled-bad" } << false << 2;
        QTest::addRow("%s: untitled, Yes, saved", cmd)
            << open << true << false << int(host::AnswerYes) << QStringList { "ok" } << true << 0;
        // A cancelled save dialog is not the end: the question is answered once, and the dialog
        // comes a second time.
        QTest::addRow("%s: untitled, Yes, cancel then save", cmd)
            << open << true << false << int(host::AnswerYes) << QStringList { "", "ok" } << true << 0;
        // Two tries are the limit. After the second cancel the command gives up and the text
        // stays.
        QTest::addRow("%s: untitled, Yes, cancel twice", cmd)
            << open << true << false << int(host::AnswerYes) << QStringList { "", "" } << false << 0;
        // The first failed write still shows its message, so writeErrors is 1 although the command
        // goes on in the end.
        QTest::addRow("%s: untitled, Yes, failed write then save", cmd)
            << open << true << false << int(host::AnswerYes) << QStringList { "bad", "ok" } << true << 1;
        QTest::addRow("%s: untitled, Yes, failed write twice", cmd)
            << open << true << false << int(host::AnswerYes) << QStringList { "bad", "bad" } << false << 2;
        // A cancel and a failed write share the same two tries: two dialogs, but one error
        // message.
        QTest::addRow("%s: untitled, Yes, cancel then failed write", cmd)
            << open << true << false << int(host::AnswerYes) << QStringList { "", "bad" } << false << 1;
        QTest::addRow("%s: Cancel", cmd)
            << open << true << true << int(host::AnswerCancel) << QStringList() << false << 0;
    }
}

// Puts the window in the row's state by hand, queues the answers, runs the command and then checks
// the dialogs asked, the files written and the state left behind. The number of queued answers and
// the number of recorded dialogs both follow from the row.
void TestDocument::answerTable()
{
    QFETCH(bool, open);
    QFETCH(bool, modified);
    QFETCH(bool, titled);
    QFETCH(int, answer);
    QFETCH(QStringList, saveAnswers);
    QFETCH(bool, goesOn);
    QFETCH(int, writeErrors);

    EditorFixture f;
    FrmSdi &w = f.start();
    const QString good = f.env.scratch("saved.txt");
    // The folder is never created, so a write to this path fails.
    const QString bad = f.env.scratch("missing-folder/x.txt");
    QString titledPath = f.env.writeFile("doc.txt", "old\r\n");
    // "titled-bad" is a marker and not a dialog answer: it makes the document's own path the
    // failing one. The list is then emptied, so the row expects no save dialog and 1 + 2 = 3
    // messages, the question and two errors.
    if (saveAnswers.value(0) == "titled-bad") {
        titledPath = bad;
        saveAnswers.clear();
    }
    w.txtNote->SetText("edited");
    w.SetCaption(titled ? TitlePrefix + titledPath : UntitledCaption);
    // Set after SetText, because changing the text raises the flag itself and would spoil the rows
    // that start unmodified.
    w.state.Modified = modified;
    // Messages take their answers from one queue, so the answer to the question has to go in
    // before the OKs for the write errors.
    if (answer)
        f.ui.messageAnswers.enqueue(answer);
    // An empty entry becomes nullopt, a cancelled dialog. "ok" becomes the good path and anything
    // else the failing one.
    for (const QString &a : saveAnswers)
        f.ui.fileAnswers.enqueue(a.isEmpty() ? std::nullopt : std::optional<QString>(a == "ok" ? good : bad));
    for (int i = 0; i < writeErrors; ++i)
        f.ui.messageAnswers.enqueue(host::AnswerOK);
    const QString captionBefore = w.Caption();

    if (open) {
        // Queued behind the save answers, since save and open dialogs share this queue. If the
        // command stops early, the entry is simply left over.
        f.ui.fileAnswers.enqueue(std::nullopt); // the open dialog, if it comes, is cancelled
        OpenCommand(w);
    } else {
        NewCommand(w);
    }

    const int questions = answer ? 1 : 0;
    // The count is exact, so a surplus message fails too. Untitled, Yes and two failed writes give
    // 1 + 2 = 3.
    QCOMPARE(f.ui.messages.size(), questions + writeErrors);
    if (answer) {
        QCOMPARE(f.ui.messages.first().title, QString("Save Dialog"));
        QCOMPARE(f.ui.messages.first().buttons, host::MsgButtons::YesNoCancel);
        QCOMPARE(f.ui.messages.first().icon, host::MsgIcon::Question);
    }
    // The errors follow the question in the record, so they start at index 1 when a question was
    // asked.
    for (int i = 0; i < writeErrors; ++i)
        QCOMPARE(f.ui.messages.at(questions + i).icon, host::MsgIcon::Exclamation);
    // The flag must be down again once the command has ended, also in the rows where the question
    // was answered with Cancel; otherwise a later command would start with it raised.
    QVERIFY(!w.state.PromptCancelled);
    // f.ui.files records save and open dialogs in one list, and the save member tells them apart.
    const int saveDialogs
        = int(std::count_if(f.ui.files.begin(), f.ui.files.end(), [](const AskedFile &a) { return a.save; }));
    QCOMPARE(saveDialogs, int(saveAnswers.size()));
    const bool openShown
        = std::any_of(f.ui.files.begin(), f.ui.files.end(), [](const AskedFile &a) { return !a.save; });
    // The open dialog may appear just when the unsaved text has been dealt with. Seeing it after a
    // refused save would mean that the text was about to be lost.
    if (open)
        QCOMPARE(openShown, goesOn);
    // The text was set without a line break, so the file shows the one that saving adds.
    if (saveAnswers.contains("ok"))
        QCOMPARE(TestEnv::readFile(good), QByteArray("edited\r\n"));
    if (answer == host::AnswerYes && titled && !writeErrors)
        QCOMPARE(TestEnv::readFile(titledPath), QByteArray("edited\r\n"));

    // Open is left out of the first branch because its dialog was cancelled, so it loaded nothing.
    // A command that did not go on must leave text, caption and flag as they were.
    if (!open && goesOn) {
        QCOMPARE(w.txtNote->Text(), QString());
        QCOMPARE(w.Caption(), UntitledCaption);
    } else if (!goesOn) {
        QCOMPARE(w.txtNote->Text(), QString("edited"));
        QCOMPARE(w.Caption(), captionBefore);
        QCOMPARE(w.state.Modified, modified);
    }
}

// A save without edits writes back the bytes that were read, and a file
// without a final line break gains one, in its own style.
void TestDocument::saveEndsWithOneBreak_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("afterSave");
    QTest::newRow("crlf lines") << QByteArray("one\r\ntwo\r\n") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("no final break") << QByteArray("one") << QByteArray("one\r\n");
    QTest::newRow("lf lines") << QByteArray("a\nb\n") << QByteArray("a\nb\n");
    QTest::newRow("lf, no final break")
        << QByteArray("#!/bin/sh\necho hi") << QByteArray("#!/bin/sh\necho hi\n");
    QTest::newRow("cr, no final break") << QByteArray("a\rb") << QByteArray("a\rb\r");
    // The file ends in an LF line, but the appended break copies the first one found, CR LF.
    QTest::newRow("mixed: the first break's style") << QByteArray("a\r\nb\nc") << QByteArray("a\r\nb\nc\r\n");
    // An empty file stays empty: no break is added where there is no text.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("non-ascii") << QByteArray("caf\xc3\xa9 \xe6\xbc\xa2\r\n")
                               << QByteArray("caf\xc3\xa9 \xe6\xbc\xa2\r\n");
    QTest::newRow("utf-8 mark") << QByteArray("\xef\xbb\xbfkey=1\n") << QByteArray("\xef\xbb\xbfkey=1\n");
    // The byte 0xe9 before a line feed is not valid UTF-8, yet it has to come back as the same
    // single byte while the characters around it are still treated as UTF-8. The break added at
    // the end is LF, as in the rest of the file.
    QTest::newRow("stray latin-1 byte in utf-8")
        << QByteArray("\xc3\xa9t\xc3\xa9 " + QByteArray(40, 'a') + "\xe9\n"
               + QByteArray("\xe2\x82\xac").repeated(30))
        << QByteArray("\xc3\xa9t\xc3\xa9 " + QByteArray(40, 'a') + "\xe9\n"
               + QByteArray("\xe2\x82\xac").repeated(30) + "\n");
}

// Reads the file and saves it at once, so a difference between onDisk and afterSave can come from
// nothing but the reading and writing.
void TestDocument::saveEndsWithOneBreak()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, afterSave);
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString path = f.env.writeFile("doc.txt", onDisk);
    // Text left in the find field must not survive the reading of another document.
    w.txtFind()->setText("stale");
    ReadDocumentFile(w, path);
    QCOMPARE(w.txtFind()->text(), QString());
    QCOMPARE(w.Caption(), TitlePrefix + path);
    QVERIFY(!w.state.Modified);
    QVERIFY(SaveDocument(w));
    QCOMPARE(TestEnv::readFile(path), afterSave);
    // A document that has a path is saved without a dialog.
    QVERIFY(f.ui.files.isEmpty());
    QVERIFY(!w.state.Modified);
}

// One character typed at the start, in the middle or at the end changes the
// file by that character alone: its breaks, its mark and its stray bytes stay.
void TestDocument::typedCharacterChangesOnlyThat_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    // The position counts characters of the text in the editor, not bytes of the file.
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("afterSave");
    const QByteArray lf("#!/bin/sh\necho one\necho two\n");
    QTest::newRow("lf: start") << lf << 0 << QByteArray("x") + lf;
    // "#!/bin/sh" and its line feed are 10 characters, so 10 is the start of the second line. An
    // LF counts as one position.
    QTest::newRow("lf: middle") << lf << 10 << QByteArray("#!/bin/sh\nxecho one\necho two\n");
    // 10 + 9 + 9 = 28 is the end of the text, behind the last break. The x starts a new line
    // there, which then gets its own LF.
    QTest::newRow("lf: end") << lf << 28 << lf + "x\n";
    const QByteArray marked("\xef\xbb\xbf[main]\r\nkey=1\r\n");
    // The mark is not part of the text, so position 0 lies behind it and the x cannot end up in
    // front.
    QTest::newRow("mark: start goes after it")
        << marked << 0 << QByteArray("\xef\xbb\xbfx[main]\r\nkey=1\r\n");
    const QByteArray stray("caf\xc3\xa9 \xe9t\xc3\xa9" + QByteArray("\xc3\xa9").repeated(40) + "\r\n");
    // The text before the caret is "caf", é, a space and the stray byte: 3 + 1 + 1 + 1 = 6. The
    // stray byte counts as one character, so the x lands right after it. Counted in bytes, 6 would
    // lie before it, since é takes two.
    QTest::newRow("stray: next to it")
        << stray << 6
        << QByteArray("caf\xc3\xa9 \xe9xt\xc3\xa9" + QByteArray("\xc3\xa9").repeated(40) + "\r\n");
    // Position 4 is behind a, b, CR and c, so the x goes between c and d.
    QTest::newRow("cr: middle") << QByteArray("ab\rcd\r") << 4 << QByteArray("ab\rcxd\r");
}

// Types through a real key event instead of SetText. SetText would replace the whole text, while
// this shows that an edit in one place leaves the other bytes alone.
void TestDocument::typedCharacterChangesOnlyThat()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(int, at);
    QFETCH(QByteArray, afterSave);
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString path = f.env.writeFile("doc.txt", onDisk);
    ReadDocumentFile(w, path);
    QVERIFY(f.ui.messages.isEmpty());
    QVERIFY(!w.txtNote->SetSelStart(at).failed());
    QTest::keyClick(w.txtNote, Qt::Key_X);
    QVERIFY(w.state.Modified);
    QVERIFY(SaveDocument(w));
    QCOMPARE(TestEnv::readFile(path), afterSave);
}

// Takes one window through a cancelled Save, a cancelled Save As, a completed Save As and one more
// cancelled Save As. The later steps rely on the caption that the third one sets.
void TestDocument::saveAsProposals()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText("x");
    // Save of an untitled document asks with an empty name; Save As proposes Untitled.txt.
    f.ui.fileAnswers.enqueue(std::nullopt);
    QVERIFY(!SaveDocument(w));
    f.ui.fileAnswers.enqueue(std::nullopt);
    SaveDocumentAs(w);
    QCOMPARE(f.ui.files.at(0).request.fileName, QString());
    QCOMPARE(f.ui.files.at(1).request.fileName, QString("Untitled.txt"));
    // Both dialogs were cancelled, so neither a file nor an entry in the recent list may exist.
    QVERIFY(!QFile::exists(f.env.scratch("Untitled.txt")));
    QCOMPARE(f.stored("RecentFile1", "Recent Files"), QString("<missing>"));

    const QString path = f.env.scratch("first.txt");
    f.ui.fileAnswers.enqueue(path);
    SaveDocumentAs(w);
    QCOMPARE(w.Caption(), TitlePrefix + path);
    QCOMPARE(TestEnv::readFile(path), QByteArray("x\r\n"));
    // A completed Save As also puts its path at the top of the recent list.
    QCOMPARE(f.stored("RecentFile1", "Recent Files"), path);
    f.ui.fileAnswers.enqueue(std::nullopt);
    SaveDocumentAs(w);
    // Once the document has a path, Save As proposes that path instead of Untitled.txt.
    QCOMPARE(f.ui.files.last().request.fileName, path);
}

// Takes the folder away between reading and saving, so the write fails although the document was
// opened normally.
void TestDocument::failedWriteChangesNothing()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString folder = f.env.scratch("vanishing");
    QDir().mkpath(folder);
    const QString path = f.env.writeFile("vanishing/doc.txt", "kept\r\n");
    ReadDocumentFile(w, path);
    w.txtNote->SetText("new text");
    QVERIFY(w.state.Modified);
    // With the folder gone the system reports ENOENT, whose text is the message expected below.
    QDir(folder).removeRecursively();

    QVERIFY(!SaveDocument(w));
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages.at(0).icon, host::MsgIcon::Exclamation);
    QCOMPARE(f.ui.messages.at(0).title, QString("Scrivlet"));
    QCOMPARE(f.ui.messages.at(0).prompt, QString::fromLocal8Bit(strerror(ENOENT)));
    QCOMPARE(w.Caption(), TitlePrefix + path);
    QVERIFY(w.state.Modified);
    // A failed save must not bring the folder back.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestDocument::unreadableFiles_data()
{
    // The kind chooses the file's content in unreadableFiles and is also the file's name.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("missing") << "missing"
                             << "Scrivlet cannot open: ";
    QTest::newRow("folder") << "folder"
                            << "Scrivlet cannot open: ";
    QTest::newRow("nul bytes") << "binary"
                               << "Scrivlet cannot read '";
    QTest::newRow("not UTF-8, with a NUL") << "latin1"
                                           << "Scrivlet cannot read '";
    // Read in pieces: refused only in the last one, after most of the file
    // went into the engine.
    QTest::newRow("large, NUL in the last piece") << "large binary"
                                                  << "Scrivlet cannot read '";
    QTest::newRow("large, not UTF-8, a NUL in the last piece") << "large latin1"
                                                               << "Scrivlet cannot read '";
}

// Opens a file that has to be refused while an edited document is in the window, then checks that
// document's text, caption, flag and undo history.
void TestDocument::unreadableFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, messageStart);
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString before = f.env.writeFile("before.txt", "previous\r\n");
    ReadDocumentFile(w, before);
    w.txtNote->SetText("unsaved");
    // Position 7 is the end of "unsaved". The "!" goes in as a separate edit, which gives the undo
    // at the end a step to take back.
    QVERIFY(!w.txtNote->SetSelStart(7).failed());
    w.txtNote->SetSelText("!");
    QString path = f.env.scratch(kind);
    // 20 bytes times 500000 make a file of 10 million bytes, enough to be read in pieces.
    const QByteArray large = QByteArray("many lines of text\r\n").repeated(500000);
    // "missing" has no branch, so nothing is created for it. The byte strings are given with their
    // lengths because a literal alone would end at its NUL.
    if (kind == "folder")
        QDir().mkpath(path);
    else if (kind == "binary")
        f.env.writeFile(kind, QByteArray("ab\0cd", 5));
    else if (kind == "latin1")
        f.env.writeFile(kind, QByteArray("caf\xe9\x01\0\r\n", 8));
    else if (kind == "large binary")
        f.env.writeFile(kind, large + QByteArray("ab\0cd", 5));
    else if (kind == "large latin1")
        f.env.writeFile(kind, large + QByteArray("caf\xe9\x01\0\r\n", 8));
    w.txtFind()->setText("query");

    ReadDocumentFile(w, path);
    QCOMPARE(f.ui.messages.size(), 1);
    QVERIFY2(f.ui.messages.at(0).prompt.startsWith(messageStart), qPrintable(f.ui.messages.at(0).prompt));
    QVERIFY(f.ui.messages.at(0).prompt.contains(path));
    // A refusal names what was tried.
    if (messageStart.startsWith("Scrivlet cannot read"))
        QVERIFY2(f.ui.messages.at(0).prompt.endsWith(
                     "\r\nIt is not text in UTF-8 or windows-1252: it holds NUL bytes."),
            qPrintable(f.ui.messages.at(0).prompt));
    QCOMPARE(f.ui.messages.at(0).buttons, host::MsgButtons::OkOnly);
    QCOMPARE(w.txtNote->Text(), QString("unsaved!"));
    QCOMPARE(w.Caption(), TitlePrefix + before);
    QVERIFY(w.state.Modified);
    // The find field is emptied even though the file was refused.
    QCOMPARE(w.txtFind()->text(), QString());
    // The document itself stayed, its undo history with it.
    w.txtNote->UndoToggle();
    // Undo takes back just the "!". If the refused file had replaced the document for a moment,
    // this history would be gone.
    QCOMPARE(w.txtNote->Text(), QString("unsaved"));
}

// The caption is all that tells a titled document from an untitled one. Reading a file by the bare
// name Untitled gives the same caption as a new document, so Save asks for a name instead of
// writing back to that file.
void TestDocument::relativeUntitledCountsAsUntitled()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    // The relative name below is looked up in the process's current folder.
    QDir::setCurrent(f.env.scratch());
    f.env.writeFile("Untitled", "from a file named Untitled");
    ReadDocumentFile(w, "Untitled");
    QCOMPARE(w.Caption(), UntitledCaption);
    QVERIFY(IsUntitled(w));
    f.ui.fileAnswers.enqueue(std::nullopt);
    QVERIFY(!SaveDocument(w));
    QCOMPARE(f.ui.files.size(), 1);
    QVERIFY(f.ui.files.at(0).save);
}

// The folder typed in is stored under Folder and becomes the start folder of the next open dialog.
void TestDocument::setDefaultFolder()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    f.ui.inputAnswers.enqueue(QString("/srv/texts"));
    SetDefaultFolder(w);
    QCOMPARE(f.stored("Folder"), QString("/srv/texts"));
    f.ui.fileAnswers.enqueue(std::nullopt);
    OpenDocument(w);
    QCOMPARE(f.ui.files.last().request.initDir, QString("/srv/texts"));
    QCOMPARE(f.ui.files.last().request.fileName, QString());
    // Cancel gives the empty text, which is stored too.
    f.ui.inputAnswers.enqueue(std::nullopt);
    SetDefaultFolder(w);
    QCOMPARE(f.ui.inputPrompts.last(), QString("Please type in your default folder"));
    QCOMPARE(f.stored("Folder"), QString());
}

// Saves text with one character that Latin-1 has and one that it lacks. The user is asked first:
// Cancel keeps the old file, OK writes what can be written.
void TestDocument::charactersOutsideTheCodePage()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    const host::TextCodec latin1(QStringConverter::Latin1);
    host::TextCodec::setSystemCodec(&latin1);
    const QString path = f.env.writeFile("latin.txt", "old");
    // The path is set through the caption without reading the file, so no encoding comes from it
    // and the save uses the system codec.
    w.SetCaption(TitlePrefix + path);
    w.txtNote->SetText(QString::fromUtf8("caf\xc3\xa9 \xe6\xbc\xa2"));

    f.ui.messageAnswers.enqueue(host::AnswerCancel);
    SaveDocument(w);
    QCOMPARE(TestEnv::readFile(path), QByteArray("old"));
    QVERIFY(w.state.Modified);
    QCOMPARE(f.ui.messages.last().buttons, host::MsgButtons::OkCancel);

    f.ui.messageAnswers.enqueue(host::AnswerOK);
    SaveDocument(w);
    const QByteArray saved = TestEnv::readFile(path);
    host::TextCodec::setSystemCodec(nullptr);
    // The é becomes the single byte 0xe9. What stands in for the other character is left open.
    QVERIFY(saved.startsWith("caf\xe9 "));
    QVERIFY(saved.endsWith("\r\n"));
    QVERIFY(!w.state.Modified);
}

// New gives an empty document that already counts as modified, so closing right afterwards asks
// about changes although nothing was typed.
void TestDocument::newLeavesModifiedUntitledDocument()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString path = f.env.writeFile("doc.txt", "text");
    ReadDocumentFile(w, path);
    // No answer is queued, because a document just read is unmodified and New asks nothing.
    NewCommand(w);
    QCOMPARE(w.Caption(), UntitledCaption);
    QVERIFY(w.state.Modified);
    f.ui.messageAnswers.enqueue(host::AnswerCancel);
    // QueryUnload returns true after the answer Cancel, so true does not mean that the window may
    // close.
    QVERIFY(QueryUnload(w));
    QCOMPARE(f.ui.messages.last().prompt,
        QString("The text in 'Untitled' has changed.\r\nDo you want to save the changes?"));
}

// Runs as user nobody (tst_document_as_nobody), since root passes every check.
void TestDocument::refusedPermissions()
{
    if (::geteuid() == 0)
        QSKIP("root passes every permission check; tst_document_as_nobody runs this as nobody");
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString secret = f.env.writeFile("secret.txt", "secret");
    // The owner keeps the write bit but not the read bit, so opening for reading is refused.
    QFile::setPermissions(secret, QFileDevice::WriteOwner);
    ReadDocumentFile(w, secret);
    QCOMPARE(f.ui.messages.last().prompt, "Scrivlet cannot open: " + secret);
    QCOMPARE(w.Caption(), UntitledCaption);

    // The file's own rights decide: a read-only file is refused and kept...
    const QString readOnly = f.env.writeFile("readonly.txt", "old\r\n");
    ReadDocumentFile(w, readOnly);
    w.txtNote->SetText("new");
    // The right is taken away after the reading, so that the save is what fails.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    QVERIFY(!SaveDocument(w));
    QCOMPARE(f.ui.messages.last().prompt, QString::fromLocal8Bit(strerror(EACCES)));
    QCOMPARE(f.ui.messages.last().icon, host::MsgIcon::Exclamation);
    QCOMPARE(TestEnv::readFile(readOnly), QByteArray("old\r\n"));
    QVERIFY(w.state.Modified);

    // ...and a writable file in a folder that refuses new files is saved.
    const QString folder = f.env.scratch("locked");
    QDir().mkpath(folder);
    const QString path = f.env.writeFile("locked/doc.txt", "old\r\n");
    ReadDocumentFile(w, path);
    w.txtNote->SetText("new");
    // Without the write bit on the folder no file can be created, renamed or removed in it. The
    // save can succeed just by writing into the existing file.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const int messages = f.ui.messages.size();
    const bool saved = SaveDocument(w);
    // The rights come back before the checks, since a failing QVERIFY or QCOMPARE returns at once
    // and the folder could then not be cleaned up.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(saved);
    QCOMPARE(f.ui.messages.size(), messages);
    QCOMPARE(TestEnv::readFile(path), QByteArray("new\r\n"));
    QVERIFY(!w.state.Modified);
    // Hidden files are listed too, so a leftover temporary file would show.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "doc.txt" });
}

// Saves refused for everyone, root too: a file without any write bit, and
// a document another user swapped for a link in a sticky folder that
// everyone may write. The message is the system's, the text stays in the
// editor and nothing on disk changes.
void TestDocument::refusedForEveryone_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("a file without any write bit") << "read-only";
    QTest::newRow("swapped for a link to my file") << "link";
    QTest::newRow("swapped for a link to my missing file") << "dangling link";
}

// Opens an ordinary file in a shared folder, introduces the fault and saves. The three rows differ
// in the fault but expect the same message and an unchanged disk.
void TestDocument::refusedForEveryone()
{
    QFETCH(QString, fault);
    // Creating files and links as another user takes the right to change the user id, which the
    // read-only row does not need.
    if (fault != "read-only" && ::geteuid() != 0)
        QSKIP("a link of another user needs root");
    EditorFixture f;
    FrmSdi &w = f.start();
    // QTemporaryDir opens its folder to the owner alone. Mode 0755 lets the user nobody pass
    // through to the shared folder inside.
    QTemporaryDir base(QStringLiteral("/tmp/scrivlet-sticky.XXXXXX"));
    ::chmod(QFile::encodeName(base.path()).constData(), 0755);
    const QString shared = base.path() + "/st";
    // The mode is set by chmod after mkdir, because the umask would take bits away from a mode
    // given at creation. 01777 is the mode of /tmp: everyone may write, but the sticky bit keeps
    // users from removing each other's files.
    QVERIFY(QDir().mkdir(shared) && ::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString secret = f.env.writeFile("secret.txt", "my secret");
    // This file is never created. A save that followed the dangling link would bring it into
    // being.
    const QString missing = f.env.scratch(".bash_login");
    const QString path = shared + "/notes.txt";
    // Runs a shell command as nobody and returns true just when it ended normally with exit code 0
    // within 60 seconds. The callers put paths between single quotes, so a path must not contain
    // one.
    const auto asNobody = [](const QString &command) {
        QProcess sh;
        sh.start("setpriv", { "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sh", "-c", command });
        return sh.waitForFinished(60000) && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
    };
    if (fault == "read-only")
        QVERIFY(QFile::copy(f.env.writeFile("notes.txt", "old\r\n"), path));
    else
        QVERIFY(asNobody(QStringLiteral("printf 'old\\r\\n' > '%1'").arg(path)));
    // Read while the path is still an ordinary file, so the document is open and titled before the
    // fault appears.
    ReadDocumentFile(w, path);
    QCOMPARE(w.Caption(), TitlePrefix + path);
    const QString text = QStringLiteral("my new text");
    w.txtNote->SetText(text);
    // Root passes the kernel's check of the write bits, so for root the refusal of a 0444 file has
    // to come from the editor. In the other rows nobody may replace the file despite the sticky
    // bit, because nobody owns it.
    if (fault == "read-only")
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    else
        QVERIFY(asNobody(QStringLiteral("ln -sf '%1' '%2'").arg(fault == "link" ? secret : missing, path)));
    // Taken after the swap, so the comparison at the end shows what the save alone added or
    // removed.
    const QStringList sharedBefore
        = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const int messages = f.ui.messages.size();

    SaveDocument(w);
    QCOMPARE(f.ui.messages.size(), messages + 1);
    QCOMPARE(f.ui.messages.last().prompt, QString::fromLocal8Bit(strerror(EACCES)));
    QCOMPARE(f.ui.messages.last().icon, host::MsgIcon::Exclamation);
    QVERIFY(w.txtNote->Text() == text);
    QVERIFY(w.state.Modified);
    QCOMPARE(w.Caption(), TitlePrefix + path);
    // The save must not write through the link into the file it points to.
    QCOMPARE(TestEnv::readFile(secret), QByteArray("my secret"));
    QVERIFY(!QFileInfo::exists(missing));
    if (fault == "read-only")
        QCOMPARE(TestEnv::readFile(path), QByteArray("old\r\n"));
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), sharedBefore);
}

// Files in the code page of Windows documents, in another legacy code page,
// in UTF-8, and files that are not text: each opened, saved unchanged, then
// given a character its code page lacks.
void TestDocument::codePages_data()
{
    QTest::addColumn<QByteArray>("codePage"); // SCRIVLET_CODEPAGE
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // empty: refused
    QTest::addColumn<QString>("foreign"); // a character the code page lacks; empty: it lacks none
    QTest::addColumn<QByteArray>("lineBreak"); // the CR LF a save appends, in the file's encoding

    const QByteArray crLf("\r\n");
    QTest::newRow("windows-1252") << QByteArray() << QByteArray("caf\xe9 \x80 \x93quoted\x94\r\nline two\r\n")
                                  << QString::fromUtf8("café € “quoted”\r\nline two\r\n")
                                  << QString::fromUtf8("ł") << crLf;
    // The literal is split after \xf3 because the following d is a hex digit and would be taken
    // into the escape.
    QTest::newRow("ISO-8859-2 named by SCRIVLET_CODEPAGE")
        << QByteArray("ISO-8859-2")
        << QByteArray("Gda\xf1sk \xb3\xf3"
                      "d\xbc\r\n")
        << QString::fromUtf8("Gdańsk łódź\r\n") << QString::fromUtf8("€") << crLf;
    QTest::newRow("UTF-8") << QByteArray()
                           << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d\r\n")
                           << QString::fromUtf8("café € “quoted”\r\n") << QString() << crLf;
    QTest::newRow("binary") << QByteArray()
                            << QByteArray("ab\0\xe9"
                                          "cd\r\n",
                                   7)
                            << QString() << QString() << crLf;
    // Every byte but NUL is text in windows-1252, and saves back as itself.
    QTest::newRow("the bytes windows-1252 leaves undefined")
        << QByteArray() << QByteArray("caf\xe9 \x81\x8d\x8f\x90\x9d\r\n")
        << QString::fromUtf8("café \u0081\u008d\u008f\u0090\u009d\r\n") << QString::fromUtf8("ł") << crLf;
    QTest::newRow("windows-1252 with control characters")
        << QByteArray() << QByteArray("map \xe9\x16 \x18\x7f\r\n")
        << QString::fromUtf8("map é\u0016 \u0018\u007f\r\n") << QString() << crLf;
    // fromHex skips the spaces, which here just group the 16-bit units. The line break is four
    // bytes long in this encoding, and codePages needs it in that form to see whether the file
    // already ends with one.
    QTest::newRow("UTF-16 LE with its mark")
        << QByteArray() << QByteArray::fromHex("fffe 6300 e900 2000 ac20 2000 3dd8 00de 0d00 0a00")
        << QString::fromUtf8("cé € 😀\r\n") << QString() << QByteArray::fromHex("0d00 0a00");
    QTest::newRow("UTF-16 BE with its mark")
        << QByteArray() << QByteArray::fromHex("feff 0063 00e9 0020 20ac 0020 d83d de00 000d 000a")
        << QString::fromUtf8("cé € 😀\r\n") << QString() << QByteArray::fromHex("000d 000a");
    // Seven bytes cannot be whole 16-bit units, so the first two are not taken as a mark but as
    // the letters ÿ and þ.
    QTest::newRow("windows-1252 starting with the UTF-16 mark, odd length")
        << QByteArray() << QByteArray::fromHex("fffe 63 61 66 e9 21") << QString::fromUtf8("ÿþcafé!")
        << QString::fromUtf8("ł") << crLf;
    // 3dd8 is the high surrogate D83D, and the next unit is the letter b instead of a low
    // surrogate. The file is refused as text.
    QTest::newRow("UTF-16 LE with a lone surrogate")
        << QByteArray() << QByteArray::fromHex("fffe 6100 3dd8 6200") << QString() << QString() << crLf;
}

// A row ends in one of three ways: the file is refused, it saves again without a question, or the
// added foreign character brings up a question that is answered with Cancel.
void TestDocument::codePages()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, foreign);
    QFETCH(QByteArray, lineBreak);
    // Set before the window is built. The rows with an empty value expect windows-1252 for bytes
    // that are not UTF-8.
    qputenv("SCRIVLET_CODEPAGE", codePage);
    // The guard also runs on the early returns and on failed checks, so the variable cannot leak
    // into the next row.
    const auto unset = qScopeGuard([] { qunsetenv("SCRIVLET_CODEPAGE"); });
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString path = f.env.writeFile("doc.txt", bytes);

    ReadDocumentFile(w, path);
    if (text.isEmpty()) {
        QCOMPARE(f.ui.messages.size(), 1);
        QVERIFY(f.ui.messages.at(0).prompt.startsWith("Scrivlet cannot read '" + path + "' as text."));
        QCOMPARE(w.Caption(), UntitledCaption);
        return;
    }
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(w.Caption(), TitlePrefix + path);
    QCOMPARE(w.txtNote->Text(), text);

    // Saved unchanged: the same bytes, and a line break where the file had
    // none at its end.
    const QByteArray saved = bytes.endsWith(lineBreak) ? bytes : bytes + lineBreak;
    QVERIFY(SaveDocument(w));
    QCOMPARE(TestEnv::readFile(path), saved);

    w.txtNote->SetText(foreign + text);
    if (foreign.isEmpty()) {
        QVERIFY(SaveDocument(w));
        QVERIFY(f.ui.messages.isEmpty());
        return;
    }
    f.ui.messageAnswers.enqueue(host::AnswerCancel);
    QVERIFY(!SaveDocument(w));
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages.at(0).buttons, host::MsgButtons::OkCancel);
    // The question names the code page in use, windows-1252 if none was set.
    QVERIFY(f.ui.messages.at(0).prompt.contains(
        QString::fromLatin1(codePage.isEmpty() ? "windows-1252" : codePage)));
    QCOMPARE(TestEnv::readFile(path), saved);
    QVERIFY(w.state.Modified);
}

// Save As drops the encoding the file was read with: the byte 0xe9 becomes the UTF-8 pair 0xc3
// 0xa9 in the copy. A later plain Save keeps to UTF-8, and the file first read stays as it was.
void TestDocument::saveAsTakesTheSystemCodePage()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString path = f.env.writeFile("cp1252.txt", "caf\xe9\r\n");
    ReadDocumentFile(w, path);
    const QString copy = f.env.scratch("copy.txt");
    f.ui.fileAnswers.enqueue(copy);
    SaveDocumentAs(w);
    QCOMPARE(TestEnv::readFile(copy), QByteArray("caf\xc3\xa9\r\n"));
    QVERIFY(SaveDocument(w));
    QCOMPARE(TestEnv::readFile(copy), QByteArray("caf\xc3\xa9\r\n"));
    QCOMPARE(TestEnv::readFile(path), QByteArray("caf\xe9\r\n"));
}

// A document read as UTF-16 is saved in it with no question about lost
// characters, until Save As, New or the reading of another file.
void TestDocument::utf16StaysWithTheDocument_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("Save As") << "save as";
    QTest::newRow("New") << "new";
    QTest::newRow("another file read") << "open";
}

// First shows that a plain Save keeps UTF-16, then leaves the document in one of three ways and
// saves the same text to other.txt, which has to come out as UTF-8.
void TestDocument::utf16StaysWithTheDocument()
{
    QFETCH(QString, then);
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString path
        = f.env.writeFile("exported.reg", QByteArray::fromHex("fffe 5200 6500 6700 0d00 0a00"));
    ReadDocumentFile(w, path);
    QCOMPARE(w.txtNote->Text(), QStringLiteral("Reg\r\n"));
    // Neither character is in windows-1252.
    const QString edited = QString::fromUtf8("ł😀\r\n");
    w.txtNote->SetText(edited);
    QVERIFY(SaveDocument(w));
    QVERIFY(f.ui.messages.isEmpty());
    // In little-endian order ł (U+0142) is 42 01, and the emoji is the surrogate pair D83D DE00,
    // written 3d d8 00 de. The mark in front is kept.
    QCOMPARE(TestEnv::readFile(path), QByteArray::fromHex("fffe 4201 3dd8 00de 0d00 0a00"));

    const QString other = f.env.scratch("other.txt");
    if (then == QLatin1String("save as")) {
        f.ui.fileAnswers.enqueue(other);
        SaveDocumentAs(w);
    } else {
        if (then == QLatin1String("new")) {
            ClearDocument(w);
            // After ClearDocument the document has no path, so the SaveDocument below asks for
            // one.
            f.ui.fileAnswers.enqueue(other);
        } else {
            ReadDocumentFile(w, f.env.writeFile("other.txt", "x\r\n"));
        }
        w.txtNote->SetText(edited);
        QVERIFY(SaveDocument(w));
    }
    // c5 82 is ł and the next four bytes are the emoji, both in UTF-8 and without a mark,
    // whichever way was taken.
    QCOMPARE(TestEnv::readFile(other), QByteArray("\xC5\x82\xF0\x9F\x98\x80\r\n"));
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(w.Caption(), TitlePrefix + other);
}

void TestDocument::captionShowsThePathExactly_data()
{
    QTest::addColumn<QString>("name");
    // In a window title Qt takes [*] as the place for its modified star and removes or replaces
    // it, and reads a doubled [*][*] as one literal marker. A path put into the title unchanged
    // would be shown wrongly.
    QTest::newRow("Qt's modified marker") << "x[*]y.txt";
    QTest::newRow("marker twice") << "[*][*]z.txt";
    QTest::newRow("marker and a lone star") << "a[*]*].txt";
}

// Compares the caption, the path taken from it and the title the platform window received. The
// save at the end shows that the path still leads to the same file.
void TestDocument::captionShowsThePathExactly()
{
    QFETCH(QString, name);
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString path = f.env.writeFile(name, "text\r\n");
    ReadDocumentFile(w, path);
    QCOMPARE(w.Caption(), TitlePrefix + path);
    QCOMPARE(DocumentPath(w), path);
    // What the window manager shows.
    QVERIFY(w.windowHandle());
    QCOMPARE(w.windowHandle()->title(), TitlePrefix + path);
    w.txtNote->SetText("changed");
    QVERIFY(SaveDocument(w));
    QCOMPARE(TestEnv::readFile(path), QByteArray("changed\r\n"));
    QVERIFY(f.ui.files.isEmpty());
}

// A name with bytes 0xff 0xfe beside its twin named with two U+FFFD: each is
// opened, saved and reopened as itself, whichever way its name came.
void TestDocument::namesAsBytes_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("twin");
    QTest::addColumn<QString>("by");
    // 0xff and 0xfe never occur in valid UTF-8. A careless decoding turns each into U+FFFD, whose
    // UTF-8 bytes are ef bf bd, and so makes this name equal to its twin's.
    const QByteArray bad = "bad\xff\xfename.txt";
    const QByteArray replaced = "bad\xef\xbf\xbd\xef\xbf\xbdname.txt";
    for (const char *by : { "command line", "open dialog", "recent item" }) {
        // The two names swap roles, so each is the target once for every way of opening, which
        // makes six rows.
        QTest::addRow("0xff 0xfe, %s", by) << bad << replaced << QString::fromLatin1(by);
        QTest::addRow("U+FFFD twin, %s", by) << replaced << bad << QString::fromLatin1(by);
    }
}

// Opens the target in one of three ways, saves a change and reads both files back by their raw
// names, so that a mix-up with the twin shows.
void TestDocument::namesAsBytes()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, twin);
    QFETCH(QString, by);
    EditorFixture f;
    const QByteArray folder = f.env.nativeScratch() + '/';
    TestEnv::writeBytesAt(folder + target, "target\r\n");
    TestEnv::writeBytesAt(folder + twin, "twin\r\n");
    const QString path = host::decodeName(folder + target);

    // Stored before the window starts, because OpenRecentFile below opens item 1 from this entry.
    if (by == "recent item")
        QVERIFY(!f.store.SaveSetting("Recent Files", "RecentFile1", path).failed());
    FrmSdi &w = f.start(by == "command line" ? path : QString());
    if (by == "open dialog") {
        f.ui.fileAnswers.enqueue(path);
        OpenCommand(w);
    } else if (by == "recent item") {
        OpenRecentFile(w, 1);
    }
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(w.txtNote->Text(), "target\r\n");
    QCOMPARE(w.Caption(), TitlePrefix + path);
    // The caption keeps the decoded name, from which the exact bytes can be regained. The title
    // and the menu item show the display form.
    QCOMPARE(w.windowHandle()->title(), TitlePrefix + host::displayName(path));
    QCOMPARE(host::encodeName(f.stored("RecentFile1", "Recent Files")), folder + target);
    QCOMPARE(w.mnuRecentFile[1]->text(), host::displayName(path));

    w.txtNote->SetText("changed");
    QVERIFY(SaveDocument(w));
    QCOMPARE(TestEnv::readBytesAt(folder + target), QByteArray("changed\r\n"));
    // If the name had lost its bytes on the way, the change would have landed in the twin.
    QCOMPARE(TestEnv::readBytesAt(folder + twin), QByteArray("twin\r\n"));

    // The recent item opens the same bytes again.
    ClearDocument(w);
    // Lowers the flag so that opening the recent item does not first ask about the cleared
    // document.
    w.state.Modified = false;
    OpenRecentFile(w, 1);
    QCOMPARE(w.txtNote->Text(), "changed\r\n");
    QCOMPARE(w.Caption(), TitlePrefix + path);
}

// A text that names no file (escapes of bytes that form UTF-8) is refused;
// nothing is written and the text stays in the editor.
void TestDocument::refusedNameKeepsTheText()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText("keep me");
    QVERIFY(w.state.Modified);
    // U+F7C3 and U+F7A9 stand for the bytes c3 a9, which together are a plain é in UTF-8. Decoding
    // a real name would give é, so this form belongs to no file.
    f.ui.fileAnswers.enqueue(f.env.scratch() + QStringLiteral("/caf\uF7C3\uF7A9.txt"));
    QVERIFY(!SaveDocument(w));
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages.at(0).prompt, host::badFileName().description);
    QCOMPARE(w.txtNote->Text(), "keep me");
    QVERIFY(w.state.Modified);
    QCOMPARE(w.Caption(), UntitledCaption);
    // The folder must be empty, so neither the document nor a temporary file was created under
    // some other name.
    QVERIFY(QDir(f.env.scratch()).isEmpty());
}

// Supplies main with an application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestDocument)
#include "tst_document.moc"
