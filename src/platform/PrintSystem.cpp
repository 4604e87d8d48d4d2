#include "platform/PrintSystem.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr double TickSeconds = 0.25;

// What the waits on one request have seen: libcups asks after each silent tick whether to wait on.
struct TWaits {
    const TCancelled* Cancelled = nullptr;
    int Ticks = 0;
    int MaxTicks = 1;
    bool TimedOut = false;
    bool WasCancelled = false;

    void NextRequest() { Ticks = 0; }
    bool Stop() {
        ++Ticks;
        if (*Cancelled && (*Cancelled)())
            WasCancelled = true;
        else if (Ticks >= MaxTicks)
            TimedOut = true;
        return WasCancelled || TimedOut;
    }
};

int KeepWaiting(http_t*, void* data) {
    return static_cast<TWaits*>(data)->Stop() ? 0 : 1;
}

class TConnection {
public:
    TConnection(int boundMs, const TCancelled& cancelled) : Server(cupsServer()) {
        Waits.Cancelled = &cancelled;
        Waits.MaxTicks = std::max(1, static_cast<int>(boundMs / (TickSeconds * 1000)));
        const auto start = std::chrono::steady_clock::now();
        Http = httpConnect2(Server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                            boundMs, nullptr);
        const auto took = std::chrono::steady_clock::now() - start;
        // A connection that failed at once has nobody behind it; one that took the bound, a
        // silent one.
        if (!Http && took >= std::chrono::milliseconds(boundMs) * 9 / 10)
            Waits.TimedOut = true;
        if (Http)
            httpSetTimeout(Http, TickSeconds, KeepWaiting, &Waits);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;
    ~TConnection() {
        if (Http)
            httpClose(Http);
    }

    // The outcome of the request just failed.
    TPrintSystemAnswer Failed() const {
        TPrintSystemAnswer answer;
        answer.Server = Server;
        if (Waits.WasCancelled) {
            answer.State = TPrintSystemAnswer::Cancelled;
        } else if (Waits.TimedOut) {
            answer.State = TPrintSystemAnswer::Silent;
        } else if (!Http) {
            answer.State = TPrintSystemAnswer::Absent;
        } else if (!OwnReason.empty()) {
            answer.Reason = OwnReason;
        } else {
            const char* reason = cupsLastErrorString();
            answer.Reason = reason && *reason ? reason : ippErrorString(cupsLastError());
        }
        return answer;
    }
    TPrintSystemAnswer Took() const {
        TPrintSystemAnswer answer;
        answer.Server = Server;
        return answer;
    }

    std::string Server;
    std::string OwnReason; // a failure on this side, not the print system's
    TWaits Waits;
    http_t* Http = nullptr;
};

bool Refused(ipp_status_t status) {
    return status >= IPP_STATUS_REDIRECTION_OTHER_SITE;
}

// Sends the document; false when a write failed or the caller cancelled.
bool SendFile(TConnection& c, const TNativePath& file, const TCancelled& cancelled) {
    const int fd = open(file.CStr(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        c.OwnReason = "the document to print could not be read";
        return false;
    }
    char buffer[65536];
    bool sent = true;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            sent = got == 0;
            break;
        }
        if (cancelled && cancelled()) {
            c.Waits.WasCancelled = true;
            sent = false;
            break;
        }
        c.Waits.NextRequest();
        if (cupsWriteRequestData(c.Http, buffer, static_cast<size_t>(got)) !=
            HTTP_STATUS_CONTINUE) {
            sent = false;
            break;
        }
    }
    close(fd);
    return sent;
}

// A job that was made but will not be printed whole goes. A print system that was silent is not
// waited for again: the job it has has no document, and it drops it in time.
void CancelJob(const TConnection& failed, const std::string& queue, int id, int boundMs) {
    if (failed.Waits.TimedOut || failed.Waits.Ticks > 0)
        return;
    const TCancelled never;
    TConnection c(boundMs, never);
    if (c.Http)
        cupsCancelJob2(c.Http, queue.c_str(), id, 0);
}

// The job is made by one request on this connection: libcups's own call asks about the printer
// first, on connections and with waits of its own.
int CreateJob(TConnection& c, const std::string& queue, const TPrintJob& job) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job.Title.c_str());
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : job.Options)
        count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
    cupsFreeOptions(count, options);
    c.Waits.NextRequest();
    const std::string resource = "/printers/" + queue;
    ipp_t* response = cupsDoRequest(c.Http, request, resource.c_str());
    int id = 0;
    if (response && !Refused(cupsLastError()))
        if (ipp_attribute_t* attr = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
            id = ippGetInteger(attr, 0);
    ippDelete(response);
    return id;
}

} // namespace

TPrintSystemAnswer AskPrintSystem(int boundMs, const TCancelled& cancelled) {
    TConnection c(boundMs, cancelled);
    if (!c.Http)
        return c.Failed();
    ipp_t* response = cupsDoRequest(c.Http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    const bool answered = response || !(c.Waits.TimedOut || c.Waits.WasCancelled);
    ippDelete(response);
    // "No default printer" is an answer too.
    return answered ? c.Took() : c.Failed();
}

TPrintSystemAnswer SubmitPrintJob(const TPrintJob& job, int boundMs, const TCancelled& cancelled) {
    TConnection c(boundMs, cancelled);
    if (!c.Http)
        return c.Failed();
    // The queue's name without its instance.
    const std::string queue = job.Printer.substr(0, job.Printer.find('/'));
    const int id = CreateJob(c, queue, job);
    if (id == 0)
        return c.Failed();
    c.Waits.NextRequest();
    bool sent = cupsStartDocument(c.Http, queue.c_str(), id, job.Title.c_str(), CUPS_FORMAT_PDF,
                                  1) == HTTP_STATUS_CONTINUE;
    sent = sent && SendFile(c, job.File, cancelled);
    if (sent) {
        c.Waits.NextRequest();
        sent = !Refused(cupsFinishDocument(c.Http, queue.c_str()));
    }
    if (sent)
        return c.Took();
    TPrintSystemAnswer failed = c.Failed();
    CancelJob(c, queue, id, boundMs);
    return failed;
}
