/*
 * Builds picture files in many formats and checks what the picture functions make of them:
 * probePicture, decodePicture, routeForName, pngHeaderSize, isGifFile and isPngFile. Some files
 * come from Qt's image writers and some are assembled byte by byte by the helpers in the anonymous
 * namespace; each is written into the test home through file(). Most tests are data-driven: a
 * *_data slot fills named columns, and the slot of the same name fetches one row, probes, decodes,
 * and compares sizes, error codes and sampled colours. The error out-parameter is usually preset
 * to a value the call must overwrite, so a call that never sets it fails the comparison. Decodes
 * run at natural size (an empty QSize) and often into a bound as well, because scaled decoding
 * takes a different path.
 */
#include "testpictures.h"
#include "heiffixtures.h"
#include "pictures/heifdecoder.h"
#include "pictures/picturefile.h"

#include "testhome.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

#include <functional>

using namespace rumika;
using rumika::test::readFile;
using rumika::test::writeFile;

// Registers these types with Qt's meta-type system so QTest::addColumn and QFETCH can carry them
// in data rows; without these declarations the data slots below would not compile.
Q_DECLARE_METATYPE(rumika::PictureRoute)
Q_DECLARE_METATYPE(rumika::PictureError)
Q_DECLARE_METATYPE(std::optional<QSize>)

namespace {

// The eight PNG signature bytes. They prefix every hand-built PNG and also stand alone as a file,
// and several signature rows cut or alter them byte by byte.
const QByteArray pngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

// A picture whose left half is one colour and right half another: shows which
// way a picture was turned.
QImage halves(QSize size, QColor left, QColor right)
{
    // Fills the whole picture with the right colour, then paints the left width/2 columns over it,
    // so with an odd width the right side gets the extra column. For 48 wide, columns 0 to 23 are
    // left and 24 to 47 right.
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), left);
    return image;
}

// Encodes into memory with the named Qt writer. On failure it only warns and returns whatever was
// written, possibly nothing, so a missing plugin shows up later as a failed comparison rather than
// here.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Only JPEG gets quality 95, so its decoded colours stay inside the tolerance near() allows;
    // other formats keep the writer's defaults.
    if (qstrcmp(format, "jpeg") == 0)
        writer.setQuality(95);
    if (!writer.write(image))
        qWarning() << "cannot encode" << format << writer.errorString();
    return bytes;
}

// Qt writes no GIF, so the test writes its own: 4 colours, uncompressed LZW (a
// clear code before every pixel keeps the codes 3 bits wide). Each frame is a
// list of colour indices covering the whole logical screen.
QByteArray gif(QSize size, const QList<QColor> &palette, const QList<QByteArray> &frames,
               int transparentIndex = -1)
{
    // A 16-bit little-endian field, which is how GIF stores sizes and positions; 300 becomes the
    // bytes 0x2C 0x01.
    const auto le16 = [](int value) {
        QByteArray bytes(2, '\0');
        qToLittleEndian<quint16>(quint16(value), bytes.data());
        return bytes;
    };
    // Logical screen descriptor: signature, width and height, followed by the packed field
    // announcing the global colour table.
    QByteArray bytes = "GIF89a" + le16(size.width()) + le16(size.height());
    bytes += QByteArray("\xF1\x00\x00", 3); // global table of 4 colours
    // Exactly four RGB triples are written, matching the table size declared above; palette.value
    // gives black past the list's end, so a one-colour palette still fills the table.
    for (int i = 0; i < 4; ++i) {
        const QColor colour = palette.value(i, Qt::black);
        bytes += char(colour.red());
        bytes += char(colour.green());
        bytes += char(colour.blue());
    }
    // Each frame covers the whole logical screen from 0,0. When transparentIndex is set, every
    // frame is preceded by an extension block carrying that index.
    for (const QByteArray &indices : frames) {
        if (transparentIndex >= 0)
            bytes += QByteArray("\x21\xF9\x04\x01\x00\x00", 6) + char(transparentIndex) + '\0';
        // Image descriptor: separator, left and top at 0, the full screen size, and a last byte of
        // zero for no local colour table.
        bytes += '\x2C' + le16(0) + le16(0) + le16(size.width()) + le16(size.height()) + '\0';
        bytes += '\x02'; // LZW minimum code size
        // This frame's LZW stream accumulates in data; bits and bitCount hold the code bits not
        // yet filling a whole byte.
        QByteArray data;
        quint32 bits = 0;
        int bitCount = 0;
        // Appends one 3-bit code, least significant bit first, and flushes whole bytes. Example:
        // put(4) then put(0) leaves bits 4 in 6 bits; the next put(4) adds 4 << 6, giving 260 in 9
        // bits, so byte 0x04 goes out and bits 1 in 1 bit remains.
        const auto put = [&](int code) {
            bits |= quint32(code) << bitCount;
            bitCount += 3;
            while (bitCount >= 8) {
                data += char(bits & 0xff);
                bits >>= 8;
                bitCount -= 8;
            }
        };
        // A clear code before each index keeps every code at 3 bits. A 48 x 32 frame holds 1536
        // pixels: 3072 codes plus the end code, 9219 bits, so 1153 bytes.
        for (const char index : indices) {
            put(4); // clear
            put(index);
        }
        // After the end code, a partial last byte is flushed with its unused high bits zero.
        put(5); // end of information
        if (bitCount > 0)
            data += char(bits & 0xff);
        // Splits the stream into sub-blocks of at most 255 bytes, each prefixed by its length; the
        // 1153 bytes above become four blocks of 255 and one of 133.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            bytes += char(block.size()) + block;
        }
        // A zero-length block ends the frame's data.
        bytes += '\0';
    }
    // The trailer byte closes the file after the last frame.
    return bytes + '\x3B';
}

// One frame of a single palette index, one byte per pixel of the screen, in the shape gif()
// expects for each frame.
QByteArray solidGifFrame(QSize size, char index)
{
    return QByteArray(size.width() * size.height(), index);
}

// An icon file with several images, assembled from single-image icons written
// by Qt: one directory, then the images one after the other.
QByteArray multiIcon(const QList<QImage> &images)
{
    // Icon directory header: a zero reserved word, type 1 at offset 2, and the image count at
    // offset 4.
    QByteArray directory(6, '\0');
    qToLittleEndian<quint16>(1, directory.data() + 2);
    qToLittleEndian<quint16>(quint16(images.size()), directory.data() + 4);
    QByteArray data;
    // Image data begins after the 6-byte header and one 16-byte entry per image, so three images
    // start at byte 54.
    const int dataStart = 6 + 16 * int(images.size());
    for (const QImage &image : images) {
        // Qt writes each image as a one-image icon. Its single directory entry is bytes 6 to 21,
        // and the 32-bit little-endian value at entry offset 12 says where that image's data
        // starts.
        const QByteArray single = encode(image, "ico");
        QByteArray entry = single.mid(6, 16);
        const quint32 offset = qFromLittleEndian<quint32>(entry.constData() + 12);
        const QByteArray payload = single.mid(offset);
        // Rewrites the entry's data offset to where this payload will sit in the combined file.
        // Entries keep the given order, and their data follow one another in the same order.
        qToLittleEndian<quint32>(quint32(dataStart + data.size()), entry.data() + 12);
        directory += entry;
        data += payload;
    }
    return directory + data;
}

// A valid PNG or JPEG whose header claims another size.
QByteArray pngClaiming(QSize claimed)
{
    // A real 4 x 4 PNG handed to test::pngClaiming with the size its header should report instead.
    return test::pngClaiming(encode(QImage(4, 4, QImage::Format_RGB32), "png"), claimed);
}

QByteArray jpegClaiming(QSize claimed)
{
    // Same for JPEG, from an 8 x 8 picture; the huge-claim test relies on the coded data being
    // that small.
    return test::jpegClaiming(encode(QImage(8, 8, QImage::Format_RGB32), "jpeg"), claimed);
}

// The PNG route reads these bytes only: signature, chunk length, chunk type,
// then width and height.
QByteArray pngHeaderBytes(quint32 width, quint32 height)
{
    // Signature at bytes 0 to 7, chunk length 13 and type IHDR at 8 to 15, then eight zero bytes
    // that receive the big-endian width at 16 and height at 20.
    QByteArray bytes = pngSignature + QByteArray("\0\0\0\x0dIHDR", 8) + QByteArray(8, '\0');
    qToBigEndian<quint32>(width, bytes.data() + 16);
    qToBigEndian<quint32>(height, bytes.data() + 20);
    // The remaining header fields follow, with no CRC and no further chunks: the file holds only
    // what the size reader needs.
    return bytes + QByteArray("\x08\x02\0\0\0", 5);
}

// Loose colour match, each channel within 39, to absorb JPEG and scaling losses; within() instead
// takes an inclusive tolerance from the caller.
bool near(QColor actual, QColor expected)
{
    return qAbs(actual.red() - expected.red()) < 40 && qAbs(actual.green() - expected.green()) < 40
        && qAbs(actual.blue() - expected.blue()) < 40;
}

