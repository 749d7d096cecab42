// The recent-files list of the File menu, kept in the section "Recent Files".
#pragma once

#include <QString>

namespace shell {

class FrmSdi;

void NoteRecentFile(FrmSdi &w, const QString &path);
bool IsRecentFile(const FrmSdi &w, const QString &path);
void PushRecentFile(const QString &path);
void LoadRecentFilesMenu(FrmSdi &w);
// The path that recent-file item k shows.
QString RecentFileCaption(const FrmSdi &w, int k);
// Click of recent-file item k (1 to 5).
void OpenRecentFile(FrmSdi &w, int k);

} // namespace shell
