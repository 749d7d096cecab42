// The recovery copy in the real window: kept while the document is
// modified, gone after each command that ends the unsaved changes, and
// offered at start with Yes, No and Cancel.
#include "editorfixture.h"

#include "host/files/recoverycopy.h"
#include "host/files/textcodec.h"
#include "shell/document.h"
#include "shell/recoverykeeper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using shell::FrmSdi;
// Lets the enum be a column of a test table, as copyOfChangedFileTextDropped_data uses it.
Q_DECLARE_METATYPE(host::LineBreak)

namespace {

// Counts copies by file name, locked ones included. A folder that does not exist gives an empty
// list too, so callers need not create it first.
QStringList copyFiles()
{
    return QDir(host::recoveryFolder()).entryList({ QStringLiteral("*.recovery") }, QDir::Files);
}

// The text a copy holds, read from a duplicate of the file that no process
// holds (the window keeps its own copy locked).
QByteArray copiedText(FrmSdi &w, host::LineBreak *style = nullptr, bool *mark = nullptr)
{
    // Without the flush the file could lack the latest edits.
    w.recovery->Writer().flush();
    const QString copy = w.recovery->Writer().copyPath();
    // The twin carries the .recovery ending so that takeRecoveryCopies finds it. A twin left from
    // an earlier call is removed first, because QFile::copy does not overwrite.
    const QString twin = host::recoveryFolder() + QStringLiteral("/twin.recovery");
    QFile::remove(twin);
    if (copy.isEmpty() || !QFile::copy(copy, twin))
        return "<none>";
    // The window's own copy is locked and is passed over, so exactly the twin is expected. Any
    // other number returns "<not one>", which no expected text equals.
    std::vector<host::RecoveryCopy> copies = host::takeRecoveryCopies();
    QByteArray text = copies.size() == 1 ? copies[0].text() : QByteArray("<not one>");
    if (copies.size() == 1 && style)
        *style = copies[0].lineBreak();
    if (copies.size() == 1 && mark)
        *mark = copies[0].hasMark();
    // The taken copies are deleted, so that copyFiles() afterwards counts the window's copy alone.
    for (host::RecoveryCopy &c : copies)
        c.remove();
    return text;
}

// A copy left by a keeper killed with SIGKILL.
void leaveCopy(const QString &document, const QByteArray &text, const QString &codec = QString(),
    host::LineBreak style = host::LineBreak::CrLf, bool mark = false)
{
    // The copy is made in a child process because it must outlive its writer the way it does after
    // a crash. SIGKILL lets no destructor or exit handler run that could remove the file, and the
    // flush before it puts the text on disk.
    const pid_t child = ::fork();
    if (child == 0) {
        auto *writer = new host::RecoveryWriter;
        writer->load(text);
        writer->keep(document, codec, style, mark);
        writer->flush();
        ::raise(SIGKILL);
        ::_exit(1);
    }
    // Waits for the child to be dead, and with it its hold on the copy, before the caller starts a
    // window that should find the copy free.
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Sends real key events, so the text changes as it does under a user's hands and not through
// SetText. The keys go in at the current caret, which is the start of the text right after opening
// a file.
void typeInto(FrmSdi &w, const QString &keys)
{
    w.txtNote->setFocus();
    QTest::keyClicks(w.txtNote, keys);
}

} // namespace

// Tests of the offer call leaveCopy and queue the answers before f.start(), since the offer
// belongs to the start. It and the copy files may appear a little later, so these are awaited with
// QTRY_COMPARE; where nothing should appear, a fixed wait is used.
class TstRecovery : public QObject {
    Q_OBJECT
private slots:
    void copyHoldsTheText();
    void noCopyWithoutChanges();
    void firstChangeOfAReadText_data();
    void firstChangeOfAReadText();
    void undoBackLeavesCopy();
    void commandsThatEndChanges_data();
    void commandsThatEndChanges();
    void offerAnswered_data();
    void offerAnswered();
    void offerOfDamagedCopySaysSo();
    void recoveredTextKeepsItsCodec();
    void recoveredTextKeepsItsStyleAndMark();
    void refusedCopyTakesNoKeys();
    void changedFileAsked_data();
    void changedFileAsked();
    void copyOfChangedFileTextDropped_data();
    void copyOfChangedFileTextDropped();
};

void TstRecovery::copyHoldsTheText()
{
    EditorFixture f;
    const QString doc = f.env.writeFile(QStringLiteral("a.txt"), "abc\r\n");
    FrmSdi &w = f.start(doc);
    QCOMPARE(copyFiles(), QStringList());
    // "xy" goes in before "abc" and Delete then takes the "a", which leaves "xybc". The line break
    // of the file stays as it was read.
    typeInto(w, QStringLiteral("xy"));
    QTest::keyClick(w.txtNote, Qt::Key_Delete);
    QTRY_COMPARE(copyFiles().size(), 1);
    QCOMPARE(copiedText(w), QByteArray("xybc\r\n"));
}

// The writer takes a read text only at its first change, whichever kind.
void TstRecovery::firstChangeOfAReadText_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key"); // 0: type "z"
    QTest::addColumn<QByteArray>("copied");

