/*
 * Stands in for a platform's transport in the tests: the functions of velmora::transport at the
 * end pass each call, inside an Inside guard, to the one Transport that Recorder() returns. That
 * object logs the call, looks the handle up in its device map and lets the device's settings
 * decide the result. A write that succeeds may queue a reply as input with an arrival time, which
 * a later read picks up by comparing it with the simulated clock. Time limits per handle are kept
 * outside the object, so Reset and Close must clear them as well.
 */
#include "recording_transport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "time_limits.h"

namespace recording {

using velmora::kBadArgument;
using velmora::kDone;
using velmora::kNotConnected;
using velmora::kNothingToSend;

thread_local int tInsideTransport = 0;

namespace {

// Raises the counter for the length of a scope. The destructor lowers it on every way out, also
// when a lookup such as devices_.at() throws, so the count cannot stay above zero after a call.
struct Inside {
    Inside() { ++tInsideTransport; }
    ~Inside() { --tInsideTransport; }
};

}  // namespace

// Built on first use, so it is ready however early another source file's static set-up calls it.
Transport &Recorder() {
    static Transport transport;
    return transport;
}

std::string Hex(const Bytes &bytes) {
    std::string s;
    // Room for a blank, two digits and the terminating zero. The blank is left out while s is
    // empty, so the bytes 0x1B 0x76 give "1B 76" with none in front.
    char hex[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, s.empty() ? "%02X" : " %02X", b);
        s += hex;
    }
    return s;
}

// The handles' states go with the devices: the next test's handles start
// from 3 again.
void Transport::Reset() {
    // Must run before the assignment below, which empties the map and with it the list of handles
    // to forget. Limits left behind would apply to the next test's device of the same number.
    for (const auto &device : devices_) velmora::transport::Forget(device.first);
    *this = Transport();
}

// Handles count up and are not reused before a Reset: Close only marks a device closed, so its
// record keeps its number.
int Transport::AddDevice(const std::string &name) {
    const int printer = next_++;
    devices_[printer].name = name;
    return printer;
}

// Replies wait here until a write succeeds. An unknown handle makes at() throw instead of adding a
// device.
void Transport::Reply(int printer, Bytes bytes, int delayMs) {
    devices_.at(printer).replies.push_back({std::move(bytes), delayMs});
}

void Transport::Deliver(int printer, Bytes bytes) { devices_.at(printer).input.push_back({now_, std::move(bytes)}); }

// A closed device counts as not found here, yet stays in the map, so a test can still look at its
// writes and jobs afterwards.
Device *Transport::Find(int printer) {
    auto it = devices_.find(printer);
    return it == devices_.end() || !it->second.open ? nullptr : &it->second;
}

int Transport::OpenDevice(const std::string &name) {
    auto refused = refusals_.find(name);
    if (refused != refusals_.end()) return refused->second;
    return AddDevice(name);
}

int Transport::OpenPort(velmora::transport::PortKind kind, const char *name,
                        const velmora::transport::SerialSettings *s) {
    const bool serial = kind == velmora::transport::PortKind::Serial;
    Open open{serial ? Open::Kind::Serial : Open::Kind::Parallel, name ? name : "(null)"};
    if (s) open.serial = *s;
    // Recorded before the refusal is looked up, so an open that fails still shows in Opens() and
    // Calls().
    opens_.push_back(open);
    calls_.push_back(std::string(serial ? "open serial " : "open parallel ") + open.name);
    return OpenDevice(open.name);
}

int Transport::ListUsbPrinters(velmora::DevicePathList &list) {
    ++usbListings_;
    calls_.push_back("list usb");
    // Cleared before the failure check, so a listing that fails leaves no old entries with the
    // caller.
    list.count = 0;
    if (usbListingFails_) return 0;
    for (const std::string &path : usbPaths_) list.Add(path.c_str(), path.size());
    return 1;
}

int Transport::ListQueues(std::vector<std::string> &names) {
    calls_.push_back("list queues");
    names.clear();
    if (queueListingFails_) return 0;
    names = queues_;
    return 1;
}

