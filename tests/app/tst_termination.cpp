#include "platform/textcodec.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>

using namespace rumika;
using namespace rumika::test;

// The real program, ended by the system rather than by its close box: SIGTERM and
// SIGHUP run the same exit, so an album of the one-album mode is saved, or removed
// when it has nothing in it.
class TerminationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalRunsTheExit_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("content");
        QTest::newRow("SIGTERM, album with content: saved") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP, album with content: saved") << int(SIGHUP) << true;
        QTest::newRow("SIGTERM, empty album: removed") << int(SIGTERM) << false;
    }
    void signalRunsTheExit()
    {
        QFETCH(int, signal);
        QFETCH(bool, content);
        TestHome home;
        const QString album = home.file(QStringLiteral("deva_Data/旅行"));
        QStringList lines = {QStringLiteral("Ver10"), QStringLiteral("8"), QStringLiteral("IPAPGothic")};
        for (int s = 0; s < 30; ++s)
            lines << (content && s == 0 ? QStringLiteral("海辺で") : QString()) << QStringLiteral("[End]");
        for (int s = 0; s < 30; ++s)
            lines << QStringLiteral("%#$#$%");
        for (int i = 0; i < 5; ++i)
            lines << QString();
        QDir().mkpath(home.file("deva_Data/旅行.files"));
        QVERIFY(writeTextFile(album, lines));
        const QByteArray before = readFile(album);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(RUMIKA_PROGRAM), {QStringLiteral("旅行")});
        QVERIFY(program.waitForStarted());
        // The program is being built once it holds its work folder; a signal
        // from then on must still end it by its own exit.
        const QString lock = home.file(".local/share/rumika/rumika.lock");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 20000);

        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        if (content)
            QCOMPARE(readFile(album), before);
        else
            QVERIFY(!QFile::exists(album) && !QFile::exists(album + ".files"));
        QVERIFY(!QFile::exists(lock));
    }
};

QTEST_GUILESS_MAIN(TerminationTest)
#include "tst_termination.moc"
