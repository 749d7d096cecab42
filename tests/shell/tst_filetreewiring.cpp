// The file viewer's tree as the main window wires it: the filter items of
// its popup, Reset from the menu, the popup below the toolbar's band, and
// the node click that reads a file into the window's document, asking first
// to save it.
#include "editorfixture.h"
#include "scratchdrives.h"

#include "host/controls/units.h"
#include "panes/filetree.h"
#include "shell/document.h"
#include "shell/recentfiles.h"

#include <QDir>
#include <QFile>
#include <QMenu>

using namespace shell;

namespace {

// EditorFixture has to stay the first base. It holds env, which the ScratchDrives constructor
// takes, and bases are built in the order they are listed here.
struct TreeFixture : EditorFixture, ScratchDrives {
    TreeFixture()
        : ScratchDrives(env)
    {
    }

    // Starts the window and toggles the file viewer pane once, which opens it because the window
    // starts with the pane hidden. The helpers below reach the tree and the menu through the
    // fixture's own w, so a test calls this first; the local w is the same window as a reference.
    FrmSdi &open()
    {
        FrmSdi &w = start();
        panes::ToggleFileViewerPane(*w.panes);
        return w;
    }
    host::TreeView &tree() const { return *w->fileViewerPane->TreeView3; }
    QStringList children(const QString &key) const { return tree().ChildKeys(key); }
    QStringList texts(const QString &key) const { return childTexts(tree(), key); }
    // Triggers the filter items in the order given, with an item's index being its position in the
    // popup. The window starts with the six filters unticked, so one trigger each leaves them
    // ticked.
    void check(std::initializer_list<int> items)
    {
        for (int i : items)
            w->mnuFileView[i]->trigger();
    }
    void expand(const QString &key) { expandAgain(tree(), key); }
};

} // namespace

class TestFileTreeWiring : public QObject {
    Q_OBJECT
private slots:
    void filterItems();
    void resetFromTheMenu();
    void nodeClick_data();
    void nodeClick();
    void savedWhereItWasRead();
    void unusualNames_data();
    void unusualNames();
    void popupPlace();
};

// Each filter item reaches the tree's filter click and shows its tick; what
// each filter lists, and in which order, is tested in tests/panes.
void TestFileTreeWiring::filterItems()
{
    TreeFixture f;
    FrmSdi &w = f.open();
    // The filters are ticked from last to first, so a tick that only worked in menu order would
    // show up here.
    f.check({ 5, 4, 3, 2, 1, 0 });
    for (int i = 0; i < 6; ++i)
        QVERIFY(w.mnuFileView[i]->isChecked());
    f.expand("c:\\");
    // The first two entries are the folders A and B, which mid(2) skips. What remains are files,
    // shown without their extension, so different files can carry the same text.
    QCOMPARE(f.texts("c:\\").mid(2), QStringList({ "r", "r.", "r" }));
    // Only the drive was expanded, yet the files in A1, three levels down, are already listed:
    // expanding a node also fills the levels just below it.
    QCOMPARE(f.texts("c:\\A\\A1"), QStringList({ "a1", "a1", "a1", "a1" }));
}

void TestFileTreeWiring::resetFromTheMenu()
{
    TreeFixture f;
    FrmSdi &w = f.open();
    f.check({ 0, 1, 5 });
    f.expand("c:\\");
    // The folder is made after the drive was expanded, so it can appear below only if Reset reads
    // the disk again instead of just clearing the ticks.
    QDir().mkpath(f.c + "/C");
    // Item 7 is Reset. The separator after the six filters takes index 6.
    w.mnuFileView[7]->trigger();
    for (int i = 0; i < 6; ++i)
        QVERIFY(!w.mnuFileView[i]->isChecked());
    QVERIFY(w.mnuFileViewer->isChecked());
    QVERIFY(!w.fileViewerPane->isHidden());
    QVERIFY(w.FileTreeBuilt);
    // C is listed without another expand, and the files are gone from the drive because no filter
    // is ticked any more.
    QCOMPARE(f.children("c:\\"), QStringList({ "c:\\A", "c:\\B", "c:\\C" }));
    QCOMPARE(f.tree().NodeCount(), 8);
}

