#pragma once

#include "album/recovery.h"

#include <QObject>
#include <QString>
#include <optional>

class QTimer;

namespace rumika {

class AlbumEditor;
class Prompts;
class SessionPrompts;
class WorkFolderLock;

// The copy of the open album's unsaved edits beside its work pictures: kept up
// to date within a second of an edit, offered back at the next start after an
// end that was not ordinary (a kill, a crash, a power loss, a session end whose
// save failed), and removed by an ordinary end. Every copy any earlier program
// left is kept until the user has decided on it.
class RecoveryKeeper : public QObject
{
    Q_OBJECT
public:
    struct Context
    {
        AlbumEditor *editor = nullptr;
        QString pictureFolder; // this program's work pictures
        QString workFolder;    // where the private folders of other programs lie
        WorkFolderLock *lock = nullptr;
        // The start's questions; a session that ends meanwhile decides nothing.
        SessionPrompts *prompts = nullptr;
        QString fixedAlbumName; // the one album of the one-album mode, or empty
        QString caption;        // the questions' title
    };

    RecoveryKeeper(const Context &context, QObject *parent = nullptr);

    // At start: offers every copy left behind, newest first, one after the
    // other. はい takes that copy (its pictures come into this program's work
    // folder) and returns it; the rest wait for the next start. いいえ throws a
    // copy away after a second, plain question; キャンセル, Esc or the close
    // box keep it for the next start.
    std::optional<RecoveryCopy> offerCopies();
    // Puts a taken copy's texts and pictures into the album, as unsaved edits.
    void restore(const RecoveryCopy &copy);

    // From now on the copy follows the album's edits; a copy that cannot be
    // written is told once through `notices`, which take no keys.
    void startKeeping(Prompts &notices);
    void stop();
    // Writes the copy now, telling a failure once.
    void keepTelling();
    // Removes the copy and the pictures it kept: the edits were saved or given up.
    void remove();

private:
    void keepNow();
    void moveOwnCopyAside();
    bool discardConfirmed();

    Context m_context;
    Prompts *m_notices = nullptr;
    QTimer *m_timer = nullptr;
    bool m_failureTold = false;
};

} // namespace rumika
