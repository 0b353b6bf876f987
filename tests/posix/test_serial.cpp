// Serial ports on pseudo-terminals: the exact rate, raw mode both ways, the
// frame settings a device takes or refuses, exclusive use, bounded reads
// and discarding stale input.
#include <asm/termbits.h>  // termios2, as the transport uses it
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <string>
#include <thread>

#include "device.h"
#include "posix_test_util.h"
#include "velmora.h"

using velmora::transport::Close;
using velmora::transport::DiscardInput;
using velmora::transport::Read;
using velmora::transport::SerialSettings;
using velmora::transport::Write;
using Flow = SerialSettings::Flow;
using testutil::Pty;

namespace {

SerialSettings Rate(int rate) {
    SerialSettings s;
    s.rate = rate;
    return s;
}

struct termios2 LineState(int fd) {
    struct termios2 t {};
    EXPECT_EQ(ioctl(fd, TCGETS2, &t), 0);
    return t;
}

// A serial port opened on a fresh pty, closed at the end.
struct OpenPty {
    Pty pty;
    int handle = -100;
    explicit OpenPty(const SerialSettings &s = {}) {
        if (pty.ok()) handle = velmora::posix::OpenSerial(pty.slave().c_str(), s);
    }
    ~OpenPty() {
        if (handle >= 0) Close(handle);
    }
};

}  // namespace

// A rate with a code of its own is set by that code (what programs reading
// the settings the classic way see), any other by number.
TEST(Serial, RateIsAppliedExactlyStandardOrNot) {
    const struct {
        int rate;
        tcflag_t code;
    } rates[] = {{9600, B9600},    {1200, B1200},    {115200, B115200}, {921600, B921600},
                 {123457, BOTHER}, {250000, BOTHER}, {31250, BOTHER},   {1, BOTHER}};
    for (const auto &r : rates) {
        OpenPty port(Rate(r.rate));
        ASSERT_GE(port.handle, 0) << r.rate;
        const struct termios2 t = LineState(port.handle);
        EXPECT_EQ(t.c_ospeed, static_cast<speed_t>(r.rate));
        EXPECT_EQ(t.c_ispeed, static_cast<speed_t>(r.rate));
        EXPECT_EQ(t.c_cflag & CBAUD, r.code) << r.rate;
    }
}

TEST(Serial, BytesGoOutAndComeInUnchanged) {
    OpenPty port;
    ASSERT_GE(port.handle, 0);
    // Output: no LF -> CRLF, no tab expansion, nothing added.
    const std::string out("a\nb\r\n\tc\x00\xff", 10);
    ASSERT_EQ(Write(port.handle, out.data(), out.size()), 1);
    EXPECT_EQ(testutil::ReadFor(port.pty.master(), out.size(), 2000), out);
    // Input: no CR -> LF, no line editing or waiting for a line end, no
    // signal or flow control characters taken out, no echo.
    const std::string in("x\r\x03\x11\x13\x7f\x04\x1a", 8);
    ASSERT_EQ(write(port.pty.master(), in.data(), in.size()), static_cast<ssize_t>(in.size()));
    std::string got;
    char buffer[64];
    for (int i = 0; i < 8 && got.size() < in.size(); ++i) {
        const int n = Read(port.handle, buffer, sizeof buffer, 2000);
        ASSERT_GE(n, 0);
        got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, in);
    EXPECT_EQ(testutil::ReadFor(port.pty.master(), 1, 100), "");  // nothing echoed
}

// Each frame setting either is taken exactly or ends the open with -2 and
// nothing left open.  What a pseudo-terminal keeps is asked of it first:
// it keeps some control bits and forces others (8 data bits, no parity).
TEST(Serial, FrameSettingsAreTakenExactlyOrRefused) {
    struct Case {
        int dataBits;
        char parity;
        int stopBits;
        Flow flow;
        tcflag_t bits;  // the control bits they mean
    };
    const Case cases[] = {
        {8, 'N', 1, Flow::None, CS8},
        {8, 'N', 2, Flow::None, CS8 | CSTOPB},
        {8, 'N', 1, Flow::RtsCts, CS8 | CRTSCTS},
        {8, 'N', 1, Flow::XonXoff, CS8},
        {7, 'E', 1, Flow::None, CS7 | PARENB},
        {8, 'O', 1, Flow::None, CS8 | PARENB | PARODD},
        {8, 'M', 2, Flow::None, CS8 | PARENB | PARODD | CMSPAR | CSTOPB},
        {8, 'S', 1, Flow::None, CS8 | PARENB | CMSPAR},
        {5, 'N', 1, Flow::None, CS5},
    };
    const tcflag_t decided = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dataBits << c.parity << c.stopBits << " flow " << int(c.flow));
        Pty pty;
        ASSERT_TRUE(pty.ok());
        // What this pseudo-terminal keeps of those bits.
        bool kept;
        {
            const int probe = open(pty.slave().c_str(), O_RDWR | O_NOCTTY);
            ASSERT_GE(probe, 0);
            struct termios2 t = LineState(probe);
            t.c_cflag = (t.c_cflag & ~decided) | c.bits;
            ASSERT_EQ(ioctl(probe, TCSETS2, &t), 0);
            kept = (LineState(probe).c_cflag & decided) == c.bits;
            close(probe);
        }
        SerialSettings s;
        s.dataBits = c.dataBits;
        s.parity = c.parity;
        s.stopBits = c.stopBits;
        s.flow = c.flow;
        const int before = testutil::OpenDescriptors();
        const int handle = velmora::posix::OpenSerial(pty.slave().c_str(), s);
        if (!kept) {
            EXPECT_EQ(handle, VELMORA_ERR_SERIAL_SETUP);
            EXPECT_EQ(testutil::OpenDescriptors(), before);
            continue;
        }
        ASSERT_GE(handle, 0);
        const struct termios2 t = LineState(handle);
        EXPECT_EQ(t.c_cflag & decided, c.bits);
        const tcflag_t soft = IXON | IXOFF;
        EXPECT_EQ(t.c_iflag & soft, c.flow == Flow::XonXoff ? soft : 0);
        EXPECT_EQ(Close(handle), 1);
    }
}

