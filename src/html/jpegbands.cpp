#include "html/jpegbands.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QFile>
#include <QIODevice>
#include <QImage>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

namespace rumika {

namespace {

// Rows decoded, then encoded, at a time: 64 rows of a picture 65500 pixels wide
// take 12 MB.
constexpr JDIMENSION BandRows = 64;

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back into transcode(), which gives up.
struct ErrorJump
{
    jpeg_error_mgr manager;
    std::jmp_buf *jump;
};

[[noreturn]] void jumpOnError(j_common_ptr codec)
{
    std::longjmp(*reinterpret_cast<ErrorJump *>(codec->err)->jump, 1);
}

// Warnings about damaged data go unprinted: the decoder mends what it can, as it
// does for the picture in the slot.
void ignoreMessage(j_common_ptr)
{
}

jpeg_error_mgr *errorJump(ErrorJump &errors, std::jmp_buf *jump)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnError;
    errors.manager.output_message = ignoreMessage;
    errors.jump = jump;
    return &errors.manager;
}

// Hands the encoder's output to a QIODevice, 64 KB at a time. A failed write
// ends the encoding as a libjpeg error, and is remembered as the reason.
struct DeviceDestination
{
    jpeg_destination_mgr manager;
    QIODevice *device;
    bool failed;
    std::array<JOCTET, 64 * 1024> buffer;
};

DeviceDestination &destinationOf(j_compress_ptr codec)
{
    return *reinterpret_cast<DeviceDestination *>(codec->dest);
}

void writeOut(j_compress_ptr codec, size_t count)
{
    DeviceDestination &destination = destinationOf(codec);
    const auto *bytes = reinterpret_cast<const char *>(destination.buffer.data());
    if (count > 0 && destination.device->write(bytes, qint64(count)) != qint64(count)) {
        destination.failed = true;
        ERREXIT(codec, JERR_FILE_WRITE);
    }
    destination.manager.next_output_byte = destination.buffer.data();
    destination.manager.free_in_buffer = destination.buffer.size();
}

void startDestination(j_compress_ptr codec)
{
    writeOut(codec, 0);
}

boolean writeFullBuffer(j_compress_ptr codec)
{
    writeOut(codec, destinationOf(codec).buffer.size());
    return TRUE;
}

void writeRest(j_compress_ptr codec)
{
    const DeviceDestination &destination = destinationOf(codec);
    writeOut(codec, destination.buffer.size() - destination.manager.free_in_buffer);
}

// Creates the encoder, writing to the device, with the settings every JPEG of
// the export has. The caller sets the size and the resolution before, and starts
// the compression after.
void createEncoder(jpeg_compress_struct &out, DeviceDestination &destination, QIODevice &target)
{
    jpeg_create_compress(&out);
    destination.device = &target;
    destination.manager.init_destination = startDestination;
    destination.manager.empty_output_buffer = writeFullBuffer;
    destination.manager.term_destination = writeRest;
    out.dest = &destination.manager;
    out.input_components = 3;
    out.in_color_space = JCS_RGB;
}

void setHighestQuality(jpeg_compress_struct &out)
{
    jpeg_set_quality(&out, 100, TRUE);
    // libjpeg's defaults halve the colour planes both ways (4:2:0), which blurs
    // the colour of fine detail whatever the quality; the highest quality keeps
    // them whole.
    for (int i = 0; i < out.num_components; ++i) {
        out.comp_info[i].h_samp_factor = 1;
        out.comp_info[i].v_samp_factor = 1;
    }
}

// The smallest EXIF block that gives an orientation: a big-endian TIFF header and
// one directory with the orientation tag (0x0112, one SHORT) alone.
std::array<JOCTET, 32> exifOrientationBlock(int orientation)
{
    return {'E',  'x',  'i', 'f', 0, 0,       // EXIF identifier
            'M',  'M',  0,   42,  0, 0, 0, 8, // TIFF header, directory at 8
            0,    1,                          // one entry
            0x01, 0x12, 0,   3,   0, 0, 0, 1, 0, JOCTET(orientation),
            0,    0,    0,   0,   0, 0}; // no further directory
}

// Adobe's CMYK JPEG files store their inks inverted (255 is no ink), which is
// what nearly every CMYK JPEG is; Qt reads them so, and so does this.
void cmykToRgb(JSAMPROW row, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x) {
        const int k = row[4 * x + 3];
        const int c = row[4 * x];
        const int m = row[4 * x + 1];
        const int y = row[4 * x + 2];
        row[3 * x] = JSAMPLE(k * c / 255);
        row[3 * x + 1] = JSAMPLE(k * m / 255);
        row[3 * x + 2] = JSAMPLE(k * y / 255);
    }
}

