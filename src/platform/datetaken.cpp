#include "platform/datetaken.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <exiv2/exiv2.hpp>

#include <array>
#include <mutex>
#include <string>

namespace rumika {

namespace {

// Exiv2 writes its warnings about odd metadata to stderr, and the program has no
// log; its XMP parser must be set up once before it is used from any thread.
void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// An EXIF date-time, "YYYY:MM:DD HH:MM:SS". Cameras without a clock write zeros
// or blanks; those are no date.
std::optional<QDateTime> parseExifDateTime(const std::string &text)
{
    const QString value = QString::fromLatin1(text.c_str()).trimmed();
    if (value.size() < 19 || value.at(10) != QLatin1Char(' '))
        return std::nullopt;
    const QDate date = QDate::fromString(value.left(10), QStringLiteral("yyyy:MM:dd"));
    const QTime time = QTime::fromString(value.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Held in UTC, which has no daylight saving: the recorded wall-clock time must
    // come out unchanged after −9 h and +9 h, also across the machine's DST change.
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

std::optional<QDateTime> shellDateTaken(const QString &path)
{
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        static const std::array<const char *, 2> keys = {"Exif.Photo.DateTimeOriginal",
                                                         "Exif.Photo.DateTimeDigitized"};
        for (const char *key : keys) {
            const auto it = exif.findKey(Exiv2::ExifKey(key));
            if (it == exif.end())
                continue;
            if (const std::optional<QDateTime> recorded = parseExifDateTime(it->toString()))
                return recorded->addSecs(-9 * 3600);
        }
    } catch (const Exiv2::AnyError &) {
        // Not a picture Exiv2 knows, unreadable, or broken metadata: no date.
    } catch (...) {
        // Exiv2 also lets standard exceptions through (bad_alloc on a corrupt
        // length); the caller falls back to the file's date either way.
    }
    return std::nullopt;
}

QString formatDateTime(const QDateTime &dateTime)
{
    // Shown in the date-time's own time spec, so a date taken (held in UTC) shows
    // its recorded fields and a file date its local time.
    return QLocale::c().toString(dateTime, QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

} // namespace rumika
