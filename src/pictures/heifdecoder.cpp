#include "pictures/heifdecoder.h"

#include "platform/heifcontainer.h"
#include "platform/lazylibrary.h"

#include <QColorSpace>
#include <QFile>
#include <QThread>

#include <libheif/heif.h>

#include <climits>
#include <cmath>
#include <memory>
#include <algorithm>
#include <mutex>
#include <vector>

namespace rumika {

namespace {

// libheif is opened with the first HEIF picture: it and its decoders (HEVC,
// AV1) and encoders cost the program's start nothing when no album holds one.
#define RUMIKA_HEIF_FUNCTIONS(F)                                                                             \
    F(heif_context_alloc)                                                                                    \
    F(heif_context_free)                                                                                     \
    F(heif_context_get_primary_image_handle)                                                                 \
    F(heif_context_read_from_file)                                                                           \
    F(heif_context_set_max_decoding_threads)                                                                 \
    F(heif_context_set_maximum_image_size_limit)                                                             \
    F(heif_decode_image)                                                                                     \
    F(heif_decoding_options_alloc)                                                                           \
    F(heif_decoding_options_free)                                                                            \
    F(heif_image_get_bits_per_pixel)                                                                         \
    F(heif_image_get_height)                                                                                 \
    F(heif_image_get_nclx_color_profile)                                                                     \
    F(heif_image_get_plane_readonly)                                                                         \
    F(heif_image_get_width)                                                                                  \
    F(heif_image_handle_get_height)                                                                          \
    F(heif_image_handle_get_list_of_thumbnail_IDs)                                                           \
    F(heif_image_handle_get_nclx_color_profile)                                                              \
    F(heif_image_handle_get_number_of_thumbnails)                                                            \
    F(heif_image_handle_get_raw_color_profile)                                                               \
    F(heif_image_handle_get_raw_color_profile_size)                                                          \
    F(heif_image_handle_get_thumbnail)                                                                       \
    F(heif_image_handle_get_width)                                                                           \
    F(heif_image_handle_has_alpha_channel)                                                                   \
    F(heif_image_handle_is_premultiplied_alpha)                                                              \
    F(heif_image_handle_release)                                                                             \
    F(heif_image_release)                                                                                    \
    F(heif_init)                                                                                             \
    F(heif_nclx_color_profile_free)

struct Libheif
{
#define RUMIKA_HEIF_POINTER(name) decltype(&::name) name = nullptr;
    RUMIKA_HEIF_FUNCTIONS(RUMIKA_HEIF_POINTER)
#undef RUMIKA_HEIF_POINTER
};

// Filled once openLibheif has said yes.
Libheif libheif;

// Opens libheif once and readies its plugins; false when it cannot be opened.
bool openLibheif()
{
    static LazyLibrary library("libheif.so.1");
    return library.load([](const LazyLibrary &opened) {
#define RUMIKA_HEIF_RESOLVE(name) opened.resolve(libheif.name, #name) &&
        const bool all = RUMIKA_HEIF_FUNCTIONS(RUMIKA_HEIF_RESOLVE) true;
#undef RUMIKA_HEIF_RESOLVE
        return all && libheif.heif_init(nullptr).code == heif_error_Ok;
    });
}

struct ContextDeleter
{
    void operator()(heif_context *context) const { libheif.heif_context_free(context); }
};
struct HandleDeleter
{
    void operator()(heif_image_handle *handle) const { libheif.heif_image_handle_release(handle); }
};
struct NclxDeleter
{
    void operator()(heif_color_profile_nclx *nclx) const { libheif.heif_nclx_color_profile_free(nclx); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

bool fails(PictureError *error, PictureError why)
{
    if (error)
        *error = why;
    return false;
}

bool isCodedPicture(const QByteArray &type)
{
    return type == "hvc1" || type == "av01";
}

// A coded picture must have its bytes in the file and a size the program
// decodes whole.
bool checkCoded(const HeifContainer &container, const HeifItem &item, PictureError *error)
{
    if (!isCodedPicture(item.type) || !container.isInFile(item) || item.storedSize.isEmpty())
        return fails(error, PictureError::Unreadable);
    if (!decodesWhole(item.storedSize))
        return fails(error, PictureError::TooLarge);
    return true;
}

// A grid: its description (ISO/IEC 23008-12, 6.6.2.3.2) and its tiles.
bool checkGrid(QIODevice &file, const HeifContainer &container, const HeifItem &grid, PictureError *error)
{
    const QByteArray data = readHeifItem(file, container, grid, 64);
    if (data.size() < 8)
        return fails(error, PictureError::Unreadable);
    const auto byte = [&data](int i) { return quint32(uchar(data.at(i))); };
    const int rows = int(byte(2)) + 1;
    const int columns = int(byte(3)) + 1;
    const bool wide = byte(1) & 1; // 32-bit sizes
    if (byte(0) != 0 || data.size() < (wide ? 12 : 8))
        return fails(error, PictureError::Unreadable);
    const quint32 width =
        wide ? byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7) : byte(4) << 8 | byte(5);
    const quint32 height =
        wide ? byte(8) << 24 | byte(9) << 16 | byte(10) << 8 | byte(11) : byte(6) << 8 | byte(7);
    // The grid's size is said twice, by its description and by its "ispe",
    // which libheif gives as the picture's size: they must agree.
    if (width == 0 || height == 0 || grid.derivedFrom.size() != rows * columns
        || grid.storedSize
            != QSize(int(std::min<quint32>(width, INT_MAX)), int(std::min<quint32>(height, INT_MAX))))
        return fails(error, PictureError::Unreadable);
    if (width > quint32(maxPictureSide) || height > quint32(maxPictureSide)
        || !decodesWhole(QSize(int(width), int(height))) || rows * columns > maxHeifTiles)
        return fails(error, PictureError::TooLarge);
    // Every tile a coded picture (a grid of grids, or a grid of itself, is
    // refused), all of one size, covering the grid with less than a tile to
    // spare: so the tiles decode to at most a few times the grid's pixels.
    QSize tileSize;
    for (quint32 id : grid.derivedFrom) {
        const HeifItem *tile = container.item(id);
        if (!tile)
            return fails(error, PictureError::Unreadable);
        if (!checkCoded(container, *tile, error))
            return false;
        if (tileSize.isValid() && tile->storedSize != tileSize)
            return fails(error, PictureError::Unreadable);
        tileSize = tile->storedSize;
    }
    const qint64 tw = tileSize.width();
    const qint64 th = tileSize.height();
    if (columns * tw < width || rows * th < height || (columns - 1) * tw >= width
        || (rows - 1) * th >= height)
        return fails(error, PictureError::Unreadable);
    return true;
}

// Whether an item is a picture this program decodes, all of it inside the file.
bool checkPicture(QIODevice &file, const HeifContainer &container, const HeifItem &item, PictureError *error,
                  bool identityAllowed = true)
{
    if (isCodedPicture(item.type))
        return checkCoded(container, item, error);
    if (item.type == "grid")
        return checkGrid(file, container, item, error);
    if (item.type == "iden" && identityAllowed && item.derivedFrom.size() == 1) {
        const HeifItem *source = container.item(item.derivedFrom.first());
        return source ? checkPicture(file, container, *source, error, false)
                      : fails(error, PictureError::Unreadable);
    }
    // Overlays and anything else: not taken.
    return fails(error, PictureError::Unreadable);
}

// The primary picture and its auxiliary pictures: libheif decodes an alpha
// plane with the picture, and like a depth map it must pass the same checks.
// (Items of other kinds are no pictures libheif decodes.)
bool checkStructure(QIODevice &file, const HeifContainer &container, const HeifItem &primary,
                    PictureError *error)
{
    if (!checkPicture(file, container, primary, error))
        return false;
    for (const HeifItem &item : container.items) {
        const bool picture = isCodedPicture(item.type) || item.type == "grid" || item.type == "iden";
        if (picture && item.auxiliaryOf.contains(primary.id) && !checkPicture(file, container, item, error))
            return false;
    }
    return true;
}

// The format's name: the coding of the picture or of its tiles.
QByteArray formatOf(const HeifContainer &container, const HeifItem &item)
{
    const HeifItem *coded = &item;
    for (int depth = 0; depth < 2 && !isCodedPicture(coded->type) && !coded->derivedFrom.isEmpty(); ++depth) {
        const HeifItem *next = container.item(coded->derivedFrom.first());
        if (!next)
            break;
        coded = next;
    }
    return coded->type == "av01" ? QByteArrayLiteral("avif") : QByteArrayLiteral("heic");
}

// The file read by libheif, after the structure has been checked, and its
// primary picture's handle.
struct OpenedHeif
{
    HeifContainer container;
    Context context;
    Handle primary;
    QByteArray format;
};

std::optional<OpenedHeif> openHeif(const QString &path, PictureError *error)
{
    const auto fail = [error](PictureError why) -> std::optional<OpenedHeif> {
        fails(error, why);
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(PictureError::Unreadable);
    std::optional<HeifContainer> container = readHeifContainer(file);
    if (!container)
        return fail(PictureError::Unreadable);
    const HeifItem *primary = container->item(container->primary);
    if (!primary)
        return fail(PictureError::Unreadable);
    if (!checkStructure(file, *container, *primary, error))
        return std::nullopt;

    if (!openLibheif())
        return fail(PictureError::Unreadable);
    OpenedHeif opened{std::move(*container), Context(libheif.heif_context_alloc()), nullptr, {}};
    if (!opened.context)
        return fail(PictureError::Unreadable);
    // libheif's own guard, the program's limit: no side beyond maxPictureSide.
    libheif.heif_context_set_maximum_image_size_limit(opened.context.get(), maxPictureSide + 1);
    if (libheif
            .heif_context_read_from_file(opened.context.get(), QFile::encodeName(path).constData(), nullptr)
            .code
        != heif_error_Ok)
        return fail(PictureError::Unreadable);
    heif_image_handle *handle = nullptr;
    if (libheif.heif_context_get_primary_image_handle(opened.context.get(), &handle).code != heif_error_Ok
        || !handle)
        return fail(PictureError::Unreadable);
    opened.primary.reset(handle);
    const QSize size(libheif.heif_image_handle_get_width(handle),
                     libheif.heif_image_handle_get_height(handle));
    if (size.isEmpty())
        return fail(PictureError::Unreadable);
    if (!decodesWhole(size))
        return fail(PictureError::TooLarge);
    opened.format = formatOf(opened.container, *opened.container.item(opened.container.primary));
    if (error)
        *error = PictureError::None;
    return opened;
}

// The BT.709 transfer (also BT.601's and BT.2020's) as a table from coded
// values to light: the inverse of the camera curve the colour description
// names.
QList<uint16_t> bt709Table()
{
    QList<uint16_t> table(1024);
    for (int i = 0; i < table.size(); ++i) {
        const double v = double(i) / (table.size() - 1);
        const double light = v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45);
        table[i] = uint16_t(std::lround(light * 65535));
    }
    return table;
}

// The colour space an "nclx" colour description names (ITU-T H.273 codes).
// Unspecified primaries are sRGB's; an unknown transfer is taken as sRGB's.
QColorSpace colourSpaceOf(const heif_color_profile_nclx &nclx)
{
    const int primaries = nclx.color_primaries;
    const int transfer = nclx.transfer_characteristics;
    const bool srgbPrimaries =
        primaries == heif_color_primaries_ITU_R_BT_709_5 || primaries == heif_color_primaries_unspecified;
    const bool srgbTransfer = transfer != heif_transfer_characteristic_linear
        && transfer != heif_transfer_characteristic_ITU_R_BT_470_6_System_M
        && transfer != heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G
        && transfer != heif_transfer_characteristic_ITU_R_BT_709_5
        && transfer != heif_transfer_characteristic_ITU_R_BT_601_6
        && transfer != heif_transfer_characteristic_ITU_R_BT_2020_2_10bit
        && transfer != heif_transfer_characteristic_ITU_R_BT_2020_2_12bit;
    if (srgbPrimaries && srgbTransfer)
        return QColorSpace::SRgb;
    if (primaries == heif_color_primaries_SMPTE_EG_432_1 && srgbTransfer)
        return QColorSpace::DisplayP3;

    const QPointF white = srgbPrimaries ? QPointF(0.3127, 0.3290)
                                        : QPointF(nclx.color_primary_white_x, nclx.color_primary_white_y);
    const QPointF red =
        srgbPrimaries ? QPointF(0.64, 0.33) : QPointF(nclx.color_primary_red_x, nclx.color_primary_red_y);
    const QPointF green =
        srgbPrimaries ? QPointF(0.30, 0.60) : QPointF(nclx.color_primary_green_x, nclx.color_primary_green_y);
    const QPointF blue =
        srgbPrimaries ? QPointF(0.15, 0.06) : QPointF(nclx.color_primary_blue_x, nclx.color_primary_blue_y);
    switch (transfer) {
    case heif_transfer_characteristic_linear:
        return QColorSpace(white, red, green, blue, QColorSpace::TransferFunction::Linear);
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        return QColorSpace(white, red, green, blue, QColorSpace::TransferFunction::Gamma, 2.2f);
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        return QColorSpace(white, red, green, blue, QColorSpace::TransferFunction::Gamma, 2.8f);
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit: {
        static const QList<uint16_t> table = bt709Table();
        return QColorSpace(white, red, green, blue, table);
    }
    default:
        return QColorSpace(white, red, green, blue, QColorSpace::TransferFunction::SRgb);
    }
}

// The colours a picture declares: its ICC profile, else its colour
// description; nothing (sRGB) when it declares neither or Qt cannot use its
// profile. A thumbnail without a declaration of its own is in its picture's
// colours, `fallback`.
QColorSpace declaredColourSpace(const heif_image_handle *handle, const heif_image *image,
                                const heif_image_handle *fallback)
{
    const size_t iccSize = libheif.heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0 && iccSize < 16 * 1024 * 1024) {
        QByteArray icc(qsizetype(iccSize), '\0');
        if (libheif.heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) {
            if (const QColorSpace space = QColorSpace::fromIccProfile(icc); space.isValid())
                return space;
        }
    }
    // The decoded picture's description includes one the coded stream gives.
    // libheif fills in a description even when it refuses its codes (and
    // reports an error): it is freed either way, and taken only without error.
    for (const bool ofImage : {false, true}) {
        if (ofImage && !image)
            break;
        heif_color_profile_nclx *nclx = nullptr;
        const heif_error read = ofImage ? libheif.heif_image_get_nclx_color_profile(image, &nclx)
                                        : libheif.heif_image_handle_get_nclx_color_profile(handle, &nclx);
        const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> owned(nclx);
        if (read.code == heif_error_Ok && nclx)
            return colourSpaceOf(*nclx);
    }
    if (fallback && fallback != handle)
        return declaredColourSpace(fallback, nullptr, nullptr);
    return QColorSpace();
}

struct ImageDeleter
{
    void operator()(heif_image *image) const { libheif.heif_image_release(image); }
};

// The planes of a decoded picture, red, green, blue and maybe alpha.
struct Planes
{
    const uint8_t *data[4] = {};
    int stride[4] = {};
    int count = 3;
};

// The picture from its planes, interleaved once into the program's format.
void interleave(const Planes &planes, QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t *row[4] = {};
        for (int c = 0; c < planes.count; ++c)
            row[c] = planes.data[c] + qsizetype(y) * planes.stride[c];
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(row[0][x], row[1][x], row[2][x], row[3] ? row[3][x] : 255);
    }
}

// The same at 1/factor of each side: each pixel the average of its block (of
// the pixels inside the picture, at the right and bottom edges), as JPEG's
// decoder scales by 1/2, 1/4 and 1/8.
void interleaveReduced(const Planes &planes, QSize size, int factor, QImage &image)
{
    std::vector<quint32> sums(size_t(image.width()) * 4);
    for (int oy = 0; oy < image.height(); ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = oy * factor;
        const int y1 = std::min(y0 + factor, size.height());
        for (int y = y0; y < y1; ++y) {
            for (int c = 0; c < planes.count; ++c) {
                const uint8_t *row = planes.data[c] + qsizetype(y) * planes.stride[c];
                for (int x = 0; x < size.width(); ++x)
                    sums[size_t(x / factor) * 4 + size_t(c)] += row[x];
            }
        }
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(oy));
        for (int ox = 0; ox < image.width(); ++ox) {
            const quint32 count =
                quint32((std::min((ox + 1) * factor, size.width()) - ox * factor) * (y1 - y0));
            const quint32 *sum = &sums[size_t(ox) * 4];
            const auto mean = [count](quint32 total) { return int((total + count / 2) / count); };
            line[ox] =
                qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), planes.count == 4 ? mean(sum[3]) : 255);
        }
    }
}

