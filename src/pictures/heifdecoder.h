#pragma once

#include "pictures/picturefile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class QFile;

namespace rumika {

// HEIF pictures (HEIC from phones and cameras, AVIF) are read with libheif.
// libheif turns and mirrors the picture as the container says (irot, imir)
// and crops it (clap), so the pictures come out upright; an EXIF orientation
// in the file describes that same turn for programs that read the pixels as
// stored, and is not applied again.
//
// Before libheif is given a file, its structure is checked here: the primary
// picture, and each auxiliary picture of it (alpha, depth), must be a coded
// picture (HEVC or AV1), a grid of such pictures, or an identity of one of
// those; every byte it needs must lie inside the file;
// a grid holds at most maxHeifTiles tiles of one size that cover its picture
// without more than a tile to spare; and neither the picture nor a tile is
// beyond decodesWhole. So a hostile file that claims a huge picture, thousands
// of tiles, or items made of themselves is refused before a pixel is decoded.

constexpr int maxHeifTiles = 1024;

struct HeifHeader
{
    QSize size;        // upright, after the container's turn and crop
    QByteArray format; // "heic" (HEVC) or "avif" (AV1)
};

// Whether a file's first bytes (64 are enough) open a HEIF file.
bool isHeifFile(QByteArrayView leading);

// Reads and checks the file's structure and the primary picture's size.
std::optional<HeifHeader> readHeifHeader(const QString &path, PictureError *error = nullptr);
// The same from the file already open (unbuffered is best: the structure is
// read in a few exact pieces, each after a seek), named `path`.
std::optional<HeifHeader> readHeifHeader(QFile &file, const QString &path, PictureError *error = nullptr);

// Decodes the primary picture upright. An empty `needed` decodes it whole, on
// every core for a grid; otherwise a thumbnail the file embeds is decoded in
// its place when it has the picture's proportions and is at least `needed`
// (upright) on both sides, which costs a phone photo's slot a thousandth of
// the work, and a picture decoded whole comes out reduced by 2, 4 or 8 where
// it stays at least `needed` (the caller scales the rest). The image is RGB32,
// or ARGB32 with transparency, in the colour space the file declares: an ICC
// profile, else its colour description ("nclx": primaries and transfer), else
// sRGB. Null on failure.
QImage decodeHeif(const QString &path, QSize needed, PictureError *error = nullptr);

} // namespace rumika
