#pragma once

#include <QString>

class QIODevice;

namespace rumika {

// What became of a JPEG written anew band by band.
enum class JpegBandsResult { Written, Unreadable, WriteFailed };

// Decodes a JPEG file and encodes it again at quality 100, a band of rows at a
// time, so a picture of any size costs a few of its rows in memory instead of
// 4 bytes for each of its pixels. The file is what QImageWriter makes of the
// whole decoded picture: a baseline JPEG with three channels, the source's
// resolution and colour profile.
//
// Bands cannot turn or flip a picture, so the pixels stay as stored; an
// `orientation` other than 1 (the EXIF values 2 to 8) is written into a minimal
// EXIF block, which browsers follow to show the picture upright.
JpegBandsResult writeJpegInBands(const QString &source, int orientation, QIODevice &target);

} // namespace rumika
