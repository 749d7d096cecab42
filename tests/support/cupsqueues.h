// The queues of the private CUPS scheduler that print_through_cups.sh
// starts, and what they wrote: the PDFs of each queue and the jobs as the
// scheduler received them.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

inline QString queueFolder(const QString &queue)
{
    return qEnvironmentVariable("PDF_OUT") + QLatin1Char('/') + queue;
}

inline QStringList pdfs(const QString &queue)
{
    QStringList found
        = QDir(queueFolder(queue)).entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Time);
    for (QString &f : found)
        f = queueFolder(queue) + QLatin1Char('/') + f;
    return found;
}

inline bool complete(const QString &pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 8)
        return false;
    f.seek(qMax<qint64>(0, f.size() - 32));
    return f.readAll().contains("%%EOF");
}

// The one file that listed() shows beyond those in before, once it is
// complete; empty when none comes in tries tenths of a second, or several do.
template <typename List> inline QString waitNewFile(List listed, const QStringList &before, int tries)
{
    for (int i = 0; i < tries; ++i) {
        QStringList now = listed();
        for (const QString &b : before)
            now.removeAll(b);
        if (now.size() == 1 && complete(now.first()))
            return now.first();
        if (now.size() > 1)
            return {};
        QTest::qWait(100);
    }
    return {};
}

// The one PDF that the queue writes beyond those it held before.
inline QString waitPdf(const QString &queue, const QStringList &before)
{
    return waitNewFile([&] { return pdfs(queue); }, before, 1200);
}

// The PDF's text, its words separated by single spaces.
inline QString pdfText(const QString &pdf)
{
    if (pdf.isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The jobs as the scheduler received them, the PDFs that the program sent.
inline QStringList spooledJobs()
{
    const QString spool = qEnvironmentVariable("CUPS_SPOOL");
    QStringList found = QDir(spool).entryList({ QStringLiteral("d*-001") }, QDir::Files, QDir::Name);
    for (QString &f : found)
        f = spool + QLatin1Char('/') + f;
    return found;
}

// The one job that reaches the scheduler beyond those it held before.
inline QString waitSpooledJob(const QStringList &before)
{
    return waitNewFile(spooledJobs, before, 600);
}

inline const QString kDefaultQueue = QStringLiteral("ScrivletPDF");
inline const QString kOtherQueue = QStringLiteral("ScrivletOther");

inline bool lpadmin(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("lpadmin"), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A queue of its own for a test to remove, on the other queue's device.
inline bool addQueue(const QString &name)
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), { QStringLiteral("-v"), kOtherQueue });
    p.waitForFinished(60000);
    const QString device
        = QString::fromUtf8(p.readAllStandardOutput()).section(QStringLiteral(": "), 1).trimmed();
    return !device.isEmpty()
        && lpadmin({ QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), device,
            QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd") });
}
