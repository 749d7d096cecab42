// The file viewer's tree over a drive map onto scratch folders, on the pane,
// the listers and the menus it is given, without the main window.
#include "scratchdrives.h"
#include "testenv.h"

#include "host/controls/units.h"
#include "host/system/busypointer.h"
#include "panes/filetree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

// What the main window gives the tree: the editor and the three panes in a
// client area with their switch, the hidden listers and the pictures, the
// filter popup and the toolbar's tick, and a document that nothing reads.
struct TreeRig {
    // Declared first, so it is destroyed last. The editor and the panes are created with it as
    // parent and are never deleted by hand, and the objects below that refer to them are gone
    // before it deletes them.
    QWidget client;
    host::RichTextBox *txtNote = new host::RichTextBox(&client, host::kMainWindowVerticalUnit);
    panes::SearchPane *searchPane = new panes::SearchPane(&client, host::kMainWindowVerticalUnit);
    panes::FontPane *fontPane = new panes::FontPane(&client, host::kMainWindowVerticalUnit);
    panes::FileViewerPane *fileViewerPane = new panes::FileViewerPane(&client, host::kMainWindowVerticalUnit);
    QAction mnuSearchFind, mnuFontView, mnuFileViewer, mnuOptionsToolbar;
    // Both flags belong to the rig and are handed to the switch, which writes FileTreeBuilt on the
    // first opening; the tests read the result from here.
    bool FontListLoaded = false;
    bool FileTreeBuilt = false;
    // Must follow everything it names, since members are initialised in declaration order. The
    // empty braces leave the tree-building callback unset at this point, and the font source
    // returns an empty list.
    panes::PaneSwitch panes { *txtNote, *searchPane, *fontPane, *fileViewerPane, mnuSearchFind, mnuFontView,
        mnuFileViewer, FontListLoaded, FileTreeBuilt, {}, [] { return QStringList(); } };
    QMenu mnuFileViewer1;
    // Still null while fileTree below is constructed. The constructor body fills the entries
    // before a test clicks one of them.
    std::array<QAction *, 8> mnuFileView {};
    host::DriveListBox Drive1;
    host::DirListBox Dir1;
    // Takes the address of Dir1, so the folder lister has to be declared before the file lister.
    host::FileListBox File1 { &Dir1 };
    host::ImageList ImageList1;
    bool Modified = false;
    bool PromptCancelled = false;
    // The document side is stubbed: an empty name, a question answered with true and two calls
    // that ignore their text. Nothing a test does to the tree can therefore depend on an open
    // document.
    panes::FileTree fileTree { *fileViewerPane->TreeView3, ImageList1, Drive1, Dir1, File1, mnuFileView,
        mnuFileViewer1, mnuOptionsToolbar, client, panes,
        panes::TreeDocument { Modified, PromptCancelled, [] { return QString(); }, [] { return true; },
            [](const QString &) {}, [](const QString &) {} } };

    TreeRig()
    {
        client.resize(640, 480);
        // The height is 4695 divided by the vertical unit that the editor and the panes were also
        // constructed with.
        txtNote->SetGeometry(0, 400, 7575, float(4695 / host::kMainWindowVerticalUnit));
        for (QAction *a : { &mnuSearchFind, &mnuFontView, &mnuFileViewer, &mnuOptionsToolbar })
            a->setCheckable(true);
        mnuOptionsToolbar.setChecked(true);
        // Hidden explicitly before the client is shown, as child widgets not hidden by hand would
        // appear together with their parent. The casts give the braced list the single element
        // type that the loop needs.
        for (panes::PaneFrame *frame : { static_cast<panes::PaneFrame *>(searchPane),
                 static_cast<panes::PaneFrame *>(fontPane), static_cast<panes::PaneFrame *>(fileViewerPane) })
            frame->setVisible(false);
        // Six filter ticks, a separator and Reset.
        for (int i = 0; i < 8; ++i) {
            mnuFileView[i] = i == 6 ? mnuFileViewer1.addSeparator()
                                    : mnuFileViewer1.addAction(QStringLiteral("mnuFileView(%1)").arg(i));
            // Only indexes 0 to 5 can hold a tick; the separator at 6 and Reset at 7 cannot.
            mnuFileView[i]->setCheckable(i < 6);
        }
        panes::LoadFileTreePictures(ImageList1);
        // Done here so that the tree is wired, with its pictures loaded and its menu filled,
        // before open() toggles the pane for the first time.
        panes::WireFileTree(fileTree, &client);
        client.show();
    }
};

