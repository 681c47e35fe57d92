#include "print/printqueue.h"

#include "platform/lazylibrary.h"

#include <QFile>

#include <iterator>

#include <cups/cups.h>
#include <cups/ppd.h>

namespace rumika {

namespace {

// libcups is opened with the first question to the print server: it and what
// it brings (TLS, Kerberos, DNS-SD) cost the program's start nothing.
// The PPD functions are the only way to the choices a driver names for the
// user; the library marks them as old, not as gone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define RUMIKA_CUPS_FUNCTIONS(F)                                                                             \
    F(cupsAddOption)                                                                                         \
    F(cupsDoRequest)                                                                                         \
    F(cupsEncryption)                                                                                        \
    F(cupsFreeDests)                                                                                         \
    F(cupsFreeJobs)                                                                                          \
    F(cupsFreeOptions)                                                                                       \
    F(cupsGetJobs2)                                                                                          \
    F(cupsGetNamedDest)                                                                                      \
    F(cupsGetOption)                                                                                         \
    F(cupsGetPPD)                                                                                            \
    F(cupsLastError)                                                                                         \
    F(cupsPrintFile)                                                                                         \
    F(cupsServer)                                                                                            \
    F(cupsUser)                                                                                              \
    F(httpAssembleURIf)                                                                                      \
    F(httpClose)                                                                                             \
    F(httpConnect2)                                                                                          \
    F(ippAddString)                                                                                          \
    F(ippAddStrings)                                                                                         \
    F(ippContainsString)                                                                                     \
    F(ippDelete)                                                                                             \
    F(ippFindAttribute)                                                                                      \
    F(ippGetCount)                                                                                           \
    F(ippGetInteger)                                                                                         \
    F(ippGetString)                                                                                          \
    F(ippNewRequest)                                                                                         \
    F(ippPort)                                                                                               \
    F(ppdClose)                                                                                              \
    F(ppdFirstOption)                                                                                        \
    F(ppdMarkDefaults)                                                                                       \
    F(ppdNextOption)                                                                                         \
    F(ppdOpenFile)

struct Libcups
{
#define RUMIKA_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    RUMIKA_CUPS_FUNCTIONS(RUMIKA_CUPS_POINTER)
#undef RUMIKA_CUPS_POINTER
};
#pragma GCC diagnostic pop

// Filled once openLibcups has said yes.
Libcups libcups;

// Opens libcups once; false when it cannot be opened.
bool openLibcups()
{
    static LazyLibrary library("libcups.so.2");
    return library.load([](const LazyLibrary &opened) {
#define RUMIKA_CUPS_RESOLVE(name) opened.resolve(libcups.name, #name) &&
        return RUMIKA_CUPS_FUNCTIONS(RUMIKA_CUPS_RESOLVE) true;
#undef RUMIKA_CUPS_RESOLVE
    });
}

// IPP's printer-state value of a stopped queue.
constexpr int StoppedState = 5;
// A print server on the network that does not answer within this is as good
// as none.
constexpr int ConnectTimeoutMs = 5000;

// The PPD functions are the only way to the choices a driver names for the
// user; the library marks them as old, not as gone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

QList<QueueOption> ppdOptions(const char *ppdPath)
{
    QList<QueueOption> list;
    ppd_file_t *ppd = libcups.ppdOpenFile(ppdPath);
    if (!ppd)
        return list;
    libcups.ppdMarkDefaults(ppd);
    for (ppd_option_t *option = libcups.ppdFirstOption(ppd); option; option = libcups.ppdNextOption(ppd)) {
        // Paper size and placement are the job's own (A4, printable area).
        const QByteArray keyword(option->keyword);
        if (option->ui != PPD_UI_PICKONE || option->num_choices < 2 || keyword == "PageSize"
            || keyword == "PageRegion" || keyword == "ImageableArea" || keyword == "PaperDimension")
            continue;
        QueueOption entry;
        entry.keyword = keyword;
        entry.text = QString::fromUtf8(option->text[0] ? option->text : option->keyword);
        for (int i = 0; i < option->num_choices; ++i) {
            const ppd_choice_t &choice = option->choices[i];
            entry.choices.append(
                {QByteArray(choice.choice), QString::fromUtf8(choice.text[0] ? choice.text : choice.choice)});
            if (choice.marked)
                entry.defaultChoice = choice.choice;
        }
        if (entry.defaultChoice.isEmpty())
            entry.defaultChoice = option->defchoice;
        list.append(entry);
    }
    libcups.ppdClose(ppd);
    return list;
}

#pragma GCC diagnostic pop

// Whether the print server the library is set to (a local socket, or a host
// and port) takes a connection at all.
bool serverAnswers()
{
    http_t *http = libcups.httpConnect2(libcups.cupsServer(), libcups.ippPort(), nullptr, AF_UNSPEC,
                                        libcups.cupsEncryption(), 1, ConnectTimeoutMs, nullptr);
    if (!http)
        return false;
    libcups.httpClose(http);
    return true;
}

// What the server says of a printer: stopped or not, its state reasons
// ("none" left out) and its message; nothing when it cannot be asked.
struct PrinterState
{
    bool stopped = false;
    QStringList reasons;
    QString message;
};

PrinterState printerState(const QString &queue)
{
    PrinterState printer;
    char uri[HTTP_MAX_URI];
    libcups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                             libcups.ippPort(), "/printers/%s", queue.toUtf8().constData());
    ipp_t *request = libcups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    libcups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    libcups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                         libcups.cupsUser());
    static const char *const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message"};
    libcups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                          std::size(wanted), nullptr, wanted);
    // The request is freed by the call.
    ipp_t *response = libcups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return printer;
    if (ipp_attribute_t *state = libcups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        printer.stopped = libcups.ippGetInteger(state, 0) == StoppedState;
    if (ipp_attribute_t *reasons =
            libcups.ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < libcups.ippGetCount(reasons); ++i) {
            const QString reason = QString::fromUtf8(libcups.ippGetString(reasons, i, nullptr));
            if (reason != QLatin1String("none"))
                printer.reasons.append(reason);
        }
    }
    if (const char *message = libcups.ippGetString(
            libcups.ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT), 0, nullptr))
        printer.message = QString::fromUtf8(message);
    libcups.ippDelete(response);
    return printer;
}

} // namespace

