// libvelmora.so's status requests and full serial lines, as a program uses
// them: the real-time and label status requests against a pseudo-terminal
// and a loopback peer (each answer of the shared table decoded, silence
// bounded), and uniOpenComEx read back from the terminal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "../cases/serial.h"
#include "../cases/status.h"
#include "posix_test_util.h"
#include "velmora.h"

namespace {

std::string Text(const cases::Bytes &b) { return std::string(b.begin(), b.end()); }

// Every answer of the table through one printer whose other end is `peer`.
void ExpectEveryAnswer(int printer, int peer) {
    for (const cases::StatusAnswer &a : cases::kStatusAnswers) {
        std::string request;
        std::thread answer([&] {
            request = testutil::ReadFor(peer, 3, 3000);
            EXPECT_EQ(write(peer, &a.answer, 1), 1);
        });
        unsigned char status = 0xEE;
        unsigned flags = 0xDEADBEEF;
        EXPECT_EQ(cases::AskStatus(printer, a, &status, &flags), a.result) << a.what;
        answer.join();
        EXPECT_EQ(request, Text(cases::StatusRequestBytes(a.request))) << a.what;
        EXPECT_EQ(status, a.result == 1 ? a.answer : 0xEE) << a.what;
        EXPECT_EQ(flags, a.result == 1 ? a.flags : 0xDEADBEEF) << a.what;
    }
    // Silence: 0 within the bound, the caller's bytes unchanged.
    for (int request : {3, cases::kTsplQuery}) {
        const cases::StatusAnswer a{"silent", request, 0, 0, 0};
        unsigned char status = 0xEE;
        const long long start = testutil::NowMs();
        EXPECT_EQ(cases::AskStatus(printer, a, &status, nullptr), 0) << request;
        EXPECT_LT(testutil::NowMs() - start, 3000) << request;
        EXPECT_EQ(status, 0xEE);
        EXPECT_EQ(testutil::ReadFor(peer, 3, 2000), Text(cases::StatusRequestBytes(request)));
    }
}

}  // namespace

TEST(Library, RealTimeStatusThroughASerialPort) {
    testutil::Pty pty;
    ASSERT_TRUE(pty.ok());
    const int printer = uniOpenComA(pty.slave().c_str(), 9600);
    ASSERT_GE(printer, 0);
    ExpectEveryAnswer(printer, pty.master());
    EXPECT_EQ(uniClose(printer), 1);
}

TEST(Library, RealTimeStatusThroughANetworkPrinter) {
    testutil::Listener listener(1);
    ASSERT_TRUE(listener.ok());
    const int printer = uniConnectNetPortByIp("127.0.0.1", listener.port(), 0);
    ASSERT_GE(printer, 0);
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ExpectEveryAnswer(printer, peer);
    EXPECT_EQ(uniClose(printer), 1);
    close(peer);
}

// Every line of the shared table on a pseudo-terminal: refused before the
// terminal is touched, or set up as asked and read back.  A pseudo-terminal
// keeps the rate, the stop bits and the flow control but always runs 8 data
// bits without parity: a line with other data bits or a parity does not
// take, and the open says so (VELMORA_ERR_SERIAL_SETUP) instead of handing
// out a port that runs another line.  A system without DTR/DSR flow control
// refuses that line the same way.
TEST(Library, SerialLineEverySetting) {
    testutil::Pty pty;
    ASSERT_TRUE(pty.ok());
#if defined(CDSR_OFLOW) && defined(CDTR_IFLOW)
    constexpr bool kDtrDsr = true;
#else
    constexpr bool kDtrDsr = false;
#endif
    for (const cases::SerialLine &c : cases::kSerialLines) {
        const int printer = uniOpenComEx(pty.slave().c_str(), c.rate, c.dataBits, c.parity, c.stopBits, c.flow);
        if (c.refused) {
            EXPECT_EQ(printer, VELMORA_ERR_ARGUMENT) << c.what;
            continue;
        }
        if ((c.flow == VELMORA_FLOW_DTR_DSR && !kDtrDsr) || c.dataBits != 8 || c.parity != 'N') {
            EXPECT_EQ(printer, VELMORA_ERR_SERIAL_SETUP) << c.what;
            continue;
        }
        ASSERT_GE(printer, 0) << c.what;
        termios line{};
        ASSERT_EQ(tcgetattr(printer, &line), 0);
        const speed_t speeds[][2] = {{2400, B2400},   {4800, B4800},   {9600, B9600},
                                     {19200, B19200}, {38400, B38400}, {115200, B115200}};
        for (const auto &s : speeds)
            if (static_cast<int>(s[0]) == c.rate) EXPECT_EQ(cfgetospeed(&line), s[1]) << c.what;
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.stopBits == 2) << c.what;
        EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, c.flow == VELMORA_FLOW_RTS_CTS) << c.what;
        EXPECT_EQ((line.c_iflag & IXON) != 0, c.flow == VELMORA_FLOW_XON_XOFF) << c.what;
        EXPECT_EQ(uniWrite(printer, "ok", 2), 1) << c.what;
        EXPECT_EQ(testutil::ReadFor(pty.master(), 2, 2000), "ok") << c.what;
        EXPECT_EQ(uniClose(printer), 1) << c.what;
    }
}