// The low count bytes of value, least significant first: littleEndian(0x0102, 2) gives 0x02 0x01.
// Higher bytes are dropped, and a negative height cast to quint32 keeps its two's-complement low
// bytes.
QByteArray littleEndian(quint32 value, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A BMP file put together by hand: the bit masks go after a 40-byte header or
// into a longer one, the palette after them; `pixels` are the rows (or the
// run-length data) as stored.
struct Bmp
{
    // Size of the info header after the 14-byte file header. 12 selects the short layout with
    // 16-bit sides; any other value uses the 40-byte layout, zero-padded or cut to this size.
    int headerSize = 40;
    int width = 1;
    int height = 1; // negative: rows stored from the top
    // Bits per pixel, written into the header as given; bmpFile never checks it against the
    // pixels.
    int bits = 24;
    // Written into the compression field exactly as given. Only the 12-byte layout omits it.
    quint32 compression = 0;
    // Written as 32-bit values right after a header of 40 bytes or fewer, or inside a longer
    // header from byte 40 on.
    QList<quint32> masks;
    // Each entry takes blue, green, red and a zero byte, or three bytes with the 12-byte header;
    // the entry count also goes into the header.
    QList<QRgb> palette;
    // Stored exactly as given; their byte count fills the header's image-size field.
    QByteArray pixels;
};

QByteArray bmpFile(const Bmp &bmp)
{
    QByteArray info;
    // Short layout: header size, width, height, one plane and bit count, with the sides in 16 bits
    // each.
    if (bmp.headerSize == 12) {
        info = littleEndian(12, 4) + littleEndian(quint32(bmp.width), 2)
            + littleEndian(quint32(bmp.height), 2) + littleEndian(1, 2) + littleEndian(quint32(bmp.bits), 2);
    } else {
        // 40-byte layout: size, width, height, one plane, bits, compression, pixel byte count, two
        // resolutions of 2835, palette count and a final zero.
        info = littleEndian(quint32(bmp.headerSize), 4) + littleEndian(quint32(bmp.width), 4)
            + littleEndian(quint32(bmp.height), 4) + littleEndian(1, 2) + littleEndian(quint32(bmp.bits), 2)
            + littleEndian(bmp.compression, 4) + littleEndian(quint32(bmp.pixels.size()), 4)
            + littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(quint32(bmp.palette.size()), 4)
            + littleEndian(0, 4);
        // Padding keeps fields past byte 40 at zero unless masks go there. A size below 40, such
        // as 20, cuts fields off instead; the refusal test with a 20-byte header relies on that.
        info.resize(bmp.headerSize, '\0');
    }
    QByteArray masks;
    for (const quint32 mask : bmp.masks)
        masks += littleEndian(mask, 4);
    // A longer header holds the masks from byte 40. With 52, three masks fill bytes 40 to 51
    // exactly; replace() of equal length overwrites them without growing the header, and nothing
    // is written after it.
    if (bmp.headerSize > 40) {
        info.replace(40, masks.size(), masks);
        masks.clear();
    }
    QByteArray palette;
    for (const QRgb colour : bmp.palette) {
        palette += char(qBlue(colour));
        palette += char(qGreen(colour));
        palette += char(qRed(colour));
        // The 12-byte header uses 3-byte palette entries; every other layout adds a padding byte.
        if (bmp.headerSize != 12)
            palette += '\0';
    }
    // Pixel offset: the 14-byte file header, the info header, any masks kept outside it, and the
    // palette. A 40-byte header with no masks or palette puts the pixels at 54.
    const quint32 pixelsAt = quint32(14 + info.size() + masks.size() + palette.size());
    // File header: the signature, total file size, a reserved zero, then the pixel offset computed
    // above.
    return "BM" + littleEndian(pixelsAt + quint32(bmp.pixels.size()), 4) + littleEndian(0, 4)
        + littleEndian(pixelsAt, 4) + info + masks + palette + bmp.pixels;
}

// Rows of uncompressed pixels in the order given, each padded to 4 bytes.
QByteArray bmpRows(const QList<QByteArray> &rows)
{
    QByteArray bytes;
    // Each row is padded with zeros to a multiple of 4 bytes: two 24-bit pixels (6 bytes) get 2
    // zeros, and 8 bytes get none.
    for (const QByteArray &row : rows)
        bytes += row + QByteArray((4 - row.size() % 4) % 4, '\0');
    return bytes;
}

QByteArray bgr(QRgb colour)
{
    // BMP's byte order for a 24-bit pixel, also its palette order without the padding byte.
    return QByteArray() + char(qBlue(colour)) + char(qGreen(colour)) + char(qRed(colour));
}

// A PNG of 16-bit grey (colour type 0) or colour (2), with a transparent colour
// when `transparent` is given; each pixel is the 16-bit sample(s) `sampleAt`
// gives, and the chunks `extra` go before the pixels.
QByteArray png16(QSize size, int colourType, const std::function<QList<quint16>(int x, int y)> &sampleAt,
                 const QList<quint16> &transparent = {}, const QByteArray &extra = {})
{
    // IHDR data: width, height, bit depth 16 at byte 8 and colour type at byte 9; compression,
    // filter and interlace stay zero.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = 16;
    header[9] = char(colourType);
    QByteArray rows;
    // Each row is a filter byte followed by big-endian samples. sampleAt must give one sample per
    // pixel for grey and three for colour, or the rows will not match the header.
    for (int y = 0; y < size.height(); ++y) {
        rows += '\0'; // no filter
        for (int x = 0; x < size.width(); ++x)
            for (const quint16 sample : sampleAt(x, y))
                rows += char(sample >> 8) + QByteArray(1, char(sample & 0xFF));
    }
    // The transparent value is one 16-bit sample per channel in big-endian order, as png16 builds
    // it from `transparent`.
    QByteArray trns;
    for (const quint16 sample : transparent)
        trns += char(sample >> 8) + QByteArray(1, char(sample & 0xFF));
    // `extra` goes right after IHDR and tRNS after it, both ahead of IDAT.
    QByteArray png = pngSignature + test::pngChunk("IHDR", header) + extra;
    if (!trns.isEmpty())
        png += test::pngChunk("tRNS", trns);
    // qCompress puts a 4-byte length in front of its zlib stream; mid(4) strips it so IDAT holds
    // the plain zlib stream.
    return png + test::pngChunk("IDAT", qCompress(rows, 9).mid(4)) + test::pngChunk("IEND", QByteArray());
}

// A gAMA chunk: the file's gamma times 100000.
QByteArray gammaChunk(double gamma)
{
    QByteArray value(4, '\0');
    // The gamma is scaled by 100000 and rounded: 1/1.8 gives 55556.
    qToBigEndian<quint32>(quint32(qRound(gamma * 100000)), value.data());
    return test::pngChunk("gAMA", value);
}

// Per-channel match with an inclusive tolerance; a tolerance of 0 demands exact equality.
bool within(QColor actual, QColor expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
        && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// A colour as sRGB shows it, from the colour space it was given in.
QColor inSrgb(QRgb colour, const QColorSpace &from)
{
    // Maps a colour given in `from` to the sRGB value the decoder is expected to produce for it.
    return QColor(from.transformationToColorSpace(QColorSpace::SRgb).map(colour));
}

void setOrientation(const QString &path, int orientation)
{
    // Opens the file with Exiv2, sets only the orientation tag and writes the metadata back into
    // the same file. The image handle is released when the function returns, after the write.
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    image->setExifData(exif);
    image->writeMetadata();
}

// A picture of four colours, one a quarter: red top left, green top right,
// blue bottom left, yellow bottom right. Any turn or mirror moves them.
QImage quadrants(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // With odd sides, the right and bottom quarters take the extra column or row.
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

// Whether two pictures, maybe of different sizes, show the same colours at the
// middle of each quarter.
bool sameQuadrants(const QImage &actual, const QImage &expected, QString *why)
{
    // Samples the middle of each quarter in proportion to each picture's own size; for 128 x 64
    // the points are (32,16), (96,16), (32,48) and (96,48). It stops at the first mismatch and
    // writes the point and both colours into why.
    for (const QPointF at :
         {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        const QColor a = actual.pixelColor(int(at.x() * actual.width()), int(at.y() * actual.height()));
        const QColor e = expected.pixelColor(int(at.x() * expected.width()), int(at.y() * expected.height()));
        if (!near(a, e)) {
            *why = QStringLiteral("at (%1, %2): %3 for %4").arg(at.x()).arg(at.y()).arg(a.name(), e.name());
            return false;
        }
    }
    return true;
}

// The bytes with `from` replaced by `to` where it occurs first; the test stops
// when it does not occur.
QByteArray patched(QByteArray bytes, const QByteArray &from, const QByteArray &to)
{
    // qFatal ends the whole run, so a pattern that no longer appears in the built bytes cannot
    // leave them silently unchanged.
    const qsizetype at = bytes.indexOf(from);
    if (at < 0)
        qFatal("patched: the bytes to replace are not there");
    return bytes.replace(at, from.size(), to);
}

// The low count bytes of value, most significant first: bigEndian(180, 2) gives 0x00 0xB4.
QByteArray bigEndian(quint32 value, int count)
{
    QByteArray bytes;
    for (int i = count - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

// A Qt Test class: every private slot runs as a test, and a slot ending in _data supplies rows for
// the slot of the same name without that suffix.
class TestPictureFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signatures_data();
    void signatures();
    void pngHeaderSizeReadsLowHalves_data();
    void pngHeaderSizeReadsLowHalves();
    void routeComesFromTheNameAlone_data();
    void routeComesFromTheNameAlone();
    void everyFormatProbesAndDecodes_data();
    void everyFormatProbesAndDecodes();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void truncatedJpegFailsCleanly_data();
    void truncatedJpegFailsCleanly();
    void hugeClaimsAreRefusedFromTheHeader_data();
    void hugeClaimsAreRefusedFromTheHeader();
    void exifOrientationIsApplied_data();
    void exifOrientationIsApplied();
    void transparencyComesOutWhite_data();
    void transparencyComesOutWhite();
    void bmpFilesDecodeAsBrowsersShowThem_data();
    void bmpFilesDecodeAsBrowsersShowThem();
    void coloursComeOutInSrgb_data();
    void coloursComeOutInSrgb();
    void heifPicturesComeOutUpright_data();
    void heifPicturesComeOutUpright();
    void heifThumbnailServesSmallSizes_data();
    void heifThumbnailServesSmallSizes();
    void heifReducedDecodeKeepsItsEdges();
    void damagedHeifFilesAreRefused_data();
    void damagedHeifFilesAreRefused();
    void multiImageFilesGiveOnePicture_data();
    void multiImageFilesGiveOnePicture();
    void decodesAtTheSizeNeeded_data();
    void decodesAtTheSizeNeeded();
    void largePictureDecodesAtFullSize();
    void palettePicturesKeepTheirColours_data();
    void palettePicturesKeepTheirColours();
    void bigJpegsDecodeAtTheSizeShown_data();
    void bigJpegsDecodeAtTheSizeShown();

private:
    // Writes the bytes under the given name in m_home and returns the path, so tests can pick the
    // file name and extension the route depends on.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_home.file(name);
        writeFile(path, bytes);
        return path;
    }

    // Supplies the paths that file() and bigJpegsDecodeAtTheSizeShown write to.
    rumika::test::TestHome m_home;
};

void TestPictureFile::signatures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("gif");
    QTest::addColumn<bool>("png");

    // An empty or two-byte file is neither format. The PNG check needs all eight signature bytes
    // and nothing after them, and a wrong eighth byte fails it; a JPEG matches neither check.
    QTest::newRow("empty file") << QByteArray() << false << false;
    QTest::newRow("two bytes of a GIF signature") << QByteArray("GI") << false << false;
    QTest::newRow("GIF") << gif(QSize(2, 2), {Qt::red}, {solidGifFrame(QSize(2, 2), 0)}) << true << false;
    QTest::newRow("PNG") << encode(halves(QSize(4, 4), Qt::red, Qt::blue), "png") << false << true;
    QTest::newRow("PNG signature alone") << pngSignature << false << true;
    QTest::newRow("PNG signature short of its last byte") << pngSignature.left(7) << false << false;
    QTest::newRow("PNG signature with a wrong last byte") << pngSignature.left(7) + '\x0b' << false << false;
    QTest::newRow("JPEG") << encode(halves(QSize(4, 4), Qt::red, Qt::blue), "jpeg") << false << false;
}

void TestPictureFile::signatures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, gif);
    QFETCH(bool, png);
    // The name has no extension, so only the contents can decide.
    const QString path = file(QStringLiteral("signature"), bytes);
    QCOMPARE(isGifFile(path), gif);
    QCOMPARE(isPngFile(path), png);
}

void TestPictureFile::pngHeaderSizeReadsLowHalves_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<QSize>>("expected");

    // 70000 is 0x11170, whose low 16 bits are 0x1170, i.e. 4464 (70000 - 65536); the row name says
    // only low halves are read.
    QTest::newRow("300 x 200") << pngHeaderBytes(300, 200) << std::optional(QSize(300, 200));
    QTest::newRow("70000 wide gives 4464") << pngHeaderBytes(70000, 200) << std::optional(QSize(4464, 200));
    QTest::newRow("real PNG") << encode(QImage(300, 2, QImage::Format_RGB32), "png")
                              << std::optional(QSize(300, 2));
    // 24 bytes without the signature give no size at all.
    QTest::newRow("not a PNG") << QByteArray(24, 'x') << std::optional<QSize>();
    // left(20) keeps the width bytes but drops the height.
    QTest::newRow("cut after the width: missing bytes read as zero")
        << pngHeaderBytes(300, 200).left(20) << std::optional(QSize(300, 0));
}

