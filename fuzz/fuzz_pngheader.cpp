// Picture files are whatever the user drops on a slot. The signature tests, the
// PNG route's own header reading and the header probe of both routes must take
// any file, and a probe that succeeds must give a size the program can decode.

#include "fuzzsupport.h"
#include "pictures/picturefile.h"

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
    fuzz::writeInputFile(path, bytes);

    const bool png = isPngFile(path);
    RUMIKA_FUZZ_CHECK(png == bytes.startsWith("\x89PNG\r\n\x1A\n"));
    RUMIKA_FUZZ_CHECK(isGifFile(path) == bytes.startsWith("GIF"));

    const std::optional<QSize> headerSize = pngHeaderSize(path);
    RUMIKA_FUZZ_CHECK(headerSize.has_value() == png);
    if (headerSize) {
        const auto byteAt = [&bytes](int i) { return i < bytes.size() ? int(uchar(bytes.at(i))) : 0; };
        RUMIKA_FUZZ_CHECK(headerSize->width() == byteAt(18) * 256 + byteAt(19));
        RUMIKA_FUZZ_CHECK(headerSize->height() == byteAt(22) * 256 + byteAt(23));
    }

    for (const PictureRoute route : {PictureRoute::Png, PictureRoute::Loader}) {
        PictureError error = PictureError::None;
        const std::optional<PictureInfo> info = probePicture(path, route, &error);
        RUMIKA_FUZZ_CHECK(info.has_value() == (error == PictureError::None));
        if (!info)
            continue;
        RUMIKA_FUZZ_CHECK(route == PictureRoute::Loader || (png && info->format == "png"));
        RUMIKA_FUZZ_CHECK(info->size.width() > 0 && info->size.height() > 0);
        // Only a format that decodes scaled may pass what the program decodes whole.
        RUMIKA_FUZZ_CHECK(decodesScaled(info->format) || decodesWhole(info->size));
        RUMIKA_FUZZ_CHECK(info->orientation >= 1 && info->orientation <= 8);
    }
    return 0;
}
