#include "pictures/picturefile.h"

#include "pictures/bmpdecoder.h"
#include "pictures/fit.h"
#include "pictures/heifdecoder.h"
#include "pictures/pngdecoder.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <mutex>

namespace rumika {

namespace {

const QByteArray gifSignature = QByteArrayLiteral("\x47\x49\x46");
const QByteArray pngSignature = QByteArrayLiteral("\x89\x50\x4E\x47\x0D\x0A\x1A\x0A");

// The first `count` bytes of a file, fewer when it is shorter, none when it
// cannot be read.
QByteArray leadingBytes(const QString &path, int count)
{
    // Unbuffered: the read takes the bytes asked for, not a buffer's worth.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(count);
}

bool startsWithSignature(const QString &path, const QByteArray &signature)
{
    // A file shorter than the signature reads short, so it never matches.
    return leadingBytes(path, int(signature.size())) == signature;
}

// Qt refuses to allocate a decoded image above a process-wide limit (128 MB by
// default in Qt 6.4), which would turn away pictures that the header check
// accepts. Raise it once to what maxPicturePixels needs at 4 bytes a pixel, so the
// two limits agree; the limit still stops a decoder whose frames outgrow the
// header's claim. A JPEG decoded at 1/8 stays well inside it: 65500 × 65500
// pixels come out as 8188 × 8188, 268 MB. A limit someone has already raised or
// switched off is kept.
void ensureAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr qint64 needed = maxPicturePixels * 4 / (1024 * 1024) + 1;
        const int current = QImageReader::allocationLimit();
        if (current != 0 && current < needed)
            QImageReader::setAllocationLimit(int(needed));
    });
}

// A picture decoded whole takes buffers of tens of megabytes, a HEIF photo's
// planes a little less than 32 MB each. glibc's malloc maps such buffers at
// first, but once one is freed it raises its threshold for mapping (up to
// 32 MB) and serves the next from the heap of the worker thread, where it stays
// resident after the picture has gone: exporting a phone's photos on two cores
// grew the process by half again. A fixed threshold keeps large buffers mapped,
// so they go back to the system when freed.
void ensureLargeBuffersReturn()
{
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024); });
}

