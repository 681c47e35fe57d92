#include "platform/datetaken.h"

#include "testhome.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <ctime>

using namespace rumika;

namespace {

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

// Writes EXIF tags into a picture file; an empty value leaves the tag out.
void writeExif(const QString &path, const QList<std::pair<const char *, QByteArray>> &tags)
{
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Image.Make"] = std::string("Rumika test camera");
    for (const auto &[key, value] : tags)
        if (!value.isEmpty())
            exif[key] = value.toStdString();
    image->setExifData(exif);
    image->writeMetadata();
}

// Sets the machine's time zone for the life of the object.
class TimeZone
{
public:
    explicit TimeZone(const QByteArray &zone)
        : m_saved(qgetenv("TZ"))
    {
        if (!zone.isEmpty()) {
            qputenv("TZ", zone);
            tzset();
        }
    }
    ~TimeZone()
    {
        if (m_saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_saved);
        tzset();
    }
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
    void recordedTimeComesBackAfterNineHours_data();
    void recordedTimeComesBackAfterNineHours();
    void noDateGivesNothing_data();
    void noDateGivesNothing();
    void formatsInTheGeneralDateForm();

private:
    rumika::test::TestHome m_home;
};

void TestDateTaken::recordedTimeComesBackAfterNineHours_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("digitized");
    QTest::addColumn<QString>("shellValue");
    QTest::addColumn<QString>("comment");

    // The shell's value 20:00 on the last day of the year becomes 05:00 on the
    // first day of the next year; that shell value belongs to a photo taken then.
    QTest::newRow("year end") << QByteArray() << QByteArray("2024:01:01 05:00:00") << QByteArray()
                              << "2023/12/31 20:00:00"
                              << "2024/01/01 5:00:00";
    QTest::newRow("taken on new year's eve")
        << QByteArray() << QByteArray("2023:12:31 20:00:00") << QByteArray() << "2023/12/31 11:00:00"
        << "2023/12/31 20:00:00";
    QTest::newRow("year end in New York")
        << QByteArray("America/New_York") << QByteArray("2024:01:01 05:00:00") << QByteArray()
        << "2023/12/31 20:00:00"
        << "2024/01/01 5:00:00";
    QTest::newRow("year end in Tokyo") << QByteArray("Asia/Tokyo") << QByteArray("2024:01:01 05:00:00")
                                       << QByteArray() << "2023/12/31 20:00:00"
                                       << "2024/01/01 5:00:00";
    // 02:30 on that day does not exist in New York; the recorded time must
    // still come back as it was written.
    QTest::newRow("inside New York's spring-forward gap")
        << QByteArray("America/New_York") << QByteArray("2024:03:10 11:30:00") << QByteArray()
        << "2024/03/10 2:30:00"
        << "2024/03/10 11:30:00";
    QTest::newRow("only the digitized date")
        << QByteArray() << QByteArray() << QByteArray("2019:07:04 09:08:07") << "2019/07/04 0:08:07"
        << "2019/07/04 9:08:07";
    QTest::newRow("original wins over digitized") << QByteArray() << QByteArray("2020:02:29 12:00:00")
                                                  << QByteArray("2021:01:01 00:00:00") << "2020/02/29 3:00:00"
                                                  << "2020/02/29 12:00:00";
    QTest::newRow("camera without a clock: zeros, then digitized")
        << QByteArray() << QByteArray("0000:00:00 00:00:00") << QByteArray("2019:07:04 09:08:07")
        << "2019/07/04 0:08:07"
        << "2019/07/04 9:08:07";
}

void TestDateTaken::recordedTimeComesBackAfterNineHours()
{
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, digitized);
    QFETCH(QString, shellValue);
    QFETCH(QString, comment);

    const QString path = m_home.file(QStringLiteral("写真.jpg"));
    rumika::test::writeFile(path, jpeg());
    writeExif(path, {{"Exif.Photo.DateTimeOriginal", original}, {"Exif.Photo.DateTimeDigitized", digitized}});

    const TimeZone timeZone(zone);
    const std::optional<QDateTime> taken = shellDateTaken(path);
    QVERIFY(taken);
    QCOMPARE(formatDateTime(*taken), shellValue);
    QCOMPARE(formatDateTime(taken->addSecs(9 * 3600)), comment);
}

void TestDateTaken::noDateGivesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("original");

    QTest::newRow("EXIF without a date") << jpeg() << QByteArray("-");
    QTest::newRow("no EXIF at all") << jpeg() << QByteArray();
    QTest::newRow("blank date") << jpeg() << QByteArray("    :  :     :  :  ");
    QTest::newRow("not a picture") << QByteArray("just some text\r\n") << QByteArray();
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("JPEG cut short") << jpeg().left(40) << QByteArray();
}

void TestDateTaken::noDateGivesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, original);

    const QString path = m_home.file(QStringLiteral("nodate.jpg"));
    rumika::test::writeFile(path, bytes);
    if (original == "-")
        writeExif(path, {});
    else if (!original.isEmpty())
        writeExif(path, {{"Exif.Photo.DateTimeOriginal", original}});
    QVERIFY(!shellDateTaken(path));
    QVERIFY(!shellDateTaken(m_home.file(QStringLiteral("missing.jpg"))));
}

void TestDateTaken::formatsInTheGeneralDateForm()
{
    QCOMPARE(formatDateTime(QDateTime(QDate(2024, 1, 1), QTime(5, 0, 0), Qt::UTC)),
             QStringLiteral("2024/01/01 5:00:00"));
    QCOMPARE(formatDateTime(QDateTime(QDate(2009, 10, 9), QTime(23, 59, 58), Qt::LocalTime)),
             QStringLiteral("2009/10/09 23:59:58"));
}

QTEST_APPLESS_MAIN(TestDateTaken)
#include "tst_datetaken.moc"
