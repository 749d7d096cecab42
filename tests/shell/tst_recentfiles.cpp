/*
 * Checks the recent files list from two sides: the captions the window's menu shows and the
 * entries stored in the "Recent Files" section of the settings file. Each test builds its own
 * EditorFixture, and those with a window push paths through NoteRecentFile, the open and save
 * commands or a click on a menu item, then compare menu, store or both. Dialog and message answers
 * are taken from queues, so a test fills them before it runs the command that asks. The last two
 * tests have no window: they run several helper processes against one settings file and check that
 * the list they leave is whole.
 */
#include "editorfixture.h"

#include "shell/document.h"
#include "shell/recentfiles.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <memory>
#include <vector>

using namespace shell;

namespace {
// Collects the captions of slots 1 to 5 in menu order and skips hidden ones, so a hidden slot
// between two visible ones would not show in the result. Slot 0 carries no path and is checked by
// itself where it matters.
QStringList shownRecent(FrmSdi &w)
{
    QStringList shown;
    for (int k = 1; k <= 5; ++k)
        if (w.mnuRecentFile[k]->isVisible())
            shown << RecentFileCaption(w, k);
    return shown;
}

// Gives the entries as "key=value" in the order the store returns them, so a single comparison
// covers key names, values, order and count.
QStringList storedRecent(const host::SettingsStore &store)
{
    QStringList values;
    for (const auto &e : store.GetAllSettings("Recent Files"))
        values << e.first + "=" + e.second;
    return values;
}
} // namespace

class TestRecentFiles : public QObject {
    Q_OBJECT
private slots:
    void emptySectionShowsNothing();
    void fifthPathDropsTheOldest();
    void listedPathKeepsItsPlace();
    void clickOpensWithoutMoving();
    void cancelAtTheQuestionChangesNothing();
    void saveAsAddsSaveDoesNot();
    void failedOpenIsStillNoted();
    void outsideChangesToTheSection_data();
    void outsideChangesToTheSection();
    void twoProcessesNoteAtOnce();
    void sixteenProcessesNoteAtOnce();
};

// Slot 0 follows the list: hidden while there is no path, shown together with the first one.
void TestRecentFiles::emptySectionShowsNothing()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    QVERIFY(!w.mnuRecentFile[0]->isVisible());
    QVERIFY(shownRecent(w).isEmpty());
    const QString path = f.env.writeFile("a.txt", "a");
    f.ui.fileAnswers.enqueue(path);
    OpenCommand(w);
    QVERIFY(w.mnuRecentFile[0]->isVisible());
    QCOMPARE(shownRecent(w), QStringList { path });
}

// Four paths are kept, one fewer than the slots the menu has. After five pushes /p/5 stands in
// RecentFile1, /p/2 in RecentFile4, /p/1 is gone and slot 5 stays hidden.
void TestRecentFiles::fifthPathDropsTheOldest()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    for (const char *p : { "/p/1", "/p/2", "/p/3", "/p/4", "/p/5" })
        NoteRecentFile(w, p);
    QCOMPARE(storedRecent(f.store),
        QStringList({ "RecentFile1=/p/5", "RecentFile2=/p/4", "RecentFile3=/p/3", "RecentFile4=/p/2" }));
    QCOMPARE(shownRecent(w), QStringList({ "/p/5", "/p/4", "/p/3", "/p/2" }));
    QVERIFY(!w.mnuRecentFile[5]->isVisible());
}

void TestRecentFiles::listedPathKeepsItsPlace()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    NoteRecentFile(w, "/p/Old & R&D.txt");
    NoteRecentFile(w, "/p/new.txt");
    // The file is compared byte for byte, so noting a listed path must neither reorder the entries
    // nor change anything else in the settings. The ampersand, which marks a shortcut letter in Qt
    // menu texts, has to come back from RecentFileCaption as a single one.
    const QByteArray before = TestEnv::readFile(f.env.settingsFile());
    NoteRecentFile(w, "/p/Old & R&D.txt");
    QCOMPARE(TestEnv::readFile(f.env.settingsFile()), before);
    QCOMPARE(shownRecent(w), QStringList({ "/p/new.txt", "/p/Old & R&D.txt" }));
    // The same letters in another case are another path.
    NoteRecentFile(w, "/p/old & R&D.txt");
    QCOMPARE(shownRecent(w), QStringList({ "/p/old & R&D.txt", "/p/new.txt", "/p/Old & R&D.txt" }));
}

