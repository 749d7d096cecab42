// A second editor process for the recent-files test: starts a main window on
// the given settings file and notes count paths named <prefix><n>; with a
// fourth argument it waits until that file exists before noting, so that
// many noters start together.
#include "host/files/settingsstore.h"
#include "shell/frmsdi.h"
#include "shell/recentfiles.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4 && argc != 5)
        return 2;
    host::SettingsStore store = host::SettingsStore::atPath(QString::fromLocal8Bit(argv[1]));
    host::setSettingsStore(&store);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    shell::FrmSdi w;
    shell::FormLoad(w, QString());
    if (argc == 5) {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        const QString go = QString::fromLocal8Bit(argv[4]);
        QDeadlineTimer deadline(60000);
        while (!QFile::exists(go) && !deadline.hasExpired())
            QThread::msleep(1);
    }
    for (int n = 0; n < count; ++n)
        shell::NoteRecentFile(w, prefix + QString::number(n));
    w.mnuSaveOptions->setChecked(false);
    w.close();
    host::setSettingsStore(nullptr);
    return 0;
}
