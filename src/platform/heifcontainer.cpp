/*
 * Reads the box layout of a HEIF or AVIF file so its pictures can be found and read.
 * readHeifContainer walks the top-level boxes: ftyp must come first and name a HEIF brand, and
 * then the meta box body is read whole, within a size cap. That body is parsed into items that
 * carry ids, types, extents, references, sizes and turns, with itemIndex mapping each id to its
 * position. ByteReader reads big-endian fields whose failure sticks until checked, and forEachBox
 * walks sibling boxes. After the read, isInFile checks an item's extents against the file or the
 * idat box, and readHeifItem reads those extents and joins them.
 */
#include "platform/heifcontainer.h"

#include <QFile>
#include <QHash>

namespace rumika {

namespace {

// A meta box describes items, it does not hold pixels: a phone's is a few
// kilobytes, one of a thousand tiles some tens. Anything larger is not read.
constexpr qint64 MaxMetaBytes = 16 * 1024 * 1024;

// Big-endian numbers and strings read from a span of bytes. Reading past the
// end sets `failed` and gives zeros, so a parser checks once at the end.
class ByteReader
{
public:
    explicit ByteReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    quint64 number(int size)
    {
        // A size of 0 reads nothing and gives 0 without failing, so the absent fields of an iloc
        // box read as zero. A failed read also moves to the end, which makes every later read fail
        // too.
        if (size < 0 || size > 8 || m_at + size > m_bytes.size()) {
            m_failed = true;
            m_at = m_bytes.size();
            return 0;
        }
        quint64 value = 0;
        // Each byte is shifted in from the left, so the bytes 01 02 read as 0x0102.
        for (int i = 0; i < size; ++i)
            value = value << 8 | uchar(m_bytes[m_at + i]);
        m_at += size;
        return value;
    }
    quint32 u8() { return quint32(number(1)); }
    quint32 u16() { return quint32(number(2)); }
    quint32 u32() { return quint32(number(4)); }
    // Four letters, as a view into the span: a walk over a thousand boxes
    // allocates nothing for their types.
    QByteArrayView fourcc()
    {
        if (m_at + 4 > m_bytes.size()) {
            m_failed = true;
            m_at = m_bytes.size();
            return {};
        }
        const QByteArrayView code = m_bytes.sliced(m_at, 4);
        m_at += 4;
        return code;
    }
    // A string ended by a zero byte, or by the end of the span.
    QByteArray string()
    {
        qsizetype end = m_at;
        while (end < m_bytes.size() && m_bytes[end] != '\0')
            ++end;
        // No zero byte before the end takes the rest of the span; this never sets the failure
        // flag.
        const QByteArray text = m_bytes.sliced(m_at, end - m_at).toByteArray();
        m_at = std::min(end + 1, m_bytes.size());
        return text;
    }
    qsizetype left() const { return m_bytes.size() - m_at; }
    bool failed() const { return m_failed; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_failed = false;
};

// Calls `visit` with the type, the body and the body's offset in `span` of
// every box that `span` holds, in order. False when a box overruns the span
// or its header makes no sense; `visit` returning false stops the walk with
// false as well.
template <typename Visit> bool forEachBox(QByteArrayView span, const Visit &visit)
{
    qsizetype at = 0;
    while (at < span.size()) {
        // Fewer than 8 bytes cannot hold a box header, so bytes left over after the last box fail
        // the walk.
        if (span.size() - at < 8)
            return false;
        ByteReader header(span.sliced(at));
        quint64 size = header.u32();
        const QByteArrayView type = header.fourcc();
        qsizetype headerSize = 8;
        // A size of 1 means a 64-bit size follows and the header is 16 bytes long; 0 means the box
        // runs to the end of the span.
        if (size == 1) {
            size = header.number(8);
            headerSize = 16;
        } else if (size == 0) {
            size = quint64(span.size() - at);
        }
        // A size below the header's own, such as 4, would leave a body of negative length.
        if (header.failed() || size < quint64(headerSize) || size > quint64(span.size() - at))
            return false;
        // The offset passed to visit counts from the start of span, not from the start of the
        // file.
        if (!visit(type, span.sliced(at + headerSize, qsizetype(size) - headerSize), at + headerSize))
            return false;
        at += qsizetype(size);
    }
    return true;
}

bool isHeifBrand(QByteArrayView brand)
{
    for (const char *heif : {"mif1", "mif2", "heic", "heix", "heim", "heis", "avif"}) {
        if (brand == QByteArrayView(heif))
            return true;
    }
    return false;
}

// The items of an "iinf" box.
bool readItemInfos(QByteArrayView body, QList<HeifItem> &items)
{
    ByteReader reader(body);
    const quint32 version = reader.u8();
    reader.number(3);                    // flags
    // The count's width depends on the version: 2 bytes for version 0, 4 otherwise.
    reader.number(version == 0 ? 2 : 4); // entry count: the boxes that follow say it again
    if (reader.failed())
        return false;
    // The bytes already read (6 or 8) are cut off, so that only the infe boxes remain to walk.
    return forEachBox(body.sliced(body.size() - reader.left()),
                      [&](QByteArrayView type, QByteArrayView entry, qsizetype) {
                          if (type != "infe")
                              return true;
                          ByteReader infe(entry);
                          const quint32 infeVersion = infe.u8();
                          infe.number(3);
                          // Versions 0 and 1 name no item type; they describe no picture.
                          if (infeVersion < 2)
                              return !infe.failed();
                          HeifItem item;
                          // Version 2 carries a 16-bit item id and version 3 a 32-bit one.
                          item.id = infeVersion == 2 ? infe.u16() : infe.u32();
                          infe.u16(); // protection index
                          item.type = infe.fourcc().toByteArray();
                          infe.string(); // name
                          // Only "mime" items carry a content type, stored after the name.
                          if (item.type == "mime")
                              item.contentType = infe.string();
                          if (infe.failed())
                              return false;
                          items.append(item);
                          return true;
                      });
}

struct Location
{
    int constructionMethod = 0;
    QList<HeifExtent> extents;
};

// The item locations of an "iloc" box.
bool readLocations(QByteArrayView body, QHash<quint32, Location> &locations)
{
    ByteReader reader(body);
    const quint32 version = reader.u8();
    reader.number(3);
    const quint32 sizes = reader.u8();
    // Two sizes are packed in one byte: 0x44 gives 4-byte offsets and 4-byte lengths.
    const int offsetSize = int(sizes >> 4);
    const int lengthSize = int(sizes & 0xF);
    const quint32 moreSizes = reader.u8();
    const int baseOffsetSize = int(moreSizes >> 4);
    // Only versions 1 and 2 carry an index size; in version 0 that nibble is not read.
    const int indexSize = (version == 1 || version == 2) ? int(moreSizes & 0xF) : 0;
    for (int size : {offsetSize, lengthSize, baseOffsetSize, indexSize}) {
        if (size != 0 && size != 4 && size != 8)
            return false;
    }
    if (version > 2)
        return false;
    const quint32 count = version < 2 ? reader.u16() : reader.u32();
    // The loop stops at the first failed read, and the check on the return reports it.
    for (quint32 i = 0; i < count && !reader.failed(); ++i) {
        const quint32 id = version < 2 ? reader.u16() : reader.u32();
        Location location;
        if (version == 1 || version == 2)
            location.constructionMethod = int(reader.u16() & 0xF);
        reader.u16(); // data reference: 0, this file
        const quint64 base = reader.number(baseOffsetSize);
        const quint32 extentCount = reader.u16();
        for (quint32 e = 0; e < extentCount && !reader.failed(); ++e) {
            reader.number(indexSize);
            const quint64 offset = reader.number(offsetSize);
            const quint64 length = reader.number(lengthSize);
            // Beyond any file: refused here, so no sum below overflows.
            if (base > quint64(1) << 50 || offset > quint64(1) << 50 || length > quint64(1) << 50)
                return false;
            location.extents.append({qint64(base + offset), qint64(length)});
        }
        // A repeated item id replaces its earlier location.
        locations.insert(id, location);
    }
    return !reader.failed();
}

// The references of an "iref" box, added to the items they start from.
bool readReferences(QByteArrayView body, QList<HeifItem> &items, const QHash<quint32, qsizetype> &index)
{
    ByteReader reader(body);
    const quint32 version = reader.u8();
    reader.number(3);
    if (reader.failed())
        return false;
    // Version 0 uses 16-bit item ids and version 1 uses 32-bit ones, for the source and for every
    // target.
    const int idSize = version == 0 ? 2 : 4;
    // The 4 bytes of version and flags are skipped; each child box's type is the kind of
    // reference.
    return forEachBox(body.sliced(4), [&](QByteArrayView type, QByteArrayView reference, qsizetype) {
        ByteReader refs(reference);
        const quint32 from = quint32(refs.number(idSize));
        const quint32 count = refs.u16();
        QList<quint32> to;
        for (quint32 i = 0; i < count && !refs.failed(); ++i)
            to.append(quint32(refs.number(idSize)));
        if (refs.failed())
            return false;
        const auto it = index.constFind(from);
        // A reference from an item that iinf did not list is passed over.
        if (it == index.cend())
            return true;
        HeifItem &item = items[*it];
        // Reference types other than these four are ignored.
        if (type == "dimg")
            item.derivedFrom += to;
        else if (type == "thmb")
            item.thumbnailOf += to;
        else if (type == "cdsc")
            item.describes += to;
        else if (type == "auxl")
            item.auxiliaryOf += to;
        return true;
    });
}

// The sizes and turns (ispe, irot, clap) of an "iprp" box's properties, given
// to the items the "ipma" box associates them with.
bool readProperties(QByteArrayView body, QList<HeifItem> &items, const QHash<quint32, qsizetype> &index)
{
    QList<QByteArrayView> types;
    QList<QByteArrayView> bodies;
    QList<std::pair<quint32, QList<int>>> associations;
    // ipco properties and ipma associations are gathered during the walk and applied only after
    // it, so the order of the two boxes does not matter.
    const bool walked = forEachBox(body, [&](QByteArrayView type, QByteArrayView box, qsizetype) {
        if (type == "ipco") {
            return forEachBox(box, [&](QByteArrayView propertyType, QByteArrayView property, qsizetype) {
                types.append(propertyType);
                bodies.append(property);
                return true;
            });
        }
        if (type != "ipma")
            return true;
        ByteReader reader(box);
        const quint32 version = reader.u8();
        const quint32 flags = quint32(reader.number(3));
        const quint32 count = reader.u32();
        for (quint32 i = 0; i < count && !reader.failed(); ++i) {
            const quint32 id = version < 1 ? reader.u16() : reader.u32();
            const quint32 n = reader.u8();
            QList<int> indices;
            for (quint32 k = 0; k < n && !reader.failed(); ++k)
                indices.append((flags & 1) ? int(reader.u16() & 0x7FFF) : int(reader.u8() & 0x7F));
            associations.append({id, indices});
        }
        return !reader.failed();
    });
    if (!walked)
        return false;
    // Associations for ids that iinf did not list are skipped.
    for (const auto &[id, indices] : associations) {
        const auto it = index.constFind(id);
        if (it == index.cend())
            continue;
        for (int i : indices) {
            // Index 0 means "no property"; indices count from 1.
            if (i < 1 || i > types.size())
                continue;
            HeifItem &item = items[*it];
            if (types.at(i - 1) == "irot") {
                ByteReader irot(bodies.at(i - 1));
                // Only the low two bits are kept, giving 0 to 3.
                item.quarterTurns = int(irot.u8() & 3);
                if (irot.failed())
                    return false;
                continue;
            }
            // The crop rectangle is not read; only the fact that the item has one is recorded.
            if (types.at(i - 1) == "clap")
                item.cropped = true;
            if (types.at(i - 1) != "ispe")
                continue;
            ByteReader ispe(bodies.at(i - 1));
            ispe.number(4); // version and flags
            const quint32 width = ispe.u32();
            const quint32 height = ispe.u32();
            // A width or height above INT_MAX is refused, since QSize holds ints.
            if (ispe.failed() || width > quint32(INT_MAX) || height > quint32(INT_MAX))
                return false;
            item.storedSize = QSize(int(width), int(height));
        }
    }
    return true;
}

// The parts of the meta box's body that say what the file holds.
bool readMeta(QByteArrayView body, qint64 bodyOffset, HeifContainer &container)
{
    // The index is filled below, once every item is known.
    QHash<quint32, qsizetype> &index = container.itemIndex;
    ByteReader fullBox(body);
    fullBox.number(4); // version and flags
    if (fullBox.failed())
        return false;
    const QByteArrayView boxes = body.sliced(4);
    QHash<quint32, Location> locations;
    QByteArrayView references;
    QByteArrayView properties;
    bool pictures = false;
    const bool walked = forEachBox(boxes, [&](QByteArrayView type, QByteArrayView box, qsizetype at) {
        if (type == "hdlr") {
            ByteReader hdlr(box);
            // The handler type follows 8 bytes: 4 of version and flags, then 4 pre-defined.
            hdlr.number(8); // version, flags, pre-defined
            pictures = hdlr.fourcc() == "pict";
            return !hdlr.failed();
        }
        if (type == "pitm") {
            ByteReader pitm(box);
            const quint32 version = pitm.u8();
            pitm.number(3);
            // Version 0 carries a 16-bit primary item id, later versions a 32-bit one.
            container.primary = version == 0 ? pitm.u16() : pitm.u32();
            return !pitm.failed();
        }
        if (type == "iinf")
            return readItemInfos(box, container.items);
        if (type == "iloc")
            return readLocations(box, locations);
        if (type == "idat") {
            // at counts from boxes, which starts 4 bytes into the body. An idat body at 200 in a
            // meta body at file offset 1000 therefore starts at 1204.
            container.idat = {bodyOffset + 4 + at, box.size()};
            return true;
        }
        // iref and iprp are only kept here and are read after the walk, because both need the
        // items of iinf, which may come later.
        if (type == "iref")
            references = box;
        else if (type == "iprp")
            properties = box;
        return true;
    });
    // A meta box whose handler is not "pict" describes no pictures.
    if (!walked || !pictures)
        return false;
    // A repeated item id leaves the index pointing at its last occurrence.
    for (qsizetype i = 0; i < container.items.size(); ++i) {
        HeifItem &item = container.items[i];
        index.insert(item.id, i);
        const auto location = locations.constFind(item.id);
        if (location != locations.cend()) {
            // Method 2 takes bytes from another item: no picture writer uses
            // it, and such an item is treated as having no bytes at all.
            if (location->constructionMethod > 1)
                item.extents = {{-1, 0}};
            else
                item.extents = location->extents;
            // Method 1 means the extents count from the start of the idat box rather than from the
            // start of the file.
            item.inIdat = location->constructionMethod == 1;
        }
    }
    // A null view means that box was absent, which is allowed.
    return (references.isNull() || readReferences(references, container.items, index))
        && (properties.isNull() || readProperties(properties, container.items, index));
}

} // namespace

const HeifItem *HeifContainer::item(quint32 id) const
{
    const auto it = itemIndex.constFind(id);
    // The pointer refers into items and must not outlive a change to that list.
    return it == itemIndex.cend() ? nullptr : &items.at(*it);
}

bool HeifContainer::isInFile(const HeifItem &item) const
{
    // Extents of an idat item are bounded by the idat box, all others by the file.
    const qint64 limit = item.inIdat ? idat.length : fileSize;
    // An item with no iloc entry has no extents and counts as not in the file.
    if (item.extents.isEmpty())
        return false;
    for (const HeifExtent &extent : item.extents) {
        // Comparing the length with limit - offset cannot overflow the way offset + length could.
        // The {-1, 0} extent given to method-2 items fails here through its negative offset.
        if (extent.offset < 0 || extent.offset > limit || extent.length > limit - extent.offset)
            return false;
    }
    return true;
}

bool isHeifSignature(QByteArrayView leading)
{
    // The leading bytes must start an ftyp box; the major brand sits at bytes 8 to 11.
    if (leading.size() < 12 || leading.sliced(4, 4) != QByteArrayView("ftyp"))
        return false;
    if (isHeifBrand(leading.sliced(8, 4)))
        return true;
    ByteReader reader(leading);
    const qsizetype boxSize = qsizetype(reader.u32());
    // Compatible brands start at byte 16, after size, type, major brand and minor version. The
    // loop is bounded by the box and by the bytes at hand, so a 24-byte box checks offsets 16 and
    // 20.
    for (qsizetype at = 16; at + 4 <= std::min(boxSize, leading.size()); at += 4) {
        if (isHeifBrand(leading.sliced(at, 4)))
            return true;
    }
    return false;
}

std::optional<HeifContainer> readHeifContainer(QIODevice &file)
{
    HeifContainer container;
    container.fileSize = file.size();
    bool haveMeta = false;
    qint64 at = 0;
    // The walk ends at the meta box; the boxes after it are not read.
    while (!haveMeta && at + 8 <= container.fileSize) {
        if (!file.seek(at))
            return std::nullopt;
        // 16 bytes cover a large-size header. Near the end of the file a shorter read fails only
        // if the header needs the missing bytes.
        const QByteArray headerBytes = file.read(16);
        ByteReader header(headerBytes);
        quint64 size = header.u32();
        const QByteArrayView type = header.fourcc();
        qint64 headerSize = 8;
        if (size == 1) {
            size = header.number(8);
            headerSize = 16;
        } else if (size == 0) {
            size = quint64(container.fileSize - at);
        }
        if (header.failed() || size < quint64(headerSize) || size > quint64(container.fileSize - at))
            return std::nullopt;
        // The file type box comes first; it names the kind of file.
        if (at == 0 && type != "ftyp")
            return std::nullopt;
        // Only ftyp and meta are read; other boxes, such as the picture data, are skipped by their
        // size.
        if (type == "ftyp" || type == "meta") {
            // The cap on size applies to the ftyp box as well as to meta.
            if (size > quint64(MaxMetaBytes))
                return std::nullopt;
            if (!file.seek(at + headerSize))
                return std::nullopt;
            const QByteArray body = file.read(qint64(size) - headerSize);
            if (body.size() != qint64(size) - headerSize)
                return std::nullopt;
            if (type == "ftyp") {
                ByteReader ftyp(body);
                container.majorBrand = ftyp.fourcc().toByteArray();
                ftyp.u32(); // minor version
                // Brands are taken 4 bytes at a time; 1 to 3 trailing bytes are ignored.
                while (ftyp.left() >= 4)
                    container.compatibleBrands.append(ftyp.fourcc().toByteArray());
                if (ftyp.failed())
                    return std::nullopt;
                bool heif = isHeifBrand(container.majorBrand);
                for (const QByteArray &brand : std::as_const(container.compatibleBrands))
                    heif = heif || isHeifBrand(brand);
                if (!heif)
                    return std::nullopt;
            } else {
                // The body's file offset lets readMeta place idat in the file.
                if (!readMeta(body, at + headerSize, container))
                    return std::nullopt;
                haveMeta = true;
            }
        }
        at += qint64(size);
    }
    if (!haveMeta)
        return std::nullopt;
    return container;
}

std::optional<HeifContainer> readHeifContainer(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readHeifContainer(file);
}

QByteArray readHeifItem(QIODevice &file, const HeifContainer &container, const HeifItem &item,
                        qint64 maxBytes)
{
    if (!container.isInFile(item))
        return {};
    // Idat extents are relative to the idat body, whose file offset is added at the seek.
    const qint64 base = item.inIdat ? container.idat.offset : 0;
    const qint64 limit = item.inIdat ? container.idat.length : container.fileSize;
    qint64 total = 0;
    for (const HeifExtent &extent : item.extents) {
        // A length of 0 reaches to the end of the file (or of the idat box).
        total += extent.length == 0 ? limit - extent.offset : extent.length;
        if (total > maxBytes)
            return {};
    }
    QByteArray bytes;
    bytes.reserve(total);
    for (const HeifExtent &extent : item.extents) {
        const qint64 length = extent.length == 0 ? limit - extent.offset : extent.length;
        if (!file.seek(base + extent.offset))
            return {};
        const QByteArray part = file.read(length);
        // A short read, as at a truncated file, gives an empty result rather than partial bytes.
        if (part.size() != length)
            return {};
        bytes += part;
    }
    return bytes;
}

} // namespace rumika
