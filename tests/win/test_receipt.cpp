// The receipt command exports through the real DLL: the exact bytes that
// reach a TCP peer and a mapped LPT file (the cases of tests/cases, shared
// with the native tests), refusals with nothing sent, argument tests
// before the handle test, and ReadPrintState against peers that answer and
// peers that stay silent.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../cases/receipt.h"
#include "../cases/serial.h"
#include "../cases/status.h"
#include "../core/command_cases.h"
#include "rig.h"

using rig::B;
using rig::Bytes;

namespace {

using cases::ReceiptCommands;

using Clock = std::chrono::steady_clock;
long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

// Each command on its own: what the peer receives is exactly its frame, and
// a refused command sends nothing (stray bytes would show up in the next row).
TEST(Receipt, ExactBytesReachTcpPeer) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    for (const cases::Command &c : ReceiptCommands()) {
        const int result = c.call(p.handle);
        if (c.Refused()) {
            EXPECT_EQ(result, c.refusal) << c.what;
            continue;
        }
        EXPECT_GT(result, 0) << c.what;
        EXPECT_EQ(p.peer.Receive(c.sent.size()), c.sent) << c.what;
    }
    EXPECT_GT(PrintWithLF(p.handle), 0);
    EXPECT_EQ(p.peer.Receive(1), B({0x0A}));
}

// The whole table on a parallel port: each write returns 1 and the file
// holds the frames in order, nothing else.
TEST(Receipt, ExactBytesReachLptPort) {
    rig::Lpt lpt(1);
    const int h = uniOpenLpt(lpt.name.c_str());
    ASSERT_GE(h, 0);
    Bytes expected;
    for (const cases::Command &c : ReceiptCommands()) {
        EXPECT_EQ(c.call(h), c.Accepted()) << c.what;
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
    }
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(lpt.Received(), expected);
}

// A refused argument is reported before the handle is looked at; a valid
// command on a negative handle is -1.
TEST(Receipt, ArgumentTestsComeBeforeTheHandle) {
    for (int handle : {-1, -5})
        for (const cases::Command &c : ReceiptCommands()) EXPECT_EQ(c.call(handle), c.Failed()) << c.what;
}

// Barcode data that the printer would read as commands is refused and
// nothing is sent; the rest goes out exactly.
TEST(Receipt, BarcodeDataNeverBecomesCommands) {
    for (const auto &c : cases::kBarcodes) {
        const rig::Sent s =
            rig::OnLpt([&](int h) { return PrintBarCode(h, c.counted, c.symbology, c.length, c.data); });
        EXPECT_EQ(s.result, c.refused ? VELMORA_ERR_ARGUMENT : 1) << c.what;
        EXPECT_EQ(s.bytes, Bytes(c.sent.begin(), c.sent.end())) << c.what;
        EXPECT_EQ(PrintBarCode(-1, c.counted, c.symbology, c.length, c.data),
                  c.refused ? VELMORA_ERR_ARGUMENT : VELMORA_ERR_NOT_CONNECTED)
            << c.what;
    }
}

namespace {

struct OpenCom {
    explicit OpenCom(int slot) : com(slot), handle(uniOpenComA(com.name.c_str(), 9600)) {}
    ~OpenCom() {
        if (handle >= 0) uniClose(handle);
    }
    HANDLE Native() const { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)); }
    rig::Com com;
    int handle;
};

bool SameTimeouts(const COMMTIMEOUTS &a, const COMMTIMEOUTS &b) {
    return a.ReadIntervalTimeout == b.ReadIntervalTimeout &&
           a.ReadTotalTimeoutMultiplier == b.ReadTotalTimeoutMultiplier &&
           a.ReadTotalTimeoutConstant == b.ReadTotalTimeoutConstant &&
           a.WriteTotalTimeoutMultiplier == b.WriteTotalTimeoutMultiplier &&
           a.WriteTotalTimeoutConstant == b.WriteTotalTimeoutConstant;
}

}  // namespace

