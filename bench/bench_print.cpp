// Printing a document into a PDF through the printer object, against laying
// out the same words without painting (measuring and breaking lines only).
// Run with QT_QPA_PLATFORM=offscreen.
#include "host/dialogs/printer.h"
#include "host/controls/richtextbox.h"
#include "output/printing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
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

// The printer object's measuring with none of its output: each item only
// moves the position, as the line breaking needs.
class LayoutOnly : public host::Printer {
public:
    host::HostError CurrentX(float *twips) override
    {
        *twips = x_;
        return {};
    }
    host::HostError Print(const QString &item) override
    {
        float w = 0, gap = 0;
        const qsizetype breakAt = item.lastIndexOf(QLatin1Char('\n'));
        Printer::TextWidth(breakAt < 0 ? item : item.mid(breakAt + 1), &w);
        if (!item.endsWith(QLatin1Char('\n')) && !item.isEmpty())
            Printer::TextWidth(QStringLiteral(" "), &gap);
        x_ = (breakAt < 0 ? x_ : 0) + w + gap;
        ++items;
        return {};
    }
    host::HostError EndLine() override
    {
        x_ = 0;
        ++lines;
        return {};
    }
    host::HostError EndDoc() override { return Printer::EndDoc(); }
    long items = 0, lines = 0;

private:
    float x_ = 0;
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    for (const qint64 size : { 1 * kMB, 10 * kMB }) {
        const QString text = documentText(size);
        const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));

        LayoutOnly layout;
        layout.device().setOutputFileName(pdf);
        const double measured = seconds([&] { output::PrintText(layout, font(), text); });

        host::Printer printer;
        printer.device().setOutputFileName(pdf);
        const double printed = seconds([&] { output::PrintText(printer, font(), text); });

        std::printf("bench print_%lldMB_to_pdf: %.3f s vs layout_without_painting %.3f s ratio %.2f\n",
            size / kMB, printed, measured, printed / measured);
        std::fflush(stdout);
        std::fprintf(stderr, "  %lld MB: %ld words, %ld wrapped lines, %d pages, PDF %.1f MB\n", size / kMB,
            layout.items, layout.lines, printer.PagesPrinted(), double(QFileInfo(pdf).size()) / kMB);
    }
    return 0;
}
