#pragma once

#include "album/album.h"
#include "album/albumfile.h"

#include <QByteArray>
#include <array>
#include <optional>

namespace rumika::test {

// One album of the kill test, made from a seed and its number alone, so the
// saving child and the checking test build the very same album. Texts mix
// Japanese, half-width kana, both kinds of comma and several comment lines;
// pictures are byte blobs of very different sizes (the save copies them byte
// for byte and never decodes them).
struct CrashAlbum
{
    AlbumFileData text;
    std::array<bool, SlotCount> hasPicture{};
    quint64 seed = 0;
    int number = 0;
};

CrashAlbum crashAlbum(quint64 seed, int number);
// The picture bytes of a slot that has one.
QByteArray crashPicture(const CrashAlbum &album, int slot);
// Puts the album into the model as the user would before a save: texts, font,
// and for each slot with a picture its bytes as the work picture. False when a
// work picture cannot be written.
bool applyCrashAlbum(const CrashAlbum &album, Album &model, const QString &workFolder);

// A line to the test that runs this program as a child, on standard output.
// Once the test is gone the pipe is closed, and the next line ends the child
// (SIGPIPE, or exit status 3), so a child left behind does not save for ever.
void say(const QByteArray &line);

} // namespace rumika::test
