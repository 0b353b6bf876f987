// Port names and device nodes: what COMn and LPTn lead to, which nodes are
// taken, exclusive use, a device that may not be opened, and writes to a
// FIFO whose reader is slow or gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <string>
#include <thread>
#include <vector>

#include "../core/connection_cases.h"
#include "device.h"
#include "posix_test_util.h"
#include "velmora.h"

using testutil::FifoReader;
using testutil::TempDir;
using velmora::posix::OpenDeviceNode;
using velmora::posix::OpenPortIn;
using velmora::transport::Close;
using velmora::transport::PortKind;
using velmora::transport::SerialSettings;
using velmora::transport::Write;

namespace {

PortKind KindOf(const char *prefix) { return prefix[0] == 'C' ? PortKind::Serial : PortKind::Parallel; }

}  // namespace

// Every refused port name is refused here too, before any device is
// touched; every accepted one leads to the n-th device of its kind.
TEST(PortNames, NamesLeadToTheirDevices) {
    for (const cases::PortNameCase &c : cases::kPortNames) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        char path[256];
        const bool taken = velmora::posix::PortDevicePath("/d", KindOf(c.prefix), c.name, path, sizeof path);
        EXPECT_EQ(taken, c.path != nullptr);
        if (!taken) {
            EXPECT_EQ(OpenPortIn("/nonexistent-root", KindOf(c.prefix), c.name, nullptr), VELMORA_ERR_ARGUMENT);
            continue;
        }
        const int number = std::atoi(c.name + 3);
        const std::string want = std::string(c.prefix[0] == 'C' ? "/d/ttyS" : "/d/lp") + std::to_string(number - 1);
        EXPECT_EQ(path, want);
    }
    char path[16];
    EXPECT_TRUE(velmora::posix::PortDevicePath("/d", PortKind::Serial, "/dev/ttyUSB0", path, sizeof path));
    EXPECT_STREQ(path, "/dev/ttyUSB0");
    for (const char *name : {"ttyUSB0", "./lp0", "dev/lp0", "~/lp0"})
        EXPECT_FALSE(velmora::posix::PortDevicePath("/d", PortKind::Parallel, name, path, sizeof path)) << name;
    const std::string longPath = "/" + std::string(PATH_MAX, 'x');
    EXPECT_EQ(OpenPortIn("/d", PortKind::Parallel, longPath.c_str(), nullptr), VELMORA_ERR_ARGUMENT);
    EXPECT_FALSE(velmora::posix::PortDevicePath("/d", PortKind::Serial, "/dev/ttyUSB0", path, 8));
}

