/*
 * Makes picture fixtures for tests: painted images, files written by Qt, ImageMagick or libjpeg,
 * EXIF tags set through Exiv2, and PNG and BMP files built byte by byte. It also reads the
 * process's peak memory from /proc. The byte builders share crc32 and pngChunk. pngClaiming and
 * jpegClaiming patch a valid file's header so that its declared size differs from the pixels it
 * holds.
 */
#include "testpictures.h"

#include "testhome.h"

#include <QBuffer>
#include <QtEndian>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <memory>
#include <vector>

namespace rumika::test {

QImage detailedImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    // Blocks are a sixteenth of the width and a fifteenth of the height, at least 2 pixels.
    // Positions step by 37 and 53 modulo the room left, so the 40 blocks scatter over the image
    // without running off its edge.
    const QSize block(std::max(size.width() / 16, 2), std::max(size.height() / 15, 2));
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect((i * 37) % (size.width() - block.width()),
                               (i * 53) % (size.height() - block.height()), block.width(), block.height()),
                         QColor::fromHsv((i * 47) % 360, 220, 230));
    return image;
}

QImage twoColourImage(QSize size, QColor left, QColor right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    QPainter p(&image);
    // The left colour takes width / 2 columns rounded down, so for a width of 5 the left has 2
    // columns and the right 3.
    p.fillRect(0, 0, size.width() / 2, size.height(), left);
    return image;
}

QByteArray writePicture(const QString &path, const QImage &image, const char *format)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The PNG is written next to the target, handed to convert with a "gif:" prefix that fixes the
    // output format, and then removed whatever the outcome.
    if (qstrcmp(format, "gif") == 0) {
        // Qt reads GIF but does not write it: ImageMagick makes the file.
        const QString png = path + QStringLiteral(".source.png");
        writePicture(png, image, "png");
        const int status =
            QProcess::execute(QStringLiteral("/usr/bin/convert"), {png, QStringLiteral("gif:") + path});
        QFile::remove(png);
        if (status != 0)
            qFatal("cannot write %s with ImageMagick's convert", qPrintable(path));
        // Both branches return the bytes as read back from the file; qFatal ends the process on a
        // failure.
        return readFile(path);
    }
    QImageWriter writer(path, format);
    if (!writer.write(image))
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(writer.errorString()));
    return readFile(path);
}

void setExif(const QString &path, const QString &dateTimeOriginal, int orientation)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    // Existing metadata is read first so that writeMetadata keeps the other tags. An empty date or
    // a zero orientation leaves that tag untouched rather than removing it.
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    if (!dateTimeOriginal.isEmpty())
        exif["Exif.Photo.DateTimeOriginal"] = dateTimeOriginal.toStdString();
    if (orientation)
        exif["Exif.Image.Orientation"] = uint16_t(orientation);
    image->writeMetadata();
}

