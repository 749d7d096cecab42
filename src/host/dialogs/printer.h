// The printer object: the one through which the editor prints. Positions
// and widths are in twips; CurrentX counts from the left edge of the
// printable area, Width is the width of the whole page. The first output
// after the object is idle opens a print job on the chosen printer (the
// system's default until the printer dialog picks one); EndDoc ends the job
// and releases it to the printer.
//
// Each printed item leaves a space's width after it when it is not empty,
// so words printed one after another do not run together. A line break
// inside an item (CR LF, CR or LF) ends the printed line there; TextWidth
// of such an item is the width of its widest line. A TAB moves the position
// to the next tab stop, one every eight space widths from the left edge of
// the printable area; any other control character prints as its control
// picture (U+2400 plus its code, U+2421 for DEL). A line that would pass
// the bottom of the printable area starts a new page.
#pragma once

#include "host/base/errors.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QFontMetricsF;
class QPainter;
class QPrinter;

namespace host {

class Printer {
public:
    Printer();
    virtual ~Printer();
    Printer(const Printer &) = delete;
    Printer &operator=(const Printer &) = delete;

    QString FontName() const { return font_.family(); }
    float FontSize() const { return float(font_.pointSizeF()); }
    // Fail with ErrDeviceUnavailable when there is no printer, and with
    // ErrInvalidPropertyValue for an empty name or a size out of range.
    virtual HostError SetFontName(const QString &name);
    virtual HostError SetFontSize(float points);

    // Text colour, 0x00BBGGRR; black until set.
    std::uint32_t ForeColor() const { return foreColor_; }
    void SetForeColor(std::uint32_t bgr);

    virtual HostError CurrentX(float *twips);
    virtual HostError Width(std::int32_t *twips);
    // A TAB's advance depends on where it falls, so text is measured as it
    // would print from the current position: CurrentX plus TextWidth is where
    // its first line would end. Text without a TAB has one width anywhere.
    virtual HostError TextWidth(const QString &text, float *twips);
    // Prints the item at the current position; the position stays on the line.
    virtual HostError Print(const QString &item);
    // Moves the position to the start of the next line.
    virtual HostError EndLine();
    // Ends the job. Fails when the job produced nothing: no printer, the
    // printer gone before or while the job was composed, the job refused,
    // or an output step that failed.
    virtual HostError EndDoc();

    // The device the printer dialog sets up.
    QPrinter &device();
    // The printer dialog confirmed a printer: later jobs use it instead of
    // following the system's default printer.
    void SetChosen() { chosen_ = true; }
    bool Chosen() const { return chosen_; }
    // True between the first output and EndDoc.
    bool JobOpen() const { return painter_ != nullptr; }
    int PagesPrinted() const { return pages_; }

private:
    HostError ready();
    HostError openJob();
    const QFontMetricsF &metrics();
    double advance(const QString &text);
    const QList<QGlyphRun> &glyphs(const QString &text);
    void fontChanged();
    void flushLine();
    double twips(double devicePixels) const;
    double nextTabStop(double x);
    void startPageIfFull();
    // Draws text where the line is now, and moves on past it.
    void drawOnLine(const QString &text);
    void drawSegment(const QString &segment);
    void nextLine();

    std::unique_ptr<QPrinter> device_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QFontMetricsF> metrics_;
    QHash<QString, double> advances_; // device pixels, in the current font
    QHash<QString, QList<QGlyphRun>> glyphs_; // shaped once per font
    // The current line's glyphs, painted together when the line ends.
    struct Placed {
        QGlyphRun run;
        double x;
    };
    std::vector<Placed> line_;
    QFont font_;
    std::uint32_t foreColor_ = 0;
    bool chosen_ = false;
    bool deviceChecked_ = false; // for the current job
    HostError jobError_; // the job's first failure
    double resolution_ = 1200;
    double x_ = 0, y_ = 0; // device pixels inside the printable area
    double pageHeight_ = 0; // printable height, device pixels
    double printableWidth_ = 0; // device pixels
    std::int32_t pageWidth_ = 0; // the paper's width, twips
    int pages_ = 0;
};

// The editor's one printer object.
Printer &printer();

} // namespace host
