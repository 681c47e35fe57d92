#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>

class QIODevice;

namespace rumika {

// The structure of a HEIF file (HEIC, AVIF: ISO/IEC 23008-12 on the ISO base
// media file format), read from its "ftyp" and "meta" boxes without touching
// the coded pixels: which items the file holds, where their bytes lie, how
// they refer to each other and the properties they carry. The pictures floor
// checks a file with it before handing it to the decoder; the date taken reads
// the EXIF item with it, which Exiv2 (0.27) misses in a grid as heif-enc
// writes it.

// Where some of an item's bytes lie: in the file, or in the "idat" box of the
// meta box (offsets then counted from the start of that box's data).
struct HeifExtent
{
    qint64 offset = 0;
    qint64 length = 0;
};

struct HeifItem
{
    quint32 id = 0;
    QByteArray type;        // "hvc1", "av01", "grid", "iden", "iovl", "Exif", "mime", ...
    QByteArray contentType; // of a "mime" item, such as "application/rdf+xml"
    bool inIdat = false;    // the extents lie in the "idat" box
    QList<HeifExtent> extents;
    QSize storedSize;           // the "ispe" property: the size before any turn; empty when absent
    int quarterTurns = 0;       // the "irot" property: quarter turns anticlockwise
    bool cropped = false;       // a "clap" property crops the picture
    QList<quint32> derivedFrom; // "dimg": the tiles of a grid, in order, or the picture of an "iden"
    QList<quint32> thumbnailOf; // "thmb": the pictures this one is a thumbnail of
    QList<quint32> describes;   // "cdsc": the pictures this metadata item describes
    QList<quint32> auxiliaryOf; // "auxl": the pictures this one serves (alpha, depth)
};

struct HeifContainer
{
    QByteArray majorBrand;
    QList<QByteArray> compatibleBrands;
    quint32 primary = 0; // "pitm"; 0 when the file names none
    QList<HeifItem> items;
    HeifExtent idat; // in the file; length 0 when there is none
    qint64 fileSize = 0;
    QHash<quint32, qsizetype> itemIndex; // item id → its place in `items`

    const HeifItem *item(quint32 id) const;
    // Whether every byte the item's extents name lies inside the file (or
    // inside the idat box): false for a file cut short.
    bool isInFile(const HeifItem &item) const;
};

// Whether the first bytes of a file (at least 12, more for the brands) open an
// ISO base media file whose brands name a HEIF still picture: HEIC, HEIF or AVIF.
bool isHeifSignature(QByteArrayView leading);

// Reads the file's structure: its brands and the meta box. Nothing when the
// file is not a HEIF file, is cut short inside the meta box, or holds a
// structure that makes no sense (boxes that overrun their parent, counts
// beyond their box, a meta box larger than such a file ever has).
std::optional<HeifContainer> readHeifContainer(QIODevice &file);
std::optional<HeifContainer> readHeifContainer(const QString &path);

// The bytes of an item, its extents in order; empty when they do not lie
// inside the file or come to more than `maxBytes`.
QByteArray readHeifItem(QIODevice &file, const HeifContainer &container, const HeifItem &item,
                        qint64 maxBytes);

} // namespace rumika
