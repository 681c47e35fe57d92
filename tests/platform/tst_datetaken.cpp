/*
 * Checks dateTaken and formatDateTime. Each case writes a small JPEG, or a HEIF, AVIF or WebP
 * file, into the test home, adds EXIF and XMP date tags through Exiv2, optionally changes the TZ
 * variable, then reads the date back and compares its formatted text. The tables fix the order the
 * tags are tried in (EXIF original, EXIF digitized, XMP original, XMP created) and require the
 * written clock time to come back unchanged, whatever zone the machine or the tag names. Files
 * with no usable date, files that are not pictures, files cut short and files that are missing
 * must give no value.
 */
#include "platform/datetaken.h"

#include "heiffixtures.h"
#include "testhome.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <ctime>

using namespace rumika;

namespace {

// Encodes a 16×8 yellow picture as JPEG in memory, with no metadata.
QByteArray jpeg()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QImageWriter(&buffer, "jpeg").write(image);
    return bytes;
}

// Writes EXIF and XMP tags ("Exif.…", "Xmp.…") into a picture file; an empty
// value leaves the tag out.
void writeMetadata(const QString &path, const QList<std::pair<const char *, QByteArray>> &tags)
{
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    // Reads what is already there first, so the tags added below join the existing ones.
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    Exiv2::XmpData xmp = image->xmpData();
    // Set on every call, so even an empty tag list leaves an EXIF block that holds no date.
    exif["Exif.Image.Make"] = std::string("Rumika test camera");
    for (const auto &[key, value] : tags) {
        if (value.isEmpty())
            continue;
        // The key's prefix picks the block: "Xmp.…" goes to XMP, everything else to EXIF.
        if (QByteArray(key).startsWith("Xmp."))
            xmp[key] = value.toStdString();
        else
            exif[key] = value.toStdString();
    }
    image->setExifData(exif);
    image->setXmpData(xmp);
    // All changes reach the file only here.
    image->writeMetadata();
}

// Sets the machine's time zone for the life of the object.
class TimeZone
{
public:
    // An empty zone leaves TZ as it is; the destructor still restores the saved value.
    explicit TimeZone(const QByteArray &zone)
        : m_saved(qgetenv("TZ"))
    {
        if (!zone.isEmpty()) {
            qputenv("TZ", zone);
            // tzset makes the C library read TZ again; without it the new zone might not take
            // effect.
            tzset();
        }
    }
    ~TimeZone()
    {
        // A null saved value means TZ was not set at all, which differs from TZ set to an empty
        // string.
        if (m_saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_saved);
        tzset();
    }
    // Copies are forbidden, since each copy would restore TZ again when destroyed.
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    QByteArray m_saved;
};

} // namespace

class TestDateTaken : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordedTimeComesBack_data();
    void recordedTimeComesBack();
    void noDateGivesNothing_data();
    void noDateGivesNothing();
    void phonePicturesGiveTheirDate_data();
    void phonePicturesGiveTheirDate();
    void formatsInTheGeneralDateForm();

private:
    // The files for every case are made under this home.
    rumika::test::TestHome m_home;
};

