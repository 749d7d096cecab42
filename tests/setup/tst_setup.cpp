// The installer's run in a drive map onto scratch folders: c: holds the
// program files and the Windows folders, d: the setup kit that the run
// starts from. A stand-in registration tool records the process id, the
// working folder and the arguments of every start.
#include "scriptedui.h"
#include "testenv.h"

#include "host/files/names.h"
#include "setup/form1.h"
#include "setup/runsetup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using host::AnswerNo;
using host::AnswerOK;
using host::AnswerYes;

namespace {

// Each name gets the text "kit <name>" as its content, except regsvr32, which becomes the
// recording script. The order matters: secondRunFindsCopiedControls takes the four controls as
// mid(2, 4), so they must stay at indexes 2 to 5.
const QStringList kKitFiles { "scrivlet", "readme.txt", "Softbttn.ocx", "Richtx32.ocx", "comdlg32.ocx",
    "comctl32.ocx", "regsvr32", "scrivlet.lnk" };

// Paths in a case are relative to the sandbox; "%s" stands for the
// sandbox's own folder.
struct Case {
    QStringList folders;
    QStringList files; // "path=content"
    QStringList readOnly; // files of the above without any write bit
    // prepare() puts an executable copy of the recording script into each of these folders.
    QStringList tools; // folders holding a recording registration tool
    // Names from kKitFiles that prepare() does not write. A run that still wants one of them hits
    // a missing source, so leaving a file out proves that it was not needed.
    QStringList kitLeftOut;
    QList<int> answers;
    // Read only when asksFolder is true; otherwise nothing is queued for the input box.
    std::optional<QString> input; // nullopt: Cancel
    // What the run should do.
    int error = 0;
    bool asksFolder = false;
    // Compared as a whole and in order, so a question too many or too few fails the case.
    QStringList prompts; // "install", "shortcut", "complete", "error"
    // Also the working folder in which each recorded start must have run, and where
    // registrations() looks for the tool.
    QString system; // the system folder the run used
    // Split at the first "=". For a path ending in /regsvr32 only the file's existence is checked,
    // so its content may be left empty here.
    QStringList expectFiles; // "path=content"
    QStringList expectMissing;
    QStringList registered; // argument texts, in the order started
    // Compares the whole sandbox, names and contents, before and after the run.
    bool unchanged = false;
};

// A machine with only c:\windows, its system folder holding the tool, and
// an empty c:\program files.
Case standard()
{
    Case c;
    // c/program files must stay first: the case without that folder drops it with removeFirst().
    c.folders = { "c/program files", "c/windows/system", "c/windows/Start Menu/Programs" };
    c.tools = { "c/windows/system" };
    c.answers = { AnswerYes, AnswerYes, AnswerOK };
    c.prompts = { "install", "shortcut", "complete" };
    c.system = "c/windows/system";
    // Cases edit this list by position: index 3 is Richtx32.ocx, and the shortcut must stay last
    // because removeLast() takes it away.
    c.expectFiles = { "c/program files/Varnholt/Scrivlet/scrivlet=kit scrivlet",
        "c/program files/Varnholt/Scrivlet/readme.txt=kit readme.txt",
        "c/windows/system/Softbttn.ocx=kit Softbttn.ocx", "c/windows/system/Richtx32.ocx=kit Richtx32.ocx",
        "c/windows/system/comdlg32.ocx=kit comdlg32.ocx", "c/windows/system/comctl32.ocx=kit comctl32.ocx",
        "c/windows/Start Menu/Programs/Scrivlet.lnk=kit scrivlet.lnk" };
    c.registered = { "/s Softbttn.ocx", "/s Richtx32.ocx", "/s comdlg32.ocx", "/s comctl32.ocx" };
    return c;
}

// Replaces "c/windows" by folder in every path of a case.
Case movedWindows(Case c, const QString &folder)
{
    // Only these three lists are rewritten. Paths in files, readOnly and expectMissing keep their
    // spelling, and a case that wants c/windows as well adds it after the call.
    for (QStringList *list : { &c.folders, &c.tools, &c.expectFiles }) {
        // The test includes the slash after "c/windows", while mid(9) cuts just the nine
        // characters before it. With folder "c/win95", "c/windows/system" becomes "c/win95" +
        // "/system".
        for (QString &s : *list)
            if (s.startsWith("c/windows/"))
                s = folder + s.mid(9);
    }
    c.system = folder + "/system";
    return c;
}

} // namespace

