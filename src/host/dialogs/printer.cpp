#include "host/dialogs/printer.h"

#include "host/dialogs/hostui.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr float kMaxFontSize = 2048;

HostError unavailable(const QString &why)
{
    return HostError::make(ErrDeviceUnavailable, why);
}

// TAB, CR, LF, the other C0 controls and DEL: none prints as itself.
bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7F;
}

// Words, measured and printed one by one, are almost always plain.
bool plain(const QString &item)
{
    return std::none_of(item.cbegin(), item.cend(), [](QChar c) { return isControl(c.unicode()); });
}

QChar controlPicture(char16_t c)
{
    return QChar(c == 0x7F ? char16_t(0x2421) : char16_t(0x2400 + c));
}

// Walks an item that is not plain: piece(text) for each stretch between
// TABs and line breaks, other controls replaced by their pictures; tab()
// for each TAB; lineBreak() for each CR LF, lone CR and lone LF.
template <typename Piece, typename Tab, typename Break>
void walkItem(const QString &item, Piece piece, Tab tab, Break lineBreak)
{
    QString stretch;
    for (qsizetype i = 0; i < item.size(); ++i) {
        const char16_t c = item.at(i).unicode();
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            piece(stretch);
            stretch.clear();
            if (c == u'\t') {
                tab();
                continue;
            }
            if (c == u'\r' && i + 1 < item.size() && item.at(i + 1) == QLatin1Char('\n'))
                ++i;
            lineBreak();
        } else {
            stretch += isControl(c) ? controlPicture(c) : QChar(c);
        }
    }
    piece(stretch);
}

// Qt lays a text out whole, at dozens of bytes a character: a longer word
// is measured and laid out in pieces of this many characters, and only the
// pieces that start on the paper are laid out for drawing at all.
constexpr qsizetype kPiece = 2048;

// Whether a piece may not start at text[at]: the second half of a
// surrogate pair, or a mark that belongs to the character before it.
bool continuesCharacter(const QString &text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isLowSurrogate())
        return true;
    const char32_t code = c.isHighSurrogate() && at + 1 < text.size()
        ? QChar::surrogateToUcs4(c, text.at(at + 1))
        : c.unicode();
    return QChar::isMark(code);
}

// Calls f for each piece of text, never splitting a character from its
// marks or a surrogate pair (a piece of nothing but marks excepted).
template <typename F> void forEachPiece(const QString &text, F f)
{
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype most = std::min(kPiece, text.size() - at);
        qsizetype n = most;
        while (n > 1 && at + n < text.size() && continuesCharacter(text, at + n))
            --n;
        if (n == 1 && most > 1) { // nothing but marks: cut between two of them
            n = most;
            if (at + n < text.size() && text.at(at + n).isLowSurrogate())
                --n;
        }
        f(text.mid(at, n));
        at += n;
    }
}

// Qt decides whether a printer is valid when it is named; the print
// system's list of printers says whether it is still there.
bool printerExists(const QString &name)
{
    return QPrinterInfo::availablePrinterNames().contains(name);
}

} // namespace

Printer::Printer()
{
    font_.setPointSizeF(10);
}

Printer::~Printer()
{
    if (painter_)
        painter_->end();
}

QPrinter &Printer::device()
{
    if (!device_)
        device_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *device_;
}

// Checks the device once per job: until the printer dialog chooses one, a
// job goes to the system's default printer as it is when the job starts.
HostError Printer::ready()
{
    if (deviceChecked_)
        return jobError_;
    deviceChecked_ = true;
    jobError_ = {};
    x_ = y_ = 0;
    pages_ = 0;
    QPrinter &p = device();
    if (!chosen_ && p.outputFileName().isEmpty()) {
        QString name = QPrinterInfo::defaultPrinterName();
        if (name.isEmpty())
            name = QPrinterInfo::availablePrinterNames().value(0);
        if (!name.isEmpty()) {
            if (p.outputFormat() != QPrinter::NativeFormat)
                p.setOutputFormat(QPrinter::NativeFormat);
            if (name != p.printerName())
                p.setPrinterName(name);
        }
    }
    // Without any printer Qt falls back to a PDF file that has no name.
    const bool native = p.outputFormat() == QPrinter::NativeFormat;
    if (native ? p.printerName().isEmpty() || !p.isValid() : p.outputFileName().isEmpty())
        jobError_ = unavailable(QStringLiteral("No printer is available."));
    else if (native && chosen_ && !printerExists(p.printerName()))
        jobError_ = unavailable(QStringLiteral("The printer %1 is not available.").arg(p.printerName()));
    resolution_ = p.resolution() > 0 ? p.resolution() : 1200;
    pageHeight_ = p.pageRect(QPrinter::DevicePixel).height();
    printableWidth_ = p.pageRect(QPrinter::DevicePixel).width();
    pageWidth_ = std::int32_t(std::lround(p.pageLayout().fullRect(QPageLayout::Point).width() * 20));
    // The printer may differ from the last job's, and measures for itself.
    metrics_.reset();
    advances_.clear();
    glyphs_.clear();
    return jobError_;
}

