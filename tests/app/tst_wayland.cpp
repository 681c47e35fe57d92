#include "app/fullscreenview.h"
#include "app/slotframe.h"
#include "platform/textcodec.h"
#include "findwidget.h"
#include "testhome.h"
#include "testpictures.h"
#include "userinput.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <csignal>

using namespace rumika;
using namespace rumika::test;

namespace {

const QString AlbumName = QStringLiteral("旅行");

// The compositor the test script runs: its socket (a full path, so that the
// private homes' own runtime folders do not hide it) and its log, which holds
// the protocol traffic of every window on it.
QString compositorSocket()
{
    return qEnvironmentVariable("RUMIKA_TEST_WAYLAND");
}
QString compositorLog()
{
    return qEnvironmentVariable("RUMIKA_TEST_WAYLAND_LOG");
}

// The album "旅行" with a comment and a photo in its first slot; returns the
// photo's bytes.
QByteArray writeAlbum(const TestHome &home)
{
    QStringList lines = {QStringLiteral("Ver10"), QStringLiteral("8"), QStringLiteral("IPAPGothic")};
    for (int s = 0; s < 30; ++s)
        lines << (s == 0 ? QStringLiteral("海辺で") : QString()) << QStringLiteral("[End]");
    for (int s = 0; s < 30; ++s)
        lines << QStringLiteral("%#$#$%");
    for (int i = 0; i < 5; ++i)
        lines << QString();
    QDir().mkpath(home.file(QStringLiteral("deva_Data/旅行.files")));
    if (!writeTextFile(home.file(QStringLiteral("deva_Data/旅行")), lines))
        qWarning("album not written");
    return writePicture(home.file(QStringLiteral("deva_Data/旅行.files/000")),
                        twoColourImage(QSize(640, 480)), "jpg");
}

// The client on the line of the compositor's protocol log
// ("[time][proto] client 0x55d0c8 rq xdg_toplevel@14.set_title(...)").
QByteArray clientOf(const QByteArray &line)
{
    const qsizetype at = line.indexOf(" client ");
    if (at < 0)
        return {};
    const qsizetype start = at + 8;
    return line.mid(start, line.indexOf(' ', start) - start);
}

// Whether the log, from `offset` on, shows a window of the program mapped: the
// client that gave its windows the program's application id titled one for
// the album, and the compositor put a surface of that client on an output.
bool programWindowMapped(qint64 offset)
{
    QFile file(compositorLog());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    QByteArray client;
    for (const QByteArray &line : lines) {
        if (line.contains(".set_app_id(\"" RUMIKA_DESKTOP_ID "\")"))
            client = clientOf(line);
    }
    if (client.isEmpty())
        return false;
    bool titled = false;
    bool entered = false;
    for (const QByteArray &line : lines) {
        if (clientOf(line) != client)
            continue;
        titled = titled || (line.contains(".set_title(\"") && line.contains(AlbumName.toUtf8() + "\")"));
        entered = entered || (line.contains(" ev wl_surface@") && line.contains(".enter(wl_output@"));
    }
    return titled && entered;
}

} // namespace

// The program on a Wayland desktop with no X11 anywhere, on a headless
// compositor that the test script runs: the window of the one-album mode and
// its full-screen view as Wayland windows, and the real program started on the
// compositor and ended by the system.
class WaylandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            QSKIP("no Wayland compositor: ./test.sh starts weston and sets RUMIKA_TEST_WAYLAND");
    }

    // The album opened by name, its photo shown full screen in a window of its
    // own that the compositor maximises, closed by a click on the photo; the
    // close box then saves the album.
    void fullScreenViewOpensAndCloses()
    {
        WindowFixture f;
        const QByteArray photo = writeAlbum(f.home());
        const QString album = f.home().file(QStringLiteral("deva_Data/旅行"));
        const QByteArray before = readFile(album);
        f.restart(AlbumName);
        QVERIFY(f.album().hasPicture(0));
        SlotFrame *frame = widget<SlotFrame>(f.window(), "slotFrame", 0);
        QVERIFY(frame->showsPicture());
        const QPoint onPicture = frame->picture()->geometry().center() + frame->inner()->pos();

        bool shown = false;
        whenModalShows(
            [&](QWidget *w) {
                auto *view = qobject_cast<FullScreenView *>(w);
                QVERIFY(view);
                // A check that fails does not leave the view waiting for a click.
                const auto closeAnyway = qScopeGuard([view] { view->reject(); });
                QVERIFY(QTest::qWaitForWindowExposed(view));
                // Maximised by the compositor: its frame as wide as the screen.
                QTRY_VERIFY(view->windowState() & Qt::WindowMaximized);
                QTRY_COMPARE(view->windowHandle()->frameGeometry().width(), view->screen()->size().width());
                QVERIFY(!view->pictureRect().isEmpty());
                shown = true;
                QTest::mouseClick(view, Qt::LeftButton, {}, view->pictureRect().center());
                QTRY_VERIFY(!view->isVisible());
            },
            [&] { QTest::mouseDClick(frame, Qt::LeftButton, {}, onPicture); });
        QVERIFY(shown);
        QVERIFY(!QApplication::activeModalWidget());

        QVERIFY(f.close());
        QVERIFY2(f.prompts().unexpected().isEmpty(), qPrintable(f.prompts().unexpected().value(0).text));
        QCOMPARE(readFile(f.home().file(QStringLiteral("deva_Data/旅行.files/000"))), photo);
        QCOMPARE(readFile(album), before);
    }

    // The real program, given only a Wayland display: it shows its window for the
    // album, and SIGTERM saves the album and ends it.
    void programRunsOnWaylandAlone()
    {
        if (compositorLog().isEmpty())
            QSKIP("the compositor's log is not known: ./test.sh sets RUMIKA_TEST_WAYLAND_LOG");
        TestHome home;
        const QByteArray photo = writeAlbum(home);
        const QString album = home.file(QStringLiteral("deva_Data/旅行"));
        const QByteArray before = readFile(album);
        // An old time on the album file, so that the save at the end shows.
        const QDateTime old(QDate(2020, 1, 1), QTime(12, 0));
        {
            QFile file(album);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), compositorSocket());
        // In a sanitized build the graphics drivers that Qt's Wayland platform
        // loads keep a block to the end and are unloaded before the leak check
        // runs, which then cannot name them for a suppression: leaks are looked
        // for in the program's other runs (tst_termination), memory errors here too.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        const qint64 logStart = QFileInfo(compositorLog()).size();
        program.start(QStringLiteral(RUMIKA_PROGRAM), {AlbumName});
        QVERIFY(program.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(programWindowMapped(logStart), 20000);
        QCOMPARE(program.state(), QProcess::Running);

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(readFile(album), before);
        QVERIFY(QFileInfo(album).lastModified() > old);
        QCOMPARE(readFile(home.file(QStringLiteral("deva_Data/旅行.files/000"))), photo);
        QVERIFY(!QFile::exists(home.file(QStringLiteral(".local/share/rumika/rumika.lock"))));
    }
};

int main(int argc, char *argv[])
{
    // The test's own windows on the compositor of the test script, with no X11.
    const QByteArray socket = qgetenv("RUMIKA_TEST_WAYLAND");
    if (!socket.isEmpty()) {
        qputenv("WAYLAND_DISPLAY", socket);
        qputenv("QT_QPA_PLATFORM", "wayland");
        qunsetenv("DISPLAY");
    }
    QApplication app(argc, argv);
    WaylandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
