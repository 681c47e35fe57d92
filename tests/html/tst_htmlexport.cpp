/*
 * Tests HtmlExport and writeJpegInBands. HtmlExport writes an album as a CP932 HTML page and a
 * "<name>.files" folder of pictures inside <Desktop>/<title>. writeJpegInBands re-encodes a JPEG
 * one band at a time. init gives each test a fresh TestHome with "work" and "Desktop" folders and
 * an empty Album. putPicture writes a slot's work picture as work/NNN and records its size on the
 * album. job and exportAs run an export of the current album from the work folder to the Desktop.
 * Tests check page lines, exported files, ExportReport outcomes and, for refused exports, a
 * listing of the whole home before and after. The band tests compare bytes with a whole-picture
 * encode, measure peak memory, and read the JPEG headers.
 */
#include "album/album.h"
#include "html/htmlexport.h"
#include "html/jpegbands.h"
#include "pictures/picturefile.h"
#include "platform/batchrunner.h"
#include "platform/textcodec.h"
#include "testhome.h"
#include "testpictures.h"

#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <exiv2/exiv2.hpp>

using namespace rumika;
using namespace rumika::test;

namespace {

using Outcome = ExportReport::Outcome;

// A picture written band by band takes a few megabytes; decoded whole, the
// 200-megapixel one takes 800 MB. AddressSanitizer's quarantine and shadow
// memory say nothing about the program's own figures.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 ExportMemoryBoundKb = 1024 * 1024;
#else
// The export's peak memory minus the baseline must stay below this bound. 128 × 1024 KB is 128 MB,
// far below the 800 MB of a whole decode; sanitized builds allow 1 GB.
constexpr qint64 ExportMemoryBoundKb = 128 * 1024;
#endif

// A picture with a left half that is transparent where the format allows it.
QImage testImage(QSize size, bool transparentLeft = false)
{
    // ARGB32 keeps the transparent pixels.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(30, 60, 200));
    if (transparentLeft) {
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width() / 2; ++x)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    // Opaque pictures become RGB32, so the writers get no alpha channel.
    return transparentLeft ? image : image.convertToFormat(QImage::Format_RGB32);
}

// Every entry below a folder with its size, to see that nothing was written.
QStringList tree(const QString &root)
{
    QStringList entries;
    // Hidden and system entries are included, so no written file escapes the listing.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Paths are relative to the root and carry the size, so a rewritten file of another size
        // shows too.
        entries.append(it.filePath().mid(root.size()) + QLatin1Char(' ')
                       + QString::number(it.fileInfo().size()));
    }
    // Sorting makes two listings comparable whatever order the iterator uses.
    entries.sort();
    return entries;
}

// The sampling factors (horizontal × 16 + vertical) of each component in a
// JPEG file's frame header: 0x11 for every component is colour at every pixel.
QList<int> samplingFactors(const QByteArray &jpeg)
{
    // Walks the markers after the two-byte start marker for as long as each begins with 0xFF. The
    // result is empty if no frame header is met before the bytes end.
    for (qsizetype at = 2; at + 4 <= jpeg.size() && uchar(jpeg.at(at)) == 0xFF;) {
        const uchar marker = uchar(jpeg.at(at + 1));
        // SOF0 to SOF2 are frame headers. After marker (2), length (2), precision (1), height (2)
        // and width (2), the component count is at offset 9. Each component takes 3 bytes, and its
        // sampling byte is the second of them.
        if (marker >= 0xC0 && marker <= 0xC2) {
            QList<int> factors;
            for (int i = 0; i < uchar(jpeg.at(at + 9)); ++i)
                factors.append(uchar(jpeg.at(at + 11 + 3 * i)));
            return factors;
        }
        // A segment's big-endian length counts its own two bytes but not the marker. A length of
        // 0x0010 therefore moves `at` by 18.
        at += 2 + (uchar(jpeg.at(at + 2)) << 8 | uchar(jpeg.at(at + 3)));
    }
    return {};
}

// The largest difference of any channel of any pixel between two pictures of
// the same size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Only red, green and blue are compared; alpha is ignored.
            largest = std::max(
                {largest, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// Colour changing from one pixel to the next: columns of red and blue above,
// a checkerboard of green and magenta below. Halving the colour planes, as
// JPEG's usual 4:2:0 does, turns it to mush.
QImage fineColourGraphic()
{
    // The top 24 rows alternate colour by column, the bottom 24 by column and row. Every pixel
    // differs from its neighbours, so any halving of the colour planes shows.
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (y < 24)
                image.setPixel(x, y, x % 2 ? qRgb(230, 20, 20) : qRgb(20, 20, 230));
            else
                image.setPixel(x, y, (x + y) % 2 ? qRgb(20, 200, 20) : qRgb(200, 20, 200));
        }
    }
    return image;
}