    QTest::newRow("z typed at the start") << 0 << 0 << QByteArray("zabc\ndef\n");
    // "abc\ndef\n" has eight characters, so 8 is the caret behind the last line break.
    QTest::newRow("z typed at the end") << 8 << 0 << QByteArray("abc\ndef\nz");
    QTest::newRow("Delete at the start") << 0 << int(Qt::Key_Delete) << QByteArray("bc\ndef\n");
    // Caret 5 stands between "d" and "e", so Backspace takes the "d".
    QTest::newRow("Backspace in the middle") << 5 << int(Qt::Key_Backspace) << QByteArray("abc\nef\n");
}

void TstRecovery::firstChangeOfAReadText()
{
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QByteArray, copied);
    EditorFixture f;
    const QString doc = f.env.writeFile(QStringLiteral("a.txt"), "abc\ndef\n");
    FrmSdi &w = f.start(doc);
    QVERIFY(!w.txtNote->SetSelStart(caret).failed());
    if (key)
        QTest::keyClick(w.txtNote, Qt::Key(key));
    else
        typeInto(w, QStringLiteral("z"));
    QTRY_COMPARE(copyFiles().size(), 1);
    QCOMPARE(copiedText(w), copied);
    // And the edits after it go on from there.
    typeInto(w, QStringLiteral("q"));
    QByteArray more = copied;
    // Finds the caret after the first edit: Backspace moved it one to the left, Delete left it in
    // place, a typed "z" moved it one to the right. For Backspace at 5 the "q" goes in at 4 and
    // gives "abc\nqef\n".
    more.insert(key == int(Qt::Key_Backspace) ? caret - 1 : key ? caret : caret + 1, 'q');
    QCOMPARE(copiedText(w), more);
}

void TstRecovery::noCopyWithoutChanges()
{
    EditorFixture f;
    const QString doc = f.env.writeFile(QStringLiteral("a.txt"), "abc\r\n");
    f.start(doc);
    // There is no event to wait for when nothing should happen, so the test gives a copy half a
    // second to appear.
    QTest::qWait(500);
    QCOMPARE(copyFiles(), QStringList());
}

void TstRecovery::undoBackLeavesCopy()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    typeInto(w, QStringLiteral("a"));
    QTRY_COMPARE(copyFiles().size(), 1);
    // Undo brings back the empty text the window started with. The change after it must again be
    // covered by one copy file, not by none and not by a second.
    w.txtNote->undo();
    w.txtNote->SetText(QStringLiteral("b"));
    QVERIFY(w.state.Modified);
    QTRY_COMPARE(copyFiles().size(), 1);
}

void TstRecovery::commandsThatEndChanges_data()
{
    // The answers are taken by message boxes in the order given. Where otherFile is true the file
    // dialog returns b.txt, which serves as the target of Save As and as the file to open.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("otherFile"); // the file dialog is given another file

    QTest::newRow("Save") << "mnuFileSave" << QList<int> {} << false;
    QTest::newRow("Save As") << "mnuFileSaveAs" << QList<int> {} << true;
    QTest::newRow("No to the question of New") << "mnuFileNew" << QList<int> { host::AnswerNo } << false;
    QTest::newRow("Yes to the question of New") << "mnuFileNew" << QList<int> { host::AnswerYes } << false;
    QTest::newRow("Open of another file, No") << "mnuFileOpen" << QList<int> { host::AnswerNo } << true;
    QTest::newRow("Exit, No") << "mnuFileExit" << QList<int> { host::AnswerNo } << false;
    QTest::newRow("Exit, Yes") << "mnuFileExit" << QList<int> { host::AnswerYes } << false;
}

