// The per-user settings store: texts addressed by section and key.
//
// Kept as a small INI-style file in the user's configuration folder. Keys of
// a section come back in the order in which they were first stored. Every
// save takes a lock, re-reads the file and replaces it atomically, so several
// instances can save at once without losing each other's keys. A damaged
// file never stops a caller: what cannot be parsed is ignored on reading and
// is gone after the next save. The file is read again only when its size,
// modification time or identity changed; one far larger than any real
// settings is moved aside and the store starts afresh. A folder that is not
// this user's alone (another owner, writable by others) is not used: reads
// give the defaults and saves fail.
#pragma once

#include "host/base/errors.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace host {

using SettingEntry = QPair<QString, QString>;

class SettingsStore {
public:
    // The store of application appName under $XDG_CONFIG_HOME (or ~/.config,
    // also when the variable is relative): <config>/<appName>/<appName>.ini,
    // an absolute path.
    explicit SettingsStore(const QString &appName = QStringLiteral("Scrivlet"));
    // A store kept in the given file, a relative one taken from the current
    // folder now.
    static SettingsStore atPath(const QString &filePath);

    QString filePath() const { return path_; }
    // The folder that holds the file.
    QString Folder() const;
    // Why the folder of the file is not used, or the empty text.
    QString FolderDistrust() const;

    // The stored value, or def when the key (or the whole file) is missing.
    QString GetSetting(const QString &section, const QString &key, const QString &def = QString()) const;
    // All entries of a section, in the order their keys were first stored.
    QList<SettingEntry> GetAllSettings(const QString &section) const;

    HostError SaveSetting(const QString &section, const QString &key, const QString &value);
    // Several values of one section in one transaction, stored in this order.
    HostError SaveSettings(const QString &section, const QList<SettingEntry> &entries);
    // Reads the section and stores the values that update makes of it, in
    // one locked transaction: no other instance saves in between. update
    // must not call the store; an empty result stores nothing.
    using SectionUpdate = std::function<QList<SettingEntry>(const QList<SettingEntry> &current)>;
    HostError UpdateSettings(const QString &section, const SectionUpdate &update);

    // Where a damaged file is moved aside.
    QString damagedPath() const { return path_ + QStringLiteral(".damaged"); }
    // The message about a file moved aside since the last call, or empty.
    QString TakeNotice();

private:
    struct ExplicitPath { };
    struct Cache;
    SettingsStore(ExplicitPath, const QString &filePath);
    QString path_;
    std::shared_ptr<Cache> cache_;
};

// The application's store, created on first use.
SettingsStore &settings();
// Points settings() at another store (tests); the default store when null.
void setSettingsStore(SettingsStore *store);

} // namespace host