// Writes down the counts the export shows.
class RecordingProgress : public BatchProgress
{
public:
    // Each call is recorded in order. cancelRequested is always false, so the export runs to its
    // end.
    void start(qsizetype total) override { calls.append(QStringLiteral("start %1").arg(total)); }
    void advance(qsizetype done) override { calls.append(QStringLiteral("advance %1").arg(done)); }
    bool cancelRequested() const override { return false; }
    void finish() override { calls.append(QStringLiteral("finish")); }
    QStringList calls;
};

} // namespace

class TestHtmlExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void emptyAlbumPage();
    void pngPictures_data();
    void pngPictures();
    void picturesAreCountedOnTheProgress();
    void gifIsCopiedByteForByte();
    void otherPicturesBecomeJpeg_data();
    void otherPicturesBecomeJpeg();
    void emptyTitleAndName();
    void secondExportReplacesTheFirst();
    void unsafeNamesAreRefused_data();
    void unsafeNamesAreRefused();
    void titleTheFileSystemRefuses();
    void fileWhereAFolderShouldBe_data();
    void fileWhereAFolderShouldBe();
    void unreadableWorkPicturesAreReported();
    void failedWriteIsNoSuccess_data();
    void failedWriteIsNoSuccess();
    void characterWithoutCp932IsReported();
    void largeJpegIsWrittenInBands_data();
    void largeJpegIsWrittenInBands();
    void bandsWriteWhatTheWholePictureWrites_data();
    void bandsWriteWhatTheWholePictureWrites();
    void bandsReportWhatWentWrong();
    void exportedPicturesAreSrgbWithoutProfile_data();
    void exportedPicturesAreSrgbWithoutProfile();
    void exportedJpegsKeepColourAtEveryPixel_data();
    void exportedJpegsKeepColourAtEveryPixel();

private:
    QString work(int slot) const
    {
        // Slot numbers are padded to three digits: slot 5 is work/005, the name the export reads.
        return m_home->file(QStringLiteral("work/%1").arg(slot, 3, 10, QLatin1Char('0')));
    }
    QString desktop(const QString &relative = QString()) const
    {
        return m_home->file(QStringLiteral("Desktop"))
            + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }
    // Writes the slot's work picture and gives the slot a picture of that size.
    void putPicture(int slot, const QImage &image, const char *format);
    // The page is CP932, decoded here to lines for comparison.
    QStringList pageLines(const QString &path) const { return cp932::decodeLines(readFile(path)); }
    // A new HtmlExport is made on each call, so it sees the album as it is at that moment.
    HtmlExport job() const { return HtmlExport(*m_album, m_home->file(QStringLiteral("work")), desktop()); }
    ExportReport exportAs(const QString &title, const QString &name, PngPictures png = PngPictures::Convert)
    {
        return job().run(title, name, png);
    }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<Album> m_album;
};

void TestHtmlExport::init()
{
    m_home = std::make_unique<TestHome>();
    m_album = std::make_unique<Album>();
    // A QVERIFY failing in init fails the test that follows.
    QVERIFY(QDir().mkpath(m_home->file(QStringLiteral("work"))));
    QVERIFY(QDir().mkpath(desktop()));
}

void TestHtmlExport::cleanup()
{
    m_album.reset();
    m_home.reset();
}

void TestHtmlExport::putPicture(int slot, const QImage &image, const char *format)
{
    // The format is given explicitly, since the work file name has no extension.
    QImageWriter writer(work(slot), format);
    QVERIFY2(writer.write(image), qPrintable(writer.errorString()));
    // The slot gets an empty QImage and the picture's size. The width and height on the page come
    // from that size.
    m_album->setPicture(slot, QImage(), image.size());
}

void TestHtmlExport::emptyAlbumPage()
{
    // The title's <, > and & are part of what the fixture page checks byte for byte.
    const QString title = QStringLiteral("家族 <旅行> & 夏");
    QVERIFY(!job().hasPngPicture());
    const ExportReport report = exportAs(title, QStringLiteral("index"));

    QCOMPARE(readFile(desktop(title + "/index.htm")), readFile(fixture(QStringLiteral("empty-album.htm"))));
    // With no picture, no pictures folder is made.
    QVERIFY(!QFileInfo::exists(desktop(title + "/index.files")));
    QCOMPARE(report.outcome, Outcome::Exported);
    QCOMPARE(report.title, title);
    QVERIFY(report.slotsWithoutPicture.isEmpty());
    QVERIFY(!report.charactersReplaced);
    QVERIFY(report.picturesNotWritten.isEmpty());
}