void TestPictureFile::pngHeaderSizeReadsLowHalves()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QSize>, expected);
    QCOMPARE(pngHeaderSize(file(QStringLiteral("header.png"), bytes)), expected);
}

void TestPictureFile::routeComesFromTheNameAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<PictureRoute>("route");

    // Only a name ending in ".png", in any letter case, takes the PNG route. Non-ASCII directories
    // do not disturb it, while "png" earlier in the name or without its dot does not count.
    QTest::newRow("lower case") << "holiday.png" << PictureRoute::Png;
    QTest::newRow("upper case") << "holiday.PNG" << PictureRoute::Png;
    QTest::newRow("mixed case") << "holiday.Png" << PictureRoute::Png;
    QTest::newRow("full path") << "/home/a/写真/休日.png" << PictureRoute::Png;
    QTest::newRow("png before the extension") << "holiday.png.jpg" << PictureRoute::Loader;
    QTest::newRow("jpg") << "holiday.jpg" << PictureRoute::Loader;
    QTest::newRow("no extension") << "noext" << PictureRoute::Loader;
    QTest::newRow("png without dot") << "holidaypng" << PictureRoute::Loader;
    QTest::newRow("empty") << "" << PictureRoute::Loader;
}

void TestPictureFile::routeComesFromTheNameAlone()
{
    QFETCH(QString, name);
    QFETCH(PictureRoute, route);
    QCOMPARE(routeForName(name), route);
}

void TestPictureFile::everyFormatProbesAndDecodes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PictureRoute>("route");
    QTest::addColumn<QByteArray>("format");

    const QImage picture = halves(QSize(48, 32), Qt::red, Qt::blue);
    const QSize size(48, 32);
    // Each row is 24 pixels of index 0 then 24 of index 1, so with palette red, blue the GIF
    // matches halves(): red left, blue right.
    QByteArray gifPixels;
    for (int y = 0; y < size.height(); ++y)
        gifPixels += QByteArray(24, '\0') + QByteArray(24, '\1');

    // Every row holds the same 48 x 32 picture, so one set of checks fits all formats.
    QTest::newRow("BMP") << "a.bmp" << encode(picture, "bmp") << PictureRoute::Loader << QByteArray("bmp");
    QTest::newRow("JPEG") << "a.jpg" << encode(picture, "jpeg") << PictureRoute::Loader << QByteArray("jpeg");
    QTest::newRow("GIF") << "a.gif" << gif(size, {Qt::red, Qt::blue}, {gifPixels}) << PictureRoute::Loader
                         << QByteArray("gif");
    QTest::newRow("ICO") << "a.ico" << encode(picture, "ico") << PictureRoute::Loader << QByteArray("ico");
    QTest::newRow("PNG, PNG route") << "a.png" << encode(picture, "png") << PictureRoute::Png
                                    << QByteArray("png");
    // A PNG named .dat, a JPEG named .gif and a HEIC named .jpg all go through the loader, which
    // the test expects to identify the format by content.
    QTest::newRow("PNG by the loader")
        << "a.dat" << encode(picture, "png") << PictureRoute::Loader << QByteArray("png");
    QTest::newRow("JPEG named .gif") << "a.gif" << encode(picture, "jpeg") << PictureRoute::Loader
                                     << QByteArray("jpeg");
    QTest::newRow("WebP") << "a.webp" << encode(picture, "webp") << PictureRoute::Loader
                          << QByteArray("webp");
    QTest::newRow("TIFF") << "a.tif" << encode(picture, "tiff") << PictureRoute::Loader << QByteArray("tiff");
    QTest::newRow("HEIC named .jpg") << "a.jpg" << rumika::test::heifFile({.picture = picture})
                                     << PictureRoute::Loader << QByteArray("heic");
    QTest::newRow("AVIF") << "a.avif" << rumika::test::heifFile({.picture = picture, .av1 = true})
                          << PictureRoute::Loader << QByteArray("avif");
}

void TestPictureFile::everyFormatProbesAndDecodes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(PictureRoute, route);
    QFETCH(QByteArray, format);
    const QString path = file(name, bytes);

    // Preset to an error so the test proves probePicture writes None on success.
    PictureError error = PictureError::TooLarge;
    const std::optional<PictureInfo> info = probePicture(path, route, &error);
    QVERIFY(info);
    QCOMPARE(error, PictureError::None);
    QCOMPARE(info->size, QSize(48, 32));
    QCOMPARE(info->format, format);

    error = PictureError::TooLarge;
    const QImage image = decodePicture(path, route, QSize(), &error);
    QCOMPARE(error, PictureError::None);
    QCOMPARE(image.size(), QSize(48, 32));
    // The test expects RGB32 whatever the source. Pixel (4,16) lies in the red half and (44,16) in
    // the blue.
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QVERIFY(near(image.pixelColor(4, 16), Qt::red));
    QVERIFY(near(image.pixelColor(44, 16), Qt::blue));
}

void TestPictureFile::unreadableFilesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PictureRoute>("route");

    const QImage picture = halves(QSize(48, 32), Qt::red, Qt::blue);
    // JPEG and GIF content sent down the PNG route must come out as Unreadable.
    QTest::newRow("JPEG named .png, PNG route")
        << "photo.png" << encode(picture, "jpeg") << PictureRoute::Png;
    QTest::newRow("GIF named .png, PNG route")
        << "anim.png" << gif(QSize(2, 2), {Qt::red}, {solidGifFrame(QSize(2, 2), 0)}) << PictureRoute::Png;
    QTest::newRow("text file") << "notes.jpg" << QByteArray("Dear diary,\r\nrain again.\r\n")
                               << PictureRoute::Loader;
    QTest::newRow("empty file") << "empty" << QByteArray() << PictureRoute::Loader;
    QTest::newRow("PNG signature and nothing else") << "sig.png" << pngSignature << PictureRoute::Png;

    // BMP files whose colours no decoder can know: refused, never shown wrong.
    const auto fields = [](int bits, QList<quint32> masks) {
        // A 2 x 1 picture with compression 3 and the given masks, its single row 2 * bits / 8
        // bytes of 0x55: 4 bytes at 16 bits, and 6 padded to 8 at 24.
        return bmpFile({40, 2, 1, bits, 3, masks, {}, bmpRows({QByteArray(2 * bits / 8, '\x55')})});
    };
    // 0xA000 sets bits 15 and 13 but not 14, so the red mask is not one run of bits.
    QTest::newRow("BMP bit field with a gap")
        << "gap.bmp" << fields(16, {0xA000, 0x07E0, 0x001F}) << PictureRoute::Loader;
    // 0xF800 and 0x0FE0 share bit 11 (0x0800).
    QTest::newRow("BMP bit fields that overlap")
        << "overlap.bmp" << fields(16, {0xF800, 0x0FE0, 0x001F}) << PictureRoute::Loader;
    // 0x1F0000 lies wholly above the 16 bits a pixel holds.
    QTest::newRow("BMP bit field beyond a 16-bit pixel")
        << "wide.bmp" << fields(16, {0x1F0000, 0x07E0, 0x001F}) << PictureRoute::Loader;
    QTest::newRow("BMP of 24 bits with bit fields")
        << "fields24.bmp" << fields(24, {0xFF0000, 0xFF00, 0xFF}) << PictureRoute::Loader;
    // Negative height (rows from the top) combined with compression 1 and an 8-bit palette.
    QTest::newRow("BMP run-length data stored from the top")
        << "rle-top.bmp" << bmpFile({40, 2, -2, 8, 1, {}, {qRgb(0, 0, 0)}, QByteArray("\x02\x00\x00\x01", 4)})
        << PictureRoute::Loader;
    // Zero bits per pixel, compression 4, and a whole JPEG as the pixel data.
    QTest::newRow("BMP holding a JPEG")
        << "jpeg.bmp" << bmpFile({40, 2, 2, 0, 4, {}, {}, encode(picture, "jpeg")}) << PictureRoute::Loader;
    // A 64-byte header, 1 bit per pixel and compression 3, which the row name calls Huffman
    // coding.
    QTest::newRow("OS/2 BMP with Huffman coding")
        << "huffman.bmp"
        << bmpFile({64, 8, 1, 1, 3, {}, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, QByteArray(4, '\0')})
        << PictureRoute::Loader;
    // 2 bits per pixel, 4 pixels wide, one byte of row data padded to 4.
    QTest::newRow("BMP of 2 bits a pixel")
        << "two-bit.bmp" << bmpFile({40, 4, 1, 2, 0, {}, {}, bmpRows({QByteArray(1, '\x1B')})})
        << PictureRoute::Loader;
    // A format one of Qt's plugins recognises by content, which the program
    // does not take.
    QTest::newRow("WBMP") << "a.wbmp" << encode(picture, "wbmp") << PictureRoute::Loader;
    // The same picture as WebP, missing its last 10 bytes.
    const QByteArray webp = encode(picture, "webp");
    QTest::newRow("WebP cut short") << "cut.webp" << webp.left(webp.size() - 10) << PictureRoute::Loader;
    // A header size of 20 cuts the 40-byte layout short; see bmpFile.
    QTest::newRow("BMP with a header of unknown size")
        << "header20.bmp" << bmpFile({20, 1, 1, 24, 0, {}, {}, bmpRows({bgr(qRgb(1, 2, 3))})})
        << PictureRoute::Loader;
}

void TestPictureFile::unreadableFilesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(PictureRoute, route);
    const QString path = file(name, bytes);

    // Preset to None so Unreadable must actually be written. The decode also goes through a 240 x
    // 155 bound so the scaled path refuses too.
    PictureError error = PictureError::None;
    QVERIFY(!probePicture(path, route, &error));
    QCOMPARE(error, PictureError::Unreadable);
    error = PictureError::None;
    QVERIFY(decodePicture(path, route, QSize(240, 155), &error).isNull());
    QCOMPARE(error, PictureError::Unreadable);
}

