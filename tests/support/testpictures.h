#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace rumika::test {

// A picture whose left half is `left` and right half `right`, so a test can tell
// which way up it is shown.
QImage twoColourImage(QSize size, QColor left = Qt::red, QColor right = Qt::blue);

// Writes an image in the given format ("jpg", "png", "bmp", "gif", "ico") and
// returns the file's bytes.
QByteArray writePicture(const QString &path, const QImage &image, const char *format);

// Puts EXIF fields into a JPEG file: the date taken ("YYYY:MM:DD HH:MM:SS", empty
// for none) and the orientation (0 for none).
void setExif(const QString &path, const QString &dateTimeOriginal, int orientation = 0);

// A whole picture file made to claim another pixel size in its header, with the
// PNG header's checksum set right so that every reader believes it. A JPEG
// frame header holds 16 bits (and decoders stop at 65500).
QByteArray pngClaiming(QByteArray png, QSize claimed);
QByteArray jpegClaiming(QByteArray jpeg, QSize claimed);

// A JPEG of camera size with some detail, written once per test run.
QString largeJpeg(const QString &folder, QSize size);

} // namespace rumika::test
