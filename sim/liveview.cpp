/*
 * Serves the most recent jobs to a browser over HTTP with libmicrohttpd. Add puts a job at the
 * front of jobs_ and raises version_; the page polls /jobs.json and redraws when that version
 * differs from the one it shows. Requests arrive on the daemon's own thread, where Handle passes
 * method and path to Answer and turns the Reply into a response. mutex_ guards jobs_ and version_,
 * while the jobs are shared as const objects and can be read after the lock is released. Start
 * must succeed before anything is served; Add works without it.
 */
#include "liveview.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace velmora::sim {

namespace {

// Bytes shown as hex on the page (all of them can be downloaded).
constexpr std::size_t kHexShown = 4096;

// poll asks again 700 ms after the previous answer was dealt with, so requests do not pile up on a
// slow link. Redrawing on a new version alone keeps opened sections and scroll positions in place
// between jobs. Text goes in through textContent, so markup in a log line is shown as characters.
const char kPage[] = R"html(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>velmora-sim: live view</title>
<style>
body { font-family: sans-serif; margin: 1em 2em; background: #eee; }
header { display: flex; gap: 1em; align-items: baseline; }
#state { color: #666; }
section { background: #fff; border: 1px solid #ccc; margin: 1em 0; padding: 0.5em 1em; }
section h2 { font-size: 1.1em; margin: 0.3em 0; }
.pages { display: flex; flex-wrap: wrap; gap: 1em; align-items: flex-start; }
.pages img { border: 1px solid #999; max-width: 100%; image-rendering: pixelated; }
pre { background: #f6f6f6; max-height: 20em; overflow: auto; font-size: 0.85em; padding: 0.5em; }
a { margin-right: 1em; }
</style></head>
<body>
<header><h1>velmora-sim</h1><span id="state">connecting</span></header>
<div id="jobs">No jobs yet.</div>
<script>
"use strict";
let shown = null;
function add(parent, tag, text) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  parent.appendChild(e);
  return e;
}
function render(jobs) {
  const list = document.getElementById("jobs");
  list.textContent = "";
  if (jobs.length === 0) list.textContent = "No jobs yet.";
  for (const j of jobs) {
    const s = add(list, "section");
    s.id = "job-" + j.number;
    add(s, "h2", "Job " + j.number + ": " + j.language + ", " + j.bytes + " bytes, " +
        j.pages + (j.pages === 1 ? " picture" : " pictures"));
    const links = add(s, "div");
    const base = "job/" + j.number + "/";
    const raw = add(links, "a", "bytes");
    raw.href = base + "bytes.bin";
    const log = add(links, "a", "log");
    log.href = base + "log.txt";
    const pages = add(s, "div");
    pages.className = "pages";
    for (let k = 1; k <= j.pages; ++k) {
      const a = add(pages, "a");
      a.href = base + "page-" + k + ".png";
      a.className = "page";
      const img = add(a, "img");
      img.src = a.href;
      img.alt = "job " + j.number + " picture " + k;
    }
    const d1 = add(s, "details");
    d1.open = true;
    add(d1, "summary", "Log");
    add(d1, "pre", j.log);
    const d2 = add(s, "details");
    add(d2, "summary", "Bytes (hex)");
    add(d2, "pre", j.hex);
  }
}
async function poll() {
  try {
    const r = await fetch("jobs.json", {cache: "no-store"});
    const d = await r.json();
    if (d.version !== shown) {
      shown = d.version;
      render(d.jobs);
    }
    document.getElementById("state").textContent =
        "live: " + d.jobs.length + (d.jobs.length === 1 ? " job" : " jobs") + " shown";
  } catch (e) {
    document.getElementById("state").textContent = "the printer does not answer";
  }
  setTimeout(poll, 700);
}
poll();
</script>
</body></html>
)html";

// JSON string: quotes, backslashes and every byte outside printable ASCII
// escaped.
std::string Json(const std::string &text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// data may be shorter than total, and the closing line counts from total: with 5000 bytes in both,
// the dump shows 4096 and reports 904 more.
std::string HexDump(const std::vector<std::uint8_t> &data, std::size_t total) {
    std::string out;
    const std::size_t shown = std::min(data.size(), kHexShown);
    char line[100];
    for (std::size_t at = 0; at < shown; at += 16) {
        std::size_t k = std::snprintf(line, sizeof line, "%06zx ", at);
        std::string ascii;
        for (std::size_t i = at; i < at + 16; ++i) {
            if (i < shown) {
                k += std::snprintf(line + k, sizeof line - k, " %02x", data[i]);
                ascii += data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '.';
            } else {
                // Three blanks stand for each missing byte, so the text column of a short last
                // line stays aligned. A line takes 7 + 16 * 3 = 55 characters of the 100 in the
                // buffer.
                k += std::snprintf(line + k, sizeof line - k, "   ");
            }
        }
        out += std::string(line, k) + "  " + ascii + "\n";
    }
    if (total > shown) out += "... " + std::to_string(total - shown) + " more bytes (download them above)\n";
    return out;
}

std::string LogText(const ViewedJob &job) {
    std::string text;
    for (const std::string &l : job.log) text += l + "\n";
    return text;
}

// "/job/12/page-3.png" -> 12, "page-3.png"; false for another shape.
bool JobPath(const std::string &url, int &number, std::string &rest) {
    const std::string prefix = "/job/";
    if (url.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t i = prefix.size(), digits = 0;
    // At most nine digits are taken, so n stays within int. A tenth digit is then found where the
    // slash must be and the path is refused.
    long long n = 0;
    while (i < url.size() && url[i] >= '0' && url[i] <= '9' && digits < 9) n = n * 10 + (url[i++] - '0'), ++digits;
    if (digits == 0 || i >= url.size() || url[i] != '/') return false;
    number = static_cast<int>(n);
    rest = url.substr(i + 1);
    return true;
}

MHD_Result Handle(void *self, MHD_Connection *connection, const char *url, const char *method, const char * /*version*/,
                  const char * /*upload*/, size_t *upload_size, void **state) {
    // Bodies are not taken: the first call answers, what the client
    // uploads is passed over.
    if (*state == nullptr) {
        static int first;
        *state = &first;
    }
    if (*upload_size != 0) {
        *upload_size = 0;
        return MHD_YES;
    }
    const LiveView::Reply reply = static_cast<const LiveView *>(self)->Answer(method ? method : "", url ? url : "");
    // The library must copy the body, since reply is gone when this function returns and sending
    // may go on after that.
    MHD_Response *response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char *>(reply.body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", reply.type.c_str());
    MHD_add_response_header(response, "Cache-Control", "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    // The page carries its script and style inline, which the policy has to permit by name; its
    // fetch and pictures fall under default-src and come from this server.
    MHD_add_response_header(response, "Content-Security-Policy",
                            "default-src 'self'; script-src 'unsafe-inline'; style-src 'unsafe-inline'");
    // Pictures open in the browser, bytes are saved; both under the job's name.
    if (!reply.filename.empty())
        MHD_add_response_header(response, "Content-Disposition",
                                ((reply.type == "image/png" ? "inline" : "attachment") + std::string("; filename=\"") +
                                 reply.filename + "\"")
                                    .c_str());
    if (reply.status == 405) MHD_add_response_header(response, "Allow", "GET, HEAD");
    const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return result;
}

}  // namespace

LiveView::LiveView(LiveViewLimits limits) : limits_(limits) {}

LiveView::~LiveView() {
    // Stopping waits for the daemon's thread to end, so no request can reach the members while
    // they are destroyed.
    if (daemon_) MHD_stop_daemon(daemon_);
}

bool LiveView::Start(const std::string &address, int port, std::string *error) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        if (error) *error = "not an IPv4 address: " + address;
        return false;
    }
    // The options are variadic, so the compiler does not convert them to the types the library
    // reads, hence the size_t cast and 64u. The address in where decides what is bound, and
    // MHD_OPTION_END must close the list.
    daemon_ =
        MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD, static_cast<std::uint16_t>(port), nullptr, nullptr, &Handle,
                         this, MHD_OPTION_SOCK_ADDR, &where, MHD_OPTION_CONNECTION_LIMIT, limits_.connections,
                         MHD_OPTION_CONNECTION_TIMEOUT, limits_.timeout_s, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                         static_cast<size_t>(32 * 1024), MHD_OPTION_LISTEN_BACKLOG_SIZE, 64u, MHD_OPTION_END);
    if (!daemon_) {
        if (error) *error = "cannot serve the live view on " + address + ":" + std::to_string(port);
        return false;
    }
    // With port 0 the system picks a free port, so the real number is read back from the daemon.
    const MHD_DaemonInfo *info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : port;
    return true;
}

void LiveView::Add(ViewedJob job) {
    // The first lines are kept and a note is added: 5000 lines under a limit of 2000 leave 2001
    // entries, the last saying 3000 more.
    if (job.log.size() > limits_.log_lines) {
        const std::size_t cut = job.log.size() - limits_.log_lines;
        job.log.resize(limits_.log_lines);
        job.log.push_back("# ... " + std::to_string(cut) + " more lines in the job's log file");
    }
    // The job is wrapped before locking to keep the locked part short. Dropping an old job from
    // jobs_ frees it only when no request still holds a pointer to it.
    auto shared = std::make_shared<const ViewedJob>(std::move(job));
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_front(std::move(shared));
    while (jobs_.size() > limits_.jobs) jobs_.pop_back();
    ++version_;
}

std::vector<std::string> LiveView::ReadPages(const std::vector<std::string> &paths, const LiveViewLimits &limits) {
    std::vector<std::string> pages;
    std::size_t total = 0;
    for (const std::string &path : paths) {
        if (pages.size() >= limits.pages_per_job) break;
        std::ifstream in(path, std::ios::binary);
        std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Stopping at the first missing or oversized picture, instead of passing over it, keeps
        // picture k at index k - 1. With page_bytes 1000, files of 400, 500 and 300 bytes give two
        // pages, since 1200 would be too many.
        if (png.empty() || total + png.size() > limits.page_bytes) break;
        total += png.size();
        pages.push_back(std::move(png));
    }
    return pages;
}

std::shared_ptr<const ViewedJob> LiveView::Find(int number) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &job : jobs_)
        if (job->number == number) return job;
    return nullptr;
}

std::string LiveView::JobsJson() const {
    std::deque<std::shared_ptr<const ViewedJob>> jobs;
    long long version;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copies pointers, not jobs; the slower formatting below then runs without holding up Add.
        // version_ is read under the same lock so that it matches the list.
        jobs = jobs_;
        version = version_;
    }
    std::string out = "{\"version\":" + std::to_string(version) + ",\"jobs\":[";
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const ViewedJob &j = *jobs[i];
        out += std::string(i ? "," : "") + "{\"number\":" + std::to_string(j.number) +
               ",\"language\":" + Json(j.language) + ",\"bytes\":" + std::to_string(j.bytes) +
               ",\"pages\":" + std::to_string(j.pages.size()) + ",\"log\":" + Json(LogText(j)) +
               ",\"hex\":" + Json(HexDump(j.data, j.bytes)) + "}";
    }
    return out + "]}";
}

