#include "host/controls/pictures.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// Every picture is drawn on a 16 x 16 grid and scaled to the requested size.
const QColor kInk(0x30, 0x30, 0x38);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kFold(0xD8, 0xDC, 0xE4);
const QColor kFolder(0xE8, 0xB8, 0x3C);
const QColor kFolderFront(0xF6, 0xD3, 0x6A);
const QColor kBlue(0x2F, 0x6F, 0xC8);
const QColor kLightBlue(0xBF, 0xDD, 0xF8);
const QColor kGrey(0x9A, 0xA0, 0xA8);
const QColor kLightGrey(0xD6, 0xD9, 0xDE);
const QColor kRed(0xD0, 0x30, 0x30);
const QColor kGreen(0x3C, 0xA0, 0x4C);

QPen ink(double width = 1.0, const QColor &color = kInk)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void page(QPainter &p, double left, double top, double right, double bottom, bool fold)
{
    p.setPen(ink());
    p.setBrush(kPaper);
    if (!fold) {
        p.drawRect(QRectF(left, top, right - left, bottom - top));
        return;
    }
    const double corner = std::min(3.0, (right - left) / 3);
    p.drawPolygon(QPolygonF({{left, top}, {right - corner, top}, {right, top + corner}, {right, bottom}, {left, bottom}}));
    p.setBrush(kFold);
    p.drawPolygon(QPolygonF({{right - corner, top}, {right - corner, top + corner}, {right, top + corner}}));
}

void textLines(QPainter &p, double left, double right, double top, int count)
{
    p.setPen(ink(0.8, kGrey));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + 2 * i), QPointF(right - (i % 2 ? 1.5 : 0), top + 2 * i));
}

void folder(QPainter &p, const QRectF &r, bool open)
{
    const double tab = r.width() * 0.4;
    p.setPen(ink());
    p.setBrush(kFolder);
    p.drawPolygon(QPolygonF({r.bottomLeft(), r.topLeft(), {r.left() + tab, r.top()},
                             {r.left() + tab + 1, r.top() + 1.5}, {r.right(), r.top() + 1.5}, r.bottomRight()}));
    p.setBrush(kFolderFront);
    if (open) {
        const double y = r.top() + r.height() * 0.4;
        p.drawPolygon(QPolygonF({{r.left() + 2, y}, {r.right() + 1.5, y}, {r.right() - 0.5, r.bottom()},
                                 r.bottomLeft()}));
    } else {
        p.drawRect(QRectF(r.left(), r.top() + 3, r.width(), r.height() - 3));
    }
}

void letterA(QPainter &p, double left, double bottom, double height, double width, const QColor &color)
{
    const double top = bottom - height;
    p.setPen(ink(height / 6, color));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{left, bottom}, {left + width / 2, top}, {left + width, bottom}}));
    const double bar = bottom - height * 0.35;
    p.drawLine(QPointF(left + width * 0.25, bar), QPointF(left + width * 0.75, bar));
}

void curvedArrow(QPainter &p)
{
    // Pointing left (undo); redo draws it mirrored.
    QPainterPath arc;
    arc.moveTo(11.0, 13.5);
    arc.cubicTo(15.5, 10.5, 13.5, 4.5, 8.0, 4.5);
    arc.lineTo(5.5, 4.5);
    p.setPen(ink(2.2, kBlue));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    p.setPen(ink(0.8, kBlue));
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({{1.5, 4.5}, {6.0, 0.8}, {6.0, 8.2}}));
}

bool isFileKind(const QString &name)
{
    static const QStringList kinds{QStringLiteral("txt"), QStringLiteral("htm"), QStringLiteral("bat"),
                                   QStringLiteral("ini"), QStringLiteral("inf"), QStringLiteral("log"),
                                   QStringLiteral("reg")};
    return kinds.contains(name);
}

// A page with a coloured band that tells the kind of file, and a mark of
// its own for each kind.
void filePage(QPainter &p, const QString &kind)
{
    page(p, 2.5, 1.0, 13.5, 15.0, true);
    QColor band = kGrey;
    if (kind == QLatin1String("txt"))
        band = kInk;
    else if (kind == QLatin1String("htm"))
        band = kBlue;
    else if (kind == QLatin1String("bat"))
        band = kGreen;
    else if (kind == QLatin1String("ini") || kind == QLatin1String("inf"))
        band = QColor(0x8A, 0x5C, 0xC4);
    else if (kind == QLatin1String("log"))
        band = kFolder;
    else if (kind == QLatin1String("reg"))
        band = kRed;
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(QRectF(3.0, 11.0, 10.0, 3.5));
    if (kind == QLatin1String("htm")) {
        p.setPen(ink(0.8, kBlue));
        p.setBrush(kLightBlue);
        p.drawEllipse(QPointF(7.5, 6.5), 3.2, 3.2);
        p.drawLine(QPointF(4.3, 6.5), QPointF(10.7, 6.5));
    } else if (kind == QLatin1String("bat")) {
        p.setPen(ink(1.2, kGreen));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({{4.5, 4.0}, {7.0, 6.5}, {4.5, 9.0}}));
        p.drawLine(QPointF(8.0, 9.0), QPointF(11.0, 9.0));
    } else if (kind == QLatin1String("ini") || kind == QLatin1String("inf")) {
        p.setPen(ink(0.9));
        p.setBrush(kLightGrey);
        p.drawEllipse(QPointF(7.5, 6.5), 2.8, 2.8);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(7.5, 6.5), 0.9, 0.9);
        if (kind == QLatin1String("inf"))
            p.drawLine(QPointF(11.0, 3.0), QPointF(11.0, 9.5));
    } else if (kind == QLatin1String("log")) {
        p.setPen(ink(0.9));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(7.5, 6.5), 3.2, 3.2);
        p.drawPolyline(QPolygonF({{7.5, 4.5}, {7.5, 6.5}, {9.0, 7.5}}));
    } else if (kind == QLatin1String("reg")) {
        p.setPen(ink(0.8));
        const QColor cubes[] = {kRed, kBlue, kGreen};
        const QPointF where[] = {{4.5, 3.5}, {8.0, 3.5}, {6.2, 6.8}};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(cubes[i]);
            p.drawRect(QRectF(where[i], QSizeF(3.0, 3.0)));
        }
    } else {
        textLines(p, 4.5, 11.5, 4.0, 3);
    }
}