QueueState queueState(const QString &queue)
{
    if (!openLibcups())
        return QueueState::NoServer;
    cups_dest_t *dest = libcups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
    if (!dest) {
        // The library answers "not found" as well when no server answers at
        // all: a server that can be reached tells the two apart.
        const ipp_status_t error = libcups.cupsLastError();
        return error == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || error == IPP_STATUS_ERROR_INTERNAL
                || !serverAnswers()
            ? QueueState::NoServer
            : QueueState::Missing;
    }
    QueueState state = QueueState::Ready;
    const char *printerState = libcups.cupsGetOption("printer-state", dest->num_options, dest->options);
    const char *accepting =
        libcups.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (printerState && QByteArray(printerState).toInt() == StoppedState)
        state = QueueState::Stopped;
    else if (accepting && QByteArray(accepting) == "false")
        state = QueueState::NotAccepting;
    libcups.cupsFreeDests(1, dest);
    return state;
}

QList<QueueOption> queueOptions(const QString &queue)
{
    if (!openLibcups())
        return {};
        // The driver's PPD file is copied into a temporary file of the library's,
        // removed again once read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const char *ppdPath = libcups.cupsGetPPD(queue.toUtf8().constData());
#pragma GCC diagnostic pop
    if (!ppdPath)
        return {};
    const QByteArray path(ppdPath);
    QList<QueueOption> list = ppdOptions(path.constData());
    QFile::remove(QString::fromLocal8Bit(path));
    return list;
}

