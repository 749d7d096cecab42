// Starting programs.
#pragma once

#include "host/base/errors.h"

#include <QString>
#include <QStringList>

namespace host {

// The running program's folder and its file name without extension.
QString programFolder();
QString programBaseName();
// A program's file name on this platform: base followed by ".exe" on
// Windows, base alone elsewhere.
QString programFileName(const QString &base);

// Starts program as a process of its own, not waited for. environment
// holds NAME=value entries added to this process's own.
HostError StartProgram(const QString &program, const QStringList &arguments = {},
    const QString &workingFolder = QString(), const QStringList &environment = {});

} // namespace host
