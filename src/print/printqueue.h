#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace rumika {

// The print server's side of printing: what state a queue is in, the options
// it offers, and handing it a finished document. Every call asks the server
// anew, so a printer switched off or a server stopped since the last call is
// seen at once.

enum class QueueState {
    Ready,        // accepting jobs and not stopped
    Stopped,      // the queue holds jobs without printing them
    NotAccepting, // the queue turns new jobs away
    Missing,      // the server knows no queue of that name
    NoServer,     // no print server answers
};
QueueState queueState(const QString &queue);

// Options for a job, as the server spells them: name and value.
using QueueOptions = QList<std::pair<QByteArray, QByteArray>>;

// One option of the printer's own (paper source, quality, colour, duplex...),
// with the printer's texts for the user.
struct QueueOption
{
    QByteArray keyword;
    QString text;
    QList<std::pair<QByteArray, QString>> choices; // value and text
    QByteArray defaultChoice;
};
// The options the queue's driver offers to choose from one list each; none for
// a queue without a driver file or without a server.
QList<QueueOption> queueOptions(const QString &queue);

// What became of a document handed to a queue.
enum class JobState {
    Accepted, // queued, printing or printed
    Refused,  // the server turned the job away or aborted it
};
struct Submission
{
    JobState state = JobState::Refused;
    int job = 0; // the server's job number; 0 when refused at once
};
// Hands a PDF file to the queue as one job of `copies` collated copies, with
// the options given on top (they win over the job's own), then asks the
// server what became of the job.
Submission submitPdf(const QString &queue, const QString &pdfPath, const QString &title, long long copies,
                     const QueueOptions &options);

// What has become of a job since it was handed over, as the user sees it.
enum class JobProgress {
    Going,        // waiting its turn or printing
    Ended,        // printed, cancelled by a person, or no longer known
    Failed,       // the server or the printer gave it up: aborted, or cancelled by the device
    QueueStopped, // it waits in a queue that has stopped (a printer that failed)
    Retrying,     // the printer could not take it; the server holds it to try again later
};
// A job's progress, with what the server last heard from the printer.
struct JobStatus
{
    JobProgress progress = JobProgress::Ended;
    // The printer's state reasons ("media-empty-error", "offline-report"...),
    // its own and those the job kept; "none" is left out.
    QStringList printerReasons;
    // The printer's last message for the job, as the server has it; may be empty.
    QString printerMessage;

    bool operator==(const JobStatus &) const = default;
};
// A server whose printer fails holds the job and tries again minutes later
// (error policy "retry-job": every 5 minutes, 5 times, by default), or at once
// ("retry-current-job"): a job put back to wait after it had started is one
// that failed, and is Retrying.
JobStatus jobStatus(const QString &queue, int job);

} // namespace rumika
