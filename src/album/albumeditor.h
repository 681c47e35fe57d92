#pragma once

#include "album/album.h"

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <map>
#include <memory>

namespace rumika {

class KeptPicture;

// The album's text boxes that typing changes.
enum class TextField { SlotTitle, Comment, PageTitle };

// Where the comment of an imported picture comes from: the time the photo was
// taken (a drop), or the file's date (the slot menu's 読込).
enum class ImportComment { DateTaken, FileDate };

// What an import did, for the window to say.
struct ImportReport
{
    enum class Outcome {
        Imported,   // the slot holds the picture
        Unreadable, // not a picture this program reads: the slot's picture was taken away
        TooLarge,   // a picture beyond what the program decodes: the same
        NotCopied,  // the work folder took no copy (a full disk): the slot is as it was
    };
    Outcome outcome = Outcome::Unreadable;
};

// The one owner of the open album and its work pictures: every change a user
// makes goes through it as a step of the album's history, which Ctrl+Z takes
// back and Ctrl+Y does again. It applies the rules of the edited flag in one
// place, does the file steps that a change needs in the work folder, and says
// nothing: results come back as data. The window keeps only what is its own
// (menus, drags, prompts) and shows what the album signals.
//
// The pictures an undo or redo may need again are second names of work
// pictures ("undo-…") in the work folder, which cost no space; they go when
// the history lets their steps go, and with the work pictures.
class AlbumEditor : public QObject
{
    Q_OBJECT
public:
    AlbumEditor(Album &album, const QString &workFolder, QObject *parent = nullptr);
    ~AlbumEditor() override;

    Album &album() { return m_album; }
    const Album &album() const { return m_album; }
    QString workFolder() const { return m_workFolder; }
    QUndoStack &history() { return m_history; }

    // The screen's device pixel ratio, at which pictures are decoded for slots.
    void setDevicePixelRatio(qreal ratio) { m_devicePixelRatio = ratio; }
    qreal devicePixelRatio() const { return m_devicePixelRatio; }

    // Puts a picture file into the slot: a byte copy becomes the slot's work
    // picture, the comment the date the commented is taken from. A file that
    // is no picture this program reads takes the slot's picture away, as a
    // step of its own (its title and comment stay).
    ImportReport importPicture(int slot, const QString &path, ImportComment comment);
    // Takes the slot's picture away (title and comment stay), after the user's
    // yes; nothing for a slot without a picture.
    void deletePicture(int slot);
    // Exchanges two slots' pictures, titles and comments, work pictures
    // included. False when the files could not be exchanged: nothing changed.
    bool exchangeSlots(int a, int b);

    // Typing: each text box's changes are one step until endTyping() (the
    // focus left the box) or another change comes.
    void typeSlotTitle(int slot, const QString &title);
    void typeComment(int slot, const QString &comment);
    void typePageTitle(int page, const QString &title);
    void endTyping();

    // Takes the last step back, or does the last step taken back again; each
    // is an edit of the album.
    void undo();
    void redo();

    void setFontName(const QString &name);
    void setFontSize(int points);

    // A new, empty album: every picture, title and comment goes, and the
    // history starts anew.
    void newAlbum();
    // After an album was opened or restored: the history starts anew.
    void startNewHistory();

    // How many steps the history holds at least.
    static constexpr int HistorySteps = 100;

    // The file a step keeps of a work picture, shared by the steps that need
    // it; used by the steps themselves.
    std::shared_ptr<KeptPicture> keep(int slot);
    // Makes `kept` the slot's work picture (none: nothing to do).
    bool putBack(int slot, const std::shared_ptr<KeptPicture> &kept);
    // The slot's picture decoded again from its work picture: for a step that
    // lost its pixels (taken while the album was still opening), a restored
    // recovery copy, a file another program rewrote. One that cannot be shown
    // is marked so; a slot without a work picture is left as it is.
    void decodeAgain(int slot);

private:
    // A step of typing into a box, unless the text is what the album has.
    void type(TextField field, int index, const QString &text);

    Album &m_album;
    QString m_workFolder;
    qreal m_devicePixelRatio = 1.0;
    QUndoStack m_history;
    bool m_typingEnded = true;
    // Every kept picture by name, while any step holds it.
    std::map<QString, std::weak_ptr<KeptPicture>> m_kept;
};

// A work picture kept under a second name for the history; removed when the
// last step that holds it goes.
class KeptPicture
{
public:
    KeptPicture(QString path)
        : m_path(std::move(path))
    {
    }
    ~KeptPicture();
    KeptPicture(const KeptPicture &) = delete;
    KeptPicture &operator=(const KeptPicture &) = delete;
    QString path() const { return m_path; }

private:
    QString m_path;
};

// The text the comment of a dropped photo gets: the time the camera recorded,
// or "" when the file has none.
QString dateTakenText(const QString &path);
// A file's last-modified date and time as comment text.
QString fileDateText(const QString &path);

} // namespace rumika
