// The live view: a small web page, served on the loopback address, that
// shows the jobs as they are printed (newest first) with their pictures,
// logs and bytes, and updates itself without a reload.  It runs on its own
// thread (libmicrohttpd's), keeps only the last jobs, bounds its
// connections and never makes printing wait: printing only hands it a
// finished job under a short lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace velmora::sim {

struct ViewedJob {
    int number = 0;
    std::string language;
    std::size_t bytes = 0;           // job length
    std::vector<std::uint8_t> data;  // its first bytes (Settings::keep_job_bytes)
    std::vector<std::string> log;    // as written to job-NNNN.log
    std::vector<std::string> pages;  // PNG files, as written
};

struct LiveViewLimits {
    std::size_t jobs = 20;                          // jobs kept, newest first
    std::size_t pages_per_job = 20;                 // pictures kept of one job
    std::size_t page_bytes = std::size_t{8} << 20;  // of PNG kept of one job
    std::size_t log_lines = 2000;                   // log lines kept of one job
    unsigned connections = 32;                      // open at a time; more are refused
    unsigned timeout_s = 10;                        // an idle connection is closed
};

class LiveView {
public:
    explicit LiveView(LiveViewLimits limits = {});
    ~LiveView();
    LiveView(const LiveView &) = delete;
    LiveView &operator=(const LiveView &) = delete;

    // Serves on address:port (an IPv4 address; port 0 picks a free port).
    bool Start(const std::string &address, int port, std::string *error);
    int Port() const { return port_; }

    // A finished job; the oldest beyond the limit is forgotten.
    void Add(ViewedJob job);

    // Reads the job's pictures from the files written (bounded by the limits).
    static std::vector<std::string> ReadPages(const std::vector<std::string> &paths, const LiveViewLimits &limits);
    const LiveViewLimits &Limits() const { return limits_; }

    // What a request gets: the page, the list of jobs (JSON), a job's
    // pictures, bytes and log; 404 for anything else, 405 for methods
    // other than GET and HEAD.
    struct Reply {
        int status = 200;
        std::string type = "text/plain; charset=utf-8";
        std::string body;
        std::string filename;  // offered for download when set
    };
    Reply Answer(const std::string &method, const std::string &url) const;

private:
    std::string JobsJson() const;
    std::shared_ptr<const ViewedJob> Find(int number) const;

    LiveViewLimits limits_;
    MHD_Daemon *daemon_ = nullptr;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<const ViewedJob>> jobs_;  // newest first
    long long version_ = 0;                              // changes with every job
};

}  // namespace velmora::sim
