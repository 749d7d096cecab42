// What the benchmark programs share: the test document, timing and the
// one-line report.
#pragma once

#include "host/controls/richtextbox.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <vector>

namespace bench {

constexpr qint64 kMB = 1024 * 1024;

// Lines of 60 to 80 bytes with CR LF; every tenth holds non-ASCII text.
inline QByteArray documentText(qint64 size)
{
    QByteArray text;
    text.reserve(size + 128);
    const QByteArray words[] = { "lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
        "elit", "sed", "do", "eiusmod", "tempor" };
    const QByteArray wide = QStringLiteral("\u00e9\u6f22 ").toUtf8();
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int line = 0; text.size() < size; ++line) {
        const qsizetype target = 60 + qsizetype(next() % 21);
        const qsizetype start = text.size();
        if (line % 10 == 9)
            text += wide;
        // Whole ASCII words up to the target length, so no character is cut.
        while (text.size() - start < target)
            text += words[next() % std::size(words)] + ' ';
        text.truncate(std::max(start + target, start + wide.size()));
        text += "\r\n";
    }
    return text;
}

// Best of a few runs, in milliseconds.
inline double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// A field of /proc/self/status in bytes (VmHWM: the peak memory), or -1.
inline qint64 statusBytes(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

inline void show(host::RichTextBox &box)
{
    box.repaint();
    QCoreApplication::processEvents();
}

// One typed character at the end of the text, shown, then afterEachKey
// (what a screen reader asks, say): the median of keys, in ms.
inline double typeAtEnd(host::RichTextBox &box, int keys = 21, const std::function<void()> &afterEachKey = {})
{
    box.SetSelStart(box.TextLength());
    show(box);
    std::vector<double> times;
    for (int i = 0; i < keys; ++i) {
        times.push_back(bestOf(1, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(&box, &press);
            QCoreApplication::sendEvent(&box, &release);
            show(box);
            if (afterEachKey)
                afterEachKey();
        }));
    }
    std::nth_element(times.begin(), times.begin() + keys / 2, times.end());
    return times[keys / 2];
}

inline void report(
    const QByteArray &name, double ours, const char *unit, const char *baselineName, double baseline)
{
    std::printf("bench %s: %.3f %s vs %s %.3f %s ratio %.2f\n", name.constData(), ours, unit, baselineName,
        baseline, unit, baseline > 0 ? ours / baseline : 0.0);
    std::fflush(stdout);
}

} // namespace bench