// Decodes one picture of the file, upright, 8 bits a channel. libheif gives
// it in planes of red, green and blue (and alpha): a grid is put together in
// that form, so nothing is converted inside libheif. HEVC and AV1 decode only
// whole; for a picture shown no more than half its size (`needed`, upright;
// empty for the whole) the planes are reduced by 2, 4 or 8 as they are
// interleaved, so printing a phone photo takes a quarter of its pixels in
// the program's format, not all of them.
QImage decodeHandle(heif_image_handle *handle, const heif_image_handle *primary, QSize needed)
{
    const bool alpha = libheif.heif_image_handle_has_alpha_channel(handle);
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options *)> options(
        libheif.heif_decoding_options_alloc(), libheif.heif_decoding_options_free);
    if (!options)
        return {};
    // Pictures of 10 or 12 bits come out at 8, as the screen and JPEG take them.
    options->convert_hdr_to_8bit = 1;
    heif_image *raw = nullptr;
    if (libheif.heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_444, options.get()).code
            != heif_error_Ok
        || !raw)
        return {};
    const std::unique_ptr<heif_image, ImageDeleter> decoded(raw);
    const QSize size(libheif.heif_image_get_width(raw, heif_channel_R),
                     libheif.heif_image_get_height(raw, heif_channel_R));
    if (size.isEmpty() || !decodesWhole(size))
        return {};
    const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha};
    Planes planes;
    planes.count = alpha ? 4 : 3;
    for (int c = 0; c < planes.count; ++c) {
        planes.data[c] = libheif.heif_image_get_plane_readonly(raw, channels[c], &planes.stride[c]);
        if (!planes.data[c] || libheif.heif_image_get_bits_per_pixel(raw, channels[c]) != 8
            || libheif.heif_image_get_width(raw, channels[c]) != size.width()
            || libheif.heif_image_get_height(raw, channels[c]) != size.height())
            return {};
    }
    int factor = 1;
    while (factor < 8 && !needed.isEmpty() && size.width() / (factor * 2) >= needed.width()
           && size.height() / (factor * 2) >= needed.height())
        factor *= 2;
    const QSize reduced((size.width() + factor - 1) / factor, (size.height() + factor - 1) / factor);
    QImage image(reduced,
                 !alpha ? QImage::Format_RGB32
                     : libheif.heif_image_handle_is_premultiplied_alpha(handle)
                     ? QImage::Format_ARGB32_Premultiplied
                     : QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    if (factor == 1)
        interleave(planes, image);
    else
        interleaveReduced(planes, size, factor, image);
    image.setColorSpace(declaredColourSpace(handle, raw, primary));
    return image;
}