Submission submitPdf(const QString &queue, const QString &pdfPath, const QString &title, long long copies,
                     const QueueOptions &options)
{
    if (!openLibcups())
        return {};
    int count = 0;
    cups_option_t *list = nullptr;
    count =
        libcups.cupsAddOption("copies", QByteArray::number(std::max(copies, 1LL)).constData(), count, &list);
    count = libcups.cupsAddOption("collate", "true", count, &list);
    count = libcups.cupsAddOption("media", "A4", count, &list);
    for (const auto &[name, value] : options)
        count = libcups.cupsAddOption(name.constData(), value.constData(), count, &list);

    const QByteArray name = queue.toUtf8();
    Submission submission;
    submission.job = libcups.cupsPrintFile(name.constData(), QFile::encodeName(pdfPath).constData(),
                                           title.toUtf8().constData(), count, list);
    libcups.cupsFreeOptions(count, list);
    if (submission.job <= 0) {
        submission.job = 0;
        return submission;
    }

    // The job as the server has it now: one it has already aborted or
    // cancelled was refused all the same.
    submission.state = JobState::Accepted;
    cups_job_t *jobs = nullptr;
    const int jobCount =
        libcups.cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 1, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < jobCount; ++i) {
        if (jobs[i].id == submission.job
            && (jobs[i].state == IPP_JSTATE_ABORTED || jobs[i].state == IPP_JSTATE_CANCELED))
            submission.state = JobState::Refused;
    }
    libcups.cupsFreeJobs(jobCount, jobs);
    return submission;
}

JobStatus jobStatus(const QString &queue, int job)
{
    if (!openLibcups())
        return {};
    ipp_t *request = libcups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(job);
    libcups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    libcups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                         libcups.cupsUser());
    static const char *const wanted[] = {"job-state", "job-state-reasons", "time-at-processing",
                                         "job-printer-state-message", "job-printer-state-reasons"};
    libcups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                          std::size(wanted), nullptr, wanted);
    JobStatus status;
    // The request is freed by the call.
    ipp_t *response = libcups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return status; // the server has gone, and the job with it
    ipp_attribute_t *state = libcups.ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    ipp_attribute_t *reasons = libcups.ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD);
    const auto hasReason = [reasons](const char *reason) {
        return reasons && libcups.ippContainsString(reasons, reason);
    };
    // Out of band ("no-value") until the job first starts.
    const bool started = libcups.ippFindAttribute(response, "time-at-processing", IPP_TAG_INTEGER) != nullptr;
    switch (state ? libcups.ippGetInteger(state, 0) : 0) {
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_HELD: {
        const PrinterState printer = printerState(queue);
        // The server marks a job it holds after a failed try; a job put back
        // to wait after it started failed as well, unless a person held it.
        if (printer.stopped)
            status.progress = JobProgress::QueueStopped;
        else if (hasReason("resources-are-not-ready") || (started && !hasReason("job-hold-until-specified")))
            status.progress = JobProgress::Retrying;
        else
            status.progress = JobProgress::Going;
        status.printerReasons = printer.reasons;
        if (ipp_attribute_t *jobReasons =
                libcups.ippFindAttribute(response, "job-printer-state-reasons", IPP_TAG_KEYWORD)) {
            for (int i = 0; i < libcups.ippGetCount(jobReasons); ++i) {
                const QString reason = QString::fromUtf8(libcups.ippGetString(jobReasons, i, nullptr));
                if (reason != QLatin1String("none") && !status.printerReasons.contains(reason))
                    status.printerReasons.append(reason);
            }
        }
        const char *message = libcups.ippGetString(
            libcups.ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT), 0, nullptr);
        status.printerMessage = message && *message ? QString::fromUtf8(message) : printer.message;
        break;
    }
    case IPP_JSTATE_PROCESSING:
        status.progress = printerState(queue).stopped ? JobProgress::QueueStopped : JobProgress::Going;
        break;
    case IPP_JSTATE_STOPPED:
        status.progress = JobProgress::QueueStopped;
        break;
    case IPP_JSTATE_ABORTED:
        status.progress = JobProgress::Failed;
        break;
    case IPP_JSTATE_CANCELED:
        // A person who cancelled the job knows; a printer that did is news.
        status.progress = hasReason("job-canceled-by-user") || hasReason("job-canceled-by-operator")
            ? JobProgress::Ended
            : JobProgress::Failed;
        break;
    default:
        break;
    }
    libcups.ippDelete(response);
    return status;
}

} // namespace rumika
