// Walking a path one name at a time, so that what is checked is what is
// written: each folder on the way is held open, and each symbolic link is
// judged where it lies before it is followed. Only files/posix includes this.
//
// The rule for every path the program writes through: a link that lies in a
// folder that anyone but the user and the folder's owner may write (a sticky
// /tmp, a project folder of a group) is followed only when it belongs to the
// user or to the folder's owner; another user could have put it there.
#pragma once

#include <QByteArray>

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace host::posix {

// A descriptor, closed with it.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : fd_(fd)
    {
    }
    Fd(Fd &&other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Fd &operator=(Fd &&other) noexcept
    {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Where a walk ended: the folder that holds the last name, held open, and
// what that name is.
struct WalkedPath {
    Fd folder; // usable only as the folder of *at calls
    QByteArray folderPath; // absolute, without links
    QByteArray name;
    bool exists = false;
    struct stat st { }; // of name, when it exists

    QByteArray path() const { return beside(name); }
    // The path of another name in the same folder.
    QByteArray beside(const QByteArray &other) const
    {
        return folderPath.endsWith('/') ? folderPath + other : folderPath + '/' + other;
    }
};

enum WalkFlag : int {
    // Links at the last name are followed too (under the rule); a missing
    // file reached through a link of a folder others may write is refused.
    FollowLast = 1,
    // Missing folders on the way are made, private to the user.
    MakeFolders = 2,
};

// Walks the absolute path to the folder of its last name; 0, or the errno
// of the failure: EACCES for a link the rule does not follow (*refused then
// set, when given), EISDIR for a path that names a folder ("/", "x/..",
// "x/"), ENOENT and ENOTDIR for folders on the way that are missing or are
// not folders.
int walkPath(const QByteArray &path, int flags, WalkedPath *out, bool *refused = nullptr);

// The folder that path names, held open: links on the way followed under the
// rule, the folder itself never followed (ELOOP when it is a link). With
// MakeFolders, missing folders are made, the last one too.
int openFolder(const QByteArray &path, int flags, Fd *out, bool *refused = nullptr);

// Makes a new or removed name in the folder held by fd durable; best effort.
void syncFolderAt(int fd);

} // namespace host::posix