// An icon file holds several images; the largest one looks best when it is
// enlarged into a frame.
void jumpToLargestImage(QImageReader &reader)
{
    int best = 0;
    qint64 bestArea = -1;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QSize size = reader.size();
        const qint64 area = qint64(size.width()) * size.height();
        if (size.isValid() && area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    reader.jumpToImage(best);
}

// Reads a file through a window of 64 KB, so a picture's structure can be
// walked from start to end without holding the whole file in memory. A read
// that comes back short (the file shrank meanwhile) sets `failed`.
struct FileWindow
{
    explicit FileWindow(QFile &file)
        : file(file)
        , size(file.size())
    {
    }

    // The byte at `offset`, which must lie before `size`.
    uchar at(qint64 offset)
    {
        if (!load(offset))
            return 0;
        return uchar(bytes.at(offset - start));
    }
    quint32 littleEndian(qint64 offset, int count)
    {
        quint32 value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | at(offset + i);
        return value;
    }
    quint32 bigEndian(qint64 offset, int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | at(offset + i);
        return value;
    }
    // The offset of the next byte `value` at or after `from`; `size` when there is none.
    qint64 find(uchar value, qint64 from)
    {
        while (from < size && load(from)) {
            const char *base = bytes.constData() + (from - start);
            const auto *hit =
                static_cast<const char *>(std::memchr(base, value, size_t(bytes.size() - (from - start))));
            if (hit)
                return from + (hit - base);
            from = start + bytes.size();
        }
        return size;
    }

    QFile &file;
    const qint64 size;
    qint64 start = 0;
    QByteArray bytes;
    bool failed = false;

private:
    bool load(qint64 offset)
    {
        if (offset >= start && offset < start + bytes.size())
            return true;
        constexpr qint64 windowSize = 64 * 1024;
        start = offset;
        bytes = file.seek(offset) ? file.read(windowSize) : QByteArray();
        if (bytes.isEmpty())
            failed = true;
        return !bytes.isEmpty();
    }
};

// JPEG: the marker segments are walked from the start of the image to the
// end-of-image marker FF D9. A scan's coded data is skipped as a decoder does,
// up to the next FF that is not followed by 00 (a stuffed byte) or FF (fill).
//
// The coded data must also be able to hold the picture the frame header claims.
// Huffman coding (baseline, extended, progressive) spends at least one bit on
// every 8 × 8 block of every component it codes, and a component is at least a
// quarter of the picture's width and height (sampling factors go up to 4): so
// at least one bit for every 32 × 32 pixels. A small file whose header claims
// 65500 × 65500 would otherwise decode as a plane of grey, and first allocate for
// the size it claims. Arithmetic coding spends next to nothing on a plain area,
// so it has no such floor.
bool jpegIsWhole(FileWindow &file)
{
    qint64 at = 2; // after the start-of-image marker
    qint64 codedBytes = 0;
    qint64 leastCodedBits = 0;
    bool inScan = false;
    for (;;) {
        qint64 marker = file.find(0xFF, at);
        while (marker + 1 < file.size && (file.at(marker + 1) == 0x00 || file.at(marker + 1) == 0xFF))
            marker = file.find(0xFF, marker + 1);
        if (marker + 1 >= file.size || file.failed)
            return false;
        if (inScan)
            codedBytes += marker - at;
        const uchar code = file.at(marker + 1);
        at = marker + 2;
        if (code == 0xD9)
            return codedBytes * 8 >= leastCodedBits;
        // Restart markers divide a scan's coded data and carry on with it.
        if (code >= 0xD0 && code <= 0xD7)
            continue;
        inScan = false;
        // Other markers without a length: start of image, TEM.
        if (code == 0xD8 || code == 0x01)
            continue;
        if (at + 2 > file.size)
            return false;
        // The frame header of a Huffman-coded picture: height, then width.
        if ((code == 0xC0 || code == 0xC1 || code == 0xC2) && leastCodedBits == 0 && at + 7 <= file.size) {
            const qint64 height = file.bigEndian(at + 3, 2);
            const qint64 width = file.bigEndian(at + 5, 2);
            leastCodedBits = ((width + 31) / 32) * ((height + 31) / 32);
        }
        at += file.bigEndian(at, 2);
        inScan = code == 0xDA; // start of scan: its coded data follows the header
    }
}

// PNG: the chunks are walked, each by its length, up to the IEND chunk, which
// must end inside the file.
bool pngIsWhole(FileWindow &file)
{
    qint64 at = 8; // after the signature
    while (at + 12 <= file.size && !file.failed) {
        const qint64 length = file.bigEndian(at, 4);
        const bool end = file.bigEndian(at + 4, 4) == 0x49454E44; // "IEND"
        at += 12 + length;                                        // length, type, data, checksum
        if (end)
            return at <= file.size && !file.failed;
    }
    return false;
}

// Whether a PNG is one that Qt's reader (6.4) decodes with pixels left
// unwritten: 16-bit grey or colour with a transparent colour, that is with a
// tRNS chunk before the first IDAT chunk.
bool pngNeedsLibpng(FileWindow &file)
{
    if (file.size < 33)
        return false;
    const int bitDepth = file.at(24);
    const int colourType = file.at(25);
    if (bitDepth != 16 || (colourType != 0 && colourType != 2))
        return false;
    qint64 at = 8;
    while (at + 8 <= file.size && !file.failed) {
        const quint32 type = file.bigEndian(at + 4, 4);
        if (type == 0x74524E53) // "tRNS"
            return true;
        if (type == 0x49444154 || type == 0x49454E44) // "IDAT", "IEND"
            return false;
        at += 12 + qint64(file.bigEndian(at, 4));
    }
    return false;
}

// GIF: the blocks are walked up to the trailer 3B. A byte that starts no known
// block is damage rather than a cut, and is left to the decoder.
bool gifIsWhole(FileWindow &file)
{
    const auto colourTableSize = [](uchar flags) { return (flags & 0x80) ? 3 << ((flags & 7) + 1) : 0; };
    // Data sub-blocks: a length byte and that many bytes, up to a length of 0.
    const auto skipSubBlocks = [&file](qint64 &at) {
        while (at < file.size) {
            const uchar length = file.at(at++);
            if (length == 0)
                return !file.failed;
            at += length;
        }
        return false;
    };
    if (file.size < 13)
        return false;
    qint64 at = 13 + colourTableSize(file.at(10));
    for (;;) {
        if (at >= file.size || file.failed)
            return false;
        switch (file.at(at)) {
        case 0x3B:
            return true;
        case 0x21: // extension: label, then sub-blocks
            at += 2;
            if (!skipSubBlocks(at))
                return false;
            break;
        case 0x2C: // image: descriptor, local colour table, LZW code size, sub-blocks
            if (at + 10 > file.size)
                return false;
            at += 10 + colourTableSize(file.at(at + 9)) + 1;
            if (!skipSubBlocks(at))
                return false;
            break;
        default:
            return true;
        }
    }
}

// BMP: the file must reach the last byte of pixels the headers declare. Rows
// without compression are padded to 4 bytes, except that the padding of the
// last row is not needed; compressed data declares its own size.
bool bmpIsWhole(FileWindow &file)
{
    if (file.size < 26)
        return false;
    const qint64 pixelsStart = file.littleEndian(10, 4);
    const quint32 headerSize = file.littleEndian(14, 4);
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    quint32 compression = 0; // none
    qint64 compressedSize = 0;
    if (headerSize == 12) {
        width = file.littleEndian(18, 2);
        height = file.littleEndian(20, 2);
        bitsPerPixel = int(file.littleEndian(24, 2));
    } else {
        if (file.size < 38)
            return false;
        width = qint32(file.littleEndian(18, 4));
        height = qint32(file.littleEndian(22, 4));
        bitsPerPixel = int(file.littleEndian(28, 2));
        // The smallest OS/2 header stops after the bits per pixel.
        if (headerSize >= 40) {
            compression = file.littleEndian(30, 4);
            compressedSize = file.littleEndian(34, 4);
        }
    }
    width = qAbs(width);
    height = qAbs(height); // negative: rows stored from the top
    if (width == 0 || height == 0 || file.failed)
        return true;
    if (compression == 0 || compression == 3 || compression == 6) { // none, bit fields
        // Worked out in floating point: a header may claim sides of 2^31,
        // whose rows would overflow 64 bits.
        const double stride = std::floor((double(width) * bitsPerPixel + 31) / 32) * 4;
        return double(pixelsStart) + stride * double(height - 1) + std::ceil(double(width) * bitsPerPixel / 8)
            <= double(file.size);
    }
    return pixelsStart + compressedSize <= file.size;
}

// ICO and CUR: every image the directory lists must lie inside the file.
bool iconIsWhole(FileWindow &file)
{
    if (file.size < 6)
        return false;
    const int count = int(file.littleEndian(4, 2));
    if (6 + 16 * qint64(count) > file.size)
        return false;
    for (int i = 0; i < count; ++i) {
        const qint64 entry = 6 + 16 * qint64(i);
        const qint64 dataSize = file.littleEndian(entry + 8, 4);
        const qint64 dataStart = file.littleEndian(entry + 12, 4);
        if (dataStart + dataSize > file.size)
            return false;
    }
    return !file.failed;
}

// WebP: the RIFF container's size, which counts every chunk, must lie inside
// the file.
bool webpIsWhole(FileWindow &file)
{
    if (file.size < 12)
        return false;
    return 8 + qint64(file.littleEndian(4, 4)) <= file.size;
}

// Whether the file holds all that its structure announces. A file cut short is
// refused even where the decoder would make part of a picture of it (a JPEG cut
// in its pixels decodes grey below the cut, and says it succeeded). Bytes after
// the end, such as a camera's trailer or a motion photo's video, do not matter;
// bytes that are merely wrong are the decoder's business. Formats without a
// check here count as whole.
bool isWholeFile(const QString &path, const QByteArray &format)
{
    bool (*check)(FileWindow &) = nullptr;
    if (format == "jpeg")
        check = jpegIsWhole;
    else if (format == "png")
        check = pngIsWhole;
    else if (format == "gif")
        check = gifIsWhole;
    else if (format == "bmp")
        check = bmpIsWhole;
    else if (format == "ico" || format == "cur")
        check = iconIsWhole;
    else if (format == "webp")
        check = webpIsWhole;
    if (!check)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    FileWindow window(file);
    return check(window) && !window.failed;
}

// The transformation of each EXIF orientation, 1 to 8.
constexpr QImageIOHandler::Transformation transformationByOrientation[] = {
    QImageIOHandler::TransformationNone,              // 1
    QImageIOHandler::TransformationMirror,            // 2
    QImageIOHandler::TransformationRotate180,         // 3
    QImageIOHandler::TransformationFlip,              // 4
    QImageIOHandler::TransformationFlipAndRotate90,   // 5
    QImageIOHandler::TransformationRotate90,          // 6
    QImageIOHandler::TransformationMirrorAndRotate90, // 7
    QImageIOHandler::TransformationRotate270,         // 8
};

// The EXIF orientation (1 to 8) that Qt's reader turned into a transformation.
int exifOrientation(QImageIOHandler::Transformations transformation)
{
    for (int i = 0; i < 8; ++i) {
        if (transformation == transformationByOrientation[i])
            return i + 1;
    }
    return 1;
}

// The orientation tag (0x0112) of the first directory of an EXIF block (a TIFF
// structure, after an "Exif\0\0" mark in some writers' hands); 1 when there
// is none or it is not 1 to 8.
int tiffOrientation(QByteArrayView exif)
{
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6)))
        exif = exif.sliced(6);
    if (exif.size() < 8)
        return 1;
    const bool little = exif.startsWith("II");
    if (!little && !exif.startsWith("MM"))
        return 1;
    const auto number = [&](qsizetype at, int size) -> quint32 {
        if (at < 0 || at + size > exif.size())
            return 0;
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value |= quint32(uchar(exif[at + i])) << (8 * (little ? i : size - 1 - i));
        return value;
    };
    const qsizetype directory = number(4, 4);
    const quint32 entries = number(directory, 2);
    for (quint32 i = 0; i < entries && directory + 2 + 12 * qsizetype(i) + 12 <= exif.size(); ++i) {
        const qsizetype entry = directory + 2 + 12 * qsizetype(i);
        if (number(entry, 2) == 0x0112 && number(entry + 2, 2) == 3) { // SHORT
            const quint32 orientation = number(entry + 8, 2);
            return orientation >= 1 && orientation <= 8 ? int(orientation) : 1;
        }
    }
    return 1;
}