void TstRecovery::commandsThatEndChanges()
{
    QFETCH(QString, command);
    QFETCH(QList<int>, answers);
    QFETCH(bool, otherFile);
    EditorFixture f;
    const QString doc = f.env.writeFile(QStringLiteral("a.txt"), "abc\r\n");
    const QString other = f.env.writeFile(QStringLiteral("b.txt"), "other\r\n");
    FrmSdi &w = f.start(doc);
    typeInto(w, QStringLiteral("typed"));
    QTRY_COMPARE(copyFiles().size(), 1);
    for (int a : answers)
        f.ui.messageAnswers.enqueue(a);
    // Both queues are filled before the trigger, because the command asks its questions while it
    // runs.
    if (otherFile)
        f.ui.fileAnswers.enqueue(other);
    f.item(command)->trigger();
    // Gone by the time the command returns: a kill right after it leaves
    // nothing to offer.
    QCOMPARE(copyFiles(), QStringList());
    // And none comes back while the text stays as the command left it.
    QTest::qWait(300);
    QCOMPARE(copyFiles(), QStringList());
}

void TstRecovery::offerAnswered_data()
{
    // One copy is left after Yes as well as after Cancel, but for different reasons. After Yes the
    // text is still unsaved and the window keeps a copy of it; after Cancel the old copy waits for
    // a later start.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("copiesAfter");

    QTest::newRow("Yes opens it here, modified")
        << int(host::AnswerYes) << "Scrivlet - /docs/lost.txt" << true << 1;
    QTest::newRow("No deletes it") << int(host::AnswerNo) << "Scrivlet - Untitled" << false << 0;
    QTest::newRow("Cancel keeps it") << int(host::AnswerCancel) << "Scrivlet - Untitled" << false << 1;
}

void TstRecovery::offerAnswered()
{
    QFETCH(int, answer);
    QFETCH(QString, caption);
    QFETCH(bool, modified);
    QFETCH(int, copiesAfter);
    EditorFixture f;
    leaveCopy(QStringLiteral("/docs/lost.txt"), "lost\r\nt\xc3\xa9xt");
    f.ui.messageAnswers.enqueue(answer);
    FrmSdi &w = f.start();
    QTRY_COMPARE(f.ui.messages.size(), 1);
    const AskedMessage &m = f.ui.messages.constFirst();
    QCOMPARE(m.title, QStringLiteral("Scrivlet"));
    QCOMPARE(m.buttons, host::MsgButtons::YesNoCancel);
    QVERIFY2(m.prompt.contains(QStringLiteral("'/docs/lost.txt'")), qPrintable(m.prompt));
    // The count is of characters, not bytes: "lost" 4, the line break 2 and "téxt" 4 make 10,
    // although the text takes 11 bytes in UTF-8.
    QVERIFY2(m.prompt.contains(QStringLiteral("holds 10 characters")), qPrintable(m.prompt));
    QVERIFY(!m.prompt.contains(QStringLiteral("incomplete")));
    QCOMPARE(w.Caption(), caption);
    QCOMPARE(bool(w.state.Modified), modified);
    if (modified)
        QCOMPARE(w.txtNote->Text(), QStringLiteral("lost\r\nt\u00e9xt"));
    w.recovery->Writer().flush();
    QTRY_COMPARE(copyFiles().size(), copiesAfter);
    // Whatever the answer, no other start is asked again while this one runs,
    // except for a copy kept by Cancel.
    std::vector<host::RecoveryCopy> again = host::takeRecoveryCopies();
    // Tells apart the two cases that leave one file. The copy of a running window is locked and is
    // not handed out, so Yes gives 0 here while copyFiles() still finds 1.
    QCOMPARE(int(again.size()), answer == host::AnswerCancel ? 1 : 0);
}

