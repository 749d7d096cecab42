#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TestEnv::TestEnv()
{
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache_.path().toLocal8Bit());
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
