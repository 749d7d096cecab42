// Opening and saving documents in the real window, as File Open and Save do
// it, against plain reads and writes of the same bytes. Run with
// QT_QPA_PLATFORM=offscreen.
//
//   bench_open_save              all figures
//   bench_open_save --peak PATH  (internal) opens PATH, prints VmHWM before and after
#include "benchsupport.h"

#include "host/controls/richtextbox.h"
#include "host/files/documentfile.h"
#include "host/files/linebreaks.h"
#include "host/files/textcodec.h"
#include "shell/document.h"
#include "shell/frmsdi.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using bench::bestOf;
using bench::documentText;
using bench::kMB;
using bench::report;
using bench::show;
using bench::statusBytes;

// The same text with lone LF breaks.
QByteArray lfText(qint64 size)
{
    return documentText(size).replace("\r\n", "\n");
}

// UTF-8 text with stray Latin-1 bytes (0xE9, an e acute there) at the starts
// of lines spread evenly through it, as pasted in from an older file.
QByteArray strayText(qint64 size, int stray)
{
    const QByteArray text = documentText(size);
    QByteArray out;
    out.reserve(text.size() + stray);
    qsizetype from = 0;
    for (int i = 1; i <= stray; ++i) {
        const qsizetype at = text.indexOf('\n', text.size() * i / (stray + 1)) + 1;
        out += QByteArrayView(text).sliced(from, at - from);
        out += '\xe9';
        from = at;
    }
    out += QByteArrayView(text).sliced(from);
    return out;
}

// A figure held to a ratio of its baseline. A miss is said on stderr but
// fails nothing: the machine may be busy with other work.
void reportAgainst(const QByteArray &name, double ours, const char *unit, const char *baselineName,
    double baseline, double limit)
{
    report(name, ours, unit, baselineName, baseline);
    std::printf("target %s: ratio at most %.2f\n", name.constData(), limit);
    std::fflush(stdout);
    const double ratio = baseline > 0 ? ours / baseline : 0.0;
    if (ratio > limit)
        std::fprintf(stderr, "missed target %s: ratio %.2f above %.2f\n", name.constData(), ratio, limit);
}

// The same kind of text as one line without breaks.
QByteArray singleLine(qint64 size)
{
    QByteArray text = documentText(size);
    text.replace("\r\n", "  ");
    return text;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QByteArray rawRead(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        std::exit(1);
    QByteArray buffer(st.st_size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < st.st_size) {
        const ssize_t n = ::read(fd, buffer.data() + done, size_t(st.st_size - done));
        if (n <= 0)
            std::exit(1);
        done += n;
    }
    ::close(fd);
    return buffer;
}

void rawWrite(const QString &path, QByteArrayView bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray temp = name + ".raw-tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        std::exit(1);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n <= 0)
            std::exit(1);
        done += n;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.constData(), name.constData()) != 0)
        std::exit(1);
}

// The window's default size, 7000 x 6045 twips at 96 dpi.
constexpr int kWindowWidth = 467, kWindowHeight = 403;

// The plain way to show a file: a raw read, then a bare QScintilla widget of
// the window's default size given the bytes and drawn once.
double bareOpen(const QString &path)
{
    QsciScintilla bare;
    bare.resize(kWindowWidth, kWindowHeight);
    bare.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
    return bestOf(3, [&] {
        const QByteArray bytes = rawRead(path);
        bare.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0ul, bytes.constData());
        bare.grab();
    });
}

// What File Open does once a name is chosen: the window reads the file
// beside the shown text, then shows it. The code page it was read in.
const host::TextCodec &openInto(shell::FrmSdi &w, const QString &path)
{
    shell::ReadDocumentFile(w, path);
    if (w.Caption() != shell::TitlePrefix + path) {
        std::fprintf(stderr, "the window did not open %s\n", qPrintable(path));
        std::exit(1);
    }
    return w.state.DocumentCodec ? *w.state.DocumentCodec : host::TextCodec::system();
}

// Opening a file and painting it against reading it, best of three each.
double openTime(shell::FrmSdi &w, const QString &path)
{
    return bestOf(3, [&] {
        openInto(w, path);
        show(*w.txtNote);
    });
}

void openFigure(shell::FrmSdi &w, const QString &path, const QByteArray &name, double limit)
{
    const double raw = bestOf(3, [&] { rawRead(path); });
    reportAgainst(name, openTime(w, path), "ms", "raw_read", raw, limit);
}

// The child process: open one file in the window, report the peak.
int peakChild(const QString &path)
{
    shell::FrmSdi w;
    w.show();
    show(*w.txtNote);
    const qint64 before = statusBytes("VmHWM");
    openInto(w, path);
    show(*w.txtNote);
    std::printf("%lld %lld\n", before, statusBytes("VmHWM"));
    return 0;
}

