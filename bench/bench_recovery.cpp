// The cost of the recovery copy while typing on a large document, in the
// real window. Run with QT_QPA_PLATFORM=offscreen.
//
//   type_at_end_50MB_with_recovery median time of one key at the end, the copy kept,
//                            against the same without a window keeping a copy
//   recovery_max_stall_50MB  the longest gap between 1 ms timer ticks on the
//                            window's thread while typing, against a 16 ms frame
//                            (and the same for the bare surface, for comparison)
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
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <vector>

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

// Types a key every 10 ms for the given time while a 1 ms timer ticks; the
// longest time between two ticks.
double longestStall(host::RichTextBox &box, int milliseconds)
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
    QObject::connect(&keys, &QTimer::timeout, [&] {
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    return 0;
}
