// The network side of the virtual printer: a TCP listener on the loopback
// address; every connection is one job, served one after another.
#pragma once

#include <string>

#include "printer.h"

namespace velmora::sim {

class Listener {
public:
    Listener() = default;
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Listens on 127.0.0.1:port (port 0: any free port).
    bool Open(int port, std::string* error);
    int Port() const { return port_; }

    // Waits for the next connection and runs it as one job: status answers
    // go back as soon as their request is in; the job ends when the peer
    // closes its side or sends nothing for idle_timeout_ms.  False when no
    // connection could be accepted.
    bool ServeOne(Printer& printer, int idle_timeout_ms, JobOutput& out, std::string* error);

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace velmora::sim
