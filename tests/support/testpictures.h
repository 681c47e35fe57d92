#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>

namespace rumika::test {

// A picture whose left half is `left` and right half `right`, so a test can tell
// which way up it is shown.
QImage twoColourImage(QSize size, QColor left = Qt::red, QColor right = Qt::blue);
// A gradient with small coloured blocks strewn over it: detail that an encoder
// or a scaler cannot hide behind flat colour.
QImage detailedImage(QSize size);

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

// Palette pictures of a few bits a pixel, written by hand since Qt writes
// palettes at 1 or 8 bits only: a PNG of 1, 2, 4 or 8 bits (palette entries with
// an alpha below 255 go into its transparency chunk) and a BMP of 1, 4 or 8 bits.
// Each pixel is the palette index `indexAt` gives.
using PaletteIndexAt = std::function<int(int x, int y)>;
QByteArray palettePng(QSize size, int bitDepth, const QList<QRgb> &palette, const PaletteIndexAt &indexAt);
QByteArray paletteBmp(QSize size, int bitDepth, const QList<QRgb> &palette, const PaletteIndexAt &indexAt);

// One PNG chunk: length, type, data and checksum, for PNG files put together by
// hand.
QByteArray pngChunk(const char *type, const QByteArray &data);

// A JPEG of camera size with some detail, written once per test run.
QString largeJpeg(const QString &folder, QSize size);

// Writes a JPEG of any size the format allows (65500 pixels a side), row by row,
// so that not even a picture of 200 megapixels is ever held: the left half of
// every row is `left`, the right half `right`. Plain areas code to little, about
// 3 MB for 200 megapixels.
void writeHalvesJpeg(const QString &path, QSize size, QColor left, QColor right);

// The process's peak memory (VmHWM) in kilobytes, -1 when unknown; and the
// same after setting the peak back to what the process holds now, so that the
// next peak belongs to what follows. Where that is not allowed the old peak
// stays the baseline, which still catches anything larger.
qint64 peakMemoryKb();
qint64 resetPeakMemoryKb();

} // namespace rumika::test