// COM slot 1 answers the request with 12, slot 3 never answers.  Either way
// the port's own time-outs (here: reads that block until data arrives) are
// back in place afterwards, and a silent port gives up after a bounded wait.
TEST(Status, SerialPortAnsweringAndSilent) {
    const struct {
        int slot;
        int result;
        unsigned char status;
    } cases[] = {{1, 1, 0x12}, {3, 0, 0xEE}};
    for (const auto &c : cases) {
        OpenCom port(c.slot);
        ASSERT_GE(port.handle, 0) << port.com.name;
        COMMTIMEOUTS blocking = {0, 0, 0, 7, 11};
        ASSERT_TRUE(SetCommTimeouts(port.Native(), &blocking));
        unsigned char status = 0xEE;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(ReadPrintState(port.handle, &status) != 0, c.result != 0) << port.com.name;
        EXPECT_LT(MillisecondsSince(start), 3000) << port.com.name;
        EXPECT_EQ(status, c.status) << port.com.name;
        COMMTIMEOUTS after = {};
        ASSERT_TRUE(GetCommTimeouts(port.Native(), &after));
        EXPECT_TRUE(SameTimeouts(after, blocking)) << port.com.name;
        EXPECT_EQ(port.com.Received(2), B({0x1B, 0x76})) << port.com.name;
    }
}

// A network printer that answers, one that stays silent and one that hangs up.
TEST(Status, TcpPeerAnsweringSilentAndGone) {
    enum class Peer { Answers, Silent, HangsUp };
    const struct {
        Peer peer;
        int result;
        unsigned char status;
    } cases[] = {{Peer::Answers, 1, 0xA5}, {Peer::Silent, 0, 0xEE}, {Peer::HangsUp, 0, 0xEE}};
    for (const auto &c : cases) {
        rig::NetPrinter p;
        ASSERT_GE(p.handle, 0);
        Bytes request;
        std::thread peer([&] {
            if (c.peer == Peer::HangsUp) {
                shutdown(p.peer.Connection(), SD_BOTH);
                return;
            }
            request = p.peer.Receive(2);
            if (c.peer == Peer::Answers) p.peer.Send(B({0xA5}));
        });
        if (c.peer == Peer::HangsUp) peer.join();
        unsigned char status = 0xEE;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(ReadPrintState(p.handle, &status) != 0, c.result != 0) << static_cast<int>(c.peer);
        EXPECT_LT(MillisecondsSince(start), 3000) << static_cast<int>(c.peer);
        EXPECT_EQ(status, c.status) << static_cast<int>(c.peer);
        if (peer.joinable()) peer.join();
        if (c.peer != Peer::HangsUp) {
            EXPECT_EQ(request, B({0x1B, 0x76}));
        }
    }
}

// An answer that comes after its request has given up, or an extra byte
// after it, is still waiting when the next request goes out: it is thrown
// away, and the next call reports the answer to its own request.
TEST(Status, LateOrExtraAnswerIsNotTakenForTheNextOne) {
    const struct {
        const char *what;
        Bytes firstAnswer;  // sent at once to the first request
        Bytes late;         // sent after the first call has returned
        int firstResult;
        unsigned char firstStatus;
    } cases[] = {
        {"late answer", {}, B({0x11}), 0, 0xEE},
        {"extra answer", B({0x11, 0x33, 0x44}), {}, 1, 0x11},
    };
    for (const auto &c : cases) {
        rig::NetPrinter p;
        ASSERT_GE(p.handle, 0);
        Bytes request;
        std::thread first([&] {
            request = p.peer.Receive(2);
            if (!c.firstAnswer.empty()) p.peer.Send(c.firstAnswer);
        });
        unsigned char status = 0xEE;
        EXPECT_EQ(ReadPrintState(p.handle, &status), c.firstResult) << c.what;
        EXPECT_EQ(status, c.firstStatus) << c.what;
        first.join();
        EXPECT_EQ(request, B({0x1B, 0x76})) << c.what;
        if (!c.late.empty()) {
            ASSERT_TRUE(p.peer.Send(c.late));
        }
        Sleep(100);  // the stale bytes have arrived

        std::thread second([&] {
            request = p.peer.Receive(2);
            p.peer.Send(B({0x22}));
        });
        EXPECT_EQ(ReadPrintState(p.handle, &status), 1) << c.what;
        EXPECT_EQ(status, 0x22) << c.what;
        second.join();
        EXPECT_EQ(request, B({0x1B, 0x76})) << c.what;
    }
}

