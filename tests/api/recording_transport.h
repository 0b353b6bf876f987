// A transport for the native export tests: it records every call the
// exports make (every write per handle, every open, read, pause), and a
// test tells it how the devices behave: fail or shorten a write, answer a
// write after a delay (or never), fail a read or an open, list USB paths.
// Time is its own: pauses and read time-outs move a clock, nothing sleeps.
//
// The exports reach it through velmora::transport (it is linked in place
// of a platform's transport), so it is one object for the test program;
// Recorder() gives it, and a Recording resets it for each test.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "transport.h"

namespace recording {

using Bytes = std::vector<std::uint8_t>;

// Devices: each open hands out a new handle, from 3 upward.
struct Device {
    std::string name;  // the port name, USB path or "tcp a.b.c.d:port" it was opened by
    bool open = true;
    std::vector<Bytes> writes;  // the bytes each write delivered, in order
    // How the device behaves.
    bool failWrites = false;
    long long acceptOnly = -1;  // >= 0: the next write delivers this many bytes, then fails
    long long takesOnly = -1;   // >= 0: the device takes this many more bytes, then stops
                                // reading: a write waits for it (its write limit, or for ever),
                                // a status request its bound
    bool failReads = false;
    struct Reply {
        Bytes bytes;
        int delayMs;
    };
    std::vector<Reply> replies;  // answers to the coming writes, one each
    struct Input {
        long long arrives;  // on the transport's clock
        Bytes bytes;
    };
    std::vector<Input> input;  // what the device has sent, not yet read
    // A print queue (opened by OpenQueue): its writes gather into jobs.
    bool queue = false;
    bool inJob = false;         // a write since the open or the last end
    std::vector<Bytes> jobs;    // each ended job's bytes (by EndJob or Close)
    bool refuseEndJob = false;  // EndJob fails: the job in progress is lost
};

// What an open asked for.
struct Open {
    enum class Kind { Serial, Parallel, Usb, Tcp, Queue } kind = Kind::Serial;
    std::string name;  // port name, USB path or queue name; for TCP the dotted address

    Open(Kind k, std::string n) : kind(k), name(std::move(n)) {}
    velmora::transport::SerialSettings serial;  // Serial only
    std::uint16_t port = 0;                     // TCP only
    int timeoutMs = 0;                          // TCP only
};

class Transport {
public:
    void Reset();

    // ---- Set-up by the test --------------------------------------------
    // A device opened as an open of `name` would open it: its handle.
    int AddDevice(const std::string &name = "device");
    // Opens of this port name, USB path or dotted TCP address fail with `code`.
    void RefuseOpen(const std::string &name, int code) { refusals_[name] = code; }
    void ListUsb(std::vector<std::string> paths) { usbPaths_ = std::move(paths); }
    void FailUsbListing() { usbListingFails_ = true; }
    // The print queues and ports the system lists (a listing that cannot
    // start: the Fail calls).
    void ListQueueNames(std::vector<std::string> names) { queues_ = std::move(names); }
    void ListSerialPorts(std::vector<std::string> names) { serialPorts_ = std::move(names); }
    void ListParallelPorts(std::vector<std::string> names) { parallelPorts_ = std::move(names); }
    void FailQueueListing() { queueListingFails_ = true; }
    void FailPortListing() { portListingFails_ = true; }
    void FailNetworkStart() { networkStartFails_ = true; }
    // The device answers each coming write with these bytes, `delayMs`
    // after it (kNever: the answer never comes).
    static constexpr int kNever = -1;
    void Reply(int printer, Bytes bytes, int delayMs = 0);
    // Input the device has sent already (an answer nobody asked for).
    void Deliver(int printer, Bytes bytes);
    void Advance(int ms) { now_ += ms; }
    Device &At(int printer) { return devices_.at(printer); }

    // ---- What the exports did ------------------------------------------
    const std::vector<Bytes> &Writes(int printer) const { return devices_.at(printer).writes; }
    bool IsOpen(int printer) const { return devices_.count(printer) && devices_.at(printer).open; }
    int OpenDevices() const {
        int n = 0;
        for (const auto &d : devices_) n += d.second.open;
        return n;
    }
    const std::vector<Open> &Opens() const { return opens_; }
    // Every call in order, e.g. "discard 3", "write 3 1B 76", "pause 200",
    // "read 3 1 1000", "close 3", "list usb", "list queues", "list serial",
    // "list parallel", "start network", "open queue NAME", "end job 3",
    // "limits 3 300 0".  A read shows the bound the export asked for; the
    // clock moves by the one the handle's limits gave it.
    const std::vector<std::string> &Calls() const { return calls_; }
    long long Now() const { return now_; }
    // Reads that would have waited for ever (no time-out, nothing coming),
    // and writes to a device that stopped taking bytes, without a limit.
    int EndlessWaits() const { return endlessWaits_; }
    int UsbListings() const { return usbListings_; }

    // ---- The transport's side ------------------------------------------
    int OpenPort(velmora::transport::PortKind kind, const char *name, const velmora::transport::SerialSettings *s);
    int ListUsbPrinters(velmora::DevicePathList &list);
    int OpenUsbPrinter(const char *path);
    int ListQueues(std::vector<std::string> &names);
    int ListPorts(velmora::transport::PortKind kind, std::vector<std::string> &names);
    int StartNetwork();
    int ConnectTcp(std::uint32_t address, std::uint16_t port, int timeoutMs);
    int OpenQueue(const char *name);
    int EndJob(int printer);
    int SetTimeLimits(int printer, int writeMs, int readMs);
    int Write(int printer, const void *data, std::size_t size);
    int WriteRequest(int printer, const void *data, std::size_t size, int boundMs);
    int Read(int printer, void *buffer, std::size_t size, int timeoutMs);
    void DiscardInput(int printer);
    int Close(int printer);
    void Pause(int milliseconds);

private:
    int OpenDevice(const std::string &name);
    Device *Find(int printer);

    std::map<int, Device> devices_;
    int next_ = 3;
    std::map<std::string, int> refusals_;
    std::vector<std::string> usbPaths_;
    bool usbListingFails_ = false;
    std::vector<std::string> queues_, serialPorts_, parallelPorts_;
    bool queueListingFails_ = false;
    bool portListingFails_ = false;
    bool networkStartFails_ = false;
    std::vector<Open> opens_;
    std::vector<std::string> calls_;
    long long now_ = 0;
    int endlessWaits_ = 0;
    int usbListings_ = 0;
};

Transport &Recorder();

// Above zero while a transport call runs: the recorder's own bookkeeping
// allocates, and a test that makes allocations fail leaves it alone.
extern thread_local int tInsideTransport;

// Resets the recorder when a test starts and when it ends.
struct Recording {
    Recording() { Recorder().Reset(); }
    ~Recording() { Recorder().Reset(); }
    Transport *operator->() { return &Recorder(); }
};

// "1B 76": bytes as the call log shows them.
std::string Hex(const Bytes &bytes);

}  // namespace recording