void drawPicture(QPainter &p, const QString &name)
{
    if (name == QLatin1String("new")) {
        page(p, 3.5, 1.5, 12.5, 14.5, true);
    } else if (name == QLatin1String("open")) {
        folder(p, QRectF(1.5, 3.5, 12, 10), true);
    } else if (name == QLatin1String("save")) {
        p.setPen(ink());
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.2, 1.2);
        p.setBrush(kLightGrey);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(kInk);
        p.drawRect(QRectF(9.0, 2.5, 1.5, 3));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3.5, 8.5, 9, 6));
        textLines(p, 5, 11, 10.5, 2);
    } else if (name == QLatin1String("print")) {
        page(p, 4.5, 1.5, 11.5, 6.5, false);
        p.setPen(ink());
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.2, 1.2);
        p.setBrush(kGreen);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12.5, 7.5), 0.8, 0.8);
        page(p, 4.5, 9.5, 11.5, 14.5, false);
        textLines(p, 6, 10, 11.5, 2);
    } else if (name == QLatin1String("browser")) {
        p.setPen(ink());
        p.setBrush(kLightBlue);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.setPen(ink(0.9, kBlue));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 3, 6.5);
        p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(2.6, 4.8), QPointF(13.4, 4.8));
        p.drawLine(QPointF(2.6, 11.2), QPointF(13.4, 11.2));
        p.setPen(ink());
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    } else if (name == QLatin1String("undo")) {
        curvedArrow(p);
    } else if (name == QLatin1String("redo")) {
        p.translate(16, 0);
        p.scale(-1, 1);
        curvedArrow(p);
    } else if (name == QLatin1String("cut")) {
        p.setPen(ink(1.4, kGrey));
        p.drawLine(QPointF(5.6, 10.4), QPointF(11.0, 1.5));
        p.drawLine(QPointF(10.4, 10.4), QPointF(5.0, 1.5));
        p.setPen(ink(1.4, kRed));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12.2), 2.2, 2.2);
        p.drawEllipse(QPointF(11.5, 12.2), 2.2, 2.2);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(8.0, 6.6), 0.8, 0.8);
    } else if (name == QLatin1String("copy")) {
        page(p, 1.5, 1.5, 9.5, 11.5, false);
        textLines(p, 3, 8, 4, 2);
        page(p, 6.5, 4.5, 14.5, 14.5, false);
        textLines(p, 8, 13, 7, 4);
    } else if (name == QLatin1String("paste")) {
        p.setPen(ink());
        p.setBrush(QColor(0xB0, 0x7A, 0x48));
        p.drawRoundedRect(QRectF(1.5, 2.5, 11, 12), 1, 1);
        p.setBrush(kLightGrey);
        p.drawRoundedRect(QRectF(4.5, 1.0, 5, 3), 0.8, 0.8);
        page(p, 6.5, 6.5, 14.5, 15.0, true);
        textLines(p, 8, 12.5, 9.5, 3);
    } else if (name == QLatin1String("delete")) {
        p.setPen(ink(3.0, kRed));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    } else if (name == QLatin1String("font")) {
        letterA(p, 2.5, 14.0, 12.0, 11.0, kInk);
    } else if (name == QLatin1String("color")) {
        QPainterPath palette;
        palette.addEllipse(QRectF(1.0, 2.0, 14.0, 12.0));
        QPainterPath thumb;
        thumb.addEllipse(QPointF(10.0, 10.5), 1.6, 1.6);
        p.setPen(ink());
        p.setBrush(QColor(0xEE, 0xD9, 0xB0));
        p.drawPath(palette.subtracted(thumb));
        p.setPen(Qt::NoPen);
        const QColor dots[] = {kRed, kFolder, kGreen, kBlue};
        const QPointF where[] = {{4.5, 6.0}, {8.0, 4.5}, {11.5, 6.0}, {4.5, 10.0}};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(dots[i]);
            p.drawEllipse(where[i], 1.5, 1.5);
        }
    } else if (name == QLatin1String("search")) {
        p.setPen(ink(3.0, QColor(0x70, 0x50, 0x30)));
        p.drawLine(QPointF(10.5, 10.5), QPointF(14.0, 14.0));
        p.setPen(ink(1.6));
        p.setBrush(kLightBlue);
        p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
    } else if (name == QLatin1String("fileviewer")) {
        p.setPen(ink());
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({{3.5, 6.0}, {3.5, 13.0}, {7.0, 13.0}}));
        p.drawLine(QPointF(3.5, 8.5), QPointF(7.0, 8.5));
        folder(p, QRectF(1.0, 1.0, 6.5, 5.0), false);
        folder(p, QRectF(7.0, 6.5, 7.5, 4.0), false);
        folder(p, QRectF(7.0, 11.0, 7.5, 4.0), false);
    } else if (name == QLatin1String("fontviewer")) {
        letterA(p, 0.8, 14.0, 12.0, 9.0, kInk);
        p.setPen(ink(1.5, kBlue));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(11.8, 11.6), 2.2, 2.4);
        p.drawLine(QPointF(14.5, 8.6), QPointF(14.5, 14.2));
    } else if (name == QLatin1String("close")) {
        p.setPen(ink(1.6));
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    } else if (name == QLatin1String("menu")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(1.0, 2.0, 14.0, 3.0));
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF({{4.0, 8.0}, {12.0, 8.0}, {8.0, 12.5}}));
    } else if (name == QLatin1String("app")) {
        page(p, 2.5, 1.5, 11.5, 14.5, true);
        textLines(p, 4, 8.5, 6, 4);
        p.save();
        p.translate(11.0, 7.5);
        p.rotate(40);
        p.setPen(ink(0.8));
        p.setBrush(kFolder);
        p.drawRect(QRectF(-1.3, -7.0, 2.6, 9.0));
        p.setBrush(QColor(0xF2, 0xD8, 0xB0));
        p.drawPolygon(QPolygonF({{-1.3, 2.0}, {1.3, 2.0}, {0.0, 5.0}}));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF({{-0.45, 4.0}, {0.45, 4.0}, {0.0, 5.0}}));
        p.restore();
    } else if (name == QLatin1String("folder")) {
        folder(p, QRectF(1.5, 3.0, 13, 10.5), false);
    } else if (name == QLatin1String("drive")) {
        p.setPen(ink());
        p.setBrush(kLightGrey);
        p.drawRoundedRect(QRectF(1.0, 5.0, 14.0, 7.0), 1.2, 1.2);
        p.setPen(ink(0.8, kGrey));
        p.drawLine(QPointF(3.0, 9.5), QPointF(9.0, 9.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(12.2, 9.0), 1.0, 1.0);
    } else if (name == QLatin1String("mycomp")) {
        p.setPen(ink());
        p.setBrush(kLightGrey);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13.0, 9.5), 1.0, 1.0);
        p.setBrush(kLightBlue);
        p.drawRect(QRectF(3.0, 3.0, 10.0, 6.5));
        p.setBrush(kGrey);
        p.drawRect(QRectF(6.5, 11.0, 3.0, 2.0));
        p.drawRoundedRect(QRectF(3.5, 13.0, 9.0, 1.8), 0.6, 0.6);
    } else if (name == QLatin1String("lt")) {
        p.setPen(ink(0.8));
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF({{11.0, 3.0}, {11.0, 13.0}, {4.0, 8.0}}));
    } else if (isFileKind(name)) {
        filePage(p, name);
    } else {
        p.setPen(ink());
        p.setBrush(kLightGrey);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
    }
}

