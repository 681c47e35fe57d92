#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <optional>

namespace rumika {

// BMP files are decoded here rather than by Qt's reader, which (in Qt 6.4)
// reports a negative height for pictures stored from the top, leaves pixels
// unwritten where run-length data skips them, and scales bit fields wider than
// 8 bits to black.
//
// Taken: the Windows headers of 40, 52, 56, 108 and 124 bytes, the OS/2 headers
// of 12, 16 and 64 bytes; 1, 4 and 8 bits a pixel with a palette, uncompressed
// or run-length coded (RLE8, RLE4); 16 and 32 bits a pixel with bit fields of any
// width (each scaled to 8 bits, an alpha field too); 24 bits; rows from the
// bottom or, uncompressed, from the top. Refused: JPEG or PNG inside, OS/2's
// Huffman and 24-bit run-length coding, and bit fields that have gaps, overlap or
// reach beyond the pixel.

// How many bytes from the start of a file bmpSize may need.
constexpr int BmpHeadersLength = 14 + 124 + 16;

// The picture's size, as the headers of a BMP file at the start of `leading`
// give it; nothing when they do not describe a picture that decodeBmp takes.
std::optional<QSize> bmpSize(QByteArrayView leading);

// Decodes a whole BMP file. Every pixel is defined: pixels that run-length data
// leaves undrawn are white, palette indices beyond the palette black. The image
// is RGB32, or ARGB32 when an alpha field gives some pixel an alpha above 0; a
// profile embedded in a version 5 header becomes its colour space. A null image
// when the file is refused, cut short, or beyond what the program decodes whole.
QImage decodeBmp(QByteArrayView file);

} // namespace rumika
