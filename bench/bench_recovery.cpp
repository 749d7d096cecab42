// The cost of the recovery copy while typing on a large document, in the
// real window. Run with QT_QPA_PLATFORM=offscreen.
//
//   type_at_end_50MB_with_recovery median time of one key at the end, the copy kept,
//                            against the same without a window keeping a copy
//   recovery_max_stall_50MB  the longest gap between 1 ms timer ticks on the
//                            window's thread while typing, against a 16 ms frame
//                            (and the same for the bare surface, for comparison)
//   real_open_50MB_rss/_peak resident and peak memory after opening 50 MB in the
//                            window with its keeper, unedited, less an empty
//                            window's, against the file's size; then the same
//                            after one typed key (..._key_rss/_peak)
//   first_key_50MB_stall     the longest gap between ticks in the second from
//                            the first key after that open, against a frame
//   recovery_loss_slow_disk  keys no copy holds after a kill -9, of 200 typed at
//                            20 a second into a window whose every fsync takes
//                            3 s (strace injects the delay), against those typed
#include "benchsupport.h"

#include "host/controls/richtextbox.h"
#include "host/files/recoverycopy.h"
#include "shell/document.h"
#include "shell/frmsdi.h"
#include "shell/recoverykeeper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <csignal>

#include <unistd.h>

namespace {

using bench::kMB;
using bench::report;
using bench::show;

void typeKey(host::RichTextBox &box)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(&box, &press);
    QCoreApplication::sendEvent(&box, &release);
}

// Median time of one key at the end of the text, painted.
double medianKey(host::RichTextBox &box, int keys)
{
    box.SetSelStart(box.TextLength());
    show(box);
    std::vector<double> times;
    for (int i = 0; i < keys; ++i) {
        QElapsedTimer t;
        t.start();
        typeKey(box);
        show(box);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + keys / 2, times.end());
    return times[std::size_t(keys / 2)];
}

// Types a key every 10 ms (most keys, when given) for the given time while
// a 1 ms timer ticks; the longest time between two ticks.
double longestStall(host::RichTextBox &box, int milliseconds, int most = -1)
{
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QTimer keys;
    keys.setInterval(10);
    int typed = 0;
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (most >= 0 && typed >= most)
            return;
        ++typed;
        typeKey(box);
        box.repaint();
    });
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    clock.start();
    tick.start();
    keys.start();
    loop.exec();
    return double(longest) / 1e6;
}

void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Resident memory now, and the peak since the last resetPeak.
qint64 resident()
{
    return bench::statusBytes("VmRSS");
}
qint64 peak()
{
    return bench::statusBytes("VmHWM");
}
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The window typed into under a slow disk: prints its process id, then a
// line after each key; waits to be killed.
int typeSlowly(int keys, const QString &path)
{
    shell::FrmSdi w;
    w.show();
    shell::ReadDocumentFile(w, path);
    std::printf("%d\n", int(::getpid()));
    std::fflush(stdout);
    for (int i = 0; i < keys; ++i) {
        settle(50);
        typeKey(*w.txtNote);
        std::printf("%d\n", i + 1);
        std::fflush(stdout);
    }
    for (;;)
        ::pause();
}

