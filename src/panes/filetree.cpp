#include "filetree.h"

#include "host/controls/pictures.h"
#include "host/controls/units.h"
#include "host/dialogs/hostui.h"
#include "host/files/drives.h"
#include "host/files/names.h"
#include "host/system/busypointer.h"

#include <QSignalBlocker>

#include <utility>

namespace panes {

using host::ErrorTrap;
using host::HostError;

namespace {

constexpr int kF5 = 116;

// The listings in their fixed order, each with the filter item that runs it.
constexpr std::pair<int, const char *> kFilterSequence[] = {
    { 0, "txt" },
    { 1, "htm" },
    { 2, "bat" },
    { 3, "ini" },
    { 3, "inf" },
    { 4, "log" },
    { 5, "reg" },
};

// A node's text is its listing less some leading or trailing characters;
// asking for more than there are cannot form a text.
bool dropFirst(const QString &s, qsizetype n, QString *out)
{
    if (n > s.size())
        return false;
    *out = s.mid(n);
    return true;
}

bool dropLast(const QString &s, qsizetype n, QString *out)
{
    if (n > s.size())
        return false;
    *out = s.left(s.size() - n);
    return true;
}

// Adds the folder that Dir1 lists at index i under Dir1's folder, its text
// the listing less its first skip characters. The node keeps the host
// folder it stands for beside its key.
HostError addListedFolder(FileTree &t, int i, qsizetype skip)
{
    const QString listed = t.Dir1.List(i);
    QString text;
    if (!dropFirst(listed, skip, &text))
        return HostError::standard(host::ErrInvalidCall);
    if (!host::carriesName(text))
        return HostError::ok(); // a name no path can carry is left out
    return t.TreeView3.AddNode(t.Dir1.Path(), host::TreeView::tvwChild, listed, host::displayName(text),
        QStringLiteral("folder"), t.Dir1.HostPathOf(i));
}

// The host path of the node's own file or folder when the node's key would
// name another one (a name holding "\"), otherwise the empty text.
QString ownHostPath(const FileTree &t, const QString &key)
{
    const QString own = t.TreeView3.NodeHostPath(key);
    QString mapped;
    if (own.isEmpty() || (!host::toHostPath(key, &mapped).failed() && mapped == own))
        return QString();
    return own;
}

HostError listFiles(FileTree &t, const QString &dog, bool separator)
{
    const QString folder = t.Dir1.Path();
    if (HostError e = t.File1.SetPath(folder))
        return e;
    if (HostError e = t.File1.SetFileName(QStringLiteral("*.") + dog))
        return e;
    const int count = t.File1.ListCount();
    for (int i = 0; i < count; ++i) {
        const QString name = t.File1.List(i);
        QString text;
        if (!dropLast(name, 4, &text))
            return HostError::standard(host::ErrInvalidCall);
        if (!host::carriesName(name))
            continue; // a name no path can carry is left out
        const QString key = separator ? folder + QLatin1Char('\\') + name : folder + name;
        if (HostError e = t.TreeView3.AddNode(
                folder, host::TreeView::tvwChild, key, host::displayName(text), dog, t.File1.HostPathOf(i)))
            return e;
    }
    return HostError::ok();
}

void runFilters(FileTree &t, ErrorTrap &trap, HostError (*get)(FileTree &, const QString &))
{
    for (const auto &[item, dog] : kFilterSequence) {
        if (t.mnuFileView[item]->isChecked())
            trap.step(get(t, QString::fromLatin1(dog)));
    }
}

} // namespace

void LoadFileTreePictures(host::ImageList &images)
{
    for (const char *key :
        { "reg", "log", "bat", "txt", "drive", "mycomp", "htm", "ini", "inf", "folder", "lt" })
        images.Add(QString::fromLatin1(key), host::picture(QString::fromLatin1(key)));
}

void BuildFileTree(FileTree &t)
{
    ErrorTrap trap;
    host::TreeView::Batch batch(t.TreeView3);
    t.TreeView3.SetImageList(&t.ImageList1);
    trap.step(t.TreeView3.AddNode(QString(), 0, MyComputer, MyComputer, QStringLiteral("mycomp")));
    trap.step(t.TreeView3.SetExpanded(MyComputer, true));
    const int drives = t.Drive1.ListCount();
    for (int d = 0; d < drives; ++d) {
        const QString entry = t.Drive1.List(d);
        const QString root = entry.left(2) + QLatin1Char('\\');
        trap.step(
            t.TreeView3.AddNode(MyComputer, host::TreeView::tvwChild, root, entry, QStringLiteral("drive")));
        // A drive that cannot be entered keeps its node and gets no folders.
        if (!trap.step(t.Dir1.SetPath(root)))
            continue;
        const qsizetype skip = t.Dir1.Path().size();
        const int folders = t.Dir1.ListCount();
        for (int f = 0; f < folders; ++f)
            trap.step(addListedFolder(t, f, skip));
    }
}

void ExpandFileTreeNode(FileTree &t, const QString &key)
{
    ErrorTrap trap;
    const QString own = ownHostPath(t, key);
    const HostError entered = own.isEmpty() ? t.Dir1.SetPath(key) : t.Dir1.SetPathAt(key, own);
    trap.step(entered);
    // Walking from wherever Dir1 stands would read the wrong folder.
    if (entered && entered.number != host::ErrDeviceUnavailable)
        return;
    trap.step(t.Drive1.SetDrive(key.left(2) + QLatin1Char('\\')));
    if (trap.number() == host::ErrDeviceUnavailable) {
        trap.clear();
        t.TreeView3.SetExpanded(key, false);
        return;
    }
    host::BusyPointer busy;
    host::TreeView::Batch batch(t.TreeView3);

    // N's grandchildren, each with its files. A folder that cannot be
    // entered is passed over together with the step back out of it.
    const int children = t.Dir1.ListCount();
    for (int j = 0; j < children; ++j) {
        if (!trap.step(t.Dir1.SetPath(t.Dir1.List(j))))
            continue;
        const int grandchildren = t.Dir1.ListCount();
        for (int i = 0; i < grandchildren; ++i) {
            trap.step(addListedFolder(t, i, t.Dir1.Path().size() + 1));
            if (!trap.step(t.Dir1.SetPath(t.Dir1.List(i))))
                continue;
            runFilters(t, trap, FileGet);
            trap.step(t.Dir1.SetPath(QStringLiteral("..")));
        }
        trap.step(t.Dir1.SetPath(QStringLiteral("..")));
    }

    // A drive's root also shows its own files and those of its folders.
    if (t.Drive1.Drive().left(2) + QLatin1Char('\\') != t.Dir1.Path())
        return;
    runFilters(t, trap, FileGet1);
    const int folders = t.Dir1.ListCount();
    for (int i = 0; i < folders; ++i) {
        if (!trap.step(t.Dir1.SetPath(t.Dir1.List(i))))
            continue;
        trap.step(addListedFolder(t, i, t.Dir1.Path().size() + 1));
        runFilters(t, trap, FileGet);
        trap.step(t.Dir1.SetPath(QStringLiteral("..")));
    }
}

HostError FileGet(FileTree &t, const QString &dog)
{
    return listFiles(t, dog, true);
}

HostError FileGet1(FileTree &t, const QString &dog)
{
    return listFiles(t, dog, false);
}

QPointF FileViewerMenuPlace(const FileTree &t)
{
    return QPointF(60, t.mnuOptionsToolbar.isChecked() ? 735 : 335);
}

void ShowFileViewerMenu(FileTree &t)
{
    t.mnuFileViewer1.popup(
        t.client.mapToGlobal(host::windowUnitsToPixels(FileViewerMenuPlace(t), &t.client)));
}

void FileViewClick(FileTree &t, int index)
{
    if (index == 7) {
        t.TreeView3.ClearNodes();
        for (int i = 0; i < 6; ++i)
            t.mnuFileView[i]->setChecked(false);
        ToggleFileViewerPane(t.panes);
        t.panes.FileTreeBuilt = false;
        ToggleFileViewerPane(t.panes);
        return;
    }
    if (index >= 0 && index < 6)
        t.mnuFileView[index]->setChecked(!t.mnuFileView[index]->isChecked());
}

void FileTreeKeyUp(FileTree &t, int keyCode, int shift)
{
    Q_UNUSED(shift);
    if (keyCode == kF5)
        FileViewClick(t, 7);
}

void FileTreeNodeClick(FileTree &t, const QString &key)
{
    TreeDocument &doc = t.document;
    if (doc.Modified) {
        switch (host::MsgBox(doc.saveQuestion(), host::MsgButtons::YesNoCancel, host::MsgIcon::Question,
            QStringLiteral("Save Dialog"))) {
        case host::AnswerCancel:
            doc.PromptCancelled = true;
            return;
        case host::AnswerYes:
            // Reading over text whose save did not happen would lose it.
            if (!doc.saveDocument())
                return;
            break;
        default:
            break;
        }
    }
    // The node's own file is opened and noted, by its key where that names
    // it and by its host path where the key would name another file.
    const QString own = ownHostPath(t, key);
    const QString path = own.isEmpty() ? key : own;
    doc.readDocumentFile(path);
    doc.noteRecentFile(path);
    t.TreeView3.setFocus();
}

void WireFileTree(FileTree &t, QObject *context)
{
    FileTree *tree = &t;
    QObject::connect(t.panes.fileViewerPane.SoftBttn7, &host::SoftButton::Click, context,
        [tree] { ShowFileViewerMenu(*tree); });
    QObject::connect(&t.TreeView3, &host::TreeView::Expand, context,
        [tree](const QString &key) { ExpandFileTreeNode(*tree, key); });
    QObject::connect(&t.TreeView3, &host::TreeView::NodeClick, context,
        [tree](const QString &key) { FileTreeNodeClick(*tree, key); });
    QObject::connect(&t.TreeView3, &host::TreeView::KeyUp, context,
        [tree](int keyCode, int shift) { FileTreeKeyUp(*tree, keyCode, shift); });
    t.panes.buildFileTree = [tree] { BuildFileTree(*tree); };
}

} // namespace panes