// Each row gives a node, the state of the document before the click, the answers waiting in the
// dialogs, and two outcomes. "read" means the file's text replaced the document; "recent" means
// the node went to the top of the recent files. They differ for folders, drives and the root,
// which cannot be read but are still recorded.
void TestFileTreeWiring::nodeClick_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("titled");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<QString>(
        "save"); // the save dialog's answer ("cancel", "ok"), or "fail": the write fails
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("recent");

    const QString file = "c:\\A\\a.txt";
    QTest::newRow("file") << file << false << true << 0 << "" << true << true;
    QTest::newRow("folder") << "c:\\A" << false << true << 0 << "" << false << true;
    QTest::newRow("drive") << "c:\\" << false << true << 0 << "" << false << true;
    QTest::newRow("root") << "My Computer" << false << true << 0 << "" << false << true;
    QTest::newRow("modified, Cancel")
        << file << true << true << int(host::AnswerCancel) << "" << false << false;
    QTest::newRow("modified, No") << file << true << true << int(host::AnswerNo) << "" << true << true;
    // A titled document is saved under its own name, so no save dialog answer is queued; only the
    // untitled rows need one.
    QTest::newRow("modified, Yes, saved")
        << file << true << true << int(host::AnswerYes) << "" << true << true;
    QTest::newRow("untitled, Yes, saved")
        << file << true << false << int(host::AnswerYes) << "ok" << true << true;
    QTest::newRow("untitled, Yes, save cancelled")
        << file << true << false << int(host::AnswerYes) << "cancel" << false << false;
    QTest::newRow("titled, Yes, write fails")
        << file << true << true << int(host::AnswerYes) << "fail" << false << false;
    QTest::newRow("folder, modified, No")
        << "c:\\B" << true << true << int(host::AnswerNo) << "" << false << true;
}

void TestFileTreeWiring::nodeClick()
{
    QFETCH(QString, node);
    QFETCH(bool, modified);
    QFETCH(bool, titled);
    QFETCH(int, answer);
    QFETCH(QString, save);
    QFETCH(bool, read);
    QFETCH(bool, recent);

    TreeFixture f;
    FrmSdi &w = f.open();
    const QString doc = f.env.writeFile("doc.txt", "old\r\n");
    // The caption names a file in a folder that does not exist, so answering Yes leads to a write
    // that fails without any save dialog.
    if (save == "fail")
        w.SetCaption(TitlePrefix + f.env.scratch("missing/x.txt"));
    else if (titled)
        ReadDocumentFile(w, doc);
    w.txtNote->SetText("edited");
    // This has to follow SetText, which sets Modified itself. Without it the rows with an
    // unmodified document would be asked to save.
    w.state.Modified = modified;
    const QString before = w.Caption();
    if (answer)
        f.ui.messageAnswers.enqueue(answer);
    if (save == "ok")
        f.ui.fileAnswers.enqueue(f.env.scratch("saved.txt"));
    else if (save == "cancel")
        f.ui.fileAnswers.enqueue(std::nullopt);
    // Messages from the preparation are dropped, so index 0 below is the first one the click
    // causes.
    f.ui.messages.clear();

    // The signal is sent directly with a key. No filter is ticked and nothing is expanded here, so
    // the file's node need not be in the tree for the click to read it.
    emit f.tree().NodeClick(node);

    // Counts the save question, and so is also the index of the message that may follow it: 1 for
    // "folder, modified, No", 0 for "folder".
    int asked = 0;
    if (answer) {
        QCOMPARE(f.ui.messages.value(0).prompt,
            "The text in '" + before.mid(TitlePrefix.size())
                + "' has changed.\r\nDo you want to save the changes?");
        asked = 1;
    }
    const bool isFile = node.endsWith(".txt");
    if (answer == host::AnswerCancel) {
        QVERIFY(w.state.PromptCancelled);
    }
    // The caption takes the node's key as it stands, not the host path behind it. The scratch file
    // holds its own relative path as text, which shows that the right file was read.
    if (read) {
        QCOMPARE(w.Caption(), TitlePrefix + node);
        QCOMPARE(w.txtNote->Text(), "A/a.txt\r\n");
        QVERIFY(!w.state.Modified);
        QCOMPARE(f.ui.messages.size(), asked);
    } else {
        QCOMPARE(w.txtNote->Text(), "edited");
        // A save that was cancelled or failed must leave the document as unsaved as before, under
        // its old name, or the edits could be lost at the next click.
        if (answer == int(host::AnswerYes) && (save == "cancel" || save == "fail")) {
            QVERIFY(w.state.Modified);
            QCOMPARE(w.Caption(), before);
        }
        // A folder goes through the save question first and is refused afterwards. Answering No
        // does not clear Modified when nothing was read.
        if (!isFile && recent) {
            QCOMPARE(f.ui.messages.value(asked).prompt, "Scrivlet cannot open: " + node);
            QCOMPARE(w.state.Modified, modified);
        }
    }
    // The text was set as "edited" and the file ends in a line break, which saving adds. A titled
    // document goes back to doc.txt, an untitled one to the name chosen in the dialog.
    if (answer == int(host::AnswerYes) && save != "cancel" && save != "fail")
        QCOMPARE(TestEnv::readFile(titled ? doc : f.env.scratch("saved.txt")), QByteArray("edited\r\n"));
    QCOMPARE(IsRecentFile(w, node), recent);
    if (recent)
        QCOMPARE(f.stored("RecentFile1", "Recent Files"), node);
    // After a click that went through, the focus is on the tree, so the keyboard can go on from
    // there.
    if (read || recent)
        QCOMPARE(w.focusWidget(), &f.tree());
}

