// A separate keeping process for the recovery tests, to be run under a
// tracer that slows the disk down and then killed:
//   recovery_tool type TEXT_BYTES JOURNAL_BYTES COUNT INTERVAL_MS
// keeps a copy of TEXT_BYTES bytes 'a', journals about JOURNAL_BYTES of
// pieces of 1 MiB inserted and removed again (more than the text makes a
// whole copy begin), then types COUNT 'x' at its end, one
// every INTERVAL_MS, printing its process id first and a line after each
// key; then waits to be killed.
#include "host/files/recoverycopy.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6 || args.at(1) != u"type")
        return 2;
    const qint64 textBytes = args.at(2).toLongLong();
    qint64 journalBytes = args.at(3).toLongLong();
    const int count = args.at(4).toInt();
    const int interval = args.at(5).toInt();
    std::printf("%d\n", int(::getpid()));
    std::fflush(stdout);
    host::RecoveryWriter writer;
    writer.load(QByteArray(textBytes, 'a'));
    writer.keep(QStringLiteral("Untitled"), QString());
    writer.flush();
    qint64 size = textBytes;
    for (const QByteArray piece(qint64(1) << 20, 'b'); journalBytes > 0; journalBytes -= 2 * piece.size()) {
        writer.insert(0, piece);
        writer.remove(0, piece.size());
    }
    for (int i = 0; i < count; ++i) {
        QThread::msleep(interval);
        writer.insert(size++, "x");
        std::printf("%d\n", i + 1);
        std::fflush(stdout);
    }
    for (;;)
        ::pause();
}
