/*
 * Points the XDG folders at temporary ones, and reads and writes test files in two ways: through
 * Qt for ordinary names, and through POSIX calls for names given as raw bytes. A failed write ends
 * the program through qFatal, while a failed open for reading returns a value the test can
 * compare. The environment is set in the constructor, so the object has to exist before the code
 * under test looks up its folders.
 */
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

TestEnv::TestEnv()
{
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache_.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", state_.path().toLocal8Bit());
}

// Qt's temporary folders cannot remove names that are not UTF-8, so the
// scratch folder is emptied here first.
TestEnv::~TestEnv()
{
    const QByteArray root = nativeScratch();
    ::nftw(
        root.constData(),
        [](const char *path, const struct stat *, int, FTW *at) {
            // Level 0 is the scratch folder itself, left for QTemporaryDir to remove. FTW_DEPTH
            // visits contents before their folder, so each folder is empty when its turn comes,
            // and FTW_PHYS keeps links from being followed. Returning 0 continues the walk even if
            // a removal fails.
            return at->level > 0 ? (::remove(path), 0) : 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

QByteArray TestEnv::nativeScratch() const
{
    return QFile::encodeName(scratch_.path());
}

void TestEnv::writeBytesAt(const QByteArray &nativePath, const QByteArray &bytes)
{
    // For /tmp/x/f this makes /tmp, then /tmp/x; the search starts at 1 to skip the leading slash.
    // Results are ignored because existing folders fail too.
    for (qsizetype slash = nativePath.indexOf('/', 1); slash > 0; slash = nativePath.indexOf('/', slash + 1))
        ::mkdir(nativePath.left(slash).constData(), 0755);
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size()))
        qFatal("cannot write %s", nativePath.constData());
    ::close(fd);
}

QByteArray TestEnv::readBytesAt(const QByteArray &nativePath)
{
    const int fd = ::open(nativePath.constData(), O_RDONLY);
    // Tells a missing file from an empty one, which readFile does not.
    if (fd < 0)
        return "<missing>";
    QByteArray out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fd);
    return out;
}

QString TestEnv::settingsFile() const
{
    return config_.path() + QStringLiteral("/Scrivlet/Scrivlet.ini");
}

QString TestEnv::scratch(const QString &name) const
{
    return name.isEmpty() ? scratch_.path() : scratch_.filePath(name);
}

QString TestEnv::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = scratch(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray TestEnv::readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString TestEnv::buildDir()
{
    const QByteArray dir = qgetenv("SCRIVLET_BUILD_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(dir);
}
