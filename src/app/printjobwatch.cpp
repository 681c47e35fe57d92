#include "app/printjobwatch.h"

#include <utility>

namespace rumika {

PrintJobWatch::PrintJobWatch(Tell tell, QObject *parent, Look look)
    : QObject(parent)
    , m_tell(std::move(tell))
    , m_look(std::move(look))
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PrintJobWatch::look);
}

void PrintJobWatch::follow(const QString &printer, int job)
{
    if (job <= 0)
        return;
    m_jobs.append({printer, job, QDeadlineTimer(FollowedForMs)});
    m_timer.start();
}

void PrintJobWatch::look()
{
    // A message being read keeps its own event loop running, and the timer
    // with it: one look at a time.
    if (m_looking)
        return;
    m_looking = true;
    QList<std::pair<QString, JobProgress>> toTell;
    for (qsizetype i = 0; i < m_jobs.size();) {
        const Followed &followed = m_jobs.at(i);
        const JobProgress progress = m_look(followed.printer, followed.job);
        if (progress == JobProgress::Going && !followed.until.hasExpired()) {
            ++i;
            continue;
        }
        if (progress == JobProgress::Failed || progress == JobProgress::QueueStopped)
            toTell.append({followed.printer, progress});
        m_jobs.removeAt(i);
    }
    if (m_jobs.isEmpty())
        m_timer.stop();
    for (const auto &[printer, progress] : std::as_const(toTell))
        m_tell(printer, progress);
    m_looking = false;
}

} // namespace rumika