// A document opened by its drive path keeps that path in the caption, while saving has to find the
// host file again.
void TestFileTreeWiring::savedWhereItWasRead()
{
    TreeFixture f;
    FrmSdi &w = f.open();
    f.check({ 0 });
    f.expand("c:\\");
    emit f.tree().NodeClick("c:\\A\\a.txt");
    w.txtNote->SetText("changed");
    QVERIFY(SaveDocument(w));
    QCOMPARE(w.Caption(), "Scrivlet - c:\\A\\a.txt");
    QCOMPARE(TestEnv::readFile(f.c + "/A/a.txt"), QByteArray("changed\r\n"));
}

// Names that a key alone would not carry: a "\\" inside a name, bytes that
// are not UTF-8 beside the name Qt would decode them as. Each node opens its
// own file, and its recent entry reopens it.
const QList<QByteArray> kUnusualFiles = {
    "A/back\\slash.txt",
    "A/caf\xe9.txt",
    "A/caf\xef\xbf\xbd.txt",
    "dir\xff/in.txt",
    "x\\y/in.txt",
    "A/q\\r/s/u/v.txt",
};

// Each row names a file by its index in kUnusualFiles, with the key and text its node must have
// and the nodes to expand, in order, before it is listed.
void TestFileTreeWiring::unusualNames_data()
{
    QTest::addColumn<int>("file"); // in kUnusualFiles
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expand");

    const QStringList drive { "c:\\" };
    QTest::newRow("backslash in a file name") << 0 << "c:\\A\\back\\slash.txt"
                                              << "back\\slash" << drive;
    // A byte that is not UTF-8 becomes U+F700 plus the byte in the key, so 0xE9 gives U+F7E9. The
    // text shows U+FFFD instead, the same as the next row's file, so only the key tells the two
    // apart.
    QTest::newRow("file name not UTF-8") << 1 << "c:\\A\\caf\uF7E9.txt"
                                         << "caf\uFFFD" << drive;
    QTest::newRow("its U+FFFD twin") << 2 << "c:\\A\\caf\uFFFD.txt"
                                     << "caf\uFFFD" << drive;
    QTest::newRow("in a folder not UTF-8") << 3 << "c:\\dir\uF7FF\\in.txt"
                                           << "in" << drive;
    QTest::newRow("in a folder with a backslash") << 4 << "c:\\x\\y\\in.txt"
                                                  << "in" << drive;
    // The file lies too deep for one expand. Opening the drive, then A, then the folder named q\r
    // brings in s, u and the file itself.
    QTest::newRow("below an expanded folder with a backslash")
        << 5 << "c:\\A\\q\\r\\s\\u\\v.txt"
        << "v" << QStringList { "c:\\", "c:\\A", "c:\\A\\q\\r" };
}