// One test's whole world: scratch drives, then a rig over them. The rig is the last member, so it
// is destroyed while the drives and the environment still exist. The accessors dereference w, so
// open() has to come before any of them.
struct TreeFixture {
    TestEnv env;
    ScratchDrives drives { env };
    const QString &c = drives.c;
    const QString &e = drives.e;
    // Empty until open(), which lets a test add or lock folders on the drives before the tree is
    // first built.
    std::unique_ptr<TreeRig> w;

    TreeRig &open()
    {
        w = std::make_unique<TreeRig>();
        // The first opening is also what builds the tree, so after open() returns the drives and
        // their top folders are already there.
        panes::ToggleFileViewerPane(w->panes);
        return *w;
    }
    host::TreeView &tree() const { return *w->fileViewerPane->TreeView3; }
    QStringList children(const QString &key) const { return tree().ChildKeys(key); }
    // Keys are full paths such as c:\r.txt, while texts are what the user reads, here r. Both come
    // in display order.
    QStringList texts(const QString &key) const { return childTexts(tree(), key); }
    // Clicks of the filter items.
    void check(const QList<int> &items)
    {
        // A click flips the tick, so passing the same item in a second call unticks it.
        for (int i : items)
            panes::FileViewClick(w->fileTree, i);
    }
    void expand(const QString &key) { expandAgain(tree(), key); }
};

} // namespace

// Each test makes its own TreeFixture, so ticks, nodes and changes on disk do not carry over from
// one test or data row to the next.
class TestFileTree : public QObject {
    Q_OBJECT
private slots:
    void firstBuild();
    void expandDriveThenFolder();
    void filtersAndTheirOrder_data();
    void filtersAndTheirOrder();
    void repeatedExpansionAddsOnlyWhatIsNew();
    void reset_data();
    void reset();
    void missingAndVanishedDrives();
    void rootExpandedAgain();
    void unreadableFolderIsPassedOver();
    void popupPlace_data();
    void popupPlace();
};

// The first build goes one folder level below the drives and adds no files: c:\A is there but has
// no children yet, although the scratch folder holds some.
void TestFileTree::firstBuild()
{
    TreeFixture f;
    TreeRig &w = f.open();
    QVERIFY(w.FileTreeBuilt);
    QCOMPARE(w.ImageList1.keys(),
        QStringList({ "reg", "log", "bat", "txt", "drive", "mycomp", "htm", "ini", "inf", "folder", "lt" }));
    QCOMPARE(f.children(QString()), QStringList { "My Computer" });
    QCOMPARE(f.tree().NodeImage("My Computer"), "mycomp");
    QVERIFY(f.tree().Expanded("My Computer"));
    QCOMPARE(f.children("My Computer"), QStringList({ "c:\\", "d:\\", "e:\\" }));
    QCOMPARE(f.tree().NodeText("c:\\"), "c: [" + QDir::toNativeSeparators(f.c) + "]");
    QCOMPARE(f.tree().NodeImage("c:\\"), "drive");
    QCOMPARE(f.children("c:\\"), QStringList({ "c:\\A", "c:\\B" }));
    QCOMPARE(f.texts("c:\\"), QStringList({ "A", "B" }));
    QCOMPARE(f.tree().NodeImage("c:\\A"), "folder");
    QVERIFY(f.children("c:\\A").isEmpty());
    QVERIFY(f.children("d:\\").isEmpty());
    QCOMPARE(f.children("e:\\"), QStringList { "e:\\E1" });
    QCOMPARE(f.tree().NodeCount(), 7);
    // Opening again shows the same tree.
    panes::ToggleFileViewerPane(w.panes);
    // The call before this one closed the pane. This one opens it with FileTreeBuilt already set,
    // so no second set of nodes is added.
    panes::ToggleFileViewerPane(w.panes);
    QCOMPARE(f.tree().NodeCount(), 7);
}

