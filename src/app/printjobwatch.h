#pragma once

#include "print/printqueue.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace rumika {

// Follows the jobs the print server took until they end. The server takes a
// job long before the printer has it: a printer that fails, is switched off or
// runs out of paper fails the job a minute later, when the print dialog is
// long gone. Each is told through `tell`:
// - a job the server holds to try again (the usual setting, "retry-job", gives
//   it up only after five tries five minutes apart): once, at the first failed
//   try, and followed on quietly while it is retried; it may still print once
//   the printer is ready;
// - one the server or the printer gave up, or left waiting in a queue that
//   stopped: once, and followed no further.
// A job printed or cancelled by a person is not told.
class PrintJobWatch : public QObject
{
    Q_OBJECT
public:
    using Look = std::function<JobStatus(const QString &printer, int job)>;
    using Tell = std::function<void(const QString &printer, const JobStatus &status)>;

    // `look` asks the server about a job (jobStatus, unless a test stands in).
    explicit PrintJobWatch(Tell tell, QObject *parent = nullptr, Look look = jobStatus);

    void follow(const QString &printer, int job);
    bool following() const { return !m_jobs.isEmpty(); }

    // How often the server is asked, and for how long a job is followed at most
    // (a long queue of other jobs, a printer waiting for the user).
    static constexpr int IntervalMs = 1000;
    static constexpr qint64 FollowedForMs = 2 * 60 * 60 * 1000;

private:
    void look();

    struct Followed
    {
        QString printer;
        int job = 0;
        QDeadlineTimer until;
        bool retryTold = false;
    };
    Tell m_tell;
    Look m_look;
    QList<Followed> m_jobs;
    QTimer m_timer;
    bool m_looking = false;
};

} // namespace rumika
