#include "runsetup.h"

#include "form1.h"
#include "setuppaths.h"

#include "host/dialogs/hostui.h"
#include "host/files/fileops.h"

#include <functional>
#include <initializer_list>

namespace setup {

namespace {

using host::HostError;

const QString kVarnholtFolder = QStringLiteral("c:\\program files\\Varnholt");
const QString kInstallFolder = QStringLiteral("c:\\program files\\Varnholt\\Scrivlet");

struct Control {
    const char *testName; // spelled as the presence test asks for it
    const char *source; // the kit's file, the copy's name and Register's argument
};
// In the order in which they are tested, copied and registered.
constexpr Control kControls[] = {
    { "softbttn.ocx", "Softbttn.ocx" },
    { "richtx32.ocx", "Richtx32.ocx" },
    { "comdlg32.ocx", "comdlg32.ocx" },
    { "comctl32.ocx", "comctl32.ocx" },
};

// Listings, folders and copies, each path mapped the installer's way.
HostError dir(const QString &path, int attributes, QString *name)
{
    QString hostPath;
    if (const HostError e = SetupPath(path, &hostPath))
        return e;
    return host::Dir(hostPath, attributes, name);
}

// A folder or file exists when a listing that takes folders returns a name.
HostError exists(const QString &path, bool *found)
{
    QString name;
    const HostError e = dir(path, host::AttrDirectory, &name);
    *found = !name.isEmpty();
    return e;
}

// A control or the registration tool is present when a listing of ordinary
// files returns a name: hidden and system files are not seen.
HostError present(const QString &path, bool *found)
{
    QString name;
    const HostError e = dir(path, host::AttrNormal, &name);
    *found = !name.isEmpty();
    return e;
}

HostError makeFolder(const QString &path)
{
    QString hostPath;
    if (const HostError e = SetupPath(path, &hostPath))
        return e;
    return host::MkDir(hostPath);
}

HostError copyFile(const QString &source, const QString &destination)
{
    QString from;
    QString to;
    if (const HostError e = SetupPath(source, &from))
        return e;
    if (const HostError e = SetupPath(destination, &to))
        return e;
    return host::FileCopy(from, to);
}

// Answers are compared as the number that their decimal text reads as.
bool answered(int answer, int code)
{
    return QString::number(answer).toInt() == code;
}

// Runs steps in order; the first that fails ends the run, and the ones done
// before it stay done.
HostError inOrder(std::initializer_list<std::function<HostError()>> steps)
{
    for (const auto &step : steps)
        if (const HostError e = step())
            return e;
    return HostError::ok();
}

// Exactly one of the two folders decides; both or neither ask, and the
// answer is taken as typed.
HostError chooseWindowsFolder(Form1 &form)
{
    bool win95 = false;
    bool windows = false;
    if (const HostError e = exists(QStringLiteral("c:\\win95"), &win95))
        return e;
    if (win95)
        form.WindowsFolder = QStringLiteral("c:\\win95");
    if (const HostError e = exists(QStringLiteral("c:\\windows"), &windows))
        return e;
    if (windows)
        form.WindowsFolder = QStringLiteral("c:\\windows");
    if (win95 == windows)
        form.WindowsFolder = host::InputBox(WindowsFolderPrompt(), QStringLiteral("Setup"));
    return HostError::ok();
}

HostError makeFolderIfMissing(const QString &path)
{
    bool folderExists = false;
    if (const HostError e = exists(path, &folderExists))
        return e;
    return folderExists ? HostError::ok() : makeFolder(path);
}

// A file of the system folder that is present is not copied; true in
// *copied when it was.
HostError copyIfMissing(const QString &system, const QString &testName, const QString &source, bool *copied)
{
    bool isPresent = false;
    *copied = false;
    if (const HostError e = present(system + testName, &isPresent))
        return e;
    if (isPresent)
        return HostError::ok();
    if (const HostError e = copyFile(source, system + source))
        return e;
    *copied = true;
    return HostError::ok();
}

// "c:\program files" itself is never made.
HostError makeProgramFolder()
{
    return inOrder({
        [] { return makeFolderIfMissing(kVarnholtFolder); },
        [] { return makeFolderIfMissing(kInstallFolder); },
    });
}

// The editor and its readme, over any earlier copies.
HostError copyProgramFiles()
{
    return inOrder({
        [] { return copyFile(EditorFileName(), kInstallFolder + QLatin1Char('\\') + EditorFileName()); },
        [] {
            return copyFile(QStringLiteral("readme.txt"), kInstallFolder + QStringLiteral("\\readme.txt"));
        },
    });
}

// A control that is present is neither copied nor registered.
HostError installControls(Form1 &form, const QString &system)
{
    for (const Control &control : kControls) {
        const QString source = QString::fromLatin1(control.source);
        bool copied = false;
        if (const HostError e = copyIfMissing(system, QString::fromLatin1(control.testName), source, &copied))
            return e;
        if (copied)
            form.Register(source);
    }
    return HostError::ok();
}

// After the controls, so their registrations may start before the tool is
// there.
HostError installRegistrationTool(const QString &system)
{
    const QString tool = RegistrationToolName();
    bool copied = false;
    return copyIfMissing(system, tool, tool, &copied);
}

// The shortcut file is needed only when it is asked for.
HostError offerShortcut(const Form1 &form)
{
    if (!answered(
            host::MsgBox(ShortcutQuestion(), host::MsgButtons::YesNo, host::MsgIcon::None, SetupTitle()),
            host::AnswerYes))
        return HostError::ok();
    return copyFile(QStringLiteral("scrivlet.lnk"),
        form.WindowsFolder + QStringLiteral("\\Start Menu\\Programs\\Scrivlet.lnk"));
}

} // namespace

QString InstallQuestion()
{
    return QStringLiteral("Would you like to install Scrivlet to 'c:\\Program Files\\Varnholt\\Scrivlet'?")
        + QChar(13)
        + QStringLiteral("(Note: Choosing No will cause you to exit setup. You can easily move the files "
                         "without fouling up the program operation later.)");
}

QString WindowsFolderPrompt()
{
    return QStringLiteral("Please input the directory that Windows 95 resides in") + QChar(10)
        + QStringLiteral("Example: c:\\windows");
}

QString ShortcutQuestion()
{
    return QStringLiteral("Would you like to place a shortcut to Scrivlet in your Start Menu?");
}

QString SetupTitle()
{
    return QStringLiteral("Scrivlet Setup");
}

HostError RunSetup(Form1 &form)
{
    // The backdrop stays up behind every question.
    host::setDialogOwner(&form);
    form.show();

    // No ends the run before anything has changed.
    if (answered(host::MsgBox(InstallQuestion(), host::MsgButtons::YesNo, host::MsgIcon::None, SetupTitle()),
            host::AnswerNo))
        return HostError::ok();

    if (const HostError e = inOrder({
            [&] { return chooseWindowsFolder(form); },
            [] { return makeProgramFolder(); },
            [] { return copyProgramFiles(); },
            [&] { return installControls(form, form.WindowsFolder + QStringLiteral("\\system\\")); },
            [&] { return installRegistrationTool(form.WindowsFolder + QStringLiteral("\\system\\")); },
            [&] { return offerShortcut(form); },
        }))
        return e;

    // OK, the only answer this box has, ends the run.
    host::MsgBox(QStringLiteral("Setup is complete"), host::MsgButtons::OkOnly, host::MsgIcon::Information,
        SetupTitle());
    return HostError::ok();
}

void ReportRunTimeError(const host::HostError &error)
{
    host::MsgBox(
        QStringLiteral("Run-time error '%1':\n\n%2").arg(QString::number(error.number), error.description),
        host::MsgButtons::OkOnly, host::MsgIcon::Exclamation, SetupTitle());
}

int SetupMain(Form1 &form)
{
    const host::HostError error = RunSetup(form);
    if (!error.failed())
        return 0;
    ReportRunTimeError(error);
    return 1;
}

} // namespace setup
