#include "pictures/bmpdecoder.h"

#include "pictures/picturefile.h"

#include <QColorSpace>

#include <array>
#include <bit>
#include <vector>

namespace rumika {

namespace {

enum class Coding { Palette, Rle8, Rle4, Bgr, Fields };

// What the headers say, checked to be something the decoder takes.
struct Layout
{
    qint64 width = 0;
    qint64 height = 0;
    bool topDown = false;
    int bits = 0;
    Coding coding = Coding::Palette;
    std::array<quint32, 4> masks{}; // red, green, blue, alpha
    qint64 pixelsAt = 0;
    qint64 paletteAt = 0;
    int paletteEntries = 0;
    int entrySize = 4;
    qint64 codedSize = 0; // run-length data, 0 when the header does not say
    qint64 profileAt = 0;
    qint64 profileSize = 0;
};

quint32 littleEndian(QByteArrayView bytes, qint64 at, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | uchar(bytes.at(at + i));
    return value;
}

// A field must be one run of bits inside the pixel, apart from the others; an
// empty field reads as 0.
bool fieldsAreSound(const std::array<quint32, 4> &masks, int bits)
{
    const quint64 pixel = bits == 32 ? 0xFFFFFFFFu : (quint64(1) << bits) - 1;
    quint32 seen = 0;
    for (const quint32 mask : masks) {
        if (mask == 0)
            continue;
        const quint64 run = quint64(mask) >> std::countr_zero(mask);
        if ((run & (run + 1)) != 0 || (mask & ~pixel) != 0 || (mask & seen) != 0)
            return false;
        seen |= mask;
    }
    return true;
}

std::optional<Layout> readLayout(QByteArrayView bytes)
{
    if (bytes.size() < 18 || bytes.at(0) != 'B' || bytes.at(1) != 'M')
        return std::nullopt;
    Layout layout;
    layout.pixelsAt = littleEndian(bytes, 10, 4);
    const quint32 headerSize = littleEndian(bytes, 14, 4);
    const bool core = headerSize == 12;
    const bool os2 = headerSize == 16 || headerSize == 64;
    const bool windows =
        headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
    if ((!core && !os2 && !windows) || bytes.size() < 14 + qint64(headerSize))
        return std::nullopt;

    quint32 compression = 0;
    quint32 coloursUsed = 0;
    if (core) {
        layout.width = littleEndian(bytes, 18, 2);
        layout.height = littleEndian(bytes, 20, 2);
        layout.bits = int(littleEndian(bytes, 24, 2));
        layout.entrySize = 3;
    } else {
        layout.width = qint32(littleEndian(bytes, 18, 4));
        layout.height = qint32(littleEndian(bytes, 22, 4));
        layout.bits = int(littleEndian(bytes, 28, 2));
        // The short OS/2 header ends after the bits per pixel: the rest is 0.
        if (headerSize >= 40) {
            compression = littleEndian(bytes, 30, 4);
            layout.codedSize = littleEndian(bytes, 34, 4);
            coloursUsed = littleEndian(bytes, 46, 4);
        }
    }
    if (layout.height < 0) {
        layout.topDown = true;
        layout.height = -layout.height;
    }
    if (layout.width <= 0 || layout.height <= 0)
        return std::nullopt;

    qint64 masksAfterHeader = 0;
    switch (compression) {
    case 0: // none
        switch (layout.bits) {
        case 1:
        case 4:
        case 8:
            layout.coding = Coding::Palette;
            break;
        case 16:
            layout.coding = Coding::Fields;
            layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
            break;
        case 24:
            layout.coding = Coding::Bgr;
            break;
        case 32:
            // The fourth byte is padding, whatever a newer header's alpha mask says.
            layout.coding = Coding::Fields;
            layout.masks = {0xFF0000, 0xFF00, 0xFF, 0};
            break;
        default:
            return std::nullopt;
        }
        break;
    case 1: // RLE8; run-length data is stored from the bottom only
    case 2: // RLE4
        if (layout.topDown || layout.bits != (compression == 1 ? 8 : 4))
            return std::nullopt;
        layout.coding = compression == 1 ? Coding::Rle8 : Coding::Rle4;
        break;
    case 3: // bit fields (in OS/2 headers: Huffman coding)
    case 6: // bit fields with alpha
        if (!windows || (layout.bits != 16 && layout.bits != 32))
            return std::nullopt;
        layout.coding = Coding::Fields;
        if (headerSize == 40) {
            masksAfterHeader = compression == 6 ? 16 : 12;
            if (bytes.size() < 54 + masksAfterHeader)
                return std::nullopt;
        }
        for (int i = 0; i < 3; ++i)
            layout.masks.at(i) = littleEndian(bytes, 54 + 4 * i, 4);
        if (masksAfterHeader == 16 || headerSize >= 56)
            layout.masks.at(3) = littleEndian(bytes, 66, 4);
        if (!fieldsAreSound(layout.masks, layout.bits))
            return std::nullopt;
        break;
    default: // JPEG, PNG, OS/2's 24-bit run-length coding, unknown
        return std::nullopt;
    }

    if (layout.bits <= 8) {
        const int most = 1 << layout.bits;
        layout.paletteEntries = coloursUsed == 0 || coloursUsed > quint32(most) ? most : int(coloursUsed);
        layout.paletteAt = 14 + headerSize + masksAfterHeader;
    }
    // A profile embedded in a version 5 header ("MBED"), placed from the header's start.
    if (headerSize == 124 && littleEndian(bytes, 14 + 56, 4) == 0x4D424544) {
        layout.profileAt = 14 + qint64(littleEndian(bytes, 14 + 112, 4));
        layout.profileSize = littleEndian(bytes, 14 + 116, 4);
    }
    return layout;
}

// One field of a pixel scaled to 0–255, through a table for fields of up to 16
// bits; a wider field is cut to its 16 highest bits first.
class Field
{
public:
    explicit Field(quint32 mask)
    {
        if (mask == 0)
            return;
        m_shift = std::countr_zero(mask);
        int width = std::popcount(mask);
        if (width > 16) {
            m_shift += width - 16;
            width = 16;
        }
        m_mask = (quint32(1) << width) - 1;
        m_table.resize(m_mask + 1);
        for (quint32 v = 0; v <= m_mask; ++v)
            m_table[v] = uchar((quint64(v) * 255 + m_mask / 2) / m_mask);
    }
    bool present() const { return m_mask != 0; }
    int operator()(quint32 pixel) const { return m_mask == 0 ? 0 : m_table[(pixel >> m_shift) & m_mask]; }

private:
    int m_shift = 0;
    quint32 m_mask = 0;
    std::vector<uchar> m_table;
};

void decodeRows(const Layout &layout, QByteArrayView bytes, const std::vector<QRgb> &palette, QImage &image)
{
    const qint64 stride = (layout.width * layout.bits + 31) / 32 * 4;
    const Field red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]), alpha(layout.masks[3]);
    bool anyAlpha = false;
    for (qint64 i = 0; i < layout.height; ++i) {
        const auto *in = reinterpret_cast<const uchar *>(bytes.data() + layout.pixelsAt + stride * i);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(layout.topDown ? i : layout.height - 1 - i)));
        for (qint64 x = 0; x < layout.width; ++x) {
            switch (layout.coding) {
            case Coding::Palette: {
                const qint64 bit = x * layout.bits;
                const int index = (in[bit / 8] >> (8 - layout.bits - bit % 8)) & ((1 << layout.bits) - 1);
                out[x] = palette[size_t(index)];
                break;
            }
            case Coding::Bgr:
                out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                break;
            case Coding::Fields: {
                const quint32 pixel = layout.bits == 16 ? quint32(in[2 * x] | in[2 * x + 1] << 8)
                                                        : quint32(in[4 * x]) | quint32(in[4 * x + 1]) << 8
                        | quint32(in[4 * x + 2]) << 16 | quint32(in[4 * x + 3]) << 24;
                const int a = alpha.present() ? alpha(pixel) : 255;
                anyAlpha = anyAlpha || a > 0;
                out[x] = qRgba(red(pixel), green(pixel), blue(pixel), a);
                break;
            }
            case Coding::Rle8:
            case Coding::Rle4:
                break;
            }
        }
    }
    if (!alpha.present())
        return;
    // Writers that fill an alpha field with 0 throughout mean no transparency
    // at all; browsers show such pictures opaque too.
    if (!anyAlpha) {
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] |= 0xFF000000u;
        }
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
}

