#include "app/slotframe.h"

#include "app/accessibility.h"
#include "pictures/slotgeometry.h"
#include "platform/units.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUuid>

#include <cmath>

namespace rumika {

const QString SlotFrame::SlotMimeType = QStringLiteral("application/x-rumika-slot");

namespace {

// How many device pixels a slot's decoded picture may differ from its place on
// the screen by the rounding of the place's edges: at most one on each side.
constexpr int DeviceRounding = 2;

// The placeholder is drawn at its natural size from the inner top-left corner.
class FrameInner : public QWidget
{
public:
    using QWidget::QWidget;
    QImage placeholder;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (!placeholder.isNull())
            painter.drawImage(QPoint(0, 0), placeholder);
    }
};

// The focused slot's frame, drawn over the picture in the desktop's highlight
// colour: the page is white whatever the desktop's colours, and the picture may
// be of any colour, so the frame is thick and has a white line inside.
class FocusFrame : public QWidget
{
public:
    explicit FocusFrame(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF outer = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        painter.drawRect(outer);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(outer.adjusted(2, 2, -2, -2));
    }
};

} // namespace

SlotFrame::SlotFrame(int slot, QWidget *parent)
    : QFrame(parent)
    , m_slot(slot)
{
    installAccessibleInterfaces();
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(SlotFrameBorderPx);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    m_inner = new FrameInner(this);
    m_inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture = new SlotPicture(m_inner);
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->hide();
    m_focusFrame = new FocusFrame(this);
}

void SlotFrame::requestMenu()
{
    // Below the frame's top left corner, where a menu does not hide the picture's middle.
    Q_EMIT menuRequested(m_slot, mapToGlobal(QPoint(width() / 4, height() / 4)));
}

void SlotFrame::requestOpen()
{
    if (showsPicture())
        Q_EMIT openRequested(m_slot);
}

bool SlotFrame::showsFocusFrame() const
{
    return m_focusFrame->isVisibleTo(this);
}

void SlotFrame::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        m_menuKeyPressed = key == Qt::Key_Menu;
        requestMenu();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        requestOpen();
        return;
    }
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        if (showsPicture())
            Q_EMIT deleteRequested(m_slot);
        return;
    }
    if ((key == Qt::Key_Down || key == Qt::Key_Up)
        && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        Q_EMIT moveRequested(m_slot, key == Qt::Key_Down ? 1 : -1);
        return;
    }
    QFrame::keyPressEvent(event);
}

void SlotFrame::contextMenuEvent(QContextMenuEvent *event)
{
    // The right button opens the menu as it goes down (mousePressEvent); the
    // context-menu event that follows it is left to the window.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_menuKeyPressed) {
        m_menuKeyPressed = false;
        return;
    }
    requestMenu();
}

void SlotFrame::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    m_focusFrame->setGeometry(rect());
    m_focusFrame->raise();
    m_focusFrame->show();
}

void SlotFrame::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    m_focusFrame->hide();
}

void SlotFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_focusFrame->setGeometry(rect());
}

void SlotFrame::showPicture(const QImage &image, const QRectF &placeMm)
{
    m_inner->setGeometry(contentsRect());
    static_cast<FrameInner *>(m_inner)->placeholder = QImage();
    // Hidden while it is moved and sized, so it is drawn once, in its final place.
    m_picture->hide();
    m_picture->setImage(image);
    m_picture->setNote(QString());
    units::setGeometryMm(m_picture, placeMm);
    m_picture->show();
    m_inner->update();
}

void SlotFrame::showUnreadable(const QString &note, const QRectF &placeMm)
{
    showPicture(QImage(), placeMm);
    m_picture->setNote(note);
}

void SlotFrame::showEmpty(const QImage &placeholder)
{
    m_inner->setGeometry(contentsRect());
    m_picture->hide();
    m_picture->setImage(QImage());
    m_picture->setNote(QString());
    static_cast<FrameInner *>(m_inner)->placeholder = placeholder;
    m_inner->update();
}

bool SlotFrame::showsPicture() const
{
    return m_picture->isVisibleTo(const_cast<SlotFrame *>(this));
}

