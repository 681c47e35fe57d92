#include "album/workfiles.h"
#include "app/pagesheet.h"
#include "app/slotframe.h"
#include "findwidget.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QFile>
#include <QImageWriter>
#include <QMap>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

using namespace rumika;
using namespace rumika::test;

// Damaged and hostile picture files dropped on the real window: every format cut
// short and with bytes flipped, headers that claim enormous pictures, and files
// that are no picture at all under each extension.
namespace {

const QString Caption = QStringLiteral("ルミカ[Pelimoソラネ]");
const QString Refusal = Caption + QStringLiteral(" では読み込めないファイルです");
const QString TooLarge = QStringLiteral("この画像は大きすぎるため読み込めません。\n"
                                        "（JPEG 以外の画像は 1億2000万画素、一辺 32767 画素まで）");

// The pictures are decoded at the slot's size, a few hundred kilobytes: an
// import that peaks far above that decoded what a header claimed.
// AddressSanitizer keeps freed memory in quarantine and adds shadow memory, so
// its figures say nothing about the program's: the bound is checked in the
// ordinary build.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 MemoryBoundKb = 1024 * 1024;
#else
constexpr qint64 MemoryBoundKb = 64 * 1024;
#endif

// How a damaged file may end.
enum class Outcome {
    Refused,           // the failure message, the slot stays empty
    RefusedOrShown,    // either that, or a (possibly garbled) picture in the slot
    Shown,             // the picture in the slot, no message
    RefusedAsTooLarge, // the message that the picture is too large, the slot stays empty
};

const char *const Formats[] = {"bmp", "jpg", "gif", "ico", "png"};

// A BMP whose information header claims another size.
QByteArray bmpClaiming(QByteArray bytes, qint32 width, qint32 height)
{
    qToLittleEndian<qint32>(width, bytes.data() + 18);
    qToLittleEndian<qint32>(height, bytes.data() + 22);
    return bytes;
}

// A GIF whose screen and first image both claim another size.
QByteArray gifClaiming(QByteArray bytes, quint16 width, quint16 height)
{
    qToLittleEndian<quint16>(width, bytes.data() + 6);
    qToLittleEndian<quint16>(height, bytes.data() + 8);
    const int flags = uchar(bytes.at(10));
    qsizetype at = 13 + ((flags & 0x80) ? 3 * (2 << (flags & 7)) : 0);
    while (at < bytes.size() && bytes.at(at) == '\x21') { // extensions before the image
        at += 2;
        while (at < bytes.size() && bytes.at(at) != 0)
            at += 1 + uchar(bytes.at(at));
        ++at;
    }
    if (at + 9 >= bytes.size() || bytes.at(at) != '\x2C')
        qFatal("no image descriptor in the GIF");
    qToLittleEndian<quint16>(width, bytes.data() + at + 5);
    qToLittleEndian<quint16>(height, bytes.data() + at + 7);
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class BadPicturesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dropOnTheWindow_data();
    void dropOnTheWindow();

private:
    QTemporaryDir m_dir;
    QMap<QByteArray, QByteArray> m_good; // a sound file of each format
};

void BadPicturesTest::initTestCase()
{
    const QImage image = detailedImage(QSize(160, 120));
    for (const char *format : Formats) {
        // GIF goes through ImageMagick's convert (/usr/bin/convert).
        m_good[format] =
            writePicture(m_dir.filePath(QStringLiteral("good.") + QLatin1String(format)), image, format);
        QVERIFY2(m_good[format].size() > 100, format);
    }
    // Noise compresses badly: a few megabytes of coded data.
    QImage noise(1600, 1200, QImage::Format_RGB32);
    QRandomGenerator random(9);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    m_good["large"] = writePicture(m_dir.filePath(QStringLiteral("large.jpg")), noise, "jpg");
    QVERIFY(m_good["large"].size() > 16 * 64 * 1024);
    QImageWriter progressive(m_dir.filePath(QStringLiteral("progressive.jpg")), "jpeg");
    progressive.setProgressiveScanWrite(true);
    QVERIFY(progressive.write(image));
    m_good["progressive"] = readFile(progressive.fileName());
    writeHalvesJpeg(m_dir.filePath(QStringLiteral("phone.jpg")), QSize(16320, 12240), Qt::darkGreen,
                    Qt::white);
    m_good["phone"] = readFile(m_dir.filePath(QStringLiteral("phone.jpg")));
    writeHalvesJpeg(m_dir.filePath(QStringLiteral("panorama.jpg")), QSize(40000, 5000), Qt::blue, Qt::yellow);
    m_good["panorama"] = readFile(m_dir.filePath(QStringLiteral("panorama.jpg")));
}

void BadPicturesTest::dropOnTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Outcome>("outcome");

    for (const char *format : Formats) {
        const QByteArray good = m_good.value(format);
        const QString name = QStringLiteral("damaged.") + QLatin1String(format);
        const qsizetype size = good.size();

        // Cut short: inside the signature, inside the header, in the middle of
        // the pixels, near their end, and only the very last byte missing.
        for (const qsizetype kept : {qsizetype(2), qsizetype(20), size / 2, size * 9 / 10, size - 1}) {
            QTest::addRow("%s cut to %lld of %lld bytes", format, qlonglong(kept), qlonglong(size))
                << name << good.left(kept) << Outcome::Refused;
        }

        // Four bytes inverted at places from the header to the end: a decoder
        // may make a garbled picture of it, as any viewer would, or refuse it.
        const qsizetype places[] = {4, 14, 30, size / 5, size / 2, size * 4 / 5, size - 8};
        for (const qsizetype at : places) {
            QByteArray flipped = good;
            for (qsizetype i = at; i < at + 4; ++i)
                flipped[i] = char(~uchar(flipped.at(i)));
            QTest::addRow("%s flipped at byte %lld of %lld", format, qlonglong(at), qlonglong(size))
                << name << flipped << Outcome::RefusedOrShown;
        }

        QTest::addRow("not a picture, named .%s", format)
            << name << QByteArray("Dear diary,\r\nit rained all day at the sea.\r\n").repeated(40)
            << Outcome::Refused;
    }

