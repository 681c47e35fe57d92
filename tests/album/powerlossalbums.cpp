#include "powerlossalbums.h"

#include "album/workfiles.h"
#include "crashalbums.h"
#include "platform/textcodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <random>
#include <vector>

namespace rumika::test {

namespace {

// The albums every run checks. Texts come from the kill test's series, so they
// hold the same mix of Japanese, half-width kana and commas.
struct FixedShape
{
    const char *name;
    bool hasBefore;
    bool earlierLayout;
    QList<int> beforeSlots; // slots with a picture
    QList<int> afterSlots;
    bool sameText; // only pictures change: the journal's hash is that of the text on disk
};

const FixedShape FixedShapes[] = {
    {"first save", false, false, {}, {0, 1, 4, 29}, false},
    {"overwrite", true, false, {0, 2, 5}, {0, 2, 3, 5}, false},
    {"pictures removed", true, false, {0, 1, 2, 3, 4, 5}, {1, 4}, false},
    {"pictures only", true, false, {0, 1}, {0, 1, 2}, true},
    {"earlier layout", true, true, {0, 1, 2}, {0, 3}, false},
};
const quint64 FixedSeed = 20240917;

quint64 mix(quint64 x)
{
    // splitmix64, so that near seeds give unrelated pictures.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A picture of coloured cells: one-pixel cells make a file of several blocks,
// larger ones a file of a few hundred bytes.
QByteArray pictureFile(quint64 seed)
{
    std::mt19937_64 random(seed);
    const QSize size(16 + int(random() % 112), 12 + int(random() % 84));
    const int cell = 1 + int(random() % 6);
    const int columns = (size.width() + cell - 1) / cell;
    std::vector<QRgb> colours(size_t(columns * ((size.height() + cell - 1) / cell)));
    for (QRgb &colour : colours)
        colour = QRgb(random()) | 0xFF000000u;
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = colours[size_t((y / cell) * columns + x / cell)];
    }
    // The resolution goes into the file; left alone it is the screen's, which
    // differs between programs.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, random() % 3 ? "png" : "jpg");
    return bytes;
}

PowerLossAlbum makeAlbum(quint64 seed, int number, const std::array<bool, SlotCount> &hasPicture)
{
    PowerLossAlbum album;
    album.text = crashAlbum(seed, number).text;
    for (int s = 0; s < SlotCount; ++s) {
        if (hasPicture[s])
            album.pictures[s] = pictureFile(mix(mix(seed * 1000003u + quint64(number)) + quint64(s)));
    }
    return album;
}

std::array<bool, SlotCount> slotsOf(const QList<int> &filled)
{
    std::array<bool, SlotCount> hasPicture{};
    for (const int s : filled)
        hasPicture[s] = true;
    return hasPicture;
}

// An album of the earlier layout holds three slots: comments, no titles. What an
// open gives back of it is that, and nothing in the other slots.
void keepEarlierLayout(PowerLossAlbum &album)
{
    album.text.titles.fill(QString());
    for (int s = 3; s < SlotCount; ++s) {
        album.text.comments[s].clear();
        album.pictures[s].clear();
    }
}

QByteArray earlierLayoutFile(const AlbumFileData &text)
{
    QStringList lines = {text.fontSize, text.fontName};
    for (int s = 0; s < 3; ++s)
        lines += albumescape::commentBlockLines(text.comments[s]);
    return cp932::encodeLines(lines);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The album as the user would leave it before saving: texts and font in the
// model, each picture as its work picture.
bool applyAlbum(const PowerLossAlbum &album, Album &model, const QString &workFolder)
{
    const QImage shown(1, 1, QImage::Format_RGB32);
    model.setFontSize(album.text.fontSize.toInt());
    model.setFontName(album.text.fontName);
    for (int s = 0; s < SlotCount; ++s) {
        model.setSlotTitle(s, album.text.titles[s]);
        model.setComment(s, album.text.comments[s]);
        const QString work = workPicturePath(workFolder, s);
        if (album.pictures[s].isEmpty()) {
            QFile::remove(work);
            model.clearPicture(s);
        } else {
            if (!writeBytes(work, album.pictures[s]))
                return false;
            model.setPicture(s, shown, shown.size());
        }
    }
    return true;
}

} // namespace

QStringList fixedSaveShapes()
{
    QStringList names;
    for (const FixedShape &shape : FixedShapes)
        names.append(QString::fromLatin1(shape.name));
    return names;
}

std::optional<SaveShape> saveShape(const QString &name)
{
    SaveShape shape;
    if (name.startsWith(QLatin1String("random-"))) {
        bool ok = false;
        const quint64 seed = name.mid(7).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        // One in five a first save, one in five over an album of the earlier
        // layout; the kill test's series gives the slots, and now and then
        // the same text twice.
        const int kind = int(mix(seed) % 5);
        if (kind > 0)
            shape.before = makeAlbum(seed, 1, crashAlbum(seed, 1).hasPicture);
        shape.beforeEarlierLayout = kind == 1;
        shape.after = makeAlbum(seed, 2, crashAlbum(seed, 2).hasPicture);
    } else {
        const FixedShape *fixed = nullptr;
        for (const FixedShape &candidate : FixedShapes) {
            if (name == QLatin1String(candidate.name))
                fixed = &candidate;
        }
        if (!fixed)
            return std::nullopt;
        if (fixed->hasBefore)
            shape.before = makeAlbum(FixedSeed, 1, slotsOf(fixed->beforeSlots));
        shape.beforeEarlierLayout = fixed->earlierLayout;
        shape.after = makeAlbum(FixedSeed, 2, slotsOf(fixed->afterSlots));
        if (fixed->sameText)
            shape.after.text = shape.before->text;
    }
    if (shape.before && shape.beforeEarlierLayout)
        keepEarlierLayout(*shape.before);
    return shape;
}

bool prepareSave(const SaveShape &shape, AlbumStore &store, Album &model, const QString &dataFolder,
                 const QString &workFolder)
{
    if (shape.before && shape.beforeEarlierLayout) {
        const QString name = model.name();
        if (!writeBytes(dataFolder + name, earlierLayoutFile(shape.before->text)))
            return false;
        const QString folder = store.albumFilesFolder(name);
        for (int s = 0; s < SlotCount; ++s) {
            if (!shape.before->pictures[s].isEmpty()
                && !(QDir().mkpath(folder)
                     && writeBytes(folder + '/' + slotFileName(s), shape.before->pictures[s])))
                return false;
        }
    } else if (shape.before) {
        if (!applyAlbum(*shape.before, model, workFolder)
            || store.save().outcome != SaveReport::Outcome::Saved)
            return false;
    }
    return applyAlbum(shape.after, model, workFolder);
}

} // namespace rumika::test