// Opening a document and saving it: a small one against showing it in a
// bare widget, a large one against reading it.
void openAndSave(
    const QString &folder, const QByteArray &label, qint64 size, shell::FrmSdi &w, double openLimit = 0)
{
    const QString path = folder + QStringLiteral("/doc_%1.txt").arg(QLatin1String(label));
    writeFile(path, documentText(size));

    const double raw = bestOf(3, [&] { rawRead(path); });
    const double open = openTime(w, path);
    if (size <= kMB)
        report("open_" + label, open, "ms", "bare_qscintilla_open", bareOpen(path));
    else if (openLimit > 0)
        reportAgainst("open_" + label, open, "ms", "raw_read", raw, openLimit);
    else
        report("open_" + label, open, "ms", "raw_read", raw);

    // The writes underneath a save, with the old CR LF tail.
    const host::RichTextBox &box = *w.txtNote;
    const QString out = folder + QStringLiteral("/saved_%1.txt").arg(QLatin1String(label));
    const double rawSave = bestOf(3, [&] { rawWrite(out, box.TextBytes()); });
    const double save = bestOf(3, [&] {
        if (host::writeDocumentFile(out, { box.TextBytes(), "\r\n" }).failed())
            std::exit(1);
    });
    report("save_" + label, save, "ms", "raw_write", rawSave);
    // A file with a second name is saved in place, behind a backup of its old text.
    const QByteArray linked = QFile::encodeName(out + QStringLiteral(".link"));
    if (::link(QFile::encodeName(out).constData(), linked.constData()) == 0) {
        const double inPlace = bestOf(3, [&] {
            if (host::writeDocumentFile(out, { box.TextBytes(), "\r\n" }).failed())
                std::exit(1);
        });
        ::unlink(linked.constData());
        report("save_in_place_" + label, inPlace, "ms", "raw_write", rawSave);
    }
    report("type_at_end_" + label, bench::typeAtEnd(*w.txtNote), "ms", "raw_read", raw);
    // Typed keys are edits: the next open must not ask about them.
    w.state.Modified = false;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--peak"))
        return peakChild(args.at(2));

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    // Settings, save records, backups of saves in place and recovery
    // copies go to folders of the run's own, not the user's.
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        qputenv(name, QFile::encodeName(folder.path() + QLatin1Char('/') + QLatin1String(name)));

    shell::FrmSdi w;
    w.show();
    show(*w.txtNote);
    const host::RichTextBox &box = *w.txtNote;

    openAndSave(folder.path(), "1MB", 1 * kMB, w);
    openAndSave(folder.path(), "50MB", 50 * kMB, w, 3.0);
    const auto doc50 = [&folder](QLatin1StringView kind) {
        return folder.path() + QStringLiteral("/doc_50MB") + kind + QStringLiteral(".txt");
    };
    // The same text with LF breaks, which the read keeps as they are.
    writeFile(doc50(QLatin1StringView("_lf")), lfText(50 * kMB));
    openFigure(w, doc50(QLatin1StringView("_lf")), "open_50MB_lf", 3.0);
    // UTF-8 but for a few stray bytes: it must open as UTF-8 and keep them.
    {
        const QString path = doc50(QLatin1StringView("_stray"));
        const QByteArray bytes = strayText(50 * kMB, 100);
        writeFile(path, bytes);
        openFigure(w, path, "open_50MB_stray", 3.5);
        if (!openInto(w, path).isUtf8() || box.TextBytes() != bytes) {
            std::fprintf(
                stderr, "%s did not open as UTF-8 with its stray bytes as they are\n", qPrintable(path));
            return 1;
        }
    }
    // The same kind of text in the code page of Windows documents, its
    // accents inside words as Western text has them: not UTF-8, so read a
    // second time in the code page guessed for it.
    writeFile(doc50(QLatin1StringView("_cp1252")),
        documentText(50 * kMB).replace(QStringLiteral("\u00e9\u6f22 ").toUtf8(), "caf\xe9 5\x80 "));
    openFigure(w, doc50(QLatin1StringView("_cp1252")), "open_50MB_cp1252", 5.0);

    // Saving the 50 MB document unedited over its own file, as Save does,
    // against writing the same bytes to a file beside it, syncing it and
    // renaming it over the file.
    {
        const QString path = doc50({});
        const QByteArray original = rawRead(path);
        openInto(w, path);
        show(*w.txtNote);
        double raw = 1e300, save = 1e300;
        // In turns, so that a busy spell of the disk weighs on both alike.
        for (int i = 0; i < 3; ++i) {
            raw = std::min(raw, bestOf(1, [&] { rawWrite(path, box.TextBytes()); }));
            save = std::min(save, bestOf(1, [&] {
                if (!shell::WriteDocumentFile(w, path))
                    std::exit(1);
            }));
        }
        reportAgainst("save_unedited_50MB", save, "ms", "raw_write_fsync_rename", raw, 2.0);
        if (rawRead(path) != original) {
            std::fprintf(stderr, "saving %s unedited changed its bytes\n", qPrintable(path));
            return 1;
        }
    }
    w.txtNote->SetText(QString());
    w.state.Modified = false;

    // Peak memory of opening the 50 MB files, each in a fresh process.
    for (const char *kind : { "", "_lf", "_stray", "_cp1252" }) {
        const QString path = doc50(QLatin1StringView(kind));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--peak"), path });
        if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0) {
            std::fprintf(stderr, "the peak memory run on %s failed\n", qPrintable(path));
            return 1;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const double size = double(QFileInfo(path).size()) / kMB;
        reportAgainst(QByteArray("peak_memory_open_50MB") + kind, figures.value(1).toDouble() / kMB, "MB",
            "file_size", size, 2.0);
        if (!*kind)
            report("peak_before_open_50MB", figures.value(0).toDouble() / kMB, "MB", "file_size", size);
    }

    // One line of 10 MB: opening it, showing it, typing at its end.
    {
        const QString path = folder.path() + QStringLiteral("/line_10MB.txt");
        writeFile(path, singleLine(10 * kMB));
        const double raw = bestOf(3, [&] { rawRead(path); });
        double open = 1e300, paint = 1e300;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            openInto(w, path);
            open = std::min(open, double(t.nsecsElapsed()) / 1e6);
            t.restart();
            show(*w.txtNote);
            paint = std::min(paint, double(t.nsecsElapsed()) / 1e6);
        }
        report("open_10MB_line", open, "ms", "raw_read", raw);
        report("first_paint_10MB_line", paint, "ms", "raw_read", raw);
        report("type_at_end_10MB_line", bench::typeAtEnd(*w.txtNote, 1), "ms", "raw_read", raw);
        w.state.Modified = false;
    }
    return 0;
}
