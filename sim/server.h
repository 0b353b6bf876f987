// The network side of the virtual printer: a TCP listener on the loopback
// address.  Every connection is one job; connections are accepted as they
// come and wait in line, jobs are printed one after another.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

#include "printer.h"

namespace velmora::sim {

struct ServeLimits {
    int idle_ms = 30000;  // a job ends after this long without data (0: no limit)
    int job_ms = 300000;  // and this long after it started (0: no limit)
    // Answers the host has not taken yet (beyond what the system buffers)
    // before it counts as not reading them and is dropped.
    std::size_t max_unsent = std::size_t{64} << 10;
    // Connections accepted and waiting for their turn; more wait in the
    // system's queue.
    std::size_t max_waiting = 1000;
};

class Listener {
public:
    Listener() = default;
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    // Listens on 127.0.0.1:port (port 0: any free port), with the largest
    // backlog the system allows.
    bool Open(int port, std::string *error);
    int Port() const { return port_; }
    int Backlog() const { return backlog_; }

    // Runs the next connection, in the order they came, as one job.
    // Status answers go back as soon as their request is in, without ever
    // waiting for the host to take them; a host that leaves more than
    // max_unsent of them is dropped.  The job ends when the peer closes
    // its side, sends nothing for idle_ms, or has had the printer for
    // job_ms.  Meanwhile new connections are accepted and queued.  Pages
    // go to `pages` as they are printed.  False when no connection could
    // be accepted.
    bool ServeOne(Printer &printer, const ServeLimits &limits, const PageHandler &pages, JobOutput &out,
                  std::string *error);

    // Connections accepted and waiting.
    std::size_t Waiting() const { return waiting_.size(); }

private:
    // Accepts what the system has queued, up to `max` waiting connections.
    // False on an error other than running out of queued connections.
    bool AcceptWaiting(std::size_t max, std::string *error);

    int fd_ = -1;
    int port_ = 0;
    int backlog_ = 0;
    std::deque<int> waiting_;
    // No room for more waiting connections before this time.
    std::chrono::steady_clock::time_point full_until_;
};

}  // namespace velmora::sim
