#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <utility>

class QScrollBar;
class QWidget;

namespace rumika {

class MessageSocket;

// A key press sent by another program as text: key code, "_", shift state, each
// read as the number it begins with. Nothing when the text has no "_" or a
// number does not fit 16 bits.
std::optional<std::pair<int, int>> parseKeyMessage(const QString &text);

// What reaches the main window from outside its own widgets:
// - the mouse wheel anywhere over the window: in its upper four fifths it moves
//   the sheets up and down (30 mm a notch, while the vertical bar is enabled), in
//   the lowest fifth it turns the page, stopping at both ends;
// - short texts from other programs of the same user, through a local socket
//   "rumika.sock" in the runtime folder, one message per connection, CP932, at
//   most 4 KiB.
class WindowMessages : public QObject
{
    Q_OBJECT
public:
    WindowMessages(QWidget *window, QScrollBar *vertical, QScrollBar *horizontal, QObject *parent = nullptr);
    ~WindowMessages() override;

    // Starts listening unless another live program already does.
    bool listen();
    bool isListening() const;
    static QString socketName();

    // The wheel rule for one notch (delta's sign) at a global vertical position.
    void wheel(int delta, int globalY);

Q_SIGNALS:
    void textReceived(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QScrollBar *m_vertical;
    QScrollBar *m_horizontal;
    MessageSocket *m_socket = nullptr;
    int m_pendingDelta = 0; // wheel turns smaller than a notch, kept until a notch is full
};

} // namespace rumika