void TestHtmlExport::pngPictures_data()
{
    QTest::addColumn<PngPictures>("png");
    QTest::addColumn<QString>("extension");
    QTest::newRow("converted") << PngPictures::Convert << QStringLiteral(".jpg");
    QTest::newRow("kept") << PngPictures::Keep << QStringLiteral(".png");
}

void TestHtmlExport::pngPictures()
{
    QFETCH(PngPictures, png);
    QFETCH(QString, extension);

    // A JPEG comes first in slot order: the folders are made, and nothing is
    // encoded, before the user chooses what becomes of the PNG pictures.
    putPicture(0, testImage(QSize(160, 120)), "jpeg");
    // The longer side is shown as 350: 100 × 50 gives 350 × 175.
    putPicture(4, testImage(QSize(100, 50), true), "png");
    putPicture(5, testImage(QSize(500, 500)), "png");
    const HtmlExport exporter = job();
    QVERIFY(exporter.hasPngPicture());
    // prepare's result tests false here. Afterwards the folders exist but hold no file.
    QVERIFY(!exporter.prepare(QStringLiteral("t"), QStringLiteral("p")));
    QVERIFY(QFileInfo(desktop(QStringLiteral("t/p.files"))).isDir());
    QCOMPARE(QDir(desktop(QStringLiteral("t/p.files"))).entryList(QDir::Files), QStringList());
    // run is called on the same exporter after prepare, with the chosen PNG treatment.
    QCOMPARE(exporter.run(QStringLiteral("t"), QStringLiteral("p"), png).outcome, Outcome::Exported);

    const QStringList lines = pageLines(desktop(QStringLiteral("t/p.htm")));
    // The page separates folder and file with a backslash.
    QVERIFY(lines.contains("<img src=\"p.files\\004" + extension
                           + "\" border=\"0\" width=\"350\" height=\"175\">"));
    QVERIFY(lines.contains("<a href=\"p.files\\005" + extension + "\" target=\"_blank\">"));
    // 160 × 120 gives 350 × 262.5, written as 262.
    QVERIFY(lines.contains(
        QStringLiteral("<img src=\"p.files\\000.jpg\" border=\"0\" width=\"350\" height=\"262\">")));

    const QStringList files = QDir(desktop(QStringLiteral("t/p.files"))).entryList(QDir::Files);
    QCOMPARE(files, (QStringList{"000.jpg", "004" + extension, "005" + extension}));
    const QString png4 = desktop("t/p.files/004" + extension);
    if (png == PngPictures::Keep) {
        // With Keep, PNG files are copied unchanged.
        QCOMPARE(readFile(png4), readFile(work(4)));
        QCOMPARE(readFile(desktop(QStringLiteral("t/p.files/005.png"))), readFile(work(5)));
    } else {
        // Transparent parts are shown on white.
        QImageReader reader(png4);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(100, 50));
        const QColor left = image.pixelColor(10, 25);
        // With Convert, the transparent left half comes out near white.
        QVERIFY2(left.red() > 245 && left.green() > 245 && left.blue() > 245, qPrintable(left.name()));
    }
}

void TestHtmlExport::picturesAreCountedOnTheProgress()
{
    putPicture(1, testImage(QSize(40, 30)), "bmp");
    putPicture(6, testImage(QSize(30, 40)), "bmp");
    putPicture(29, testImage(QSize(20, 20)), "png");
    RecordingProgress progress;
    const ExportReport report =
        job().run(QStringLiteral("c"), QStringLiteral("c"), PngPictures::Convert, &progress);

    QCOMPARE(report.outcome, Outcome::Exported);
    // The progress counts only slots with a picture: three here, each advanced once.
    QCOMPARE(progress.calls, (QStringList{"start 3", "advance 1", "advance 2", "advance 3", "finish"}));
    // BMP and PNG both become .jpg, named after their slot numbers.
    QCOMPARE(QDir(desktop(QStringLiteral("c/c.files"))).entryList(QDir::Files),
             (QStringList{"001.jpg", "006.jpg", "029.jpg"}));
}

void TestHtmlExport::gifIsCopiedByteForByte()
{
    // Qt writes no GIF files, so this one is committed.
    writeFile(work(7), readFile(fixture(QStringLiteral("portrait-1200x1600.gif"))));
    // 1200 × 1600 gives 262 × 350 on the page.
    m_album->setPicture(7, QImage(), QSize(1200, 1600));
    QVERIFY(!job().hasPngPicture());
    QCOMPARE(exportAs(QStringLiteral("g"), QStringLiteral("g")).outcome, Outcome::Exported);

    // The committed file really is a GIF, so the byte copy checks the GIF path.
    QVERIFY(isGifFile(work(7)));
    QCOMPARE(readFile(desktop(QStringLiteral("g/g.files/007.gif"))), readFile(work(7)));
    QVERIFY(pageLines(desktop(QStringLiteral("g/g.htm")))
                .contains(QStringLiteral(
                    "<img src=\"g.files\\007.gif\" border=\"0\" width=\"262\" height=\"350\">")));
}

