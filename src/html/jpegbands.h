#pragma once

#include <QString>

class QIODevice;
class QImage;

namespace rumika {

// What became of a JPEG written anew band by band.
enum class JpegBandsResult { Written, Unreadable, WriteFailed };

// Every JPEG the export makes is written alike: baseline, three channels,
// quality 100 with colours kept at every pixel (no chroma subsampling, 4:4:4),
// pixels in sRGB and no colour profile.

// Encodes a picture so; the resolution is the picture's. False when the target
// does not take the bytes.
bool writeJpeg(const QImage &image, QIODevice &target);

// Decodes a JPEG file and encodes it again, a band of rows at a time, so a
// picture of any size costs a few of its rows in memory instead of 4 bytes for
// each of its pixels. The file is what writeJpeg makes of the whole decoded
// picture (decodePicture): the source's resolution, and its colours converted
// to sRGB from a colour profile it embeds.
//
// Bands cannot turn or flip a picture, so the pixels stay as stored; an
// `orientation` other than 1 (the EXIF values 2 to 8) is written into a minimal
// EXIF block, which browsers follow to show the picture upright.
JpegBandsResult writeJpegInBands(const QString &source, int orientation, QIODevice &target);

} // namespace rumika
