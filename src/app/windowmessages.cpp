#include "app/windowmessages.h"

#include "platform/messagesocket.h"
#include "platform/numbers.h"
#include "platform/textcodec.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QStandardPaths>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <limits>

namespace rumika {

namespace {

constexpr int WheelStepMm = 30;
constexpr int NotchDelta = 120;
constexpr qint64 MaxMessageBytes = 4096;

std::optional<int> sixteenBit(const QString &text)
{
    const double value = numericValue(text);
    if (!std::isfinite(value))
        return std::nullopt;
    const long long whole = roundHalfEven(value);
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return int(whole);
}

} // namespace

std::optional<std::pair<int, int>> parseKeyMessage(const QString &text)
{
    const qsizetype underscore = text.indexOf(QLatin1Char('_'));
    if (underscore < 0)
        return std::nullopt;
    const std::optional<int> key = sixteenBit(text.left(underscore));
    const std::optional<int> shift = sixteenBit(text.mid(underscore + 1));
    if (!key || !shift)
        return std::nullopt;
    return std::make_pair(*key, *shift);
}

WindowMessages::WindowMessages(QWidget *window, QScrollBar *vertical, QScrollBar *horizontal, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_vertical(vertical)
    , m_horizontal(horizontal)
{
    // The wheel is handled for the whole window, whichever of its widgets is under
    // the pointer: the window system's window sees each wheel event once, before
    // it is handed to that widget.
    window->winId();
    window->windowHandle()->installEventFilter(this);
}

WindowMessages::~WindowMessages() = default;

QString WindowMessages::socketName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/rumika.sock");
}

bool WindowMessages::listen()
{
    if (m_socket)
        return m_socket->isListening();
    m_socket = new MessageSocket(MaxMessageBytes, this);
    connect(m_socket, &MessageSocket::messageReceived, this,
            [this](const QByteArray &bytes) { Q_EMIT textReceived(cp932::decode(bytes)); });
    return m_socket->listen(socketName());
}

bool WindowMessages::isListening() const
{
    return m_socket && m_socket->isListening();
}

void WindowMessages::wheel(int delta, int globalY)
{
    if (delta == 0)
        return;
    const int sign = delta > 0 ? 1 : -1;
    const QRect outer = m_window->frameGeometry();
    const int y = globalY - outer.top();
    if (y < 0.8 * outer.height()) {
        const int value = std::clamp(m_vertical->value() - sign * WheelStepMm, 0, m_vertical->maximum());
        if (m_vertical->isEnabled())
            m_vertical->setValue(value);
    } else {
        const int value = std::clamp(m_horizontal->value() - sign, 0, m_horizontal->maximum());
        if (m_horizontal->isEnabled())
            m_horizontal->setValue(value);
    }
}

bool WindowMessages::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window->windowHandle() || event->type() != QEvent::Wheel)
        return false;
    auto *wheelEvent = static_cast<QWheelEvent *>(event);
    // Small turns (a touchpad) add up to notches; a mouse sends whole ones.
    m_pendingDelta += wheelEvent->angleDelta().y();
    const int notches = m_pendingDelta / NotchDelta;
    m_pendingDelta -= notches * NotchDelta;
    const int y = wheelEvent->globalPosition().toPoint().y();
    for (int i = 0; i < std::abs(notches); ++i)
        wheel(notches, y);
    // The bars move by the rule above only, never by their own wheel handling too;
    // every other widget under the pointer still gets the wheel.
    const QWidget *under = m_window->childAt(wheelEvent->position().toPoint());
    return under == m_vertical || under == m_horizontal
        || (under && (m_vertical->isAncestorOf(under) || m_horizontal->isAncestorOf(under)));
}

} // namespace rumika