void TestHtmlExport::otherPicturesBecomeJpeg_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<QSize>("shown");
    // 1600 × 1200 gives 350 × 262.5, shown as 262.
    QTest::newRow("bmp") << QByteArray("bmp") << QSize(1600, 1200) << 0 << QSize(1600, 1200)
                         << QSize(350, 262);
    QTest::newRow("ico") << QByteArray("ico") << QSize(100, 50) << 0 << QSize(100, 50) << QSize(350, 175);
    QTest::newRow("jpeg is encoded again")
        << QByteArray("jpeg") << QSize(1200, 1600) << 0 << QSize(1200, 1600) << QSize(262, 350);
    // EXIF orientation 6: stored on its side, shown turned a quarter.
    QTest::newRow("jpeg taken on its side")
        << QByteArray("jpeg") << QSize(1600, 1200) << 6 << QSize(1200, 1600) << QSize(262, 350);
}

void TestHtmlExport::otherPicturesBecomeJpeg()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(int, orientation);
    QFETCH(QSize, upright);
    QFETCH(QSize, shown);

    QImageWriter writer(work(12), format);
    writer.setQuality(60); // a copy would keep this quality; the export writes 100
    QVERIFY(writer.write(testImage(size)));
    if (orientation != 0) {
        // Exiv2 writes the orientation tag into the JPEG that Qt wrote.
        auto image = Exiv2::ImageFactory::open(work(12).toStdString());
        image->readMetadata();
        image->exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
        image->writeMetadata();
    }
    m_album->setPicture(12, QImage(), upright);
    QCOMPARE(exportAs(QStringLiteral("j"), QStringLiteral("j")).outcome, Outcome::Exported);

    const QString exported = desktop(QStringLiteral("j/j.files/012.jpg"));
    // The bytes differ from the work file, so the export re-encoded it and did not copy it.
    QVERIFY(readFile(exported) != readFile(work(12)));
    QImageReader reader(exported);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    reader.setAutoTransform(false); // what a browser sees: the pixels as stored
    const QImage image = reader.read();
    // The stored pixels already have the upright size, so the export turned them itself.
    QCOMPARE(image.size(), upright);
    const QColor middle = image.pixelColor(upright.width() / 2, upright.height() / 2);
    // The centre keeps the fill colour (30, 60, 200) within 3 per channel after re-encoding.
    QVERIFY2(qAbs(middle.red() - 30) <= 3 && qAbs(middle.green() - 60) <= 3 && qAbs(middle.blue() - 200) <= 3,
             qPrintable(middle.name()));
    QVERIFY(
        pageLines(desktop(QStringLiteral("j/j.htm")))
            .contains(QStringLiteral("<img src=\"j.files\\012.jpg\" border=\"0\" width=\"%1\" height=\"%2\">")
                          .arg(shown.width())
                          .arg(shown.height())));
}

void TestHtmlExport::emptyTitleAndName()
{
    putPicture(0, testImage(QSize(40, 30)), "bmp");
    const ExportReport report = exportAs(QString(), QString());

    // With an empty title and name, ".htm" and ".files" land directly on the Desktop.
    QVERIFY(QFileInfo::exists(desktop(QStringLiteral(".files/000.jpg"))));
    const QStringList lines = pageLines(desktop(QStringLiteral(".htm")));
    QVERIFY(lines.contains(QStringLiteral("<a href=\".files\\000.jpg\" target=\"_blank\">")));
    // The page's second line is its title element, here empty.
    QCOMPARE(lines.at(1), QStringLiteral("<title></title>"));
    QCOMPARE(report.outcome, Outcome::Exported);
    QCOMPARE(report.title, QString());
}

void TestHtmlExport::secondExportReplacesTheFirst()
{
    putPicture(0, testImage(QSize(80, 60)), "bmp");
    putPicture(1, testImage(QSize(60, 80)), "bmp");
    m_album->setComment(1, QStringLiteral("古いコメント"));
    QCOMPARE(exportAs(QStringLiteral("a"), QStringLiteral("b")).outcome, Outcome::Exported);

    // Slot 0 gets a smaller picture and slot 1 loses its own, so the second export's output can be
    // told from the first one's.
    putPicture(0, testImage(QSize(30, 20)), "bmp");
    m_album->clearPicture(1);
    m_album->setComment(1, QStringLiteral("新しいコメント"));
    QCOMPARE(exportAs(QStringLiteral("a"), QStringLiteral("b")).outcome, Outcome::Exported);

    // 30 × 20 shows that the second export overwrote 000.jpg.
    QCOMPARE(QImageReader(desktop(QStringLiteral("a/b.files/000.jpg"))).size(), QSize(30, 20));
    // The picture of a slot that lost its picture stays, no longer used.
    QVERIFY(QFileInfo::exists(desktop(QStringLiteral("a/b.files/001.jpg"))));
    const QString page = pageLines(desktop(QStringLiteral("a/b.htm"))).join('\n');
    QVERIFY(page.contains(QStringLiteral("新しいコメント")));
    QVERIFY(!page.contains(QStringLiteral("古いコメント")));
    // The page no longer refers to the stale 001.jpg.
    QVERIFY(!page.contains(QStringLiteral("001.jpg")));
}