// A WebP file's EXIF orientation, which Qt's reader (6.4) does not apply: from
// the EXIF chunk of its RIFF container.
int webpOrientation(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    FileWindow window(file);
    qint64 at = 12; // after "RIFF", the size and "WEBP"
    while (at + 8 <= window.size && !window.failed) {
        const quint32 type = window.bigEndian(at, 4);
        const qint64 length = window.littleEndian(at + 4, 4);
        if (type == 0x45584946 && length <= 1024 * 1024 && at + 8 + length <= window.size) { // "EXIF"
            if (!file.seek(at + 8))
                return 1;
            return tiffOrientation(file.read(length));
        }
        at += 8 + length + (length & 1); // chunks are padded to an even length
    }
    return 1;
}

// Which decoder reads the pixels: Qt's reader, one of the program's own where
// Qt's cannot be trusted, or libheif.
enum class Decoder { Qt, Bmp, Libpng, Heif };

// The formats taken through Qt's reader: those it has always read, and WebP
// and TIFF from Qt's image-format plugins. Other plugins on the computer
// (TGA, WBMP, ICNS, MNG, ...) recognise too much by their content to be
// trusted with a file of any name: a damaged file would come out as noise.
bool takenThroughQt(const QByteArray &format)
{
    static const QByteArrayList taken = {"jpeg", "png", "gif", "bmp", "ico", "cur", "webp",
                                         "tiff", "pbm", "pgm", "ppm", "xbm", "xpm"};
    return taken.contains(format);
}

