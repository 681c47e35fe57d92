#include "pictures/picturefile.h"

#include "pictures/fit.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <mutex>

namespace rumika {

namespace {

const QByteArray gifSignature = QByteArrayLiteral("\x47\x49\x46");
const QByteArray pngSignature = QByteArrayLiteral("\x89\x50\x4E\x47\x0D\x0A\x1A\x0A");

// QImage and the window system handle sides up to 32767 pixels; a header that
// claims more is refused before anything is allocated for it.
constexpr int maxPictureSide = 32767;

// The first `count` bytes of a file, fewer when it is shorter, none when it
// cannot be read.
QByteArray leadingBytes(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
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
// header's claim. A limit someone has already raised or switched off is kept.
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

// What the header says, in the file's stored orientation.
struct Header
{
    QSize stored;
    bool quarterTurn = false; // the EXIF orientation turns the picture by 90°
    QByteArray format;
};

// Opens the reader on the file and reads the header only. Leaves the reader
// positioned on the image that decoding should read.
std::optional<Header> readHeader(QImageReader &reader, const QString &path,
                                 PictureRoute route, PictureError *error)
{
    const auto fail = [error](PictureError why) -> std::optional<Header> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    reader.setFileName(path);
    if (route == PictureRoute::Png) {
        // The PNG route reads PNG and nothing else, whatever the content is.
        if (!isPngFile(path))
            return fail(PictureError::Unreadable);
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    } else {
        // The name says nothing: a JPEG called .gif is still a JPEG.
        reader.setDecideFormatFromContent(true);
    }
    if (!reader.canRead())
        return fail(PictureError::Unreadable);

    Header header;
    header.format = reader.format();
    if (header.format == "ico")
        jumpToLargestImage(reader);

    header.stored = reader.size();
    if (header.stored.width() <= 0 || header.stored.height() <= 0)
        return fail(PictureError::Unreadable);
    if (header.stored.width() > maxPictureSide || header.stored.height() > maxPictureSide
        || qint64(header.stored.width()) * header.stored.height() > maxPicturePixels)
        return fail(PictureError::TooLarge);

    header.quarterTurn = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (error)
        *error = PictureError::None;
    return header;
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

bool isGifFile(const QString &path) { return startsWithSignature(path, gifSignature); }

bool isPngFile(const QString &path) { return startsWithSignature(path, pngSignature); }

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
    return fileName.right(4).toLower() == QLatin1String(".png") ? PictureRoute::Png
                                                                 : PictureRoute::Loader;
}

std::optional<PictureInfo> probePicture(const QString &path, PictureRoute route,
                                        PictureError *error)
{
    QImageReader reader;
    const std::optional<Header> header = readHeader(reader, path, route, error);
    if (!header)
        return std::nullopt;
    const QSize size = header->quarterTurn ? header->stored.transposed() : header->stored;
    return PictureInfo{size, header->format};
}

QImage decodePicture(const QString &path, PictureRoute route, QSize bound, PictureError *error)
{
    ensureAllocationLimit();

    // Both routes decode with the same reader. The PNG route's pixel size comes
    // from the decoder, which reads the whole header: pngHeaderSize's low halves
    // would cut a picture 70000 pixels wide to 4464.
    QImageReader reader;
    const std::optional<Header> header = readHeader(reader, path, route, error);
    if (!header)
        return {};

    // The fit is worked out upright, but the decoder scales the picture as it
    // is stored, before turning it; so a quarter turn swaps the sides. Asking the
    // decoder for the small size is what lets JPEG decode at 1/2, 1/4 or 1/8.
    // QImageReader gives exactly the size asked, scaling by itself where a
    // format's decoder cannot.
    const QSize natural = header->quarterTurn ? header->stored.transposed() : header->stored;
    QSize target = bound.isEmpty() ? natural : fittedPixelSize(bound, natural);
    // A bound beyond what the program decodes at all would enlarge the picture
    // into an image nobody can hold; the natural size is then the sensible one.
    if (target.width() > maxPictureSide || target.height() > maxPictureSide
        || qint64(target.width()) * target.height() > maxPicturePixels)
        target = natural;
    const QSize storedTarget = header->quarterTurn ? target.transposed() : target;
    if (storedTarget != header->stored)
        reader.setScaledSize(storedTarget);
    reader.setAutoTransform(true);

    QImage image;
    // A truncated or corrupt file may leave a partly decoded image behind; a
    // reported error counts as a failure all the same.
    if (!reader.read(&image) || image.isNull()) {
        if (error)
            *error = PictureError::Unreadable;
        return {};
    }

    image = onWhite(image);
    if (error)
        *error = image.isNull() ? PictureError::Unreadable : PictureError::None;
    return image;
}

} // namespace rumika