// The smallest thumbnail that is at least `needed` on both sides and has the
// picture's proportions (to a pixel of its own), whose structure checks.
Handle thumbnailFor(const OpenedHeif &opened, QSize needed)
{
    const heif_image_handle *primary = opened.primary.get();
    const QSize natural(libheif.heif_image_handle_get_width(primary),
                        libheif.heif_image_handle_get_height(primary));
    const int count = libheif.heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0 || count > 64)
        return nullptr;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    libheif.heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    Handle best;
    for (heif_item_id id : ids) {
        const HeifItem *item = opened.container.item(id);
        if (!item || !checkCoded(opened.container, *item, nullptr))
            continue;
        heif_image_handle *handle = nullptr;
        if (libheif.heif_image_handle_get_thumbnail(primary, id, &handle).code != heif_error_Ok || !handle)
            continue;
        Handle thumbnail(handle);
        const QSize size(libheif.heif_image_handle_get_width(handle),
                         libheif.heif_image_handle_get_height(handle));
        const bool covers = size.width() >= needed.width() && size.height() >= needed.height();
        const double expectedWidth = double(natural.width()) * size.height() / natural.height();
        const bool proportional = std::abs(expectedWidth - size.width()) <= 1.0;
        if (!covers || !proportional || !decodesWhole(size))
            continue;
        if (!best || size.width() < libheif.heif_image_handle_get_width(best.get()))
            best = std::move(thumbnail);
    }
    return best;
}

} // namespace