void TestDateTaken::recordedTimeComesBack_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("digitized");
    QTest::addColumn<QByteArray>("xmpOriginal");
    QTest::addColumn<QByteArray>("xmpCreated");
    QTest::addColumn<QString>("comment");

    // Null: writeMetadata leaves out any tag given this value.
    const QByteArray none;
    // The hour is written without a leading zero and the rest padded: 05:00:00 shows as "5:00:00".
    QTest::newRow("year end") << none << QByteArray("2024:01:01 05:00:00") << none << none << none
                              << "2024/01/01 5:00:00";
    QTest::newRow("taken on new year's eve")
        << none << QByteArray("2023:12:31 20:00:00") << none << none << none << "2023/12/31 20:00:00";
    // The same recorded time read in New York and in Tokyo gives the same text: no zone conversion
    // happens.
    QTest::newRow("year end in New York")
        << QByteArray("America/New_York") << QByteArray("2024:01:01 05:00:00") << none << none << none
        << "2024/01/01 5:00:00";
    QTest::newRow("year end in Tokyo") << QByteArray("Asia/Tokyo") << QByteArray("2024:01:01 05:00:00")
                                       << none << none << none << "2024/01/01 5:00:00";
    QTest::newRow("the day New York's clocks spring forward")
        << QByteArray("America/New_York") << QByteArray("2024:03:10 11:30:00") << none << none << none
        << "2024/03/10 11:30:00";
    // 02:30 on that day does not exist on a New York clock; the recorded time
    // must still come back as it was written.
    QTest::newRow("inside New York's spring-forward gap")
        << QByteArray("America/New_York") << QByteArray("2024:03:10 02:30:00") << none << none << none
        << "2024/03/10 2:30:00";
    QTest::newRow("only the digitized date")
        << none << none << QByteArray("2019:07:04 09:08:07") << none << none << "2019/07/04 9:08:07";
    QTest::newRow("original wins over digitized")
        << none << QByteArray("2020:02:29 12:00:00") << QByteArray("2021:01:01 00:00:00") << none << none
        << "2020/02/29 12:00:00";
    // The all-zero original is skipped in favour of the digitized date.
    QTest::newRow("camera without a clock: zeros, then digitized")
        << none << QByteArray("0000:00:00 00:00:00") << QByteArray("2019:07:04 09:08:07") << none << none
        << "2019/07/04 9:08:07";

    // XMP, after both EXIF dates: the time as written, whatever zone it names.
    QTest::newRow("XMP original with its zone")
        << none << none << none << QByteArray("2024-05-03T14:22:10+09:00") << none << "2024/05/03 14:22:10";
    // Converted to New York time this would be 19:59:59; the expected text keeps 23:59:59.
    QTest::newRow("XMP original in UTC, read in New York")
        << QByteArray("America/New_York") << none << none << QByteArray("2024-05-03T23:59:59Z") << none
        << "2024/05/03 23:59:59";
    // Missing seconds come back as ":00".
    QTest::newRow("XMP created, without seconds or zone")
        << none << none << none << none << QByteArray("2021-11-30T07:05") << "2021/11/30 7:05:00";
    // The fraction of a second and the -05:00 offset are both dropped.
    QTest::newRow("XMP created, fraction of a second and a western zone")
        << none << none << none << none << QByteArray("2022-06-01T18:30:45.25-05:00")
        << "2022/06/01 18:30:45";
    QTest::newRow("XMP original wins over XMP created")
        << none << none << none << QByteArray("2024-05-03T14:22:10+09:00")
        << QByteArray("2025-01-01T00:00:00") << "2024/05/03 14:22:10";
    QTest::newRow("EXIF digitized wins over XMP original")
        << none << none << QByteArray("2019:07:04 09:08:07") << QByteArray("2024-05-03T14:22:10+09:00")
        << none << "2019/07/04 9:08:07";
    // A date with no time does not count, so the XMP creation date is used.
    QTest::newRow("XMP date alone names no time: XMP created")
        << none << none << none << QByteArray("2024-05-03") << QByteArray("2024-05-04T08:00:00+09:00")
        << "2024/05/04 8:00:00";
}

void TestDateTaken::recordedTimeComesBack()
{
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, digitized);
    QFETCH(QByteArray, xmpOriginal);
    QFETCH(QByteArray, xmpCreated);
    QFETCH(QString, comment);

    // A file name outside ASCII, so paths must survive the conversion on their way to the metadata
    // reader.
    const QString path = m_home.file(QStringLiteral("写真.jpg"));
    rumika::test::writeFile(path, jpeg());
    writeMetadata(path,
                  {{"Exif.Photo.DateTimeOriginal", original},
                   {"Exif.Photo.DateTimeDigitized", digitized},
                   {"Xmp.exif.DateTimeOriginal", xmpOriginal},
                   {"Xmp.xmp.CreateDate", xmpCreated}});

    // Set after the file is written and before it is read; restored when the case ends.
    const TimeZone timeZone(zone);
    const std::optional<QDateTime> taken = dateTaken(path);
    QVERIFY(taken);
    QCOMPARE(formatDateTime(*taken), comment);
}

void TestDateTaken::noDateGivesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("original");

    QTest::newRow("EXIF without a date") << jpeg() << QByteArray("-");
    QTest::newRow("no EXIF at all") << jpeg() << QByteArray();
    // Spaces in place of digits, as some cameras write when they have no date.
    QTest::newRow("blank date") << jpeg() << QByteArray("    :  :     :  :  ");
    QTest::newRow("not a picture") << QByteArray("just some text\r\n") << QByteArray();
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("JPEG cut short") << jpeg().left(40) << QByteArray();
    QTest::newRow("XMP date without a time") << jpeg() << QByteArray("xmp:2024-05-03");
    QTest::newRow("XMP date that is no date") << jpeg() << QByteArray("xmp:2024-13-45T25:00:00");
}