// What the header says, in the file's stored orientation.
struct Header
{
    QSize stored;
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
    int orientation = 1;      // EXIF, 1 to 8
    bool quarterTurn = false; // the orientation turns the picture by 90°
    QByteArray format;
    Decoder decoder = Decoder::Qt;
};

// Opens the reader on the file and reads the header only. Leaves the reader
// positioned on the image that decoding should read.
std::optional<Header> readHeader(QImageReader &reader, const QString &path, PictureRoute route,
                                 PictureError *error)
{
    const auto fail = [error](PictureError why) -> std::optional<Header> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    Header header;
    reader.setFileName(path);
    // The first bytes say the format; a HEIF file's structure is read on from
    // the same opening. Unbuffered: the reads take the bytes asked for.
    QFile file(path);
    const QByteArray leading =
        file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.read(64) : QByteArray();
    if (route == PictureRoute::Png) {
        // The PNG route reads PNG and nothing else, whatever the content is.
        if (!leading.startsWith(pngSignature))
            return fail(PictureError::Unreadable);
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    } else if (leading.startsWith("BM")) {
        // BMP files are read by the program's own decoder, headers included.
        header.decoder = Decoder::Bmp;
        header.format = "bmp";
    } else if (isHeifFile(leading)) {
        header.decoder = Decoder::Heif;
    } else {
        // The name says nothing: a JPEG called .gif is still a JPEG.
        reader.setDecideFormatFromContent(true);
    }

    if (header.decoder == Decoder::Bmp) {
        const std::optional<QSize> size = bmpSize(leading + file.read(BmpHeadersLength - leading.size()));
        if (!size)
            return fail(PictureError::Unreadable);
        header.stored = *size;
    } else if (header.decoder == Decoder::Heif) {
        // Checked whole, structure and sizes, as it is read; upright already.
        const std::optional<HeifHeader> heif = readHeifHeader(file, path, error);
        if (!heif)
            return std::nullopt;
        header.stored = heif->size;
        header.format = heif->format;
    } else {
        if (!reader.canRead() || !takenThroughQt(reader.format()))
            return fail(PictureError::Unreadable);
        header.format = reader.format();
        if (header.format == "ico")
            jumpToLargestImage(reader);
        header.stored = reader.size();
    }
    if (header.stored.width() <= 0 || header.stored.height() <= 0)
        return fail(PictureError::Unreadable);
    // Uncompressed BMP pixels take the room their size says: a small file that
    // claims a huge picture is damaged, not too large.
    if (header.decoder == Decoder::Bmp && !isWholeFile(path, header.format))
        return fail(PictureError::Unreadable);
    if (!decodesScaled(header.format) && !decodesWhole(header.stored))
        return fail(PictureError::TooLarge);
    if (!isWholeFile(path, header.format))
        return fail(PictureError::Unreadable);

    if (header.format == "png") {
        QFile whole(path);
        if (whole.open(QIODevice::ReadOnly)) {
            FileWindow window(whole);
            if (pngNeedsLibpng(window))
                header.decoder = Decoder::Libpng;
        }
    }
    if (header.decoder == Decoder::Qt) {
        header.transformation = header.format == "webp"
            ? QImageIOHandler::Transformations(transformationByOrientation[webpOrientation(path) - 1])
            : reader.transformation();
        header.orientation = exifOrientation(header.transformation);
        header.quarterTurn = header.transformation.testFlag(QImageIOHandler::TransformationRotate90);
    }
    if (error)
        *error = PictureError::None;
    return header;
}

