// Picture files are whatever the user drops on a slot. The program's own
// decoders, for BMP and for the PNG files Qt's reader gets wrong, must take any
// bytes; a picture they make has the size its header gives and a pixel format
// with every pixel written; and the whole road, decodePicture, gives a picture
// on white that fits the bound, or a refusal. HEIF files (HEIC, AVIF) go the
// same road through the check of their structure and libheif, the slot's
// small size through an embedded thumbnail; their date taken is read from
// their metadata items.

#include "fuzzsupport.h"
#include "pictures/bmpdecoder.h"
#include "pictures/heifdecoder.h"
#include "pictures/picturefile.h"
#include "pictures/pngdecoder.h"
#include "platform/datetaken.h"

namespace {

// Larger pictures are decoded all the same by the program; here they would
// only slow every run down to the speed of filling memory.
constexpr qint64 MostPixels = 4'000'000;

bool smallEnough(QSize size)
{
    return qint64(size.width()) * size.height() <= MostPixels;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    rumika::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace rumika;
    static const QString path = fuzz::scratchFolder() + QStringLiteral("picture");
    const QByteArray bytes = fuzz::bytesOf(data, size);

    const std::optional<QSize> bmp = bmpSize(bytes);
    RUMIKA_FUZZ_CHECK(!bmp || (bmp->width() > 0 && bmp->height() > 0));
    if (bmp && smallEnough(*bmp)) {
        const QImage image = decodeBmp(bytes);
        if (!image.isNull()) {
            RUMIKA_FUZZ_CHECK(image.size() == *bmp);
            RUMIKA_FUZZ_CHECK(image.format() == QImage::Format_RGB32
                              || image.format() == QImage::Format_ARGB32);
        }
    }

    fuzz::writeInputFile(path, bytes);
    if (isHeifFile(bytes.left(64)))
        dateTaken(path);
    const std::optional<PictureInfo> info = probePicture(path, PictureRoute::Loader);
    if (!info || !smallEnough(info->size))
        return 0;
    if (info->format == "png") {
        const QImage image = decodePngWithLibpng(path);
        RUMIKA_FUZZ_CHECK(image.isNull() || image.format() == QImage::Format_RGBA64);
    }
    // A HEIF picture is also decoded smaller, where a thumbnail may serve, and
    // whole, the grid's tiles side by side.
    QList<QSize> bounds = {QSize(64, 64)};
    if (info->format == "heic" || info->format == "avif")
        bounds += {QSize(16, 16), QSize()};
    for (const QSize bound : std::as_const(bounds)) {
        PictureError error = PictureError::None;
        const QImage shown = decodePicture(path, PictureRoute::Loader, bound, &error);
        RUMIKA_FUZZ_CHECK(shown.isNull() == (error != PictureError::None));
        if (!shown.isNull()) {
            RUMIKA_FUZZ_CHECK(shown.format() == QImage::Format_RGB32);
            const QSize most = bound.isEmpty() ? info->size : bound;
            RUMIKA_FUZZ_CHECK(shown.width() <= most.width() && shown.height() <= most.height());
        }
    }
    return 0;
}