void TestPictureFile::truncatedJpegFailsCleanly_data()
{
    // kept is the fraction of the encoded JPEG written to disk.
    QTest::addColumn<double>("kept");
    // Cut inside the tables before the pixels, there is no picture at all. Cut
    // inside the pixels, the decoder would give the part it has, grey below the
    // cut, and call it a success; the missing end-of-image marker gives the cut
    // away, and a picture with its lower part missing is refused like any other
    // damaged file rather than shown, printed and exported as if it were whole.
    QTest::newRow("cut inside the header") << 0.004;
    QTest::newRow("cut near the start of the pixels") << 0.05;
    QTest::newRow("cut in the middle of the pixels") << 0.5;
    QTest::newRow("cut just before the end") << 0.999;
}

void TestPictureFile::truncatedJpegFailsCleanly()
{
    QFETCH(double, kept);
    // Channels varying with x, y and x*y make the coded pixels take most of the file, so the cut
    // points land as the row names say.
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const QByteArray whole = encode(picture, "jpeg");
    // The product is truncated toward zero; at 0.004 only a few dozen bytes or so remain, well
    // short of the pixel data.
    const QString path = file(QStringLiteral("cut.jpg"), whole.left(qsizetype(whole.size() * kept)));

    PictureError error = PictureError::TooLarge;
    QVERIFY(!probePicture(path, PictureRoute::Loader, &error));
    QCOMPARE(error, PictureError::Unreadable);
    error = PictureError::TooLarge;
    QVERIFY(decodePicture(path, PictureRoute::Loader, QSize(), &error).isNull());
    QCOMPARE(error, PictureError::Unreadable);
}

void TestPictureFile::hugeClaimsAreRefusedFromTheHeader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PictureRoute>("route");
    QTest::addColumn<PictureError>("why");

    // Formats decoded whole are refused beyond 120 megapixels or 32767 a side.
    QTest::newRow("PNG claiming 100000 x 100000")
        << "huge.png" << pngClaiming(QSize(100000, 100000)) << PictureRoute::Png << PictureError::TooLarge;
    // Same file under a name without extension, so the loader must apply the same limit.
    QTest::newRow("PNG by the loader claiming 100000 x 100000")
        << "huge" << pngClaiming(QSize(100000, 100000)) << PictureRoute::Loader << PictureError::TooLarge;
    // 12000 x 12000 is 144 megapixels, over 120, even though each side is under 32767.
    QTest::newRow("PNG claiming 12000 x 12000, over the pixel count")
        << "many.png" << pngClaiming(QSize(12000, 12000)) << PictureRoute::Png << PictureError::TooLarge;
    // 40000 x 10 is small in area, but one side exceeds 32767.
    QTest::newRow("PNG claiming a side of 40000")
        << "long.png" << pngClaiming(QSize(40000, 10)) << PictureRoute::Png << PictureError::TooLarge;
    // A JPEG of that size would be taken, but 8 × 8 pixels of coded data cannot
    // hold it: the file is damaged, and nothing is allocated for its claim.
    QTest::newRow("JPEG claiming 65500 x 65500") << "huge.jpg" << jpegClaiming(QSize(65500, 65500))
                                                 << PictureRoute::Loader << PictureError::Unreadable;
    // Uncompressed BMP pixels take the room their size says, so a small file
    // claiming a huge picture is damaged; run-length data could be that small.
    QTest::newRow("BMP claiming 100000 x 100000")
        << "huge.bmp" << bmpFile({40, 100000, 100000, 24, 0, {}, {}, bmpRows({bgr(qRgb(1, 2, 3))})})
        << PictureRoute::Loader << PictureError::Unreadable;
    // As in the row above, where 100000 pixels of 24 bits need 300000 bytes per row: here
    // 0x7FFFFFFF pixels of 32 bits would need over 8 GB per row, stored from the top, with only 4
    // bytes given.
    QTest::newRow("BMP claiming 2^31 x 2^31 from the top")
        << "vast.bmp" << bmpFile({40, 0x7FFFFFFF, -0x7FFFFFFF, 32, 0, {}, {}, bmpRows({QByteArray(4, '\1')})})
        << PictureRoute::Loader << PictureError::Unreadable;
    // 40000 x 40000 is 1.6 gigapixels. Run-length data can be that short, so the file is not
    // provably damaged and the reason is TooLarge.
    QTest::newRow("RLE8 BMP claiming 40000 x 40000")
        << "huge-rle.bmp" << bmpFile({40, 40000, 40000, 8, 1, {}, {qRgb(0, 0, 0)}, QByteArray("\x00\x01", 2)})
        << PictureRoute::Loader << PictureError::TooLarge;
}

void TestPictureFile::hugeClaimsAreRefusedFromTheHeader()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(PictureRoute, route);
    QFETCH(PictureError, why);
    const QString path = file(name, bytes);

    // The probe and a bounded decode must both fail and report the same reason.
    PictureError error = PictureError::None;
    QVERIFY(!probePicture(path, route, &error));
    QCOMPARE(error, why);
    error = PictureError::None;
    QVERIFY(decodePicture(path, route, QSize(240, 155), &error).isNull());
    QCOMPARE(error, why);
}

void TestPictureFile::exifOrientationIsApplied_data()
{
    QTest::addColumn<QSize>("bound");
    QTest::addColumn<QSize>("expected");
    // An empty bound decodes at the upright natural size.
    QTest::newRow("natural size") << QSize() << QSize(40, 60);
    // The decoder scales before it turns: a fit asked for upright must reach it
    // in the stored orientation.
    QTest::newRow("scaled into a square") << QSize(20, 20) << QSize(13, 20);
    // Into 240 x 30 the height limits: 30/60 of 40 gives 20 x 30. In the square row above, 20/60
    // of 40 is 13.3, kept as 13.
    QTest::newRow("scaled into a wide frame") << QSize(240, 30) << QSize(20, 30);
}

void TestPictureFile::exifOrientationIsApplied()
{
    QFETCH(QSize, bound);
    QFETCH(QSize, expected);

    // Stored 60 x 40, red left and blue right; orientation 6 turns it a quarter
    // clockwise, so upright it is 40 x 60, red on top and blue below.
    const QString path =
        file(QStringLiteral("turned.jpg"), encode(halves(QSize(60, 40), Qt::red, Qt::blue), "jpeg"));
    {
        // The scope releases the Exiv2 handle once its write is done, before the picture is read
        // back.
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Image.Orientation"] = uint16_t(6);
        image->setExifData(exif);
        image->writeMetadata();
    }

    const std::optional<PictureInfo> info = probePicture(path, PictureRoute::Loader);
    QVERIFY(info);
    // The probe reports the upright size, with the stored 60 x 40 swapped.
    QCOMPARE(info->size, QSize(40, 60));

    const QImage image = decodePicture(path, PictureRoute::Loader, bound);
    QCOMPARE(image.size(), expected);
    // After the turn, red must be in the top sixth and blue in the bottom sixth.
    QVERIFY(near(image.pixelColor(expected.width() / 2, expected.height() / 6), Qt::red));
    QVERIFY(near(image.pixelColor(expected.width() / 2, expected.height() * 5 / 6), Qt::blue));
}

void TestPictureFile::transparencyComesOutWhite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PictureRoute>("route");
    QTest::addColumn<QColor>("right");

    // Left half transparent, right half green.
    QImage png(20, 10, QImage::Format_ARGB32);
    // Fully transparent, then opaque green painted over columns 10 to 19.
    png.fill(Qt::transparent);
    QPainter(&png).fillRect(10, 0, 10, 10, Qt::green);
    QByteArray gifPixels;
    // Ten pixels of index 0, which gif() is told is transparent, then ten of index 1, per row.
    for (int y = 0; y < 10; ++y)
        gifPixels += QByteArray(10, '\0') + QByteArray(10, '\1');

    const QColor green(Qt::green);
    QTest::newRow("PNG") << "clear.png" << encode(png, "png") << PictureRoute::Png << green;
    QTest::newRow("GIF") << "clear.gif" << gif(QSize(20, 10), {Qt::black, Qt::green}, {gifPixels}, 0)
                         << PictureRoute::Loader << green;

    // Pictures whose transparent or undrawn pixels Qt's readers left as they
    // found them in memory.
    const QList<quint16> clearColour{0x1234, 0x5678, 0x9ABC};
    // clearColour is both the left pixels and the tRNS value, so exactly the left half is
    // transparent; the right half is 16-bit pure green.
    QTest::newRow("16-bit colour PNG with a transparent colour")
        << "clear16.png"
        << png16(
               QSize(20, 10), 2,
               [&](int x, int) {
                   return x < 10 ? clearColour : QList<quint16>{0, 0xFFFF, 0};
               },
               clearColour)
        << PictureRoute::Png << green;
    // Left pixels of 0x0101 match the transparent grey. Right pixels of 0x8080 become 128 in 8
    // bits, hence the expected grey.
    QTest::newRow("16-bit grey PNG with a transparent grey")
        << "grey16.png"
        << png16(QSize(20, 10), 0,
                 [](int x, int) { return QList<quint16>{quint16(x < 10 ? 0x0101 : 0x8080)}; }, {0x0101})
        << PictureRoute::Png << QColor(128, 128, 128);
    // Ten rows of run-length data, each skipping the left half; the closing marker follows the
    // loop.
    QByteArray rle8;
    QByteArray rle4;
    for (int y = 0; y < 10; ++y) {
        rle8 += QByteArray("\x00\x02\x0A\x00\x0A\x01\x00\x00", 8); // jump 10 right, 10 green, end of line
        rle4 += QByteArray("\x00\x02\x0A\x00", 4) + QByteArray("\x00\x0A\x11\x11\x11\x11\x11\x00", 8)
            + QByteArray("\x00\x00", 2); // jump, 10 green given one by one, end of line
    }
    rle8 += QByteArray("\x00\x01", 2);
    rle4 += QByteArray("\x00\x01", 2);
    // Palette black and green; the black entry is never drawn, so a skipped pixel shown black
    // would fail the white check.
    QTest::newRow("RLE8 BMP jumping over the left half")
        << "jump8.bmp" << bmpFile({40, 20, 10, 8, 1, {}, {qRgb(0, 0, 0), qRgb(0, 255, 0)}, rle8})
        << PictureRoute::Loader << green;
    // Same picture at 4 bits with compression 2.
    QTest::newRow("RLE4 BMP jumping over the left half")
        << "jump4.bmp" << bmpFile({40, 20, 10, 4, 2, {}, {qRgb(0, 0, 0), qRgb(0, 255, 0)}, rle4})
        << PictureRoute::Loader << green;
    // Left pixels are all zero including alpha; right pixels are 0xFF00FF00, opaque green under
    // the masks given.
    QList<QByteArray> alphaRows;
    for (int y = 0; y < 10; ++y) {
        QByteArray row;
        for (int x = 0; x < 20; ++x)
            row += littleEndian(x < 10 ? 0x00000000 : 0xFF00FF00, 4);
        alphaRows.append(row);
    }
    // Compression 6 with four masks, the fourth holding alpha.
    QTest::newRow("32-bit BMP with an alpha field")
        << "alpha.bmp"
        << bmpFile({40, 20, 10, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, bmpRows(alphaRows)})
        << PictureRoute::Loader << green;
}

