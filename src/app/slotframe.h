#pragma once

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRectF>

#include <QMimeData>

namespace rumika {

class SlotPicture;

// A slot's frame on its page sheet, with the slot's picture inside it. It shows
// the placeholder while the slot is empty and tells the main window what the
// mouse, the keys and drops do; what follows from that is the main window's
// business. Tab reaches it; while it has the focus it wears a frame in the
// desktop's highlight colour.
class SlotFrame : public QFrame
{
    Q_OBJECT
public:
    SlotFrame(int slot, QWidget *parent = nullptr);

    // What the keys (and a screen reader's actions) ask for: the slot menu at
    // the slot, the picture full screen.
    void requestMenu();
    void requestOpen();
    bool showsFocusFrame() const;

    int slot() const { return m_slot; }
    // The picture, placed at `placeMm` inside the frame's inner area.
    void showPicture(const QImage &image, const QRectF &placeMm);
    void showEmpty(const QImage &placeholder);
    // A picture the program cannot show: a quiet frame at `placeMm` that says
    // so in `note`.
    void showUnreadable(const QString &note, const QRectF &placeMm);
    bool showsPicture() const;
    SlotPicture *picture() const { return m_picture; }
    QWidget *inner() const { return m_inner; }

    // The mime type of a picture dragged from one slot to another. It carries the
    // source slot's number and the running program the drag comes from: another
    // ルミカ on the same desktop offers the same type, and its slot numbers mean
    // nothing here.
    static const QString SlotMimeType;
    // This running program's mark on its slot drags, made once per process.
    static QByteArray programId();
    static QMimeData *dragData(int slot, const QByteArray &program = programId());
    // The slot of a drag from this program's own slots; -1 for any other drag, a
    // slot picture from another program included.
    static int draggedSlot(const QMimeData *data);

Q_SIGNALS:
    // A mouse button went down on the frame; onPicture says it was over the picture.
    void pressed(int slot, Qt::MouseButton button, bool onPicture, const QPoint &globalPos);
    void pictureDoubleClicked(int slot);
    // The left button went down on the picture (or a filled frame) and the mouse
    // moved far enough: the caller runs the drag.
    void dragStarted(int slot);
    // Files dropped from the file manager or any other program.
    void filesDropped(int slot, const QMimeData *data);
    // A picture of this program's own slot `source` dropped on `target`.
    void slotDropped(int target, int source);
    // The Menu key or Shift+F10: the slot menu, shown at globalPos.
    void menuRequested(int slot, const QPoint &globalPos);
    // Enter on a frame showing a picture.
    void openRequested(int slot);
    // Delete on a frame showing a picture.
    void deleteRequested(int slot);
    // Ctrl+Shift+Down (step 1) or Ctrl+Shift+Up (step -1): the exchange with the
    // next or the previous slot.
    void moveRequested(int slot, int step);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool overPicture(const QPoint &pos) const;
    bool accepts(const QMimeData *data) const;

    int m_slot;
    QWidget *m_inner;
    SlotPicture *m_picture;
    QWidget *m_focusFrame;
    // The Menu key opened the menu already; the context-menu event the window
    // system makes of the same key press opens nothing more.
    bool m_menuKeyPressed = false;
    QPoint m_pressPos;
    bool m_dragArmed = false;
};

// The picture inside a slot frame: the decoded copy, drawn into its place.
class SlotPicture : public QWidget
{
    Q_OBJECT
public:
    explicit SlotPicture(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    // Said in the quiet frame drawn while there is no image.
    void setNote(const QString &note);
    QString note() const { return m_note; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QString m_note;
};

} // namespace rumika