// Run-length data: pairs of a count and a palette index (RLE4: two indices
// taking turns), or 0 and an escape: end of line, end of picture, a jump to the
// right and up, or a literal run padded to 2 bytes. Pixels the data never reaches
// stay as the image was filled.
void decodeRuns(const Layout &layout, QByteArrayView bytes, const std::vector<QRgb> &palette, QImage &image)
{
    const bool four = layout.coding == Coding::Rle4;
    qint64 end = bytes.size();
    if (layout.codedSize > 0)
        end = std::min(end, layout.pixelsAt + layout.codedSize);
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    qint64 at = layout.pixelsAt;
    qint64 x = 0;
    qint64 y = 0; // rows from the bottom
    const auto put = [&](int index) {
        if (x < layout.width && y < layout.height)
            reinterpret_cast<QRgb *>(image.scanLine(int(layout.height - 1 - y)))[x] = palette[size_t(index)];
        ++x;
    };
    while (at + 2 <= end && y < layout.height) {
        const int count = data[at];
        const int value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < layout.width; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of picture
            return;
        case 2: // jump
            if (at + 2 > end)
                return;
            x += data[at];
            y += data[at + 1];
            at += 2;
            break;
        default: { // literal run
            const qint64 length = four ? (value + 1) / 2 : value;
            if (at + length > end)
                return;
            for (int i = 0; i < value && x < layout.width; ++i)
                put(four ? (i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 0x0F) : data[at + i]);
            at += (length + 1) / 2 * 2;
            break;
        }
        }
    }
}

} // namespace

