/*
 * Holds the state behind three linked lists: the drives, the subfolders of one folder, and the
 * files of one folder that match a pattern. DirListBox keeps both the drive path it shows and the
 * host folder that was read for it, with the folders it came down through on a stack, so going
 * back up needs no new read. FileListBox can follow a DirListBox and take over its files instead
 * of reading the folder again. A path that cannot be resolved or read leaves the earlier path and
 * entries in place.
 */
#include "host/files/listers.h"

#include <QRegularExpression>

#include <algorithm>

namespace host {

namespace {

HostError pathNotFound()
{
    return HostError::standard(ErrPathNotFound);
}

// Expects the form normalised gives: "c:\" is a root, while "c:" and "c:/" are not.
bool isDriveRoot(const QString &path)
{
    return path.size() == 3 && isDrivePath(path) && path.at(2) == QLatin1Char('\\');
}

// A drive path as the listers keep it: backslashes, a drive root with its
// trailing "\", any other folder without one.
QString normalised(const QString &text)
{
    QString path = text;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (path.size() == 2)
        path += QLatin1Char('\\');
    // Stops at three characters so that a root keeps its backslash: "c:/docs//" becomes "c:\docs",
    // but "c:\\" becomes "c:\".
    while (path.size() > 3 && path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path;
}

QString joined(const QString &hostFolder, const QString &name)
{
    // The host root already ends with a slash: "/" and "etc" give "/etc", not "//etc".
    return hostFolder.endsWith(QLatin1Char('/')) ? hostFolder + name : hostFolder + QLatin1Char('/') + name;
}

} // namespace

DriveListBox::DriveListBox()
    : drives_(drives())
{
    // When the current drive is not in the map, driveIndex gives -1 and the first entry is
    // selected.
    selected_ = std::max(0, driveIndex(drives_, currentDrive()));
}

// Reads the drives afresh as well as counting them, so the indexes List takes may shift with this
// call. The selection is carried over by letter: with c and e listed and e selected, a new d moves
// the selection from 1 to 2. A selected drive that has gone falls back to the first.
int DriveListBox::ListCount()
{
    const QChar selected = drives_.value(selected_).letter;
    drives_ = drives(true);
    selected_ = std::max(0, driveIndex(drives_, selected));
    return int(drives_.size());
}

QString DriveListBox::List(int i) const
{
    return i >= 0 && i < drives_.size() ? drives_.at(i).entry() : QString();
}

QString DriveListBox::Drive() const
{
    return List(selected_);
}

HostError DriveListBox::SetDrive(const QString &text)
{
    // Only the first character counts, so a whole entry such as "d: [/media/usb]" can be passed
    // back in.
    const QChar letter = text.isEmpty() ? QChar() : text.at(0).toLower();
    const int found = driveIndex(drives_, letter);
    if (found < 0 || !folderExists(drives_.at(found).folder))
        return deviceUnavailable();
    selected_ = found;
    return HostError::ok();
}

HostError DirListBox::SetPath(const QString &text)
{
    // Counted before anything can fail, while readAtMove_ follows only after a good read. After a
    // failed move from count 4, moves_ is 5 and readAtMove_ is still 4.
    ++moves_;
    QString target;
    QString host;
    const qsizetype listed = path_.isEmpty() ? -1 : childIndex(text);
    if (text == QLatin1String("..")) {
        if (path_.isEmpty())
            return pathNotFound();
        if (isDriveRoot(path_)) {
            // A root has no parent, so ".." reads the same folder again.
            target = path_;
            host = hostPath_;
        } else {
            // "c:\docs\sub" becomes "c:\docs", and "c:\docs" becomes "c:", which needs its
            // backslash back to be a root.
            target = path_.left(path_.lastIndexOf(QLatin1Char('\\')));
            if (target.size() == 2)
                target += QLatin1Char('\\');
            // The folder this walk came down from is the parent, also when
            // the name left holds a "\" of its own; its read stands.
            if (!above_.empty()) {
                Level up = std::move(above_.back());
                above_.pop_back();
                path_ = std::move(up.path);
                hostPath_ = std::move(up.hostPath);
                entries_ = std::move(up.entries);
                readAtMove_ = moves_;
                return HostError::ok();
            }
            // The host folder was found name by name, so its parent is the
            // parent's host folder.
            const qsizetype slash = hostPath_.lastIndexOf(QLatin1Char('/'));
            host = slash <= 0 ? QStringLiteral("/") : hostPath_.left(slash);
            // A drive root's host folder is taken from the drive map rather than from the cut host
            // path.
            if (isDriveRoot(target) && toHostPath(target, &host))
                return deviceUnavailable();
        }
    } else if (listed >= 0) {
        // A subfolder just listed: its host name is known as spelled.
        target = text;
        host = joined(hostPath_, entries_.folders.at(listed));
    } else {
        if (!isDrivePath(text))
            return pathNotFound();
        target = normalised(text);
        if (HostError e = toHostPath(target, &host))
            return e;
    }
    FolderEntries read;
    if (HostError e = readFolder(host, &read))
        return e;
    // The old level is moved away only now, after the read succeeded and after host was built from
    // its entries. A jump to an unrelated path empties the stack, since its levels are no longer
    // parents of the new folder.
    if (listed >= 0)
        above_.push_back({ std::move(path_), std::move(hostPath_), std::move(entries_) });
    else if (text != QLatin1String(".."))
        above_.clear();
    path_ = target;
    hostPath_ = host;
    entries_ = std::move(read);
    readAtMove_ = moves_;
    return HostError::ok();
}

// Shows text as the path but reads hostFolder, without checking that one maps to the other. The
// stack is emptied, so a later ".." works out the parent from these two paths.
HostError DirListBox::SetPathAt(const QString &text, const QString &hostFolder)
{
    ++moves_;
    if (!isDrivePath(text))
        return pathNotFound();
    FolderEntries read;
    if (HostError e = readFolder(hostFolder, &read))
        return e;
    above_.clear();
    path_ = normalised(text);
    hostPath_ = hostFolder;
    entries_ = std::move(read);
    readAtMove_ = moves_;
    return HostError::ok();
}

QString DirListBox::HostPathOf(int i) const
{
    return i >= 0 && i < entries_.folders.size() ? joined(hostPath_, entries_.folders.at(i)) : QString();
}

qsizetype DirListBox::childIndex(const QString &text) const
{
    // For "c:\docs" the name starts at 8, for "c:\" at 3. The separator test keeps "c:\docs2" from
    // passing as a child of "c:\docs".
    const qsizetype prefix = isDriveRoot(path_) ? path_.size() : path_.size() + 1;
    if (text.size() <= prefix || !text.startsWith(path_)
        || (!isDriveRoot(path_) && text.at(path_.size()) != QLatin1Char('\\')))
        return -1;
    // The list is sorted by nameLess.
    const QStringView name = QStringView(text).mid(prefix);
    const QStringList &folders = entries_.folders;
    const auto it = std::lower_bound(folders.cbegin(), folders.cend(), name,
        [](const QString &a, QStringView b) { return nameLess(a, b); });
    // lower_bound gives the first folder not less than name, which may be a different one. A name
    // in another case is not taken here, and SetPath then resolves it through toHostPath.
    return it != folders.cend() && *it == name ? it - folders.cbegin() : -1;
}

QString DirListBox::List(int i) const
{
    if (i < 0 || i >= entries_.folders.size())
        return QString();
    return isDriveRoot(path_) ? path_ + entries_.folders.at(i)
                              : path_ + QLatin1Char('\\') + entries_.folders.at(i);
}

HostError FileListBox::SetPath(const QString &text)
{
    if (!isDrivePath(text))
        return pathNotFound();
    const QString target = normalised(text);
    const bool followedStill = follows_ && follows_->freshRead();
    // Nothing has moved since this list was filled, so both the read and the filtering are spared.
    if (followedStill && read_ && target == path_ && readAtMove_ == follows_->moves())
        return HostError::ok();
    QString host;
    // Takes the host folder along with the files, so that HostPathOf joins names to the folder
    // they were read from.
    if (followedStill && target == follows_->Path()) {
        host = follows_->hostPath();
        files_ = follows_->entries().files;
    } else {
        if (HostError e = toHostPath(target, &host))
            return e;
        FolderEntries read;
        if (HostError e = readFolder(host, &read))
            return e;
        files_ = std::move(read.files);
    }
    path_ = target;
    hostPath_ = host;
    read_ = true;
    // The 0 is never compared: the early return above needs a followed list.
    readAtMove_ = follows_ ? follows_->moves() : 0;
    filter();
    return HostError::ok();
}

QString FileListBox::HostPathOf(int i) const
{
    return i >= 0 && i < listed_.size() ? joined(hostPath_, listed_.at(i)) : QString();
}

HostError FileListBox::SetFileName(const QString &pattern)
{
    pattern_ = pattern;
    filter();
    return HostError::ok();
}

// Works from files_ alone, so changing the pattern reads no folder, and the sorted order is kept.
void FileListBox::filter()
{
    listed_.clear();
    // "*.*" means every file, also a name without a dot such as "Makefile", which the glob below
    // would leave out.
    if (pattern_ == QLatin1String("*") || pattern_ == QLatin1String("*.*")) {
        listed_ = files_;
        return;
    }
    if (pattern_.startsWith(QLatin1String("*.")) && !pattern_.mid(2).contains(QLatin1Char('*'))
        && !pattern_.mid(2).contains(QLatin1Char('?'))) {
        const QString ext = QLatin1Char('.') + pattern_.mid(2);
        // "*.htm" takes "a.html" too, but "*.html" does not take "a.htm".
        const bool html = ext.compare(QLatin1String(".htm"), Qt::CaseInsensitive) == 0;
        for (const QString &name : files_) {
            if (name.endsWith(ext, Qt::CaseInsensitive)
                || (html && name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)))
                listed_.append(name);
        }
        return;
    }
    // The expression is anchored at both ends: "a?.txt" takes "AB.txt" but not "xab.txt".
    const QRegularExpression glob(
        QRegularExpression::wildcardToRegularExpression(pattern_), QRegularExpression::CaseInsensitiveOption);
    for (const QString &name : files_) {
        if (glob.match(name).hasMatch())
            listed_.append(name);
    }
}

} // namespace host
