#pragma once

#include "album/albumeditor.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QMenu;
class QMimeData;
class QWidget;

namespace rumika {

class Album;
class Launcher;
class Prompts;

// What the user does to slots with the mouse: dropping files, moving pictures
// between slots, and the slot menu's commands (load, delete, full screen, hand
// off). What belongs to the window is here: menus, drags, questions and
// messages; the changes themselves go through the album's owner.
class SlotActions : public QObject
{
    Q_OBJECT
public:
    struct Context
    {
        Album *album = nullptr;
        // The album's owner, through which every change goes.
        AlbumEditor *editor = nullptr;
        Prompts *prompts = nullptr;
        Launcher *launcher = nullptr;
        QWidget *window = nullptr; // parent of menus and views
        QString workFolder;        // the work pictures
        QString handOffFolder;     // where the sibling program looks
        QString programFolder;
        std::function<QString()> caption; // the main window's caption
        // Waits until every work picture is there (an album opened from
        // another disk is copied behind the window).
        std::function<void()> workPicturesReady;
    };

    explicit SlotActions(const Context &context, QObject *parent = nullptr);

    // The slot a mouse button last went down on; menu commands and drags act on it.
    int currentSlot() const { return m_currentSlot; }
    void setCurrentSlot(int slot) { m_currentSlot = slot; }

    // Imports the first local file of a drop from the desktop into the slot.
    void importDroppedFile(int slot, const QMimeData *data);
    // Imports a file into the slot; the comment takes the date taken (dropped
    // files) or the file's date (menu). False when the file could not be read.
    bool importFile(int slot, const QString &path, ImportComment comment);
    // Exchanges the contents of the current slot and the target, files included.
    // False when nothing was exchanged.
    bool swapSlots(int target);

    // The slot menu for the current slot, as it is shown at the mouse pointer.
    void openMenu(const QPoint &globalPos);
    void loadFromDialog(int slot);
    void deletePicture(int slot);
    void showFullScreen(int slot);
    void handOffPicture(int slot);
    // Runs the drag of the current slot's picture until the button is released.
    void startDrag(int slot);

    static const QString PictureFilter;

private:
    void workPicturesReady();
    void tellImportFailed();
    void tell(const QString &text);

    Context m_context;
    int m_currentSlot = 0;
};

} // namespace rumika
