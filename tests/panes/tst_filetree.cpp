// The file viewer's tree over a drive map onto scratch folders.
#include "../shell/editorfixture.h"

#include "host/system/busypointer.h"
#include "host/files/names.h"
#include "host/controls/units.h"
#include "panes/filetree.h"
#include "shell/document.h"
#include "shell/layout.h"
#include "shell/recentfiles.h"

#include <QDir>
#include <QFile>
#include <QMenu>

#include <unistd.h>

using namespace shell;

namespace {

// c: holds
//   A\A1\{a1.txt, a1.ini, a1.inf, a1.log, deep\d.txt}, A\{a.txt, a.ini}
//   B, r.txt, r.html, r.bat, and the hidden folder .hid
// d: stands for a folder that is missing, e: for one that is removed later.
struct TreeFixture : EditorFixture {
    QString c = env.scratch("c");
    QString e = env.scratch("e");

    TreeFixture()
    {
        for (const char *f : { "A/A1/a1.txt", "A/A1/a1.ini", "A/A1/a1.inf", "A/A1/a1.log", "A/A1/deep/d.txt",
                 "A/a.txt", "A/a.ini", "r.txt", "r.html", "r.bat", ".hid/h.txt" })
            env.writeFile(QStringLiteral("c/") + f, QByteArray(f) + "\r\n");
        QDir().mkpath(c + "/B");
        QDir().mkpath(e + "/E1");
        qputenv(
            "SCRIVLET_DRIVES", QStringLiteral("c=%1;d=%2;e=%3").arg(c, env.scratch("gone"), e).toLocal8Bit());
    }
    ~TreeFixture() { qunsetenv("SCRIVLET_DRIVES"); }

    FrmSdi &open()
    {
        FrmSdi &w = start();
        panes::ToggleFileViewerPane(*w.panes);
        return w;
    }
    host::TreeView &tree() const { return *w->fileViewerPane->TreeView3; }
    QStringList children(const QString &key) const { return tree().ChildKeys(key); }
    QStringList texts(const QString &key) const
    {
        QStringList t;
        for (const QString &k : children(key))
            t << tree().NodeText(k);
        return t;
    }
    void check(std::initializer_list<int> items)
    {
        for (int i : items)
            w->mnuFileView[i]->trigger();
    }
    void expand(const QString &key)
    {
        tree().SetExpanded(key, false);
        tree().SetExpanded(key, true);
    }
};

} // namespace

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
    void nodeClick_data();
    void nodeClick();
    void savedWhereItWasRead();
    void unusualNames_data();
    void unusualNames();
    void popupPlace_data();
    void popupPlace();
};

void TestFileTree::firstBuild()
{
    TreeFixture f;
    FrmSdi &w = f.open();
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
    panes::ToggleFileViewerPane(*w.panes);
    panes::ToggleFileViewerPane(*w.panes);
    QCOMPARE(f.tree().NodeCount(), 7);
}

