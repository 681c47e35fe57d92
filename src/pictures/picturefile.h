#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace rumika {

// File signatures, compared from the first byte. A file shorter than the
// signature never matches; a file that cannot be read never matches.
bool isGifFile(const QString &path); // 47 49 46
bool isPngFile(const QString &path); // 89 50 4E 47 0D 0A 1A 0A

// The PNG route's own reading of the header: width from bytes 18–19, height from
// bytes 22–23 (the low two bytes of the header chunk's fields, so sizes are taken
// modulo 65536). Nothing when the signature does not match.
std::optional<QSize> pngHeaderSize(const QString &path);

// How a picture is read: a name ending in ".png" in any letter case takes the PNG
// route (which insists on the PNG signature); every other name is given to the
// picture loader, which finds the format from the content: JPEG, PNG, GIF, BMP,
// ICO, WebP, TIFF, and HEIC and AVIF (libheif; heifdecoder.h).
enum class PictureRoute { Loader, Png };
PictureRoute routeForName(const QString &fileName);

// What a picture file is, read from its header without decoding it.
struct PictureInfo
{
    QSize size;        // natural pixel size as shown, that is after EXIF orientation
    QByteArray format; // "jpeg", "png", "gif", "bmp", "ico", "webp", "tiff", "heic", "avif", ...
    // The EXIF orientation, 1 (shown as stored) to 8, that the decoding
    // applies. Always 1 for HEIC and AVIF: their container turns the picture
    // (irot, imir) and libheif decodes it upright, and the EXIF orientation
    // they carry describes that same turn.
    int orientation = 1;
};

// Why a picture could not be read.
enum class PictureError { None, Unreadable, TooLarge };

// Reads the header: the size as shown, upright. Fails with Unreadable for a file
// that is not a whole picture of a supported format or that the route refuses,
// and with TooLarge for a picture beyond decodesWhole in a format that does not
// decode scaled.
std::optional<PictureInfo> probePicture(const QString &path, PictureRoute route,
                                        PictureError *error = nullptr);

// The largest picture, in pixels and on its longer side, that the program
// decodes whole, at its natural size.
constexpr qint64 maxPicturePixels = 120'000'000;
constexpr int maxPictureSide = 32767;
bool decodesWhole(QSize size);

// Whether the format's decoder makes a smaller picture as it reads (JPEG, at 1/2,
// 1/4 or 1/8 of each side), so that a picture shown small never costs its whole
// size in memory. Such a picture is taken at any size its format allows (65500
// a side for JPEG); every other format is refused beyond decodesWhole, as a
// guard against files that unpack to more pixels than the computer holds.
bool decodesScaled(const QByteArray &format);

// Decodes the picture upright, scaled to fit inside `bound` keeping its
// proportions (never larger than the natural size unless `bound` asks for it),
// with the decoder's own scaled decoding where it has one (JPEG decodes at 1/2,
// 1/4, 1/8); other formats are decoded whole and scaled smoothly in their own
// colours. Transparent parts come out white. An empty `bound` decodes at the
// natural size, which fails with TooLarge beyond decodesWhole. Returns a null
// image on failure.
QImage decodePicture(const QString &path, PictureRoute route, QSize bound, PictureError *error = nullptr);

} // namespace rumika
