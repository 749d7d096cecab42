// Printing a document into a PDF through the printer object, against the
// plain Qt way of printing the same words with the same wrap: one
// QPainter::drawText per line into the same kind of PDF printer. Also the
// peak memory of a 10 MB print, in a fresh process each.
// Run with QT_QPA_PLATFORM=offscreen.
//   bench_print --peak text|line PDF  (internal) prints, reports VmHWM
#include "benchsupport.h"
#include "host/controls/richtextbox.h"
#include "host/dialogs/printer.h"
#include "output/printing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <iterator>

namespace {

constexpr qint64 kMB = 1024 * 1024;

// Words of varied length in paragraphs of about 400 characters ended by CR LF.
QString documentText(qint64 size)
{
    const char *words[] = { "lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
        "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et" };
    QString text;
    text.reserve(size + 64);
    quint32 seed = 4711;
    qsizetype lineStart = 0;
    while (text.size() < size) {
        seed = seed * 1103515245u + 12345u;
        text += QLatin1String(words[(seed >> 16) % std::size(words)]);
        if (text.size() - lineStart > 400) {
            text += QStringLiteral("\r\n");
            lineStart = text.size();
        } else {
            text += QLatin1Char(' ');
        }
    }
    return text;
}

// The text printed the plain Qt way: words split on " " only, a word that
// would reach into the "ZZZZZZZZ" reserve at the right starts a new line,
// a line break inside a word ends its line there, one drawText per line.
struct PlainPrint {
    long lines = 0;
    int pages = 0;

    void print(QPrinter &device, const QFont &font, const QString &text)
    {
        QPainter painter(&device);
        painter.setFont(QFont(font, &device));
        const QFontMetricsF metrics(painter.font(), &device);
        const QRectF page
            = device.pageLayout()
                  .paintRectPixels(device.resolution())
                  .translated(-device.pageLayout().paintRectPixels(device.resolution()).topLeft());
        const double limit = page.width() - metrics.horizontalAdvance(QStringLiteral("ZZZZZZZZ"));
        const double space = metrics.horizontalAdvance(QLatin1Char(' '));
        double x = 0, y = metrics.ascent();
        QString line;
        pages = 1;
        const auto endLine = [&] {
            painter.drawText(QPointF(0, y), line);
            line.clear();
            x = 0;
            ++lines;
            y += metrics.lineSpacing();
            if (y + metrics.descent() > page.height()) {
                device.newPage();
                ++pages;
                y = metrics.ascent();
            }
        };
        for (QStringView rest = text; !rest.isEmpty();) {
            const qsizetype gap = rest.indexOf(QLatin1Char(' '));
            QStringView word = gap < 0 ? rest : rest.first(gap);
            rest = gap < 0 ? QStringView() : rest.sliced(gap + 1);
            for (;;) {
                const qsizetype lf = word.indexOf(QLatin1Char('\n'));
                QStringView piece = lf < 0 ? word : word.first(lf);
                if (piece.endsWith(QLatin1Char('\r')))
                    piece.chop(1);
                const double w = metrics.horizontalAdvance(piece.toString());
                if (x > 0 && x + w > limit)
                    endLine();
                line += piece;
                x += w;
                if (lf < 0)
                    break;
                endLine();
                word = word.sliced(lf + 1);
            }
            line += QLatin1Char(' ');
            x += space;
        }
        if (!line.isEmpty())
            endLine();
    }
};

host::ControlFont font()
{
    host::ControlFont f;
    f.Name = QStringLiteral("Liberation Sans");
    f.Size = host::Currency::fromDouble(10);
    return f;
}

template <typename Run> double seconds(Run run)
{
    QElapsedTimer t;
    t.start();
    run();
    return double(t.nsecsElapsed()) / 1e9;
}

QString singleLine(qint64 size)
{
    QString line;
    line.reserve(size);
    while (line.size() < size)
        line += QStringLiteral("abcdefghij");
    return line;
}

// The child process: one print into pdf, then its peak memory.
int peakChild(const QString &kind, const QString &pdf)
{
    const QString text = kind == QLatin1String("line") ? singleLine(10 * kMB) : documentText(10 * kMB);
    host::Printer printer;
    printer.device().setOutputFileName(pdf);
    output::PrintText(printer, font(), text);
    std::printf("%lld\n", bench::statusBytes("VmHWM"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--peak"))
        return peakChild(args.at(2), args.at(3));
    QTemporaryDir dir;
    for (const qint64 size : { 1 * kMB, 10 * kMB }) {
        const QString text = documentText(size);
        const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));

        host::Printer printer;
        printer.device().setOutputFileName(pdf);
        const double printed = seconds([&] { output::PrintText(printer, font(), text); });
        const qint64 ourPdf = QFileInfo(pdf).size();

        QPrinter plainDevice(QPrinter::HighResolution);
        plainDevice.setOutputFormat(QPrinter::PdfFormat);
        plainDevice.setPageLayout(printer.device().pageLayout());
        plainDevice.setOutputFileName(dir.filePath(QStringLiteral("plain.pdf")));
        PlainPrint plain;
        QFont plainFont(font().Name);
        plainFont.setPointSizeF(font().Size.toDouble());
        const double baseline = seconds([&] { plain.print(plainDevice, plainFont, text); });

        std::printf("bench print_%lldMB_to_pdf: %.3f s vs plain_qt_print %.3f s ratio %.2f\n", size / kMB,
            printed, baseline, printed / baseline);
        std::fflush(stdout);
        std::fprintf(stderr, "  %lld MB: %ld lines, %d pages (plain Qt %d), PDF %.1f MB (plain Qt %.1f MB)\n",
            size / kMB, plain.lines, printer.PagesPrinted(), plain.pages, double(ourPdf) / kMB,
            double(QFileInfo(dir.filePath(QStringLiteral("plain.pdf"))).size()) / kMB);
    }

    // Peak memory of a 10 MB print, the process's own baseline included.
    for (const char *kind : { "text", "line" }) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--peak"), QLatin1String(kind), dir.filePath(QStringLiteral("peak.pdf")) });
        if (!child.waitForFinished(600000) || child.exitCode() != 0)
            return 1;
        const double peak = child.readAllStandardOutput().trimmed().toDouble() / kMB;
        bench::report(QByteArray("peak_memory_print_10MB_") + kind, peak, "MB", "file_size", 10.0);
    }
    return 0;
}
