// Print queues of a CUPS server, printed to raw.  The server is the one
// libcups names for this process (CUPS_SERVER, the client configuration,
// else the local scheduler).  Every handle has a connection of its own, so
// handles used on different threads do not wait for each other.  Every
// request is bounded in all (print_server.h: kConnectMs to connect,
// kRequestMs for a request and its answer); the job's data, which may be
// large, fails only when the server takes none of it for kRequestMs.  A
// connection whose request ran out of time is dropped, and the next job
// connects again.  A job is cupsCreateJob + cupsStartDocument
// (CUPS_FORMAT_RAW, the only document) at the first write, the writes
// streamed into it with cupsWriteRequestData, cupsFinishDocument at its end.
#include <cups/cups.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "errors.h"
#include "print_queue.h"
#include "print_server.h"
#include "transport.h"
#include "write.h"

namespace velmora::transport {

namespace {

using posix::Connection;
using posix::RequestDeadline;

constexpr std::size_t kLargestPiece = std::size_t{1} << 20;
constexpr char kJobTitle[] = "Velmora";

bool Succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// Whether the server knows the queue and says it takes and prints jobs now
// (not stopped, accepting jobs).
bool Ready(http_t *http, const char *name) {
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                         name) != HTTP_URI_STATUS_OK)
        return false;
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    if (request == nullptr) return false;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const kWanted[] = {"printer-state", "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kWanted);
    ipp_t *answer = nullptr;
    {
        RequestDeadline deadline(http);
        answer = cupsDoRequest(http, request, "/");  // takes the request
    }
    const bool known = answer != nullptr && Succeeded(ippGetStatusCode(answer));
    ipp_attribute_t *state = known ? ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM) : nullptr;
    ipp_attribute_t *accepting =
        known ? ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN) : nullptr;
    const bool ready = state != nullptr && ippGetInteger(state, 0) != IPP_PSTATE_STOPPED && accepting != nullptr &&
                       ippGetBoolean(accepting, 0) != 0;
    ippDelete(answer);
    return ready;
}

// Characters no CUPS queue name has and that would change the request's
// address: such a name is no queue of the server.
bool CouldBeQueueName(const char *name) { return std::strpbrk(name, "/#?\\ \t") == nullptr; }

}  // namespace

class PrintQueue {
public:
    PrintQueue(Connection http, std::string name) : http_(std::move(http)), name_(std::move(name)) {}
    ~PrintQueue() { Shut(); }
    PrintQueue(const PrintQueue &) = delete;
    PrintQueue &operator=(const PrintQueue &) = delete;

    int Write(const void *data, std::size_t size) {
        std::lock_guard<std::mutex> hold(lock_);
        if (shut_) return kNotConnected;
        if (size == 0) return kDone;  // nothing to print: no job for it
        if (job_ == 0 && !StartJob()) return kNotConnected;
        http_t *http = http_.get();
        const bool whole =
            WriteWhole(data, size, kLargestPiece, [http](const std::uint8_t *bytes, std::size_t count) -> long long {
                return cupsWriteRequestData(http, reinterpret_cast<const char *>(bytes), count) == HTTP_STATUS_CONTINUE
                           ? static_cast<long long>(count)
                           : kWriteFailed;
            });
        if (whole) return kDone;
        // Part of a command must not be printed: the job is cancelled, and
        // the handle takes the next one (libcups connects again for it).
        const int job = job_;
        job_ = 0;
        Request([&] { cupsFinishDocument(http, name_.c_str()); });
        Request([&] { cupsCancelJob2(http, name_.c_str(), job, 0); });
        return kNotConnected;
    }

    int EndJob() {
        std::lock_guard<std::mutex> hold(lock_);
        if (shut_) return kNotConnected;
        if (job_ == 0) return kNothingToSend;
        job_ = 0;
        ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
        Request([&] { status = cupsFinishDocument(http_.get(), name_.c_str()); });
        return Succeeded(status) ? kDone : kNotConnected;
    }

    void Shut() {
        std::lock_guard<std::mutex> hold(lock_);
        if (shut_) return;
        if (job_ != 0) Request([&] { cupsFinishDocument(http_.get(), name_.c_str()); });
        job_ = 0;
        shut_ = true;
        http_.reset();
    }

private:
    // One request on the connection, within its deadline; a connection
    // whose request ran out of time is dropped.  False when there was no
    // connection to make it on, or its time ran out.
    template <class Call>
    bool Request(Call &&call) {
        if (!http_) return false;
        bool expired;
        {
            RequestDeadline deadline(http_.get());
            call();
            expired = deadline.Expired();
        }
        if (expired) http_.reset();
        return !expired;
    }

    bool StartJob() {
        if (!http_) http_ = posix::ConnectToServer();
        int job = 0;
        if (!Request([&] { job = cupsCreateJob(http_.get(), name_.c_str(), kJobTitle, 0, nullptr); }) || job <= 0)
            return false;
        http_status_t started = HTTP_STATUS_ERROR;
        Request([&] { started = cupsStartDocument(http_.get(), name_.c_str(), job, kJobTitle, CUPS_FORMAT_RAW, 1); });
        if (started != HTTP_STATUS_CONTINUE) {
            Request([&] { cupsCancelJob2(http_.get(), name_.c_str(), job, 0); });
            return false;
        }
        job_ = job;
        return true;
    }

    std::mutex lock_;
    Connection http_;  // empty after a request ran out of time, until the next job
    std::string name_;
    int job_ = 0;  // the job in progress, 0 for none
    bool shut_ = false;
};

int OpenQueue(const char *name) {
    if (name == nullptr) return kBadArgument;
    if (!CouldBeQueueName(name)) return kNotConnected;
    Connection http = posix::ConnectToServer();
    if (!http || !Ready(http.get(), name)) return kNotConnected;
    const int handle = AddQueue(std::make_shared<PrintQueue>(std::move(http), name));
    return handle < 0 ? kNotConnected : handle;
}

int WriteToJob(PrintQueue &queue, const void *data, std::size_t size) { return queue.Write(data, size); }
int FinishJob(PrintQueue &queue) { return queue.EndJob(); }
void ShutQueue(PrintQueue &queue) { queue.Shut(); }

}  // namespace velmora::transport