HostError Printer::openJob()
{
    if (painter_)
        return {};
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&device())) {
        const QString name = device().printerName();
        jobError_
            = unavailable(name.isEmpty() ? QStringLiteral("The print job could not be started.")
                                         : QStringLiteral("The printer %1 refused the print job.").arg(name));
        return jobError_;
    }
    painter->setFont(font_);
    painter->setPen(toQColor(foreColor_));
    painter_ = std::move(painter);
    pages_ = 1;
    return {};
}

const QFontMetricsF &Printer::metrics()
{
    if (!metrics_)
        metrics_ = std::make_unique<QFontMetricsF>(font_, &device());
    return *metrics_;
}

// Documents repeat their words: each width is measured once per font.
double Printer::advance(const QString &text)
{
    constexpr qsizetype kMaxRemembered = 1 << 16;
    if (text.size() > kPiece) {
        double width = 0;
        forEachPiece(text, [&](const QString &piece) { width += advance(piece); });
        return width;
    }
    if (const auto found = advances_.constFind(text); found != advances_.cend())
        return *found;
    if (advances_.size() >= kMaxRemembered)
        advances_.clear();
    const double width = metrics().horizontalAdvance(text);
    advances_.insert(text, width);
    return width;
}

const QList<QGlyphRun> &Printer::glyphs(const QString &text)
{
    constexpr qsizetype kMaxRemembered = 1 << 16;
    if (const auto found = glyphs_.constFind(text); found != glyphs_.cend())
        return *found;
    if (glyphs_.size() >= kMaxRemembered)
        glyphs_.clear();
    // All on the printing font's baseline, whatever fallback fonts join in;
    // a character at which the layout itself ends a line (U+2028) only
    // starts the next piece where the last one ended.
    const double baseline = metrics().ascent();
    QTextLayout layout(text, font_, &device());
    layout.beginLayout();
    double x = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setNumColumns(int(text.size() - line.textStart()));
        line.setPosition(QPointF(x, baseline - line.ascent()));
        x += line.horizontalAdvance();
    }
    layout.endLayout();
    return *glyphs_.insert(text, layout.glyphRuns());
}

void Printer::fontChanged()
{
    flushLine();
    metrics_.reset();
    advances_.clear();
    glyphs_.clear();
    if (painter_)
        painter_->setFont(font_);
}

// Paints the line's glyphs, those of one font as one run: far fewer and
// larger text objects than one per word.
void Printer::flushLine()
{
    if (line_.empty() || !painter_) {
        line_.clear();
        return;
    }
    const double top = y_;
    std::size_t i = 0;
    while (i < line_.size()) {
        const QRawFont font = line_[i].run.rawFont();
        QList<quint32> indexes;
        QList<QPointF> positions;
        std::size_t j = i;
        for (; j < line_.size() && line_[j].run.rawFont() == font; ++j) {
            const QGlyphRun &run = line_[j].run;
            indexes += run.glyphIndexes();
            const QPointF shift(line_[j].x, top);
            for (const QPointF &p : run.positions())
                positions.append(p + shift);
        }
        QGlyphRun merged;
        merged.setRawFont(font);
        merged.setGlyphIndexes(indexes);
        merged.setPositions(positions);
        painter_->drawGlyphRun(QPointF(0, 0), merged);
        i = j;
    }
    line_.clear();
}

double Printer::twips(double devicePixels) const
{
    return devicePixels * 1440.0 / resolution_;
}

HostError Printer::SetFontName(const QString &name)
{
    if (const HostError e = ready())
        return e;
    if (name.trimmed().isEmpty())
        return HostError::standard(ErrInvalidPropertyValue);
    font_.setFamily(name);
    fontChanged();
    return {};
}

HostError Printer::SetFontSize(float points)
{
    if (const HostError e = ready())
        return e;
    if (!(points > 0 && points <= kMaxFontSize))
        return HostError::standard(ErrInvalidPropertyValue);
    font_.setPointSizeF(points);
    fontChanged();
    return {};
}

void Printer::SetForeColor(std::uint32_t bgr)
{
    flushLine();
    foreColor_ = bgr & 0xFFFFFF;
    if (painter_)
        painter_->setPen(toQColor(foreColor_));
}

HostError Printer::CurrentX(float *twipsOut)
{
    if (const HostError e = ready())
        return e;
    *twipsOut = float(twips(x_));
    return {};
}

