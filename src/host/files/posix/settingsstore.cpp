#include "host/files/settingsstore.h"

#include "host/files/documentfile.h"
#include "host/files/drives.h"
#include "host/files/iniformat.h"
#include "host/files/names.h"
#include "host/files/posix/posixio.h"
#include "host/files/posix/recoveryfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

constexpr int LockTimeoutMs = 5000;
// A save holds the lock for milliseconds; a lock this old belongs to a hung
// process. Dead holders are detected at once by QLockFile.
constexpr int StaleLockMs = 15000;
// Real settings files hold a few hundred bytes; one larger than this is
// damage, and reading it at every start would make every start slow.
constexpr qint64 MaxFileBytes = 1024 * 1024;

using ini::Document;
using ini::Section;

// Unreadable, missing or damaged: whatever parses.
Document readDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ini::parse(file.read(MaxFileBytes));
}

HostError errnoError(int err)
{
    return HostError::fromErrno(err ? err : EIO);
}

HostError distrustError(const QString &folder, const QString &why)
{
    return HostError::make(ErrPermissionDenied,
        QStringLiteral("Scrivlet does not keep its settings in %1: %2.")
            .arg(QDir::toNativeSeparators(folder), why));
}

// Another user who may write the folder could put a link where the file
// goes, so a folder that is not this user's alone is not used.
HostError makeFolder(const QString &folder)
{
    posix::Fd held;
    int err = 0;
    const QString why = posix::distrustReason(posix::holdFolder(encodeName(folder), true, &held, &err));
    if (err)
        return errnoError(err);
    if (!why.isEmpty())
        return distrustError(folder, why);
    return HostError::ok();
}

HostError lockError(const QLockFile &lock, int err)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        // Another instance holds the lock past the timeout.
        return HostError::make(ErrPermissionDenied, HostError::fromErrno(EWOULDBLOCK).description);
    case QLockFile::PermissionError:
        return HostError::fromErrno(err == EROFS ? EROFS : EACCES);
    default:
        return errnoError(err);
    }
}

// A reader sees either the old file or the new one, whole.
HostError replaceFile(const QString &path, const QByteArray &data)
{
    // The new file keeps the old one's permissions, but never locks us out.
    struct stat st;
    const QByteArray native = encodeName(path);
    if (::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0600) != 0600)
        ::chmod(native.constData(), (st.st_mode & 07777) | 0600);
    return writeFileAtomically(path, { QByteArrayView(data) });
}

// QLockFile's own wait sleeps longer and longer between tries, so an instance
// that saves often could keep another out; short, uneven pauses give every
// waiter its turn.
bool acquire(QLockFile &lock)
{
    const QDeadlineTimer deadline(LockTimeoutMs);
    std::minstd_rand pause(std::uint32_t(QCoreApplication::applicationPid())
        ^ std::uint32_t(QDateTime::currentMSecsSinceEpoch()));
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(1 + pause() % 8);
    }
}

// What tells one version of the file from another: every save replaces the
// file, so a new version has a new identity even when size and time agree.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 device = 0;
    qint64 inode = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

FileStamp stampOf(const QString &path)
{
    struct stat st;
    if (::stat(encodeName(path).constData(), &st) != 0)
        return {};
    return { true, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
        qint64(st.st_dev), qint64(st.st_ino) };
}

std::atomic<SettingsStore *> storeOverride { nullptr };

} // namespace

struct SettingsStore::Cache {
    std::mutex mutex;
    bool valid = false;
    FileStamp stamp;
    Document doc;
    QString notice;

    // The parsed file, read again only when it has changed. A file far
    // larger than any real settings is moved aside, under the lock, so that
    // this and every later start begin afresh instead of reading it.
    const Document &document(const QString &path, const QString &damaged, bool locked)
    {
        if (!folderDistrust(QFileInfo(path).absolutePath()).isEmpty()) {
            valid = false;
            doc = Document();
            return doc;
        }
        FileStamp now = stampOf(path);
        if (valid && now == stamp)
            return doc;
        if (now.size > MaxFileBytes && moveAside(path, damaged, locked))
            now = stampOf(path);
        stamp = now;
        doc = now.exists ? readDocument(path) : Document();
        valid = true;
        return doc;
    }

