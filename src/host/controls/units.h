// Twips, pixels and the window units of the main window.
#pragma once

#include <QPoint>
#include <QPointF>

class QWidget;

namespace host {

constexpr double kTwipsPerInch = 1440.0;
// The main window's client area measures vertically in units of this many twips.
constexpr double kMainWindowVerticalUnit = 1.153333;

// Logical DPI of the screen that shows w (the primary screen when w is null).
double logicalDpiX(const QWidget *w = nullptr);
double logicalDpiY(const QWidget *w = nullptr);

// Whole pixels, limited to a range far beyond any screen so that no value
// overflows.
int twipsToPixelsX(double twips, const QWidget *w = nullptr);
int twipsToPixelsY(double twips, const QWidget *w = nullptr);
// The pixels of a point in the main window's units: twips across, vertical
// units down.
QPoint windowUnitsToPixels(QPointF units, const QWidget *client);
// Places child at a rectangle given in twips of its parent.
void placeTwips(QWidget *child, int left, int top, int width, int height);
double pixelsToTwipsX(double pixels, const QWidget *w = nullptr);
double pixelsToTwipsY(double pixels, const QWidget *w = nullptr);

// Keeps a widget's place in its container's units (horizontal twips, vertical
// units of verticalUnit twips). The values are kept as assigned, so relative
// moves add and subtract exactly; a negative size shows as zero pixels.
class Placement {
public:
    explicit Placement(QWidget *widget, double verticalUnit = 1.0);

    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    void setLeft(float v)
    {
        left_ = v;
        apply();
    }
    void setTop(float v)
    {
        top_ = v;
        apply();
    }
    void setWidth(float v)
    {
        width_ = v;
        apply();
    }
    void setHeight(float v)
    {
        height_ = v;
        apply();
    }
    void setGeometry(float left, float top, float width, float height);
    // Re-applies the recorded values, for example after a DPI change.
    void apply();

private:
    QWidget *widget_;
    double verticalUnit_;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

} // namespace host
