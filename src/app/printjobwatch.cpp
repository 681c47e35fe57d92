/*
 * Polls the print server about each followed job once a second and tells the caller about retries
 * and failures. follow() adds a job with a two-hour deadline and starts the shared timer. look()
 * walks the list, keeps jobs still going or retrying before their deadline, drops the rest, and
 * stops the timer once none remain.
 */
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
    // A job number of zero or below is not followed.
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
    QList<std::pair<QString, JobStatus>> toTell;
    for (qsizetype i = 0; i < m_jobs.size();) {
        Followed &followed = m_jobs[i];
        const JobStatus status = m_look(followed.printer, followed.job);
        const bool retrying = status.progress == JobProgress::Retrying;
        if (retrying && !followed.retryTold) {
            toTell.append({followed.printer, status});
            followed.retryTold = true;
        }
        // Kept jobs advance the index, while a removed job leaves it in place so the next one
        // shifts into it. A job still going past its deadline is dropped without being told.
        if ((status.progress == JobProgress::Going || retrying) && !followed.until.hasExpired()) {
            ++i;
            continue;
        }
        if (status.progress == JobProgress::Failed || status.progress == JobProgress::QueueStopped)
            toTell.append({followed.printer, status});
        m_jobs.removeAt(i);
    }
    if (m_jobs.isEmpty())
        m_timer.stop();
    // Tells go out only after the list is settled, while m_looking still refuses a nested look.
    for (const auto &[printer, status] : std::as_const(toTell))
        m_tell(printer, status);
    m_looking = false;
}

} // namespace rumika