void TestHtmlExport::unsafeNamesAreRefused_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Outcome>("outcome");
    const Outcome title = Outcome::TitleRefused;
    const Outcome name = Outcome::FileNameRefused;
    // Titles are refused for separators of either kind, for . and .., and for control characters.
    QTest::newRow("title ../x") << QStringLiteral("../x") << QStringLiteral("index") << title;
    QTest::newRow("title a/b") << QStringLiteral("a/b") << QStringLiteral("index") << title;
    QTest::newRow("title .") << QStringLiteral(".") << QStringLiteral("index") << title;
    QTest::newRow("title ..") << QStringLiteral("..") << QStringLiteral("index") << title;
    QTest::newRow("title with a control character")
        << QStringLiteral("a\u0001b") << QStringLiteral("index") << title;
    QTest::newRow("title a\\b") << QStringLiteral("a\\b") << QStringLiteral("index") << title;
    // Names are refused for the same and for a tab or a lone slash.
    QTest::newRow("name ../x") << QStringLiteral("t") << QStringLiteral("../x") << name;
    QTest::newRow("name a/b") << QStringLiteral("t") << QStringLiteral("a/b") << name;
    QTest::newRow("name .") << QStringLiteral("t") << QStringLiteral(".") << name;
    QTest::newRow("name ..") << QStringLiteral("t") << QStringLiteral("..") << name;
    QTest::newRow("name with a tab") << QStringLiteral("t") << QStringLiteral("a\tb") << name;
    QTest::newRow("name /") << QStringLiteral("t") << QStringLiteral("/") << name;
}

void TestHtmlExport::unsafeNamesAreRefused()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(Outcome, outcome);

    putPicture(0, testImage(QSize(40, 30)), "jpeg");
    const QStringList before = tree(m_home->path());
    QCOMPARE(exportAs(title, name).outcome, outcome);
    // An equal listing means that nothing at all was made under the home, not even the title
    // folder.
    QCOMPARE(tree(m_home->path()), before);
}

void TestHtmlExport::titleTheFileSystemRefuses()
{
    putPicture(0, testImage(QSize(40, 30)), "jpeg");
    const QStringList before = tree(m_home->path());
    // 300 characters is longer than a file system usually allows for one name, so making the
    // folder fails.
    const QString title(300, QLatin1Char('a'));
    const ExportReport report = exportAs(title, QStringLiteral("n"));

    QCOMPARE(tree(m_home->path()), before);
    QCOMPARE(report.outcome, Outcome::FolderNotMade);
    // The report names the folder in native separators.
    QCOMPARE(report.path, QDir::toNativeSeparators(desktop(title)));
}

void TestHtmlExport::fileWhereAFolderShouldBe_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Outcome>("outcome");
    // A plain file named "t" stands where the export folder goes; one named "t/n.files" stands
    // where the pictures folder goes.
    QTest::newRow("export folder") << QStringLiteral("t") << Outcome::FileInTheWay;
    QTest::newRow("pictures folder") << QStringLiteral("t/n.files") << Outcome::PicturesFolderNotMade;
}

void TestHtmlExport::fileWhereAFolderShouldBe()
{
    QFETCH(QString, file);
    QFETCH(Outcome, outcome);

    putPicture(0, testImage(QSize(40, 30)), "jpeg");
    writeFile(desktop(file), "keep me");
    const ExportReport report = exportAs(QStringLiteral("t"), QStringLiteral("n"));

    // The file in the way is left untouched.
    QCOMPARE(readFile(desktop(file)), QByteArray("keep me"));
    // A failed folder step writes no page.
    QVERIFY(!QFileInfo::exists(desktop(QStringLiteral("t/n.htm"))));
    QCOMPARE(report.outcome, outcome);
    QCOMPARE(report.title, QStringLiteral("t"));
    if (outcome == Outcome::PicturesFolderNotMade)
        QCOMPARE(report.path, QDir::toNativeSeparators(desktop(file)));
}

