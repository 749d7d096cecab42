/*
 * Makes icons from SVG resources that are rendered at whatever size is asked for. picture() wraps
 * a cached renderer in an icon engine, which Qt then calls to paint directly or to produce
 * pixmaps. Both routes end in the same render step, so the shape is square and centred either way;
 * disabled icons take a detour through an image that is greyed pixel by pixel.
 */
#include "host/controls/pictures.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <memory>

namespace host {

namespace {

// Every picture is a file of the resource, drawn on a 16 x 16 grid.
std::shared_ptr<QSvgRenderer> pictureFile(const QString &name)
{
    // Parsed once per name and kept for the run. A name without a file is cached under that name
    // with the fallback picture.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> loaded;
    if (const auto found = loaded.constFind(name); found != loaded.cend())
        return *found;
    QString path = QStringLiteral(":/pictures/%1.svg").arg(name);
    if (!QFile::exists(path))
        path = QStringLiteral(":/pictures/unknown.svg");
    auto renderer = std::make_shared<QSvgRenderer>(path);
    loaded.insert(name, renderer);
    return renderer;
}

void greyOut(QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x]; // premultiplied
            // Colour and alpha are both cut to 40 percent, because a premultiplied channel must
            // not exceed its alpha: opaque white becomes 102 in all four.
            const int a = qAlpha(c) * 2 / 5;
            const int g = qGray(c) * 2 / 5;
            line[x] = qRgba(g, g, g, a);
        }
    }
}

class PictureEngine : public QIconEngine {
public:
    explicit PictureEngine(std::shared_ptr<QSvgRenderer> file)
        : file_(std::move(file))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        if (mode != QIcon::Disabled) {
            render(*painter, rect);
            return;
        }
        // Greyed out at the painter's resolution.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Rendered in device pixels, then tagged with the ratio: a 16 pixel icon at ratio 2 is
        // drawn from a 32 pixel image and stays sharp.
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

    // Copies share the parsed renderer, so cloning an icon does not load the file again.
    QIconEngine *clone() const override { return new PictureEngine(file_); }
    QString key() const override { return QStringLiteral("ScrivletPicture"); }

private:
    QImage rendered(const QSize &size, QIcon::Mode mode) const
    {
        // At least one pixel each way, since a painter cannot open on an empty image.
        QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before greyOut edits the pixels directly.
            QPainter p(&image);
            render(p, image.rect());
        }
        if (mode == QIcon::Disabled)
            greyOut(image);
        return image;
    }

    // Square and centred in rect.
    void render(QPainter &p, const QRect &rect) const
    {
        // A 24 by 16 rect gives a side of 16, drawn 4 pixels in from the left.
        const double side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        file_->render(&p,
            QRectF(
                rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side, side));
        p.restore();
    }

    std::shared_ptr<QSvgRenderer> file_;
};

} // namespace

QIcon picture(const QString &name)
{
    // The icon takes ownership of the engine.
    return QIcon(new PictureEngine(pictureFile(name)));
}

} // namespace host