void TstRecovery::offerOfDamagedCopySaysSo()
{
    EditorFixture f;
    leaveCopy(QStringLiteral("Untitled"), "0123456789");
    const QString copy = host::recoveryFolder() + QLatin1Char('/') + copyFiles().constFirst();
    // Cutting 7 bytes off the file costs the text its last 3 characters, so 4 of them were not
    // text. What is left, "0123456", is still offered, with the word "incomplete" in the question.
    QVERIFY(QFile::resize(copy, QFileInfo(copy).size() - 7));
    f.ui.messageAnswers.enqueue(host::AnswerYes);
    FrmSdi &w = f.start();
    QTRY_COMPARE(f.ui.messages.size(), 1);
    QVERIFY2(f.ui.messages.constFirst().prompt.contains(QStringLiteral("incomplete")),
        qPrintable(f.ui.messages.constFirst().prompt));
    QCOMPARE(w.Caption(), QStringLiteral("Scrivlet - Untitled"));
    QCOMPARE(w.txtNote->Text(), QStringLiteral("0123456"));
    QVERIFY(w.state.Modified);
}

// A document read as UTF-16 is saved as UTF-16 again once recovered.
void TstRecovery::recoveredTextKeepsItsCodec()
{
    EditorFixture f;
    leaveCopy(QStringLiteral("/docs/wide.reg"), "wide\r\n", host::TextCodec::utf16Be().name());
    f.ui.messageAnswers.enqueue(host::AnswerYes);
    FrmSdi &w = f.start();
    QTRY_COMPARE(f.ui.messages.size(), 1);
    QCOMPARE(w.Caption(), QStringLiteral("Scrivlet - /docs/wide.reg"));
    // The copy stores the name of the codec. Addresses are compared because the state must point
    // at the shared codec object, not merely at one that behaves alike.
    QCOMPARE(w.state.DocumentCodec, &host::TextCodec::utf16Be());
}

// A copy keeps what the file's bytes need besides the text: its line
// breaks, its stray bytes, its style and its mark; the recovered text saves
// as the file would have.
void TstRecovery::recoveredTextKeepsItsStyleAndMark()
{
    EditorFixture f;
    // Eight well-formed two-byte characters and then a lone \xe9, which is not complete UTF-8.
    // Decoding and encoding it carelessly would change that byte, so it shows whether the bytes
    // survive.
    const QByteArray stray = QByteArray("\xc3\xa9").repeated(8) + "\xe9";
    const QString doc = f.env.writeFile(QStringLiteral("marked.ini"),
        "\xef\xbb\xbf"
        "a=1\nb="
            + stray + "\n");
    {
        FrmSdi &w = f.start(doc);
        QVERIFY(!w.txtNote->SetSelStart(w.txtNote->TextLength()).failed());
        typeInto(w, QStringLiteral("c"));
        QTRY_COMPARE(copyFiles().size(), 1);
        // Both start as the opposite of what is expected, so the checks below cannot pass if
        // copiedText leaves them unset.
        host::LineBreak style = host::LineBreak::CrLf;
        bool mark = false;
        // The mark at the start of the file is not part of the copied text; it is reported through
        // hasMark() instead.
        QCOMPARE(copiedText(w, &style, &mark), "a=1\nb=" + stray + "\nc");
        QCOMPARE(style, host::LineBreak::Lf);
        QVERIFY(mark);
    }
    EditorFixture g;
    // The second half begins with a copy holding the same values the first half has just read
    // back, so together they cover the way from file to copy to file.
    leaveCopy(doc, "a=1\nb=" + stray + "\nc", QStringLiteral("UTF-8"), host::LineBreak::Lf, true);
    g.ui.messageAnswers.enqueue(host::AnswerYes);
    FrmSdi &w = g.start();
    QTRY_COMPARE(g.ui.messages.size(), 1);
    QCOMPARE(w.txtNote->LineBreakStyle(), host::LineBreak::Lf);
    // The copy names plain "UTF-8"; with its mark set, the recovered document gets the codec that
    // writes the mark.
    QCOMPARE(w.state.DocumentCodec, &host::TextCodec::utf8WithMark());
    QVERIFY(shell::SaveDocument(w));
    // The save puts the mark in front, keeps the lone byte and ends the text with a line break in
    // the document's own style, so "c" becomes "c\n".
    QCOMPARE(TestEnv::readFile(doc),
        "\xef\xbb\xbf"
        "a=1\nb="
            + stray + "\nc\n");
}

