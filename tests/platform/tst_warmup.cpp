#include "platform/warmup.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <atomic>

using namespace rumika;

// The start's second thread: it readies the fonts, draws what it is given with
// them, and never holds the program up at its end.
class WarmUpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsTextOnItsThreadOnceTheApplicationIsReady()
    {
        QImage drawn;
        bool fontsListed = false;
        WarmUp warmUp;
        warmUp.waitForConfiguration();
        warmUp.applicationReady(QFont(QStringLiteral("IPAPGothic"), 12), [&] {
            fontsListed = !QFontDatabase::families().isEmpty();
            QImage image(120, 40, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(QFont(QStringLiteral("IPAPGothic"), 16));
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("写真"));
            painter.end();
            drawn = image;
        });
        warmUp.finish();
        QVERIFY(fontsListed);
        QVERIFY(!drawn.isNull());
        int dark = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                dark += qGray(drawn.pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
    }

    // A start that ends before its window (a refused album name, a session
    // ending) ends the thread without drawing anything.
    void endsWithoutTheApplication()
    {
        std::atomic<bool> drew = false;
        {
            WarmUp warmUp;
            warmUp.finish();
            warmUp.applicationReady(QFont(), [&] { drew = true; });
        }
        QVERIFY(!drew);
    }
};

QTEST_MAIN(WarmUpTest)
#include "tst_warmup.moc"
