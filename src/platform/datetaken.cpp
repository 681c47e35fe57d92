#include "platform/datetaken.h"

#include "platform/heifcontainer.h"
#include "platform/lazylibrary.h"
#include "platform/metadatamodule.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <string>

namespace rumika {

namespace {

// The metadata reader's functions, from the library the first date opens.
struct MetadataReader
{
    decltype(&rumika_file_dates) fileDates = nullptr;
    decltype(&rumika_block_dates) blockDates = nullptr;
};

const MetadataReader *metadataReader()
{
    static LazyLibrary library(RUMIKA_METADATA_LIBRARY, LazyLibrary::ProgramModule);
    static MetadataReader reader;
    const bool loaded = library.load([](const LazyLibrary &opened) {
        return opened.resolve(reader.fileDates, "rumika_file_dates")
            && opened.resolve(reader.blockDates, "rumika_block_dates");
    });
    return loaded ? &reader : nullptr;
}

// The texts of the date fields a picture holds, by RumikaDateField.
using DateFields = std::array<std::optional<std::string>, RumikaDateFieldCount>;

void keepField(void *context, int field, const char *text, size_t length)
{
    auto &fields = *static_cast<DateFields *>(context);
    if (field >= 0 && field < RumikaDateFieldCount && !fields[size_t(field)])
        fields[size_t(field)] = std::string(text, length);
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
std::optional<QDateTime> recordedDate(const DateFields &fields)
{
    for (const int field : {RumikaExifDateTimeOriginal, RumikaExifDateTimeDigitized}) {
        if (const auto &text = fields[size_t(field)])
            if (const std::optional<QDateTime> recorded = parseExifDateTime(*text))
                return recorded;
    }
    for (const int field : {RumikaXmpDateTimeOriginal, RumikaXmpCreateDate}) {
        if (const auto &text = fields[size_t(field)])
            if (const std::optional<QDateTime> recorded = parseXmpDateTime(*text))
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
std::optional<QDateTime> heifDateTaken(QFile &file, const MetadataReader &reader)
{
    const std::optional<HeifContainer> container = readHeifContainer(file);
    if (!container)
        return std::nullopt;
    // Metadata is a few kilobytes; a larger claim is not read.
    constexpr qint64 maxMetadataBytes = 4 * 1024 * 1024;
    QByteArray exif;
    QByteArray xmp;
    for (const HeifItem &item : container->items) {
        // An item describing another picture than the primary one (a
        // thumbnail, a depth map) may hold other dates; one describing
        // nothing is taken for the whole file.
        if (!item.describes.isEmpty() && !item.describes.contains(container->primary))
            continue;
        if (item.type == "Exif" && exif.isEmpty()) {
            const QByteArray bytes = readHeifItem(file, *container, item, maxMetadataBytes);
            if (bytes.size() < 4)
                continue;
            const quint32 start = quint32(uchar(bytes[0])) << 24 | quint32(uchar(bytes[1])) << 16
                | quint32(uchar(bytes[2])) << 8 | quint32(uchar(bytes[3]));
            if (start > quint32(bytes.size() - 4))
                continue;
            exif = bytes.mid(4 + start);
        } else if (item.type == "mime" && item.contentType == "application/rdf+xml" && xmp.isEmpty()) {
            xmp = readHeifItem(file, *container, item, maxMetadataBytes);
        }
    }
    DateFields fields;
    if (!reader.blockDates(exif.constData(), size_t(exif.size()), xmp.constData(), size_t(xmp.size()),
                           keepField, &fields))
        return std::nullopt;
    return recordedDate(fields);
}

} // namespace

std::optional<QDateTime> dateTaken(const QString &path)
{
    const MetadataReader *reader = metadataReader();
    if (!reader)
        return std::nullopt;
    // Exiv2's own reader of these files (its BMFF support, off unless switched
    // on) stays off: heifDateTaken reads them.
    if (QFile file(path); file.open(QIODevice::ReadOnly) && isHeifSignature(file.peek(64)))
        return heifDateTaken(file, *reader);
    DateFields fields;
    if (!reader->fileDates(QFile::encodeName(path).constData(), keepField, &fields))
        return std::nullopt;
    return recordedDate(fields);
}

QString formatDateTime(const QDateTime &dateTime)
{
    // Shown in the date-time's own time spec, so a date taken (held in UTC) shows
    // its recorded fields and a file date its local time.
    return QLocale::c().toString(dateTime, QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

} // namespace rumika
