// Confirming the font dialog on a large document (the whole text coloured,
// the font restyled), against reading the same text into the surface again;
// and the peak memory of colouring the whole text 20 times against once.
// Run with QT_QPA_PLATFORM=offscreen.
#include "editing/formatting.h"
#include "host/controls/richtextbox.h"
#include "host/dialogs/commondialog.h"
#include "host/dialogs/hostui.h"

#include "benchsupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

using bench::bestOf;
using bench::kMB;
using bench::report;
using bench::show;

QByteArray documentText(qint64 size)
{
    const QByteArray line = "The quick brown fox jumps over the lazy dog, \xc3\xa9t\xc3\xa9 and winter.\r\n";
    QByteArray text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    return text;
}

// Confirms every font dialog with the next of two fonts and colours.
class ConfirmingUi : public host::QtHostUi {
public:
    std::optional<host::FontChoice> chooseFont(QWidget *, const host::FontChoice &) override
    {
        host::FontChoice c;
        c.name = QStringLiteral("Liberation Serif");
        c.size = flip_ ? 12 : 14;
        c.bold = flip_;
        c.color = flip_ ? 0x0000FF : 0x008000;
        flip_ = !flip_;
        return c;
    }

private:
    bool flip_ = false;
};

// A few thousand runs of other colours, as text coloured piecemeal has.
void paintRuns(host::RichTextBox &box)
{
    const std::int32_t length = box.TextLength();
    for (std::int32_t pos = 0; pos + 40 < length; pos += length / 4000) {
        box.SetSelStart(pos);
        box.SetSelLength(20);
        box.SetSelColor(std::uint32_t(0x800000 + pos % 0x7F));
    }
    box.SetSelStart(0);
}

double peakMB()
{
    const qint64 bytes = bench::statusBytes("VmHWM");
    return bytes < 0 ? -1 : double(bytes) / double(kMB);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ConfirmingUi ui;
    host::setUi(&ui);

    QWidget client;
    client.resize(800, 600);
    auto *box = new host::RichTextBox(&client);
    box->resize(800, 600);
    client.show();
    host::CommonDialog dialog;
    bool modified = false;
    QAction toolbarTick;
    QMenu popup;
    std::array<QAction *, 5> styles {};
    std::array<QAction *, 11> sizes {};
    std::int16_t sizeIndex = 1;
    editing::Formatting f { *box, dialog, modified, client, toolbarTick, popup, styles, sizes, sizeIndex };

    const QByteArray text = documentText(50 * kMB);
    box->SetTextBytes(text);
    show(*box);

    const double reread = bestOf(3, [&] {
        box->SetTextBytes(text);
        show(*box);
    });
    double confirm = 1e300;
    for (int i = 0; i < 3; ++i) {
        paintRuns(*box);
        show(*box);
        confirm = std::min(confirm, bestOf(1, [&] {
            editing::ChooseFont(f);
            show(*box);
        }));
    }
    // A figure for work not done would mean nothing.
    std::uint32_t colour = 0;
    box->SetSelLength(box->TextLength());
    if (box->Font().Name != QLatin1String("Liberation Serif") || box->SelColor(&colour).failed()
        || colour != 0x008000) {
        std::fprintf(stderr, "the font dialog's choice was not applied\n");
        return 1;
    }
    report("font_dialog_confirm_50MB", confirm, "ms", "reread_50MB", reread);

    // Colouring the whole text again and again holds one run, not one per time.
    box->SetTextBytes(text);
    show(*box);
    auto colourAll = [&](std::uint32_t colour) {
        box->SetSelStart(0);
        box->SetSelLength(box->TextLength());
        box->SetSelColor(colour);
        box->SetSelStart(0);
        show(*box);
    };
    colourAll(0x0000FF);
    const double once = peakMB();
    for (int i = 1; i < 20; ++i)
        colourAll(i % 2 ? 0x008000 : 0x0000FF);
    report("colour_whole_50MB_20x_peak", peakMB(), "MB", "colour_once_peak", once);
    host::setUi(nullptr);
    return 0;
}