LiveView::Reply LiveView::Answer(const std::string &method, const std::string &url) const {
    Reply reply;
    // HEAD gets the same reply as GET; the library leaves out the body when sending.
    if (method != "GET" && method != "HEAD") {
        reply.status = 405;
        reply.body = "only GET and HEAD\n";
        return reply;
    }
    if (url == "/" || url == "/index.html") {
        reply.type = "text/html; charset=utf-8";
        reply.body = kPage;
        return reply;
    }
    if (url == "/jobs.json") {
        reply.type = "application/json";
        reply.body = JobsJson();
        return reply;
    }
    int number = 0;
    std::string rest;
    std::shared_ptr<const ViewedJob> job;
    // A malformed path, an unknown job and one already dropped from jobs_ all end in the 404
    // below.
    if (JobPath(url, number, rest) && (job = Find(number))) {
        const std::string name = "job-" + std::to_string(number);
        unsigned page = 0;
        char tail = 0;
        if (rest == "bytes.bin") {
            reply.type = "application/octet-stream";
            reply.body.assign(job->data.begin(), job->data.end());
            reply.filename = name + ".bin";
            return reply;
        }
        if (rest == "log.txt") {
            reply.body = LogText(*job);
            return reply;
        }
        // sscanf alone would also accept page-03.png or page-3.pngx; comparing with the name
        // rebuilt from the number leaves one spelling for each picture. The range test must come
        // before pages[page - 1], as page 0 would wrap round.
        if (std::sscanf(rest.c_str(), "page-%u.pn%c", &page, &tail) == 2 && tail == 'g' &&
            rest == "page-" + std::to_string(page) + ".png" && page >= 1 && page <= job->pages.size()) {
            reply.type = "image/png";
            reply.body = job->pages[page - 1];
            reply.filename = name + "-" + std::to_string(page) + ".png";
            return reply;
        }
    }
    reply.status = 404;
    reply.body = "not found\n";
    return reply;
}

}  // namespace velmora::sim
