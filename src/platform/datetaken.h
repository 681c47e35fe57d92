#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace rumika {

// The camera's recorded time of a photo (Exif.Photo.DateTimeOriginal, else
// Exif.Photo.DateTimeDigitized), given the way the desktop shell gives it: as an
// instant in Japan standard time, that is the recorded time − 9 hours. The caller
// adds the 9 hours back, so the comment shows the time the camera recorded on
// every machine, whatever its time zone. Nothing when the file has no such date
// or cannot be read.
std::optional<QDateTime> shellDateTaken(const QString &path);

// The program's one date format, the fixed Japanese general form "yyyy/MM/dd H:mm:ss".
QString formatDateTime(const QDateTime &dateTime);

} // namespace rumika
