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

bool hasBreak(const QString &item)
{
    return item.contains(QLatin1Char('\r')) || item.contains(QLatin1Char('\n'));
}

// Splits an item at its line breaks: CR LF, and a lone CR or LF.
QStringList lines(const QString &item)
{
    if (!hasBreak(item))
        return { item };
    QString text = item;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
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
    resolution_ = p.resolution() > 0 ? p.resolution() : 1200;
    pageHeight_ = p.pageRect(QPrinter::DevicePixel).height();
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
    QTextLayout layout(text, font_, &device());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(int(text.size()));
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
        return HostError::make(ErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    font_.setFamily(name);
    fontChanged();
    return {};
}

HostError Printer::SetFontSize(float points)
{
    if (const HostError e = ready())
        return e;
    if (!(points > 0 && points <= kMaxFontSize))
        return HostError::make(ErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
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
    // Words, measured for every word printed, have no line break.
    if (!hasBreak(text)) {
        *twipsOut = float(twips(advance(text)));
        return {};
    }
    double widest = 0;
    for (const QString &line : lines(text))
        widest = std::max(widest, advance(line));
    *twipsOut = float(twips(widest));
    return {};
}

void Printer::drawSegment(const QString &segment)
{
    const QFontMetricsF &m = metrics();
    // A line that would pass the bottom of the printable area starts a page.
    if (y_ > 0 && y_ + m.height() > pageHeight_) {
        flushLine();
        device().newPage();
        ++pages_;
        y_ = 0;
    }
    if (segment.isEmpty())
        return;
    for (const QGlyphRun &run : glyphs(segment))
        line_.push_back({ run, x_ });
    x_ += advance(segment);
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
    if (!hasBreak(item)) {
        drawSegment(item);
    } else {
        const QStringList parts = lines(item);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                nextLine();
            drawSegment(parts.at(i));
        }
        endsWithText = !parts.constLast().isEmpty();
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
        if (!result && (!ended || device().printerState() == QPrinter::Error))
            result = unavailable(
                QStringLiteral("The printer %1 did not accept the print job.").arg(device().printerName()));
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
