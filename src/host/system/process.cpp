/*
 * Tells where the running program lies and starts others detached from it. StartProgram first
 * resolves the name to an absolute path, then checks the file and the working folder, so that each
 * of these failures gets its own message before a QProcess is set up.
 */
#include "host/system/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace host {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// Drops the last suffix only: "tool.1.exe" gives "tool.1".
QString programBaseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString programFileName(const QString &base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

HostError StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder,
    const QStringList &environment)
{
    if (program.trimmed().isEmpty())
        return HostError::make(ErrInvalidCall, QStringLiteral("No program was named."));

    // A bare name is looked up on PATH; a path is taken from the current
    // folder, not from the new process's working folder.
    QString resolved;
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo fi(program);
        if (fi.exists())
            resolved = fi.absoluteFilePath();
    } else {
        resolved = QStandardPaths::findExecutable(program);
    }
    if (resolved.isEmpty())
        return HostError::make(ErrFileNotFound, QStringLiteral("Program not found: %1").arg(program));

    // Folders usually carry the execute permission too, so isExecutable() alone would let one
    // through.
    const QFileInfo fi(resolved);
    if (fi.isDir() || !fi.isExecutable())
        return HostError::make(
            ErrInvalidCall, QStringLiteral("%1 is not a program that can be started.").arg(program));
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir())
        return HostError::make(ErrInvalidCall,
            QStringLiteral("Cannot start %1: the folder %2 does not exist.")
                .arg(program, QDir::toNativeSeparators(workingFolder)));

    QProcess process;
    process.setProgram(resolved);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // The new program reads end of file at once instead of sharing this process's input.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!environment.isEmpty()) {
        // The set handed over replaces the inherited one, so it begins as a full copy; an entry
        // whose name is already there overwrites that value.
        QProcessEnvironment added = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : environment) {
            // Split at the first "=": "A=b=c" gives A the value "b=c". Without one, left(-1) is
            // the whole entry, which gets an empty value.
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            added.insert(entry.left(equals), equals < 0 ? QString() : entry.mid(equals + 1));
        }
        process.setProcessEnvironment(added);
    }
    if (!process.startDetached()) {
        const QString reason = process.errorString();
        return HostError::make(ErrInvalidCall,
            reason.isEmpty() || reason == QLatin1String("Unknown error")
                ? QStringLiteral("Cannot start %1.").arg(program)
                : QStringLiteral("Cannot start %1: %2").arg(program, reason));
    }
    return HostError::ok();
}

} // namespace host
