#include "app/pagesheet.h"
#include "app/slotframe.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QScreen>
#include <QTest>
#include <cmath>

using namespace rumika;
using namespace rumika::test;

namespace {

// A picture of black and white pixels side by side, each its own square: any
// scaling, however slight, leaves grey where the pixels were.
QImage checkerboard(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

// The mean difference in grey between each pixel and its right-hand neighbour,
// over the middle half of the image: 255 for a checkerboard drawn one to one,
// far less for one that was scaled on the way.
double neighbourContrast(const QImage &image)
{
    const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    double sum = 0;
    int pairs = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x < middle.right(); ++x) {
            sum += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x + 1, y)));
            ++pairs;
        }
    }
    return pairs ? sum / pairs : 0;
}

// Whether two pixel sizes agree within the rounding of a fractional scale.
bool sameWithinRounding(QSizeF a, QSizeF b)
{
    return std::abs(a.width() - b.width()) <= 2 && std::abs(a.height() - b.height()) <= 2;
}

} // namespace

// The real window on a screen of high density, at the whole and fractional
// scales of today's desktops: CTest runs it once per scale (QT_SCALE_FACTOR).
// The sheets keep their size in millimetres, and a slot's picture is decoded for
// the screen's device pixels, so it is as sharp as the screen can show it.
class HighDensityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
            QSKIP("no scale given: CTest runs this test at each scale through QT_SCALE_FACTOR");
    }

    void scaleIsInForce()
    {
        WindowFixture f;
        QCOMPARE(f.window().devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }

    // 105 × 148.5 mm at the screen's logical resolution, whatever the scale: the
    // scale multiplies the device pixels, not the millimetres.
    void sheetKeepsItsRealSize()
    {
        WindowFixture f;
        const PageSheet *sheet = widget<PageSheet>(f.window(), "sheet", 0);
        const double dpi = f.window().screen()->logicalDotsPerInchX();
        const double widthMm = sheet->width() / dpi * 25.4;
        const double heightMm = sheet->height() / dpi * 25.4;
        const double pixelMm = 25.4 / dpi;
        QVERIFY2(std::abs(widthMm - 105.0) <= pixelMm, qPrintable(QString::number(widthMm)));
        QVERIFY2(std::abs(heightMm - 148.5) <= pixelMm, qPrintable(QString::number(heightMm)));
    }

    // A camera-sized photo is decoded at the slot's size in device pixels, not
    // at its logical size and then enlarged by the screen's scale.
    void largePictureIsDecodedForTheDevicePixels()
    {
        WindowFixture f;
        const QString photo = largeJpeg(f.home().file(QStringLiteral("in")), QSize(1800, 1200));
        SlotFrame *frame = widget<SlotFrame>(f.window(), "slotFrame", 0);
        QVERIFY(dropFiles(frame, {photo}));
        QVERIFY(frame->showsPicture());

        const qreal dpr = frame->devicePixelRatioF();
        const QSize decoded = frame->picture()->image().size();
        const QSizeF device = QSizeF(frame->picture()->size()) * dpr;
        QVERIFY2(sameWithinRounding(decoded, device),
                 qPrintable(QStringLiteral("decoded %1 × %2, shown on %3 × %4 device pixels")
                                .arg(decoded.width())
                                .arg(decoded.height())
                                .arg(device.width())
                                .arg(device.height())));
    }

    // A picture whose every pixel is a detail, of just the slot's size in device
    // pixels: the slot keeps it pixel for pixel, and draws it so on the screen.
    void pictureStaysSharp()
    {
        WindowFixture f;
        // The device height of a slot's picture, from a photo of ordinary proportions.
        SlotFrame *frame = widget<SlotFrame>(f.window(), "slotFrame", 0);
        QVERIFY(dropFiles(frame, {largeJpeg(f.home().file(QStringLiteral("in")), QSize(1800, 1200))}));
        const int side = frame->picture()->image().height();

        // A square picture of that height fills the slot's height as well.
        const QString path = f.home().file(QStringLiteral("in/checks.png"));
        writePicture(path, checkerboard(QSize(side, side)), "png");
        QVERIFY(dropFiles(frame, {path}));
        const QImage decoded = frame->picture()->image();
        QCOMPARE(decoded.size(), QSize(side, side));
        QVERIFY2(neighbourContrast(decoded) > 250, qPrintable(QString::number(neighbourContrast(decoded))));

        // As the window shows it, in device pixels.
        const QWidget *picture = frame->picture();
        const qreal dpr = picture->devicePixelRatioF();
        const QPoint at = picture->mapTo(&f.window(), QPoint(0, 0));
        const QImage shown = f.window().grab().toImage().copy(
            QRectF(QPointF(at) * dpr, QSizeF(picture->size()) * dpr).toRect());
        QVERIFY2(sameWithinRounding(shown.size(), decoded.size()),
                 qPrintable(QStringLiteral("%1 × %2").arg(shown.width()).arg(shown.height())));
        QVERIFY2(neighbourContrast(shown) > 250, qPrintable(QString::number(neighbourContrast(shown))));
    }

    // The empty slot's words are drawn for the device pixels: at scale 2 a
    // picture drawn for 1 and enlarged would have every pixel doubled, each
    // pair of columns alike; one drawn at 2 has edges between them.
    void emptySlotTextIsSharp()
    {
        WindowFixture f;
        const SlotFrame *frame = widget<SlotFrame>(f.window(), "slotFrame", 0);
        QVERIFY(!frame->showsPicture());
        const qreal dpr = frame->devicePixelRatioF();
        if (dpr != 2.0)
            QSKIP("the doubled pixels of an enlarged picture show at scale 2 only");
        const QImage shown =
            f.window().grab(QRect(frame->mapTo(&f.window(), QPoint(0, 0)), frame->size())).toImage();
        int differingPairs = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x + 1 < shown.width(); x += 2)
                differingPairs += shown.pixel(x, y) != shown.pixel(x + 1, y);
        QVERIFY2(differingPairs > 100, qPrintable(QString::number(differingPairs)));
    }
};

QTEST_MAIN(HighDensityTest)
#include "tst_highdensity.moc"
