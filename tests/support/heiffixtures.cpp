/*
 * Builds HEIF and AVIF files byte by byte for tests. Each picture is coded by libheif's encoder
 * and read back with the program's own container reader, which takes out its coded bytes and
 * property boxes. They are then put into a file built here, which can hold a grid of tiles, a
 * thumbnail, an EXIF or XMP item, colour boxes, and turn and mirror properties. Property boxes are
 * shared among items by index. The meta box is built twice: the first time only to learn its size,
 * so that the second can hold the items' offsets into mdat. turnedByOrientation gives the picture
 * a test should expect after an EXIF orientation is applied.
 */
#include "heiffixtures.h"

#include "platform/heifcontainer.h"

#include <QBuffer>
#include <QTransform>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <tuple>

namespace rumika::test {

namespace {

QByteArray u8(int value)
{
    return QByteArray(1, char(value));
}
// Box fields are big-endian; u16 takes a quint32 and keeps only its low 16 bits.
QByteArray u16(quint32 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian<quint16>(quint16(value), bytes.data());
    return bytes;
}
QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(value, bytes.data());
    return bytes;
}

// A fixture that cannot be built ends the test at once, with the reason.
[[noreturn]] void broken(const char *what)
{
    qFatal("heif fixture: %s", what);
}

// The child boxes of a span, as whole boxes keyed by type (the first of each).
QList<std::pair<QByteArray, QByteArray>> childBoxes(const QByteArray &span)
{
    QList<std::pair<QByteArray, QByteArray>> boxes;
    qsizetype at = 0;
    while (at + 8 <= span.size()) {
        const quint32 size = qFromBigEndian<quint32>(span.constData() + at);
        // A header that is too small or runs past the end stops the walk, so a truncated span
        // yields only the boxes before it and nothing is read out of bounds.
        if (size < 8 || at + size > span.size())
            break;
        boxes.append({span.mid(at + 4, 4), span.mid(at, size)});
        at += size;
    }
    return boxes;
}

// bodyOffset skips the header: 8 for a plain box, 12 for a full box such as meta, whose version
// and flags follow the type. An absent box gives an empty array, so nested calls on a missing box
// also give empty.
QByteArray child(const QByteArray &span, const char *type, int bodyOffset = 8)
{
    for (const auto &[boxType, box] : childBoxes(span)) {
        if (boxType == type)
            return box.mid(bodyOffset);
    }
    return {};
}

// One picture coded by libheif's encoder, taken apart: its decoder
// configuration box, its colour description box (YCbCr matrix and range,
// which the decoder needs for each coded picture), and its coded bytes.
struct Coded
{
    QByteArray itemType;
    QByteArray config;
    QByteArray colr;
    QByteArray clap; // the crop of a picture coded larger than it is
    QByteArray data;
    QSize size; // coded, before the crop
};

// The writer callback for libheif: it appends each chunk to the QByteArray passed as userdata and
// reports success every time.
heif_error writeToBuffer(heif_context *, const void *data, size_t size, void *userdata)
{
    static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

Coded encode(const QImage &picture, bool av1, int quality)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_image *image = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
            .code
        != heif_error_Ok)
        broken("no image");
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are copied one at a time because the plane's stride may be wider than three bytes per
    // pixel times the width.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);

    const std::unique_ptr<heif_context, void (*)(heif_context *)> context(heif_context_alloc(),
                                                                          heif_context_free);
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), av1 ? heif_compression_AV1 : heif_compression_HEVC,
                                            &encoder)
            .code
        != heif_error_Ok)
        broken("no encoder");
    heif_encoder_set_lossy_quality(encoder, quality);
    heif_encoding_options *options = heif_encoding_options_alloc();
    // Full-range BT.601 YCbCr, written down, and no wrapping grid.
    heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    options->output_nclx_profile = nclx;
    options->macOS_compatibility_workaround = 0;
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    const heif_error encoded = heif_context_encode_image(context.get(), image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_encoder_release(encoder);
    heif_image_release(image);
    if (encoded.code != heif_error_Ok)
        broken(encoded.message);

    QByteArray file;
    // The coded file is read back from memory with readHeifContainer, so its item and boxes come
    // out as the program's own reader finds them.
    heif_writer writer{1, writeToBuffer};
    heif_context_write(context.get(), &writer, &file);

    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<HeifContainer> container = readHeifContainer(buffer);
    if (!container)
        broken("unreadable coded file");
    const HeifItem *item = container->item(container->primary);
    // A picture that the encoder split into a grid has a primary item of another type, and such a
    // picture cannot be taken apart here.
    if (!item || (item->type != "hvc1" && item->type != "av01"))
        broken("the encoder wrapped the picture: give sides of multiples of 64");

    Coded coded;
    coded.itemType = item->type;
    coded.data = readHeifItem(buffer, *container, *item, 1 << 30);
    // The picture's size stays unless an ispe box gives the coded size, which is larger than the
    // picture when a clap crop is present.
    coded.size = picture.size();
    const QByteArray meta = child(file, "meta", 12);
    const QByteArray ipco = child(child(meta, "iprp"), "ipco");
    // Only the nclx colr box is kept: bytes 8 to 11 of a colr box hold its colour type. ispe is a
    // full box, so its width and height sit at bytes 12 and 16.
    for (const auto &[type, box] : childBoxes(ipco)) {
        if (type == "hvcC" || type == "av1C")
            coded.config = box;
        else if (type == "colr" && box.mid(8, 4) == "nclx")
            coded.colr = box;
        else if (type == "clap")
            coded.clap = box;
        else if (type == "ispe")
            coded.size = QSize(int(qFromBigEndian<quint32>(box.constData() + 12)),
                               int(qFromBigEndian<quint32>(box.constData() + 16)));
    }
    if (coded.config.isEmpty() || coded.colr.isEmpty())
        broken("no configuration or colour box");
    return coded;
}

