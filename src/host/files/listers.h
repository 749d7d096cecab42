// The three hidden list controls that the file tree reads the file system
// through: drives, the folders of a current folder, and the files of a
// folder that match a pattern. Paths are drive paths ("c:\home\ann"), mapped
// onto the host by the drive layer.
#pragma once

#include "host/base/errors.h"
#include "host/files/drives.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace host {

class DriveListBox {
public:
    DriveListBox();
    // The number of drives; reading it lists the drives afresh.
    int ListCount();
    // "c: [/]": the letter, a colon, and a label of the lister's own.
    QString List(int i) const;
    // The selected drive's entry.
    QString Drive() const;
    // Selects the drive named by the first letter of text; a letter with no
    // drive, or a drive whose folder is missing, is a device unavailable.
    HostError SetDrive(const QString &text);

private:
    QList<host::Drive> drives_;
    int selected_ = 0;
};

class DirListBox {
public:
    // The current folder, spelled as it was set: a drive root with its
    // trailing "\", any other folder without one.
    QString Path() const { return path_; }
    // Takes a full drive path, a drive root ("c:\" or "c:") or ".." for the
    // parent. The folder is read once here; going back up by ".." into a
    // folder that was left by one of its listed subfolders keeps the read
    // made then. A full path that is not a listed subfolder starts afresh. On failure nothing changes: a
    // drive with no folder gives 68, a missing folder 76, a refused one 70.
    HostError SetPath(const QString &text);
    // Makes the drive path text current with the host folder it stands for
    // given, for a folder whose names the drive layer would read otherwise
    // (a name holding "\").
    HostError SetPathAt(const QString &text, const QString &hostFolder);
    int ListCount() const { return int(entries_.folders.size()); }
    // Full path of subfolder i.
    QString List(int i) const;
    // The host path of subfolder i.
    QString HostPathOf(int i) const;

    // What the last successful read found, for a file list that follows
    // this one; the move count changes with every setting of Path.
    const QString &hostPath() const { return hostPath_; }
    const FolderEntries &entries() const { return entries_; }
    std::uint64_t moves() const { return moves_; }
    // The last setting of Path succeeded, so entries() is what it read.
    bool freshRead() const { return readAtMove_ == moves_ && moves_ != 0; }

private:
    // Index of the subfolder that text names, -1 when it names none.
    qsizetype childIndex(const QString &text) const;

    QString path_;
    QString hostPath_;
    FolderEntries entries_;
    // The folders a walk came down through by their listed subfolders, with
    // their reads: ".." back into one of them does not read it again.
    struct Level {
        QString path;
        QString hostPath;
        FolderEntries entries;
    };
    std::vector<Level> above_;
    std::uint64_t moves_ = 0;
    std::uint64_t readAtMove_ = 0;
};

class FileListBox {
public:
    // A file list that follows dir takes dir's read of a folder when dir
    // stands there and has not moved since; otherwise it reads the folder.
    explicit FileListBox(const DirListBox *follows = nullptr)
        : follows_(follows)
    {
    }

    QString Path() const { return path_; }
    // The folder to list. Setting the same folder again while the followed
    // folder list has not moved keeps the read already made, so several
    // patterns over one folder cost one read.
    HostError SetPath(const QString &text);
    QString FileName() const { return pattern_; }
    // "*." and an extension: files with that extension ("*.htm" also takes
    // ".html"); "*" or "*.*": every file.
    HostError SetFileName(const QString &pattern);
    int ListCount() const { return int(listed_.size()); }
    // Name of file i, without its folder.
    QString List(int i) const { return listed_.value(i); }
    // The host path of file i.
    QString HostPathOf(int i) const;

private:
    void filter();

    const DirListBox *follows_;
    QString path_;
    QString hostPath_;
    QString pattern_ = QStringLiteral("*.*");
    QStringList files_;
    QStringList listed_;
    std::uint64_t readAtMove_ = ~std::uint64_t(0);
    bool read_ = false;
};

} // namespace host