int Transport::ListPorts(velmora::transport::PortKind kind, std::vector<std::string> &names) {
    const bool serial = kind == velmora::transport::PortKind::Serial;
    calls_.push_back(serial ? "list serial" : "list parallel");
    names.clear();
    if (portListingFails_) return 0;
    names = serial ? serialPorts_ : parallelPorts_;
    return 1;
}

int Transport::OpenUsbPrinter(const char *path) {
    opens_.push_back({Open::Kind::Usb, path});
    calls_.push_back(std::string("open usb ") + path);
    return OpenDevice(path);
}

int Transport::StartNetwork() {
    calls_.push_back("start network");
    return networkStartFails_ ? 0 : 1;
}

int Transport::ConnectTcp(std::uint32_t address, std::uint16_t port, int timeoutMs) {
    unsigned char octets[4];
    std::memcpy(octets, &address, 4);  // network byte order: first number first
    const std::string dotted = std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
                               std::to_string(octets[2]) + "." + std::to_string(octets[3]);
    Open open{Open::Kind::Tcp, dotted};
    open.port = port;
    open.timeoutMs = timeoutMs;
    opens_.push_back(open);
    calls_.push_back("connect " + dotted + ":" + std::to_string(port));
    // Refusals are looked up by the dotted address alone and so cover all its ports, while the
    // device's name carries the port. That is why OpenDevice, which uses one name for both, is not
    // called here.
    auto refused = refusals_.find(dotted);
    if (refused != refusals_.end()) return refused->second;
    return AddDevice("tcp " + dotted + ":" + std::to_string(port));
}

int Transport::SetTimeLimits(int printer, int writeMs, int readMs) {
    // Arguments that do not pass are turned away before the log entry. A closed handle is found
    // out only after it, so that call is logged but stores nothing.
    const int checked = velmora::transport::CheckTimeLimits(printer, writeMs, readMs);
    if (checked != kDone) return checked;  // no call reaches a device
    calls_.push_back("limits " + std::to_string(printer) + " " + std::to_string(writeMs) + " " +
                     std::to_string(readMs));
    if (Find(printer) == nullptr) return kNotConnected;
    return velmora::transport::StoreTimeLimits(printer, writeMs, readMs);
}

int Transport::OpenQueue(const char *name) {
    opens_.push_back({Open::Kind::Queue, name});
    calls_.push_back(std::string("open queue ") + name);
    const int printer = OpenDevice(name);
    // A refused open may return a negative code; without the check, operator[] would add a device
    // under that number.
    if (printer >= 0) devices_[printer].queue = true;
    return printer;
}

// The job in progress, if any, becomes an ended job.
static void EndQueueJob(Device &d) {
    // No job in progress adds no empty entry to jobs. Otherwise the writes are joined into one:
    // writes of 2 and 3 bytes become a job of 5, and the list starts empty for the next job.
    if (!d.inJob) return;
    d.inJob = false;
    d.jobs.emplace_back();
    for (const Bytes &w : d.writes) d.jobs.back().insert(d.jobs.back().end(), w.begin(), w.end());
    d.writes.clear();
}

int Transport::EndJob(int printer) {
    if (printer < 0) return kNotConnected;
    calls_.push_back("end job " + std::to_string(printer));
    Device *d = Find(printer);
    if (d == nullptr) return kNotConnected;
    if (!d->queue) return kBadArgument;
    if (!d->inJob) return kNothingToSend;
    // The lost job is not added to jobs. The flag stays set, so later jobs fail too, but a second
    // call straight after this one finds no job and returns kNothingToSend.
    if (d->refuseEndJob) {
        d->inJob = false;
        d->writes.clear();
        return kNotConnected;
    }
    EndQueueJob(*d);
    return kDone;
}

