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
#include <exiv2/exiv2.hpp>

namespace rumika::test {

QImage twoColourImage(QSize size, QColor left, QColor right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2, size.height(), left);
    return image;
}

QByteArray writePicture(const QString &path, const QImage &image, const char *format)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (qstrcmp(format, "gif") == 0) {
        // Qt reads GIF but does not write it: ImageMagick makes the file.
        const QString png = path + QStringLiteral(".source.png");
        writePicture(png, image, "png");
        const int status = QProcess::execute(QStringLiteral("/usr/bin/convert"), {png, QStringLiteral("gif:") + path});
        QFile::remove(png);
        if (status != 0)
            qFatal("cannot write %s with ImageMagick's convert", qPrintable(path));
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
    qToBigEndian<quint32>(quint32(claimed.width()), png.data() + 16);
    qToBigEndian<quint32>(quint32(claimed.height()), png.data() + 20);
    qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

QByteArray jpegClaiming(QByteArray jpeg, QSize claimed)
{
    for (qsizetype at = 2; at + 9 < jpeg.size();) {
        const uchar marker = uchar(jpeg.at(at + 1));
        if (marker >= 0xC0 && marker <= 0xC2) {
            qToBigEndian<quint16>(quint16(claimed.height()), jpeg.data() + at + 5);
            qToBigEndian<quint16>(quint16(claimed.width()), jpeg.data() + at + 7);
            return jpeg;
        }
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    qFatal("no frame header in the JPEG");
}

QString largeJpeg(const QString &folder, QSize size)
{
    const QString path = folder + QStringLiteral("/large-%1x%2.jpg").arg(size.width()).arg(size.height());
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
    p.end();
    writePicture(path, image, "jpg");
    return path;
}

} // namespace rumika::test