void TestRecentFiles::clickOpensWithoutMoving()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString a = f.env.writeFile("a.txt", "first");
    const QString b = f.env.writeFile("b.txt", "second");
    NoteRecentFile(w, a);
    NoteRecentFile(w, b);
    // b was noted last and holds slot 1, so slot 2 is a. Opening it from there leaves the order b,
    // a in the menu and b in RecentFile1.
    w.mnuRecentFile[2]->trigger();
    QCOMPARE(w.Caption(), TitlePrefix + a);
    QCOMPARE(w.txtNote->Text(), QString("first"));
    QCOMPARE(shownRecent(w), QStringList({ b, a }));
    QCOMPARE(f.store.GetSetting("Recent Files", "RecentFile1"), b);
}

void TestRecentFiles::cancelAtTheQuestionChangesNothing()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString a = f.env.writeFile("a.txt", "first");
    NoteRecentFile(w, a);
    w.txtNote->SetText("unsaved");
    f.ui.messageAnswers.enqueue(host::AnswerCancel);
    const QByteArray before = TestEnv::readFile(f.env.settingsFile());
    w.mnuRecentFile[1]->trigger();
    QCOMPARE(w.txtNote->Text(), QString("unsaved"));
    QCOMPARE(w.Caption(), UntitledCaption);
    QVERIFY(w.state.Modified);
    // The cancel counts for this one command: the flag is down again when the trigger returns,
    // while the text and its modified state are untouched.
    QVERIFY(!w.state.PromptCancelled);
    QCOMPARE(TestEnv::readFile(f.env.settingsFile()), before);
    // Yes whose save did not happen (dialog cancelled, write failed) opens nothing.
    f.ui.messageAnswers.enqueue(host::AnswerYes);
    // An empty optional is the file dialog being cancelled. The document is untitled, so the Yes
    // needs that dialog to get a path.
    f.ui.fileAnswers.enqueue(std::nullopt);
    w.mnuRecentFile[1]->trigger();
    QCOMPARE(w.txtNote->Text(), QString("unsaved"));
    // Two answers are needed here: Yes to the question about unsaved changes and OK to the message
    // about the failed write. The write cannot succeed because the folder of the chosen path does
    // not exist.
    f.ui.messageAnswers.enqueue(host::AnswerYes);
    f.ui.messageAnswers.enqueue(host::AnswerOK);
    f.ui.fileAnswers.enqueue(f.env.scratch("missing-folder/x.txt"));
    w.mnuRecentFile[1]->trigger();
    QCOMPARE(w.txtNote->Text(), QString("unsaved"));
    QCOMPARE(w.Caption(), UntitledCaption);
    QVERIFY(w.state.Modified);
    // A Yes that saved goes on.
    const QString saved = f.env.scratch("saved.txt");
    f.ui.messageAnswers.enqueue(host::AnswerYes);
    f.ui.fileAnswers.enqueue(saved);
    w.mnuRecentFile[1]->trigger();
    // The save comes before the open and ends the text with a line break: "unsaved" is written as
    // "unsaved\r\n". After that the window shows the content of a.txt.
    QCOMPARE(TestEnv::readFile(saved), QByteArray("unsaved\r\n"));
    QCOMPARE(w.txtNote->Text(), QString("first"));
}

// A path chosen in the dialog of an untitled Save is not listed, nor is a plain Save. The same
// kind of choice made through SaveDocumentAs is, so the list ends with second.txt alone.
void TestRecentFiles::saveAsAddsSaveDoesNot()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText("x");
    const QString first = f.env.scratch("first.txt");
    f.ui.fileAnswers.enqueue(first);
    SaveDocument(w); // the save dialog of an untitled Save
    QVERIFY(shownRecent(w).isEmpty());
    SaveDocument(w); // Save of a titled document
    QVERIFY(shownRecent(w).isEmpty());
    const QString second = f.env.scratch("second.txt");
    f.ui.fileAnswers.enqueue(second);
    SaveDocumentAs(w);
    QCOMPARE(shownRecent(w), QStringList { second });
}

