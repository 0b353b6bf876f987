// Device nodes: the one way a port or a USB printer is opened, and what a
// port name leads to.
#include "device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "ports.h"
#include "velmora.h"

namespace velmora::posix {

int OpenFailure(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return VELMORA_ERR_ACCESS_DENIED;
    case ENAMETOOLONG: return VELMORA_ERR_ARGUMENT;
    default: return VELMORA_ERR_NOT_CONNECTED;
    }
}

namespace {

int OpenRetrying(const char *path, int flags) {
    int fd;
    do fd = open(path, flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The last part of where the symbolic link at `path` leads ("tty" for
// ".../class/tty"), or an empty text when it is no link.
std::string LinkTargetName(const std::string &path) {
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return {};
    target[n] = '\0';
    const char *slash = std::strrchr(target, '/');
    return slash != nullptr ? slash + 1 : target;
}

constexpr long kDevptsMagic = 0x1cd1;  // the devpts file system's type

bool OnDevpts(const char *path) {
    struct statfs fs;
    return statfs(path, &fs) == 0 && static_cast<long>(fs.f_type) == kDevptsMagic;
}

}  // namespace

bool IsPrinterPortDevice(const char *sysRoot, unsigned major, unsigned minor, bool pseudoTerminal) {
    const std::string entry = std::string(sysRoot) + "/dev/char/" + std::to_string(major) + ":" + std::to_string(minor);
    struct stat st;
    if (lstat(entry.c_str(), &st) != 0) return pseudoTerminal;  // no entry: only a pseudo-terminal
    const std::string subsystem = LinkTargetName(entry + "/subsystem");
    if (subsystem == "tty") return stat((entry + "/device").c_str(), &st) == 0;
    if (subsystem == "printer") return true;
    if (subsystem == "usbmisc") return NumberAfter(LinkTargetName(entry).c_str(), "lp") >= 0;
    return false;
}

int OpenDeviceNode(const char *path, NodeUse use) {
    if (path == nullptr || path[0] != '/') return VELMORA_ERR_ARGUMENT;
    struct stat node;
    if (stat(path, &node) != 0) return OpenFailure(errno);
    const bool fifo = S_ISFIFO(node.st_mode);
    if (!S_ISCHR(node.st_mode) && !(fifo && use == NodeUse::Printer)) return VELMORA_ERR_ARGUMENT;
    if (!fifo && !IsPrinterPortDevice(kSysRoot, major(node.st_rdev), minor(node.st_rdev), OnDevpts(path)))
        return VELMORA_ERR_ARGUMENT;

    // Non-blocking open: a terminal's open must not wait for its carrier,
    // and a FIFO's open for writing fails at once (ENXIO) when no program
    // reads it.
    const int flags = (fifo ? O_WRONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const int fd = OpenRetrying(path, flags);
    if (fd < 0) return OpenFailure(errno);

    // The node opened must be the one tested: a path whose target changed in
    // between is refused.
    struct stat opened;
    if (fstat(fd, &opened) != 0 || opened.st_dev != node.st_dev || opened.st_ino != node.st_ino ||
        (opened.st_mode & S_IFMT) != (node.st_mode & S_IFMT)) {
        close(fd);
        return VELMORA_ERR_NOT_CONNECTED;
    }

    int locked;
    do locked = flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {  // in use through another open
        close(fd);
        return VELMORA_ERR_NOT_CONNECTED;
    }
    // Any other lock failure (a file system without locks) leaves the
    // device usable, only without the lock.

    const int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        close(fd);
        return VELMORA_ERR_NOT_CONNECTED;
    }
    return fd;
}

bool PortDevicePath(const char *devRoot, transport::PortKind kind, const char *name, char *out, std::size_t outSize) {
    if (name == nullptr || outSize == 0) return false;
    const bool serial = kind == transport::PortKind::Serial;
    int n;
    if (name[0] == '/') {
        n = std::snprintf(out, outSize, "%s", name);
    } else {
        const std::optional<PortName> port = ParsePortName(name, serial ? "COM" : "LPT");
        if (!port) return false;
        n = std::snprintf(out, outSize, serial ? "%s/ttyS%d" : "%s/lp%d", devRoot, port->number - 1);
    }
    return n > 0 && static_cast<std::size_t>(n) < outSize;
}

int OpenPortIn(const char *devRoot, transport::PortKind kind, const char *name,
               const transport::SerialSettings *serial) {
    char path[PATH_MAX];
    if (!PortDevicePath(devRoot, kind, name, path, sizeof path)) return VELMORA_ERR_ARGUMENT;
    if (kind == transport::PortKind::Parallel) return OpenParallel(path);
    return OpenSerial(path, serial != nullptr ? *serial : transport::SerialSettings{});
}

long long MonotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool IsSocket(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsFifo(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

int NumberAfter(const char *name, const char *stem) {
    const std::size_t stemLength = std::strlen(stem);
    if (std::strncmp(name, stem, stemLength) != 0) return -1;
    const char *digits = name + stemLength;
    const std::size_t length = std::strlen(digits);
    if (length == 0 || length > 6 || (digits[0] == '0' && length > 1)) return -1;
    int n = 0;
    for (const char *p = digits; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

}  // namespace velmora::posix

namespace velmora::transport {

int OpenPort(PortKind kind, const char *name, const SerialSettings *serial) {
    return posix::OpenPortIn(posix::kDevRoot, kind, name, serial);
}

}  // namespace velmora::transport