// Lets a whole Case travel through QVariant as one test data column. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Case)

class TestSetup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void runSetup_data();
    void runSetup();
    void questionsWordForWord();
    void secondRunFindsCopiedControls();
    void defaultMapStopsAtTheProgramFolder();
    void kitFolderNotUtf8BesideItsTwin_data();
    void kitFolderNotUtf8BesideItsTwin();
    void backdrop();

private:
    // Optional so that init() can replace it: each test function and each data row starts with
    // scratch folders of its own.
    std::optional<TestEnv> env_;
    QString root_;
    QString log_;
    QString kit_;

    QString at(const QString &rel) const { return root_ + '/' + QString(rel).replace("%s", root_); }
    void prepare(const Case &c);
    QStringList snapshot() const;
    // The recorded starts, "folder|arguments", in the order started.
    void registrations(const Case &c, QStringList *out);
};

void TestSetup::init()
{
    // Destroys the environment of the test before, if there was one, and then builds the new one.
    // The paths below must be taken afterwards, since they point into it.
    env_.emplace();
    root_ = env_->scratch("box");
    QDir().mkpath(root_ + "/c");
    QDir().mkpath(root_ + "/d");
    kit_ = root_ + "/d/kit";
    // Lies beside the sandbox, not in it, so recorded starts do not show up in snapshot().
    log_ = env_->scratch("registered.log");
    // Set anew before each test, which also undoes the qunsetenv() in
    // defaultMapStopsAtTheProgramFolder.
    qputenv("SCRIVLET_DRIVES", QStringLiteral("c=%1/c;d=%1/d").arg(root_).toLocal8Bit());
}