HostError Printer::Width(std::int32_t *twipsOut)
{
    if (const HostError e = ready())
        return e;
    *twipsOut = pageWidth_;
    return {};
}

HostError Printer::TextWidth(const QString &text, float *twipsOut)
{
    if (const HostError e = ready())
        return e;
    if (plain(text)) {
        *twipsOut = float(twips(advance(text)));
        return {};
    }
    double start = x_, x = x_, widest = 0;
    walkItem(
        text, [&](const QString &piece) { x += advance(piece); }, [&] { x = nextTabStop(x); },
        [&] {
            widest = std::max(widest, x - start);
            start = x = 0;
        });
    widest = std::max(widest, x - start);
    *twipsOut = float(twips(widest));
    return {};
}

double Printer::nextTabStop(double x)
{
    const double space = advance(QStringLiteral(" "));
    const double stop = 8 * space;
    if (!(stop > 0))
        return x;
    // The first stop at least a space beyond the text, so that two words a
    // TAB joins never touch on paper; the slack absorbs the rounding of the
    // advances that led there.
    return std::ceil((x + space) / stop - 1e-6) * stop;
}

void Printer::startPageIfFull()
{
    // A line that would pass the bottom of the printable area starts a page.
    if (y_ > 0 && y_ + metrics().height() > pageHeight_) {
        flushLine();
        device().newPage();
        ++pages_;
        y_ = 0;
    }
}

void Printer::drawSegment(const QString &segment)
{
    startPageIfFull();
    if (segment.isEmpty())
        return;
    if (x_ + advance(segment) <= printableWidth_) {
        drawOnLine(segment);
        return;
    }
    // Wider than what is left of the line: it goes on on the next line, cut
    // between characters as a terminal cuts, so that every character reaches
    // the paper. A line takes one character at least.
    for (qsizetype at = 0; at < segment.size();) {
        const double room = printableWidth_ - x_;
        double used = 0;
        qsizetype end = at;
        while (end < segment.size()) {
            qsizetype next = end + 1;
            while (next < segment.size() && continuesCharacter(segment, next))
                ++next;
            const double width = advance(segment.mid(end, next - end));
            if (used + width > room && (end > at || x_ > 0))
                break;
            used += width;
            end = next;
        }
        if (end > at)
            drawOnLine(segment.mid(at, end - at));
        at = end;
        if (at < segment.size()) {
            nextLine();
            startPageIfFull();
        }
    }
}

void Printer::drawOnLine(const QString &text)
{
    if (text.size() > kPiece) {
        forEachPiece(text, [&](const QString &piece) {
            for (const QGlyphRun &run : glyphs(piece))
                line_.push_back({ run, x_ });
            x_ += advance(piece);
        });
        return;
    }
    for (const QGlyphRun &run : glyphs(text))
        line_.push_back({ run, x_ });
    x_ += advance(text);
}

void Printer::nextLine()
{
    flushLine();
    x_ = 0;
    y_ += metrics().lineSpacing();
}

HostError Printer::Print(const QString &item)
{
    if (const HostError e = ready())
        return e;
    if (const HostError e = openJob())
        return e;
    bool endsWithText = !item.isEmpty();
    if (plain(item)) {
        drawSegment(item);
    } else {
        endsWithText = false;
        walkItem(
            item,
            [&](const QString &piece) {
                drawSegment(piece);
                endsWithText = endsWithText || !piece.isEmpty();
            },
            [&] {
                x_ = nextTabStop(x_);
                endsWithText = true;
            },
            [&] {
                nextLine();
                endsWithText = false;
            });
    }
    if (endsWithText)
        x_ += advance(QStringLiteral(" "));
    return {};
}

HostError Printer::EndLine()
{
    if (const HostError e = ready())
        return e;
    nextLine();
    return {};
}

HostError Printer::EndDoc()
{
    if (!deviceChecked_)
        return {};
    HostError result = jobError_;
    flushLine();
    if (painter_) {
        const bool ended = painter_->end();
        painter_.reset();
        QPrinter &p = device();
        const QString name = p.printerName();
        if (!result.failed() && (!ended || p.printerState() == QPrinter::Error))
            result = unavailable(QStringLiteral("The printer %1 did not accept the print job.").arg(name));
        // Qt hands the finished job on without saying whether the print
        // system took it; a printer removed meanwhile cannot have.
        else if (!result.failed() && p.outputFormat() == QPrinter::NativeFormat && !printerExists(name))
            result = unavailable(QStringLiteral("The printer %1 is not available.").arg(name));
    }
    deviceChecked_ = false;
    jobError_ = {};
    x_ = y_ = 0;
    return result;
}

Printer &printer()
{
    // Never destroyed: the device must not outlive the application object.
    static Printer *one = new Printer;
    return *one;
}

} // namespace host
