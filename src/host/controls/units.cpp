/*
 * Converts between twips and pixels at the logical DPI of a widget's screen, and places widgets by
 * the result. Pixel values are rounded and limited in one helper, while the way back to twips
 * stays fractional. Placement keeps its own unrounded values and works out the whole rectangle
 * from them at each change, so rounding never builds up over repeated moves.
 */
#include "host/controls/units.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace host {

namespace {
// Far beyond any screen, and small enough that sums of two stay in an int.
constexpr double kMaxPixels = double(1 << 28);

// Rounds to whole pixels without overflow, whatever the twips were.
int toPixels(double pixels)
{
    // NaN passes through a clamp unchanged, and rounding it to an integer has no defined result.
    if (std::isnan(pixels))
        return 0;
    return int(std::lround(std::clamp(pixels, -kMaxPixels, kMaxPixels)));
}

QScreen *screenOf(const QWidget *w)
{
    if (w && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}
} // namespace

double logicalDpiX(const QWidget *w)
{
    QScreen *s = screenOf(w);
    // With no screen at all, 96 DPI stands in, which makes one pixel 15 twips.
    return s ? s->logicalDotsPerInchX() : 96.0;
}

double logicalDpiY(const QWidget *w)
{
    QScreen *s = screenOf(w);
    return s ? s->logicalDotsPerInchY() : 96.0;
}

int twipsToPixelsX(double twips, const QWidget *w)
{
    return toPixels(twips * logicalDpiX(w) / kTwipsPerInch);
}

int twipsToPixelsY(double twips, const QWidget *w)
{
    return toPixels(twips * logicalDpiY(w) / kTwipsPerInch);
}

double pixelsToTwipsX(double pixels, const QWidget *w)
{
    return pixels * kTwipsPerInch / logicalDpiX(w);
}

double pixelsToTwipsY(double pixels, const QWidget *w)
{
    return pixels * kTwipsPerInch / logicalDpiY(w);
}

QPoint windowUnitsToPixels(QPointF units, const QWidget *client)
{
    // At 96 DPI, 1000 units down are 1153.333 twips, or 76.89 pixels, placed at 77.
    return { twipsToPixelsX(units.x(), client), twipsToPixelsY(units.y() * kMainWindowVerticalUnit, client) };
}

void placeTwips(QWidget *child, int left, int top, int width, int height)
{
    child->setGeometry(twipsToPixelsX(left, child), twipsToPixelsY(top, child), twipsToPixelsX(width, child),
        twipsToPixelsY(height, child));
}

Placement::Placement(QWidget *widget, double verticalUnit)
    : widget_(widget)
    , verticalUnit_(verticalUnit)
{
}

void Placement::setGeometry(float left, float top, float width, float height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    apply();
}

void Placement::apply()
{
    const int x = twipsToPixelsX(left_, widget_);
    const int y = twipsToPixelsY(top_ * verticalUnit_, widget_);
    // Only the pixel size is held at zero; width_ keeps its negative value.
    const int w = std::max(0, twipsToPixelsX(width_, widget_));
    const int h = std::max(0, twipsToPixelsY(height_ * verticalUnit_, widget_));
    widget_->setGeometry(x, y, w, h);
}

} // namespace host