void TestFileTree::expandDriveThenFolder()
{
    TreeFixture f;
    TreeRig &w = f.open();
    // Item 0 admits .txt files, and item 3 admits both .ini and .inf files.
    f.check({ 0, 3 });
    // Starts true and is combined with every insertion, so a single insertion without the busy
    // pointer turns it false for good.
    bool busyWhileAdding = true;
    int inserts = 0;
    // Counts signals, not rows: one signal may announce many nodes. Using the client as context
    // ends the connection when the rig goes.
    QObject::connect(f.tree().model(), &QAbstractItemModel::rowsInserted, &w.client, [&] {
        ++inserts;
        busyWhileAdding = busyWhileAdding && host::busyPointerShown();
    });
    f.expand("c:\\");
    QVERIFY(busyWhileAdding);
    QVERIFY(!host::busyPointerShown());
    // Under a drive and a depth-1 folder: folders, then files.
    QCOMPARE(f.children("c:\\"), QStringList({ "c:\\A", "c:\\B", "c:\\r.txt" }));
    QCOMPARE(f.texts("c:\\"), QStringList({ "A", "B", "r" }));
    QCOMPARE(f.tree().NodeImage("c:\\r.txt"), "txt");
    QCOMPARE(f.children("c:\\A"), QStringList({ "c:\\A\\A1", "c:\\A\\a.txt", "c:\\A\\a.ini" }));
    QCOMPARE(f.children("c:\\A\\A1"),
        QStringList({ "c:\\A\\A1\\a1.txt", "c:\\A\\A1\\a1.ini", "c:\\A\\A1\\a1.inf" }));
    QCOMPARE(f.tree().NodeImage("c:\\A\\A1\\a1.inf"), "inf");
    // At depth 2 and deeper, the files came with the folder, before its subfolders.
    f.expand("c:\\A");
    QCOMPARE(f.children("c:\\A\\A1"),
        QStringList({ "c:\\A\\A1\\a1.txt", "c:\\A\\A1\\a1.ini", "c:\\A\\A1\\a1.inf", "c:\\A\\A1\\deep" }));
    QCOMPARE(f.children("c:\\A\\A1\\deep"), QStringList { "c:\\A\\A1\\deep\\d.txt" });
    QCOMPARE(f.texts("c:\\A\\A1\\deep"), QStringList { "d" });
    // The adds reach the view in a few batches, not one per node.
    QVERIFY2(inserts <= 4, qPrintable(QString::number(inserts)));
}

void TestFileTree::filtersAndTheirOrder_data()
{
    QTest::addColumn<QList<int>>("items");
    QTest::addColumn<QStringList>("rootFiles");
    QTest::addColumn<QStringList>("a1Files");
    QTest::newRow("none") << QList<int> {} << QStringList {} << QStringList {};
    QTest::newRow("txt") << QList<int> { 0 } << QStringList { "r" } << QStringList { "a1" };
    // For r.txt the whole ending goes and r is left; for the html file the expected text still
    // ends in the dot.
    QTest::newRow("html keeps its dot") << QList<int> { 1 } << QStringList { "r." } << QStringList {};
    QTest::newRow("ini before inf") << QList<int> { 3 } << QStringList {} << QStringList { "a1", "a1" };
    // The items are clicked in the reverse of the expected order, so a tree that followed the
    // clicks would fail. Item 4 adds the .log file, which comes last.
    QTest::newRow("txt before ini before inf, whatever the order checked")
        << QList<int> { 4, 3, 0 } << QStringList { "r" } << QStringList { "a1", "a1", "a1", "a1" };
    QTest::newRow("bat and reg") << QList<int> { 2, 5 } << QStringList { "r" } << QStringList {};
}

