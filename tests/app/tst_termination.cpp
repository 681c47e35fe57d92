#include "album/recovery.h"
#include "app/mainwindow.h"
#include "app/sessionprompts.h"
#include "platform/textcodec.h"
#include "fulldisk.h"
#include "testhome.h"
#include "windowfixture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>

using namespace rumika;
using namespace rumika::test;

namespace {

// A one-album-mode album "旅行", with a comment in its first slot or empty.
QString writeAlbum(const TestHome &home, bool content = true)
{
    const QString album = home.file(QStringLiteral("deva_Data/旅行"));
    QStringList lines = {QStringLiteral("Ver10"), QStringLiteral("8"), QStringLiteral("IPAPGothic")};
    for (int s = 0; s < 30; ++s)
        lines << (content && s == 0 ? QStringLiteral("海辺で") : QString()) << QStringLiteral("[End]");
    for (int s = 0; s < 30; ++s)
        lines << QStringLiteral("%#$#$%");
    for (int i = 0; i < 5; ++i)
        lines << QString();
    QDir().mkpath(home.file("deva_Data/旅行.files"));
    if (!writeTextFile(album, lines))
        qWarning("album not written");
    return album;
}

// Starts the real program on the album "旅行", on the offscreen platform.
void startProgram(QProcess &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(RUMIKA_PROGRAM), {QStringLiteral("旅行")});
}

// Waits until the program sits still (its processor time stops growing), as it
// does while a question waits for an answer.
bool waitUntilIdle(qint64 pid)
{
    const auto cpuTime = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.value(11) + ' ' + fields.value(12); // utime, stime
    };
    QByteArray last = cpuTime();
    int still = 0;
    for (int i = 0; i < 300 && still < 5; ++i) {
        QTest::qSleep(100);
        const QByteArray now = cpuTime();
        still = now == last && !now.isEmpty() ? still + 1 : 0;
        last = now;
    }
    return still >= 5;
}

bool anyContains(const QStringList &texts, const QString &part)
{
    for (const QString &text : texts)
        if (text.contains(part))
            return true;
    return false;
}

} // namespace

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
        const QString album = writeAlbum(home, content);
        const QByteArray before = readFile(album);

        QProcess program;
        startProgram(program);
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

    // A session that ends while a question of the start is on screen does not
    // wait for an answer: the program ends within moments, and the answer is
    // the one that keeps data (the copy of unsaved edits stays for the next
    // start, a message of the last end stays held).
    void signalDuringAStartUpQuestion_data()
    {
        QTest::addColumn<bool>("restoreQuestion");
        QTest::newRow("the restore question") << true;
        QTest::newRow("a message held at the last end") << false;
    }
    void signalDuringAStartUpQuestion()
    {
        QFETCH(bool, restoreQuestion);
        TestHome home;
        const QString album = writeAlbum(home);
        const QByteArray albumBefore = readFile(album);
        const QString work = home.file(QStringLiteral(".local/share/rumika"));
        QVERIFY(QDir().mkpath(work));
        QString kept;
        if (restoreQuestion) {
            Album edited;
            edited.setName(QStringLiteral("旅行"));
            edited.setComment(0, QStringLiteral("未保存の編集"));
            QVERIFY(writeRecoveryCopy(work, edited, QDateTime::currentDateTime()));
            kept = work + u'/' + RecoveryFileName;
        } else {
            kept = work + QStringLiteral("/held-messages.json");
            QVERIFY(keepHeldMessages(
                kept,
                {{QStringLiteral("アルバム「旅行」を保存できませんでした。"), PromptIcon::Critical,
                  PromptButtons::Ok, PromptAnswer::Ok, QStringLiteral("ルミカ")}},
                QDateTime::currentDateTime()));
        }
        const QByteArray keptBefore = readFile(kept);

        QProcess program;
        startProgram(program);
        QVERIFY(program.waitForStarted());
        QVERIFY(waitUntilIdle(program.processId()));
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY2(program.waitForFinished(5000), "still running 5 seconds after SIGTERM");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        if (restoreQuestion) {
            // The copy may have moved into a folder of its own; it is whole.
            QStringList copies;
            QDirIterator found(work, {RecoveryFileName}, QDir::Files, QDirIterator::Subdirectories);
            while (found.hasNext())
                copies.append(QFileInfo(found.next()).absolutePath());
            QCOMPARE(copies.size(), 1);
            QCOMPARE(readRecoveryCopy(copies.first())->data.comments[0], QStringLiteral("未保存の編集"));
        } else {
            QCOMPARE(readFile(kept), keptBefore);
        }
        QCOMPARE(readFile(album), albumBefore);
    }

    // A session that ends while the disk is full: the save fails, and still the
    // program ends at once, the old album whole; the next start says what failed.
    void signalOnAFullDiskEndsAtOnce()
    {
        WindowFixture f;
        FullDisk disk(f.dataFolder());
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system can be mounted here: ") + disk.whyNot()));
        const QString album = writeAlbum(f.home());
        const QByteArray before = readFile(album);

        QProcess program;
        startProgram(program);
        QVERIFY(program.waitForStarted());
        // The window of this test holds the work folder, so the program takes a
        // folder of its own, named by its process, and locks it as it starts.
        const QString lock = f.home().file(
            QStringLiteral(".local/share/rumika/instance-%1/rumika.lock").arg(program.processId()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 20000);
        disk.fill();

        ::kill(pid_t(program.processId()), SIGTERM);
        // Without a box waiting for an answer the program ends in moments; one
        // that waited would never end.
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(readFile(album), before);

        f.restart();
        QVERIFY2(anyContains(f.prompts().askedTexts(), QStringLiteral("「旅行」を保存できませんでした")),
                 qPrintable(f.prompts().askedTexts().join(u'|')));
        QVERIFY(anyContains(f.prompts().askedTexts(), QStringLiteral("前回の終了時")));
        // Said once, not at every start.
        f.prompts().clear();
        f.restart();
        QVERIFY(f.prompts().asked().isEmpty());
    }

    // The exit the session's end runs, on the real window: nothing is asked, and
    // what the ordinary exit would have said comes at the next start.
    void sessionEndAsksNothing_data()
    {
        QTest::addColumn<bool>("fixedAlbum");
        QTest::addColumn<QString>("said");
        QTest::newRow("one-album mode, a character the file cannot hold")
            << true << QStringLiteral("保存できない文字は「?」に置き換えました");
        QTest::newRow("unsaved edits of an ordinary album") << false << QString();
    }
    void sessionEndAsksNothing()
    {
        QFETCH(bool, fixedAlbum);
        QFETCH(QString, said);
        WindowFixture f;
        const QString album = writeAlbum(f.home());
        f.restart(fixedAlbum ? QStringLiteral("旅行") : QString());
        f.album().setComment(1, QStringLiteral("波\U0001F30A"));
        QVERIFY(f.album().isEdited());

        f.window().endSession();
        QVERIFY2(f.prompts().asked().isEmpty(), qPrintable(f.prompts().askedTexts().join(u'|')));
        if (fixedAlbum)
            QVERIFY(readFile(album).contains("\x94g?")); // 波 and the "?"
        QVERIFY(QDir(f.workFolder()).entryList({QStringLiteral("0??")}, QDir::Files).isEmpty());

        f.restart();
        if (said.isEmpty()) {
            QVERIFY(f.prompts().asked().isEmpty());
        } else {
            QCOMPARE(f.prompts().asked().size(), 1);
            QVERIFY(f.prompts().asked().first().text.contains(said));
        }
    }
};

QTEST_MAIN(TerminationTest)
#include "tst_termination.moc"
