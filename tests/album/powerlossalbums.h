#pragma once

#include "album/album.h"
#include "album/albumfile.h"
#include "album/albumstore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace rumika::test {

// An album of the power-loss check as an open must give it back: its text and
// each slot's picture file, empty for a slot without one. The pictures are small
// PNG and JPEG files that decode, from under one disk block of 4096 bytes to
// several, so that an open reads them as it reads photos.
struct PowerLossAlbum
{
    AlbumFileData text;
    std::array<QByteArray, SlotCount> pictures;
};

// One save the check cuts short: the album that stands before it, if any, and
// the album it writes over it.
struct SaveShape
{
    std::optional<PowerLossAlbum> before;
    // The album before is a text file of the earlier three-slot layout with its
    // pictures beside it, as an earlier program left it, not one this program saved.
    bool beforeEarlierLayout = false;
    PowerLossAlbum after;
};

const QString PowerLossAlbumName = QStringLiteral("夏の旅行 2024");

// The shapes every run checks by name; "random-SEED" names a random pair of
// albums of any size, for the long run.
QStringList fixedSaveShapes();
std::optional<SaveShape> saveShape(const QString &name);

// Puts the album that stands before the save into the data folder: saved by the
// store, or written as an earlier program would have. Then puts the album to save
// into the model and the work folder, as the user would have made it. False when
// either fails.
bool prepareSave(const SaveShape &shape, AlbumStore &store, Album &model, const QString &dataFolder,
                 const QString &workFolder);

} // namespace rumika::test
