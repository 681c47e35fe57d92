#include "album/albumfile.h"
#include "album/albumstore.h"
#include "album/workfiles.h"
#include "crashalbums.h"
#include "testhome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <memory>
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
    int started = 0;  // the last "start k"
    int saved = 0;    // the last "saved k"
    QByteArray other; // anything else the child said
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

// A private home with a data folder, a work folder and a store for one album.
struct Shelf
{
    Shelf()
    {
        QDir().mkpath(dataFolder);
        QDir().mkpath(workFolder);
        model.setName(AlbumName);
        AlbumStore::Context context;
        context.album = &model;
        context.dataFolder = dataFolder;
        context.workFolder = workFolder;
        context.fixedAlbumMode = true;
        store = std::make_unique<AlbumStore>(context);
    }
    QString albumPath() const { return store->albumFile(AlbumName); }
    QString picturesFolder() const { return store->albumFilesFolder(AlbumName); }
    QStringList dataEntries() const
    {
        QStringList entries =
            QDir(dataFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        entries.sort();
        return entries;
    }

    TestHome home;
    const QString dataFolder = home.file(QStringLiteral("data/"));
    const QString workFolder = home.file(QStringLiteral("work"));
    Album model;
    std::unique_ptr<AlbumStore> store;
};

// An album of the series with exactly one picture, in slot 0.
CrashAlbum onePictureAlbum(quint64 seed)
{
    CrashAlbum album = crashAlbum(seed, 1);
    album.hasPicture.fill(false);
    album.hasPicture[0] = true;
    return album;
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
        const Shelf shelf;
        const AlbumStore &store = *shelf.store;
        const QString &dataFolder = shelf.dataFolder;
        const QString &workFolder = shelf.workFolder;
        const QString albumPath = shelf.albumPath();
        const QString picturesFolder = shelf.picturesFolder();

        // RUMIKA_CRASH_SEED and RUMIKA_CRASH_KILLS run other or longer series;
        // beyond some 1500 kills QTEST_FUNCTION_TIMEOUT (ms) must grow too, e.g.
        //   QTEST_FUNCTION_TIMEOUT=3600000 RUMIKA_CRASH_KILLS=5000 tst_crashsave
        const quint64 baseSeed = environmentNumber("RUMIKA_CRASH_SEED", 20240917);
        const int kills = int(environmentNumber("RUMIKA_CRASH_KILLS", 300));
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
                + QByteArray::number(seed) + ", killed after " + QByteArray::number(delay)
                + " ms, last started " + QByteArray::number(lines.started) + ", last saved "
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
            QStringList mismatches;
            for (const std::optional<CrashAlbum> &candidate : candidates) {
                const QString mismatch = differenceFrom(albumPath, picturesFolder, candidate);
                if (mismatch.isEmpty()) {
                    found = candidate;
                    break;
                }
                mismatches.append(describe(candidate) + QStringLiteral(": ") + mismatch);
            }
            QVERIFY2(mismatches.size() < int(candidates.size()),
                     (label + ": the album is not one it may be:\n" + mismatches.join(u'\n').toUtf8())
                         .constData());
            // The data folder shows every file in it as an album: nothing but
            // the album and its picture folder may stay.
            const QStringList entries = shelf.dataEntries();
            for (const QString &entry : entries)
                QVERIFY2(entry == AlbumName || entry == AlbumName + QStringLiteral(".files"),
                         (label + ": the data folder holds " + entry.toUtf8()).constData());
            standing = found;
        }
        qInfo("%d kills survived, %d whole saves between them", kills, savesCompleted);
        for (int p = 0; p < PhaseCount; ++p)
            qInfo("  %4d killed %s", phases[p], PhaseNames[p]);
    }

    // A picture that cannot take its place (here a folder stands in the way)
    // must not cost the new picture: the save fails, the journal and the copy
    // stay, and the next open finishes the save.
    void failedMoveKeepsTheJournal()
    {
        Shelf shelf;
        const CrashAlbum before = onePictureAlbum(11);
        const CrashAlbum after = onePictureAlbum(12);
        QVERIFY(applyCrashAlbum(before, shelf.model, shelf.workFolder));
        QCOMPARE(shelf.store->save().outcome, SaveReport::Outcome::Saved);
        const QString blocked = shelf.picturesFolder() + QStringLiteral("/000");
        QVERIFY(QFile::remove(blocked));
        writeFile(blocked + QStringLiteral("/in-the-way"), "x");

        QVERIFY(applyCrashAlbum(after, shelf.model, shelf.workFolder));
        const SaveReport report = shelf.store->save();
        QCOMPARE(report.outcome, SaveReport::Outcome::Failed);
        QCOMPARE(report.name, AlbumName);
        QVERIFY(shelf.model.isEdited());
        QCOMPARE(readFile(blocked + QStringLiteral(".new")), crashPicture(after, 0));

        QVERIFY(QDir(blocked).removeRecursively());
        shelf.store->recoverInterruptedSave(AlbumName);
        QCOMPARE(differenceFrom(shelf.albumPath(), shelf.picturesFolder(), after), QString());
    }

    // A save cut short after QSaveFile linked the new text under a temporary
    // name but before it renamed it: the old album stands and the temporary
    // name goes, while an album that merely looks like one stays.
    void unrenamedTextOfACutSaveIsRemoved()
    {
        Shelf shelf;
        const CrashAlbum before = onePictureAlbum(21);
        const CrashAlbum cut = onePictureAlbum(22);
        QVERIFY(applyCrashAlbum(before, shelf.model, shelf.workFolder));
        QCOMPARE(shelf.store->save().outcome, SaveReport::Outcome::Saved);

        const QByteArray text = writeAlbumFile(cut.text);
        writeFile(shelf.picturesFolder() + QStringLiteral("/saving.journal"),
                  QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + "\nput 000\n");
        writeFile(shelf.picturesFolder() + QStringLiteral("/000.new"), crashPicture(cut, 0));
        writeFile(shelf.dataFolder + AlbumName + QStringLiteral(".PMJITp"), text);
        writeFile(shelf.dataFolder + AlbumName + QStringLiteral(".QwErTy"), writeAlbumFile(before.text));
        shelf.store->recoverInterruptedSave(AlbumName);

        QCOMPARE(differenceFrom(shelf.albumPath(), shelf.picturesFolder(), before), QString());
        QStringList kept = {AlbumName, AlbumName + QStringLiteral(".QwErTy"),
                            AlbumName + QStringLiteral(".files")};
        kept.sort();
        QCOMPARE(shelf.dataEntries(), kept);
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

    // What keeps the files on disk from being exactly this album, whole: its
    // text, each of its pictures byte for byte, and nothing else in the picture
    // folder (no copy, journal or temporary file). Empty when they are.
    static QString differenceFrom(const QString &albumPath, const QString &picturesFolder,
                                  const std::optional<CrashAlbum> &album)
    {
        if (!album) {
            if (QFile::exists(albumPath))
                return QStringLiteral("there is an album file");
        } else {
            const QByteArray bytes = readFile(albumPath);
            const AlbumFileReadResult read = readAlbumFile(bytes);
            if (read.damaged)
                return QStringLiteral("the album file is missing or damaged");
            if (bytes != writeAlbumFile(album->text))
                return QStringLiteral("the album text differs");
            // What the next open reads is what was saved.
            if (read.data.fontSize != album->text.fontSize || read.data.fontName != album->text.fontName
                || read.data.comments != album->text.comments || read.data.titles != album->text.titles)
                return QStringLiteral("the album text reads back differently");
        }
        QStringList expected;
        for (int s = 0; s < SlotCount; ++s) {
            if (album && album->hasPicture[s])
                expected.append(slotFileName(s));
        }
        const QStringList files =
            QDir(picturesFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        if (files != expected) {
            return QStringLiteral("the picture folder holds [%1] instead of [%2]")
                .arg(files.join(u' '), expected.join(u' '));
        }
        for (const QString &file : expected) {
            if (readFile(picturesFolder + '/' + file) != crashPicture(*album, file.toInt()))
                return QStringLiteral("the picture %1 is not the saved one").arg(file);
        }
        return {};
    }
};

QTEST_GUILESS_MAIN(CrashSaveTest)
#include "tst_crashsave.moc"
