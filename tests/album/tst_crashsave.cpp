#include "album/albumfile.h"
#include "album/albumstore.h"
#include "album/workfiles.h"
#include "crashalbums.h"
#include "platform/prompts.h"
#include "testhome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <optional>
#include <random>

using namespace rumika;
using namespace rumika::test;

namespace {

const QString AlbumName = QStringLiteral("夏の旅行 2024");

// Where a kill landed, read from what it left on disk before the recovery.
enum Phase { Idle, CopyingPictures, JournalWritten, MovingPictures, PhaseCount };
const char *const PhaseNames[PhaseCount] = {"between saves", "copying pictures",
                                            "journal written, album text not yet replaced",
                                            "album text replaced, pictures moving"};

quint64 environmentNumber(const char *name, quint64 fallback)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

struct ChildLines
{
    int started = 0;   // the last "start k"
    int saved = 0;     // the last "saved k"
    QByteArray other;  // anything else the child said
};

ChildLines parseLines(const QByteArray &output)
{
    ChildLines lines;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("start "))
            lines.started = line.mid(6).toInt();
        else if (line.startsWith("saved "))
            lines.saved = line.mid(6).toInt();
        else if (!line.isEmpty())
            lines.other += line + '\n';
    }
    return lines;
}

QString describe(const std::optional<CrashAlbum> &album)
{
    return album ? QStringLiteral("album %1 of seed %2").arg(album->number).arg(album->seed)
                 : QStringLiteral("no album");
}

} // namespace

// Saves cut short by SIGKILL at random moments: after the recovery the next open
// does, the album is wholly the one before or wholly the one being saved, with
// every picture it names present and byte for byte intact.
class CrashSaveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedSavesLeaveOneWholeAlbum()
    {
        TestHome home;
        const QString dataFolder = home.file(QStringLiteral("data/"));
        const QString workFolder = home.file(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(dataFolder));
        ScriptedPrompts prompts;
        AlbumStore::Context context;
        context.prompts = &prompts;
        context.dataFolder = dataFolder;
        context.workFolder = workFolder;
        context.fixedAlbumMode = true;
        const AlbumStore store(context);
        const QString albumPath = store.albumFile(AlbumName);
        const QString picturesFolder = store.albumFilesFolder(AlbumName);

        // RUMIKA_CRASH_SEED and RUMIKA_CRASH_KILLS run other or longer series.
        const quint64 baseSeed = environmentNumber("RUMIKA_CRASH_SEED", 20240917);
        const int kills = int(environmentNumber("RUMIKA_CRASH_KILLS", 240));
        std::mt19937_64 timing(baseSeed);
        // The album each run starts from is the one the run before left.
        std::optional<CrashAlbum> standing;
        int phases[PhaseCount] = {};
        int savesCompleted = 0;

        for (int run = 0; run < kills; ++run) {
            const quint64 seed = baseSeed * 1000 + quint64(run);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QStringLiteral(RUMIKA_SAVECHILD),
                        {dataFolder, workFolder, AlbumName, QString::number(seed)});
            QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
            QByteArray output;
            while (!output.contains("start 1\n")) {
                QVERIFY2(child.waitForReadyRead(30000), "the saving program did not start saving");
                output += child.readAllStandardOutput();
            }
            // Mostly within the first saves, where every step of a save is hit;
            // now and then later, after several whole saves.
            const int delay = timing() % 5 ? int(timing() % 51) : 50 + int(timing() % 400);
            QThread::msleep(ulong(delay));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            output += child.readAllStandardOutput();
            const ChildLines lines = parseLines(output);
            const QByteArray where = QByteArray("run ") + QByteArray::number(run) + ", seed "
                                     + QByteArray::number(seed) + ", killed after "
                                     + QByteArray::number(delay) + " ms, last started "
                                     + QByteArray::number(lines.started) + ", last saved "
                                     + QByteArray::number(lines.saved);
            QVERIFY2(lines.other.isEmpty(), (where + ": " + lines.other).constData());
            QVERIFY2(child.exitStatus() == QProcess::CrashExit, where.constData());
            savesCompleted += lines.saved;

            const Phase phase = phaseOnDisk(albumPath, picturesFolder);
            ++phases[phase];
            store.recoverInterruptedSave(AlbumName);

            // Save k printed "saved k" after its last step, and save k+1 had not
            // begun before "start k+1"; so the album is the last one saved, or
            // the one being saved when the kill came.
            std::vector<std::optional<CrashAlbum>> candidates;
            candidates.push_back(lines.saved > 0 ? std::optional(crashAlbum(seed, lines.saved)) : standing);
            if (lines.started > lines.saved)
                candidates.push_back(crashAlbum(seed, lines.started));
            const QByteArray label = where + ", " + PhaseNames[phase];
            std::optional<CrashAlbum> found;
            QVERIFY2(findAlbum(albumPath, candidates, &found), (label + ": the album text is none of "
                                                                + describeAll(candidates)).constData());
            checkPictures(picturesFolder, found, label + ", " + describe(found).toUtf8());
            if (QTest::currentTestFailed())
                return;
            standing = found;
        }
        qInfo("%d kills survived, %d whole saves between them", kills, savesCompleted);
        for (int p = 0; p < PhaseCount; ++p)
            qInfo("  %4d killed %s", phases[p], PhaseNames[p]);
    }