    bool moveAside(const QString &path, const QString &damaged, bool locked)
    {
        QLockFile lock(path + QLatin1String(".lock"));
        lock.setStaleLockTime(StaleLockMs);
        if (!locked && !acquire(lock))
            return false;
        // Another instance may have moved it meanwhile.
        if (stampOf(path).size <= MaxFileBytes)
            return false;
        if (std::rename(encodeName(path).constData(), encodeName(damaged).constData()) != 0)
            return false;
        notice = QStringLiteral("The settings file %1 was damaged and has been moved aside as %2.\r\n"
                                "Scrivlet starts with its default settings.")
                     .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(damaged));
        return true;
    }
};

SettingsStore::SettingsStore(const QString &appName)
    : path_(decodeName(posix::xdgFolder("XDG_CONFIG_HOME", "/.config")) + u'/' + appName + u'/' + appName
        + QLatin1String(".ini"))
    , cache_(std::make_shared<Cache>())
{
}

// Absolute from the start, so that a later change of folder does not move it.
SettingsStore::SettingsStore(ExplicitPath, const QString &filePath)
    : path_(filePath.startsWith(u'/') ? filePath : currentFolder() + u'/' + filePath)
    , cache_(std::make_shared<Cache>())
{
}

SettingsStore SettingsStore::atPath(const QString &filePath)
{
    return SettingsStore(ExplicitPath {}, filePath);
}

QString SettingsStore::GetSetting(const QString &section, const QString &key, const QString &def) const
{
    const std::lock_guard guard(cache_->mutex);
    const Section *s = cache_->document(path_, damagedPath(), false).find(section);
    if (!s)
        return def;
    const auto it = s->index.constFind(key);
    return it == s->index.constEnd() ? def : s->entries[*it].second;
}

QList<SettingEntry> SettingsStore::GetAllSettings(const QString &section) const
{
    const std::lock_guard guard(cache_->mutex);
    const Section *s = cache_->document(path_, damagedPath(), false).find(section);
    return s ? s->entries : QList<SettingEntry>();
}

QString SettingsStore::Folder() const
{
    return QFileInfo(path_).absolutePath();
}

QString SettingsStore::FolderDistrust() const
{
    return folderDistrust(Folder());
}

QString SettingsStore::TakeNotice()
{
    const std::lock_guard guard(cache_->mutex);
    return std::exchange(cache_->notice, QString());
}

HostError SettingsStore::SaveSetting(const QString &section, const QString &key, const QString &value)
{
    return SaveSettings(section, { { key, value } });
}

namespace {

bool keysValid(const QList<SettingEntry> &entries)
{
    return std::none_of(
        entries.begin(), entries.end(), [](const SettingEntry &e) { return e.first.isEmpty(); });
}
} // namespace

HostError SettingsStore::SaveSettings(const QString &section, const QList<SettingEntry> &entries)
{
    if (section.isEmpty() || path_.isEmpty() || !keysValid(entries))
        return HostError::standard(ErrInvalidCall);
    if (entries.isEmpty())
        return HostError::ok();
    return UpdateSettings(section, [&entries](const QList<SettingEntry> &) { return entries; });
}

HostError SettingsStore::UpdateSettings(const QString &section, const SectionUpdate &update)
{
    if (section.isEmpty() || path_.isEmpty())
        return HostError::standard(ErrInvalidCall);

    if (HostError e = makeFolder(QFileInfo(path_).absolutePath()))
        return e;

    const std::lock_guard guard(cache_->mutex);
    QLockFile lock(path_ + QLatin1String(".lock"));
    lock.setStaleLockTime(StaleLockMs);
    errno = 0;
    if (!acquire(lock))
        return lockError(lock, errno);

    // Read under the lock: another instance may have saved meanwhile.
    Document doc = cache_->document(path_, damagedPath(), true);
    Section &target = doc.sections[doc.obtain(section)];
    const QList<SettingEntry> entries = update(target.entries);
    if (!keysValid(entries))
        return HostError::standard(ErrInvalidCall);
    if (entries.isEmpty())
        return HostError::ok();
    for (const SettingEntry &e : entries)
        target.set(e.first, e.second);
    if (HostError e = replaceFile(path_, ini::serialize(doc))) {
        cache_->valid = false;
        return e;
    }
    // Nobody else can have written since: the lock is still held.
    cache_->doc = std::move(doc);
    cache_->stamp = stampOf(path_);
    cache_->valid = true;
    return HostError::ok();
}

SettingsStore &settings()
{
    if (SettingsStore *store = storeOverride.load())
        return *store;
    static SettingsStore store(QStringLiteral("Scrivlet"));
    return store;
}

void setSettingsStore(SettingsStore *store)
{
    storeOverride.store(store);
}

} // namespace host