void TestFileTreeWiring::unusualNames()
{
    QFETCH(int, file);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QStringList, expand);

    TreeFixture f;
    // The path is built from bytes, because a QString would not carry the names that are not UTF-8
    // through unchanged.
    const QByteArray c = QFile::encodeName(f.c) + '/';
    // All the files exist at once and each holds its own index, so opening a twin or a wrongly
    // split path gives the wrong text: row 1 must read "file 1".
    for (qsizetype i = 0; i < kUnusualFiles.size(); ++i)
        TestEnv::writeBytesAt(c + kUnusualFiles.at(i), "file " + QByteArray::number(i) + "\r\n");
    FrmSdi &w = f.open();
    f.check({ 0 });
    for (const QString &node : expand)
        f.expand(node);

    QVERIFY2(f.tree().HasNode(key), qPrintable(f.children(key.left(key.lastIndexOf('\\'))).join(' ')));
    QCOMPARE(f.tree().NodeText(key), text);
    QCOMPARE(f.tree().ItemOf(key)->toolTip(0), text);
    QCOMPARE(f.tree().ItemOf("c:\\")->toolTip(0), f.tree().NodeText("c:\\"));

    const QByteArray content = "file " + QByteArray::number(file) + "\r\n";
    emit f.tree().NodeClick(key);
    QCOMPARE(f.ui.messages.size(), 0);
    QCOMPARE(w.txtNote->Text(), QString::fromLatin1(content));
    // The path is kept as the document reports it, since the recent entry and the reopening below
    // must both give exactly this one.
    const QString opened = DocumentPath(w);
    QCOMPARE(f.stored("RecentFile1", "Recent Files"), opened);

    w.txtNote->SetText("saved");
    QVERIFY(SaveDocument(w));
    QCOMPARE(TestEnv::readBytesAt(c + kUnusualFiles.at(file)), QByteArray("saved\r\n"));
    // Saving must not have landed in a file with a similar name, so the others are read back too.
    for (qsizetype i = 0; i < kUnusualFiles.size(); ++i) {
        if (i != file)
            QCOMPARE(TestEnv::readBytesAt(c + kUnusualFiles.at(i)), "file " + QByteArray::number(i) + "\r\n");
    }

    // Another document is read first, so that the text found afterwards can only come from the
    // recent entry. Reading it this way leaves the entry in first place.
    ReadDocumentFile(w, f.env.writeFile("other.txt", "other\r\n"));
    OpenRecentFile(w, 1);
    QCOMPARE(w.txtNote->Text(), "saved\r\n");
    QCOMPARE(DocumentPath(w), opened);
}

// The tree reads the window's toolbar tick, as the window starts and after
// its menu item; the popup's place for each tick is tested in tests/panes.
void TestFileTreeWiring::popupPlace()
{
    TreeFixture f;
    FrmSdi &w = f.open();
    QVERIFY(w.mnuOptionsToolbar->isChecked());
    // The place is in window units from the client area's corner. Hiding the toolbar moves it up
    // by the band's 400 units, from 735 to 335.
    QCOMPARE(panes::FileViewerMenuPlace(*w.fileTree), QPointF(60, 735));
    w.mnuOptionsToolbar->trigger();
    QVERIFY(!w.mnuOptionsToolbar->isChecked());
    QCOMPARE(panes::FileViewerMenuPlace(*w.fileTree), QPointF(60, 335));
    QTest::mouseClick(w.fileViewerPane->SoftBttn7, Qt::LeftButton);
    QVERIFY(w.mnuFileViewer1->isVisible());
    // Only the vertical distance is multiplied by the main window's vertical unit before the
    // conversion to pixels. The toolbar is hidden by now, hence 335.
    const QPoint expected = w.client->mapToGlobal(QPoint(host::twipsToPixelsX(60, w.client),
        host::twipsToPixelsY(335 * host::kMainWindowVerticalUnit, w.client)));
    QCOMPARE(w.mnuFileViewer1->pos(), expected);
    w.mnuFileViewer1->hide();
}

QTEST_MAIN(TestFileTreeWiring)
#include "tst_filetreewiring.moc"
