#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace rumika {

// The time a photo was taken, as the camera or scanner recorded it: the first
// of EXIF DateTimeOriginal, EXIF DateTimeDigitized, XMP exif:DateTimeOriginal
// and XMP xmp:CreateDate that holds a date and a time. The recorded wall-clock
// fields come back unchanged on every machine: a time zone an XMP date names is
// not applied, nor the machine's. They are held in UTC, which has no daylight
// saving, since a local time would skip a time that falls in the machine's
// spring-forward gap; formatDateTime shows them as recorded. Nothing when the
// file has no such date or cannot be read.
std::optional<QDateTime> dateTaken(const QString &path);

// The program's one date format, the fixed Japanese general form "yyyy/MM/dd H:mm:ss".
QString formatDateTime(const QDateTime &dateTime);

} // namespace rumika