QByteArray exifBlock(int orientation, const QString &dateTimeOriginal)
{
    Exiv2::ExifData exif;
    if (orientation > 0)
        exif["Exif.Image.Orientation"] = uint16_t(orientation);
    if (!dateTimeOriginal.isEmpty())
        exif["Exif.Photo.DateTimeOriginal"] = dateTimeOriginal.toStdString();
    Exiv2::Blob blob;
    // Big-endian TIFF data. heifFile adds no Exif item when neither tag is given, so a block with
    // no tags is not used there.
    Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, exif);
    // As phones store it: the offset of the TIFF header after an "Exif" mark.
    return u32(6) + QByteArray("Exif\0\0", 6)
        + QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size()));
}

// The container's turn for an EXIF orientation: a turn anticlockwise (irot),
// then a mirror (imir, whose mode 0 swaps top and bottom and 1 left and right,
// as HEIF's second edition and libheif have it).
struct Turn
{
    int anticlockwise = 0; // quarter turns
    // -1 means no imir box is written.
    int mirrorMode = -1;
};

// Worked case: 6, which turnedByOrientation shows as a quarter turn clockwise, becomes three
// anticlockwise quarter turns. 7 is three turns, then a top-to-bottom mirror. 1 and any value
// outside 2 to 8 give no turn and no mirror.
Turn turnFor(int orientation)
{
    switch (orientation) {
    case 2:
        return {0, 1};
    case 3:
        return {2, -1};
    case 4:
        return {0, 0};
    case 5:
        return {1, 0};
    case 6:
        return {3, -1};
    case 7:
        return {3, 0};
    case 8:
        return {1, -1};
    default:
        return {};
    }
}

// One item of the file being built. inIdat puts its data in the meta box's idat instead of in
// mdat. hidden sets infe flag 1 so that readers do not show the item on its own, which is used for
// tiles and metadata.
struct Item
{
    quint32 id = 0;
    QByteArray type;
    QByteArray data;
    bool inIdat = false;
    bool hidden = false;
    QList<quint16> properties; // 1-based, 0x8000 when essential
};

} // namespace

// The size covers the 8-byte header: a 4-byte body makes a 12-byte box.
QByteArray isoBox(const char *type, const QByteArray &body)
{
    return u32(quint32(8 + body.size())) + QByteArray(type, 4) + body;
}

// A version byte, then the low three bytes of flags, as a full box's header holds them.
QByteArray isoFullBox(const char *type, int version, quint32 flags, const QByteArray &body)
{
    return isoBox(type, u8(version) + u32(flags).mid(1) + body);
}

QImage turnedByOrientation(const QImage &stored, int orientation)
{
    // As EXIF defines them: a mirror (left and right) or a flip (top and
    // bottom) first, then a quarter turn clockwise.
    const bool mirror = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
    const bool flip = orientation == 3 || orientation == 4 || orientation == 5 || orientation == 8;
    const bool quarter = orientation >= 5 && orientation <= 8;
    // mirrored(horizontal, vertical). For 8 the picture is mirrored both ways, which is a half
    // turn, and the quarter turn clockwise then makes it a quarter turn anticlockwise overall.
    const QImage image = stored.mirrored(mirror, flip);
    return quarter ? image.transformed(QTransform().rotate(90)) : image;
}