// The path is noted whether or not the file could be read, and each attempt gives one message.
void TestRecentFiles::failedOpenIsStillNoted()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString missing = f.env.scratch("gone.txt");
    f.ui.fileAnswers.enqueue(missing);
    OpenCommand(w);
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(shownRecent(w), QStringList { missing });
    // Clicking it gives the message again and the entry stays.
    w.mnuRecentFile[1]->trigger();
    QCOMPARE(f.ui.messages.size(), 2);
    QCOMPARE(shownRecent(w), QStringList { missing });
}

void TestRecentFiles::outsideChangesToTheSection_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("shown");
    // 1 + 400 * 5 + 8 = 2009 characters, to show that a long value is neither cut in the store nor
    // in the caption.
    const QString longPath = "/" + QString("deep/").repeated(400) + "file.txt";
    // An empty first value hides the whole list, even though RecentFile2 holds a path. In the next
    // row the empty value comes second and keeps a visible slot with an empty caption.
    QTest::newRow("empty first value shows nothing")
        << QByteArray("RecentFile1=\nRecentFile2=/b\n") << QStringList();
    QTest::newRow("empty later value")
        << QByteArray("RecentFile1=/a\nRecentFile2=\n") << QStringList({ "/a", "" });
    // Slots are filled in the order of the lines in the file; the number in the key does not sort
    // them.
    QTest::newRow("keys out of order, in stored order")
        << QByteArray("RecentFile3=/c\nRecentFile1=/a\nRecentFile2=/b\n")
        << QStringList({ "/c", "/a", "/b" });
    QTest::newRow("quotes and non-ascii")
        << QByteArray("RecentFile1=\"/q/x y.txt\"\nRecentFile2=/n/caf\xc3\xa9 \xe6\xbc\xa2.txt\n")
        << QStringList({ "\"/q/x y.txt\"", QString::fromUtf8("/n/caf\xc3\xa9 \xe6\xbc\xa2.txt") });
    QTest::newRow("ampersand") << QByteArray("RecentFile1=/a&b/R&D.txt\n") << QStringList { "/a&b/R&D.txt" };
    QTest::newRow("very long path") << ("RecentFile1=" + longPath.toUtf8() + "\n")
                                    << QStringList { longPath };
    // There are five slots, so the sixth entry of a longer section is not shown.
    QTest::newRow("more than five entries") << QByteArray("RecentFile1=/1\nRecentFile2=/2\nRecentFile3=/3\n"
                                                          "RecentFile4=/4\nRecentFile5=/5\nRecentFile6=/6\n")
                                            << QStringList({ "/1", "/2", "/3", "/4", "/5" });
}

void TestRecentFiles::outsideChangesToTheSection()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, shown);
    EditorFixture f;
    f.env.writeFile("unused", "");
    // Opening a QFile for writing does not create missing folders. The section has to be on disk
    // before f.start(), because the menu is compared straight after it.
    QDir().mkpath(QFileInfo(f.env.settingsFile()).absolutePath());
    QFile file(f.env.settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Recent Files]\n" + section);
    file.close();
    FrmSdi &w = f.start();
    QCOMPARE(shownRecent(w), shown);
    QCOMPARE(w.mnuRecentFile[0]->isVisible(), !shown.isEmpty());
    NoteRecentFile(w, "/after.txt"); // still works on such a section
    // Whatever the section held, even an empty first value or keys out of order, a new path lands
    // in RecentFile1.
    QCOMPARE(f.store.GetSetting("Recent Files", "RecentFile1"), QString("/after.txt"));
}