namespace {

quint32 crc32(const QByteArray &bytes)
{
    // The bitwise reflected CRC-32 that PNG chunks carry. The mask (0 - (crc & 1)) is all ones
    // when the low bit is set, so the polynomial is XORed in only then.
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

QByteArray pngClaiming(QByteArray png, QSize claimed)
{
    // After the 8-byte signature come IHDR's length (8 to 11) and type (12 to 15); width is at 16
    // and height at 20. The CRC covers type and data, 4 + 13 = 17 bytes from 12, and sits at 29.
    qToBigEndian<quint32>(quint32(claimed.width()), png.data() + 16);
    qToBigEndian<quint32>(quint32(claimed.height()), png.data() + 20);
    qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

QByteArray jpegClaiming(QByteArray jpeg, QSize claimed)
{
    // Starts after the 2-byte start marker and hops from segment to segment using each 2-byte
    // big-endian length, which counts itself but not the marker. The bound keeps the width bytes
    // at at + 7 and at + 8 inside the file.
    for (qsizetype at = 2; at + 9 < jpeg.size();) {
        const uchar marker = uchar(jpeg.at(at + 1));
        // Only the frame headers of baseline, extended and progressive coding (C0 to C2) are
        // patched. In them, the marker (2), length (2) and precision (1) come before height at + 5
        // and width at + 7.
        if (marker >= 0xC0 && marker <= 0xC2) {
            qToBigEndian<quint16>(quint16(claimed.height()), jpeg.data() + at + 5);
            qToBigEndian<quint16>(quint16(claimed.width()), jpeg.data() + at + 7);
            return jpeg;
        }
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    qFatal("no frame header in the JPEG");
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), bytes.data());
    // The CRC covers the 4-byte type and the data, not the length in front.
    const QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return bytes + body + crc;
}

QByteArray palettePng(QSize size, int bitDepth, const QList<QRgb> &palette, const PaletteIndexAt &indexAt)
{
    const auto chunk = pngChunk;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = char(bitDepth);
    header[9] = 3; // colour type: palette
    QByteArray colours;
    QByteArray alphas;
    for (const QRgb colour : palette) {
        colours += char(qRed(colour));
        colours += char(qGreen(colour));
        colours += char(qBlue(colour));
        alphas += char(qAlpha(colour));
    }
    QByteArray rows;
    // Indices are packed most significant bits first: at depth 2, four pixels fill a byte, shifted
    // by 6, 4, 2 and 0. Places past the row's end are padded with index 0.
    const int perByte = 8 / bitDepth;
    for (int y = 0; y < size.height(); ++y) {
        // Every PNG row starts with its filter byte; 0 stores the bytes as they are.
        rows += '\0'; // no filter
        for (int x = 0; x < size.width(); x += perByte) {
            uchar byte = 0;
            for (int i = 0; i < perByte; ++i)
                byte |= uchar((x + i < size.width() ? indexAt(x + i, y) : 0) << (8 - bitDepth * (i + 1)));
            rows += char(byte);
        }
    }
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("PLTE", colours);
    // tRNS is written only when some palette entry is not fully opaque.
    if (alphas.count(char(255)) != alphas.size())
        png += chunk("tRNS", alphas);
    // qCompress puts the length before a zlib stream, which is what IDAT holds.
    return png + chunk("IDAT", qCompress(rows, 9).mid(4)) + chunk("IEND", QByteArray());
}

QByteArray paletteBmp(QSize size, int bitDepth, const QList<QRgb> &palette, const PaletteIndexAt &indexAt)
{
    // BMP rows are padded to whole 4-byte words: a width of 5 at depth 4 is 20 bits, which becomes
    // 4 bytes.
    const int stride = (size.width() * bitDepth + 31) / 32 * 4;
    // The pixels follow the 14-byte file header, the 40-byte info header and 4 bytes per palette
    // entry, whose fourth byte stays zero.
    const int pixelsAt = 14 + 40 + 4 * int(palette.size());
    QByteArray bmp(pixelsAt + stride * size.height(), '\0');
    char *d = bmp.data();
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(quint32(bmp.size()), d + 2);
    qToLittleEndian<quint32>(quint32(pixelsAt), d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(size.width(), d + 18);
    qToLittleEndian<qint32>(size.height(), d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(quint16(bitDepth), d + 28);
    // Compression and image size are left zero, which means uncompressed rows; only the count of
    // colours used is set.
    qToLittleEndian<quint32>(quint32(palette.size()), d + 46);
    for (qsizetype i = 0; i < palette.size(); ++i) {
        d[54 + 4 * i] = char(qBlue(palette.at(i)));
        d[54 + 4 * i + 1] = char(qGreen(palette.at(i)));
        d[54 + 4 * i + 2] = char(qRed(palette.at(i)));
    }
    for (int y = 0; y < size.height(); ++y) {
        // A positive height means rows are stored bottom-up, so row y goes to stored row height -
        // 1 - y.
        uchar *row = reinterpret_cast<uchar *>(d + pixelsAt + stride * (size.height() - 1 - y));
        for (int x = 0; x < size.width(); ++x)
            row[x * bitDepth / 8] |= uchar(indexAt(x, y) << (8 - bitDepth - (x * bitDepth) % 8));
    }
    return bmp;
}

QString largeJpeg(const QString &folder, QSize size)
{
    const QString path = folder + QStringLiteral("/large-%1x%2.jpg").arg(size.width()).arg(size.height());
    // The file is kept between runs under a name built from its size, so an existing file is
    // returned as it is, without being checked or rewritten.
    if (QFile::exists(path))
        return path;
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, Qt::darkGreen);
    g.setColorAt(1, Qt::yellow);
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 200; ++i)
        p.fillRect(QRect((i * 7919) % size.width(), (i * 104729) % size.height(), 60, 40),
                   QColor::fromHsv((i * 37) % 360, 200, 200));
    // The painter is ended so nothing paints on the image while it is written.
    p.end();
    writePicture(path, image, "jpg");
    return path;
}

void writeHalvesJpeg(const QString &path, QSize size, QColor left, QColor right)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(
        std::fopen(QFile::encodeName(path).constData(), "wb"), &std::fclose);
    if (!file)
        qFatal("cannot write %s", qPrintable(path));
    // libjpeg's own error handler ends the process with its message, which is
    // what a fixture that cannot be made deserves.
    jpeg_error_mgr errors;
    jpeg_compress_struct codec;
    codec.err = jpeg_std_error(&errors);
    jpeg_create_compress(&codec);
    jpeg_stdio_dest(&codec, file.get());
    codec.image_width = JDIMENSION(size.width());
    codec.image_height = JDIMENSION(size.height());
    codec.input_components = 3;
    codec.in_color_space = JCS_RGB;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, 90, TRUE);
    jpeg_start_compress(&codec, TRUE);
    // Every scanline is the same, so one row buffer is filled once and written height times.
    std::vector<JSAMPLE> row(size_t(size.width()) * 3);
    for (int x = 0; x < size.width(); ++x) {
        // The split matches twoColourImage: the left colour covers width / 2 columns rounded down.
        const QColor colour = x < size.width() / 2 ? left : right;
        row[3 * x] = JSAMPLE(colour.red());
        row[3 * x + 1] = JSAMPLE(colour.green());
        row[3 * x + 2] = JSAMPLE(colour.blue());
    }
    JSAMPROW rows[] = {row.data()};
    while (codec.next_scanline < codec.image_height)
        jpeg_write_scanlines(&codec, rows, 1);
    jpeg_finish_compress(&codec);
    // The codec is destroyed before the unique_ptr closes the file, after jpeg_finish_compress has
    // flushed the last bytes to it.
    jpeg_destroy_compress(&codec);
}

namespace {

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

qint64 peakMemoryKb()
{
    return statusKb("VmHWM:");
}

qint64 resetPeakMemoryKb()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" asks the kernel to reset the process's peak resident size. When the file cannot
    // be opened, the old peak is left in place and returned.
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    return peakMemoryKb();
}

} // namespace rumika::test
