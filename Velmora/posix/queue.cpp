// Print queues of a CUPS server, printed to raw.  The server is the one
// libcups names for this process (CUPS_SERVER, the client configuration,
// else the local scheduler).  Every handle has a connection of its own, so
// handles used on different threads do not wait for each other; every
// wait on it is bounded (kConnectMs to connect, kRequestSeconds without
// progress in a request).  A job is cupsCreateJob + cupsStartDocument
// (CUPS_FORMAT_RAW, the only document) at the first write, the writes
// streamed into it with cupsWriteRequestData, cupsFinishDocument at its end.
#include <cups/cups.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "errors.h"
#include "print_queue.h"
#include "transport.h"
#include "write.h"

namespace velmora::transport {

namespace {

constexpr int kConnectMs = 5000;
constexpr double kRequestSeconds = 10.0;
constexpr std::size_t kLargestPiece = std::size_t{1} << 20;
constexpr char kJobTitle[] = "Velmora";

// A request that makes no progress for kRequestSeconds is given up.
int GiveUp(http_t *, void *) { return 0; }

struct HttpCloser {
    void operator()(http_t *http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

Connection Connect() {
    Connection http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr));
    if (http) httpSetTimeout(http.get(), kRequestSeconds, GiveUp, nullptr);
    return http;
}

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
    ipp_t *answer = cupsDoRequest(http, request, "/");  // takes the request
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
        if (!http_) return kNotConnected;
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
        cupsFinishDocument(http, name_.c_str());
        cupsCancelJob2(http, name_.c_str(), job, 0);
        return kNotConnected;
    }

    int EndJob() {
        std::lock_guard<std::mutex> hold(lock_);
        if (!http_) return kNotConnected;
        if (job_ == 0) return kNothingToSend;
        job_ = 0;
        return Succeeded(cupsFinishDocument(http_.get(), name_.c_str())) ? kDone : kNotConnected;
    }

    void Shut() {
        std::lock_guard<std::mutex> hold(lock_);
        if (!http_) return;
        if (job_ != 0) cupsFinishDocument(http_.get(), name_.c_str());
        job_ = 0;
        http_.reset();
    }

private:
    bool StartJob() {
        const int job = cupsCreateJob(http_.get(), name_.c_str(), kJobTitle, 0, nullptr);
        if (job <= 0) return false;
        if (cupsStartDocument(http_.get(), name_.c_str(), job, kJobTitle, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
            cupsCancelJob2(http_.get(), name_.c_str(), job, 0);
            return false;
        }
        job_ = job;
        return true;
    }

    std::mutex lock_;
    Connection http_;
    std::string name_;
    int job_ = 0;  // the job in progress, 0 for none
};

int OpenQueue(const char *name) {
    if (name == nullptr) return kBadArgument;
    if (!CouldBeQueueName(name)) return kNotConnected;
    Connection http = Connect();
    if (!http || !Ready(http.get(), name)) return kNotConnected;
    const int handle = AddQueue(std::make_shared<PrintQueue>(std::move(http), name));
    return handle < 0 ? kNotConnected : handle;
}

int WriteToJob(PrintQueue &queue, const void *data, std::size_t size) { return queue.Write(data, size); }
int FinishJob(PrintQueue &queue) { return queue.EndJob(); }
void ShutQueue(PrintQueue &queue) { queue.Shut(); }

}  // namespace velmora::transport
