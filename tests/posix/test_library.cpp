// libvelmora.so as a program uses it: linked against the shared library
// alone, every command of the shared case tables reaches a real port (a
// FIFO read as a parallel printer, a pseudo-terminal as a serial one, a
// loopback peer) byte for byte, with the same results and GetError texts
// as the Windows builds.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>

#include <string>
#include <thread>
#include <vector>

#include "../cases/error_checks.h"
#include "../cases/errors.h"
#include "../cases/images.h"
#include "../cases/label.h"
#include "../cases/profiles.h"
#include "../cases/receipt.h"
#include "posix_test_util.h"
#include "velmora.h"

using cases::Bytes;
using cases::Command;
using testutil::FifoReader;
using testutil::TempDir;

namespace {

std::string Text(const Bytes &b) { return std::string(b.begin(), b.end()); }

// A parallel printer: a FIFO the test reads, opened by its path.
struct FifoPrinter {
    TempDir dir;
    FifoReader reader{dir / "lp0"};
    int handle = uniOpenLpt((dir / "lp0").c_str());
    ~FifoPrinter() {
        if (handle >= 0) uniClose(handle);
    }
};

// Every command of a table, on one port: each result as on Windows, and the
// port receives exactly the accepted frames in order, nothing else.  The
// port is read all along, so no large frame waits on a full pipe.
void ExpectTableOnFifo(const std::vector<Command> &table) {
    FifoPrinter printer;
    ASSERT_GE(printer.handle, 0);
    std::string expected;
    for (const Command &c : table) expected += Text(c.sent);
    std::string got;
    std::thread drain([&] { got = printer.reader.Take(expected.size() + 1, 20000); });
    for (const Command &c : table) {
        EXPECT_EQ(c.call(printer.handle), c.Accepted()) << c.what;
        EXPECT_EQ(c.call(-1), c.Failed()) << c.what;
    }
    EXPECT_EQ(uniClose(printer.handle), 1);  // the end of the data: the reader stops
    printer.handle = -1;
    drain.join();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

}  // namespace

TEST(Library, ReceiptCommandsReachTheParallelPort) { ExpectTableOnFifo(cases::ReceiptCommands()); }

// Every case of the profile table under its profile, then the receipt table
// under the own set chosen again: the port receives exactly the accepted
// commands in order; the settings give their results.
TEST(Library, ProfileCasesReachTheParallelPort) {
    FifoPrinter printer;
    ASSERT_GE(printer.handle, 0);
    std::string expected;
    for (const cases::ProfileCommand &pc : cases::ProfileCommands()) expected += Text(pc.command.sent);
    for (const Command &c : cases::ReceiptCommands()) expected += Text(c.sent);
    std::string got;
    std::thread drain([&] { got = printer.reader.Take(expected.size() + 1, 20000); });
    for (const cases::ProfileCommand &pc : cases::ProfileCommands()) {
        ASSERT_EQ(uniSetPrinterProfile(printer.handle, pc.commandSet, pc.paperDots), 1) << pc.command.what;
        EXPECT_EQ(pc.command.call(printer.handle), pc.command.Accepted()) << pc.command.what;
    }
    ASSERT_EQ(uniSetPrinterProfile(printer.handle, cases::kNative, 0), 1);
    for (const Command &c : cases::ReceiptCommands()) EXPECT_EQ(c.call(printer.handle), c.Accepted()) << c.what;
    for (const cases::ProfileSetting &s : cases::kProfileSettings) {
        EXPECT_EQ(uniSetPrinterProfile(printer.handle, s.commandSet, s.paperDots), s.result) << s.what;
        EXPECT_EQ(uniSetPrinterProfile(-1, s.commandSet, s.paperDots),
                  s.result == 1 ? VELMORA_ERR_NOT_CONNECTED : s.result)
            << s.what;
    }
    int set = -7, dots = -7;
    EXPECT_EQ(uniGetPrinterProfile(printer.handle, &set, &dots), 1);
    EXPECT_EQ(set, cases::kCommon);  // the last setting taken: the widest paper
    EXPECT_EQ(dots, 65535);
    EXPECT_EQ(uniClose(printer.handle), 1);
    EXPECT_EQ(uniGetPrinterProfile(printer.handle, &set, &dots), VELMORA_ERR_NOT_CONNECTED);
    printer.handle = -1;
    drain.join();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}
TEST(Library, LabelCommandsReachTheParallelPort) {
    for (const auto *table : {&cases::LabelSetup(), &cases::LabelDrawing(), &cases::LabelFiles(),
                              &cases::LabelRefused(), &cases::LabelLong(), &cases::LabelJob()})
        ExpectTableOnFifo(*table);
}
TEST(Library, ImageCommandsReachTheParallelPort) { ExpectTableOnFifo(cases::ImageCommands()); }

TEST(Library, GetErrorGivesTheGbkTextsInFreshZeroFilledBlocks) { cases::ExpectFreshZeroFilledErrorBlocks(); }

TEST(Library, SerialPortTakesTheRateAndAnswersStatus) {
    testutil::Pty pty;
    ASSERT_TRUE(pty.ok());
    const int printer = uniOpenComA(pty.slave().c_str(), 19200);
    ASSERT_GE(printer, 0);
    termios line{};
    ASSERT_EQ(tcgetattr(printer, &line), 0);
    EXPECT_EQ(cfgetospeed(&line), B19200);
    EXPECT_EQ(uniOpenComA(pty.slave().c_str(), 19200), VELMORA_ERR_NOT_CONNECTED);  // held

    // ReadPrintState: the request goes out, the printer's answer comes back.
    std::thread answer([&] {
        if (testutil::ReadFor(pty.master(), 2, 3000) == "\x1b\x76") EXPECT_EQ(write(pty.master(), "\x0c", 1), 1);
    });
    unsigned char status = 0xEE;
    EXPECT_EQ(ReadPrintState(printer, &status), 1);
    answer.join();
    EXPECT_EQ(status, 0x0C);
    // A silent printer: 0 within the bound, the byte unchanged.
    status = 0xEE;
    const long long start = testutil::NowMs();
    EXPECT_EQ(ReadPrintState(printer, &status), 0);
    EXPECT_LT(testutil::NowMs() - start, 5000);
    EXPECT_EQ(status, 0xEE);
    EXPECT_EQ(testutil::ReadFor(pty.master(), 2, 2000), "\x1b\x76");
    EXPECT_EQ(uniClose(printer), 1);
    EXPECT_EQ(uniClose(printer), 0);
}

TEST(Library, OpensGiveTheirResults) {
    TempDir dir;
    testutil::Pty pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(testutil::WriteFile(dir / "file", ""));
    EXPECT_EQ(uniOpenComA("COM0", 9600), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniOpenComA(nullptr, 9600), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniOpenComA("ttyS0", 9600), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniOpenComA((dir / "none").c_str(), 9600), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniOpenComA(pty.slave().c_str(), 0), VELMORA_ERR_SERIAL_SETUP);
    EXPECT_EQ(uniOpenLpt("LPT256"), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniOpenLpt((dir / "file").c_str()), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniOpenLpt((dir / "none").c_str()), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniOpenUsbEx(-1), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniInitNetSev(), 1);
    EXPECT_EQ(uniConnectNetPortByIp("127.0.0.010", 9100, 0), VELMORA_ERR_ARGUMENT);

    // A printer this process may not open.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    FifoReader reader(dir / "lp0", 0600);
    ASSERT_TRUE(reader.ok());
    if (geteuid() != 0) ASSERT_EQ(chmod((dir / "lp0").c_str(), 0), 0);
    const std::string lp0 = dir / "lp0";
    EXPECT_EQ(testutil::RunUnprivileged([&] { return uniOpenLpt(lp0.c_str()); }), VELMORA_ERR_ACCESS_DENIED);
}

TEST(Library, NetworkPrinterGetsEveryByteAndAResetPeerRaisesNoSignal) {
    ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
    testutil::Listener listener(4);
    ASSERT_TRUE(listener.ok());
    const int port = listener.port();

    const int printer = uniConnectNetPortByIp("127.0.0.1", port + 0x10000, 0);  // the port's low 16 bits
    ASSERT_GE(printer, 0);
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    for (const Command &c : cases::ReceiptCommands()) {
        EXPECT_EQ(c.call(printer), c.Accepted()) << c.what;
        if (!c.Refused()) EXPECT_EQ(testutil::ReadFor(peer, c.sent.size(), 5000), Text(c.sent)) << c.what;
    }
    const linger reset = {1, 0};
    ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    close(peer);
    usleep(20000);
    const std::string data(1 << 20, 'x');
    EXPECT_EQ(uniWrite(printer, data.data(), static_cast<int>(data.size())), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniClose(printer), 1);
    listener.Stop();
    // Nothing listens there now.
    EXPECT_EQ(uniConnectNetPortByIp("127.0.0.1", port, 0), VELMORA_ERR_NOT_CONNECTED);
}