void TestPictureFile::transparencyComesOutWhite()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(PictureRoute, route);
    QFETCH(QColor, right);

    // Decoded at natural size; every pixel is compared exactly, so any leftover memory or blending
    // shows.
    const QImage image = decodePicture(file(name, bytes), route, QSize());
    QCOMPARE(image.size(), QSize(20, 10));
    // Transparency must be flattened onto white, not kept as an alpha channel.
    QVERIFY(!image.hasAlphaChannel());
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const QColor expected = x < 10 ? QColor(Qt::white) : right;
            if (image.pixelColor(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixelColor(x, y).name(), expected.name())));
        }
    }
}

void TestPictureFile::bmpFilesDecodeAsBrowsersShowThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QRgb>>("expected"); // row by row from the top

    // Colours are listed row by row from the top, and compared within 1 per channel.
    const QRgb red = qRgb(255, 0, 0);
    const QRgb green = qRgb(0, 255, 0);
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    const QList<QRgb> palette{black, red, green, blue};
    // Pixel values as little-endian bytes, as BMP stores them.
    const auto px16 = [](quint32 value) { return littleEndian(value, 2); };
    const auto px32 = [](quint32 value) { return littleEndian(value, 4); };

    // With a negative height the stored row order is the picture's order.
    QTest::newRow("24-bit, rows from the top")
        << bmpFile({40, 2, -2, 24, 0, {}, {}, bmpRows({bgr(red) + bgr(green), bgr(blue) + bgr(white)})}) << 2
        << QList<QRgb>{red, green, blue, white};
    // With a positive height the first stored row is the bottom one, so blue and white come first
    // from the top.
    QTest::newRow("24-bit, rows from the bottom")
        << bmpFile({40, 2, 2, 24, 0, {}, {}, bmpRows({bgr(red) + bgr(green), bgr(blue) + bgr(white)})}) << 2
        << QList<QRgb>{blue, white, red, green};
    // The 52-byte header holds the three masks at bytes 40 to 51.
    QTest::newRow("32-bit bit fields in a 52-byte header, rows from the top")
        << bmpFile({52,
                    2,
                    -2,
                    32,
                    3,
                    {0xFF0000, 0xFF00, 0xFF},
                    {},
                    bmpRows({px32(0xFF0000) + px32(0xFF00), px32(0xFF) + px32(0x808080)})})
        << 2 << QList<QRgb>{red, green, blue, qRgb(128, 128, 128)};
    // 32 << 5 puts 32 into the 6-bit green field: 32 * 255 / 63 = 129.5, expected as 130.
    QTest::newRow("16-bit 5-6-5") << bmpFile(
        {40,
         4,
         1,
         16,
         3,
         {0xF800, 0x07E0, 0x001F},
         {},
         bmpRows({px16(0xF800) + px16(0x07E0) + px16(0x001F) + px16(32 << 5)})})
                                  << 4 << QList<QRgb>{red, green, blue, qRgb(0, 130, 0)};
    // Without compression 16 bits are read as 5-5-5. 0x4210 holds 16 in each 5-bit field: 16 * 255
    // / 31 = 131.6, so 132.
    QTest::newRow("16-bit without compression: 5-5-5") << bmpFile(
        {40, 4, 1, 16, 0, {}, {}, bmpRows({px16(0x7C00) + px16(0x03E0) + px16(0x001F) + px16(0x4210)})})
                                                       << 4
                                                       << QList<QRgb>{red, green, blue, qRgb(132, 132, 132)};
    // 512 of 1023 gives 127.6, so 128 in each channel.
    QTest::newRow("32-bit 10-10-10") << bmpFile(
        {40,
         4,
         1,
         32,
         3,
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         {},
         bmpRows(
             {px32(0x3FF00000) + px32(0x000FFC00) + px32(0x000003FF) + px32(512 << 20 | 512 << 10 | 512)})})
                                     << 4 << QList<QRgb>{red, green, blue, qRgb(128, 128, 128)};
    // The red mask 0xE0 is 3 bits wide, and 3 << 5 is 3 of 7: 109.3, so 109. Bits above 0xFF are
    // in no field.
    QTest::newRow("16-bit with odd fields 3-3-2 and bits unused")
        << bmpFile({40,
                    4,
                    1,
                    16,
                    3,
                    {0xE0, 0x1C, 0x03},
                    {},
                    bmpRows({px16(0xE0) + px16(0x1C) + px16(0x03) + px16(3 << 5)})})
        << 4 << QList<QRgb>{red, green, blue, qRgb(109, 0, 0)};
    // 0x00F0 has alpha 0 and comes out white. 0x7F00 is red at alpha 7/15, so green and blue
    // become 255 * 8/15 = 136.
    QTest::newRow("16-bit 4-4-4-4 with alpha in a 56-byte header")
        << bmpFile({56,
                    4,
                    1,
                    16,
                    3,
                    {0x0F00, 0x00F0, 0x000F, 0xF000},
                    {},
                    bmpRows({px16(0xFF00) + px16(0x00F0) + px16(0xF00F) + px16(0x7F00)})})
        << 4 << QList<QRgb>{red, white, blue, qRgb(255, 136, 136)};
    // An alpha mask is given but every alpha is 0; the picture is shown opaque, not all white.
    QTest::newRow("32-bit alpha field that is 0 throughout: opaque")
        << bmpFile({108,
                    2,
                    1,
                    32,
                    3,
                    {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                    {},
                    bmpRows({px32(0xFF0000) + px32(0xFF00)})})
        << 2 << QList<QRgb>{red, green};
    // Indices 1, 2, 3, 0 into the palette black, red, green, blue.
    QTest::newRow("8-bit palette, OS/2 header of 64 bytes")
        << bmpFile({64, 4, 1, 8, 0, {}, palette, bmpRows({QByteArray("\x01\x02\x03\x00", 4)})}) << 4
        << QList<QRgb>{red, green, blue, black};
    // 0x12 0x30 gives indices 1, 2, 3, 0, high nibble first. Sixteen palette entries are given,
    // the last twelve white.
    QTest::newRow("4-bit palette, OS/2 header of 12 bytes") << bmpFile(
        {12, 4, 1, 4, 0, {}, palette + QList<QRgb>(12, white), bmpRows({QByteArray("\x12\x30", 2)})})
                                                            << 4 << QList<QRgb>{red, green, blue, black};
    // Bottom row: two red, end of line; a jump of 1 right and 1 up; one green,
    // three given one by one (the third beyond the row), end of picture.
    QTest::newRow("RLE8 with a jump and a short row")
        << bmpFile(
               {40,
                4,
                3,
                8,
                1,
                {},
                palette,
                QByteArray("\x02\x01\x00\x00\x00\x02\x01\x01\x01\x02\x00\x03\x03\x01\x02\x00\x00\x01", 18)})
        << 4 << QList<QRgb>{white, green, blue, red, white, white, white, white, red, red, white, white};
    // Bottom row: three given one by one, one blue; then the end of the picture.
    QTest::newRow("RLE4 ending before its last row")
        << bmpFile({40, 4, 2, 4, 2, {}, palette, QByteArray("\x00\x03\x31\x20\x01\x30\x00\x00\x00\x01", 10)})
        << 4 << QList<QRgb>{white, white, white, white, blue, red, green, blue};
    // Only the bottom row is coded; the top row is never reached and stays white.
    QTest::newRow("RLE8 whose data runs out")
        << bmpFile({40, 2, 2, 8, 1, {}, palette, QByteArray("\x02\x01", 2)}) << 2
        << QList<QRgb>{white, white, red, red};
}

void TestPictureFile::bmpFilesDecodeAsBrowsersShowThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(QList<QRgb>, expected);
    const QString path = file(QStringLiteral("odd.bmp"), bytes);
    // The height follows from the expected list: 12 colours at width 4 make 3 rows.
    const QSize size(width, int(expected.size()) / width);

    // Preset to Unreadable so success must write None.
    PictureError error = PictureError::Unreadable;
    const std::optional<PictureInfo> info = probePicture(path, PictureRoute::Loader, &error);
    QCOMPARE(error, PictureError::None);
    QVERIFY(info);
    QCOMPARE(info->size, size);
    QCOMPARE(info->format, QByteArray("bmp"));

    const QImage image = decodePicture(path, PictureRoute::Loader, QSize(), &error);
    QCOMPARE(error, PictureError::None);
    QCOMPARE(image.size(), size);
    for (int i = 0; i < expected.size(); ++i) {
        // Pixel i of the list is at column i % width, row i / width.
        const QColor actual = image.pixelColor(i % width, i / width);
        QVERIFY2(within(actual, QColor(expected.at(i)), 1),
                 qPrintable(QStringLiteral("pixel %1 is %2, not %3")
                                .arg(i)
                                .arg(actual.name(), QColor(expected.at(i)).name())));
    }
}