// On a serial port the answers to earlier requests are thrown away too:
// after the call only its own answer has been taken and nothing waits.
TEST(Status, SerialPortDiscardsEarlierAnswers) {
    OpenCom port(1);
    ASSERT_GE(port.handle, 0);
    auto waiting = [&] {
        DWORD errors = 0;
        COMSTAT stat = {};
        return ClearCommError(port.Native(), &errors, &stat) ? static_cast<int>(stat.cbInQue) : -1;
    };
    ASSERT_EQ(uniWrite(port.handle, "\x1b\x76\x1b\x76\x1b\x76", 6), 1);  // three answers come back
    for (int i = 0; i < 100 && waiting() < 3; ++i) Sleep(20);
    ASSERT_EQ(waiting(), 3);
    unsigned char status = 0xEE;
    EXPECT_EQ(ReadPrintState(port.handle, &status), 1);
    EXPECT_EQ(status, 0x12);
    Sleep(200);  // anything still on its way has arrived
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(port.com.Received(8).size(), 8u);  // the three requests and ReadPrintState's own
}

TEST(Status, NoStatusByteOrNoPrinterSendsNothing) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    EXPECT_EQ(ReadPrintState(p.handle, nullptr), 0);
    EXPECT_GT(PrintWithLF(p.handle), 0);  // the next thing the peer sees
    EXPECT_EQ(p.peer.Receive(1), B({0x0A}));

    unsigned char status = 0xEE;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ReadPrintState(-1, &status), 0);
    EXPECT_GE(MillisecondsSince(start), 150);  // the pause is kept
    EXPECT_EQ(status, 0xEE);
}

// A port with nothing to read (the LPT file) gets the request and reports
// that no status came.
TEST(Status, PortWithoutAnswerGivesZero) {
    rig::Lpt lpt(1);
    const int h = uniOpenLpt(lpt.name.c_str());
    ASSERT_GE(h, 0);
    unsigned char status = 0xEE;
    EXPECT_EQ(ReadPrintState(h, &status), 0);
    EXPECT_EQ(status, 0xEE);
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(lpt.Received(), B({0x1B, 0x76}));
}

// The real-time and label status requests against a network printer: each
// answer of the shared table comes back decoded, after exactly the request;
// a silent printer gives 0 within the bound.
TEST(RealTimeStatus, TcpPeerEveryAnswerAndSilence) {
    for (const cases::StatusAnswer &a : cases::kStatusAnswers) {
        rig::NetPrinter p;
        ASSERT_GE(p.handle, 0);
        Bytes request;
        std::thread peer([&] {
            request = p.peer.Receive(3);
            p.peer.Send(B({a.answer}));
        });
        unsigned char status = 0xEE;
        unsigned flags = 0xDEADBEEF;
        EXPECT_EQ(cases::AskStatus(p.handle, a, &status, &flags), a.result) << a.what;
        peer.join();
        EXPECT_EQ(request, cases::StatusRequestBytes(a.request)) << a.what;
        EXPECT_EQ(status, a.result == 1 ? a.answer : 0xEE) << a.what;
        EXPECT_EQ(flags, a.result == 1 ? a.flags : 0xDEADBEEF) << a.what;
    }
    for (int request : {2, cases::kTsplQuery}) {
        const cases::StatusAnswer a{"silent", request, 0, 0, 0};
        rig::NetPrinter p;
        ASSERT_GE(p.handle, 0);
        unsigned char status = 0xEE;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(cases::AskStatus(p.handle, a, &status, nullptr), 0) << request;
        EXPECT_LT(MillisecondsSince(start), 3000) << request;
        EXPECT_EQ(status, 0xEE);
        EXPECT_EQ(p.peer.Receive(3), cases::StatusRequestBytes(request));
    }
}

