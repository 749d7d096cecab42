// The pictures come from the resource at any size, and a disabled button's
// picture is its grey form.
#include "host/controls/pictures.h"

#include <QApplication>
#include <QImage>
#include <QTest>

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void everyNameHasItsOwnPicture_data();
    void everyNameHasItsOwnPicture();
    void disabledIsGrey();
    void sharpAtTwiceTheSize();
};

namespace {
QImage image(const QString &name, int side, QIcon::Mode mode = QIcon::Normal)
{
    return host::picture(name)
        .pixmap(QSize(side, side), mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

int opaquePixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}
} // namespace

void TestPictures::everyNameHasItsOwnPicture_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : { "new", "open", "save", "print", "browser", "undo", "redo", "cut", "copy",
             "paste", "delete", "font", "color", "search", "fileviewer", "fontviewer", "close", "menu", "app",
             "reg", "log", "bat", "txt", "drive", "mycomp", "htm", "ini", "inf", "folder", "lt" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A name whose file is missing from the resource would show the grey square
// of an unknown name.
void TestPictures::everyNameHasItsOwnPicture()
{
    QFETCH(QString, name);
    const QImage img = image(name, 32);
    QCOMPARE(img.size(), QSize(32, 32));
    QVERIFY(opaquePixels(img) > 0);
    QVERIFY(img != image(QStringLiteral("no such picture"), 32));
}

void TestPictures::disabledIsGrey()
{
    const QImage normal = image(QStringLiteral("delete"), 32);
    const QImage grey = image(QStringLiteral("delete"), 32, QIcon::Disabled);
    bool coloured = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb n = normal.pixel(x, y), g = grey.pixel(x, y);
            coloured = coloured || qRed(n) != qBlue(n);
            QCOMPARE(qRed(g), qGreen(g));
            QCOMPARE(qGreen(g), qBlue(g));
            QVERIFY(qAlpha(g) <= qAlpha(n));
        }
    QVERIFY(coloured); // the red cross
}

// Drawn from vectors: twice the size is not a blown-up copy of the small one.
void TestPictures::sharpAtTwiceTheSize()
{
    const QImage small = image(QStringLiteral("search"), 16);
    const QImage large = image(QStringLiteral("search"), 32);
    QCOMPARE(large.size(), QSize(32, 32));
    QVERIFY(large != small.scaled(32, 32));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
