#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace rumika::test {

// HEIF files (HEIC and AVIF) made at test time with libheif's encoders, put
// together as phones and cameras write them.
struct HeifRecipe
{
    // The picture as stored, before the container's turn.
    QImage picture{};
    bool av1 = false; // AVIF instead of HEIC
    int quality = 95; // the encoder's, 0 to 100
    // Tiles of this size (sides of multiples of 64, which the HEVC encoder
    // codes without a crop) make a grid, whose picture is `gridSize` (at most
    // the tiles' cover), as a phone stores its photos; empty: one coded picture.
    QSize tileSize{};
    QSize gridSize{};
    // Every place of the grid refers to the first tile, coded once: a grid of
    // many tiles made quickly.
    bool oneCodedTile = false;
    // The turn the container makes (irot, imir), given as the EXIF orientation
    // that describes it, 1 to 8.
    int turn = 1;
    // What the EXIF item says: the orientation tag (0: none) and the date
    // taken ("YYYY:MM:DD HH:MM:SS", empty: none). No EXIF item when neither.
    int exifOrientation = 0;
    QString dateTimeOriginal{};
    // An XMP packet, stored as an item of its own; empty: none.
    QByteArray xmp{};
    // The declared colours: an ICC profile, or a colour description (nclx
    // primaries and transfer, 0: none).
    QByteArray iccProfile{};
    int nclxPrimaries = 0;
    int nclxTransfer = 0;
    // A thumbnail as stored (the container turns it like the picture); null:
    // none.
    QImage thumbnail{};
};

QByteArray heifFile(const HeifRecipe &recipe);

// The picture seen upright after the EXIF orientation `orientation` (1 to 8).
QImage turnedByOrientation(const QImage &stored, int orientation);

// One ISO base media box, and a full box with its version and flags, for
// files put together by hand.
QByteArray isoBox(const char *type, const QByteArray &body);
QByteArray isoFullBox(const char *type, int version, quint32 flags, const QByteArray &body);

} // namespace rumika::test