std::optional<QSize> bmpSize(QByteArrayView leading)
{
    const std::optional<Layout> layout = readLayout(leading);
    if (!layout || layout->width > std::numeric_limits<int>::max()
        || layout->height > std::numeric_limits<int>::max())
        return std::nullopt;
    return QSize(int(layout->width), int(layout->height));
}

QImage decodeBmp(QByteArrayView bytes)
{
    const std::optional<Layout> layout = readLayout(bytes);
    const std::optional<QSize> size = bmpSize(bytes);
    if (!layout || !size || !decodesWhole(*size) || layout->pixelsAt > bytes.size())
        return {};
    const bool runs = layout->coding == Coding::Rle8 || layout->coding == Coding::Rle4;
    if (!runs) {
        const qint64 stride = (layout->width * layout->bits + 31) / 32 * 4;
        const qint64 last = (layout->width * layout->bits + 7) / 8;
        if (layout->pixelsAt + stride * (layout->height - 1) + last > bytes.size())
            return {};
    }

    // Indices beyond the palette, or beyond the file, show black.
    std::vector<QRgb> palette(256, qRgb(0, 0, 0));
    for (int i = 0; i < layout->paletteEntries; ++i) {
        const qint64 at = layout->paletteAt + qint64(i) * layout->entrySize;
        if (at + 3 > bytes.size())
            break;
        palette[size_t(i)] = qRgb(uchar(bytes.at(at + 2)), uchar(bytes.at(at + 1)), uchar(bytes.at(at)));
    }

    QImage image(*size, layout->masks[3] != 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (runs) {
        image.fill(Qt::white);
        decodeRuns(*layout, bytes, palette, image);
    } else {
        decodeRows(*layout, bytes, palette, image);
    }

    if (layout->profileSize > 0 && layout->profileAt + layout->profileSize <= bytes.size()) {
        const QColorSpace profile =
            QColorSpace::fromIccProfile(bytes.sliced(layout->profileAt, layout->profileSize).toByteArray());
        if (profile.isValid())
            image.setColorSpace(profile);
    }
    return image;
}

} // namespace rumika