void TestSetup::prepare(const Case &c)
{
    // One start appends one line of process id, working folder and arguments, such as
    // "4711|/scratch/box/c/windows/system|/s Softbttn.ocx". registrations() splits it at the bars.
    const QByteArray tool
        = "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$$\" \"$(pwd)\" \"$*\" >>'" + log_.toLocal8Bit() + "'\n";
    // Makes the parent folders too, so a case can list a file without also listing its folder.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    for (const QString &name : kKitFiles) {
        if (!c.kitLeftOut.contains(name))
            write(kit_ + '/' + name, name == "regsvr32" ? tool : "kit " + name.toLocal8Bit());
    }
    // A newly written file has no execute bit. Adding it to the present permissions keeps the read
    // and write bits as they are.
    QFile::setPermissions(kit_ + "/regsvr32", QFile::permissions(kit_ + "/regsvr32") | QFile::ExeOwner);
    for (const QString &f : c.folders)
        QVERIFY(QDir().mkpath(at(f)));
    for (const QString &f : c.files) {
        // The first "=" ends the path: "c/windows=not a folder" writes the text "not a folder" to
        // c/windows.
        const qsizetype eq = f.indexOf('=');
        write(at(f.left(eq)), f.mid(eq + 1).toLocal8Bit());
    }
    // Has to follow the loop that writes the files, because the bits are taken from files that
    // must already exist with their content.
    for (const QString &f : c.readOnly)
        QVERIFY(QFile::setPermissions(at(f), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    for (const QString &f : c.tools) {
        write(at(f) + "/regsvr32", tool);
        QFile::setPermissions(at(f) + "/regsvr32", QFile::permissions(at(f) + "/regsvr32") | QFile::ExeOwner);
    }
}

QStringList TestSetup::snapshot() const
{
    QStringList all;
    // Hidden entries are included, so a stray dot file left by the run also counts as a change.
    QDirIterator it(
        root_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The sandbox's own path is cut off, which leaves entries like "/d/kit/readme.txt=kit
        // readme.txt".
        all << path.mid(root_.size()) + '=' + QString::fromLocal8Bit(TestEnv::readFile(path));
    }
    // QDirIterator promises no order; without sorting, two equal trees could compare as different.
    all.sort();
    return all;
}

// The result goes out through a pointer because the QTRY macro leaves the function with a plain
// return on failure, which needs a void function. In that case out is left untouched and the
// caller's own comparison fails as well.
void TestSetup::registrations(const Case &c, QStringList *out)
{
    // A start of the system folder's tool made after the run, and waited
    // for, comes last: the run's own starts are recorded by then.
    int expected = int(c.registered.size());
    const QString tool = at(c.system) + "/regsvr32";
    // Without an executable tool in the system folder no end marker can be started, and only the
    // case's own starts are expected.
    if (QFileInfo(tool).isExecutable()) {
        QProcess end;
        end.setWorkingDirectory(at(c.system));
        end.start(tool, { "/s", "(end)" });
        end.waitForFinished();
        ++expected;
    }
    const auto lines
        = [this] { return QString::fromLocal8Bit(TestEnv::readFile(log_)).split('\n', Qt::SkipEmptyParts); };
    // Polls the log for up to ten seconds, since a start may write its line after SetupMain() has
    // returned. With four registrations and the end marker it waits for five lines.
    QTRY_COMPARE_WITH_TIMEOUT(int(lines().size()), expected, 10000);
    QList<QStringList> records;
    for (const QString &line : lines())
        records << line.split('|');
    // Process ids grow in the order of the starts.
    std::sort(records.begin(), records.end(), [](const QStringList &a, const QStringList &b) {
        // Compared as numbers: as text, "1000" would sort before "999" and turn the order round.
        return a.at(0).toLongLong() < b.at(0).toLongLong();
    });
    out->clear();
    for (const QStringList &r : records) {
        // Drops the end marker. The folder is made canonical, as runSetup() does for the expected
        // side, so a symbolic link in the scratch path makes no difference.
        if (r.value(2) != "/s (end)")
            *out << QDir(r.value(1)).canonicalPath() + '|' + r.value(2);
    }
}

void TestSetup::runSetup_data()
{
    QTest::addColumn<Case>("c");

    Case no = standard();
    // Just one answer is queued, as the run must end without asking anything further.
    no.answers = { AnswerNo };
    no.prompts = { "install" };
    no.expectFiles.clear();
    no.registered.clear();
    no.unchanged = true;
    QTest::newRow("No at the first question changes nothing") << no;

    QTest::newRow("only c:\\windows: no input box") << standard();
    QTest::newRow("only c:\\win95: it is the Windows folder") << movedWindows(standard(), "c/win95");

    Case both = movedWindows(standard(), "c/win95");
    // Added after the move, so c/windows and c/win95 both exist. The answer in capitals must still
    // lead to the lower-case folder.
    both.folders << "c/windows/system";
    both.input = "c:\\WIN95";
    both.asksFolder = true;
    QTest::newRow("both: the input box; the answer names c:\\win95") << both;

    Case typed = movedWindows(standard(), "c/os");
    // runSetup() puts the sandbox's path in place of "%s", so the answer is an absolute host path
    // and not a drive path.
    typed.input = "%s/c/os";
    typed.asksFolder = true;
    QTest::newRow("neither: a host folder typed, followed by \\system") << typed;

    // The kit lies on d:, so "\system" is d:\system.
    Case cancelled = movedWindows(standard(), "d");
    // Cancel leaves the Windows folder empty. Moving "c/windows" to "d" turns the expected paths
    // into d/system and d/Start Menu/Programs.
    cancelled.input = std::nullopt;
    cancelled.asksFolder = true;
    QTest::newRow("neither, Cancel: the empty folder, \\system on the current drive") << cancelled;

    Case plainFile = movedWindows(standard(), "c/win95");
    // Together with c/win95 this makes both names exist, which is why the input box is expected
    // although only one of them is a folder.
    plainFile.files << "c/windows=not a folder";
    plainFile.input = "c:\\win95";
    plainFile.asksFolder = true;
    QTest::newRow("a plain file named c:\\windows counts as the folder") << plainFile;

    Case there = standard();
    // expectFiles stays as in standard(), so the content "old" must have given way to the kit's.
    there.files << "c/program files/Varnholt/Scrivlet/scrivlet=old"
                << "c/program files/Varnholt/Scrivlet/readme.txt=old";
    QTest::newRow("install folder already there: files overwritten") << there;

    Case present = standard();
    // Three of the names differ in case from the kit's, so the controls must be found whatever
    // their spelling.
    present.files << "c/windows/system/SOFTBTTN.OCX=mine"
                  << "c/windows/system/richtx32.ocx=mine"
                  << "c/windows/system/Comdlg32.ocx=mine"
                  << "c/windows/system/comctl32.ocx=mine";
    present.kitLeftOut = { "Softbttn.ocx", "Richtx32.ocx", "comdlg32.ocx", "comctl32.ocx" };
    present.expectFiles = { "c/program files/Varnholt/Scrivlet/scrivlet=kit scrivlet",
        "c/windows/system/SOFTBTTN.OCX=mine", "c/windows/system/richtx32.ocx=mine",
        "c/windows/system/Comdlg32.ocx=mine", "c/windows/system/comctl32.ocx=mine" };
    // On a file system that tells case apart, a copy made by mistake would show up here as a
    // second file beside the one already present.
    present.expectMissing = { "c/windows/system/Softbttn.ocx", "c/windows/system/Richtx32.ocx" };
    present.registered.clear();
    QTest::newRow("all four controls present: none copied, none needed in the kit") << present;

    Case some = standard();
    some.files << "c/windows/system/Richtx32.ocx=mine";
    some.kitLeftOut = { "Richtx32.ocx" };
    // Index 3 is the Richtx32.ocx entry of standard(). The content "mine" shows that the file was
    // not overwritten.
    some.expectFiles.replace(3, "c/windows/system/Richtx32.ocx=mine");
    some.registered = { "/s Softbttn.ocx", "/s comdlg32.ocx", "/s comctl32.ocx" };
    QTest::newRow("one control present: the others in their order") << some;

    Case dotName = standard();
    // The expectations for Softbttn.ocx stay, so the control must be copied and registered in
    // spite of this file.
    dotName.files << "c/windows/system/.softbttn.ocx=hidden";
    dotName.expectFiles << "c/windows/system/.softbttn.ocx=hidden";
    QTest::newRow("a hidden file of another name is no control") << dotName;

    Case folderNamed = standard();
    folderNamed.folders << "c/windows/system/softbttn.ocx";
    folderNamed.error = 75;
    folderNamed.prompts = { "install", "error" };
    // The readme is already installed when the control copy fails, so the steps before the error
    // are not undone.
    folderNamed.expectFiles = { "c/program files/Varnholt/Scrivlet/readme.txt=kit readme.txt" };
    folderNamed.registered.clear();
    QTest::newRow("a folder named like a control is not it: the copy over it fails") << folderNamed;

    Case noTool = standard();
    noTool.tools.clear();
    noTool.registered.clear(); // each start fails without a word
    // The tool does arrive in the system folder, yet no start is expected in the log.
    noTool.expectFiles << "c/windows/system/regsvr32=";
    QTest::newRow("no registration tool: registrations started before it is copied") << noTool;

    // Read-only for everyone, the user running setup included, whoever that is.
    Case readOnly = standard();
    readOnly.files << "c/program files/Varnholt/Scrivlet/scrivlet=old";
    // runSetup() also checks after the run that the file has not gained a write bit.
    readOnly.readOnly << "c/program files/Varnholt/Scrivlet/scrivlet";
    readOnly.error = 70;
    readOnly.prompts = { "install", "error" };
    readOnly.expectFiles = { "c/program files/Varnholt/Scrivlet/scrivlet=old" };
    // The program is copied before the readme, so a failure on the first leaves the second
    // missing.
    readOnly.expectMissing = { "c/program files/Varnholt/Scrivlet/readme.txt" };
    readOnly.registered.clear();
    QTest::newRow("a read-only installed program: the copy over it fails") << readOnly;

    Case noShortcut = standard();
    noShortcut.answers = { AnswerYes, AnswerNo, AnswerOK };
    // Had the run touched the link after the answer No, it would have stopped with a missing
    // source.
    noShortcut.kitLeftOut = { "scrivlet.lnk" };
    noShortcut.expectFiles.removeLast();
    noShortcut.expectMissing = { "c/windows/Start Menu/Programs/Scrivlet.lnk" };
    QTest::newRow("No to the shortcut: scrivlet.lnk not needed") << noShortcut;

    Case noLink = standard();
    noLink.kitLeftOut = { "scrivlet.lnk" };
    // The registrations of standard() stay expected, because the controls are done before the
    // shortcut is copied.
    noLink.error = 53;
    noLink.prompts = { "install", "shortcut", "error" };
    noLink.expectFiles.removeLast();
    QTest::newRow("a missing source: the report, earlier steps done") << noLink;

    Case noProgramFiles = standard();
    // Removes "c/program files", the first entry of standard().
    noProgramFiles.folders.removeFirst();
    noProgramFiles.error = 76;
    noProgramFiles.prompts = { "install", "error" };
    noProgramFiles.expectFiles.clear();
    noProgramFiles.expectMissing = { "c/program files" };
    noProgramFiles.registered.clear();
    QTest::newRow("no c:\\program files: never made, the run stops") << noProgramFiles;

    Case noSystem = movedWindows(standard(), "c/nowhere");
    // Replaces the moved list, so neither c/nowhere nor its system folder is made.
    noSystem.folders = { "c/program files" };
    noSystem.tools.clear();
    noSystem.input = "c:\\nowhere";
    noSystem.asksFolder = true;
    noSystem.error = 76;
    noSystem.prompts = { "install", "error" };
    noSystem.expectFiles = { "c/program files/Varnholt/Scrivlet/readme.txt=kit readme.txt" };
    // The second name is a single file in c whose name holds real backslashes. It would appear if
    // a drive path reached the host file system without its separators translated.
    noSystem.expectMissing = { "c/nowhere", "c/nowhere\\system\\Softbttn.ocx" };
    noSystem.registered.clear();
    QTest::newRow("a Windows folder without a system folder: the control copy fails") << noSystem;

    Case missingHost = noSystem;
    missingHost.input = "%s/c/nowhere";
    QTest::newRow("a typed host folder that is missing stays missing") << missingHost;
}

void TestSetup::runSetup()
{
    QFETCH(Case, c);
    prepare(c);
    // Taken after prepare() and before the run, so a difference can come only from the run.
    const QStringList before = snapshot();

    ScriptedUi ui;
    ui.messageAnswers.append(c.answers);
    if (c.asksFolder)
        ui.inputAnswers.enqueue(
            c.input ? std::optional<QString>(QString(*c.input).replace("%s", root_)) : std::nullopt);
    // The run finds the kit through the current folder, so this must come before SetupMain().
    QVERIFY(QDir::setCurrent(kit_));
    setup::Form1 form;
    const int status = setup::SetupMain(form);
    // Leaves the scratch tree again, so the process does not stay in a folder that goes away with
    // its environment.
    QDir::setCurrent(QDir::rootPath());

    // The exit status tells only success from failure; which error it was is checked through the
    // text of the message.
    QCOMPARE(status, c.error ? 1 : 0);
    QVERIFY(form.isVisible());
    QCOMPARE(ui.inputPrompts.size(), c.asksFolder ? 1 : 0);
    // Known texts become short names and others are kept whole. If error 75 is expected and 76 is
    // reported, the prefix does not match and the full message appears in the failed comparison.
    QStringList prompts;
    for (const AskedMessage &m : ui.messages) {
        if (m.prompt == setup::InstallQuestion())
            prompts << "install";
        else if (m.prompt == setup::ShortcutQuestion())
            prompts << "shortcut";
        else if (m.prompt == "Setup is complete")
            prompts << "complete";
        else if (m.prompt.startsWith(QStringLiteral("Run-time error '%1':\n\n").arg(c.error)))
            prompts << "error";
        else
            prompts << m.prompt;
        QCOMPARE(m.title, QStringLiteral("Scrivlet Setup"));
    }
    QCOMPARE(prompts, c.prompts);

    if (c.unchanged)
        QCOMPARE(snapshot(), before);
    for (const QString &f : c.expectFiles) {
        const qsizetype eq = f.indexOf('=');
        const QString path = at(f.left(eq));
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        if (!path.endsWith("/regsvr32"))
            QCOMPARE(QString::fromLocal8Bit(TestEnv::readFile(path)), f.mid(eq + 1));
    }
    for (const QString &f : c.expectMissing)
        QVERIFY2(!QFileInfo::exists(at(f)), qPrintable(f));
    for (const QString &f : c.readOnly) {
        const QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        QVERIFY2(!(QFile::permissions(at(f)) & anyWrite), qPrintable(f));
    }

    QStringList expected;
    for (const QString &r : c.registered)
        expected << QDir(at(c.system)).canonicalPath() + '|' + r;
    QStringList got;
    registrations(c, &got);
    QCOMPARE(got, expected);
}

void TestSetup::questionsWordForWord()
{
    Case c = standard();
    // The Windows folder is the drive's root here: the answer "c:" followed by "\system" gives
    // c:\system, hence these folders directly under c.
    c.folders = { "c/program files", "c/Start Menu/Programs", "c/system" };
    c.tools = { "c/system" };
    prepare(c);
    ScriptedUi ui;
    ui.messageAnswers.append({ AnswerYes, AnswerYes, AnswerOK });
    ui.inputAnswers.enqueue(QString("c:"));
    QVERIFY(QDir::setCurrent(kit_));
    setup::Form1 form;
    QCOMPARE(setup::SetupMain(form), 0);
    QDir::setCurrent(QDir::rootPath());

    QCOMPARE(ui.inputPrompts,
        QStringList { "Please input the directory that Windows 95 resides in\n"
                      "Example: c:\\windows" });
    QCOMPARE(ui.inputTitles, QStringList { "Setup" });
    QCOMPARE(ui.messages.size(), 3);
    QCOMPARE(ui.messages[0].prompt,
        "Would you like to install Scrivlet to 'c:\\Program Files\\Varnholt\\Scrivlet'?\r(Note: Choosing "
        "No will cause you to exit setup. You can easily move the files without fouling up the program "
        "operation later.)");
    QCOMPARE(ui.messages[0].buttons, host::MsgButtons::YesNo);
    QCOMPARE(ui.messages[0].icon, host::MsgIcon::None);
    QCOMPARE(ui.messages[1].prompt, "Would you like to place a shortcut to Scrivlet in your Start Menu?");
    QCOMPARE(ui.messages[1].buttons, host::MsgButtons::YesNo);
    QCOMPARE(ui.messages[1].icon, host::MsgIcon::None);
    QCOMPARE(ui.messages[2].prompt, "Setup is complete");
    QCOMPARE(ui.messages[2].buttons, host::MsgButtons::OkOnly);
    QCOMPARE(ui.messages[2].icon, host::MsgIcon::Information);
    // The answer is kept as typed, with no backslash added.
    QCOMPARE(form.WindowsFolder, "c:");
    QVERIFY(QFileInfo::exists(at("c/Start Menu/Programs/Scrivlet.lnk")));
    // standard() names c/windows/system, which does not exist in this test; registrations() needs
    // the folder that was really used.
    c.system = "c/system";
    QStringList got;
    registrations(c, &got);
    QCOMPARE(got.size(), 4);
}

// The presence tests spell the names their own way; the names of the
// copies are found again whatever their case.
void TestSetup::secondRunFindsCopiedControls()
{
    Case c = standard();
    // Three answers for each of the two runs.
    c.answers = { AnswerYes, AnswerNo, AnswerOK, AnswerYes, AnswerNo, AnswerOK };
    prepare(c);
    ScriptedUi ui;
    ui.messageAnswers.append(c.answers);
    QVERIFY(QDir::setCurrent(kit_));
    setup::Form1 first;
    QCOMPARE(setup::SetupMain(first), 0);
    // All starts of the first run must be in the log before the second begins, so that the count
    // at the end speaks for both.
    QTRY_COMPARE_WITH_TIMEOUT(TestEnv::readFile(log_).count('\n'), 4, 10000);
    // With their sources gone, the second run can succeed only if it finds the installed controls
    // and skips the copies.
    for (const QString &name : kKitFiles.mid(2, 4))
        QVERIFY(QFile::remove(kit_ + '/' + name));
    setup::Form1 second;
    QCOMPARE(setup::SetupMain(second), 0);
    QDir::setCurrent(QDir::rootPath());
    c.registered = { "/s Softbttn.ocx", "/s Richtx32.ocx", "/s comdlg32.ocx", "/s comctl32.ocx" };
    QStringList got;
    registrations(c, &got);
    // Still four after two runs: controls that are already present are not registered again.
    QCOMPARE(got.size(), 4);
}

// With drive c: on the root folder, "c:\program files" is missing and never
// made: the run stops at the program folder.
void TestSetup::defaultMapStopsAtTheProgramFolder()
{
    qunsetenv("SCRIVLET_DRIVES");
    // On the root folder the run would work on the machine's real folders, so the test is skipped
    // where one of them exists.
    for (const char *folder : { "/program files", "/win95", "/windows" }) {
        if (QFileInfo::exists(folder))
            QSKIP("this machine has a folder of the installer's own");
    }
    ScriptedUi ui;
    // Neither Windows folder exists here, so the run asks for one; the empty entry stands for
    // Cancel.
    ui.inputAnswers.enqueue(std::nullopt);
    QVERIFY(QDir::setCurrent(env_->scratch()));
    setup::Form1 form;
    QCOMPARE(setup::SetupMain(form), 1);
    QDir::setCurrent(QDir::rootPath());
    QCOMPARE(ui.inputPrompts.size(), 1);
    QCOMPARE(ui.messages.size(), 2);
    // The report names the host path of the first folder that could not be made, Varnholt, whose
    // parent is missing.
    QCOMPARE(ui.messages[1].prompt, "Run-time error '76':\n\nPath not found: /program files/Varnholt");
    QCOMPARE(ui.messages[1].icon, host::MsgIcon::Exclamation);
    QCOMPARE(ui.messages[1].title, "Scrivlet Setup");
    QVERIFY(!QFileInfo::exists("/program files"));
}

// A kit, or a Windows folder, whose folder's name is not UTF-8 is that
// folder, also beside its twin: the folder whose name is the UTF-8 spelling
// of the text that stands for those bytes (U+F7E9 for the byte E9). Every
// listing, folder and copy of the run is the real folder's.
void TestSetup::kitFolderNotUtf8BesideItsTwin_data()
{
    QTest::addColumn<QString>("folder"); // "kit" or "windows", the one named "<folder>\xe9"
    QTest::newRow("the kit folder") << "kit";
    QTest::newRow("the Windows folder, typed") << "windows";
}

void TestSetup::kitFolderNotUtf8BesideItsTwin()
{
    QFETCH(QString, folder);
    Case c = standard();
    if (folder == "windows") {
        c = movedWindows(c, "c/os");
        // Here the text itself is not used: the answer queued further down is made from the real
        // folder's bytes.
        c.input = "%s/c/os";
        c.asksFolder = true;
    }
    prepare(c);
    // The real folder's name ends in the byte E9, its twin's in EF 9F A9.
    const QByteArray moved = QFile::encodeName(folder == "kit" ? kit_ : at("c/os"));
    const QByteArray real = moved + "\xe9";
    // U+F7E9 splits into the bits 1111 011111 101001, which UTF-8 writes as EF 9F A9.
    const QByteArray twin = moved + "\xef\x9f\xa9";
    // Plain system calls take the bytes as they are; a lone E9 is not valid UTF-8 and has no
    // ordinary QString spelling.
    QVERIFY(::rename(moved.constData(), real.constData()) == 0);
    QVERIFY(::mkdir(twin.constData(), 0755) == 0);
    // These names tempt the run: a wrong turn into the twin would install "twin ..." contents,
    // find a control already there, or overwrite the twin's files.
    const QList<QByteArray> twinFiles = folder == "kit"
        ? QList<QByteArray> { "scrivlet", "readme.txt", "Softbttn.ocx", "Richtx32.ocx", "comdlg32.ocx",
              "comctl32.ocx", "scrivlet.lnk" }
        : QList<QByteArray> { "system/Softbttn.ocx", "Start Menu/Programs/Scrivlet.lnk" };
    for (const QByteArray &name : twinFiles)
        TestEnv::writeBytesAt(twin + '/' + name, "twin " + name);

    ScriptedUi ui;
    ui.messageAnswers.append(c.answers);
    // Gives the text form of the raw name, as a user would have to enter it. It is the same text
    // that spells the twin's name, so the run has to tell the two apart.
    if (c.asksFolder)
        ui.inputAnswers.enqueue(host::decodeName(real));
    QVERIFY(::chdir(folder == "kit" ? real.constData() : QFile::encodeName(kit_).constData()) == 0);
    setup::Form1 form;
    const int status = setup::SetupMain(form);
    QDir::setCurrent(QDir::rootPath());
    QStringList prompts;
    for (const AskedMessage &m : ui.messages)
        prompts << m.prompt;
    QVERIFY2(status == 0, qPrintable(prompts.join('|')));

    for (const QString &f : c.expectFiles) {
        const qsizetype eq = f.indexOf('=');
        QByteArray path = QFile::encodeName(at(f.left(eq)));
        // The expected paths were built from the name before the rename, so ".../c/os/system" has
        // to become ".../c/os" plus the byte E9 and "/system". For the kit folder nothing changes,
        // as no expected file lies in it.
        if (folder == "windows")
            path.replace(moved + '/', real + '/');
        if (!path.endsWith("/regsvr32"))
            QCOMPARE(TestEnv::readBytesAt(path), f.mid(eq + 1).toUtf8());
    }
    // The twin must come out of the run exactly as it went in.
    for (const QByteArray &name : twinFiles)
        QCOMPARE(TestEnv::readBytesAt(twin + '/' + name), "twin " + name);
    // This control was not put into the twin, so finding it there would mean that the run had
    // copied into the wrong folder.
    QCOMPARE(TestEnv::readBytesAt(twin + "/system/Richtx32.ocx"), QByteArray("<missing>"));
}

void TestSetup::backdrop()
{
    setup::Form1 form;
    form.show();
    QCOMPARE(form.windowTitle(), "Varnholt Setup");
    QVERIFY(form.windowState() & Qt::WindowMaximized);
    QVERIFY(!form.windowIcon().isNull());
    QCOMPARE(form.palette().color(QPalette::Window), QColor(0, 128, 128));
    QVERIFY(form.autoFillBackground());
    for (int i : { 0, 1 }) {
        const QLabel *label = form.Label1[i];
        QCOMPARE(label->text(), "Scrivlet 1.0 Setup");
        QVERIFY(label->font().bold() && label->font().italic());
        QCOMPARE(label->font().pointSize(), 24);
    }
    QCOMPARE(form.Label1[1]->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    QCOMPARE(form.Label1[0]->palette().color(QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0));
    // 30 twips right and down, drawn above.
    QVERIFY(form.Label1[0]->x() > form.Label1[1]->x());
    // Only the direction is tested, because the distance in pixels depends on the resolution: 30
    // twips are 1.5 points, or 2 pixels at 96 dots per inch.
    QVERIFY(form.Label1[0]->y() > form.Label1[1]->y());
    QCOMPARE(form.Label1[0]->size(), form.Label1[1]->size());
    // Qt paints sibling widgets in the order of the child list, so the last child lies on top of
    // the black label.
    QCOMPARE(form.children().indexOf(form.Label1[0]), form.children().size() - 1);
}

// The .moc include after it is needed because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
