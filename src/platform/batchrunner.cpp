#include "platform/batchrunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>
#include <algorithm>

namespace rumika {

namespace {

// What a task's wake-up makes the waiting loop return. QCoreApplication::quit
// makes it return 0, and an event loop entered after a quit returns -1 at once.
constexpr int WokenCode = 0x4261;

// How often a batch with a progress display asks it whether to cancel while no
// result comes.
constexpr int CancelPollMs = 50;

class ProgramPool : public QThreadPool
{
public:
    ProgramPool() { setMaxThreadCount(QThread::idealThreadCount()); }
};

Q_GLOBAL_STATIC(ProgramPool, programPool)

// Holds the socket notifiers of this thread back while a batch without a
// progress display waits: QEventLoop::ExcludeSocketNotifiers does that with
// Qt's own event dispatcher, but the GLib one, which Qt uses where GLib is,
// passes the flag over. A notifier that becomes active is switched off until
// the batch ends; its socket is still readable then, so nothing is lost.
class SocketHold : public QObject
{
public:
    SocketHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~SocketHold() override
    {
        for (const QPointer<QSocketNotifier> &notifier : std::as_const(m_held)) {
            if (notifier)
                notifier->setEnabled(true);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::SockAct && event->type() != QEvent::SockClose)
            return false;
        auto *notifier = qobject_cast<QSocketNotifier *>(watched);
        if (!notifier || notifier->thread() != thread())
            return false;
        notifier->setEnabled(false);
        m_held.append(notifier);
        return true;
    }

private:
    QList<QPointer<QSocketNotifier>> m_held;
};

} // namespace

struct BatchRun::Shared
{
    QMutex lock;
    QWaitCondition changed;
    int running = 0;        // tasks handed to the pool and not yet ended
    bool cancelled = false; // tasks that begin from now on skip their work
};

BatchRun::BatchRun(qsizetype count, int ahead, BatchProgress *progress)
    : m_count(std::max<qsizetype>(count, 0))
    , m_ahead(std::max(ahead, 1))
    , m_progress(progress)
    , m_shared(std::make_shared<Shared>())
{
}

BatchRun::~BatchRun()
{
    stop();
}

QThreadPool &BatchRun::pool()
{
    return *programPool();
}

void BatchRun::begin()
{
    startAhead();
    if (m_progress && m_count > 0) {
        m_progressShown = true;
        m_progress->start(m_count);
    }
}

void BatchRun::cancel()
{
    stop();
}

void BatchRun::startAhead()
{
    while (!m_stopped && m_started < m_count && m_started < m_taken + m_ahead) {
        auto [newItem, newWork] = makeTask(m_started++);
        m_inFlight.push_back(newItem);
        {
            QMutexLocker locker(&m_shared->lock);
            ++m_shared->running;
        }
        pool().start([this, shared = m_shared, item = std::move(newItem), work = std::move(newWork)] {
            bool skip = false;
            {
                QMutexLocker locker(&shared->lock);
                skip = shared->cancelled;
            }
            if (!skip)
                work();
            QMutexLocker locker(&shared->lock);
            item->done = true;
            // The batch is alive until `running` reaches 0, which it waits for
            // under this lock: the wake-up is posted to a living object, and
            // the object's end drops a wake-up not yet delivered.
            QMetaObject::invokeMethod(
                &m_waker, [this] { wake(); }, Qt::QueuedConnection);
            --shared->running;
            shared->changed.wakeAll();
        });
    }
}

bool BatchRun::isDone(const ItemState &item) const
{
    QMutexLocker locker(&m_shared->lock);
    return item.done;
}

std::shared_ptr<BatchRun::ItemState> BatchRun::takeOldest()
{
    if (m_stopped || m_taken >= m_count)
        return nullptr;
    const std::shared_ptr<ItemState> oldest = m_inFlight.front();
    if ((m_progress && m_progress->cancelRequested()) || !waitForOldest(*oldest)) {
        stop();
        return nullptr;
    }
    m_inFlight.pop_front();
    ++m_taken;
    startAhead();
    if (m_progress)
        m_progress->advance(m_taken);
    if (m_taken == m_count) {
        m_socketHold.reset();
        finishProgress();
    }
    return oldest;
}

bool BatchRun::waitForOldest(const ItemState &oldest)
{
    // Without an application there is no event loop to keep going.
    if (!QCoreApplication::instance()) {
        QMutexLocker locker(&m_shared->lock);
        while (!oldest.done)
            m_shared->changed.wait(&m_shared->lock);
        return true;
    }

    const QEventLoop::ProcessEventsFlags flags = m_progress
        ? QEventLoop::AllEvents
        : QEventLoop::ProcessEventsFlags(QEventLoop::ExcludeUserInputEvents
                                         | QEventLoop::ExcludeSocketNotifiers);
    if (!m_progress && !m_socketHold)
        m_socketHold = std::make_unique<SocketHold>();
    QTimer cancelPoll;
    if (m_progress) {
        cancelPoll.setInterval(CancelPollMs);
        QObject::connect(&cancelPoll, &QTimer::timeout, &m_waker, [this] { wake(); });
        cancelPoll.start();
    }
    while (!isDone(oldest)) {
        if (m_progress && m_progress->cancelRequested())
            return false;
        QEventLoop loop;
        m_loop = &loop;
        // A task that ends after this check posts its wake-up to this loop.
        const int code = isDone(oldest) ? WokenCode : loop.exec(flags);
        m_loop = nullptr;
        // Anything but a wake-up is the program quitting: its result may
        // never come, and waiting for it would hang the quit.
        if (code != WokenCode)
            return false;
    }
    return true;
}

void BatchRun::wake()
{
    if (m_background)
        deliverReady();
    else if (m_loop)
        m_loop->exit(WokenCode);
}

void BatchRun::handOverInBackground()
{
    m_background = true;
    // Results that came before are handed over from the event loop too.
    QMetaObject::invokeMethod(
        &m_waker, [this] { wake(); }, Qt::QueuedConnection);
}

void BatchRun::deliverReady()
{
    const std::weak_ptr<bool> alive = m_alive;
    while (!m_stopped && m_taken < m_count && isDone(*m_inFlight.front())) {
        const std::shared_ptr<ItemState> item = m_inFlight.front();
        m_inFlight.pop_front();
        const qsizetype index = m_taken++;
        startAhead();
        if (m_progress)
            m_progress->advance(m_taken);
        deliver(index, *item);
        if (alive.expired())
            return;
    }
    if (!m_stopped && m_taken == m_count && m_background) {
        m_background = false; // delivered once
        finishProgress();
        delivered();
    }
}

void BatchRun::stop()
{
    if (m_taken < m_count)
        m_stopped = true;
    {
        QMutexLocker locker(&m_shared->lock);
        m_shared->cancelled = true;
        while (m_shared->running > 0)
            m_shared->changed.wait(&m_shared->lock);
    }
    m_inFlight.clear();
    m_socketHold.reset();
    finishProgress();
}

void BatchRun::finishProgress()
{
    if (!m_progressShown)
        return;
    m_progressShown = false;
    m_progress->finish();
}

} // namespace rumika
