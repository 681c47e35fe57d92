#include "platform/metadatamodule.h"

#include <exiv2/exiv2.hpp>

#include <mutex>
#include <string>

namespace {

// Exiv2 writes its warnings about odd metadata to stderr, and the program has no
// log; its XMP parser must be set up once before it is used from any thread.
void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

void tell(const std::string &text, int field, RumikaDateFound found, void *context)
{
    found(context, field, text.data(), text.size());
}

void tellFields(const Exiv2::ExifData &exif, const Exiv2::XmpData &xmp, RumikaDateFound found, void *context)
{
    const auto exifField = [&](const char *key, int field) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it != exif.end())
            tell(it->toString(), field, found, context);
    };
    const auto xmpField = [&](const char *key, int field) {
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        if (it != xmp.end())
            tell(it->toString(), field, found, context);
    };
    exifField("Exif.Photo.DateTimeOriginal", RumikaExifDateTimeOriginal);
    exifField("Exif.Photo.DateTimeDigitized", RumikaExifDateTimeDigitized);
    xmpField("Xmp.exif.DateTimeOriginal", RumikaXmpDateTimeOriginal);
    xmpField("Xmp.xmp.CreateDate", RumikaXmpCreateDate);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) bool rumika_file_dates(const char *path, RumikaDateFound found,
                                                              void *context)
{
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(std::string(path));
        if (!image.get())
            return false;
        image->readMetadata();
        tellFields(image->exifData(), image->xmpData(), found, context);
        return true;
    } catch (const Exiv2::AnyError &) {
        // Not a picture Exiv2 knows, unreadable, or broken metadata.
    } catch (...) {
        // Exiv2 also lets standard exceptions through (bad_alloc on a corrupt
        // length).
    }
    return false;
}

__attribute__((visibility("default"))) bool rumika_block_dates(const char *exif, size_t exifSize,
                                                               const char *xmp, size_t xmpSize,
                                                               RumikaDateFound found, void *context)
{
    prepareExiv2();
    try {
        Exiv2::ExifData exifData;
        Exiv2::XmpData xmpData;
        if (exifSize > 0)
            Exiv2::ExifParser::decode(exifData, reinterpret_cast<const Exiv2::byte *>(exif),
                                      uint32_t(exifSize));
        if (xmpSize > 0)
            Exiv2::XmpParser::decode(xmpData, std::string(xmp, xmpSize));
        tellFields(exifData, xmpData, found, context);
        return true;
    } catch (const Exiv2::AnyError &) {
    } catch (...) {
    }
    return false;
}

} // extern "C"
