#include "album/pictureloading.h"
#include "album/albumstore.h"
#include "album/workfiles.h"
#include "app/slotframe.h"
#include "app/toolbuttons.h"
#include "platform/folders.h"
#include "findwidget.h"
#include "heiffixtures.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QColorSpace>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <exiv2/exiv2.hpp>

using namespace rumika;
using namespace rumika::test;

namespace {

// A photo as an iPhone stores it, small: a grid of HEVC tiles whose picture
// (180 × 120) lies on its side, turned a quarter clockwise by the container
// and said so again by EXIF orientation 6, in Display P3 with its ICC
// profile, with the date it was taken.
struct PhoneStorage
{
    QImage stored; // the pixel values as stored, in P3
    QByteArray file;
};

const QRgb Sea = qRgb(40, 150, 140);
const QRgb Sand = qRgb(220, 120, 40);

PhoneStorage phonePhoto()
{
    // Sea on the left and sand on the right as stored: upright, the sea is on
    // top.
    QImage stored(192, 128, QImage::Format_RGB32);
    stored.fill(Sand);
    QPainter(&stored).fillRect(0, 0, 90, 128, QColor(Sea));
    HeifRecipe recipe{.picture = stored,
                      .tileSize = QSize(64, 64),
                      .gridSize = QSize(180, 120),
                      .turn = 6,
                      .exifOrientation = 6,
                      .dateTimeOriginal = QStringLiteral("2024:05:03 14:22:10"),
                      .iccProfile = QColorSpace(QColorSpace::DisplayP3).iccProfile()};
    return {stored, heifFile(recipe)};
}

QColor inSrgb(QRgb p3)
{
    return QColor(QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb).map(p3));
}

bool close(QColor actual, QColor expected)
{
    return qAbs(actual.red() - expected.red()) <= 4 && qAbs(actual.green() - expected.green()) <= 4
        && qAbs(actual.blue() - expected.blue()) <= 4;
}

// Upright (portrait) with the sea's colour on top and the sand's below, each
// as sRGB shows the P3 colour.
void checkUprightInSrgb(const QImage &image)
{
    QVERIFY(!image.isNull());
    QVERIFY2(image.height() > image.width(),
             qPrintable(QStringLiteral("%1 × %2").arg(image.width()).arg(image.height())));
    const QColor top = image.pixelColor(image.width() / 2, image.height() / 6);
    const QColor bottom = image.pixelColor(image.width() / 2, image.height() * 5 / 6);
    QVERIFY2(close(top, inSrgb(Sea)), qPrintable(top.name() + " for " + inSrgb(Sea).name()));
    QVERIFY2(close(bottom, inSrgb(Sand)), qPrintable(bottom.name() + " for " + inSrgb(Sand).name()));
}

} // namespace

// A phone's HEIC photo through the real window: dropped on a slot, saved,
// opened again and exported.
class PhonePhotosTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heicTravelsThroughTheProgram()
    {
        WindowFixture f;
        const PhoneStorage phone = phonePhoto();
        const QString photo = f.home().file(QStringLiteral("Pictures/IMG_0001.HEIC"));
        writeFile(photo, phone.file);

        // Dropped on slot 4: shown upright in its colours, its date in the comment.
        QVERIFY(dropFiles(widget<SlotFrame>(f.window(), "slotFrame", 4), {photo}));
        QVERIFY(f.album().hasPicture(4));
        QVERIFY(!f.album().pictureUnreadable(4));
        checkUprightInSrgb(f.album().picture(4));
        QCOMPARE(f.album().comment(4), QStringLiteral("2024/05/03 14:22:10"));
        QCOMPARE(readFile(workPicturePath(f.workFolder(), 4)), phone.file);

        // Saved byte for byte, and opened again in the background.
        f.album().setName(QStringLiteral("携帯"));
        QCOMPARE(f.window().store().save().outcome, SaveReport::Outcome::Saved);
        QCOMPARE(readFile(f.dataFolder() + QStringLiteral("携帯.files/004")), phone.file);
        f.window().store().load();
        f.window().store().loading().waitForPictures();
        checkUprightInSrgb(f.album().picture(4));

        // Exported as a JPEG of the whole picture, upright in its pixels, in
        // sRGB, and without an orientation that would turn it again.
        f.prompts().answer(PromptAnswer::Ok); // the closing message
        whenModalShows(
            [](QWidget *dialog) {
                dialog->findChild<QLineEdit *>(QStringLiteral("titleBox"))->setText(QStringLiteral("携帯"));
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameBox"))
                    ->setText(QStringLiteral("album"));
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("acceptButton")),
                                  Qt::LeftButton);
            },
            [&] {
                QTest::mouseClick(widget<ToolButton>(f.window(), commandButtonName(Command::Html)),
                                  Qt::LeftButton);
            });
        const QString exported =
            specialFolder(SpecialFolder::Desktop) + QStringLiteral("/携帯/album.files/004.jpg");
        QImageReader reader(exported);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
        const QImage jpeg = reader.read();
        QCOMPARE(jpeg.size(), QSize(120, 180));
        QVERIFY(!jpeg.colorSpace().isValid() || jpeg.colorSpace() == QColorSpace::SRgb);
        checkUprightInSrgb(jpeg);
        auto metadata = Exiv2::ImageFactory::open(QFile::encodeName(exported).toStdString());
        metadata->readMetadata();
        QVERIFY(metadata->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"))
                == metadata->exifData().end());
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().unexpected().value(0).text));
    }
};

QTEST_MAIN(PhonePhotosTest)
#include "tst_phonephotos.moc"
