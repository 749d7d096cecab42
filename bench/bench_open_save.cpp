// Opening and saving documents through the editing surface, against plain
// reads and writes of the same bytes. Run with QT_QPA_PLATFORM=offscreen.
//
//   bench_open_save              all figures
//   bench_open_save --peak PATH  (internal) opens PATH, prints VmHWM before and after
#include "benchsupport.h"

#include "host/controls/richtextbox.h"
#include "host/files/documentfile.h"
#include "host/files/textcodec.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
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

// What opening a document does: read and convert it into the engine beside
// the shown text, then show it.
void openInto(host::RichTextBox &box, const QString &path)
{
    const std::unique_ptr<host::PendingText> text = box.NewPendingText();
    const host::HostError e
        = host::readDocument(path, host::TextCodec::system(), *text, host::TextCodec::fallback());
    if (e.failed()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(e.description));
        std::exit(1);
    }
    box.ShowPendingText(*text);
}

// The child process: open one file as the editor does, report the peak.
int peakChild(const QString &path)
{
    host::RichTextBox box;
    box.resize(kWindowWidth, kWindowHeight);
    box.show();
    show(box);
    const qint64 before = statusBytes("VmHWM");
    openInto(box, path);
    show(box);
    std::printf("%lld %lld\n", before, statusBytes("VmHWM"));
    return 0;
}

// One typed character at the end of the text, shown: the median of keys.
double typeAtEnd(host::RichTextBox &box, int keys = 21)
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
        }));
    }
    std::nth_element(times.begin(), times.begin() + keys / 2, times.end());
    return times[keys / 2];
}

void openAndSave(const QString &folder, const QByteArray &label, qint64 size, host::RichTextBox &box)
{
    const QString path = folder + QStringLiteral("/doc_%1.txt").arg(QLatin1String(label));
    writeFile(path, documentText(size));

    const double raw = bestOf(3, [&] { rawRead(path); });
    const double open = bestOf(3, [&] {
        openInto(box, path);
        show(box);
    });
    // A small file is measured against showing it at all, a large one
    // against reading it.
    if (size <= kMB)
        report("open_" + label, open, "ms", "bare_qscintilla_open", bareOpen(path));
    else
        report("open_" + label, open, "ms", "raw_read", raw);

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
    report("type_at_end_" + label, typeAtEnd(box), "ms", "raw_read", raw);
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
    // Save records and the backups of saves in place go to folders of the
    // run's own, not the user's.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.path() + QStringLiteral("/cache")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder.path() + QStringLiteral("/state")));

    host::RichTextBox box;
    box.resize(kWindowWidth, kWindowHeight);
    box.show();
    show(box);

    openAndSave(folder.path(), "1MB", 1 * kMB, box);
    openAndSave(folder.path(), "50MB", 50 * kMB, box);
    // The same kind of text in the code page of Windows documents: not
    // UTF-8, so read a second time in that code page.
    {
        const QString path = folder.path() + QStringLiteral("/doc_50MB_cp1252.txt");
        writeFile(
            path, documentText(50 * kMB).replace(QStringLiteral("\u00e9\u6f22 ").toUtf8(), "\xe9\x80 "));
        const double raw = bestOf(3, [&] { rawRead(path); });
        const double open = bestOf(3, [&] {
            openInto(box, path);
            show(box);
        });
        report("open_50MB_cp1252", open, "ms", "raw_read", raw);
    }
    box.SetText(QString());

    // Peak memory of opening the 50 MB files, each in a fresh process.
    for (const char *kind : { "", "_cp1252" }) {
        const QString path = folder.path() + QStringLiteral("/doc_50MB%1.txt").arg(QLatin1String(kind));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--peak"), path });
        if (!child.waitForFinished(300000) || child.exitCode() != 0)
            return 1;
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const double size = double(QFileInfo(path).size()) / kMB;
        report(QByteArray("peak_memory_open_50MB") + kind, figures.value(1).toDouble() / kMB, "MB",
            "file_size", size);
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
            openInto(box, path);
            open = std::min(open, double(t.nsecsElapsed()) / 1e6);
            t.restart();
            show(box);
            paint = std::min(paint, double(t.nsecsElapsed()) / 1e6);
        }
        report("open_10MB_line", open, "ms", "raw_read", raw);
        report("first_paint_10MB_line", paint, "ms", "raw_read", raw);
        report("type_at_end_10MB_line", typeAtEnd(box, 1), "ms", "raw_read", raw);
    }
    return 0;
}