// The keys of typeSlowly, run under strace with every fsync held 3 s, that
// no copy holds after a kill; -1 when it cannot be run here.
int lostOnSlowDisk(const QString &self, int keys, const QString &path)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return -1;
    QProcess child;
    child.start(strace,
        { QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
            QStringLiteral("trace=fsync,fdatasync"), QStringLiteral("-e"),
            QStringLiteral("inject=fsync,fdatasync:delay_enter=3000000"), self,
            QStringLiteral("--type-slowly"), QString::number(keys), path });
    if (!child.waitForStarted())
        return -1;
    QByteArray out;
    qint64 pid = 0;
    int typed = 0;
    while (typed < keys && child.waitForReadyRead(30000)) {
        out += child.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        pid = lines.at(0).toLongLong();
        typed = lines.size() >= 3 ? lines.at(lines.size() - 2).toInt() : 0;
    }
    if (pid <= 0 || typed < keys) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    ::kill(pid_t(pid), SIGKILL);
    child.waitForFinished(30000);
    qsizetype held = 0;
    for (host::RecoveryCopy &copy : host::takeRecoveryCopies()) {
        held = std::max(held, copy.text().count('x'));
        copy.remove();
    }
    return keys - int(held);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && QByteArrayView(argv[1]) == "--type-slowly") {
        // In the folders of the run that started it.
        QApplication app(argc, argv);
        return typeSlowly(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    // The run's own settings and recovery folder.
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        qputenv(name, QFile::encodeName(folder.path() + QLatin1Char('/') + QLatin1String(name)));
    QApplication app(argc, argv);

    const QString path = folder.path() + QStringLiteral("/doc_50MB.txt");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bench::documentText(50 * kMB)) < 0)
            return 1;
    }

    const double fileBytes = double(QFileInfo(path).size());
    {
        // Memory as a user sees it: the window with its keeper, opened on
        // the file, then one key typed.
        shell::FrmSdi w;
        w.show();
        show(*w.txtNote);
        const qint64 empty = resident();
        resetPeak();
        shell::ReadDocumentFile(w, path);
        show(*w.txtNote);
        settle(200);
        const qint64 openRss = resident() - empty;
        const qint64 openPeak = peak() - empty;
        w.txtNote->SetSelStart(w.txtNote->TextLength() / 2);
        const double firstStall = longestStall(*w.txtNote, 1000, 1);
        w.recovery->Writer().flush();
        settle(200);
        const qint64 keyRss = resident() - empty;
        const qint64 keyPeak = peak() - empty;
        report("real_open_50MB_rss", openRss / fileBytes, "x", "file", 1.0);
        report("real_open_50MB_peak", openPeak / fileBytes, "x", "file", 1.0);
        report("real_open_50MB_key_rss", keyRss / fileBytes, "x", "file", 1.0);
        report("real_open_50MB_key_peak", keyPeak / fileBytes, "x", "file", 1.0);
        report("first_key_50MB_stall", firstStall, "ms", "frame", 16.0);
        w.state.Modified = false;
        w.close();
    }

    // Without a copy: a bare surface holding the same text.
    double without = 0;
    double stallWithout = 0;
    {
        host::RichTextBox box;
        box.resize(800, 600);
        box.show();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        box.SetTextBytes(f.readAll());
        show(box);
        stallWithout = longestStall(box, 3000);
        without = medianKey(box, 101);
    }

    shell::FrmSdi w;
    w.show();
    shell::ReadDocumentFile(w, path);
    show(*w.txtNote);
    // The first key makes the document modified: the whole copy is written
    // while the rest are typed.
    const double stall = longestStall(*w.txtNote, 3000);
    const double typed = medianKey(*w.txtNote, 101);
    w.recovery->Writer().flush();
    if (w.recovery->Writer().copyPath().isEmpty()) {
        std::fprintf(stderr, "no recovery copy was kept\n");
        return 1;
    }
    report("type_at_end_50MB_with_recovery", typed, "ms", "without_recovery", without);
    report("recovery_max_stall_50MB", stall, "ms", "frame", 16.0);
    // What typing itself costs the window's thread, with no copy kept.
    report("max_stall_50MB_without_recovery", stallWithout, "ms", "frame", 16.0);
    w.state.Modified = false;
    w.close();

    const int keys = 200;
    const QString small = folder.path() + QStringLiteral("/small.txt");
    {
        QFile f(small);
        if (!f.open(QIODevice::WriteOnly) || f.write("typed here:\r\n") < 0)
            return 1;
    }
    const int lost = lostOnSlowDisk(QCoreApplication::applicationFilePath(), keys, small);
    if (lost >= 0)
        report("recovery_loss_slow_disk", lost, "keys", "typed", keys);
    else
        std::fprintf(stderr, "recovery_loss_slow_disk: strace cannot run here\n");
    return 0;
}
