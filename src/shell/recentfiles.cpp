#include "recentfiles.h"

#include "document.h"
#include "frmsdi.h"

#include "host/dialogs/hostui.h"
#include "host/files/names.h"
#include "host/files/settingsstore.h"

#include <QAction>

namespace shell {

namespace {
const QString kRecentFiles = QStringLiteral("Recent Files");

QString recentKey(int n)
{
    return QStringLiteral("RecentFile") + QString::number(n);
}

// The item keeps the path exactly; its text shows it readably, and a menu
// text takes '&' as a mnemonic mark, so that is doubled to show as itself.
void setCaption(QAction *item, const QString &path)
{
    item->setData(path);
    item->setText(host::displayName(path).replace(QLatin1Char('&'), QLatin1String("&&")));
}
} // namespace

QString RecentFileCaption(const FrmSdi &w, int k)
{
    const QAction *item = w.mnuRecentFile[k];
    if (item->data().isValid())
        return item->data().toString();
    return item->text().replace(QLatin1String("&&"), QLatin1String("&"));
}

void NoteRecentFile(FrmSdi &w, const QString &path)
{
    if (!IsRecentFile(w, path))
        PushRecentFile(path);
    LoadRecentFilesMenu(w);
}

bool IsRecentFile(const FrmSdi &w, const QString &path)
{
    // The menu's captions, not the store, are the list already noted.
    for (int i = 1; i <= 4; ++i)
        if (RecentFileCaption(w, i) == path)
            return true;
    return false;
}

void PushRecentFile(const QString &path)
{
    // Read, shift and write in one locked transaction, so that instances
    // noting files at once neither lose nor repeat each other's entries.
    const host::HostError e = host::settings().UpdateSettings(kRecentFiles, [&path](const auto &current) {
        const auto value = [&current](int n) {
            for (const host::SettingEntry &entry : current)
                if (entry.first == recentKey(n))
                    return entry.second;
            return QString();
        };
        QList<host::SettingEntry> shifted;
        for (int n = 3; n >= 1; --n) {
            const QString v = value(n);
            if (!v.isEmpty())
                shifted.append({ recentKey(n + 1), v });
        }
        shifted.append({ recentKey(1), path });
        return shifted;
    });
    if (e)
        host::MsgBox(QStringLiteral("Scrivlet cannot store the recent files.\r\n") + e.description,
            host::MsgButtons::OkOnly, host::MsgIcon::Exclamation);
}

void LoadRecentFilesMenu(FrmSdi &w)
{
    host::SettingsStore &store = host::settings();
    if (store.GetSetting(kRecentFiles, recentKey(1)).isEmpty())
        return;
    const QList<host::SettingEntry> entries = store.GetAllSettings(kRecentFiles);
    // The menu has five slots; entries beyond them, which only an outside
    // change of the store can make, are ignored.
    const qsizetype count = std::min<qsizetype>(entries.size(), 5);
    for (qsizetype i = 0; i < count; ++i) {
        w.mnuRecentFile[0]->setVisible(true);
        setCaption(w.mnuRecentFile[i + 1], entries.at(i).second);
        w.mnuRecentFile[i + 1]->setVisible(true);
    }
}

void OpenRecentFile(FrmSdi &w, int k)
{
    if (!MayReplaceText(w))
        return;
    ReadDocumentFile(w, RecentFileCaption(w, k));
    LoadRecentFilesMenu(w);
}

} // namespace shell
