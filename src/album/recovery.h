#pragma once

#include "album/album.h"
#include "album/albumfile.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace rumika {

class Album;

// A copy of the open album kept beside its work pictures while it holds edits
// that are not saved (page titles are never saved, so they count too). It lets
// those edits outlive the program being killed, crashing, losing power, or a
// session end whose save failed; an ordinary end removes it, so one found at
// start is the mark of an end that was not.
struct RecoveryCopy
{
    QString folder;      // the folder of the work pictures it names
    QString name;        // the album's name, empty for an album never named
    QDateTime when;      // when it was written
    QList<int> pictures; // the slots that had a picture, whose work pictures lie in `folder`
    // For each slot of `pictures`, the name in `folder` of the picture as it was
    // when the copy was written (empty in a copy written without them).
    std::array<QString, SlotCount> keptPictures;
    AlbumFileData data; // font and slot texts, as the album file holds them
    std::array<QString, 10> pageTitles;
};

// The copy's file in a work pictures' folder.
extern const QString RecoveryFileName;

// Writes the album's copy into the folder, replacing the last one whole. The
// copy keeps the work pictures as they are now, through a second name of each
// ("kept-…"): a picture dropped, exchanged or removed later gets a new file (the
// work files are replaced, never rewritten), so the kept one is still the one
// the copy's texts went with.
bool writeRecoveryCopy(const QString &folder, const Album &album, const QDateTime &when);
// The copy in the folder; nothing when there is none or it cannot be read.
std::optional<RecoveryCopy> readRecoveryCopy(const QString &folder);
// Moves the copy's pictures into the work pictures of `workFolder`, named by
// their slots. A kept picture that is gone leaves the slot's work picture as it
// is (a copy in another folder brings that one over).
void takeRecoveredPictures(const RecoveryCopy &copy, const QString &workFolder);
// Removes the copy and the pictures it kept.
void removeRecoveryCopy(const QString &folder);
// Puts the copy's texts, page titles, font and name back into the album; the
// pictures are the caller's, since showing them needs the screen's size.
void restoreRecoveredTexts(const RecoveryCopy &copy, Album &album);

} // namespace rumika