int Transport::Write(int printer, const void *data, std::size_t size) {
    if (printer < 0) return kNotConnected;  // no call reaches a device
    const velmora::transport::WriteRule rule = velmora::transport::WriteRuleOf(printer);
    // Returns before the log entry, so a write refused by the handle's rule leaves no trace in
    // Calls().
    if (rule.refused) return kNotConnected;
    calls_.push_back("write " + std::to_string(printer) + " " + std::to_string(size));
    Device *d = Find(printer);
    if (d == nullptr) return kNotConnected;
    if (d->queue && (d->failWrites || d->acceptOnly >= 0)) {
        // As the platforms do: the job in progress is cancelled.
        d->acceptOnly = -1;
        d->inJob = false;
        d->writes.clear();
        return kNotConnected;
    }
    if (d->failWrites) return kNotConnected;
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    // With takesOnly at 10, a write of 6 passes and leaves 4; the next write of 6 delivers 4 and
    // stalls. From then on each non-empty write that gets this far records an empty entry. A write
    // that exactly fits still succeeds.
    if (d->takesOnly >= 0 && static_cast<std::size_t>(d->takesOnly) < size) {
        const std::size_t taken = static_cast<std::size_t>(d->takesOnly);
        d->takesOnly = 0;
        d->writes.emplace_back(bytes, bytes + taken);
        if (rule.limitMs == 0) {
            ++endlessWaits_;  // a real device would hold the caller here for ever
            return kNotConnected;
        }
        // The wait costs the whole limit on the simulated clock, as a blocked write would.
        now_ += rule.limitMs;
        return velmora::transport::WriteTimedOut(printer);
    }
    if (d->takesOnly >= 0) d->takesOnly -= static_cast<long long>(size);
    if (d->acceptOnly >= 0) {
        // Fails even when the bytes all fit: acceptOnly 8 with a write of 5 records all 5 and
        // still returns kNotConnected. Set back to -1, it affects one write only.
        const std::size_t taken = std::min(size, static_cast<std::size_t>(d->acceptOnly));
        d->acceptOnly = -1;
        d->writes.emplace_back(bytes, bytes + taken);
        return kNotConnected;
    }
    d->writes.emplace_back(bytes, bytes + size);
    if (d->queue) {
        // An empty write does not start a job, so EndJob after it still has nothing to send.
        d->inJob = d->inJob || size > 0;
        return kDone;  // a spooler answers nothing
    }
    // Reached only by a write that went through whole, so a failed or short one leaves its reply
    // for the next. A reply marked kNever is used up without becoming input.
    if (!d->replies.empty()) {
        Device::Reply reply = d->replies.front();
        d->replies.erase(d->replies.begin());
        if (reply.delayMs != kNever) d->input.push_back({now_ + reply.delayMs, std::move(reply.bytes)});
    }
    return kDone;
}

int Transport::Read(int printer, void *buffer, std::size_t size, int timeoutMs) {
    if (printer < 0) return kNotConnected;
    const velmora::transport::ReadRule rule = velmora::transport::ReadRuleOf(printer, timeoutMs);
    if (rule.refused) return kNotConnected;
    calls_.push_back("read " + std::to_string(printer) + " " + std::to_string(size) + " " + std::to_string(timeoutMs));
    // The log above keeps the time-out that was asked for; from here on the handle's rule decides
    // the wait.
    timeoutMs = rule.timeoutMs;
    Device *d = Find(printer);
    if (d == nullptr || d->failReads) return kNotConnected;
    if (d->queue) return 0;  // nothing to read, at once
    // Replies with different delays can be queued out of order: one due at 500 may stand before
    // one due at 200. The stable sort keeps chunks of equal arrival in the order they were sent.
    std::stable_sort(d->input.begin(), d->input.end(),
                     [](const Device::Input &a, const Device::Input &b) { return a.arrives < b.arrives; });
    // A negative time-out waits for any queued input, however late. Otherwise the limit is
    // inclusive: at clock 100 with a time-out of 50, input due at 150 is still read.
    const bool coming = !d->input.empty() && (timeoutMs < 0 || d->input.front().arrives <= now_ + timeoutMs);
    if (!coming) {
        if (timeoutMs < 0) {
            ++endlessWaits_;  // a real device would hold the caller here for ever
            return kNotConnected;
        }
        now_ += timeoutMs;
        return 0;
    }
    // The clock jumps to the first arrival, but never back when that input has been waiting
    // already.
    now_ = std::max(now_, d->input.front().arrives);
    std::size_t got = 0;
    auto *out = static_cast<std::uint8_t *>(buffer);
    // Takes what has arrived by now and does not wait to fill the buffer. With chunks of 3 and 4
    // bytes there and a size of 5, it returns 5 and leaves the last 2 for the next read.
    while (got < size && !d->input.empty() && d->input.front().arrives <= now_) {
        Bytes &chunk = d->input.front().bytes;
        const std::size_t n = std::min(size - got, chunk.size());
        std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n), out + got);
        got += n;
        chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        if (chunk.empty()) d->input.erase(d->input.begin());
    }
    return static_cast<int>(got);
}