void TestFileTree::filtersAndTheirOrder()
{
    QFETCH(QList<int>, items);
    QFETCH(QStringList, rootFiles);
    QFETCH(QStringList, a1Files);
    TreeFixture f;
    TreeRig &w = f.open();
    f.check(items);
    // Also checks the unclicked items: a click must change its own tick and leave the other five
    // alone.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(w.mnuFileView[i]->isChecked(), items.contains(i));
    f.expand("c:\\");
    // The first two children are the folders A and B, so what remains are the files.
    QCOMPARE(f.texts("c:\\").mid(2), rootFiles);
    QCOMPARE(f.texts("c:\\A\\A1"), a1Files);
    // In this row all four texts are a1, so they cannot prove an order. The picture keys tell the
    // files apart.
    if (items.contains(3) && items.contains(4) && items.contains(0)) {
        QStringList images;
        for (const QString &k : f.children("c:\\A\\A1"))
            images << f.tree().NodeImage(k);
        QCOMPARE(images, QStringList({ "txt", "ini", "inf", "log" }));
    }
}

void TestFileTree::repeatedExpansionAddsOnlyWhatIsNew()
{
    TreeFixture f;
    f.open();
    f.check({ 0 });
    f.expand("c:\\");
    // Taken after the first expansion, so the checks below count only what later expansions add.
    const int count = f.tree().NodeCount();
    f.expand("c:\\");
    QCOMPARE(f.tree().NodeCount(), count);
    // A newly checked filter adds its files only; unchecking removes nothing.
    f.check({ 4 });
    f.expand("c:\\");
    // Only a1.log is new. The txt files match their filter again, but their nodes exist already
    // and are not doubled.
    QCOMPARE(f.tree().NodeCount(), count + 1);
    QVERIFY(f.tree().HasNode("c:\\A\\A1\\a1.log"));
    f.check({ 0 });
    f.expand("c:\\");
    // The second click on item 0 unticked it, yet the txt nodes stay: filters decide what is
    // added, not what is kept.
    QCOMPARE(f.tree().NodeCount(), count + 1);
}

// F5 on the tree, with any Shift, Ctrl and Alt.
void TestFileTree::reset_data()
{
    // The modifiers travel as a plain int and are cast back when the key is sent.
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F5") << int(Qt::NoModifier);
    QTest::newRow("Shift+F5") << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Alt+F5") << int(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("Ctrl+Shift+Alt+F5") << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
}

void TestFileTree::reset()
{
    QFETCH(int, modifiers);
    TreeFixture f;
    TreeRig &w = f.open();
    f.check({ 0, 1, 5 });
    f.expand("c:\\");
    // Created after the build, so C can show up only if F5 reads the disk again. The file nodes
    // from the expansion must vanish as well.
    QDir().mkpath(f.c + "/C");
    QTest::keyClick(&f.tree(), Qt::Key_F5, Qt::KeyboardModifiers(modifiers));
    for (int i = 0; i < 6; ++i)
        QVERIFY(!w.mnuFileView[i]->isChecked());
    QVERIFY(w.mnuFileViewer.isChecked());
    QVERIFY(!w.fileViewerPane->isHidden());
    QVERIFY(w.FileTreeBuilt);
    QCOMPARE(f.children("c:\\"), QStringList({ "c:\\A", "c:\\B", "c:\\C" }));
    // The seven nodes of a first build plus the new c:\C. Nothing from the earlier expansion is
    // left.
    QCOMPARE(f.tree().NodeCount(), 8);
    // Other keys do nothing here.
    QTest::keyClick(&f.tree(), Qt::Key_F4);
    QCOMPARE(f.tree().NodeCount(), 8);
}

void TestFileTree::missingAndVanishedDrives()
{
    TreeFixture f;
    f.open();
    // No folder at the build: no children, and an expand changes nothing.
    panes::ExpandFileTreeNode(f.w->fileTree, "d:\\");
    QVERIFY(f.children("d:\\").isEmpty());
    QVERIFY(!f.tree().Expanded("d:\\"));
    // Its folder removed after the build: the drive collapses at once.
    QVERIFY(QDir(f.e).removeRecursively());
    // The collapse has to happen inside this call, because the next line checks it without running
    // the event loop.
    f.tree().SetExpanded("e:\\", true);
    QVERIFY(!f.tree().Expanded("e:\\"));
    // A vanished drive keeps its old children; expansion does not prune nodes whose folders are
    // gone.
    QCOMPARE(f.children("e:\\"), QStringList { "e:\\E1" });
    // Giving up early must still take the busy pointer down again.
    QVERIFY(!host::busyPointerShown());
    // A folder removed between build and expand is left alone.
    QVERIFY(QDir(f.c + "/B").removeRecursively());
    f.check({ 0 });
    f.expand("c:\\");
    QCOMPARE(f.children("c:\\"), QStringList({ "c:\\A", "c:\\B", "c:\\r.txt" }));
    // With only txt ticked, A gains A1 and a.txt; a.ini stays out.
    QCOMPARE(f.children("c:\\A").size(), 2);
}

