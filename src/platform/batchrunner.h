#pragma once

#include <QObject>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QEventLoop;
class QThreadPool;

namespace rumika {

// What a batch shows while it runs, and how the user stops it. The window
// implements it with a progress dialog; a batch run without one shows nothing.
class BatchProgress
{
public:
    virtual ~BatchProgress() = default;
    // The batch begins with this many items. An empty batch shows no progress.
    virtual void start(qsizetype total) = 0;
    // This many results have been taken, in item order.
    virtual void advance(qsizetype done) = 0;
    // Asked while the batch waits for a result: true stops the batch.
    virtual bool cancelRequested() const = 0;
    // The batch has ended: every result taken, cancelled, or the program quitting.
    virtual void finish() = 0;
};

// The one shape of the program's heavy work: one task per item (a slot, a
// picture of a plan), whose results the caller takes one by one, in item order.
//
// Threads. The tasks run on a thread pool of the program's own, with as many
// threads as the machine has cores, and never on Qt's global pool: Qt's
// painting hands large fills and image scaling to the global pool and waits for
// them, so with every global thread busy for seconds on a photo the windows
// would freeze until the last photo was done. At most `ahead` tasks are started
// beyond the result last taken, which bounds the memory the results take (a
// picture decoded for a printer takes up to 96 MB) while the caller uses the
// one in hand.
//
// Waiting. The results are taken on the calling thread, which waits for each in
// a local event loop, so the windows stay painted. Without a progress display
// the user's input and socket messages (other programs, termination signals)
// are held back until the batch ends: nothing re-enters the window halfway
// through an operation. With one, the display is modal and the rest goes on.
//
// In the background. A batch may instead hand its results over as they come,
// in item order, from the calling thread's event loop (runInBackground): the
// caller does not wait, and the user's input goes on meanwhile. The results
// are given from a queued call, never from within runInBackground itself.
//
// Stopping. A batch stops early when its progress asks to cancel, when it is
// cancelled or destroyed, or when the program quits while it waits
// (QCoreApplication::quit ends every event loop, this one included): tasks not
// yet begun are skipped, running ones are waited for, and no further result is
// given.
class BatchRun
{
public:
    BatchRun(const BatchRun &) = delete;
    BatchRun &operator=(const BatchRun &) = delete;

    // Stops the batch now (see above).
    void cancel();
    // Ended before its last result: cancelled, or the program quitting.
    bool stopped() const { return m_stopped; }
    qsizetype count() const { return m_count; }
    // Results handed to the caller so far.
    qsizetype taken() const { return m_taken; }

protected:
    // The state one task shares with the batch; a task only sets `done`.
    struct ItemState
    {
        bool done = false; // guarded by the batch's lock
    };
    struct Shared;

    BatchRun(qsizetype count, int ahead, BatchProgress *progress);
    ~BatchRun();

    // Starts the first tasks; the batch's constructor calls it once it is whole.
    void begin();
    // Waits for the oldest item not yet taken and hands it over; nothing once
    // the batch has ended or stopped.
    std::shared_ptr<ItemState> takeOldest();
    // Makes the item of this index and the work that fills it, run on a pool
    // thread.
    virtual std::pair<std::shared_ptr<ItemState>, std::function<void()>> makeTask(qsizetype index) = 0;
    // From now on, results are handed to deliver() as they come, and
    // delivered() is called once the last has been.
    void handOverInBackground();
    virtual void deliver(qsizetype index, ItemState &item) = 0;
    virtual void delivered() = 0;

private:
    static QThreadPool &pool();
    void startAhead();
    bool waitForOldest(const ItemState &oldest);
    bool isDone(const ItemState &item) const;
    // Ends the wait of the loop running now, if any.
    void wake();
    void deliverReady();
    void stop();
    void finishProgress();

    qsizetype m_count;
    int m_ahead;
    BatchProgress *m_progress;
    qsizetype m_started = 0;
    qsizetype m_taken = 0;
    bool m_stopped = false;
    bool m_progressShown = false;
    bool m_background = false;
    // Lets a hand-over notice that the batch was destroyed by what it called.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::deque<std::shared_ptr<ItemState>> m_inFlight;
    std::shared_ptr<Shared> m_shared;
    // Tasks wake the waiting thread through queued calls on this object, which
    // lives in the calling thread.
    QObject m_waker;
    QEventLoop *m_loop = nullptr;
    // Without a progress display: holds socket messages back until the end.
    std::unique_ptr<QObject> m_socketHold;
};

// A batch whose tasks each return a Result:
//
//   BatchRunner<QImage> batch(count, ahead, progress, [&](qsizetype i) { return decode(i); });
//   while (const std::optional<QImage> image = batch.next())
//       use(*image);
//
// The task runs on a pool thread: it may read what it captured, and touch
// nothing else that the calling thread uses.
template <typename Result> class BatchRunner : public BatchRun
{
public:
    using Task = std::function<Result(qsizetype index)>;

    BatchRunner(qsizetype count, int ahead, BatchProgress *progress, Task task)
        : BatchRun(count, ahead, progress)
        , m_task(std::make_shared<const Task>(std::move(task)))
    {
        begin();
    }
    ~BatchRunner() { cancel(); }

    // The next result in item order, waited for; nothing once every result has
    // been taken or the batch has stopped.
    std::optional<Result> next()
    {
        const std::shared_ptr<ItemState> item = takeOldest();
        if (!item)
            return std::nullopt;
        return std::move(static_cast<Item &>(*item).result);
    }

    // Hands every result to `each` as it comes, in item order, then calls
    // `done` (when the batch was not stopped). Neither may destroy the batch:
    // anything that would (a new batch in its place) is to be queued.
    void runInBackground(std::function<void(qsizetype index, Result &&result)> each,
                         std::function<void()> done = {})
    {
        m_each = std::move(each);
        m_done = std::move(done);
        handOverInBackground();
    }

private:
    struct Item : ItemState
    {
        std::optional<Result> result;
    };

    std::pair<std::shared_ptr<ItemState>, std::function<void()>> makeTask(qsizetype index) override
    {
        auto item = std::make_shared<Item>();
        return {item, [item, task = m_task, index] { item->result = (*task)(index); }};
    }
    void deliver(qsizetype index, ItemState &item) override
    {
        if (m_each && static_cast<Item &>(item).result)
            m_each(index, std::move(*static_cast<Item &>(item).result));
    }
    void delivered() override
    {
        if (m_done)
            m_done();
    }

    std::shared_ptr<const Task> m_task;
    std::function<void(qsizetype, Result &&)> m_each;
    std::function<void()> m_done;
};

} // namespace rumika