// The encoder of a whole picture, released however the work ends.
struct Encoder
{
    ~Encoder() { jpeg_destroy_compress(&out); }

    jpeg_compress_struct out{};
    ErrorJump errors{};
    DeviceDestination destination{};
};

// As transcode() below: no C++ object is made after the jump point.
bool encode(Encoder &e, const QImage &image, QIODevice &target)
{
    std::jmp_buf jump;
    e.out.err = errorJump(e.errors, &jump);
    if (setjmp(jump))
        return false;

    createEncoder(e.out, e.destination, target);
    e.out.image_width = JDIMENSION(image.width());
    e.out.image_height = JDIMENSION(image.height());
    jpeg_set_defaults(&e.out);
    e.out.density_unit = 1; // dots per inch, as QImageWriter writes it
    e.out.X_density = UINT16(qRound(image.dotsPerMeterX() * 0.0254));
    e.out.Y_density = UINT16(qRound(image.dotsPerMeterY() * 0.0254));
    setHighestQuality(e.out);
    jpeg_start_compress(&e.out, TRUE);

    const JSAMPARRAY row = (*e.out.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&e.out), JPOOL_IMAGE,
                                                      e.out.image_width * 3, 1);
    while (e.out.next_scanline < e.out.image_height) {
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(int(e.out.next_scanline)));
        for (JDIMENSION x = 0; x < e.out.image_width; ++x) {
            row[0][3 * x] = JSAMPLE(qRed(pixels[x]));
            row[0][3 * x + 1] = JSAMPLE(qGreen(pixels[x]));
            row[0][3 * x + 2] = JSAMPLE(qBlue(pixels[x]));
        }
        jpeg_write_scanlines(&e.out, row, 1);
    }
    jpeg_finish_compress(&e.out);
    return true;
}

// The decoder and the encoder, released together however the work ends.
struct Transcoder
{
    ~Transcoder()
    {
        // Safe on a codec never created: its memory manager is still null.
        jpeg_destroy_decompress(&in);
        jpeg_destroy_compress(&out);
        std::free(iccProfile);
    }

    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    ErrorJump inErrors{};
    ErrorJump outErrors{};
    DeviceDestination destination{};
    JOCTET *iccProfile = nullptr; // malloc()ed by libjpeg
    // From the source's colour profile to sRGB, a band at a time, when the
    // source has a profile other than sRGB.
    bool convert = false;
    QColorTransform toSrgb;
    QImage band;
};

// Converts a band of RGB rows to sRGB through an RGB32 image, the format the
// whole picture is converted in by decodePicture, so both give the same pixels.
void convertBand(Transcoder &t, JSAMPARRAY rows, JDIMENSION count)
{
    const JDIMENSION width = t.in.output_width;
    for (JDIMENSION y = 0; y < count; ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(t.band.scanLine(int(y)));
        for (JDIMENSION x = 0; x < width; ++x)
            pixels[x] = qRgb(rows[y][3 * x], rows[y][3 * x + 1], rows[y][3 * x + 2]);
    }
    t.band.applyColorTransform(t.toSrgb);
    for (JDIMENSION y = 0; y < count; ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(t.band.constScanLine(int(y)));
        for (JDIMENSION x = 0; x < width; ++x) {
            rows[y][3 * x] = JSAMPLE(qRed(pixels[x]));
            rows[y][3 * x + 1] = JSAMPLE(qGreen(pixels[x]));
            rows[y][3 * x + 2] = JSAMPLE(qBlue(pixels[x]));
        }
    }
}