void TestFileTree::expandDriveThenFolder()
{
    TreeFixture f;
    FrmSdi &w = f.open();
    f.check({ 0, 3 });
    bool busyWhileAdding = true;
    int inserts = 0;
    connect(f.tree().model(), &QAbstractItemModel::rowsInserted, &w, [&] {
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
    QTest::newRow("html keeps its dot") << QList<int> { 1 } << QStringList { "r." } << QStringList {};
    QTest::newRow("ini before inf") << QList<int> { 3 } << QStringList {} << QStringList { "a1", "a1" };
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
    FrmSdi &w = f.open();
    for (int i : items)
        w.mnuFileView[i]->trigger();
    for (int i = 0; i < 6; ++i)
        QCOMPARE(w.mnuFileView[i]->isChecked(), items.contains(i));
    f.expand("c:\\");
    QCOMPARE(f.texts("c:\\").mid(2), rootFiles);
    QCOMPARE(f.texts("c:\\A\\A1"), a1Files);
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
    const int count = f.tree().NodeCount();
    f.expand("c:\\");
    QCOMPARE(f.tree().NodeCount(), count);
    // A newly checked filter adds its files only; unchecking removes nothing.
    f.check({ 4 });
    f.expand("c:\\");
    QCOMPARE(f.tree().NodeCount(), count + 1);
    QVERIFY(f.tree().HasNode("c:\\A\\A1\\a1.log"));
    f.check({ 0 });
    f.expand("c:\\");
    QCOMPARE(f.tree().NodeCount(), count + 1);
}

void TestFileTree::reset_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("menu item") << false << 0;
    QTest::newRow("F5") << true << int(Qt::NoModifier);
    QTest::newRow("Shift+F5") << true << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Alt+F5") << true << int(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("Ctrl+Shift+Alt+F5")
        << true << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
}

void TestFileTree::reset()
{
    QFETCH(bool, byKey);
    QFETCH(int, modifiers);
    TreeFixture f;
    FrmSdi &w = f.open();
    f.check({ 0, 1, 5 });
    f.expand("c:\\");
    QDir().mkpath(f.c + "/C");
    if (byKey)
        QTest::keyClick(&f.tree(), Qt::Key_F5, Qt::KeyboardModifiers(modifiers));
    else
        w.mnuFileView[7]->trigger();
    for (int i = 0; i < 6; ++i)
        QVERIFY(!w.mnuFileView[i]->isChecked());
    QVERIFY(w.mnuFileViewer->isChecked());
    QVERIFY(!w.fileViewerPane->isHidden());
    QVERIFY(w.FileTreeBuilt);
    QCOMPARE(f.children("c:\\"), QStringList({ "c:\\A", "c:\\B", "c:\\C" }));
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
    panes::ExpandFileTreeNode(*f.w->fileTree, "d:\\");
    QVERIFY(f.children("d:\\").isEmpty());
    QVERIFY(!f.tree().Expanded("d:\\"));
    // Its folder removed after the build: the drive collapses at once.
    QVERIFY(QDir(f.e).removeRecursively());
    f.tree().SetExpanded("e:\\", true);
    QVERIFY(!f.tree().Expanded("e:\\"));
    QCOMPARE(f.children("e:\\"), QStringList { "e:\\E1" });
    QVERIFY(!host::busyPointerShown());
    // A folder removed between build and expand is left alone.
    QVERIFY(QDir(f.c + "/B").removeRecursively());
    f.check({ 0 });
    f.expand("c:\\");
    QCOMPARE(f.children("c:\\"), QStringList({ "c:\\A", "c:\\B", "c:\\r.txt" }));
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
    QCOMPARE(f.w->Dir1.Path(), "e:\\");
}

void TestFileTree::unreadableFolderIsPassedOver()
{
    if (::geteuid() == 0)
        QSKIP("root passes every permission check; tst_filetree_as_nobody runs this as nobody");
    TreeFixture f;
    f.env.writeFile("c/A/Z1/z.txt", "z");
    QDir().mkpath(f.c + "/A/Locked");
    QFile::setPermissions(f.c + "/A/Locked", QFileDevice::Permissions());
    f.open();
    f.check({ 0 });
    f.expand("c:\\");
    QFile::setPermissions(
        f.c + "/A/Locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The folder after the locked one still gets its files, and the walk
    // did not climb out of A.
    QCOMPARE(f.children("c:\\A"), QStringList({ "c:\\A\\A1", "c:\\A\\Locked", "c:\\A\\Z1", "c:\\A\\a.txt" }));
    QCOMPARE(f.children("c:\\A\\Z1"), QStringList { "c:\\A\\Z1\\z.txt" });
    QVERIFY(f.children("c:\\A\\Locked").isEmpty());
    QCOMPARE(f.children("c:\\"), QStringList({ "c:\\A", "c:\\B", "c:\\r.txt" }));
}

void TestFileTree::nodeClick_data()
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
    QTest::newRow("modified, Cancel") << file << true << true << int(host::AnswerCancel) << "" << false << false;
    QTest::newRow("modified, No") << file << true << true << int(host::AnswerNo) << "" << true << true;
    QTest::newRow("modified, Yes, saved") << file << true << true << int(host::AnswerYes) << "" << true << true;
    QTest::newRow("untitled, Yes, saved")
        << file << true << false << int(host::AnswerYes) << "ok" << true << true;
    QTest::newRow("untitled, Yes, save cancelled")
        << file << true << false << int(host::AnswerYes) << "cancel" << false << false;
    QTest::newRow("titled, Yes, write fails")
        << file << true << true << int(host::AnswerYes) << "fail" << false << false;
    QTest::newRow("folder, modified, No")
        << "c:\\B" << true << true << int(host::AnswerNo) << "" << false << true;
}

void TestFileTree::nodeClick()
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
    if (save == "fail")
        w.SetCaption(TitlePrefix + f.env.scratch("missing/x.txt"));
    else if (titled)
        ReadDocumentFile(w, doc);
    w.txtNote->SetText("edited");
    w.state.Modified = modified;
    const QString before = w.Caption();
    if (answer)
        f.ui.messageAnswers.enqueue(answer);
    if (save == "ok")
        f.ui.fileAnswers.enqueue(f.env.scratch("saved.txt"));
    else if (save == "cancel")
        f.ui.fileAnswers.enqueue(std::nullopt);
    f.ui.messages.clear();

    emit f.tree().NodeClick(node);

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
    if (read) {
        QCOMPARE(w.Caption(), TitlePrefix + node);
        QCOMPARE(w.txtNote->Text(), "A/a.txt\r\n");
        QVERIFY(!w.state.Modified);
        QCOMPARE(f.ui.messages.size(), asked);
    } else {
        QCOMPARE(w.txtNote->Text(), "edited");
        if (answer == int(host::AnswerYes) && (save == "cancel" || save == "fail")) {
            QVERIFY(w.state.Modified);
            QCOMPARE(w.Caption(), before);
        }
        if (!isFile && recent) {
            QCOMPARE(f.ui.messages.value(asked).prompt, "Scrivlet cannot open: " + node);
            QCOMPARE(w.state.Modified, modified);
        }
    }
    if (answer == int(host::AnswerYes) && save != "cancel" && save != "fail")
        QCOMPARE(TestEnv::readFile(titled ? doc : f.env.scratch("saved.txt")), QByteArray("edited\r\n"));
    QCOMPARE(IsRecentFile(w, node), recent);
    if (recent)
        QCOMPARE(f.stored("RecentFile1", "Recent Files"), node);
    if (read || recent)
        QCOMPARE(w.focusWidget(), &f.tree());
}