void TestHtmlExport::unreadableWorkPicturesAreReported()
{
    putPicture(0, testImage(QSize(40, 30)), "jpeg");
    // Slot 1 has a size but no work file; slot 5's file cannot be decoded.
    m_album->setPicture(1, QImage(), QSize(40, 30)); // its work picture has gone
    writeFile(work(5), "not a picture any more");
    m_album->setPicture(5, QImage(), QSize(40, 30));
    m_album->setSlotTitle(5, QStringLiteral("題"));

    const ExportReport report = exportAs(QStringLiteral("t"), QStringLiteral("n"));

    QCOMPARE(report.outcome, Outcome::Exported);
    // Both slots are reported, and the export still counts as done.
    QCOMPARE(report.slotsWithoutPicture, (QList<int>{1, 5}));
    QCOMPARE(QDir(desktop(QStringLiteral("t/n.files"))).entryList(QDir::Files), QStringList{"000.jpg"});
    const QStringList lines = pageLines(desktop(QStringLiteral("t/n.htm")));
    // Only slot 0 gets an image element.
    QCOMPARE(lines.filter(QStringLiteral("<img ")).size(), 1);
    // Each of the 30 slots still closes its table, pictures or not.
    QCOMPARE(lines.count(QStringLiteral("</tr></table>")), 30);
    // The title of a slot without its picture is still written.
    QVERIFY(lines.contains(QStringLiteral("題")));
}

void TestHtmlExport::failedWriteIsNoSuccess_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("page") << QStringLiteral("t/n.htm") << Outcome::PageNotWritten;
    QTest::newRow("picture") << QStringLiteral("t/n.files/000.jpg") << Outcome::PicturesNotWritten;
}

void TestHtmlExport::failedWriteIsNoSuccess()
{
    QFETCH(QString, blocked);
    QFETCH(Outcome, outcome);

    putPicture(0, testImage(QSize(40, 30)), "jpeg");
    // A folder standing where a file has to be written makes the write fail.
    QVERIFY(QDir().mkpath(desktop(blocked) + "/inside"));
    const ExportReport report = exportAs(QStringLiteral("t"), QStringLiteral("n"));

    QCOMPARE(report.outcome, outcome);
    const QString native = QDir::toNativeSeparators(desktop(blocked));
    // A page failure names its path in the report; failed pictures are listed in
    // picturesNotWritten.
    if (outcome == Outcome::PageNotWritten)
        QCOMPARE(report.path, native);
    else
        QCOMPARE(report.picturesNotWritten, QStringList{native});
}

void TestHtmlExport::characterWithoutCp932IsReported()
{
    // The sushi emoji has no CP932 code: it is written as "?" and charactersReplaced is set. Slot
    // 2 has a comment but no picture.
    m_album->setComment(2, QStringLiteral("寿司🍣"));
    const ExportReport report = exportAs(QStringLiteral("t"), QStringLiteral("n"));

    QVERIFY(pageLines(desktop(QStringLiteral("t/n.htm"))).contains(QStringLiteral("寿司?")));
    QCOMPARE(report.outcome, Outcome::Exported);
    QVERIFY(report.charactersReplaced);
}

void TestHtmlExport::largeJpegIsWrittenInBands_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<int>("transformation");

    // 200 megapixels, 800 MB decoded whole.
    QTest::newRow("200 MP phone photo")
        << 0 << QSize(16320, 12240) << QSize(350, 262) << int(QImageIOHandler::TransformationNone);
    // Bands cannot turn the picture: the pixels stay as stored, and an EXIF
    // orientation of their own tells the browser to turn them.
    QTest::newRow("200 MP phone photo taken on its side")
        << 6 << QSize(12240, 16320) << QSize(262, 350) << int(QImageIOHandler::TransformationRotate90);
}