void TestRecentFiles::twoProcessesNoteAtOnce()
{
    EditorFixture f;
    const QString noter = QString::fromLocal8Bit(qgetenv("RECENT_NOTER"));
    QVERIFY2(QFile::exists(noter), "RECENT_NOTER names the helper program");
    // A value in another section, checked again at the end: rewriting the list from two processes
    // must not lose it.
    QVERIFY(!f.store.SaveSetting("Settings", "Folder", "/kept").failed());
    QProcess a, b;
    for (QProcess *p : { &a, &b }) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the helpers run without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    // The helper is given the settings file, a path prefix and the number of paths to note, so 120
    // pushes compete for four places.
    a.start(noter, { f.env.settingsFile(), "/a/", "60" });
    b.start(noter, { f.env.settingsFile(), "/b/", "60" });
    QVERIFY(a.waitForFinished(120000));
    QVERIFY(b.waitForFinished(120000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);

    const QList<host::SettingEntry> entries = f.store.GetAllSettings("Recent Files");
    QCOMPARE(entries.size(), 4);
    // Which paths survive depends on timing, so the key names are checked exactly and the values
    // by their prefix alone. A mixed or cut value would fail the prefix check or the count.
    for (int n = 0; n < 4; ++n) {
        QCOMPARE(entries.at(n).first, QString("RecentFile%1").arg(n + 1));
        QVERIFY2(entries.at(n).second.startsWith("/a/") || entries.at(n).second.startsWith("/b/"),
            qPrintable(entries.at(n).second));
    }
    QCOMPARE(f.store.GetSetting("Settings", "Folder"), QString("/kept"));
}

// Instances started together, each noting a path of its own at the same
// moment: every push reads, shifts and writes the list in one transaction,
// so no instance's path is lost and none stands twice. Four instances from
// an empty list leave all four paths; sixteen leave four different ones.
void TestRecentFiles::sixteenProcessesNoteAtOnce()
{
    EditorFixture f;
    const QString noter = QString::fromLocal8Bit(qgetenv("RECENT_NOTER"));
    QVERIFY2(QFile::exists(noter), "RECENT_NOTER names the helper program");
    // Rounds are repeated because an overlap of the processes depends on timing, and a single
    // round might miss it.
    const QList<int> rounds = { 4, 4, 4, 4, 4, 4, 16, 16 };
    for (qsizetype round = 0; round < rounds.size(); ++round) {
        // Each round begins without a settings file, so paths of the round before cannot pass for
        // results of this one.
        QFile::remove(f.env.settingsFile());
        // The go file needs a new name each round. The one from the round before still exists and
        // would release the helpers at once.
        const QString go = f.env.scratch(QString("go%1").arg(round));
        std::vector<std::unique_ptr<QProcess>> noters;
        QStringList paths;
        for (int i = 0; i < rounds[round]; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->setReadChannel(QProcess::StandardOutput);
            paths << QString("/p%1/").arg(i);
            p->start(noter, { f.env.settingsFile(), paths.last(), "1", go });
            noters.push_back(std::move(p));
        }
        for (auto &p : noters) {
            // Waits until every helper has reported ready, so that differences in start-up time do
            // not spread the pushes out. The loop is needed because output can arrive before its
            // line is complete.
            while (!p->canReadLine())
                QVERIFY(p->waitForReadyRead(60000));
            QCOMPARE(p->readLine(), QByteArray("ready\n"));
        }
        // Creating the file is the start signal; its content does not matter.
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        for (auto &p : noters) {
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
        }
        const QList<host::SettingEntry> entries = f.store.GetAllSettings("Recent Files");
        QStringList values;
        for (const auto &e : entries)
            values << e.second;
        QCOMPARE(entries.size(), 4);
        for (int n = 0; n < 4; ++n)
            QCOMPARE(entries.at(n).first, QString("RecentFile%1").arg(n + 1));
        QSet<QString> distinct(values.begin(), values.end());
        QVERIFY2(distinct.size() == 4, qPrintable(values.join(' ')));
        // The helper adds a running number to its prefix. With a count of 1, "/p3/" is noted as
        // "/p3/0".
        for (QString &p : paths)
            p += "0";
        // Four helpers fill the four places exactly, so the sets must be equal. With sixteen,
        // twelve paths are pushed out, and the check is that the four left are among those noted.
        if (rounds[round] == 4)
            QCOMPARE(distinct, QSet<QString>(paths.begin(), paths.end()));
        else
            QVERIFY(QSet<QString>(paths.begin(), paths.end()).contains(distinct));
    }
}

QTEST_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