QByteArray SlotFrame::programId()
{
    // Random, so that no other running program, started at the same moment or on
    // another machine showing on the same display, carries the same mark.
    static const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return id;
}

QMimeData *SlotFrame::dragData(int slot, const QByteArray &program)
{
    auto *data = new QMimeData;
    data->setData(SlotMimeType, program + ' ' + QByteArray::number(slot));
    return data;
}

int SlotFrame::draggedSlot(const QMimeData *data)
{
    if (!data || !data->hasFormat(SlotMimeType))
        return -1;
    const QList<QByteArray> parts = data->data(SlotMimeType).split(' ');
    if (parts.size() != 2 || parts.at(0) != programId())
        return -1;
    bool ok = false;
    const int slot = parts.at(1).toInt(&ok);
    return ok && slot >= 0 && slot < 30 ? slot : -1;
}

bool SlotFrame::overPicture(const QPoint &pos) const
{
    if (!showsPicture())
        return false;
    return m_picture->geometry().translated(m_inner->pos()).contains(pos);
}

void SlotFrame::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_pressPos = pos;
    m_dragArmed = event->button() == Qt::LeftButton && showsPicture();
    Q_EMIT pressed(m_slot, event->button(), overPicture(pos), event->globalPosition().toPoint());
}

void SlotFrame::mouseMoveEvent(QMouseEvent *event)
{
    // The drag starts once the mouse has really moved, so that a click or a
    // double-click on the picture moves nothing.
    if (!m_dragArmed || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragArmed = false;
    Q_EMIT dragStarted(m_slot);
}

void SlotFrame::mouseReleaseEvent(QMouseEvent *)
{
    m_dragArmed = false;
}

void SlotFrame::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_dragArmed = false;
    if (event->button() == Qt::LeftButton && overPicture(event->position().toPoint()))
        Q_EMIT pictureDoubleClicked(m_slot);
}

bool SlotFrame::accepts(const QMimeData *data) const
{
    // A drag from anywhere but this program's slots is taken for what it carries:
    // files are imported, anything else is refused.
    return data && (draggedSlot(data) >= 0 || data->hasUrls());
}

void SlotFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (accepts(event->mimeData()))
        event->acceptProposedAction();
}

void SlotFrame::dragMoveEvent(QDragMoveEvent *event)
{
    if (accepts(event->mimeData()))
        event->acceptProposedAction();
}

void SlotFrame::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!accepts(data)) {
        event->ignore();
        return;
    }
    const int source = draggedSlot(data);
    event->acceptProposedAction();
    if (source >= 0) {
        if (source != m_slot)
            Q_EMIT slotDropped(m_slot, source);
        return;
    }
    Q_EMIT filesDropped(m_slot, data);
}

SlotPicture::SlotPicture(QWidget *parent)
    : QWidget(parent)
{
}

void SlotPicture::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void SlotPicture::setNote(const QString &note)
{
    if (m_note == note)
        return;
    m_note = note;
    update();
}

void SlotPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_image.isNull()) {
        // A picture whose pixels are still on their way: a quiet frame of its
        // own proportions, where it will stand. One that cannot be shown says
        // so in it.
        painter.fillRect(rect(), QColor(0xE8, 0xE8, 0xE8));
        painter.setPen(QColor(0xC8, 0xC8, 0xC8));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (!m_note.isEmpty()) {
            painter.setPen(QColor(0x50, 0x50, 0x50));
            painter.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, m_note);
        }
        return;
    }
    // The picture was decoded for its place in the screen's device pixels, which
    // it misses by the rounding of the place's edges at most. Drawn pixel for
    // pixel it stays sharp, where scaling it by that hair would blur every fine
    // line. A picture decoded for another scale (or too small a file) is scaled.
    const qreal dpr = devicePixelRatioF();
    const QSizeF device = QSizeF(size()) * dpr;
    if (std::abs(m_image.width() - device.width()) <= DeviceRounding
        && std::abs(m_image.height() - device.height()) <= DeviceRounding) {
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(m_image.size()) / dpr), m_image);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_image);
}

} // namespace rumika
