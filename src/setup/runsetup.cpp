#include "runsetup.h"

#include "form1.h"
#include "setuppaths.h"

#include "host/files/fileops.h"
#include "host/dialogs/hostui.h"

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

    // Exactly one of the two folders decides; both or neither ask, and the
    // answer is taken as typed.
    bool found = false;
    bool is = false;
    if (const HostError e = exists(QStringLiteral("c:\\win95"), &is))
        return e;
    if (is) {
        form.WindowsFolder = QStringLiteral("c:\\win95");
        found = true;
    }
    if (const HostError e = exists(QStringLiteral("c:\\windows"), &is))
        return e;
    if (is) {
        form.WindowsFolder = QStringLiteral("c:\\windows");
        found = !found;
    }
    if (!found)
        form.WindowsFolder = host::InputBox(WindowsFolderPrompt(), QStringLiteral("Setup"));
    const QString system = form.WindowsFolder + QStringLiteral("\\system\\");

    // "c:\program files" itself is never made.
    if (const HostError e = exists(kVarnholtFolder, &is))
        return e;
    if (!is) {
        if (const HostError e = makeFolder(kVarnholtFolder))
            return e;
    }
    if (const HostError e = exists(kInstallFolder, &is))
        return e;
    if (!is) {
        if (const HostError e = makeFolder(kInstallFolder))
            return e;
    }

    // The editor and its readme, over any earlier copies.
    if (const HostError e = copyFile(EditorFileName(), kInstallFolder + QLatin1Char('\\') + EditorFileName()))
        return e;
    if (const HostError e
        = copyFile(QStringLiteral("readme.txt"), kInstallFolder + QStringLiteral("\\readme.txt")))
        return e;

    // A control that is present is neither copied nor registered.
    for (const Control &control : kControls) {
        const QString source = QString::fromLatin1(control.source);
        if (const HostError e = present(system + QString::fromLatin1(control.testName), &is))
            return e;
        if (is)
            continue;
        if (const HostError e = copyFile(source, system + source))
            return e;
        form.Register(source);
    }

    // After the controls, so their registrations may start before the
    // tool is there.
    const QString tool = RegistrationToolName();
    if (const HostError e = present(system + tool, &is))
        return e;
    if (!is) {
        if (const HostError e = copyFile(tool, system + tool))
            return e;
    }

    // The shortcut file is needed only when it is asked for.
    if (answered(host::MsgBox(ShortcutQuestion(), host::MsgButtons::YesNo, host::MsgIcon::None, SetupTitle()),
            host::AnswerYes)) {
        if (const HostError e = copyFile(QStringLiteral("scrivlet.lnk"),
                form.WindowsFolder + QStringLiteral("\\Start Menu\\Programs\\Scrivlet.lnk")))
            return e;
    }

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
    if (!error)
        return 0;
    ReportRunTimeError(error);
    return 1;
}

} // namespace setup