void Transport::DiscardInput(int printer) {
    if (printer < 0 || velmora::transport::IsStalled(printer)) return;
    calls_.push_back("discard " + std::to_string(printer));
    Device *d = Find(printer);
    if (d == nullptr) return;
    // Only input that has arrived is dropped; a reply still on its way stays queued and can turn
    // up in a later read.
    d->input.erase(
        std::remove_if(d->input.begin(), d->input.end(), [this](const Device::Input &i) { return i.arrives <= now_; }),
        d->input.end());
}

int Transport::Close(int printer) {
    if (printer < 0) return 0;
    calls_.push_back("close " + std::to_string(printer));
    // Comes before the lookup, so the handle's limits are cleared even if the device is closed
    // already.
    velmora::transport::Forget(printer);
    Device *d = Find(printer);
    if (d == nullptr) return 0;
    // Closing a queue completes its job in progress, so those bytes move from writes to jobs.
    if (d->queue) EndQueueJob(*d);
    d->open = false;
    return 1;
}

void Transport::Pause(int milliseconds) {
    calls_.push_back("pause " + std::to_string(milliseconds));
    // Zero and negative pauses are logged but leave the clock alone, so it cannot run backwards.
    if (milliseconds > 0) now_ += milliseconds;
}

}  // namespace recording

// The transport the exports of the test program reach.
namespace velmora::transport {

using recording::Inside;
using recording::Recorder;

// The guard is declared first so that it covers the whole call, with the strings and vectors the
// recorder allocates for its log.
int OpenPort(PortKind kind, const char *name, const SerialSettings *serial) {
    Inside inside;
    return Recorder().OpenPort(kind, name, serial);
}
int ListUsbPrinters(DevicePathList &list) {
    Inside inside;
    return Recorder().ListUsbPrinters(list);
}
int ListQueues(std::vector<std::string> &names) {
    Inside inside;
    return Recorder().ListQueues(names);
}
int ListPorts(PortKind kind, std::vector<std::string> &names) {
    Inside inside;
    return Recorder().ListPorts(kind, names);
}
int OpenUsbPrinter(const char *path) {
    Inside inside;
    return Recorder().OpenUsbPrinter(path);
}
int StartNetwork() {
    Inside inside;
    return Recorder().StartNetwork();
}
int ConnectTcp(std::uint32_t address, std::uint16_t port, int timeoutMs) {
    Inside inside;
    return Recorder().ConnectTcp(address, port, timeoutMs);
}
// Asks for the state only: it adds no entry to the call log.
bool IsOpen(int printer) {
    Inside inside;
    return Recorder().IsOpen(printer);
}
int SetTimeLimits(int printer, int writeMs, int readMs) {
    Inside inside;
    return Recorder().SetTimeLimits(printer, writeMs, readMs);
}
int Write(int printer, const void *data, std::size_t size) {
    Inside inside;
    return Recorder().Write(printer, data, size);
}
int Read(int printer, void *buffer, std::size_t size, int timeoutMs) {
    Inside inside;
    return Recorder().Read(printer, buffer, size, timeoutMs);
}
int OpenQueue(const char *name) {
    Inside inside;
    return Recorder().OpenQueue(name);
}
int EndJob(int printer) {
    Inside inside;
    return Recorder().EndJob(printer);
}
void DiscardInput(int printer) {
    Inside inside;
    Recorder().DiscardInput(printer);
}
int Close(int printer) {
    Inside inside;
    return Recorder().Close(printer);
}
void Pause(int milliseconds) {
    Inside inside;
    Recorder().Pause(milliseconds);
}

}  // namespace velmora::transport