// The same through a serial port: the rig's answering port gives its fixed
// answers (rig.py), the silent port none within the bound.
TEST(RealTimeStatus, SerialPortAnsweringAndSilent) {
    const struct {
        int request;
        unsigned char answer;
        unsigned flags;
    } answers[] = {
        {1, 0x16, VELMORA_STATUS_DRAWER_OPEN},
        {2, 0x32, VELMORA_STATUS_PAPER_OUT},
        {3, 0x12, 0},
        {4, 0x1E, VELMORA_STATUS_PAPER_NEAR_END},
        {cases::kTsplQuery, 0x05, VELMORA_STATUS_HEAD_OPEN | VELMORA_STATUS_PAPER_OUT},
    };
    OpenCom port(1);
    ASSERT_GE(port.handle, 0) << port.com.name;
    Bytes sent;
    for (const auto &c : answers) {
        const cases::StatusAnswer a{"", c.request, 0, 1, 0};
        unsigned char status = 0xEE;
        unsigned flags = 0;
        EXPECT_EQ(cases::AskStatus(port.handle, a, &status, &flags), 1) << c.request;
        EXPECT_EQ(status, c.answer) << c.request;
        EXPECT_EQ(flags, c.flags) << c.request;
        const Bytes r = cases::StatusRequestBytes(c.request);
        sent.insert(sent.end(), r.begin(), r.end());
    }
    EXPECT_EQ(port.com.Received(sent.size()), sent);
    OpenCom silent(3);
    ASSERT_GE(silent.handle, 0) << silent.com.name;
    for (int request : {1, cases::kTsplQuery}) {
        const cases::StatusAnswer a{"", request, 0, 1, 0};
        unsigned char status = 0xEE;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(cases::AskStatus(silent.handle, a, &status, nullptr), 0) << request;
        EXPECT_LT(MillisecondsSince(start), 3000) << request;
        EXPECT_EQ(status, 0xEE);
    }
}

// uniOpenComEx on a real port: every line of the shared table is set up as
// asked, read back from the port, or refused without touching the port
// (which stays free for the next open).  The rig's ports are ptys, whose
// driver keeps the rate, the stop bits and the XON/XOFF and RTS/CTS flow
// control but always reports 8 data bits without parity, and the line
// discipline has no DTR/DSR flow control: those three are proved natively
// (the settings reach the transport) and not read back here.
TEST(SerialLine, EverySettingReachesThePort) {
    rig::Com com(2);
    Bytes expected;
    for (const cases::SerialLine &c : cases::kSerialLines) {
        const int h = uniOpenComEx(com.name.c_str(), c.rate, c.dataBits, c.parity, c.stopBits, c.flow);
        if (c.refused) {
            EXPECT_EQ(h, VELMORA_ERR_ARGUMENT) << c.what;
            continue;
        }
        ASSERT_GE(h, 0) << c.what;
        DCB dcb = {};
        dcb.DCBlength = sizeof dcb;
        ASSERT_TRUE(GetCommState(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(h)), &dcb)) << c.what;
        EXPECT_EQ(dcb.BaudRate, static_cast<DWORD>(c.rate)) << c.what;
        EXPECT_EQ(dcb.StopBits, c.stopBits == 1 ? ONESTOPBIT : TWOSTOPBITS) << c.what;
        EXPECT_EQ(dcb.fOutX != 0, c.flow == VELMORA_FLOW_XON_XOFF) << c.what;
        EXPECT_EQ(dcb.fInX != 0, c.flow == VELMORA_FLOW_XON_XOFF) << c.what;
        EXPECT_EQ(dcb.fOutxCtsFlow != 0, c.flow == VELMORA_FLOW_RTS_CTS) << c.what;
        EXPECT_EQ(uniWrite(h, "ok", 2), 1) << c.what;
        EXPECT_EQ(uniClose(h), 1) << c.what;
        expected.insert(expected.end(), {'o', 'k'});
    }
    EXPECT_EQ(com.Received(expected.size()), expected);
}