void TestHtmlExport::largeJpegIsWrittenInBands()
{
    QFETCH(int, orientation);
    QFETCH(QSize, upright);
    QFETCH(QSize, shown);
    QFETCH(int, transformation);

    // Red on the left of the stored pixels, blue on the right.
    const QSize stored(16320, 12240);
    // The left half of the stored pixels is red, the right half blue.
    writeHalvesJpeg(work(3), stored, Qt::red, Qt::blue);
    if (orientation != 0)
        setExif(work(3), QString(), orientation);
    m_album->setPicture(3, QImage(), upright);
    // resetPeakMemoryKb gives the baseline, so only the export's own peak counts.
    const qint64 baselineKb = resetPeakMemoryKb();
    const ExportReport report = exportAs(QStringLiteral("b"), QStringLiteral("b"));
    const qint64 peakKb = peakMemoryKb();

    // Both figures must have been read; zero means none was found.
    QVERIFY2(baselineKb > 0 && peakKb > 0, "no memory figures in /proc/self/status");
    QVERIFY2(peakKb - baselineKb < ExportMemoryBoundKb,
             qPrintable(QStringLiteral("the export took %1 MB").arg((peakKb - baselineKb) / 1024)));
    QCOMPARE(report.outcome, Outcome::Exported);
    QVERIFY(
        pageLines(desktop(QStringLiteral("b/b.htm")))
            .contains(QStringLiteral("<img src=\"b.files\\003.jpg\" border=\"0\" width=\"%1\" height=\"%2\">")
                          .arg(shown.width())
                          .arg(shown.height())));

    const QString exported = desktop(QStringLiteral("b/b.files/003.jpg"));
    QImageReader reader(exported);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // Bands keep the stored size, whatever the orientation.
    QCOMPARE(reader.size(), stored);
    // Orientation 6 reads back as Rotate90; no orientation reads back as None.
    QCOMPARE(int(reader.transformation()), transformation);
    // Upright, as a browser shows it: what was the stored picture's left half
    // is on top when the picture stood on its side.
    reader.setAutoTransform(true);
    // Reading at 1/16 (1020 × 765) keeps the check small.
    reader.setScaledSize(stored / 16);
    const QImage image = reader.read();
    QCOMPARE(image.size(), upright / 16);
    const QPoint centre(image.width() / 2, image.height() / 2);
    // If the picture was turned, its halves lie above and below, so a quarter of the height is
    // used; otherwise a quarter of the width. Unturned, the centre (510, 382) gives points (255,
    // 382), red, and (765, 382), blue.
    const QPoint quarter = upright != stored ? QPoint(0, image.height() / 4) : QPoint(image.width() / 4, 0);
    const QPoint first = centre - quarter;
    const QPoint second = centre + quarter;
    const auto near = [](QColor actual, QColor expected) {
        return qAbs(actual.red() - expected.red()) <= 3 && qAbs(actual.green() - expected.green()) <= 3
            && qAbs(actual.blue() - expected.blue()) <= 3;
    };
    QVERIFY2(near(image.pixelColor(first), Qt::red), qPrintable(image.pixelColor(first).name()));
    QVERIFY2(near(image.pixelColor(second), Qt::blue), qPrintable(image.pixelColor(second).name()));
}

void TestHtmlExport::bandsWriteWhatTheWholePictureWrites_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("colour") << QStringLiteral("colour");
    QTest::newRow("grey") << QStringLiteral("grey");
    QTest::newRow("with an sRGB profile") << QStringLiteral("sRGB");
    QTest::newRow("with a wide-gamut profile") << QStringLiteral("P3");
    QTest::newRow("progressive") << QStringLiteral("progressive");
    QTest::newRow("CMYK") << QStringLiteral("CMYK");
}

void TestHtmlExport::bandsWriteWhatTheWholePictureWrites()
{
    QFETCH(QString, kind);

    // Odd sides, so the last band and the last blocks are partial.
    QImage image = detailedImage(QSize(643, 481));
    if (kind == "grey")
        image = image.convertToFormat(QImage::Format_Grayscale8);
    if (kind == "sRGB")
        image.setColorSpace(QColorSpace::SRgb);
    if (kind == "P3")
        image.setColorSpace(QColorSpace::DisplayP3);
    const QString source = work(0);
    QImageWriter writer(source, "jpeg");
    // Quality 90 and the kinds below vary the source JPEG; the two results must still match.
    writer.setQuality(90);
    writer.setProgressiveScanWrite(kind == "progressive");
    QVERIFY(writer.write(image));
    // Qt writes no CMYK: ImageMagick's convert turns the file into one (Adobe's
    // inverted inks, as nearly every CMYK JPEG has them).
    if (kind == "CMYK") {
        QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/convert"),
                                   {source, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), source}),
                 0);
    }

    QByteArray bands;
    QBuffer bandsBuffer(&bands);
    bandsBuffer.open(QIODevice::WriteOnly);
    // The 1 passed with the source is the same orientation value as the 6 passed in the sRGB test
    // below; the pixels are kept as stored.
    QCOMPARE(writeJpegInBands(source, 1, bandsBuffer), JpegBandsResult::Written);

    // What the export writes for a picture it decodes whole.
    QByteArray whole;
    QBuffer wholeBuffer(&whole);
    wholeBuffer.open(QIODevice::WriteOnly);
    // The reference: the picture decoded whole and then encoded with writeJpeg.
    QVERIFY(writeJpeg(decodePicture(source, PictureRoute::Loader, QSize()), wholeBuffer));

    // Sizes are compared first, so a mismatch reports something readable before the byte
    // comparison.
    QCOMPARE(bands.size(), whole.size());
    QVERIFY(bands == whole);
}

