/*
 * Checks fitPicture, which places a picture of a given natural size inside a frame; the expected
 * rectangles show it scaled up or down by the smaller of the two frame-to-picture ratios and
 * centred along the other axis. One test checks exact placements, one that fitting an already
 * fitted size gives the same rectangle within 1e-4, and one that zero, negative, invalid, NaN,
 * infinite or overflowing sizes give a null QRectF. slotFrame is shared by most rows.
 */
#include "pictures/fit.h"

#include <QTest>

#include <limits>

using namespace rumika;

class TestFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fits_data();
    void fits();
    void refittingTheFittedSizeChangesNothing_data();
    void refittingTheFittedSizeChangesNothing();
    void degenerateSizesHaveNoPlace_data();
    void degenerateSizesHaveNoPlace();
};

// The slot frame's inner area, in millimetres.
static const QSizeF slotFrame(63.5, 41);

void TestFit::fits_data()
{
    QTest::addColumn<QSizeF>("frame");
    QTest::addColumn<QSizeF>("natural");
    QTest::addColumn<QRectF>("expected");

    // 127x82 is twice the frame, so both ratios are 0.5 and the picture fills the frame exactly.
    QTest::newRow("frame's proportions fill the frame")
        << slotFrame << QSizeF(127, 82) << QRectF(0, 0, 63.5, 41);
    QTest::newRow("small picture of the frame's proportions is enlarged")
        << slotFrame << QSizeF(31.75, 20.5) << QRectF(0, 0, 63.5, 41);
    // Ratios are 63.5/32 = 1.98 and 41/32 = 1.28; the smaller gives 41x41, and x = (63.5 - 41)/2 =
    // 11.25.
    QTest::newRow("32x32 icon: height ratio wins, centred left to right")
        << slotFrame << QSizeF(32, 32) << QRectF(11.25, 0, 41, 41);
    // Ratios are 63.5/254 = 0.25 and 41/50 = 0.82; 0.25 gives 63.5x12.5, and y = (41 - 12.5)/2 =
    // 14.25.
    QTest::newRow("wide panorama: fills the width, centred top to bottom")
        << slotFrame << QSizeF(254, 50) << QRectF(0, 14.25, 63.5, 12.5);
    // Ratios are 2.4 and 1.25; 1.25 gives 125x155, and x = (240 - 125)/2 = 57.5.
    QTest::newRow("tall picture in a pixel frame")
        << QSizeF(240, 155) << QSizeF(100, 124) << QRectF(57.5, 0, 125, 155);
    // The two ratios are equal in float but not in double: the width ratio is
    // taken and the picture overhangs the frame's height by a hair; a double
    // computation would take the height ratio and leave the width a hair short.
    QTest::newRow("ratios tie in single precision only")
        << slotFrame << QSizeF(119428, 77111)
        << QRectF(qreal(1.90734863e-06f), qreal(-1.90734863e-06f), qreal(63.4999962f), qreal(41.0000038f));
}

void TestFit::fits()
{
    QFETCH(QSizeF, frame);
    QFETCH(QSizeF, natural);
    QFETCH(QRectF, expected);

    const QRectF fitted = fitPicture(frame, natural);
    // Each coordinate is compared on its own, so a failure names the one that differs.
    QCOMPARE(fitted.x(), expected.x());
    QCOMPARE(fitted.y(), expected.y());
    QCOMPARE(fitted.width(), expected.width());
    QCOMPARE(fitted.height(), expected.height());
}

void TestFit::refittingTheFittedSizeChangesNothing_data()
{
    QTest::addColumn<QSizeF>("natural");
    QTest::newRow("icon") << QSizeF(32, 32);
    QTest::newRow("photo 4:3") << QSizeF(1600, 1200);
    QTest::newRow("panorama") << QSizeF(5000, 700);
    QTest::newRow("portrait") << QSizeF(2000, 3000);
}

void TestFit::refittingTheFittedSizeChangesNothing()
{
    QFETCH(QSizeF, natural);
    const QRectF once = fitPicture(slotFrame, natural);
    const QRectF twice = fitPicture(slotFrame, once.size());
    // Without this check two null rectangles would pass the comparisons below.
    QVERIFY(!once.isEmpty());
    QVERIFY(qAbs(twice.x() - once.x()) < 1e-4);
    QVERIFY(qAbs(twice.y() - once.y()) < 1e-4);
    QVERIFY(qAbs(twice.width() - once.width()) < 1e-4);
    QVERIFY(qAbs(twice.height() - once.height()) < 1e-4);
}

void TestFit::degenerateSizesHaveNoPlace_data()
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    QTest::addColumn<QSizeF>("frame");
    QTest::addColumn<QSizeF>("natural");
    QTest::newRow("picture without width") << slotFrame << QSizeF(0, 10);
    QTest::newRow("picture without height") << slotFrame << QSizeF(10, 0);
    QTest::newRow("negative picture") << slotFrame << QSizeF(-10, -10);
    // A default QSizeF is (-1, -1), which is invalid.
    QTest::newRow("invalid picture size") << slotFrame << QSizeF();
    QTest::newRow("frame without area") << QSizeF(0, 0) << QSizeF(32, 32);
    QTest::newRow("negative frame") << QSizeF(-63.5, 41) << QSizeF(32, 32);
    QTest::newRow("not a number") << slotFrame << QSizeF(nan, 10);
    QTest::newRow("infinite frame") << QSizeF(inf, 41) << QSizeF(32, 32);
    // 63.5/1e-44 is about 6.35e45, beyond the float maximum of about 3.4e38.
    QTest::newRow("ratio overflows float") << slotFrame << QSizeF(1e-44, 1e-44);
}

void TestFit::degenerateSizesHaveNoPlace()
{
    QFETCH(QSizeF, frame);
    QFETCH(QSizeF, natural);
    QCOMPARE(fitPicture(frame, natural), QRectF());
}

// QTEST_APPLESS_MAIN creates no application object, since fitPicture is plain geometry.
QTEST_APPLESS_MAIN(TestFit)
#include "tst_fit.moc"
