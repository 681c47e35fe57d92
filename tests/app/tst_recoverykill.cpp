/*
 * Runs the editing child as a separate process, kills it after a random wait, then restarts the
 * fixture's window and checks the restore offer and the restored album. The child logs each edit's
 * number and time. readLog parses that log, and the test replays the edits through EditedAlbum
 * with the same seed until differences finds no mismatch with the window. The moment the matched
 * album stopped being current must be at most 2000 ms before the kill. That moment is the next
 * logged edit, or the kill itself. Each round uses a fresh fixture and a seed drawn from a
 * fixed-seed generator.
 */
#include "album/recovery.h"
#include "album/workfiles.h"
#include "app/mainwindow.h"
#include "app/slotframe.h"
#include "editsteps.h"
#include "findwidget.h"
#include "testhome.h"
#include "windowfixture.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace rumika;
using namespace rumika::test;

namespace {

// One line of the child's log: the edit's number and the epoch milliseconds it was logged at,
// compared later with the kill time.
struct LoggedEdit
{
    int number = 0;
    qint64 msecs = 0;
};

// Only lines that split into exactly two space-separated words are kept, so a trailing empty line
// is dropped; toInt and toLongLong give 0 for a word that is not a number.
QList<LoggedEdit> readLog(const QString &path)
{
    QList<LoggedEdit> edits;
    for (const QByteArray &line : readFile(path).split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2)
            edits.append({words[0].toInt(), words[1].toLongLong()});
    }
    return edits;
}

// Whether the window shows the album of the test's model, pictures included.
QString differences(WindowFixture &f, const EditedAlbum &expected)
{
    const Album &album = f.album();
    // Returns the mismatches joined by ", ", empty when the window's album equals the model; slot,
    // page and font checks all run, so one call reports every difference.
    QStringList found;
    for (int s = 0; s < SlotCount; ++s) {
        if (album.slotTitle(s) != expected.slotTitles[s])
            found << QStringLiteral("title %1").arg(s);
        // A picture dropped on a slot without a comment writes the day it was
        // taken there.
        const bool dated = expected.datedComment[s] && !album.comment(s).isEmpty();
        if (album.comment(s) != expected.comments[s] && !dated)
            found << QStringLiteral("comment %1").arg(s);
        // A step of 0 means the model has no picture in the slot; otherwise the work picture must
        // equal, byte for byte, the picture file that edit step wrote.
        const int step = expected.pictureStep[s];
        if (album.hasPicture(s) != (step > 0))
            found << QStringLiteral("picture %1").arg(s);
        else if (step > 0
                 && readFile(workPicturePath(f.workFolder(), s))
                     != readFile(editPicturePath(f.home().path(), step)))
            found << QStringLiteral("picture bytes %1").arg(s);
    }
    for (int p = 0; p < PageCount; ++p)
        if (album.pageTitle(p) != expected.pageTitles[p])
            found << QStringLiteral("page title %1").arg(p);
    if (album.fontSize() != expected.fontSize)
        found << QStringLiteral("font size");
    return found.join(QStringLiteral(", "));
}

} // namespace

// The real program, editing at random moments, is killed at a random moment;
// the next start offers the album as it was at most two seconds before.
class RecoveryKillTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWhileEditing()
    {
        // RUMIKA_KILLS sets a longer run.
        const int kills = qEnvironmentVariableIntValue("RUMIKA_KILLS") > 0
            ? qEnvironmentVariableIntValue("RUMIKA_KILLS")
            : 8;
        // A fixed seed makes every run draw the same per-round seeds and waits, so a failing round
        // repeats.
        QRandomGenerator random(20261213);
        qint64 worstLag = 0;
        for (int round = 0; round < kills; ++round) {
            const quint64 seed = random.generate();
            WindowFixture f;
            // The fixture's window is stopped before the child starts and brought back by
            // restartAfterKill below.
            f.stop();
            const QString log = f.home().file(QStringLiteral("edits.log"));
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QStringLiteral(RUMIKA_EDITCHILD), {QString::number(seed), log});
            QVERIFY(child.waitForStarted());
            // bounded excludes its upper end, so the wait is 2500 to 4999 ms; the QCOMPARE then
            // shows the child was still running, not finished on its own.
            QTest::qWait(int(random.bounded(2500, 5000)));
            QCOMPARE(child.state(), QProcess::Running);
            // Taken just before kill; it is the reference every lag is measured from.
            const qint64 killed = QDateTime::currentMSecsSinceEpoch();
            child.kill();
            QVERIFY(child.waitForFinished());
            const QList<LoggedEdit> edits = readLog(log);
            QVERIFY(edits.size() > 3);

            // The answer is queued before the restart, because the restore question is asked
            // during it; exactly one prompt may be asked.
            f.prompts().answer(PromptAnswer::Yes); // restore
            f.restartAfterKill();
            QCOMPARE(f.prompts().askedTexts().size(), 1);
            QVERIFY(f.prompts().askedTexts().first().contains(QStringLiteral("復元しますか？")));

            // The restored album is the one after some edit that was still on
            // screen two seconds before the kill.
            EditedAlbum album;
            int matched = -1;
            // Edits are applied in log order to one model, and the first prefix matching the
            // window is taken; with edits 0 to 2 not matching and edit 3 matching, matched is 3.
            for (int i = 0; i < edits.size() && matched < 0; ++i) {
                album.apply(editStep(seed, edits[i].number), edits[i].number);
                if (differences(f, album).isEmpty())
                    matched = i;
            }
            QVERIFY2(matched >= 0,
                     qPrintable(QStringLiteral("round %1: no logged album restored; from the last: %2")
                                    .arg(round)
                                    .arg(differences(f, album))));
            // A later edit that left the same album would match too; the
            // latest such is the one kept.
            while (matched + 1 < edits.size()) {
                // The next edit is tried on a copy, so when it does not match, album stays at the
                // matched state.
                EditedAlbum next = album;
                next.apply(editStep(seed, edits[matched + 1].number), edits[matched + 1].number);
                if (!differences(f, next).isEmpty())
                    break;
                album = next;
                ++matched;
            }
            // The matched album stayed on screen until the next logged edit replaced it, or until
            // the kill if it was the last edit. With the next edit at 10 500 ms and the kill at 12
            // 000 ms, the lag is 1500 ms, within the limit.
            const qint64 replacedAt = matched + 1 < edits.size() ? edits[matched + 1].msecs : killed;
            const qint64 lag = killed - replacedAt;
            worstLag = std::max(worstLag, lag);
            QVERIFY2(lag <= 2000,
                     qPrintable(QStringLiteral("round %1: the album restored was replaced %2 ms "
                                               "before the kill (edit %3 of %4)")
                                    .arg(round)
                                    .arg(lag)
                                    .arg(matched + 1)
                                    .arg(edits.size())));
            QVERIFY(f.album().isEdited());
        }
        // Reports the largest lag over all rounds, which shows how close the runs came to the 2000
        // ms limit.
        qInfo("recovery: %d kills while editing, each restored the album of at most %lld ms before", kills,
              worstLag);
    }
};

QTEST_MAIN(RecoveryKillTest)
#include "tst_recoverykill.moc"