void TestPictureFile::coloursComeOutInSrgb_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QColor>("first");  // top or left, upright
    QTest::addColumn<QColor>("second"); // bottom or right
    QTest::addColumn<int>("tolerance");

    // The two test colours, stored left and right or, after orientation 6, top and bottom.
    const QRgb orange = qRgb(220, 120, 40);
    const QRgb teal = qRgb(40, 150, 140);
    const QColorSpace p3(QColorSpace::DisplayP3);
    const QColorSpace adobe(QColorSpace::AdobeRgb);
    // sRGB primaries with a plain 1.8 power curve, the space a file gamma of 1/1.8 describes.
    const QColorSpace gamma18(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, 1.8f);

    QImage stored = halves(QSize(60, 40), QColor(orange), QColor(teal));
    // Tagged Display P3; orientation 6 is written into the file later, by the test slot.
    stored.setColorSpace(p3);
    // Orientation 6: stored on its side, the left half comes out on top.
    QTest::newRow("JPEG with a wide-gamut profile, turned a quarter")
        << "p3.jpg" << encode(stored, "jpeg") << 6 << inSrgb(orange, p3) << inSrgb(teal, p3) << 3;
    // The same pixels untagged, expected to come out unchanged within the tolerance.
    stored.setColorSpace(QColorSpace());
    QTest::newRow("JPEG without a profile is sRGB")
        << "plain.jpg" << encode(stored, "jpeg") << 6 << QColor(orange) << QColor(teal) << 3;

    // Left half transparent, right half teal, tagged Adobe RGB; the transparent half must come out
    // plain white.
    QImage clear(60, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QPainter(&clear).fillRect(30, 0, 30, 40, QColor(teal));
    clear.setColorSpace(adobe);
    QTest::newRow("PNG with transparency and a profile")
        << "adobe.png" << encode(clear, "png") << 1 << QColor(Qt::white) << inSrgb(teal, adobe) << 1;

    // A version 5 BMP header naming a profile embedded after the pixels.
    QByteArray row;
    for (int x = 0; x < 60; ++x)
        row += bgr(x < 30 ? orange : teal);
    // A 124-byte header over 40 identical rows of 60 pixels.
    QByteArray bmp = bmpFile({124, 60, 40, 24, 0, {}, {}, bmpRows(QList<QByteArray>(40, row))});
    const QByteArray profile = adobe.iccProfile();
    // Offsets inside the 124-byte header, counted past the 14-byte file header: 56 takes the
    // colour space type, 112 the profile's offset from the header's start, and 116 its size.
    bmp.replace(14 + 56, 4, littleEndian(0x4D424544, 4)); // "MBED"
    // bmp.size() - 14 is the distance from the header to the end of the file, where the profile is
    // appended.
    bmp.replace(14 + 112, 4, littleEndian(quint32(bmp.size() - 14), 4));
    bmp.replace(14 + 116, 4, littleEndian(quint32(profile.size()), 4));
    QTest::newRow("BMP with an embedded profile")
        << "adobe.bmp" << bmp + profile << 1 << inSrgb(orange, adobe) << inSrgb(teal, adobe) << 1;

    // Builds a sample function for png16: 8-bit channels times 257 give 16 bits, so 255 maps to
    // 65535.
    const auto halvesOf = [&](QRgb left, QRgb right) {
        return [=](int x, int) {
            const QRgb c = x < 30 ? left : right;
            return QList<quint16>{quint16(qRed(c) * 257), quint16(qGreen(c) * 257), quint16(qBlue(c) * 257)};
        };
    };
    QImage plain = halves(QSize(60, 40), QColor(orange), QColor(teal));
    QByteArray withGamma = encode(plain, "png");
    // Inserted after the 8 signature bytes and the 25-byte IHDR chunk (length, type, 13 data
    // bytes, CRC), so the gAMA chunk comes first after the header.
    withGamma.insert(8 + 25, gammaChunk(1 / 1.8)); // after the header chunk
    QTest::newRow("PNG with a gamma")
        << "gamma.png" << withGamma << 1 << inSrgb(orange, gamma18) << inSrgb(teal, gamma18) << 1;
    // HEIF declares its colours with an ICC profile or a colour description
    // (nclx: primaries 12 and transfer 13 are Display P3). Lossy coding moves
    // the colours a little.
    stored.setColorSpace(QColorSpace());
    // The profile travels in the HEIF recipe, since stored's own tag was cleared just above.
    QTest::newRow("HEIC with a Display P3 profile")
        << "p3.heic" << rumika::test::heifFile({.picture = stored, .iccProfile = p3.iccProfile()}) << 1
        << inSrgb(orange, p3) << inSrgb(teal, p3) << 4;
    QTest::newRow("HEIC described as Display P3")
        << "p3-nclx.heic"
        << rumika::test::heifFile({.picture = stored, .nclxPrimaries = 12, .nclxTransfer = 13}) << 1
        << inSrgb(orange, p3) << inSrgb(teal, p3) << 4;
    // BT.2020 primaries and white point with the sRGB transfer function.
    const QColorSpace bt2020(QPointF(0.3127, 0.3290), QPointF(0.708, 0.292), QPointF(0.170, 0.797),
                             QPointF(0.131, 0.046), QColorSpace::TransferFunction::SRgb);
    QTest::newRow("AVIF described with BT.2020 primaries")
        << "wide.avif"
        << rumika::test::heifFile({.picture = stored, .av1 = true, .nclxPrimaries = 9, .nclxTransfer = 13})
        << 1 << inSrgb(orange, bt2020) << inSrgb(teal, bt2020) << 4;
    // No profile and no description: the colours are expected unchanged.
    QTest::newRow("HEIC described as sRGB") << "srgb.heic" << rumika::test::heifFile({.picture = stored}) << 1
                                            << QColor(orange) << QColor(teal) << 4;
    // Tagged Adobe RGB for the Qt writers, which embed the tag.
    stored.setColorSpace(adobe);
    QTest::newRow("WebP with a profile, turned a quarter")
        << "adobe.webp" << encode(stored, "webp") << 6 << inSrgb(orange, adobe) << inSrgb(teal, adobe) << 4;
    QTest::newRow("TIFF with a profile, turned a quarter")
        << "adobe.tif" << encode(stored, "tiff") << 6 << inSrgb(orange, adobe) << inSrgb(teal, adobe) << 1;

    // The transparent colour {1,2,3} matches no pixel, so nothing turns white, while the gamma
    // still applies to the 16-bit samples.
    QTest::newRow("16-bit PNG with a transparent colour and a gamma")
        << "gamma16.png" << png16(QSize(60, 40), 2, halvesOf(orange, teal), {1, 2, 3}, gammaChunk(1 / 1.8))
        << 1 << inSrgb(orange, gamma18) << inSrgb(teal, gamma18) << 1;
}

void TestPictureFile::coloursComeOutInSrgb()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, orientation);
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(int, tolerance);
    const QString path = file(name, bytes);
    // 1 is upright and leaves the file alone; other values are written into EXIF.
    if (orientation != 1)
        setOrientation(path, orientation);

    // Each picture is checked at natural size and fitted into 30 x 30.
    for (const QSize bound : {QSize(), QSize(30, 30)}) {
        const QImage image = decodePicture(path, PictureRoute::Loader, bound);
        QVERIFY(!image.isNull());
        // EXIF orientations 5 to 8 swap width and height, so the upright picture must be taller
        // than wide. The sample points then move from left and right to top and bottom, at one
        // fifth and four fifths.
        const bool turned = orientation >= 5;
        QCOMPARE(image.width() < image.height(), turned);
        const QPoint firstAt = turned ? QPoint(image.width() / 2, image.height() / 5)
                                      : QPoint(image.width() / 5, image.height() / 2);
        const QPoint secondAt = turned ? QPoint(image.width() / 2, image.height() * 4 / 5)
                                       : QPoint(image.width() * 4 / 5, image.height() / 2);
        QVERIFY2(within(image.pixelColor(firstAt), first, tolerance),
                 qPrintable(image.pixelColor(firstAt).name() + " for " + first.name()));
        QVERIFY2(within(image.pixelColor(secondAt), second, tolerance),
                 qPrintable(image.pixelColor(secondAt).name() + " for " + second.name()));
    }
}

void TestPictureFile::heifPicturesComeOutUpright_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("upright");
    QTest::addColumn<QByteArray>("format");

    using rumika::test::HeifRecipe;
    // A 128 x 64 picture of four colours, where every turn and mirror gives a different result.
    const QImage stored = quadrants(QSize(128, 64));
    // The container turns the picture; the EXIF orientation that phones write
    // beside it describes the same turn and must not turn it again.
    for (int turn = 1; turn <= 8; ++turn) {
        // Container turn and EXIF orientation agree for each of the eight values; the expected
        // picture is turned once.
        HeifRecipe recipe{.picture = stored, .turn = turn, .exifOrientation = turn};
        QTest::addRow("HEIC, container and EXIF orientation %d", turn)
            << rumika::test::heifFile(recipe) << rumika::test::turnedByOrientation(stored, turn)
            << QByteArray("heic");
    }
    // AVIF with a container turn and no EXIF orientation.
    QTest::newRow("AVIF turned a quarter anticlockwise")
        << rumika::test::heifFile({.picture = stored, .av1 = true, .turn = 8})
        << rumika::test::turnedByOrientation(stored, 8) << QByteArray("avif");

    // As an iPhone stores a portrait photo: tiles of a grid whose picture is a
    // little smaller than the tiles' cover, turned a quarter clockwise by the
    // container, with EXIF orientation 6.
    const QImage tiled = quadrants(QSize(192, 128));
    const HeifRecipe phone{.picture = tiled,
                           .tileSize = QSize(64, 64),
                           .gridSize = QSize(180, 120),
                           .turn = 6,
                           .exifOrientation = 6};
    QTest::newRow("phone photo: a grid turned a quarter")
        << rumika::test::heifFile(phone) << rumika::test::turnedByOrientation(tiled.copy(0, 0, 180, 120), 6)
        << QByteArray("heic");
}

void TestPictureFile::heifPicturesComeOutUpright()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, upright);
    QFETCH(QByteArray, format);
    // Named as nothing in particular: the content says what it is.
    const QString path = file(QStringLiteral("photo.jpg"), bytes);

    // Preset to an error so success must write None.
    PictureError error = PictureError::TooLarge;
    const std::optional<PictureInfo> info = probePicture(path, PictureRoute::Loader, &error);
    QVERIFY(info);
    QCOMPARE(error, PictureError::None);
    QCOMPARE(info->size, upright.size());
    QCOMPARE(info->format, format);
    // The turn is already applied, so the reported orientation is 1.
    QCOMPARE(info->orientation, 1); // nothing above turns it again

    // Into 48 x 48, the upright 64 x 128 of a quarter turn becomes 24 x 48.
    for (const QSize bound : {QSize(), QSize(48, 48)}) {
        const QImage image = decodePicture(path, PictureRoute::Loader, bound, &error);
        QCOMPARE(error, PictureError::None);
        QCOMPARE(image.format(), QImage::Format_RGB32);
        QCOMPARE(image.size(),
                 bound.isEmpty() ? upright.size() : upright.size().scaled(bound, Qt::KeepAspectRatio));
        QString why;
        QVERIFY2(sameQuadrants(image, upright, &why), qPrintable(why));
    }
}

void TestPictureFile::heifThumbnailServesSmallSizes_data()
{
    QTest::addColumn<QImage>("thumbnail");
    QTest::addColumn<int>("turn");
    QTest::addColumn<QSize>("bound");
    QTest::addColumn<bool>("fromThumbnail");

    // The picture is in quarters; its thumbnail is plain green, so the pixels
    // tell which of the two was decoded.
    QImage green(64, 32, QImage::Format_RGB32);
    // Same proportions as the 256 x 128 picture.
    green.fill(Qt::green);
    // A square thumbnail, whose proportions differ from the picture's.
    QImage square(64, 64, QImage::Format_RGB32);
    square.fill(Qt::green);
    // 256 x 128 fitted into 40 x 40 is 40 x 20, no larger than the 64 x 32 thumbnail.
    QTest::newRow("slot no larger than the thumbnail") << green << 1 << QSize(40, 40) << true;
    QTest::newRow("exactly the thumbnail's size") << green << 1 << QSize(64, 32) << true;
    // Fitted into 100 x 100 the picture is 100 x 50, past the thumbnail, so the full picture is
    // decoded.
    QTest::newRow("larger than the thumbnail") << green << 1 << QSize(100, 100) << false;
    QTest::newRow("full size") << green << 1 << QSize() << false;
    // A thumbnail of another shape is expected to be ignored.
    QTest::newRow("thumbnail of other proportions") << square << 1 << QSize(40, 40) << false;
    // Turned with the picture: upright the thumbnail is 32 × 64.
    QTest::newRow("turned a quarter, tall slot") << green << 6 << QSize(30, 60) << true;
}