void TestFileTree::savedWhereItWasRead()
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

void TestFileTree::unusualNames_data()
{
    QTest::addColumn<int>("file"); // in kUnusualFiles
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expand");

    const QStringList drive { "c:\\" };
    QTest::newRow("backslash in a file name") << 0 << "c:\\A\\back\\slash.txt"
                                              << "back\\slash" << drive;
    QTest::newRow("file name not UTF-8") << 1 << "c:\\A\\caf\uF7E9.txt"
                                         << "caf\uFFFD" << drive;
    QTest::newRow("its U+FFFD twin") << 2 << "c:\\A\\caf\uFFFD.txt"
                                     << "caf\uFFFD" << drive;
    QTest::newRow("in a folder not UTF-8") << 3 << "c:\\dir\uF7FF\\in.txt"
                                           << "in" << drive;
    QTest::newRow("in a folder with a backslash") << 4 << "c:\\x\\y\\in.txt"
                                                  << "in" << drive;
    QTest::newRow("below an expanded folder with a backslash")
        << 5 << "c:\\A\\q\\r\\s\\u\\v.txt"
        << "v" << QStringList { "c:\\", "c:\\A", "c:\\A\\q\\r" };
}

void TestFileTree::unusualNames()
{
    QFETCH(int, file);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QStringList, expand);

    TreeFixture f;
    const QByteArray c = QFile::encodeName(f.c) + '/';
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
    const QString opened = DocumentPath(w);
    QCOMPARE(f.stored("RecentFile1", "Recent Files"), opened);

    w.txtNote->SetText("saved");
    QVERIFY(SaveDocument(w));
    QCOMPARE(TestEnv::readBytesAt(c + kUnusualFiles.at(file)), QByteArray("saved\r\n"));
    for (qsizetype i = 0; i < kUnusualFiles.size(); ++i) {
        if (i != file)
            QCOMPARE(TestEnv::readBytesAt(c + kUnusualFiles.at(i)), "file " + QByteArray::number(i) + "\r\n");
    }

    ReadDocumentFile(w, f.env.writeFile("other.txt", "other\r\n"));
    OpenRecentFile(w, 1);
    QCOMPARE(w.txtNote->Text(), "saved\r\n");
    QCOMPARE(DocumentPath(w), opened);
}

void TestFileTree::popupPlace_data()
{
    QTest::addColumn<bool>("toolbar");
    QTest::addColumn<double>("y");
    QTest::newRow("toolbar shown") << true << 735.0;
    QTest::newRow("toolbar hidden") << false << 335.0;
}

void TestFileTree::popupPlace()
{
    QFETCH(bool, toolbar);
    QFETCH(double, y);
    TreeFixture f;
    FrmSdi &w = f.open();
    if (!toolbar)
        ToggleToolbar(w);
    QCOMPARE(w.mnuOptionsToolbar->isChecked(), toolbar);
    QCOMPARE(panes::FileViewerMenuPlace(*w.fileTree), QPointF(60, y));
    QTest::mouseClick(w.fileViewerPane->SoftBttn7, Qt::LeftButton);
    QVERIFY(w.mnuFileViewer1->isVisible());
    const QPoint expected = w.client->mapToGlobal(QPoint(host::twipsToPixelsX(60, w.client),
        host::twipsToPixelsY(y * host::kMainWindowVerticalUnit, w.client)));
    QCOMPARE(w.mnuFileViewer1->pos(), expected);
    w.mnuFileViewer1->hide();
}

QTEST_MAIN(TestFileTree)
#include "tst_filetree.moc"