void TestFileTree::rootExpandedAgain()
{
    TreeFixture f;
    f.open();
    const int count = f.tree().NodeCount();
    f.expand("My Computer");
    // "My Computer" is not a folder: the expansion ends at once and the root
    // shows its drives again.
    QVERIFY(f.tree().Expanded("My Computer"));
    QCOMPARE(f.tree().NodeCount(), count);
    // The build left the folder lister on the last drive, and the root's expansion must not move
    // it.
    QCOMPARE(f.w->Dir1.Path(), "e:\\");
}

void TestFileTree::unreadableFolderIsPassedOver()
{
    if (::geteuid() == 0)
        QSKIP("root passes every permission check; tst_filetree_as_nobody runs this as nobody");
    TreeFixture f;
    // Z1 sorts after Locked, so the walk has to get past the locked folder to reach z.txt. Both
    // are made before open() so that the build starts with them in place.
    f.env.writeFile("c/A/Z1/z.txt", "z");
    QDir().mkpath(f.c + "/A/Locked");
    // No permission bits at all, so not even the owner can list the folder.
    QFile::setPermissions(f.c + "/A/Locked", QFileDevice::Permissions());
    f.open();
    f.check({ 0 });
    f.expand("c:\\");
    // Access is restored before the first comparison, because a failing QCOMPARE leaves the
    // function at once and would skip it.
    QFile::setPermissions(
        f.c + "/A/Locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The folder after the locked one still gets its files, and the walk
    // did not climb out of A.
    QCOMPARE(f.children("c:\\A"), QStringList({ "c:\\A\\A1", "c:\\A\\Locked", "c:\\A\\Z1", "c:\\A\\a.txt" }));
    QCOMPARE(f.children("c:\\A\\Z1"), QStringList { "c:\\A\\Z1\\z.txt" });
    QVERIFY(f.children("c:\\A\\Locked").isEmpty());
    // If a failed step into Locked still led to a step back up, files or folders would be added at
    // the wrong level, and that would show here.
    QCOMPARE(f.children("c:\\"), QStringList({ "c:\\A", "c:\\B", "c:\\r.txt" }));
}

// The toolbar's tick, as the window leaves it, places the filter popup.
void TestFileTree::popupPlace_data()
{
    QTest::addColumn<bool>("toolbar");
    // In the main window's vertical unit, not in twips. The tick alone makes a difference of 735 -
    // 335 = 400.
    QTest::addColumn<double>("y");
    QTest::newRow("toolbar shown") << true << 735.0;
    QTest::newRow("toolbar hidden") << false << 335.0;
}

void TestFileTree::popupPlace()
{
    QFETCH(bool, toolbar);
    QFETCH(double, y);
    TreeFixture f;
    TreeRig &w = f.open();
    w.mnuOptionsToolbar.setChecked(toolbar);
    QCOMPARE(panes::FileViewerMenuPlace(w.fileTree), QPointF(60, y));
    // The popup opens without blocking, so the test goes on and can inspect it.
    QTest::mouseClick(w.fileViewerPane->SoftBttn7, Qt::LeftButton);
    QVERIFY(w.mnuFileViewer1.isVisible());
    // Only y is multiplied by the vertical unit to give twips; x is in twips already. Both then
    // become client pixels and finally screen pixels, which is what a popup's pos() reports.
    const QPoint expected = w.client.mapToGlobal(QPoint(host::twipsToPixelsX(60, &w.client),
        host::twipsToPixelsY(y * host::kMainWindowVerticalUnit, &w.client)));
    QCOMPARE(w.mnuFileViewer1.pos(), expected);
    w.mnuFileViewer1.hide();
}

QTEST_MAIN(TestFileTree)
#include "tst_filetree.moc"