    // Formats decoded whole are refused as too large from their header, but for
    // a BMP header that Qt's reader already refuses as damaged; a JPEG of that
    // size would be taken, but its coded data is far too short for it.
    QTest::newRow("PNG claiming 100000 x 100000")
        << "huge.png" << pngClaiming(m_good.value("png"), QSize(100000, 100000))
        << Outcome::RefusedAsTooLarge;
    QTest::newRow("PNG claiming 12000 x 12000")
        << "many.png" << pngClaiming(m_good.value("png"), QSize(12000, 12000)) << Outcome::RefusedAsTooLarge;
    QTest::newRow("JPEG claiming 65500 x 65500")
        << "huge.jpg" << jpegClaiming(m_good.value("jpg"), QSize(65500, 65500)) << Outcome::Refused;
    QTest::newRow("BMP claiming 100000 x 100000")
        << "huge.bmp" << bmpClaiming(m_good.value("bmp"), 100000, 100000) << Outcome::Refused;
    QTest::newRow("GIF claiming 65535 x 65535")
        << "huge.gif" << gifClaiming(m_good.value("gif"), 65535, 65535) << Outcome::RefusedAsTooLarge;

    // Today's phone photos and panoramas: ordinary JPEG files of 3 MB, far
    // beyond what is decoded whole, shown at the slot's size.
    QTest::newRow("200 MP phone photo") << "phone.jpg" << m_good.value("phone") << Outcome::Shown;
    QTest::newRow("40000 x 5000 panorama") << "panorama.jpg" << m_good.value("panorama") << Outcome::Shown;

    // Bytes after a picture's end are no damage: cameras append their own data,
    // and a motion photo is a JPEG followed by a video.
    const QByteArray appended = QByteArray("ftypmp42").repeated(500);
    for (const char *format : {"jpg", "png", "gif"}) {
        QTest::addRow("%s with other data after its end", format)
            << QStringLiteral("trailer.") + QLatin1String(format) << m_good.value(format) + appended
            << Outcome::Shown;
    }

    // A camera-size JPEG spans many of the windows its structure is read
    // through; a progressive one has many scans.
    for (const QByteArray &kind : {QByteArray("large"), QByteArray("progressive")}) {
        const QByteArray whole = m_good.value(kind);
        QTest::addRow("%s JPEG", kind.constData()) << "photo.jpg" << whole << Outcome::Shown;
        for (const qsizetype kept : {whole.size() / 3, whole.size() - 2}) {
            QTest::addRow("%s JPEG cut to %lld of %lld bytes", kind.constData(), qlonglong(kept),
                          qlonglong(whole.size()))
                << "photo.jpg" << whole.left(kept) << Outcome::Refused;
        }
    }
}

void BadPicturesTest::dropOnTheWindow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Outcome, outcome);

    WindowFixture f;
    const int slot = 4;
    SlotFrame *frame = widget<PageSheet>(f.window(), "sheet", pageOfSlot(slot))->frame(positionOfSlot(slot));
    const QString path = f.home().file(QStringLiteral("dropped/") + name);
    writeFile(path, bytes);

    const qint64 baselineKb = resetPeakMemoryKb();
    const bool dropped = dropFiles(frame, {path});
    const qint64 peakKb = peakMemoryKb();

    // The window still answers: its event loop runs a timer after the import.
    bool timerFired = false;
    QTimer::singleShot(0, frame, [&timerFired] { timerFired = true; });
    QTRY_VERIFY_WITH_TIMEOUT(timerFired, 10'000);

    QVERIFY(dropped);
    QVERIFY2(baselineKb > 0 && peakKb > 0, "no memory figures in /proc/self/status");
    QVERIFY2(peakKb - baselineKb < MemoryBoundKb,
             qPrintable(QStringLiteral("the import took %1 MB").arg((peakKb - baselineKb) / 1024)));

    const bool shown = f.album().hasPicture(slot);
    QCOMPARE(frame->showsPicture(), shown);
    QCOMPARE(QFile::exists(workPicturePath(f.workFolder(), slot)), shown);
    if (outcome == Outcome::Shown)
        QVERIFY2(shown, qPrintable(f.prompts().askedTexts().join(" | ")));
    if (shown) {
        QVERIFY2(outcome != Outcome::Refused, "a damaged file was taken into the slot");
        QVERIFY2(f.prompts().asked().isEmpty(), qPrintable(f.prompts().askedTexts().join(" | ")));
        QVERIFY(!f.album().picture(slot).isNull());
        QVERIFY(!f.album().naturalSize(slot).isEmpty());
    } else {
        const QString text = outcome == Outcome::RefusedAsTooLarge ? TooLarge : Refusal;
        const Prompt refusal{text, PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok, Caption};
        QCOMPARE(f.prompts().asked(), QList<Prompt>{refusal});
    }
}

QTEST_MAIN(BadPicturesTest)
#include "tst_badpictures.moc"