void greyOut(QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x]; // premultiplied
            const int a = qAlpha(c) * 2 / 5;
            const int g = qGray(c) * 2 / 5;
            line[x] = qRgba(g, g, g, a);
        }
    }
}

class PictureEngine : public QIconEngine {
public:
    explicit PictureEngine(const QString &name) : name_(name) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        if (mode != QIcon::Disabled) {
            render(*painter, rect);
            return;
        }
        // Greyed out at the painter's resolution.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image = rendered(rect.size() * dpr, mode);
        image.setDevicePixelRatio(dpr);
        painter->drawImage(rect, image);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return QPixmap::fromImage(rendered(size, mode));
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // size is already in device pixels.
        QPixmap pm = QPixmap::fromImage(rendered(size, mode));
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QIconEngine *clone() const override { return new PictureEngine(name_); }
    QString key() const override { return QStringLiteral("ScrivletPicture"); }

private:
    QImage rendered(const QSize &size, QIcon::Mode mode) const
    {
        QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            render(p, image.rect());
        }
        if (mode == QIcon::Disabled)
            greyOut(image);
        return image;
    }

    void render(QPainter &p, const QRect &rect) const
    {
        const double side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        p.scale(side / 16.0, side / 16.0);
        drawPicture(p, name_);
        p.restore();
    }

    QString name_;
};

} // namespace

QIcon picture(const QString &name)
{
    return QIcon(new PictureEngine(name));
}

} // namespace host