void TestPictureFile::heifThumbnailServesSmallSizes()
{
    QFETCH(QImage, thumbnail);
    QFETCH(int, turn);
    QFETCH(QSize, bound);
    QFETCH(bool, fromThumbnail);

    const QImage stored = quadrants(QSize(256, 128));
    const QString path =
        file(QStringLiteral("thumbnailed.heic"),
             rumika::test::heifFile({.picture = stored, .turn = turn, .thumbnail = thumbnail}));
    // With turn 6 the upright picture is 128 x 256. Fitted into 30 x 60 that is 30 x 60, within
    // the thumbnail's upright 32 x 64, so the thumbnail serves.
    const QImage upright = rumika::test::turnedByOrientation(stored, turn);
    const QImage image = decodePicture(path, PictureRoute::Loader, bound);
    QCOMPARE(image.size(),
             bound.isEmpty() ? upright.size() : upright.size().scaled(bound, Qt::KeepAspectRatio));
    QString why;
    // The thumbnail is green everywhere, while the picture is red at a quarter across and down.
    if (fromThumbnail)
        QVERIFY(near(image.pixelColor(image.width() / 4, image.height() / 4), Qt::green));
    else
        QVERIFY2(sameQuadrants(image, upright, &why), qPrintable(why));
}

void TestPictureFile::heifReducedDecodeKeepsItsEdges()
{
    // Decoded for 20 × 20, a picture of 196 × 132 is reduced by 8 as its
    // planes are interleaved; the last column and row of blocks hold 4 pixels
    // only and must be averaged over those, not come out darker.
    QImage white(196, 132, QImage::Format_RGB32);
    // 196 = 24 * 8 + 4 and 132 = 16 * 8 + 4, so after reduction by 8 the last block column and row
    // cover 4 pixels each.
    white.fill(Qt::white);
    const QString path = file(QStringLiteral("white.heic"), rumika::test::heifFile({.picture = white}));
    const QImage image = decodePicture(path, PictureRoute::Loader, QSize(20, 20));
    // 132 * 20 / 196 = 13.5 rounds down to 13, giving 20 x 13.
    QCOMPARE(image.size(), QSize(20, 13));
    // Samples the right edge, the bottom edge, the bottom-right corner and the origin.
    for (const QPoint at : {QPoint(19, 6), QPoint(10, 12), QPoint(19, 12), QPoint(0, 0)})
        QVERIFY2(within(image.pixelColor(at), Qt::white, 3), qPrintable(image.pixelColor(at).name()));
}

void TestPictureFile::damagedHeifFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PictureError>("probed"); // None: the header reads, the pixels do not
    QTest::addColumn<PictureError>("decoded");

    using rumika::test::heifFile;
    // A single-tile 64 x 64 HEIC used as the base for several rows.
    const QByteArray single = heifFile({.picture = quadrants(QSize(64, 64))});
    // A grid of 3 × 2 tiles of 64 pixels, 180 × 120; its description holds the
    // rows and columns less one and the picture's sides in 16 bits.
    const QByteArray grid = heifFile(
        {.picture = quadrants(QSize(192, 128)), .tileSize = QSize(64, 64), .gridSize = QSize(180, 120)});
    // The grid description as heifFile writes it for this recipe, with 180 and 120 as 16-bit
    // sides; patched() fails the run if it is not found.
    const QByteArray gridDescription = QByteArray("\0\0\x01\x02", 4) + bigEndian(180, 2) + bigEndian(120, 2);
    // An ispe box: the type, a zero version and flags word, then 32-bit width and height.
    const auto ispe = [](quint32 width, quint32 height) {
        return QByteArray("ispe") + bigEndian(0, 4) + bigEndian(width, 4) + bigEndian(height, 4);
    };
    // The grid's size in its description and in its "ispe", alike.
    const auto gridOfSize = [&](quint32 width, quint32 height) {
        // Both places are patched, so the size is consistent and only its value decides the
        // outcome.
        return patched(patched(grid, gridDescription,
                               QByteArray("\0\0\x01\x02", 4) + bigEndian(width, 2) + bigEndian(height, 2)),
                       ispe(180, 120), ispe(width, height));
    };
    // The grid is item 1, its tiles 10 to 15.
    const QByteArray gridTiles = QByteArray("dimg") + bigEndian(1, 2) + bigEndian(6, 2) + bigEndian(10, 2);

    // The last 40 bytes, inside the coded pixels, are cut.
    QTest::newRow("cut in the coded pixels")
        << single.left(single.size() - 40) << PictureError::Unreadable << PictureError::Unreadable;
    // Only the first 200 bytes are kept, ending inside the meta box.
    QTest::newRow("cut in the meta box")
        << single.left(200) << PictureError::Unreadable << PictureError::Unreadable;
    // 65535 x 65535 is about 4.3 gigapixels, refused as TooLarge already by the probe.
    QTest::newRow("grid claiming 65535 × 65535")
        << gridOfSize(65535, 65535) << PictureError::TooLarge << PictureError::TooLarge;
    // The description claims 30000 x 30000 while ispe still says 180 x 120.
    QTest::newRow("grid whose description and size disagree")
        << patched(grid, gridDescription,
                   QByteArray("\0\0\x01\x02", 4) + bigEndian(30000, 2) + bigEndian(30000, 2))
        << PictureError::Unreadable << PictureError::Unreadable;
    // Each tile claims 40000 x 30000, 1.2 gigapixels.
    QTest::newRow("tiles claiming 40000 × 30000") << patched(grid, ispe(64, 64), ispe(40000, 30000))
                                                  << PictureError::TooLarge << PictureError::TooLarge;
    // gridTiles lists six tiles starting at item 10; replacing that first id with 1 makes the grid
    // reference itself.
    QTest::newRow("grid made of itself")
        << patched(grid, gridTiles, QByteArray("dimg") + bigEndian(1, 2) + bigEndian(6, 2) + bigEndian(1, 2))
        << PictureError::Unreadable << PictureError::Unreadable;
    // 400 x 300 exceeds the 192 x 128 that three by two tiles cover.
    QTest::newRow("grid larger than its tiles cover")
        << gridOfSize(400, 300) << PictureError::Unreadable << PictureError::Unreadable;
    // 33 x 32 tiles make 1056 references, with only one tile coded.
    QTest::newRow("grid of more tiles than taken") << heifFile({.picture = quadrants(QSize(64 * 33, 64 * 32)),
                                                                .tileSize = QSize(64, 64),
                                                                .gridSize = QSize(64 * 33, 64 * 32),
                                                                .oneCodedTile = true})
                                                   << PictureError::TooLarge << PictureError::TooLarge;
    // The grid's item type is renamed to iovl.
    QTest::newRow("overlay") << patched(grid, "grid", "iovl") << PictureError::Unreadable
                             << PictureError::Unreadable;
    // The primary item reference points to item 99.
    QTest::newRow("primary picture missing")
        << patched(single, QByteArray("pitm") + bigEndian(0, 4) + bigEndian(1, 2),
                   QByteArray("pitm") + bigEndian(0, 4) + bigEndian(99, 2))
        << PictureError::Unreadable << PictureError::Unreadable;
    // The thumbnail made an auxiliary picture (such as an alpha plane) of the
    // photo, claiming a huge size.
    QImage small(32, 32, QImage::Format_RGB32);
    small.fill(Qt::green);
    // A 64 x 64 photo with a 32 x 32 green thumbnail.
    const QByteArray withThumbnail = heifFile({.picture = quadrants(QSize(64, 64)), .thumbnail = small});
    // The thmb reference becomes auxl and its ispe claims 40000 x 30000.
    QTest::newRow("auxiliary picture claiming 40000 × 30000")
        << patched(patched(withThumbnail, "thmb", "auxl"), ispe(32, 32), ispe(40000, 30000))
        << PictureError::TooLarge << PictureError::TooLarge;
    QByteArray noise = single;
    // Everything after the "mdat" type is overwritten with a byte pattern derived from each index.
    // The boxes still read, so the probe succeeds, but the coded pixels do not decode.
    for (qsizetype i = noise.indexOf("mdat") + 4; i < noise.size(); ++i)
        noise[i] = char((i * 7919) >> 3);
    QTest::newRow("coded pixels that are noise") << noise << PictureError::None << PictureError::Unreadable;
}

void TestPictureFile::damagedHeifFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(PictureError, probed);
    QFETCH(PictureError, decoded);
    const QString path = file(QStringLiteral("damaged.heic"), bytes);

    PictureError error = PictureError::None;
    // The probe should fail exactly when a reason other than None is expected.
    QCOMPARE(bool(probePicture(path, PictureRoute::Loader, &error)), probed == PictureError::None);
    QCOMPARE(error, probed);
    // Decoding fails at natural size and into a bound alike.
    for (const QSize bound : {QSize(), QSize(40, 40)}) {
        error = PictureError::None;
        QVERIFY(decodePicture(path, PictureRoute::Loader, bound, &error).isNull());
        QCOMPARE(error, decoded);
    }
}

void TestPictureFile::multiImageFilesGiveOnePicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");

    // A small logical screen of 8 x 6.
    const QSize screen(8, 6);
    // Two frames, red then blue; the first frame is expected.
    QTest::newRow("GIF gives its first frame")
        << "anim.gif"
        << gif(screen, {Qt::red, Qt::blue}, {solidGifFrame(screen, 0), solidGifFrame(screen, 1)}) << screen
        << QColor(Qt::red);

    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::red);
    QImage large(48, 48, QImage::Format_RGB32);
    large.fill(Qt::blue);
    QImage middle(32, 32, QImage::Format_RGB32);
    middle.fill(Qt::green);
    // The largest image is listed second, so size, not order, chooses it.
    QTest::newRow("icon gives its largest image")
        << "multi.ico" << multiIcon({small, large, middle}) << QSize(48, 48) << QColor(Qt::blue);
}

void TestPictureFile::multiImageFilesGiveOnePicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);
    const QString path = file(name, bytes);

    const std::optional<PictureInfo> info = probePicture(path, PictureRoute::Loader);
    QVERIFY(info);
    QCOMPARE(info->size, size);
    const QImage image = decodePicture(path, PictureRoute::Loader, QSize());
    QCOMPARE(image.size(), size);
    // Exact colour at the centre: solid fills should decode exactly.
    QCOMPARE(image.pixelColor(size.width() / 2, size.height() / 2), colour);
}