// The warning that no copy can be kept comes while the user types: with
// Qt's own boxes, every key still reaches the document, Space and Return
// included, and the warning is shown once the typing pauses, once.
void TstRecovery::refusedCopyTakesNoKeys()
{
    EditorFixture f;
    // A file where the recovery folder should be.
    QVERIFY(QDir().mkpath(host::programStateFolder()));
    QFile blocker(host::recoveryFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FrmSdi &w = f.start();
    w.show();
    // Qt reports a focus widget just for the active window, and the loop below sends its keys by
    // focus.
    QApplication::setActiveWindow(&w);
    w.txtNote->setFocus();
    // Takes the fixture's recorder out so that real message boxes open. It is put back after the
    // pause.
    host::setUi(nullptr);
    bool modal = false;
    QTimer closer;
    // A modal box would run its own event loop and hold up the test. The timer still fires inside
    // that loop, notes the box and closes it, so the failure shows as a failed check and not as a
    // hang.
    connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            modal = true;
            box->close();
        }
    });
    closer.start(50);
    const QString keys = QStringLiteral("0001 abc \rdef");
    for (const QChar c : keys) {
        // Keys go to whatever has the focus, as from a keyboard. A warning that took the focus
        // would swallow them, and the text compared below would be short.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w.txtNote;
        QTest::keyClick(target, c.toLatin1());
        // Lets timers and events run between keys, yet is short enough to count as continuous
        // typing: 13 keys take about 400 ms.
        QTest::qWait(30);
    }
    QVERIFY(!modal);
    // The Return key arrives as \r and stands in the text as \r\n.
    QCOMPARE(w.txtNote->Text(), QStringLiteral("0001 abc \r\ndef"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.txtNote));
    // The pause in typing after which the warning is due.
    QTest::qWait(1500);
    host::setUi(&f.ui);
    QVERIFY(!modal);
    // The warning is not modal, so it is looked for among the top-level windows. Exactly one must
    // be visible, although every one of the keys changed the text.
    int shown = 0;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(top);
        if (!box || !box->isVisible())
            continue;
        ++shown;
        QVERIFY2(
            box->text().contains(QStringLiteral("cannot keep a recovery copy")), qPrintable(box->text()));
    }
    QCOMPARE(shown, 1);
    // Closes the box so that it does not stay open into the tests that follow.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(top))
            top->close();
}

void TstRecovery::changedFileAsked_data()
{
    QTest::addColumn<bool>("changed"); // the file is written after the copy began
    QTest::addColumn<int>("answer"); // to the question of the first Save
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<QByteArray>("otherAfter"); // the file Save As is given
    QTest::addColumn<bool>("modified");

    const QByteArray newer("newer text\r\n");
    const QByteArray recovered("recovered\r\n");
    QTest::newRow("file unchanged: saved without a question")
        << false << -1 << recovered << QByteArray("<none>") << false;
    QTest::newRow("file changed, Yes: the recovered text replaces it")
        << true << int(host::AnswerYes) << recovered << QByteArray("<none>") << false;
    QTest::newRow("file changed, No: Save As saves elsewhere")
        << true << int(host::AnswerNo) << newer << recovered << false;
    QTest::newRow("file changed, Cancel: nothing written")
        << true << int(host::AnswerCancel) << newer << QByteArray("<none>") << true;
}