void TestDateTaken::noDateGivesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, original);

    const QString path = m_home.file(QStringLiteral("nodate.jpg"));
    rumika::test::writeFile(path, bytes);
    // The "original" column: "-" writes only the camera make, "xmp:" puts the rest (after mid(4))
    // into XMP CreateDate, any other non-empty text goes into EXIF DateTimeOriginal, and empty
    // writes no metadata.
    if (original == "-")
        writeMetadata(path, {});
    else if (original.startsWith("xmp:"))
        writeMetadata(path, {{"Xmp.xmp.CreateDate", original.mid(4)}});
    else if (!original.isEmpty())
        writeMetadata(path, {{"Exif.Photo.DateTimeOriginal", original}});
    QVERIFY(!dateTaken(path));
    // A file that does not exist gives nothing too.
    QVERIFY(!dateTaken(m_home.file(QStringLiteral("missing.jpg"))));
}

void TestDateTaken::phonePicturesGiveTheirDate_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("comment"); // empty: no date

    using rumika::test::heifFile;
    QImage picture(128, 64, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    const QString taken = QStringLiteral("2024:05:03 14:22:10");
    const QString shown = QStringLiteral("2024/05/03 14:22:10");
    // As a phone stores it: an EXIF item describing a grid that is kept in the
    // meta box.
    const QByteArray phone = heifFile({.picture = picture,
                                       .tileSize = QSize(64, 64),
                                       .gridSize = QSize(120, 60),
                                       .turn = 6,
                                       .exifOrientation = 6,
                                       .dateTimeOriginal = taken});
    // Every row, AVIF and WebP included, is written as phone.heic below, so the date is expected
    // to be found from the file's content and not from its extension.
    QTest::newRow("HEIC grid from a phone") << phone << shown;
    QTest::newRow("HEIC, one coded picture")
        << heifFile({.picture = picture, .dateTimeOriginal = taken}) << shown;
    QTest::newRow("AVIF") << heifFile({.picture = picture, .av1 = true, .dateTimeOriginal = taken}) << shown;
    QTest::newRow("HEIC with an XMP date")
        << heifFile({.picture = picture,
                     .xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                            "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                            "xmp:CreateDate=\"2021-11-30T07:05:00+09:00\"/></rdf:RDF></x:xmpmeta>"})
        << QStringLiteral("2021/11/30 7:05:00");
    QTest::newRow("HEIC without EXIF") << heifFile({.picture = picture}) << QString();
    QTest::newRow("HEIC with EXIF but no date")
        << heifFile({.picture = picture, .exifOrientation = 6}) << QString();
    // The EXIF item's bytes lie at the end of the file.
    QTest::newRow("HEIC cut short") << phone.left(phone.size() - 20) << QString();
    // Only the first 300 bytes, which stops inside the meta box.
    QTest::newRow("HEIC cut in its meta box") << phone.left(300) << QString();

    // Written as WebP by Qt, dated by Exiv2, then read back as bytes for the table.
    const QString webp = m_home.file(QStringLiteral("dated.webp"));
    QImageWriter(webp, "webp").write(picture);
    writeMetadata(webp, {{"Exif.Photo.DateTimeOriginal", taken.toLatin1()}});
    QTest::newRow("WebP") << rumika::test::readFile(webp) << shown;
}

void TestDateTaken::phonePicturesGiveTheirDate()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, comment);
    const QString path = m_home.file(QStringLiteral("phone.heic"));
    rumika::test::writeFile(path, bytes);
    const std::optional<QDateTime> taken = dateTaken(path);
    // A missing date becomes an empty string, matching the rows that expect no date.
    QCOMPARE(taken ? formatDateTime(*taken) : QString(), comment);
}

void TestDateTaken::formatsInTheGeneralDateForm()
{
    // The expected text keeps the UTC clock time of 5:00, so formatting does not convert to local
    // time.
    QCOMPARE(formatDateTime(QDateTime(QDate(2024, 1, 1), QTime(5, 0, 0), Qt::UTC)),
             QStringLiteral("2024/01/01 5:00:00"));
    QCOMPARE(formatDateTime(QDateTime(QDate(2009, 10, 9), QTime(23, 59, 58), Qt::LocalTime)),
             QStringLiteral("2009/10/09 23:59:58"));
}

QTEST_APPLESS_MAIN(TestDateTaken)
#include "tst_datetaken.moc"