bool isHeifFile(QByteArrayView leading)
{
    return isHeifSignature(leading);
}

std::optional<HeifHeader> readHeifHeader(const QString &path, PictureError *error)
{
    // Unbuffered: the structure is read in a few exact pieces, each after a
    // seek that would throw a buffer away.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        fails(error, PictureError::Unreadable);
        return std::nullopt;
    }
    return readHeifHeader(file, path, error);
}

std::optional<HeifHeader> readHeifHeader(QFile &file, const QString &path, PictureError *error)
{
    try {
        // The size as libheif gives it, upright, worked out from the checked
        // structure: a turn by an odd number of quarters swaps the sides. Only
        // a crop (rare: phones write none) needs libheif, whose reading of the
        // file costs as much as decoding a slot's thumbnail.
        const std::optional<HeifContainer> container = readHeifContainer(file);
        const HeifItem *primary = container ? container->item(container->primary) : nullptr;
        if (!primary) {
            fails(error, PictureError::Unreadable);
            return std::nullopt;
        }
        if (!checkStructure(file, *container, *primary, error))
            return std::nullopt;
        if (!primary->cropped) {
            const QSize size =
                primary->quarterTurns % 2 ? primary->storedSize.transposed() : primary->storedSize;
            if (!decodesWhole(size)) {
                fails(error, PictureError::TooLarge);
                return std::nullopt;
            }
            if (error)
                *error = PictureError::None;
            return HeifHeader{size, formatOf(*container, *primary)};
        }
        const std::optional<OpenedHeif> opened = openHeif(path, error);
        if (!opened)
            return std::nullopt;
        const heif_image_handle *handle = opened->primary.get();
        return HeifHeader{
            QSize(libheif.heif_image_handle_get_width(handle), libheif.heif_image_handle_get_height(handle)),
            opened->format};
    } catch (...) {
        // libheif's C interface lets an allocation failure through on a
        // damaged length.
        fails(error, PictureError::Unreadable);
        return std::nullopt;
    }
}

QImage decodeHeif(const QString &path, QSize needed, PictureError *error)
{
    try {
        std::optional<OpenedHeif> opened = openHeif(path, error);
        if (!opened)
            return {};
        QImage image;
        if (!needed.isEmpty()) {
            if (Handle thumbnail = thumbnailFor(*opened, needed))
                image = decodeHandle(thumbnail.get(), opened->primary.get(), needed);
        }
        if (image.isNull()) {
            // The tiles of a grid are decoded side by side on every core.
            libheif.heif_context_set_max_decoding_threads(opened->context.get(),
                                                          std::max(1, QThread::idealThreadCount()));
            image = decodeHandle(opened->primary.get(), nullptr, needed);
        }
        if (image.isNull())
            fails(error, PictureError::Unreadable);
        return image;
    } catch (...) {
        fails(error, PictureError::Unreadable);
        return {};
    }
}

} // namespace rumika
