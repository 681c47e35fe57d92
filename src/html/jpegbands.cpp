#include "html/jpegbands.h"

#include <QFile>
#include <QIODevice>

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
};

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

    jpeg_create_compress(&t.out);
    t.destination.device = &target;
    t.destination.manager.init_destination = startDestination;
    t.destination.manager.empty_output_buffer = writeFullBuffer;
    t.destination.manager.term_destination = writeRest;
    t.out.dest = &t.destination.manager;
    t.out.image_width = t.in.output_width;
    t.out.image_height = t.in.output_height;
    t.out.input_components = 3;
    t.out.in_color_space = JCS_RGB;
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
    jpeg_set_quality(&t.out, 100, TRUE);
    jpeg_start_compress(&t.out, TRUE);

    if (orientation >= 2 && orientation <= 8) {
        const std::array<JOCTET, 32> exif = exifOrientationBlock(orientation);
        jpeg_write_marker(&t.out, JPEG_APP0 + 1, exif.data(), exif.size());
    }
    // A profile for RGB describes the pixels written; one for grey or CMYK
    // would not, and is left out, as Qt leaves it out.
    unsigned int iccLength = 0;
    if (!cmyk && jpeg_read_icc_profile(&t.in, &t.iccProfile, &iccLength) && iccLength >= 20
        && std::equal(t.iccProfile + 16, t.iccProfile + 20, "RGB "))
        jpeg_write_icc_profile(&t.out, t.iccProfile, iccLength);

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
        jpeg_write_scanlines(&t.out, band, rows);
    }
    jpeg_finish_decompress(&t.in);
    jpeg_finish_compress(&t.out);
    return JpegBandsResult::Written;
}

} // namespace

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