// A recovered text whose file was written after its copy began: the offer
// says so, and a save over that file asks first, until one succeeds.
void TstRecovery::changedFileAsked()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(QByteArray, fileAfter);
    QFETCH(QByteArray, otherAfter);
    QFETCH(bool, modified);
    EditorFixture f;
    const QString doc = f.env.writeFile(QStringLiteral("a.txt"), "old\r\n");
    const QString other = f.env.scratch(QStringLiteral("other.txt"));
    leaveCopy(doc, "recovered");
    if (changed) {
        QTest::qWait(20); // a modification time of its own
        f.env.writeFile(QStringLiteral("a.txt"), "newer text\r\n");
    }
    // This Yes accepts the offer at start. The answer queued further down is for the question of
    // the save.
    f.ui.messageAnswers.enqueue(host::AnswerYes);
    FrmSdi &w = f.start();
    QTRY_COMPARE(f.ui.messages.size(), 1);
    const QString line = QStringLiteral("The file '%1' has changed since this copy was made.").arg(doc);
    QCOMPARE(f.ui.messages.constFirst().prompt.contains(line), changed);
    QCOMPARE(w.Caption(), QStringLiteral("Scrivlet - ") + doc);
    if (answer >= 0)
        f.ui.messageAnswers.enqueue(answer);
    // Queued in every row, but taken just when No leads to Save As. The count of file dialogs
    // below would show one opened in another row.
    f.ui.fileAnswers.enqueue(other);
    f.item(QStringLiteral("mnuFileSave"))->trigger();
    // The offer is the first message; a changed file adds the question before it is overwritten.
    QCOMPARE(f.ui.messages.size(), changed ? 2 : 1);
    if (changed) {
        const AskedMessage &q = f.ui.messages.at(1);
        QCOMPARE(q.prompt, line + QStringLiteral("\r\nDo you want to replace it with the recovered text?"));
        QCOMPARE(q.title, QStringLiteral("Scrivlet"));
        QCOMPARE(q.icon, host::MsgIcon::Question);
        QCOMPARE(q.buttons, host::MsgButtons::YesNoCancel);
    }
    QCOMPARE(f.ui.files.size(), answer == host::AnswerNo ? 1 : 0);
    if (answer == host::AnswerNo)
        QCOMPARE(f.ui.files.constFirst().request.fileName, doc);
    QCOMPARE(TestEnv::readFile(doc), fileAfter);
    QCOMPARE(QFile::exists(other) ? TestEnv::readFile(other) : QByteArray("<none>"), otherAfter);
    QCOMPARE(bool(w.state.Modified), modified);
    // Once a save has succeeded, the next asks nothing.
    if (!modified) {
        typeInto(w, QStringLiteral("x"));
        // Counts from here, as the rows reach this point with one or two messages. No answer is
        // queued for this save, as no question may come.
        const qsizetype asked = f.ui.messages.size();
        f.item(QStringLiteral("mnuFileSave"))->trigger();
        QCOMPARE(f.ui.messages.size(), asked);
        QVERIFY(!w.state.Modified);
    }
}

// The file counts as holding the copy's text if it equals what a save of the copy would write,
// including the final line break in the copy's style.
void TstRecovery::copyOfChangedFileTextDropped_data()
{
    QTest::addColumn<QByteArray>("copied");
    QTest::addColumn<host::LineBreak>("style");
    QTest::addColumn<QByteArray>("fileNow");
    QTest::addColumn<bool>("offered");

    QTest::newRow("the file holds the copy's text")
        << QByteArray("saved\r\n") << host::LineBreak::CrLf << QByteArray("saved\r\n") << false;
    QTest::newRow("the file holds it with the line break a save adds")
        << QByteArray("saved") << host::LineBreak::CrLf << QByteArray("saved\r\n") << false;
    QTest::newRow("the same in LF") << QByteArray("a\nsaved") << host::LineBreak::Lf
                                    << QByteArray("a\nsaved\n") << false;
    // A CRLF copy of "saved" would be written as "saved\r\n". The file ends in a bare \n, so it is
    // not the result of that save and the copy is offered.
    QTest::newRow("the file holds the text with another line break")
        << QByteArray("saved") << host::LineBreak::CrLf << QByteArray("saved\n") << true;
    QTest::newRow("the file holds other text")
        << QByteArray("saved") << host::LineBreak::CrLf << QByteArray("newer\r\n") << true;
}

// A copy whose text the changed file now holds (the text was saved, and
// the program ended before its copy went) is removed without a question.
void TstRecovery::copyOfChangedFileTextDropped()
{
    QFETCH(QByteArray, copied);
    QFETCH(host::LineBreak, style);
    QFETCH(QByteArray, fileNow);
    QFETCH(bool, offered);
    EditorFixture f;
    const QString doc = f.env.writeFile(QStringLiteral("a.txt"), "old\r\n");
    leaveCopy(doc, copied, QString(), style);
    // Gives the file a later modification time than the copy, so that it counts as changed.
    QTest::qWait(20);
    f.env.writeFile(QStringLiteral("a.txt"), fileNow);
    // Cancel keeps an offered copy, so the number of files left tells the cases apart: 1 if it was
    // offered, 0 if it was dropped. In the dropped rows the answer stays unused.
    f.ui.messageAnswers.enqueue(host::AnswerCancel);
    f.start();
    // A fixed wait, since the dropped rows show no message that could be waited for.
    QTest::qWait(200);
    QCOMPARE(f.ui.messages.size(), offered ? 1 : 0);
    QCOMPARE(copyFiles().size(), offered ? 1 : 0);
}

QTEST_MAIN(TstRecovery)
#include "tst_recovery.moc"
