#include "printing.h"

#include "host/base/errors.h"
#include "host/dialogs/hostui.h"
#include "host/dialogs/printer.h"
#include "host/system/busypointer.h"

namespace output {

QStringView SplitFirstToken(QStringView &text, QChar separator)
{
    const qsizetype p = text.indexOf(separator);
    if (p < 0) {
        const QStringView all = text;
        text = QStringView();
        return all;
    }
    const QStringView head = text.first(p);
    text = text.sliced(p + 1);
    return head;
}

namespace {

// A failed step of the wrap test counts as a word that does not fit.
bool fitsOnLine(host::Printer &printer, const QString &word)
{
    float wordWidth = 0, x = 0, reserve = 0;
    std::int32_t width = 0;
    if (printer.TextWidth(word, &wordWidth) || printer.CurrentX(&x) || printer.Width(&width)
        || printer.TextWidth(QStringLiteral("ZZZZZZZZ"), &reserve))
        return false;
    return !(wordWidth + x > float(width) - reserve);
}

} // namespace

void PrintText(host::Printer &printer, const host::ControlFont &font, const QString &text)
{
    host::BusyPointer busy;
    QStringView work = text;
    host::ErrorTrap trap;
    trap.step(printer.SetFontName(font.Name));
    trap.step(printer.SetFontSize(float(font.Size.toDouble())));
    do {
        // Taken from the text itself, which a word that is all of it then
        // shares instead of copying.
        const qsizetype start = text.size() - work.size();
        const QString word = text.mid(start, SplitFirstToken(work, QLatin1Char(' ')).size());
        if (!fitsOnLine(printer, word))
            trap.step(printer.EndLine());
        trap.step(printer.Print(word));
    } while (!work.isEmpty());
    const host::HostError ended = printer.EndDoc();
    busy.release();
    // Without this message a print that produced nothing would look printed.
    if (ended)
        host::MsgBox(QStringLiteral("Scrivlet could not print the document.\r\n") + ended.description,
            host::MsgButtons::OkOnly, host::MsgIcon::Exclamation);
}

} // namespace output
