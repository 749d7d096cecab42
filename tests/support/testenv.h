// A private configuration folder and scratch folder for one test run, so no
// test touches a real user's settings.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestEnv {
public:
    TestEnv(); // sets XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_STATE_HOME to fresh folders
    ~TestEnv();
    QString configHome() const { return config_.path(); }
    QString cacheHome() const { return cache_.path(); }
    QString stateHome() const { return state_.path(); }
    QString settingsFile() const; // <config>/Scrivlet/Scrivlet.ini
    QString scratch(const QString &name = QString()) const;
    // Writes bytes to a scratch file and returns its path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    static QByteArray readFile(const QString &path);
    // The same by the host's own bytes of a path, for names that are not
    // UTF-8; folders on the way are made. A missing file reads as "<missing>".
    QByteArray nativeScratch() const;
    static void writeBytesAt(const QByteArray &nativePath, const QByteArray &bytes);
    static QByteArray readBytesAt(const QByteArray &nativePath);
    // Folder of the built programs.
    static QString buildDir();

private:
    QTemporaryDir config_;
    QTemporaryDir cache_;
    QTemporaryDir state_;
    QTemporaryDir scratch_;
};
