// The editor's life: start, close, the saved settings, Restore Default
// Settings and New Window.
#pragma once

#include <QString>
#include <QStringList>

#include <QStringList>
#include <optional>

namespace shell {

class FrmSdi;

// The command line as one text: everything after the program's name.
QString CommandLineText(const QStringList &arguments);
// What the program prints, to standard output, for a command line of exactly
// "--help" (the usage) or "--version" ("Scrivlet 1.0"), instead of opening
// a window; nullopt for any other command line.
std::optional<QString> CommandLineReply(const QStringList &arguments);

// The Load event: applies the settings, shows the window, reads a file named
// on the command line (see host::CommandLinePath for a relative one).
void FormLoad(FrmSdi &w, const QString &commandLine);
// The close question; true keeps the window open. Stores the settings when
// Save Settings on Exit is ticked, whatever the answer.
bool QueryUnload(FrmSdi &w);
void StoreSettings(FrmSdi &w);
void RestoreDefaultSettings(FrmSdi &w);
void NewWindow(FrmSdi &w);

} // namespace shell