TEST(Serial, SettingsNoDeviceCanTakeAreRefusedAndNothingStaysOpen) {
    SerialSettings bad[8];
    bad[0].rate = 0;
    bad[1].rate = -9600;
    bad[2].dataBits = 9;
    bad[3].dataBits = 4;
    bad[4].parity = 'X';
    bad[5].stopBits = 3;
    bad[6].flow = static_cast<Flow>(42);
    bad[7].flow = Flow::DtrDsr;  // no DSR flow control in the Linux terminal interface
    Pty pty;
    ASSERT_TRUE(pty.ok());
    for (const SerialSettings &s : bad) {
        const int before = testutil::OpenDescriptors();
        EXPECT_EQ(velmora::posix::OpenSerial(pty.slave().c_str(), s), VELMORA_ERR_SERIAL_SETUP);
        EXPECT_EQ(testutil::OpenDescriptors(), before);
    }
    // The port was left free.
    const int handle = velmora::posix::OpenSerial(pty.slave().c_str(), SerialSettings{});
    EXPECT_GE(handle, 0);
    Close(handle);
}

TEST(Serial, PortIsHeldExclusivelyUntilClosed) {
    OpenPty port;
    ASSERT_GE(port.handle, 0);
    EXPECT_EQ(velmora::posix::OpenSerial(port.pty.slave().c_str(), SerialSettings{}), VELMORA_ERR_NOT_CONNECTED);
    int exclusive = 0;
    ASSERT_EQ(ioctl(port.handle, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);  // other programs are kept out too

    EXPECT_EQ(Close(port.handle), 1);
    port.handle = velmora::posix::OpenSerial(port.pty.slave().c_str(), SerialSettings{});
    EXPECT_GE(port.handle, 0);
    EXPECT_EQ(Close(port.handle), 1);
    port.handle = -1;
    // Closed, the terminal is no longer reserved.
    const int other = open(port.pty.slave().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    close(other);
}

TEST(Serial, ReadWaitsNoLongerThanItsBound) {
    OpenPty port;
    ASSERT_GE(port.handle, 0);
    char byte = 0;
    const long long start = testutil::NowMs();
    EXPECT_EQ(Read(port.handle, &byte, 1, 150), 0);
    const long long took = testutil::NowMs() - start;
    EXPECT_GE(took, 140);
    EXPECT_LT(took, 3000);
}

TEST(Serial, ReadReturnsTheAnswerAsItComes) {
    OpenPty port;
    ASSERT_GE(port.handle, 0);
    std::thread answer([&] {
        usleep(50000);
        const char reply = 0x12;
        EXPECT_EQ(write(port.pty.master(), &reply, 1), 1);
    });
    char byte = 0;
    const long long start = testutil::NowMs();
    const int n = Read(port.handle, &byte, 1, 5000);
    const long long took = testutil::NowMs() - start;
    answer.join();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(byte, 0x12);
    EXPECT_LT(took, 4000);  // returned on the answer, not at the bound
}

TEST(Serial, DiscardInputDropsWhatIsWaiting) {
    OpenPty port;
    ASSERT_GE(port.handle, 0);
    ASSERT_EQ(write(port.pty.master(), "stale", 5), 5);
    pollfd p = {port.handle, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);  // it has arrived
    DiscardInput(port.handle);
    char buffer[16];
    EXPECT_EQ(Read(port.handle, buffer, sizeof buffer, 100), 0);
    ASSERT_EQ(write(port.pty.master(), "N", 1), 1);
    ASSERT_EQ(Read(port.handle, buffer, sizeof buffer, 2000), 1);
    EXPECT_EQ(buffer[0], 'N');
}

TEST(Serial, OnlyTerminalsAreSerialPorts) {
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::WriteFile(dir / "file", "x"));
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    if (!testutil::MakeNullDevice(dir / "null")) GTEST_SKIP() << "no device nodes can be made here";
    const struct {
        std::string path;
        int result;
    } cases[] = {
        {dir / "null", VELMORA_ERR_ARGUMENT},  // a device, but none that can be a port
        {dir / "file", VELMORA_ERR_ARGUMENT},        {dir.path(), VELMORA_ERR_ARGUMENT},
        {dir / "fifo", VELMORA_ERR_ARGUMENT},        {dir / "missing", VELMORA_ERR_NOT_CONNECTED},
        {dir / "null/x", VELMORA_ERR_NOT_CONNECTED},
    };
    for (const auto &c : cases) {
        const int before = testutil::OpenDescriptors();
        EXPECT_EQ(velmora::posix::OpenSerial(c.path.c_str(), SerialSettings{}), c.result) << c.path;
        EXPECT_EQ(testutil::OpenDescriptors(), before) << c.path;
    }
}