QByteArray heifFile(const HeifRecipe &recipe)
{
    QList<QByteArray> properties;
    // An identical box is stored once and its index is reused, so tiles sharing one configuration
    // point at the same ipco entry. The third box, marked essential, gives 0x8003.
    const auto property = [&properties](const QByteArray &box, bool essential = false) {
        qsizetype index = properties.indexOf(box);
        if (index < 0) {
            properties.append(box);
            index = properties.size() - 1;
        }
        return quint16((essential ? 0x8000 : 0) | (index + 1));
    };
    const auto ispe = [](QSize size) {
        return isoFullBox("ispe", 0, 0, u32(quint32(size.width())) + u32(quint32(size.height())));
    };
    const Turn turn = turnFor(recipe.turn);
    // irot is listed before imir so that a reader turns first and mirrors second, as turnFor's
    // table assumes.
    const auto turnProperties = [&] {
        QList<quint16> turnIndices;
        if (turn.anticlockwise)
            turnIndices.append(property(isoBox("irot", u8(turn.anticlockwise)), true));
        if (turn.mirrorMode >= 0)
            turnIndices.append(property(isoBox("imir", u8(turn.mirrorMode)), true));
        return turnIndices;
    };
    // The declared colours replace the coded picture's own description, keeping
    // its matrix and range.
    const auto colourProperties = [&](const Coded &coded) {
        QList<quint16> colours;
        if (!recipe.iccProfile.isEmpty())
            colours.append(property(isoBox("colr", QByteArray("prof") + recipe.iccProfile)));
        // The coded picture's nclx box is copied whole, and only when nclxPrimaries is nonzero are
        // its primaries and transfer fields overwritten, at bytes 12 and 14. The matrix and
        // full-range flag stay as coded.
        QByteArray nclx = coded.colr;
        if (recipe.nclxPrimaries) {
            nclx.replace(12, 2, u16(quint32(recipe.nclxPrimaries)));
            nclx.replace(14, 2, u16(quint32(recipe.nclxTransfer)));
        }
        colours.append(property(nclx));
        return colours;
    };

    QList<Item> items;
    QList<std::tuple<QByteArray, quint32, QList<quint32>>> references;
    const bool grid = !recipe.tileSize.isEmpty();
    // Item ids: primary 1, thumbnail 2, Exif 3, XMP 4, tiles from 10 up.
    const quint32 primaryId = 1;
    if (!grid) {
        const Coded coded = encode(recipe.picture, recipe.av1, recipe.quality);
        Item item{primaryId, coded.itemType, coded.data, false, false, {}};
        item.properties = {property(coded.config, true), property(ispe(coded.size))};
        item.properties += colourProperties(coded);
        if (!coded.clap.isEmpty())
            item.properties.append(property(coded.clap, true));
        item.properties += turnProperties();
        items.append(item);
    } else {
        // Rounds up: a 200-wide picture in 64-wide tiles gives 4 columns, and the last one reaches
        // past the picture's edge.
        const int columns = (recipe.picture.width() + recipe.tileSize.width() - 1) / recipe.tileSize.width();
        const int rows = (recipe.picture.height() + recipe.tileSize.height() - 1) / recipe.tileSize.height();
        Item gridItem{primaryId, "grid", {}, true, false, {}};
        // The grid body: version and flags 0, which keep the output sizes at 16 bits, then rows
        // minus one and columns minus one, then gridSize as the output size, which may be smaller
        // than the tiles cover.
        gridItem.data = u8(0) + u8(0) + u8(rows - 1) + u8(columns - 1) + u16(quint32(recipe.gridSize.width()))
            + u16(quint32(recipe.gridSize.height()));
        QList<quint32> tiles;
        QList<Item> tileItems;
        QList<quint16> gridColours;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // With oneCodedTile, every cell after the first refers back to the first tile's
                // id, so one coded picture fills the whole grid.
                if (recipe.oneCodedTile && !tileItems.isEmpty()) {
                    tiles.append(tileItems.first().id);
                    continue;
                }
                const QImage tile = recipe.picture.copy(
                    QRect(QPoint(column * recipe.tileSize.width(), row * recipe.tileSize.height()),
                          recipe.tileSize));
                const Coded coded = encode(tile, recipe.av1, recipe.quality);
                if (!coded.clap.isEmpty())
                    broken("tiles must be coded at their size: give sides of multiples of 64");
                // tiles.size() equals the number of tiles coded so far here, so the ids run 10,
                // 11, and so on.
                const quint32 id = quint32(10 + tiles.size());
                // Tiles carry only their own coded colr. The declared colours (ICC profile,
                // changed nclx) go on the grid item, taken from the first tile's coding.
                Item item{id, coded.itemType, coded.data, false, true, {}};
                item.properties = {property(coded.config, true), property(ispe(coded.size)),
                                   property(coded.colr)};
                tileItems.append(item);
                tiles.append(id);
                if (gridColours.isEmpty())
                    gridColours = colourProperties(coded);
            }
        }
        // The grid's ispe is the output size, not a tile's. The grid item is placed before its
        // tiles, and dimg lists the tiles row by row.
        gridItem.properties = {property(ispe(recipe.gridSize))};
        gridItem.properties += gridColours;
        gridItem.properties += turnProperties();
        items.append(gridItem);
        items += tileItems;
        references.append({"dimg", primaryId, tiles});
    }
    if (!recipe.thumbnail.isNull()) {
        const Coded coded = encode(recipe.thumbnail, recipe.av1, recipe.quality);
        Item item{2, coded.itemType, coded.data, false, false, {}};
        item.properties = {property(coded.config, true), property(ispe(coded.size))};
        item.properties += colourProperties(coded);
        if (!coded.clap.isEmpty())
            item.properties.append(property(coded.clap, true));
        item.properties += turnProperties();
        items.append(item);
        // The thumbnail points at the primary through thmb, and metadata items point at it through
        // cdsc.
        references.append({"thmb", 2, {primaryId}});
    }
    if (recipe.exifOrientation > 0 || !recipe.dateTimeOriginal.isEmpty()) {
        items.append(
            {3, "Exif", exifBlock(recipe.exifOrientation, recipe.dateTimeOriginal), false, true, {}});
        references.append({"cdsc", 3, {primaryId}});
    }
    if (!recipe.xmp.isEmpty()) {
        items.append({4, "mime", recipe.xmp, false, true, {}});
        references.append({"cdsc", 4, {primaryId}});
    }

    // The meta box, with the items' places in the file once its own size is known.
    const QByteArray brand = recipe.av1 ? "avif" : "heic";
    // Major brand, minor version 0, then the compatible brands.
    const QByteArray ftyp = isoBox("ftyp", brand + u32(0) + "mif1" + brand + "miaf");
    const auto meta = [&](quint32 mdatStart) {
        QByteArray iinf = u16(quint32(items.size()));
        QByteArray ipma = u32(quint32(items.size()));
        QByteArray iloc = u8(0x44) + u8(0) + u16(quint32(items.size()));
        QByteArray idat;
        quint32 offset = mdatStart;
        for (const Item &item : items) {
            // infe version 2 holds the id, a protection index of 0, the item type and an empty
            // name. XMP also gets its content type.
            QByteArray infe = u16(item.id) + u16(0) + item.type + u8(0);
            if (item.type == "mime")
                infe += QByteArray("application/rdf+xml") + u8(0);
            iinf += isoFullBox("infe", 2, item.hidden ? 1 : 0, infe);
            ipma += u16(item.id) + u8(int(item.properties.size()));
            for (quint16 index : item.properties)
                ipma += u16(index);
            // Items in idat get offsets counted from the start of idat. The others get file
            // offsets that start at mdatStart and grow by each item's length, in list order.
            const quint32 at = item.inIdat ? quint32(idat.size()) : offset;
            // Each iloc entry gives a construction method (1 for idat, 0 for the file), a data
            // reference index of 0, and a single extent.
            iloc += u16(item.id) + u16(item.inIdat ? 1 : 0) + u16(0) + u16(1) + u32(at)
                + u32(quint32(item.data.size()));
            if (item.inIdat)
                idat += item.data;
            else
                offset += quint32(item.data.size());
        }
        QByteArray iref;
        for (const auto &[type, from, to] : references) {
            QByteArray body = u16(from) + u16(quint32(to.size()));
            for (quint32 id : to)
                body += u16(id);
            iref += isoBox(type.constData(), body);
        }
        QByteArray ipco;
        for (const QByteArray &box : properties)
            ipco += box;
        QByteArray body = isoFullBox("hdlr", 0, 0, u32(0) + "pict" + QByteArray(12, '\0') + u8(0))
            + isoFullBox("pitm", 0, 0, u16(primaryId)) + isoFullBox("iinf", 0, 0, iinf)
            + isoFullBox("iref", 0, 0, iref)
            + isoBox("iprp", isoBox("ipco", ipco) + isoFullBox("ipma", 0, 1, ipma));
        if (!idat.isEmpty())
            body += isoBox("idat", idat);
        body += isoFullBox("iloc", 1, 0, iloc);
        return isoFullBox("meta", 0, 0, body);
    };
    // The first pass uses a zero start. Every field is fixed width, so the meta box has the same
    // size whatever offsets it holds. With a 28-byte ftyp and a 500-byte meta, the first mdat item
    // begins at 536, after mdat's own 8-byte header.
    const QByteArray sizing = meta(0);
    const quint32 mdatStart = quint32(ftyp.size() + sizing.size() + 8);
    QByteArray mdat;
    // mdat takes the items' data in the same order in which meta gave them their offsets.
    for (const Item &item : items) {
        if (!item.inIdat)
            mdat += item.data;
    }
    return ftyp + meta(mdatStart) + isoBox("mdat", mdat);
}

} // namespace rumika::test
