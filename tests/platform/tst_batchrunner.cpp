/*
 * Checks the batch runner through its public calls. Each test builds a BatchRunner from an item
 * count, a number of tasks allowed to start ahead, an optional progress object and a task that
 * maps an item index to a result, then pulls results with next() until it gives none. The checks
 * cover result order, how many tasks have begun at each moment, what cancelling and destroying the
 * batch do to tasks not yet begun, the exact start/advance/finish sequence a progress object sees,
 * and which events are handled while next() waits. Counters written by tasks are atomics or are
 * guarded by a mutex, because the tasks run on other threads.
 */
#include "platform/batchrunner.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace rumika;

namespace {

// Writes down every call a batch makes on its progress, and cancels when told.
class RecordingProgress : public BatchProgress
{
public:
    // Records the total the batch announces, e.g. "start 40".
    void start(qsizetype total) override { calls.append(QStringLiteral("start %1").arg(total)); }
    void advance(qsizetype done) override
    {
        // Logged before the cancel check, so the advance that triggers the cancel still shows in
        // the list.
        calls.append(QStringLiteral("advance %1").arg(done));
        // With the default of -1 no count matches, so this progress never asks to cancel on its
        // own.
        if (done == cancelAfter)
            cancelling = true;
    }
    // Turns true only after advance has reported the count in cancelAfter, or when a test sets
    // cancelling directly.
    bool cancelRequested() const override { return cancelling; }
    void finish() override { calls.append(QStringLiteral("finish")); }

    // Every call in the order it came, compared whole against the expected list.
    QStringList calls;
    qsizetype cancelAfter = -1;
    bool cancelling = false;
};

// Builds the expected advance entries from one count to another, both included: advances(1, 3)
// gives "advance 1", "advance 2" and "advance 3".
QStringList advances(int from, int to)
{
    QStringList calls;
    for (int done = from; done <= to; ++done)
        calls.append(QStringLiteral("advance %1").arg(done));
    return calls;
}

} // namespace

