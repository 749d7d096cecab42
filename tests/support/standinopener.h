// A stand-in xdg-open for the hand-off tests, first on PATH once it is
// made: it appends each URL it gets, one a line.
#pragma once

#include "testenv.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

struct StandInOpener {
    QTemporaryDir dir;
    QString log = dir.filePath("opened.log");

    StandInOpener()
    {
        const QString script = dir.filePath("xdg-open");
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"" + log.toLocal8Bit() + "\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    }
    QStringList opened() const
    {
        QStringList lines = QString::fromLocal8Bit(TestEnv::readFile(log)).split('\n', Qt::SkipEmptyParts);
        return lines;
    }
};

// The one stand-in of the test program, made at its first use.
inline StandInOpener &opener()
{
    static StandInOpener one;
    return one;
}

// Waits until the stand-in has recorded count URLs in all.
inline QStringList waitOpened(int count)
{
    for (int i = 0; i < 200 && opener().opened().size() < count; ++i)
        QTest::qWait(50);
    return opener().opened();
}