// Pixels in sRGB: a picture that declares its colours (an ICC profile, PNG's
// gamma and primaries), which Qt's readers turn into a colour space, is
// converted; one that declares nothing is taken as sRGB already. This is the
// one place where colours are converted, so the slot, full screen, print, the
// thumbnails and the export show the same colours.
QImage inSrgb(QImage image)
{
    const QColorSpace declared = image.colorSpace();
    if (!declared.isValid() || declared == QColorSpace::SRgb)
        return image;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        break;
    default: // palettes and grey become colour first
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        break;
    }
    image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

// The picture turned as its EXIF orientation says. Qt's reader could do this
// itself, but on a quarter turn it drops the colour space; so the colours are
// converted first and the picture is turned here. Mirroring and flipping come
// before the quarter turn, as the orientations are defined.
QImage upright(const QImage &image, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return image;
    QImage turned = image.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                   transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        turned = turned.transformed(QTransform().rotate(90));
    return turned;
}

// Reads the pixels as stored, with the decoder the header chose, for a picture
// shown `target` large (upright; libheif may then take an embedded thumbnail).
// Null on failure.
QImage readStored(QImageReader &reader, const QString &path, const Header &header, QSize target)
{
    switch (header.decoder) {
    case Decoder::Heif:
        return decodeHeif(path, target == header.stored ? QSize() : target);
    case Decoder::Bmp: {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Mapped rather than read, so a large picture does not cost its file
        // size in memory besides its pixels.
        const qint64 size = file.size();
        const uchar *bytes = size > 0 ? file.map(0, size) : nullptr;
        if (!bytes)
            return {};
        return decodeBmp(QByteArrayView(bytes, size));
    }
    case Decoder::Libpng:
        return decodePngWithLibpng(path);
    case Decoder::Qt:
        break;
    }
    QImage image;
    // A truncated or corrupt file may leave a partly decoded image behind; a
    // reported error counts as a failure all the same.
    if (!reader.read(&image))
        return {};
    return image;
}

