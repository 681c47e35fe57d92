#pragma once

#include <QImage>
#include <QString>

namespace rumika {

// Decodes a PNG file with libpng itself, for the pictures Qt's reader (6.4) gets
// wrong: 16-bit grey or colour with a transparent colour (tRNS), where it leaves
// pixels unwritten. Every kind of PNG is taken all the same. The image is
// RGBA64, the transparent colour turned into alpha; its colour space is what
// the file declares, as Qt's reader takes it: an ICC profile (iCCP), else sRGB,
// else a gamma (gAMA) with the file's primaries (cHRM) or sRGB's. A null image
// when the file cannot be read or is beyond what the program decodes whole.
QImage decodePngWithLibpng(const QString &path);

} // namespace rumika
