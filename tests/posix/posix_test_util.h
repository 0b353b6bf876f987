// Fixtures of the POSIX transport tests: temporary trees, pseudo-terminal
// pairs, FIFOs with a reader, and a child process without privileges.
// Every wait is bounded.
#pragma once
#include <cups/cups.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

inline long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A directory that is removed with everything in it.
class TempDir {
public:
    // A new directory under /tmp, or (`fixed` given) that directory made
    // afresh.
    explicit TempDir(const std::string &fixed = "") {
        if (!fixed.empty()) {
            Remove(fixed);
            path_ = mkdir(fixed.c_str(), 0700) == 0 ? fixed : "";
            return;
        }
        char pattern[] = "/tmp/velmora-posix-XXXXXX";
        const char *made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~TempDir() { Remove(path_); }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &relative) const { return path_ + "/" + relative; }

private:
    static void Remove(const std::string &path) {
        if (!path.empty())
            nftw(
                path.c_str(), [](const char *p, const struct stat *, int, FTW *) { return remove(p); }, 16,
                FTW_DEPTH | FTW_PHYS);
    }
    std::string path_;
};

// Creates every missing directory of `path`.
inline bool MakeDirs(const std::string &path) {
    for (std::size_t at = 1; at != std::string::npos;) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

inline bool WriteFile(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Reads what is available on `fd` until `want` bytes came or `boundMs`
// passed; it looks at least once, so want 0 and bound 0 take what is there
// already.
inline std::string ReadFor(int fd, std::size_t want, int boundMs) {
    std::string got;
    const long long deadline = NowMs() + boundMs;
    do {
        long long left = deadline - NowMs();
        if (left < 0) left = 0;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[65536];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    } while (got.size() < want);
    return got;
}

// Writes to the descriptor until it takes no more (a printer that stopped
// reading, its buffers full): at most 64 MiB and 10 s.  Its own mode is put
// back after.  False when it never filled.
inline bool FillOutput(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    static const std::string piece(1 << 16, 'v');
    bool full = false, settled = false;
    const long long deadline = NowMs() + 10000;
    for (long long total = 0; total < (64LL << 20) && NowMs() < deadline;) {
        const ssize_t n = send(fd, piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        const ssize_t m = n < 0 && errno == ENOTSOCK ? write(fd, piece.data(), piece.size()) : n;
        if (m > 0) {
            total += m;
            settled = false;
            continue;
        }
        if (m < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (settled) {  // still full after a pause: nothing is on its way
            full = true;
            break;
        }
        pollfd p = {fd, POLLOUT, 0};
        poll(&p, 1, 200);
        settled = true;
    }
    fcntl(fd, F_SETFL, flags);
    return full;
}

// A pseudo-terminal pair: the test holds the master side; the slave's path
// is what the library opens.
class Pty {
public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            char name[128];
            if (ptsname_r(master_, name, sizeof name) == 0) slave_ = name;
        }
    }
    ~Pty() {
        if (master_ >= 0) close(master_);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool ok() const { return master_ >= 0 && !slave_.empty(); }
    int master() const { return master_; }
    const std::string &slave() const { return slave_; }

private:
    int master_ = -1;
    std::string slave_;
};

// A FIFO at `path` with the test reading it.
class FifoReader {
public:
    explicit FifoReader(const std::string &path, mode_t mode = 0600) {
        if (mkfifo(path.c_str(), mode) == 0) fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~FifoReader() { Stop(); }
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    std::string Take(std::size_t want, int boundMs = 2000) { return ReadFor(fd_, want, boundMs); }
    void Stop() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A character device of the test's own at `path`: by default a null device
// (reads nothing, takes every byte), open to everyone.  The library locks
// the nodes it opens, so tests running side by side must not share one
// (/dev/null itself).  The system's sysfs calls these memory devices, which
// no open takes for a printer port; a made-up sysfs can give them a port's
// class.  False when this process may not make device nodes.
inline constexpr unsigned kNullMinor = 3, kZeroMinor = 5;  // major 1
inline bool MakeNullDevice(const std::string &path, unsigned minor = kNullMinor) {
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
    return chmod(path.c_str(), 0666) == 0;
}

// A made-up system: <root>/sys and <root>/dev laid out as the kernel lays
// out USB printers, in a temporary directory or (made afresh) at `root`.
class FakeSystem {
public:
    explicit FakeSystem(const std::string &root = "") : root_(root) {
        testutil::MakeDirs(sys() + "/class/usbmisc");
        testutil::MakeDirs(dev() + "/usb");
    }
    const std::string &root() const { return root_.path(); }
    std::string sys() const { return root_ / "sys"; }
    std::string dev() const { return root_ / "dev"; }
    std::string node(int n) const { return dev() + "/usb/lp" + std::to_string(n); }

    // Printer lpN on its own USB device: the attribute texts as sysfs
    // writes them (nullptr: the attribute is missing).  Its node is a FIFO
    // the test reads.
    // Without `node`, the printer is listed but its device is not there.
    void AddPrinter(int n, const char *vendor, const char *product, const char *interfaces = " 1",
                    const char *interfaceNumber = "00", bool node = true) {
        const std::string device = sys() + "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(n + 1);
        const std::string interface = device + "/1-" + std::to_string(n + 1) + ":1." + interfaceNumber;
        const std::string classDevice = interface + "/usbmisc/lp" + std::to_string(n);
        testutil::MakeDirs(classDevice);
        if (vendor != nullptr) testutil::WriteFile(device + "/idVendor", std::string(vendor) + "\n");
        if (product != nullptr) testutil::WriteFile(device + "/idProduct", std::string(product) + "\n");
        if (interfaces != nullptr) testutil::WriteFile(device + "/bNumInterfaces", std::string(interfaces) + "\n");
        testutil::WriteFile(interface + "/bInterfaceNumber", std::string(interfaceNumber) + "\n");
        testutil::WriteFile(interface + "/bInterfaceClass", "07\n");
        symlink("../..", (classDevice + "/device").c_str());
        symlink(classDevice.c_str(), (sys() + "/class/usbmisc/lp" + std::to_string(n)).c_str());
        readers_.push_back(node ? std::make_unique<FifoReader>(this->node(n)) : nullptr);
    }
    FifoReader &reader(int i) { return *readers_.at(static_cast<std::size_t>(i)); }

    // A device of the kernel's tty class (`type`: the UART type sysfs
    // gives a ttySn, nullptr for none) or printer class ("lpN"), its node in
    // dev a character device when `node`, else a regular file when
    // `plainFile`.  The nodes stand in for ports with devices of their own
    // that take every byte: every tty-class node is one zero device (a port
    // with hardware behind it), every printer-class node one null device,
    // and sys/dev/char names the class of the first port added with it.
    // False when this process may not make device nodes.
    bool AddPort(const char *cls, const std::string &name, const char *type = nullptr, bool node = true,
                 bool plainFile = false) {
        const std::string classDevice = sys() + "/devices/virtual/" + cls + "/" + name;
        testutil::MakeDirs(classDevice);
        testutil::MakeDirs(sys() + "/class/" + cls);
        testutil::MakeDirs(sys() + "/dev/char");
        if (type != nullptr) testutil::WriteFile(classDevice + "/type", std::string(type) + "\n");
        symlink(classDevice.c_str(), (sys() + "/class/" + cls + "/" + name).c_str());
        symlink((sys() + "/class/" + cls).c_str(), (classDevice + "/subsystem").c_str());
        const bool tty = std::string(cls) == "tty";
        if (tty) symlink((sys() + "/devices/platform").c_str(), (classDevice + "/device").c_str());
        const unsigned minor = tty ? kZeroMinor : kNullMinor;
        symlink(classDevice.c_str(), (sys() + "/dev/char/1:" + std::to_string(minor)).c_str());
        if (node) return MakeNullDevice(dev() + "/" + name, minor);
        if (plainFile) testutil::WriteFile(dev() + "/" + name, "");
        return true;
    }

private:
    TempDir root_;
    std::vector<std::unique_ptr<FifoReader>> readers_;
};

// Makes `server` ("host:port") the print server of this process: the CUPS
// settings read CUPS_SERVER again at the next request.
inline void UsePrintServer(const std::string &server) {
    setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(nullptr);
}

// A TCP socket bound to a free port of the loopback address (its receive
// buffer set first when `receiveBuffer` > 0): the socket, or -1 on failure,
// and the port through `port`.
inline int BindLoopback(std::uint16_t &port, int receiveBuffer = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// "127.0.0.1:port", as a print server's address is given.
inline std::string LoopbackServer(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// A listening socket on a free loopback port, standing in for a network
// printer or a print server.
class Listener {
public:
    // `receiveBuffer`: the accepted connections' receive buffer (0: the
    // system's), set before any connection so the window fits it;
    // `segment`: the largest segment they take (0: the loopback's, 64 KiB;
    // a printer on Ethernet takes 1460).
    explicit Listener(int backlog = 8, int receiveBuffer = 0, int segment = 0) {
        fd_ = BindLoopback(port_, receiveBuffer);
        if (fd_ >= 0 && segment > 0) setsockopt(fd_, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
        if (fd_ >= 0 && listen(fd_, backlog) != 0) Stop();
    }
    ~Listener() { Stop(); }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    bool ok() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }
    // The next connection, waiting at most `waitMs`: its socket, or -1.
    int Accept(int waitMs = 2000) {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, waitMs) != 1) return -1;
        return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    void Stop() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A print server address on loopback where nothing listens: a TCP port this
// process holds bound (so no other program takes it) but never listens on,
// made the CUPS server of this process (CUPS_SERVER).
class UnreachablePrintServer {
public:
    UnreachablePrintServer() {
        std::uint16_t port = 0;
        fd_ = BindLoopback(port);
        if (fd_ < 0) return;
        server_ = LoopbackServer(port);
        UsePrintServer(server_);
    }
    ~UnreachablePrintServer() {
        if (fd_ >= 0) close(fd_);
    }
    UnreachablePrintServer(const UnreachablePrintServer &) = delete;
    UnreachablePrintServer &operator=(const UnreachablePrintServer &) = delete;
    bool ok() const { return !server_.empty(); }
    const std::string &server() const { return server_; }

private:
    int fd_ = -1;
    std::string server_;
};

// A print server on loopback that takes every connection, reads what the
// client sends, and answers one byte a second (a valid start of an
// answer, never its end) until the client gives up or the object goes.
// It becomes this process's print server.
class DribblingPrintServer {
public:
    DribblingPrintServer() {
        if (!listener_.ok()) return;
        UsePrintServer(LoopbackServer(listener_.port()));
        accepting_ = std::thread([this] {
            while (!stop_) {
                const int peer = listener_.Accept(200);
                if (peer >= 0) serving_.emplace_back([this, peer] { Dribble(peer); });
            }
        });
    }
    ~DribblingPrintServer() {
        stop_ = true;
        if (accepting_.joinable()) accepting_.join();
        for (std::thread &t : serving_) t.join();
    }
    DribblingPrintServer(const DribblingPrintServer &) = delete;
    DribblingPrintServer &operator=(const DribblingPrintServer &) = delete;
    bool ok() const { return listener_.ok(); }

private:
    void Dribble(int peer) {
        static const char kAnswer[] =
            "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 100000\r\nX-Slow: "
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
        for (std::size_t sent = 0; !stop_ && sent + 1 < sizeof kAnswer;) {
            const long long next = NowMs() + 1000;
            while (!stop_ && NowMs() < next) {  // what the client sends meanwhile is read and dropped
                pollfd p = {peer, POLLIN, 0};
                if (poll(&p, 1, 100) <= 0) continue;
                char buffer[4096];
                if (read(peer, buffer, sizeof buffer) <= 0) {
                    close(peer);
                    return;
                }
            }
            if (send(peer, kAnswer + sent, 1, MSG_NOSIGNAL) != 1) break;
            ++sent;
        }
        close(peer);
    }
    Listener listener_{8};
    std::atomic<bool> stop_{false};
    std::thread accepting_;
    std::vector<std::thread> serving_;  // only the accepting thread adds to it
};

// The number of open descriptors of this process.
inline int OpenDescriptors() {
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
    return count;
}

// Runs `body` in a child process that holds no privileges (as user and
// group 65534 when this process runs as root, as itself otherwise) and
// returns what `body` returned (it must fit -128..127), or 1000 when the
// child did not end normally.
inline int RunUnprivileged(const std::function<int()> &body) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        _exit(static_cast<unsigned char>(body()));
    }
    if (child < 0) return 1000;
    int status = 0;
    const long long deadline = NowMs() + 10000;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (NowMs() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return 1000;
        }
        usleep(1000);
    }
    if (!WIFEXITED(status)) return 1000;
    return static_cast<signed char>(WEXITSTATUS(status));
}

}  // namespace testutil
