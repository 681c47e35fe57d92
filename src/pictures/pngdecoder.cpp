#include "pictures/pngdecoder.h"

#include "pictures/picturefile.h"

#include <QColorSpace>
#include <QFile>
#include <QPointF>
#include <QSysInfo>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <png.h>

namespace rumika {

namespace {

// The reader and what it fills, released together however the reading ends.
struct PngReading
{
    ~PngReading() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }

    png_structp png = nullptr;
    png_infop info = nullptr;
    QImage image;
    std::vector<png_bytep> rows;
};

// Warnings about odd chunks go unprinted; errors end the reading.
void ignoreWarning(png_structp, png_const_charp)
{
}

QColorSpace declaredColourSpace(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength))
        return QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char *>(profile), qsizetype(profileLength)));
    int intent = 0;
    if (png_get_sRGB(png, info, &intent))
        return QColorSpace::SRgb;
    double gamma = 0;
    if (!png_get_gAMA(png, info, &gamma) || gamma <= 0)
        return {};
    double white[2], red[2], green[2], blue[2];
    if (png_get_cHRM(png, info, &white[0], &white[1], &red[0], &red[1], &green[0], &green[1], &blue[0],
                     &blue[1]))
        return QColorSpace(QPointF(white[0], white[1]), QPointF(red[0], red[1]), QPointF(green[0], green[1]),
                           QPointF(blue[0], blue[1]), QColorSpace::TransferFunction::Gamma, float(1 / gamma));
    return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, float(1 / gamma));
}

// Everything libpng may jump out of happens here, where no C++ object lives
// past the jump point: the jump skips no destructor, and the caller's
// PngReading releases what was made.
bool read(PngReading &r, std::FILE *file)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_init_io(r.png, file);
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    if (width > png_uint_32(maxPictureSide) || height > png_uint_32(maxPictureSide)
        || !decodesWhole(QSize(int(width), int(height))))
        return false;

    // Whatever the file holds becomes 16-bit red, green, blue and alpha.
    png_set_expand(r.png); // palette to colour, a transparent colour to alpha
    png_set_expand_16(r.png);
    png_set_gray_to_rgb(r.png);
    const int type = png_get_color_type(r.png, r.info);
    if ((type & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_add_alpha(r.png, 0xFFFF, PNG_FILLER_AFTER);
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_swap(r.png); // RGBA64 holds its channels in the machine's order
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != size_t(width) * 8)
        return false;

    r.image = QImage(int(width), int(height), QImage::Format_RGBA64);
    if (r.image.isNull())
        return false;
    r.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        r.rows[y] = r.image.scanLine(int(y));
    png_read_image(r.png, r.rows.data());
    png_read_end(r.png, nullptr);
    r.image.setColorSpace(declaredColourSpace(r.png, r.info));
    return true;
}

} // namespace

QImage decodePngWithLibpng(const QString &path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(
        std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose);
    if (!file)
        return {};
    PngReading reading;
    reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    if (!reading.png)
        return {};
    reading.info = png_create_info_struct(reading.png);
    if (!reading.info || !read(reading, file.get()))
        return {};
    return reading.image;
}

} // namespace rumika
