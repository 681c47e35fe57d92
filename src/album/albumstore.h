#pragma once

#include "album/album.h"
#include "album/albumfile.h"
#include "pictures/picturefile.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <future>
#include <memory>

namespace rumika {

class Album;
class AlbumEditor;
class PictureLoading;

// The name check of a save: a name holding any of \ / : , ; * ? < > | or a
// double quote is turned whole into full-width characters (the backslash into
// "￥", the blank into U+3000, half-width katakana into full-width ones).
bool albumNameNeedsWidening(const QString &name);
QString widenAlbumName(const QString &name);

// What a save did. A save that failed leaves the album marked as edited and
// the album on disk as it was.
struct SaveReport
{
    enum class Outcome { Saved, Failed };
    Outcome outcome = Outcome::Failed;
    QString name; // the album's name as saved, widened where it had to be
    // Saved, with characters the album file cannot hold written as "?".
    bool charactersReplaced = false;
};

// What an open did.
struct LoadReport
{
    enum class Outcome { NotFound, Loaded };
    Outcome outcome = Outcome::NotFound;
    QString name;
    // Loaded as far as it could be read: part of the text could not be read.
    bool damaged = false;
    // Slots holding a picture this program cannot show: kept as they are.
    QList<int> unreadableSlots;
};

// Saving, opening and deleting albums in the data folder: the album text file
// named like the album, and beside it the folder name + ".files" with one file
// per slot picture. It works on the album model and the work pictures, asks
// nothing and says nothing: each save and open returns a report, which the
// window turns into its messages.
// What the album file holds of the album: its font and its slots' texts.
AlbumFileData fileDataOf(const Album &album);

class AlbumStore
{
public:
    struct Context
    {
        Album *album = nullptr;
        // The album's owner, whose history an opened album starts anew.
        AlbumEditor *editor = nullptr;
        // Decodes an opened album's pictures behind the window.
        PictureLoading *loading = nullptr;
        QString dataFolder; // with a trailing separator
        QString workFolder; // where the work pictures are
        bool fixedAlbumMode = false;
    };

    explicit AlbumStore(const Context &context);
    ~AlbumStore();
    AlbumStore(const AlbumStore &) = delete;
    AlbumStore &operator=(const AlbumStore &) = delete;

    // The name a save writes the album under. Outside the one-album mode a name
    // holding characters a file name cannot (see albumNameNeedsWidening) is
    // widened first, and the album takes the widened name.
    QString settleName();
    // Whether saving under the name replaces an album the user is to be asked
    // about first: outside the one-album mode, one that exists.
    bool savingReplaces(const QString &name) const;

    // Writes the album under its settled name, replacing what stands there. A
    // save never destroys the album it replaces: pictures are copied first, the
    // text file is replaced whole, and a save cut short by a crash is finished
    // or undone at the next open. A failure leaves the album marked as edited.
    SaveReport save();
    // Reads the album named like the album's name into the model. The text,
    // the work pictures and the slots' picture sizes (from the headers) are
    // there when it returns, so the album saves, prints and exports whole at
    // once; the pixels follow behind the window (PictureLoading). A picture
    // that cannot be shown stays in its slot, marked as such
    // (Album::setUnreadablePicture), and its stored file is never touched;
    // those the header shows are in the report, those found while decoding are
    // told by the loading.
    LoadReport load();
    // Reads the headers of the stored pictures of the album `name` on a
    // thread of its own, while the window is being built beside it; the next
    // load() of that album takes them from there. Nothing is read while a save
    // of the album waits to be finished: load() finishes it first.
    void readHeadersAhead(const QString &name);
    // The pictures of the last load, for a caller that must wait for them.
    PictureLoading &loading() { return *m_context.loading; }
    // Removes an album's text file, then its picture folder. False when the
    // text could not be removed: the album is then still there, whole. Pictures
    // that will not go are passed over (without its text they are no album).
    bool remove(const QString &name) const;

    QString albumFile(const QString &name) const;
    QString albumFilesFolder(const QString &name) const;
    bool exists(const QString &name) const;

    // Finishes or undoes a save that was cut short (by a crash or a pulled plug)
    // so that the album is wholly the old one or wholly the new one.
    void recoverInterruptedSave(const QString &name) const;

private:
    // What load() reads of a stored picture before it takes it.
    struct StoredHeader
    {
        bool isFile = false;
        std::optional<PictureInfo> info;
    };
    using StoredHeaders = std::array<StoredHeader, SlotCount>;
    static StoredHeader readStoredHeader(const QString &path);

    Context m_context;
    QString m_headersAheadName;
    // Empty when a save was waiting to be finished.
    std::future<std::optional<StoredHeaders>> m_headersAhead;
};

} // namespace rumika