void TestHtmlExport::bandsReportWhatWentWrong()
{
    writeFile(work(0), "not a picture");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Bytes that are no picture are Unreadable; so is a work file that does not exist.
    QCOMPARE(writeJpegInBands(work(0), 1, buffer), JpegBandsResult::Unreadable);
    QCOMPARE(writeJpegInBands(work(99), 1, buffer), JpegBandsResult::Unreadable);

    writeHalvesJpeg(work(1), QSize(300, 200), Qt::red, Qt::blue);
    QBuffer closed(&bytes); // never opened: every write fails
    // QTest fails this test if the expected warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
    QCOMPARE(writeJpegInBands(work(1), 1, closed), JpegBandsResult::WriteFailed);
}

void TestHtmlExport::exportedPicturesAreSrgbWithoutProfile_data()
{
    QTest::addColumn<bool>("bands");
    QTest::newRow("decoded whole") << false;
    QTest::newRow("in bands") << true;
}

void TestHtmlExport::exportedPicturesAreSrgbWithoutProfile()
{
    QFETCH(bool, bands);

    // A photo with a wide-gamut profile, stored on its side (orientation 6).
    QImage stored = twoColourImage(QSize(160, 120), QColor(220, 120, 40), QColor(40, 150, 140));
    // A Display P3 profile, so the colours must be converted to sRGB on export.
    stored.setColorSpace(QColorSpace::DisplayP3);
    QImageWriter writer(work(2), "jpeg");
    writer.setQuality(95);
    QVERIFY(writer.write(stored));
    setExif(work(2), QString(), 6);
    // The picture as the program shows it: decoded upright at 120 × 160.
    const QImage slot = decodePicture(work(2), PictureRoute::Loader, QSize());
    QCOMPARE(slot.size(), QSize(120, 160));

    QByteArray exported;
    if (bands) {
        QBuffer buffer(&exported);
        buffer.open(QIODevice::WriteOnly);
        // Bands get orientation 6 and keep the stored pixels.
        QCOMPARE(writeJpegInBands(work(2), 6, buffer), JpegBandsResult::Written);
    } else {
        m_album->setPicture(2, QImage(), QSize(120, 160));
        QCOMPARE(exportAs(QStringLiteral("c"), QStringLiteral("c")).outcome, Outcome::Exported);
        exported = readFile(desktop(QStringLiteral("c/c.files/002.jpg")));
    }

    // No profile: the pixels are sRGB, as every browser takes a picture without one.
    QVERIFY(!exported.contains("ICC_PROFILE"));
    QBuffer buffer(&exported);
    QImageReader reader(&buffer, "jpeg");
    // A picture decoded whole is exported already turned, with no transformation; bands keep an
    // orientation that the reader reports.
    QCOMPARE(reader.transformation() == QImageIOHandler::TransformationNone, !bands);
    reader.setAutoTransform(true); // as a browser shows it
    const QImage shown = reader.read();
    QCOMPARE(shown.size(), slot.size());
    // After turning, the colours match the program's view within 3 per channel.
    QVERIFY2(largestDifference(shown, slot) <= 3,
             qPrintable(QString::number(largestDifference(shown, slot))));
}

void TestHtmlExport::exportedJpegsKeepColourAtEveryPixel_data()
{
    QTest::addColumn<bool>("bands");
    QTest::newRow("decoded whole") << false;
    QTest::newRow("in bands") << true;
}

void TestHtmlExport::exportedJpegsKeepColourAtEveryPixel()
{
    QFETCH(bool, bands);
    const QImage graphic = fineColourGraphic();

    QByteArray exported;
    if (bands) {
        QByteArray source;
        QBuffer sourceBuffer(&source);
        sourceBuffer.open(QIODevice::WriteOnly);
        // The source is written by writeJpeg itself, so bands must keep its full colour resolution
        // when encoding again.
        QVERIFY(writeJpeg(graphic, sourceBuffer));
        writeFile(work(0), source);
        QBuffer buffer(&exported);
        buffer.open(QIODevice::WriteOnly);
        QCOMPARE(writeJpegInBands(work(0), 1, buffer), JpegBandsResult::Written);
    } else {
        // A BMP slot makes the export decode it whole and encode a JPEG.
        putPicture(0, graphic, "bmp");
        QCOMPARE(exportAs(QStringLiteral("f"), QStringLiteral("f")).outcome, Outcome::Exported);
        exported = readFile(desktop(QStringLiteral("f/f.files/000.jpg")));
    }

    // Three components at 0x11: colour is stored at every pixel, with no subsampling.
    QCOMPARE(samplingFactors(exported), (QList<int>{0x11, 0x11, 0x11}));
    const QImage shown = QImage::fromData(exported, "jpeg");
    QCOMPARE(shown.size(), graphic.size());
    // The alternating colours survive within 6 per channel.
    QVERIFY2(largestDifference(shown, graphic) <= 6,
             qPrintable(QString::number(largestDifference(shown, graphic))));
}

QTEST_MAIN(TestHtmlExport)
#include "tst_htmlexport.moc"