TEST(PortNames, ComAndLptOpenTheNumberedDevices) {
    TempDir dev;
    testutil::Pty first, last;
    ASSERT_TRUE(first.ok() && last.ok());
    ASSERT_EQ(symlink(first.slave().c_str(), (dev / "ttyS0").c_str()), 0);
    ASSERT_EQ(symlink(last.slave().c_str(), (dev / "ttyS254").c_str()), 0);
    FifoReader lp0(dev / "lp0"), lp254(dev / "lp254");
    ASSERT_TRUE(lp0.ok() && lp254.ok());

    const struct {
        const char *name;
        int master;  // where the bytes must arrive: a pty master or a FIFO reader
    } cases[] = {{"COM1", first.master()}, {"com255:", last.master()}, {"LPT1", lp0.fd()}, {"lpt255", lp254.fd()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SerialSettings settings;
        const int handle = OpenPortIn(dev.path().c_str(), KindOf(c.name[0] == 'C' || c.name[0] == 'c' ? "COM" : "LPT"),
                                      c.name, &settings);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(Write(handle, c.name, std::strlen(c.name)), 1);
        EXPECT_EQ(testutil::ReadFor(c.master, std::strlen(c.name), 2000), c.name);
        EXPECT_EQ(Close(handle), 1);
    }
    EXPECT_EQ(OpenPortIn(dev.path().c_str(), PortKind::Serial, "COM2", nullptr), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(OpenPortIn(dev.path().c_str(), PortKind::Parallel, "LPT2", nullptr), VELMORA_ERR_NOT_CONNECTED);
}

// A printer path names a character device or a FIFO a program reads; no
// other file becomes a printer.
TEST(ParallelPort, OnlyDevicesAndReadFifosArePrinters) {
    TempDir dir;
    ASSERT_TRUE(testutil::WriteFile(dir / "file", "keep"));
    ASSERT_EQ(mkfifo((dir / "unread").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (dir / "sock").c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);

    const struct {
        std::string path;
        int result;
    } cases[] = {
        {dir / "file", VELMORA_ERR_ARGUMENT},
        {dir / "link", VELMORA_ERR_ARGUMENT},  // a link is judged by what it leads to
        {dir.path(), VELMORA_ERR_ARGUMENT},
        {dir / "sock", VELMORA_ERR_ARGUMENT},
        {dir / "unread", VELMORA_ERR_NOT_CONNECTED},  // no program reads it: no printer there
        {dir / "missing", VELMORA_ERR_NOT_CONNECTED},
        {dir / "file/x", VELMORA_ERR_NOT_CONNECTED},
        {"relative/lp0", VELMORA_ERR_ARGUMENT},
        {"", VELMORA_ERR_ARGUMENT},
    };
    for (const auto &c : cases) {
        const int before = testutil::OpenDescriptors();
        EXPECT_EQ(velmora::posix::OpenParallel(c.path.c_str()), c.result) << c.path;
        EXPECT_EQ(testutil::OpenDescriptors(), before) << c.path;
    }
    EXPECT_EQ(velmora::posix::OpenParallel(nullptr), VELMORA_ERR_ARGUMENT);
    close(sock);

    // A device that can be a printer port (a terminal: here a pty) is
    // taken and written (and the file untouched).
    testutil::Pty pty;
    ASSERT_TRUE(pty.ok());
    const int port = velmora::posix::OpenParallel(pty.slave().c_str());
    ASSERT_GE(port, 0);
    EXPECT_EQ(Write(port, "x", 1), 1);
    EXPECT_EQ(Close(port), 1);
    FILE *f = std::fopen((dir / "file").c_str(), "rb");
    char text[8] = {};
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 4u);
    std::fclose(f);
    EXPECT_STREQ(text, "keep");
}

TEST(ParallelPort, DeviceIsHeldExclusivelyUntilClosed) {
    TempDir dir;
    FifoReader reader(dir / "lp0");
    ASSERT_TRUE(reader.ok());
    const std::string path = dir / "lp0";
    const int handle = velmora::posix::OpenParallel(path.c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(velmora::posix::OpenParallel(path.c_str()), VELMORA_ERR_NOT_CONNECTED);
    // Through a link too: the lock is the node's.
    ASSERT_EQ(symlink(path.c_str(), (dir / "alias").c_str()), 0);
    EXPECT_EQ(velmora::posix::OpenParallel((dir / "alias").c_str()), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(Close(handle), 1);
    EXPECT_EQ(Close(handle), 0);
    const int again = velmora::posix::OpenParallel(path.c_str());
    EXPECT_GE(again, 0);
    Close(again);
}

// Only a device that can be a printer port is opened: the system's memory
// devices, its console and the pty multiplexer are refused as arguments
// before they are opened (for printing and as serial ports), and so is a
// device node of the test's own with the numbers of one of them.
TEST(ParallelPort, DevicesThatAreNoPrinterPortsAreRefused) {
    TempDir dir;
    std::vector<std::string> paths = {"/dev/null", "/dev/zero", "/dev/full",   "/dev/kmsg",
                                      "/dev/ptmx", "/dev/tty",  "/dev/console"};
    if (testutil::MakeNullDevice(dir / "null")) paths.push_back(dir / "null");
    for (const std::string &path : paths) {
        struct stat node;
        if (stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) continue;
        for (const PortKind kind : {PortKind::Parallel, PortKind::Serial}) {
            const int before = testutil::OpenDescriptors();
            const int h = OpenPortIn("/dev", kind, path.c_str(), nullptr);
            EXPECT_EQ(h, VELMORA_ERR_ARGUMENT) << path;
            if (h >= 0) Close(h);
            EXPECT_EQ(testutil::OpenDescriptors(), before) << path;
        }
    }
}

// What a device's sysfs entry makes of it, in a made-up sysfs: its class
// (subsystem), whether hardware stands behind a terminal, and a USB
// printer's name.  A device without an entry is a port only as a
// pseudo-terminal.
TEST(ParallelPort, PrinterPortsByTheirSysfsClass) {
    TempDir root;
    const std::string sys = root / "sys";
    // Device MAJ:MIN of `subsystem` named `name`, with a "device" link when `hardware`.
    const auto add = [&](const char *numbers, const char *subsystem, const char *name, bool hardware) {
        const std::string device = sys + "/devices/x/" + numbers + "/" + name;
        ASSERT_TRUE(testutil::MakeDirs(device));
        ASSERT_TRUE(testutil::MakeDirs(sys + "/class/" + subsystem));
        ASSERT_TRUE(testutil::MakeDirs(sys + "/dev/char"));
        ASSERT_EQ(symlink((sys + "/class/" + subsystem).c_str(), (device + "/subsystem").c_str()), 0);
        if (hardware) ASSERT_EQ(symlink((sys + "/devices/x").c_str(), (device + "/device").c_str()), 0);
        ASSERT_EQ(symlink(device.c_str(), (sys + "/dev/char/" + numbers).c_str()), 0);
    };
    add("4:64", "tty", "ttyS0", true);
    add("188:0", "tty", "ttyUSB0", true);
    add("166:0", "tty", "ttyACM0", true);
    add("4:1", "tty", "tty1", false);     // a virtual console
    add("5:1", "tty", "console", false);  // the console
    add("5:2", "tty", "ptmx", false);     // the pty multiplexer
    add("6:0", "printer", "lp0", false);
    add("180:0", "usbmisc", "lp0", true);
    add("180:96", "usbmisc", "hiddev0", true);  // a USB device of another kind
    add("1:3", "mem", "null", false);
    add("1:11", "mem", "kmsg", false);
    add("10:130", "misc", "watchdog", false);
    add("99:0", "ppdev", "parport0", false);                      // the parallel port's raw interface
    ASSERT_TRUE(testutil::MakeDirs(sys + "/devices/x/7:0/vcs"));  // an entry without a subsystem
    ASSERT_EQ(symlink((sys + "/devices/x/7:0/vcs").c_str(), (sys + "/dev/char/7:0").c_str()), 0);
    const struct {
        unsigned major, minor;
        bool pseudoTerminal, port;
    } cases[] = {
        {4, 64, false, true},    {188, 0, false, true}, {166, 0, false, true}, {4, 1, false, false},
        {5, 1, false, false},    {5, 2, true, false},   {6, 0, false, true},   {180, 0, false, true},
        {180, 96, false, false}, {1, 3, false, false},  {1, 11, false, false}, {10, 130, false, false},
        {99, 0, false, false},   {7, 0, false, false},  {136, 4, true, true},  {136, 4, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(velmora::posix::IsPrinterPortDevice(sys.c_str(), c.major, c.minor, c.pseudoTerminal), c.port)
            << c.major << ":" << c.minor << (c.pseudoTerminal ? " on devpts" : "");
}

// A device this process may not open is told apart from one that is not
// there.  Root may open anything, so a child without privileges tries.
TEST(DeviceAccess, ForbiddenDeviceIsAccessDenied) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    FifoReader reader(dir / "lp0", 0600);
    ASSERT_TRUE(reader.ok());
    ASSERT_TRUE(testutil::MakeDirs(dir / "closed"));
    // Root's own directory, closed to others; closed to everyone when this
    // process runs without privileges.
    ASSERT_EQ(chmod((dir / "closed").c_str(), geteuid() == 0 ? 0700 : 0), 0);

    const std::string lp0 = dir / "lp0", missing = dir / "lp1", hidden = dir / "closed/lp0";
    if (geteuid() != 0) ASSERT_EQ(chmod(lp0.c_str(), 0), 0);
    const struct {
        const std::string &path;
        int parallel, serial;
    } cases[] = {
        {lp0, VELMORA_ERR_ACCESS_DENIED, VELMORA_ERR_ARGUMENT},          // a FIFO is no serial port, whoever asks
        {hidden, VELMORA_ERR_ACCESS_DENIED, VELMORA_ERR_ACCESS_DENIED},  // its directory may not be searched
        {missing, VELMORA_ERR_NOT_CONNECTED, VELMORA_ERR_NOT_CONNECTED},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            testutil::RunUnprivileged([&] { return OpenPortIn("/dev", PortKind::Parallel, c.path.c_str(), nullptr); }),
            c.parallel)
            << c.path;
        EXPECT_EQ(
            testutil::RunUnprivileged([&] { return OpenPortIn("/dev", PortKind::Serial, c.path.c_str(), nullptr); }),
            c.serial)
            << c.path;
    }
    chmod((dir / "closed").c_str(), 0700);
    // A device open to everyone is opened.
    testutil::Pty pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(chmod(pty.slave().c_str(), 0666), 0);
    const std::string slave = pty.slave();
    EXPECT_EQ(testutil::RunUnprivileged([&] {
                  const int fd = OpenDeviceNode(slave.c_str(), velmora::posix::NodeUse::Printer);
                  return fd >= 0 ? 0 : fd;
              }),
              0);
}

TEST(FifoWrite, SlowReaderGetsEveryByte) {
    TempDir dir;
    FifoReader reader(dir / "lp0");
    ASSERT_TRUE(reader.ok());
    const int handle = velmora::posix::OpenParallel((dir / "lp0").c_str());
    ASSERT_GE(handle, 0);
    std::string data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    std::string got;
    std::thread slow([&] {
        const long long deadline = testutil::NowMs() + 20000;
        while (got.size() < data.size() && testutil::NowMs() < deadline) {
            pollfd p = {reader.fd(), POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];  // a little at a time
            const ssize_t n = read(reader.fd(), buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
            usleep(200);
        }
        if (got.size() < data.size()) reader.Stop();  // gave up: the writer must not wait on
    });
    EXPECT_EQ(Write(handle, data.data(), data.size()), 1);
    slow.join();
    EXPECT_TRUE(got == data);
    Close(handle);
}

TEST(FifoWrite, ReaderGoneFailsTheWriteWithoutSignal) {
    ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);  // the signal would end this process
    TempDir dir;
    FifoReader reader(dir / "lp0");
    ASSERT_TRUE(reader.ok());
    const int handle = velmora::posix::OpenParallel((dir / "lp0").c_str());
    ASSERT_GE(handle, 0);
    reader.Stop();
    EXPECT_EQ(Write(handle, "abc", 3), -1);
    sigset_t pending, mask;
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);  // none left waiting either
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);  // the caller's mask is as it was
    EXPECT_EQ(Close(handle), 1);
}

TEST(RawIo, NegativeOrClosedHandlesFail) {
    char buffer[4];
    EXPECT_EQ(Write(-1, "x", 1), -1);
    EXPECT_EQ(Write(-8, "x", 1), -1);
    EXPECT_EQ(velmora::transport::Read(-1, buffer, sizeof buffer, 10), -1);
    EXPECT_EQ(Close(-1), 0);
    velmora::transport::DiscardInput(-1);
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    close(fd);  // now no descriptor
    EXPECT_EQ(Write(fd, "x", 1), -1);
    EXPECT_EQ(velmora::transport::Read(fd, buffer, sizeof buffer, 10), -1);
    EXPECT_EQ(velmora::transport::Read(fd, buffer, sizeof buffer, -1), -1);
    EXPECT_EQ(Close(fd), 0);
    testutil::Pty pty;
    ASSERT_TRUE(pty.ok());
    const int null = velmora::posix::OpenParallel(pty.slave().c_str());
    ASSERT_GE(null, 0);
    EXPECT_EQ(Write(null, nullptr, 0), 1);
    EXPECT_EQ(Write(null, nullptr, 1), -1);
    EXPECT_EQ(velmora::transport::Read(null, nullptr, 1, 10), -1);
    Close(null);
}