// The one batch runner: tasks on the program's pool, results in item order,
// a bounded number started ahead, and a clean stop.
class BatchRunnerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resultsComeInItemOrder()
    {
        // The first item takes longest by far: on two threads and more the
        // others end before it, however busy the machine is.
        constexpr int Count = 12;
        QList<int> ended;
        QMutex endedLock;
        // Ahead equals Count, so all twelve tasks may start at once and the order of results can
        // only come from next().
        BatchRunner<int> batch(Count, Count, nullptr, [&](qsizetype i) {
            // Item 0 sleeps 400 ms against 4 ms for the others, so with any parallelism item 0
            // ends last.
            QThread::msleep(i == 0 ? 400 : 4);
            const QMutexLocker locker(&endedLock);
            ended.append(int(i));
            return int(i) * 10;
        });
        QList<int> results;
        // next() gives an empty optional once every result has been taken, which ends the loop.
        while (const std::optional<int> result = batch.next())
            results.append(*result);

        QList<int> expected;
        for (int i = 0; i < Count; ++i)
            expected.append(i * 10);
        QCOMPARE(results, expected);
        QCOMPARE(ended.size(), Count);
        // On a single thread the tasks may simply run in item order, so the check is skipped
        // there.
        if (QThread::idealThreadCount() > 1)
            QVERIFY2(ended.first() != 0, "the tasks did not end out of order");
        QVERIFY(!batch.stopped());
        // taken() counts the results handed out by next(); after the last one, next() keeps giving
        // nothing.
        QCOMPARE(batch.taken(), qsizetype(Count));
        QVERIFY(!batch.next());
    }

    void startsNoMoreThanAheadOfTheLastResultTaken()
    {
        constexpr int Count = 8;
        constexpr int Ahead = 3;
        std::atomic<int> begun = 0;
        // Three ahead of eight: before any result is taken, exactly three tasks may have begun.
        BatchRunner<int> batch(Count, Ahead, nullptr, [&](qsizetype i) {
            ++begun;
            return int(i);
        });
        for (int taken = 0; taken < Count; ++taken) {
            // Worked values: with taken 0 the bound is 3, with taken 5 it is 8, and with taken 6
            // it is min(9, 8) = 8.
            const int allowed = std::min(taken + Ahead, Count);
            QTRY_COMPARE(begun.load(), allowed);
            // The tasks are quick: one begun beyond the bound would show by now.
            QTest::qWait(20);
            QCOMPARE(begun.load(), allowed);
            // value_or(-1) makes a missing result fail the comparison instead of dereferencing an
            // empty optional.
            QCOMPARE(batch.next().value_or(-1), taken);
        }
        QVERIFY(!batch.next());
    }

    void cancelStopsNewTasksAndFurtherResults_data()
    {
        QTest::addColumn<bool>("fromProgress");
        QTest::newRow("the progress asks to cancel") << true;
        QTest::newRow("the caller cancels") << false;
    }
    void cancelStopsNewTasksAndFurtherResults()
    {
        QFETCH(bool, fromProgress);
        constexpr int Count = 40;
        constexpr int Ahead = 2;
        std::atomic<int> begun = 0;
        RecordingProgress progress;
        // advance 3 turns the cancel on, so the third result is the last one the batch gives.
        if (fromProgress)
            progress.cancelAfter = 3;
        BatchRunner<int> batch(Count, Ahead, &progress, [&](qsizetype i) {
            ++begun;
            QThread::msleep(2);
            return int(i);
        });
        // Three results are taken in both rows before the stop.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(batch.next().value_or(-1), i);
        if (!fromProgress)
            batch.cancel();

        // Once stopped, next() gives nothing, even for tasks that already ended.
        QVERIFY(!batch.next());
        QVERIFY(batch.stopped());
        QCOMPARE(batch.taken(), qsizetype(3));
        const int begunAtStop = begun.load();
        // Three results taken plus at most Ahead (2) started beyond them: no more than 5 tasks may
        // have begun.
        QVERIFY2(begunAtStop <= 3 + Ahead, qPrintable(QString::number(begunAtStop)));
        QTest::qWait(20);
        // After a further 20 ms no task has begun, so nothing was queued to start later.
        QCOMPARE(begun.load(), begunAtStop);
        QVERIFY(!batch.next());
        // No advance beyond the third and a single finish, whether the progress or the caller
        // cancelled.
        QCOMPARE(progress.calls,
                 QStringList{QStringLiteral("start 40")} + advances(1, 3) + QStringList{"finish"});
    }

    void progressCountsTheResultsTaken()
    {
        RecordingProgress progress;
        BatchRunner<QString> batch(5, 2, &progress, [](qsizetype i) { return QString::number(i); });
        // start is called by the constructor, before any next().
        QCOMPARE(progress.calls, QStringList{QStringLiteral("start 5")});
        QStringList results;
        while (const std::optional<QString> result = batch.next())
            results.append(*result);
        QCOMPARE(results, (QStringList{"0", "1", "2", "3", "4"}));
        // One advance per result taken, then finish after the last.
        QCOMPARE(progress.calls,
                 QStringList{QStringLiteral("start 5")} + advances(1, 5) + QStringList{"finish"});
        QVERIFY(!batch.stopped());
    }

    void emptyBatchGivesNothingAndShowsNothing()
    {
        RecordingProgress progress;
        bool ran = false;
        {
            // A count of zero: the task must never run, and the progress sees neither start nor
            // finish.
            BatchRunner<int> batch(0, 4, &progress, [&](qsizetype) {
                ran = true;
                return 0;
            });
            QVERIFY(!batch.next());
            QVERIFY(!batch.stopped());
            QCOMPARE(batch.taken(), qsizetype(0));
        }
        QVERIFY(!ran);
        QVERIFY(progress.calls.isEmpty());
    }

    void destroyedBatchSkipsWhatHasNotBegunAndWaitsForWhatRuns()
    {
        constexpr int Count = 20;
        std::atomic<int> begun = 0;
        std::atomic<int> ended = 0;
        RecordingProgress progress;
        {
            // Every task may begin at once and each sleeps 30 ms; the batch is destroyed at the
            // closing brace without any result taken.
            BatchRunner<int> batch(Count, Count, &progress, [&](qsizetype i) {
                ++begun;
                QThread::msleep(30);
                ++ended;
                return int(i);
            });
            QTRY_VERIFY(begun.load() > 0);
        }
        const int begunAtEnd = begun.load();
        // Equal counts show the destructor waited for every task that had begun.
        QCOMPARE(ended.load(), begunAtEnd);
        // Fewer than twenty begun shows the rest were dropped before starting.
        QVERIFY2(begunAtEnd < Count, qPrintable(QString::number(begunAtEnd)));
        QTest::qWait(50);
        QCOMPARE(begun.load(), begunAtEnd);
        // Neither advance appears, since no result was taken, yet finish still comes.
        QCOMPARE(progress.calls, (QStringList{QStringLiteral("start 20"), QStringLiteral("finish")}));
    }

    // Waiting keeps timers and posted events going (the windows are painted),
    // while a batch without a progress display holds socket messages back until
    // it ends: a termination signal or another program's message arriving
    // halfway through is handled after the batch.
    void waitingKeepsTimersAndHoldsSocketsBack_data()
    {
        QTest::addColumn<bool>("withProgress");
        QTest::newRow("no progress display") << false;
        QTest::newRow("with a progress display") << true;
    }
    void waitingKeepsTimersAndHoldsSocketsBack()
    {
        QFETCH(bool, withProgress);
        // A connected pair: a byte written to one end makes the other readable, as a message from
        // another program would.
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        QSocketNotifier notifier(pair[1], QSocketNotifier::Read);
        bool messageRead = false;
        connect(&notifier, &QSocketNotifier::activated, this, [&] {
            char byte;
            QCOMPARE(::read(pair[1], &byte, 1), ssize_t(1));
            messageRead = true;
        });
        bool timerRan = false;
        // Posted before the batch starts, so it can only run while next() waits or afterwards.
        QTimer::singleShot(0, this, [&] { timerRan = true; });
        // The byte is written before the batch, so the notifier is ready during the whole wait.
        QCOMPARE(::write(pair[0], "x", 1), ssize_t(1));

        RecordingProgress progress;
        bool timerRanInTime = false;
        bool messageReadInTime = false;
        {
            // Only this argument differs between the two rows.
            BatchRunner<int> batch(1, 1, withProgress ? &progress : nullptr, [](qsizetype) {
                QThread::msleep(150);
                return 7;
            });
            QCOMPARE(batch.next().value_or(-1), 7);
            // Read while the batch still exists, before its destructor, to see what happened
            // during the wait itself.
            timerRanInTime = timerRan;
            messageReadInTime = messageRead;
        }
        QVERIFY(timerRanInTime);
        // The byte is read during the wait only when a progress display is given.
        QCOMPARE(messageReadInTime, withProgress);
        // Without a display, the held-back notifier fires once the batch is gone.
        QTRY_VERIFY(messageRead);
        ::close(pair[0]);
        ::close(pair[1]);
    }

    // The program quits (a session's end) while a batch waits for a result
    // that takes long: the wait ends at once, the running task is waited for,
    // and no result is given.
    void quitWhileWaitingEndsTheBatch()
    {
        QSemaphore gate;
        std::thread opener;
        RecordingProgress progress;
        // Set to a value first, so the checks pass only if next() really returned an empty
        // optional.
        std::optional<int> first = -1;
        std::optional<int> after = -1;
        bool stopped = false;
        std::atomic<bool> secondRan = false;
        // The batch runs inside the event loop, so that quit() reaches its wait.
        QTimer::singleShot(0, this, [&] {
            // Ahead is 1: item 1 may start only after result 0 is taken, which never happens, so
            // secondRan must stay false.
            BatchRunner<int> batch(3, 1, &progress, [&](qsizetype i) {
                if (i == 0)
                    gate.acquire();
                else
                    secondRan = true;
                return int(i);
            });
            QTimer::singleShot(20, this, [&] {
                QCoreApplication::quit();
                // The task ends a while after the quit: the batch must not
                // take its result, and must wait for it to end.
                opener = std::thread([&gate] {
                    QThread::msleep(200);
                    gate.release();
                });
            });
            first = batch.next();
            after = batch.next();
            stopped = batch.stopped();
        });
        // Returns once quit() has been handled.
        QCoreApplication::exec();
        // The helper thread is joined here, after the loop, whether or not it was started.
        if (opener.joinable())
            opener.join();

        QVERIFY(!first);
        QVERIFY(!after);
        QVERIFY(stopped);
        QVERIFY(!secondRan);
        QCOMPARE(progress.calls, (QStringList{QStringLiteral("start 3"), QStringLiteral("finish")}));
    }
};

QTEST_GUILESS_MAIN(BatchRunnerTest)
#include "tst_batchrunner.moc"
