#include "platform/messagesocket.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace rumika {

namespace {

// The address of a socket file; nothing when the path does not fit.
std::optional<sockaddr_un> socketAddress(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (file.isEmpty() || file.size() >= qsizetype(sizeof(address.sun_path)) || file.contains('\0'))
        return std::nullopt;
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
    return address;
}

int newSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Whether a program accepts connections at the address. A full queue of
// connections is a live program too.
bool answers(const sockaddr_un &address)
{
    const int probe = newSocket();
    if (probe < 0)
        return false;
    const int result = ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    const bool live = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(probe);
    return live;
}

} // namespace

struct MessageSocket::Connection
{
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QByteArray bytes;
};

MessageSocket::MessageSocket(qsizetype maxBytes, QObject *parent)
    : QObject(parent)
    , m_maxBytes(maxBytes)
{
}

MessageSocket::~MessageSocket()
{
    for (const std::unique_ptr<Connection> &connection : m_connections)
        ::close(connection->fd);
    if (m_listener >= 0)
        ::close(m_listener);
}

bool MessageSocket::listen(const QString &path)
{
    if (m_listener >= 0)
        return false;
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address || answers(*address))
        return false;
    // Only a socket is taken over: a file of another kind under the name is
    // not this program's to remove.
    struct stat status
    {
    };
    if (::lstat(address->sun_path, &status) == 0) {
        if (!S_ISSOCK(status.st_mode))
            return false;
        ::unlink(address->sun_path);
    }
    const int listener = newSocket();
    if (listener < 0)
        return false;
    // Connecting needs write permission on the file: its owner alone has it.
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&*address), sizeof(*address)) != 0
        || ::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(listener, SOMAXCONN) != 0) {
        ::close(listener);
        return false;
    }
    m_listener = listener;
    m_listening = new QSocketNotifier(listener, QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &MessageSocket::accept);
    return true;
}

bool MessageSocket::isListening() const
{
    return m_listener >= 0;
}

void MessageSocket::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: no more waiting; anything else: the next one
        }
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        Connection *c = connection.get();
        connect(c->notifier, &QSocketNotifier::activated, this, [this, c] { read(c); });
        m_connections.push_back(std::move(connection));
    }
}

void MessageSocket::read(Connection *connection)
{
    for (;;) {
        const qsizetype room = m_maxBytes - connection->bytes.size();
        if (room <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::read(connection->fd, buffer, size_t(std::min<qsizetype>(room, sizeof(buffer))));
        if (got > 0) {
            connection->bytes.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // more to come
        break;      // the sender closed (or the connection broke): the message is whole
    }
    const QByteArray bytes = connection->bytes;
    close(connection);
    Q_EMIT messageReceived(bytes);
}

void MessageSocket::close(Connection *connection)
{
    // Called from the notifier's own signal: it goes once that has returned.
    connection->notifier->setEnabled(false);
    connection->notifier->deleteLater();
    ::close(connection->fd);
    std::erase_if(m_connections,
                  [connection](const std::unique_ptr<Connection> &c) { return c.get() == connection; });
}

} // namespace rumika