void TestPictureFile::decodesAtTheSizeNeeded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("bound");
    QTest::addColumn<QSize>("expected");

    // 3000 x 2000 in 240 x 155: the height ratio wins, 232.5 x 155.
    QTest::newRow("large JPEG into a slot")
        << "big.jpg" << QSize(3000, 2000) << QSize(240, 155) << QSize(232, 155);
    // Same size through the PNG route, picked by the .png name.
    QTest::newRow("large PNG into a slot")
        << "big.png" << QSize(3000, 2000) << QSize(240, 155) << QSize(232, 155);
    // 1200 x 1600 into 240 x 155: 155/1600 of 1200 is 116.25, so 116.
    QTest::newRow("portrait JPEG") << "tall.jpg" << QSize(1200, 1600) << QSize(240, 155) << QSize(116, 155);
    // 32 x 32 becomes 155 x 155: the bound applies above natural size too.
    QTest::newRow("icon enlarged into a slot")
        << "icon.bmp" << QSize(32, 32) << QSize(240, 155) << QSize(155, 155);
}

void TestPictureFile::decodesAtTheSizeNeeded()
{
    QFETCH(QString, name);
    QFETCH(QSize, natural);
    QFETCH(QSize, bound);
    QFETCH(QSize, expected);

    // The jpg suffix maps to Qt's "jpeg" writer; png and bmp are used as they stand.
    const QByteArray format =
        QFileInfo(name).suffix() == "jpg" ? "jpeg" : QFileInfo(name).suffix().toLatin1();
    const QString path = file(name, encode(halves(natural, Qt::red, Qt::blue), format.constData()));
    // The route follows from the name as the program would choose it, so the .png row takes the
    // PNG route.
    const QImage image = decodePicture(path, routeForName(name), bound);
    // Half pixels may round either way.
    QVERIFY2(qAbs(image.width() - expected.width()) <= 1 && image.height() == expected.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
    // Red a quarter across and blue three quarters across confirm the orientation and scaling.
    QVERIFY(near(image.pixelColor(image.width() / 4, image.height() / 2), Qt::red));
    QVERIFY(near(image.pixelColor(image.width() * 3 / 4, image.height() / 2), Qt::blue));
}

void TestPictureFile::largePictureDecodesAtFullSize()
{
    // 40 megapixels take 160 MB decoded, beyond Qt's default allocation limit of
    // 128 MB but well inside what the program accepts.
    QImage picture(8000, 5000, QImage::Format_RGB32);
    // 8000 x 5000 x 4 bytes is 160,000,000 bytes decoded.
    picture.fill(Qt::darkCyan);
    const QString path = file(QStringLiteral("large.png"), encode(picture, "png"));
    // Releases the source picture before decoding so that it does not also occupy memory.
    picture = QImage();

    // Preset to an error so success must write None.
    PictureError error = PictureError::TooLarge;
    const QImage image = decodePicture(path, PictureRoute::Png, QSize(), &error);
    QCOMPARE(error, PictureError::None);
    QCOMPARE(image.size(), QSize(8000, 5000));
    // The bottom-right pixel proves the last row decoded fully.
    QCOMPARE(image.pixelColor(7999, 4999), QColor(Qt::darkCyan));
}

void TestPictureFile::palettePicturesKeepTheirColours_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");

    // 900 x 600 pixels, left half one palette index and right half another,
    // decoded into a slot of 240 x 155. Scaled in their own few bits, such
    // pictures came out as a black and white dither.
    const QSize size(900, 600);
    // 900 x 600 into 240 x 155: 155/600 of 900 is 232.5, so 232 or 233.
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    const QColor white(Qt::white);
    // Gives index `left` on columns below 450 and `right` beyond.
    const auto leftAndRight = [size](int left, int right) {
        return [=](int x, int) { return x < size.width() / 2 ? left : right; };
    };
    // Gives one index for every pixel.
    const auto solid = [](int index) { return [=](int, int) { return index; }; };
    // 256 distinct entries, then 200 and 37 are set to the two colours checked.
    QList<QRgb> palette256;
    for (int i = 0; i < 256; ++i)
        palette256.append(qRgb(i, 255 - i, (i * 7) % 256));
    palette256[200] = qRgb(255, 128, 0);
    palette256[37] = qRgb(0, 128, 128);
    const QList<QRgb> palette16 = palette256.mid(0, 16);
    // Entry 3 is red and entry 5 fully transparent, so the right half must come out white.
    QList<QRgb> clear16 = palette16;
    clear16[3] = qRgb(255, 0, 0);
    clear16[5] = qRgba(0, 200, 0, 0);

    // Index 0 throughout, red in this palette.
    QTest::newRow("1-bit palette PNG, solid red")
        << test::palettePng(size, 1, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, solid(0)) << red << red;
    // The palette is blue then red, so index 1 is red.
    QTest::newRow("1-bit BMP, solid red")
        << test::paletteBmp(size, 1, {qRgb(0, 0, 255), qRgb(255, 0, 0)}, solid(1)) << red << red;
    QTest::newRow("1-bit palette PNG, red and blue")
        << test::palettePng(size, 1, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, leftAndRight(0, 1)) << red << blue;
    QTest::newRow("2-bit palette PNG") << test::palettePng(
        size, 2, {qRgb(0, 0, 0), qRgb(0, 0, 255), qRgb(9, 9, 9), qRgb(255, 0, 0)}, leftAndRight(3, 1))
                                       << red << blue;
    QTest::newRow("4-bit palette PNG") << test::palettePng(size, 4, palette16, leftAndRight(9, 14))
                                       << QColor(palette16[9]) << QColor(palette16[14]);
    QTest::newRow("8-bit palette PNG") << test::palettePng(size, 8, palette256, leftAndRight(200, 37))
                                       << QColor(255, 128, 0) << QColor(0, 128, 128);
    // The second entry is transparent blue, so the right half comes out white.
    QTest::newRow("1-bit palette PNG with a transparent entry")
        << test::palettePng(size, 1, {qRgb(255, 0, 0), qRgba(0, 0, 255, 0)}, leftAndRight(0, 1)) << red
        << white;
    QTest::newRow("4-bit palette PNG with a transparent entry")
        << test::palettePng(size, 4, clear16, leftAndRight(3, 5)) << red << white;
    QTest::newRow("4-bit BMP") << test::paletteBmp(size, 4, palette16, leftAndRight(9, 14))
                               << QColor(palette16[9]) << QColor(palette16[14]);
    QTest::newRow("8-bit BMP") << test::paletteBmp(size, 8, palette256, leftAndRight(200, 37))
                               << QColor(255, 128, 0) << QColor(0, 128, 128);
}

void TestPictureFile::palettePicturesKeepTheirColours()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    const QString path = file(QStringLiteral("palette"), bytes);

    PictureError error = PictureError::TooLarge;
    // Preset to an error so success must write None.
    const QImage image = decodePicture(path, PictureRoute::Loader, QSize(240, 155), &error);
    QCOMPARE(error, PictureError::None);
    // The width may be off by one from rounding 232.5.
    QVERIFY2(qAbs(image.width() - 232) <= 1 && image.height() == 155,
             qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
    // Every pixel but the few where the halves meet and blend.
    const int middle = image.width() / 2;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Two columns either side of the middle may blend, so they are skipped; every other
            // pixel must match exactly.
            if (qAbs(x - middle) <= 2)
                continue;
            const QColor expected = x < middle ? left : right;
            if (image.pixelColor(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixelColor(x, y).name(), expected.name())));
        }
    }
}

void TestPictureFile::bigJpegsDecodeAtTheSizeShown_data()
{
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("bound");
    QTest::addColumn<QSize>("expected");

    // Plain ordinary JPEG files of 3 MB or less, decoded into a slot and onto a
    // full screen: their decoder reads them at 1/8 of their size, 12 MB.
    QTest::newRow("200 MP phone photo in a slot")
        << QSize(16320, 12240) << QSize(400, 300) << QSize(400, 300);
    // 16320 x 12240 is 4:3, so it fills 400 x 300 exactly; into 1920 x 1080 the height limits, and
    // 1080/12240 of 16320 is 1440.
    QTest::newRow("200 MP phone photo full screen")
        << QSize(16320, 12240) << QSize(1920, 1080) << QSize(1440, 1080);
    // 40000 x 5000 is 8:1: 400 x 50 in the slot.
    QTest::newRow("40000 x 5000 panorama in a slot")
        << QSize(40000, 5000) << QSize(400, 300) << QSize(400, 50);
    // On the full screen the width limits: 1920 x 240.
    QTest::newRow("40000 x 5000 panorama full screen")
        << QSize(40000, 5000) << QSize(1920, 1080) << QSize(1920, 240);
    // libjpeg reads and writes up to 65500 pixels a side, a little short of the
    // 65535 the frame header could hold.
    QTest::newRow("65500 wide, as wide as JPEG goes")
        << QSize(65500, 2000) << QSize(400, 300) << QSize(400, 12);
}

void TestPictureFile::bigJpegsDecodeAtTheSizeShown()
{
    QFETCH(QSize, natural);
    QFETCH(QSize, bound);
    QFETCH(QSize, expected);
    // The name carries the size so each large file is written once and reused if the home already
    // has it.
    const QString path =
        m_home.file(QStringLiteral("big-%1x%2.jpg").arg(natural.width()).arg(natural.height()));
    if (!QFile::exists(path))
        test::writeHalvesJpeg(path, natural, Qt::red, Qt::blue);

    // Preset to an error so success must write None.
    PictureError error = PictureError::TooLarge;
    const std::optional<PictureInfo> info = probePicture(path, PictureRoute::Loader, &error);
    QCOMPARE(error, PictureError::None);
    QVERIFY(info);
    QCOMPARE(info->size, natural);
    QCOMPARE(info->format, QByteArray("jpeg"));

    error = PictureError::TooLarge;
    const QImage image = decodePicture(path, PictureRoute::Loader, bound, &error);
    QCOMPARE(error, PictureError::None);
    // For 65500 x 2000 into 400 x 300, 400/65500 of 2000 is 12.2, so 400 x 12.
    QCOMPARE(image.size(), expected);
    QVERIFY(near(image.pixelColor(expected.width() / 4, expected.height() / 2), Qt::red));
    QVERIFY(near(image.pixelColor(expected.width() * 3 / 4, expected.height() / 2), Qt::blue));

    // At its natural size such a picture is more than the program decodes whole.
    error = PictureError::None;
    // Each natural size exceeds the limits stated above: 16320 x 12240 is about 200 megapixels,
    // 40000 x 5000 is 200, and 65500 x 2000 is 131 megapixels with a side past 32767.
    QVERIFY(decodePicture(path, PictureRoute::Loader, QSize(), &error).isNull());
    QCOMPARE(error, PictureError::TooLarge);
}

// Generates main(), which runs every test slot of the class; the moc include supplies the
// meta-object for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