// The whole-pixel size of a picture fitted inside a bound, at least 1 × 1.
QSize fittedPixelSize(QSize bound, QSize natural)
{
    const QSizeF fitted = fitPicture(QSizeF(bound), QSizeF(natural)).size();
    return QSize(std::clamp(qRound(fitted.width()), 1, bound.width()),
                 std::clamp(qRound(fitted.height()), 1, bound.height()));
}

// The picture on a white surface, without an alpha channel: transparent parts
// show white in the slot, in print and in the export alike.
QImage onWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage surface(image.size(), QImage::Format_RGB32);
    if (surface.isNull())
        return {};
    surface.fill(Qt::white);
    QPainter painter(&surface);
    painter.drawImage(0, 0, image);
    painter.end();
    return surface;
}

} // namespace

bool decodesWhole(QSize size)
{
    return size.width() <= maxPictureSide && size.height() <= maxPictureSide
        && qint64(size.width()) * size.height() <= maxPicturePixels;
}

bool decodesScaled(const QByteArray &format)
{
    return format == "jpeg";
}

bool isGifFile(const QString &path)
{
    return startsWithSignature(path, gifSignature);
}

bool isPngFile(const QString &path)
{
    return startsWithSignature(path, pngSignature);
}

std::optional<QSize> pngHeaderSize(const QString &path)
{
    // Signature (8 bytes), chunk length and type (8), then width and height as
    // 4-byte big-endian numbers of which only the low halves are read.
    constexpr int headerLength = 24;
    QByteArray header = leadingBytes(path, headerLength);
    if (!header.startsWith(pngSignature))
        return std::nullopt;
    // Bytes missing at the end of a short file read as zero.
    header.append(QByteArray(headerLength - header.size(), '\0'));
    const auto byteAt = [&header](int offset) { return int(uchar(header.at(offset))); };
    return QSize(byteAt(18) * 256 + byteAt(19), byteAt(22) * 256 + byteAt(23));
}

PictureRoute routeForName(const QString &fileName)
{
    return fileName.right(4).toLower() == QLatin1String(".png") ? PictureRoute::Png : PictureRoute::Loader;
}

std::optional<PictureInfo> probePicture(const QString &path, PictureRoute route, PictureError *error)
{
    QImageReader reader;
    const std::optional<Header> header = readHeader(reader, path, route, error);
    if (!header)
        return std::nullopt;
    const QSize size = header->quarterTurn ? header->stored.transposed() : header->stored;
    return PictureInfo{size, header->format, header->orientation};
}

QImage decodePicture(const QString &path, PictureRoute route, QSize bound, PictureError *error)
{
    ensureAllocationLimit();
    ensureLargeBuffersReturn();

    // Both routes read the header alike. The PNG route's pixel size comes from
    // the decoder, which reads the whole header: pngHeaderSize's low halves
    // would cut a picture 70000 pixels wide to 4464.
    QImageReader reader;
    const std::optional<Header> header = readHeader(reader, path, route, error);
    if (!header)
        return {};

    const auto fail = [error](PictureError why) {
        if (error)
            *error = why;
        return QImage();
    };

    const QSize natural = header->quarterTurn ? header->stored.transposed() : header->stored;
    QSize target = bound.isEmpty() ? natural : fittedPixelSize(bound, natural);
    // A bound beyond what the program decodes at all would enlarge the picture
    // into an image nobody can hold; the natural size is then the sensible one,
    // unless that is too large as well (a JPEG of hundreds of megapixels).
    if (!decodesWhole(target))
        target = natural;
    if (!decodesWhole(target))
        return fail(PictureError::TooLarge);

    // Only JPEG is asked for the small size: its decoder then decodes at 1/2,
    // 1/4 or 1/8 and scales the rest smoothly. The fit is worked out upright,
    // but the decoder scales the picture as it is stored, before turning it; so
    // a quarter turn swaps the sides. Other formats are decoded whole: asked
    // for a smaller size, Qt scales their pixels in the decoded format, and a
    // picture of one or a few bits a pixel comes back dithered in black and
    // white instead of in its own colours.
    if (decodesScaled(header->format) && target != natural)
        reader.setScaledSize(header->quarterTurn ? target.transposed() : target);

    QImage image = readStored(reader, path, *header, target);
    if (image.isNull())
        return fail(PictureError::Unreadable);

    image = upright(inSrgb(std::move(image)), header->transformation);
    image = onWhite(image);
    if (!image.isNull() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        return fail(PictureError::Unreadable);
    if (error)
        *error = PictureError::None;
    return image;
}

} // namespace rumika
