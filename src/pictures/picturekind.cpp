/*
 * Names a picture file's format from its first 64 bytes, whether or not the program can show it.
 * An ISO media "ftyp" box is checked first, by its major and then compatible brands. Otherwise a
 * table of byte signatures at fixed offsets is tried in order, and the first match wins. The
 * result is empty when the file cannot be opened or nothing matches.
 */
#include "pictures/picturekind.h"

#include <QByteArray>
#include <QFile>

namespace rumika {

namespace {

// The ISO base media file format (HEIF, AVIF) names its kind in the "ftyp" box
// that opens the file: a major brand, then compatible brands.
QString isoMediaKind(const QByteArray &head)
{
    // Needs the box size, "ftyp" and the major brand, which take 12 bytes.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return {};
    const QByteArray major = head.mid(8, 4);
    if (major == "avif" || major == "avis")
        return QStringLiteral("AVIF");
    if (major == "heic" || major == "heix" || major == "hevc" || major == "hevx" || major == "heim"
        || major == "heis")
        return QStringLiteral("HEIC");
    if (major == "mif1" || major == "msf1" || major == "mif2") {
        // A general HEIF brand first; the compatible brands tell what is inside.
        const qsizetype boxSize = qsizetype(quint32(uchar(head[0])) << 24 | quint32(uchar(head[1])) << 16
                                            | quint32(uchar(head[2])) << 8 | quint32(uchar(head[3])));
        // The compatible brands start at byte 16, after the minor version. They end at the box's
        // big-endian size, clipped to the bytes read. A size of 24 gives two brands; a size below
        // 16 gives none, and so "HEIF".
        const QByteArray brands = head.mid(16, std::max<qsizetype>(0, std::min(boxSize, head.size()) - 16));
        // The loop steps in whole four-byte brands and drops a trailing part. The first telling
        // brand wins.
        for (qsizetype at = 0; at + 4 <= brands.size(); at += 4) {
            const QByteArray brand = brands.mid(at, 4);
            if (brand == "avif")
                return QStringLiteral("AVIF");
            if (brand == "heic" || brand == "heix")
                return QStringLiteral("HEIC");
        }
        return QStringLiteral("HEIF");
    }
    if (major == "crx ")
        return QStringLiteral("CR3");
    return {};
}

} // namespace

QString pictureKindName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file shorter than 64 bytes gives a shorter head, and a signature past its end never
    // matches.
    const QByteArray head = file.read(64);
    if (const QString iso = isoMediaKind(head); !iso.isEmpty())
        return iso;
    struct Signature
    {
        int offset;
        QByteArray bytes;
        const char *kind;
    };
    static const Signature signatures[] = {
        {0, QByteArrayLiteral("\xFF\xD8\xFF"), "JPEG"},
        {0, QByteArrayLiteral("\x89PNG\r\n\x1A\n"), "PNG"},
        {0, QByteArrayLiteral("GIF8"), "GIF"},
        {0, QByteArrayLiteral("BM"), "BMP"},
        {0, QByteArrayLiteral("\x00\x00\x01\x00"), "ICO"},
        {8, QByteArrayLiteral("WEBP"), "WebP"},
        {0, QByteArrayLiteral("II*\x00"), "TIFF"},
        {0, QByteArrayLiteral("MM\x00*"), "TIFF"},
        {0, QByteArrayLiteral("\x00\x00\x00\x0CjP  "), "JPEG 2000"},
        {0, QByteArrayLiteral("\xFF\x4F\xFF\x51"), "JPEG 2000"},
        {0, QByteArrayLiteral("\xFF\x0A"), "JPEG XL"},
        {0, QByteArrayLiteral("\x00\x00\x00\x0CJXL "), "JPEG XL"},
        {0, QByteArrayLiteral("8BPS"), "PSD"},
    };
    for (const Signature &s : signatures) {
        // The one entry at offset 8 counts only inside a RIFF container.
        if (head.mid(s.offset, s.bytes.size()) == s.bytes
            && (s.offset != 8 || head.startsWith("RIFF"))) // WebP lies in a RIFF container
            return QString::fromLatin1(s.kind);
    }
    return {};
}

} // namespace rumika
