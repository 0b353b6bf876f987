// Requests to the CUPS server that libcups names for this process, each
// bounded in all: kConnectMs to connect, and kRequestMs for one request
// from its start to the end of its answer, however the server paces its
// bytes.  libcups bounds only each wait (a server that sends a byte now and
// then holds a request for as long as it likes), so a request runs under a
// RequestDeadline.
#pragma once
#include <cups/cups.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora::posix {

inline constexpr int kConnectMs = 5000;
inline constexpr int kRequestMs = 10000;

struct HttpCloser {
    void operator()(http_t *http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

// A connection to the server, within kConnectMs; empty when there is none.
Connection ConnectToServer();

// While this lives, the requests on `http` end by kRequestMs after its
// start: each wait libcups makes is cut into short ones that go on only
// while time is left, and when the time is up a watcher thread ends the
// connection's input (its own duplicate of the socket shut for reading),
// so a server that keeps trickling bytes cannot hold a read.  Afterwards
// the connection is back to its usual bound (kRequestMs without progress,
// for job data); one whose deadline passed is spent (Expired) and must not
// be used again.
class RequestDeadline {
public:
    explicit RequestDeadline(http_t *http, int totalMs = kRequestMs);
    ~RequestDeadline();
    RequestDeadline(const RequestDeadline &) = delete;
    RequestDeadline &operator=(const RequestDeadline &) = delete;
    bool Expired() const;

private:
    static int StillTime(http_t *, void *self);
    void Watch();

    http_t *http_;
    long long deadline_;
    int socket_ = -1;  // our duplicate of the connection's socket
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false, expired_ = false;
    std::thread watcher_;
};

}  // namespace velmora::posix
