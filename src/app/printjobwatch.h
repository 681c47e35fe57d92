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
// runs out of paper gives the job up a minute later, when the print dialog is
// long gone. Such a job is told once, through `tell`, and followed no further:
// one the server or the printer gave up, and one left waiting in a queue that
// stopped. A job printed or cancelled by a person is not told.
class PrintJobWatch : public QObject
{
    Q_OBJECT
public:
    using Look = std::function<JobProgress(const QString &printer, int job)>;
    using Tell = std::function<void(const QString &printer, JobProgress progress)>;

    // `look` asks the server about a job (jobProgress, unless a test stands in).
    explicit PrintJobWatch(Tell tell, QObject *parent = nullptr, Look look = jobProgress);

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
    };
    Tell m_tell;
    Look m_look;
    QList<Followed> m_jobs;
    QTimer m_timer;
    bool m_looking = false;
};

} // namespace rumika
