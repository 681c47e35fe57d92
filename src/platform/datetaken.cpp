#include "platform/datetaken.h"

#include "platform/heifcontainer.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <exiv2/exiv2.hpp>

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
    return QDateTime(date, time, Qt::UTC);
}

// An XMP date-time, ISO 8601 as XMP writes it: "2024-05-03T14:22:10+09:00",
// with or without the seconds (and their fraction) and the zone. The zone says
// where the clock was, not what it showed, so it is left aside. A date alone
// names no time, and is no date taken.
std::optional<QDateTime> parseXmpDateTime(const std::string &text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?(?:Z|[+-]\d{2}:\d{2})?$)"));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(text.c_str()).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
    const QTime time(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// The date in metadata already read: EXIF first, then XMP.
std::optional<QDateTime> recordedDate(const Exiv2::ExifData &exif, const Exiv2::XmpData &xmp)
{
    for (const char *key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized"}) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it == exif.end())
            continue;
        if (const std::optional<QDateTime> recorded = parseExifDateTime(it->toString()))
            return recorded;
    }
    for (const char *key : {"Xmp.exif.DateTimeOriginal", "Xmp.xmp.CreateDate"}) {
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        if (it == xmp.end())
            continue;
        if (const std::optional<QDateTime> recorded = parseXmpDateTime(it->toString()))
            return recorded;
    }
    return std::nullopt;
}

// A HEIF file (HEIC, AVIF) keeps its EXIF and XMP as items describing the
// picture. Exiv2 0.27 reads them only from files laid out as it expects, and
// misses them in a grid whose item locations differ in size (as heif-enc and
// other writers store them), so the items are found here and their bytes
// handed to Exiv2's parsers. An EXIF item starts with the offset of the TIFF
// header inside it (after an "Exif\0\0" mark, as a rule).
std::optional<QDateTime> heifDateTaken(QFile &file)
{
    const std::optional<HeifContainer> container = readHeifContainer(file);
    if (!container)
        return std::nullopt;
    // Metadata is a few kilobytes; a larger claim is not read.
    constexpr qint64 maxMetadataBytes = 4 * 1024 * 1024;
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    for (const HeifItem &item : container->items) {
        // An item describing another picture than the primary one (a
        // thumbnail, a depth map) may hold other dates; one describing
        // nothing is taken for the whole file.
        if (!item.describes.isEmpty() && !item.describes.contains(container->primary))
            continue;
        if (item.type == "Exif" && exif.empty()) {
            const QByteArray bytes = readHeifItem(file, *container, item, maxMetadataBytes);
            if (bytes.size() < 4)
                continue;
            const quint32 start = quint32(uchar(bytes[0])) << 24 | quint32(uchar(bytes[1])) << 16
                | quint32(uchar(bytes[2])) << 8 | quint32(uchar(bytes[3]));
            if (start > quint32(bytes.size() - 4))
                continue;
            const QByteArray tiff = bytes.mid(4 + start);
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(tiff.constData()),
                                      uint32_t(tiff.size()));
        } else if (item.type == "mime" && item.contentType == "application/rdf+xml" && xmp.empty()) {
            const QByteArray bytes = readHeifItem(file, *container, item, maxMetadataBytes);
            Exiv2::XmpParser::decode(xmp, std::string(bytes.constData(), size_t(bytes.size())));
        }
    }
    return recordedDate(exif, xmp);
}

} // namespace

std::optional<QDateTime> dateTaken(const QString &path)
{
    prepareExiv2();
    try {
        // Exiv2's own reader of these files (its BMFF support, off unless
        // switched on) stays off: heifDateTaken reads them.
        if (QFile file(path); file.open(QIODevice::ReadOnly) && isHeifSignature(file.peek(64)))
            return heifDateTaken(file);
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        return recordedDate(image->exifData(), image->xmpData());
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
