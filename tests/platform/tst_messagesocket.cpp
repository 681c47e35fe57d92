/*
 * Checks MessageSocket, a listener on a Unix domain socket. sendTo plays another program that
 * connects, writes and closes, and each test watches messageReceived through a QSignalSpy. The
 * tests expect one message per connection, cut to Limit bytes, and a socket file only its owner
 * may use. A second listener is refused while a live socket answers at the path, a socket file
 * left with no listener is taken over, and a file of any other kind is neither replaced nor
 * changed.
 */
#include "platform/messagesocket.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace rumika;

namespace {

// Passed to each MessageSocket as the longest message it keeps.
constexpr qsizetype Limit = 4096;

// Another program: connects, writes, closes.
bool sendTo(const QString &path, const QByteArray &bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray file = QFile::encodeName(path);
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
    // connect fails when nobody listens at the path, which makes sendTo return false.
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    // An empty message means connect and close with nothing sent; MSG_NOSIGNAL turns a closed peer
    // into an error instead of SIGPIPE.
    if (sent && !bytes.isEmpty())
        sent = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    ::close(fd);
    return sent;
}

} // namespace

// The socket other programs of the user send short texts through.
class MessageSocketTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachConnectionIsOneMessageUpToTheLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("test.sock"));
        MessageSocket socket(Limit);
        QVERIFY(socket.listen(path));
        QSignalSpy received(&socket, &MessageSocket::messageReceived);

        const QByteArray tooLong(3 * Limit, '7');
        // The empty message still counts as one message, and the 12288-byte one arrives as its
        // first 4096 bytes.
        for (const QByteArray &message : {QByteArray("65_1"), QByteArray(), tooLong, QByteArray("13_0")}) {
            QVERIFY(sendTo(path, message));
            const qsizetype before = received.size();
            QTRY_COMPARE(received.size(), before + 1);
            QCOMPARE(received.last().at(0).toByteArray(), message.left(Limit));
        }
        // Only its owner may connect.
        struct stat status
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // Read and write for the owner only: 0600.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
    }

    void aLiveSocketIsKeptAndALeftOneReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("test.sock"));
        auto first = std::make_unique<MessageSocket>(Limit);
        QVERIFY(first->listen(path));
        MessageSocket second(Limit);
        // The first listener answers at this path, so the second must not take it over.
        QVERIFY(!second.listen(path));
        QVERIFY(!second.isListening());
        QSignalSpy firstReceived(first.get(), &MessageSocket::messageReceived);
        QVERIFY(sendTo(path, "65_1"));
        QTRY_VERIFY(!firstReceived.isEmpty());
        QCOMPARE(firstReceived.last().at(0).toByteArray(), QByteArray("65_1"));

        // A program that ended without removing its socket file.
        first.reset();
        // Destroying the first socket leaves its file behind.
        QVERIFY(QFile::exists(path));
        MessageSocket third(Limit);
        QVERIFY(third.listen(path));
        QSignalSpy thirdReceived(&third, &MessageSocket::messageReceived);
        QVERIFY(sendTo(path, "13_0"));
        QTRY_COMPARE(thirdReceived.size(), 1);
    }

    void aFileOfAnotherKindIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("test.sock"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a socket");
        file.close();
        MessageSocket socket(Limit);
        // A plain file at the path makes listen fail, and its content stays as it was.
        QVERIFY(!socket.listen(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a socket"));
    }
};

QTEST_GUILESS_MAIN(MessageSocketTest)
#include "tst_messagesocket.moc"
