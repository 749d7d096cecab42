// The installer's run, top to bottom: the install question, the Windows
// folder, the program folder and its files, the controls and the
// registration tool of the system folder, the Start-menu shortcut.
//
// Every source is a plain relative name, taken from the current folder.
// There is no failure handling: the first step that fails ends the run, and
// the steps done before it stay done.
#pragma once

#include "host/base/errors.h"

#include <QString>

namespace setup {

class Form1;

// The texts of the questions, word for word.
QString InstallQuestion();
QString WindowsFolderPrompt();
QString ShortcutQuestion();
QString SetupTitle(); // "Scrivlet Setup"

// Runs the installer in form; returns the failure that ended it, or no
// error when it ended through No at the first question or OK at the last.
host::HostError RunSetup(Form1 &form);

// The run-time error report: a message box titled "Scrivlet Setup" with
// the error's number and description.
void ReportRunTimeError(const host::HostError &error);

// RunSetup, with the report when a step failed; the program's exit status,
// 0 unless a step failed.
int SetupMain(Form1 &form);

} // namespace setup