private:
    static Phase phaseOnDisk(const QString &albumPath, const QString &picturesFolder)
    {
        QFile journal(picturesFolder + QStringLiteral("/saving.journal"));
        if (journal.open(QIODevice::ReadOnly)) {
            const QByteArray hash = journal.readLine().trimmed();
            QFile album(albumPath);
            const bool replaced = album.open(QIODevice::ReadOnly)
                                  && QCryptographicHash::hash(album.readAll(), QCryptographicHash::Sha256).toHex() == hash;
            return replaced ? MovingPictures : JournalWritten;
        }
        const QStringList copies = QDir(picturesFolder).entryList({QStringLiteral("*.new*")}, QDir::Files);
        return copies.isEmpty() ? Idle : CopyingPictures;
    }

    static QByteArray describeAll(const std::vector<std::optional<CrashAlbum>> &albums)
    {
        QStringList names;
        for (const std::optional<CrashAlbum> &album : albums)
            names.append(describe(album));
        return names.join(QStringLiteral(" or ")).toUtf8();
    }

    // Which of the candidates the album file is, whole; "no album" matches a
    // missing file.
    static bool findAlbum(const QString &albumPath, const std::vector<std::optional<CrashAlbum>> &candidates,
                          std::optional<CrashAlbum> *found)
    {
        if (!QFile::exists(albumPath)) {
            for (const std::optional<CrashAlbum> &c : candidates)
                if (!c)
                    return true;
            return false;
        }
        const QByteArray bytes = readFile(albumPath);
        const AlbumFileReadResult read = readAlbumFile(bytes);
        if (read.damaged)
            return false;
        for (const std::optional<CrashAlbum> &c : candidates) {
            if (c && writeAlbumFile(c->text) == bytes) {
                // What the next open reads is what was saved.
                if (read.data.fontSize != c->text.fontSize || read.data.fontName != c->text.fontName
                    || read.data.comments != c->text.comments || read.data.titles != c->text.titles)
                    return false;
                *found = c;
                return true;
            }
        }
        return false;
    }

    static void checkPictures(const QString &folder, const std::optional<CrashAlbum> &album, const QByteArray &context)
    {
        // Only the slot pictures stay: no copy, journal or temporary file.
        QStringList expected;
        for (int s = 0; s < SlotCount; ++s) {
            if (album && album->hasPicture[s])
                expected.append(slotFileName(s));
        }
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        QVERIFY2(files == expected, (context + ": the picture folder holds " + files.join(u' ').toUtf8()
                                     + " instead of " + expected.join(u' ').toUtf8())
                                        .constData());
        for (int s = 0; s < SlotCount; ++s) {
            if (album && album->hasPicture[s]) {
                QVERIFY2(readFile(folder + '/' + slotFileName(s)) == crashPicture(*album, s),
                         (context + ": the picture of slot " + slotFileName(s).toLatin1() + " is not the saved one")
                             .constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(CrashSaveTest)
#include "tst_crashsave.moc"