// Everything libjpeg may jump out of happens here, where no C++ object is made
// after the jump point: the jump skips no destructor, and the caller's
// Transcoder releases what was made.
JpegBandsResult transcode(Transcoder &t, std::FILE *source, int orientation, QIODevice &target)
{
    std::jmp_buf jump;
    t.in.err = errorJump(t.inErrors, &jump);
    t.out.err = errorJump(t.outErrors, &jump);
    if (setjmp(jump))
        return t.destination.failed ? JpegBandsResult::WriteFailed : JpegBandsResult::Unreadable;

    jpeg_create_decompress(&t.in);
    jpeg_stdio_src(&t.in, source);
    jpeg_save_markers(&t.in, JPEG_APP0 + 2, 0xFFFF); // the colour profile
    jpeg_read_header(&t.in, TRUE);
    const bool cmyk = t.in.jpeg_color_space == JCS_CMYK || t.in.jpeg_color_space == JCS_YCCK;
    t.in.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&t.in);

    createEncoder(t.out, t.destination, target);
    t.out.image_width = t.in.output_width;
    t.out.image_height = t.in.output_height;
    jpeg_set_defaults(&t.out);
    // The resolution goes along, as through QImage; a file without one gets
    // QImage's own, 96 dots per inch.
    if (t.in.density_unit == 1 || t.in.density_unit == 2) {
        t.out.density_unit = t.in.density_unit;
        t.out.X_density = t.in.X_density;
        t.out.Y_density = t.in.Y_density;
    } else {
        t.out.density_unit = 1;
        t.out.X_density = 96;
        t.out.Y_density = 96;
    }
    setHighestQuality(t.out);
    jpeg_start_compress(&t.out, TRUE);

    if (orientation >= 2 && orientation <= 8) {
        const std::array<JOCTET, 32> exif = exifOrientationBlock(orientation);
        jpeg_write_marker(&t.out, JPEG_APP0 + 1, exif.data(), exif.size());
    }
    // The pixels are written in sRGB, without a profile: one for RGB converts
    // them, as decodePicture converts them; one for grey or CMYK is left
    // unused, as Qt leaves it unused.
    unsigned int iccLength = 0;
    if (!cmyk && jpeg_read_icc_profile(&t.in, &t.iccProfile, &iccLength) && iccLength >= 20
        && std::equal(t.iccProfile + 16, t.iccProfile + 20, "RGB ")) {
        const QColorSpace profile = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char *>(t.iccProfile), qsizetype(iccLength)));
        if (profile.isValid() && profile != QColorSpace::SRgb) {
            t.toSrgb = profile.transformationToColorSpace(QColorSpace::SRgb);
            t.band = QImage(int(t.in.output_width), int(BandRows), QImage::Format_RGB32);
            if (t.band.isNull())
                return JpegBandsResult::Unreadable;
            t.convert = true;
        }
    }

    const JSAMPARRAY band = (*t.in.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&t.in), JPOOL_IMAGE,
                                                      t.in.output_width * t.in.output_components, BandRows);
    while (t.in.output_scanline < t.in.output_height) {
        JDIMENSION rows = 0;
        while (rows < BandRows && t.in.output_scanline < t.in.output_height)
            rows += jpeg_read_scanlines(&t.in, band + rows, BandRows - rows);
        if (cmyk) {
            for (JDIMENSION row = 0; row < rows; ++row)
                cmykToRgb(band[row], t.in.output_width);
        }
        if (t.convert)
            convertBand(t, band, rows);
        jpeg_write_scanlines(&t.out, band, rows);
    }
    jpeg_finish_decompress(&t.in);
    jpeg_finish_compress(&t.out);
    return JpegBandsResult::Written;
}

} // namespace

bool writeJpeg(const QImage &image, QIODevice &target)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return false;
    // With its 64 KB output buffer the encoder is kept off the worker thread's stack.
    const auto encoder = std::make_unique<Encoder>();
    return encode(*encoder, rgb, target);
}

JpegBandsResult writeJpegInBands(const QString &source, int orientation, QIODevice &target)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(
        std::fopen(QFile::encodeName(source).constData(), "rb"), &std::fclose);
    if (!file)
        return JpegBandsResult::Unreadable;
    // With its 64 KB output buffer the pair is kept off the worker thread's stack.
    const auto transcoder = std::make_unique<Transcoder>();
    return transcode(*transcoder, file.get(), orientation, target);
}

} // namespace rumika
