#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace rumika {

// A local socket (a Unix domain socket file, for its owner alone) that takes
// short messages from other programs of the same user: one message per
// connection, ending when the sender closes it or when `maxBytes` have come.
// Connections from other users are closed unread. Works in the thread's event
// loop, without a thread of its own.
class MessageSocket : public QObject
{
    Q_OBJECT
public:
    explicit MessageSocket(qsizetype maxBytes, QObject *parent = nullptr);
    ~MessageSocket() override;

    // Listens at `path` unless a live program answers there already. A socket
    // file that nobody answers at is left from an earlier run and is
    // replaced; any other file there is left alone, and nothing listens.
    bool listen(const QString &path);
    bool isListening() const;

Q_SIGNALS:
    void messageReceived(const QByteArray &bytes);

private:
    struct Connection;
    void accept();
    void read(Connection *connection);
    void close(Connection *connection);

    qsizetype m_maxBytes;
    int m_listener = -1;
    QSocketNotifier *m_listening = nullptr;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

} // namespace rumika
