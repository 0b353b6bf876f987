// The receipt command exports through the real DLL: the exact bytes that
// reach a TCP peer and a mapped LPT file, the -4 results with nothing sent,
// argument tests before the handle test, and ReadPrintState against peers
// that answer and peers that stay silent.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../core/command_cases.h"
#include "rig.h"

using rig::B;
using rig::Bytes;

namespace {

constexpr int kRefused = -4;

struct Command {
    const char *what;
    std::function<int(int)> call;
    Bytes sent;          // what reaches the printer; empty when refused
    bool refused = false;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::string kData1000 = [] {
    std::string s;
    for (int i = 0; i < 1000; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}();
const std::string kData256(256, 'A');

// How many tab positions this build takes from the caller's list.
constexpr std::size_t kTabPositions = sizeof(void *) == 8 ? 8 : 4;

Bytes TabFrame(Bytes positions) {
    Bytes f = Concat({B({0x1B, 0x44}), positions});
    f.resize(24, 0x00);
    return f;
}

const std::vector<Command> &Commands() {
    static const std::uint8_t twelveTabs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
    static const std::uint8_t twoTabs[] = {8, 16, 0, 77, 77, 77, 77, 77, 77, 77};
    static const std::vector<Command> commands = {
        {"PrintWithLF", [](int h) { return PrintWithLF(h); }, B({0x0A})},
        {"PrintWithCR", [](int h) { return PrintWithCR(h); }, B({0x0D})},
        {"MovetoHT", [](int h) { return MovetoHT(h); }, B({0x09})},
        {"PrintWithFeed 255", [](int h) { return PrintWithFeed(h, 255); }, B({0x1B, 0x4A, 0xFF})},
        {"PrintWithFeed 256", [](int h) { return PrintWithFeed(h, 256); }, {}, true},
        {"PrintWithFeed -1", [](int h) { return PrintWithFeed(h, -1); }, B({0x1B, 0x4A, 0xFF})},
        {"PrintReverse 1", [](int h) { return PrintReverse(h, 1); }, B({0x1B, 0x63, 0x01})},
        {"PrintReverse 256", [](int h) { return PrintReverse(h, 256); }, B({0x1B, 0x63, 0x00})},
        {"SetHT null", [](int h) { return SetHT(h, nullptr); }, TabFrame({})},
        {"SetHT twelve", [](int h) { return SetHT(h, twelveTabs); },
         TabFrame(Bytes(twelveTabs, twelveTabs + kTabPositions))},
        {"SetHT two", [](int h) { return SetHT(h, twoTabs); }, TabFrame(B({8, 16}))},
        {"SetOverline 1", [](int h) { return SetOverline(h, 1); }, B({0x1B, 0x2D, 0x01})},
        {"SetUnderline 1", [](int h) { return SetUnderline(h, 1); }, B({0x1B, 0x2E, 0x01})},
        {"SetUnderline 256", [](int h) { return SetUnderline(h, 256); }, B({0x1B, 0x2E, 0x00})},
        {"SetHighlight 0x101", [](int h) { return SetHighlight(h, 0x101); }, B({0x1D, 0x42, 0x01})},
        {"SetRevolve 3", [](int h) { return SetRevolve(h, 3); }, B({0x1C, 0x49, 0x03})},
        {"SetRevolve 4", [](int h) { return SetRevolve(h, 4); }, {}, true},
        {"SetRevolve -1", [](int h) { return SetRevolve(h, -1); }, {}, true},
        {"SetAbsolutePos 383", [](int h) { return SetAbsolutePos(h, 383); }, B({0x1B, 0x24, 0x7F, 0x01})},
        {"SetAbsolutePos 384", [](int h) { return SetAbsolutePos(h, 384); }, {}, true},
        {"SetAbsolutePos -1", [](int h) { return SetAbsolutePos(h, -1); }, {}, true},
        {"SetLeftIndent 32", [](int h) { return SetLeftIndent(h, 32); }, B({0x1B, 0x6C, 0x20})},
        {"SetLeftIndent 40", [](int h) { return SetLeftIndent(h, 40); }, {}, true},
        {"SetRightIndent 32", [](int h) { return SetRightIndent(h, 32); }, B({0x1B, 0x51, 0x20})},
        {"SetRightIndent 33", [](int h) { return SetRightIndent(h, 33); }, {}, true},
        {"SetLineSpace 255", [](int h) { return SetLineSpace(h, 255); }, B({0x1B, 0x31, 0xFF})},
        {"SetLineSpace -1", [](int h) { return SetLineSpace(h, -1); }, {}, true},
        {"SetFontSpace 0", [](int h) { return SetFontSpace(h, 0); }, B({0x1B, 0x20, 0x00})},
        {"SetFontSpace 256", [](int h) { return SetFontSpace(h, 256); }, {}, true},
        {"SetAlignment 2", [](int h) { return SetAlignment(h, 2); }, B({0x1B, 0x61, 0x02})},
        {"SetAlignment 3", [](int h) { return SetAlignment(h, 3); }, {}, true},
        {"SetSuperscriptSubscript 1", [](int h) { return SetSuperscriptSubscript(h, 1); }, B({0x1C, 0x72, 0x01})},
        {"SetHmagnification 8", [](int h) { return SetHmagnification(h, 8); }, B({0x1B, 0x55, 0x08})},
        {"SetHmagnification 9", [](int h) { return SetHmagnification(h, 9); }, {}, true},
        {"SetVmagnification 0", [](int h) { return SetVmagnification(h, 0); }, B({0x1B, 0x56, 0x00})},
        {"SetVmagnification -1", [](int h) { return SetVmagnification(h, -1); }, {}, true},
        {"Setmagnification 0,8", [](int h) { return Setmagnification(h, 0, 8); }, B({0x1B, 0x58, 0x00, 0x08})},
        {"Setmagnification 8,9", [](int h) { return Setmagnification(h, 8, 9); }, {}, true},
        {"SetCharacterFormat off", [](int h) { return SetCharacterFormat(h, 0, 0, 0); }, B({0x1B, 0x21, 0x00})},
        {"SetCharacterFormat on", [](int h) { return SetCharacterFormat(h, 1, 1, 1); }, B({0x1B, 0x21, 0x38})},
        {"SetCharacterFormat 256", [](int h) { return SetCharacterFormat(h, 256, 1, 256); }, B({0x1B, 0x21, 0x10})},
        {"SetBarCodeHeight 0", [](int h) { return SetBarCodeHeight(h, 0); }, {}, true},
        {"SetBarCodeHeight 127", [](int h) { return SetBarCodeHeight(h, 127); }, B({0x1D, 0x68, 0x7F})},
        {"SetBarCodeHeight 128", [](int h) { return SetBarCodeHeight(h, 128); }, {}, true},
        {"SetBarCodeWidth 4", [](int h) { return SetBarCodeWidth(h, 4); }, B({0x1D, 0x77, 0x04})},
        {"SetBarCodeWidth 5", [](int h) { return SetBarCodeWidth(h, 5); }, {}, true},
        {"SetBarCodeText 2", [](int h) { return SetBarCodeText(h, 2); }, B({0x1D, 0x48, 0x02})},
        {"SetBarCodeText 3", [](int h) { return SetBarCodeText(h, 3); }, {}, true},
        {"SetBarCodeHposition 0", [](int h) { return SetBarCodeHposition(h, 0); }, {}, true},
        {"SetQRcodeMagnification 0", [](int h) { return SetQRcodeMagnification(h, 0); }, {}, true},
        {"SetQRcodeMagnification 8", [](int h) { return SetQRcodeMagnification(h, 8); }, B({0x1D, 0x57, 0x08})},
        {"SetQRcodeMagnification 9", [](int h) { return SetQRcodeMagnification(h, 9); }, {}, true},
        {"PrintBarCode plain", [](int h) { return PrintBarCode(h, 0, 2, 0, "123"); },
         B({0x1D, 0x6B, 0x02, 0x31, 0x32, 0x33, 0x00})},
        {"PrintBarCode counted", [](int h) { return PrintBarCode(h, 1, 73, 3, "123"); },
         B({0x1D, 0x6B, 0x49, 0x03, 0x31, 0x32, 0x33})},
        {"PrintBarCode wrong count", [](int h) { return PrintBarCode(h, 1, 73, 4, "123"); }, {}, true},
        {"PrintBarCode empty", [](int h) { return PrintBarCode(h, 0, 6, 0, ""); }, B({0x1D, 0x6B, 0x06, 0x00})},
        {"PrintBarCode null", [](int h) { return PrintBarCode(h, 0, 65, 0, nullptr); }, {}, true},
        {"PrintBarCode 1000 plain", [](int h) { return PrintBarCode(h, 0, 4, 0, kData1000.c_str()); },
         Concat({B({0x1D, 0x6B, 0x04}), B(kData1000), B({0x00})})},
        {"PrintBarCode 256 counted", [](int h) { return PrintBarCode(h, 1, 73, 256, kData256.c_str()); }, {}, true},
        {"PrintQRcode plain", [](int h) { return PrintQRcode(h, 0, 3, 2, 0, "AB"); },
         B({0x1D, 0x6B, 0x20, 0x03, 0x02, 0x41, 0x42, 0x00})},
        {"PrintQRcode counted", [](int h) { return PrintQRcode(h, 1, 3, 2, 2, "AB"); },
         B({0x1D, 0x6B, 0x61, 0x03, 0x02, 0x02, 0x00, 0x41, 0x42})},
        {"PrintQRcode wrong length", [](int h) { return PrintQRcode(h, 1, 3, 2, 5, "AB"); }, {}, true},
        {"PrintQRcode null", [](int h) { return PrintQRcode(h, 1, 3, 2, 0, nullptr); }, {}, true},
        {"PrintQRcode 1000 counted", [](int h) { return PrintQRcode(h, 1, 3, 2, 1000, kData1000.c_str()); },
         Concat({B({0x1D, 0x6B, 0x61, 0x03, 0x02, 0xE8, 0x03}), B(kData1000)})},
        {"PrintQRcode 1000 plain", [](int h) { return PrintQRcode(h, 256, 3, 2, 0, kData1000.c_str()); },
         Concat({B({0x1D, 0x6B, 0x20, 0x03, 0x02}), B(kData1000), B({0x00})})},
        {"factoryReset", [](int h) { return factoryReset(h); }, B({0x1B, 0x40})},
        {"NextLabel", [](int h) { return NextLabel(h); }, B({0x1B, 0x69})},
        {"Label_BackFeed 300", [](int h) { return Label_BackFeed(h, 300); }, B({0x12, 0x21, 0x2C, 0x01})},
        {"Label_BackFeed -1", [](int h) { return Label_BackFeed(h, -1); }, B({0x12, 0x21, 0xFF, 0xFF})},
        {"Label_BackFeed 0x12345", [](int h) { return Label_BackFeed(h, 0x12345); }, B({0x12, 0x21, 0x45, 0x23})},
    };
    return commands;
}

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
    for (const Command &c : Commands()) {
        const int result = c.call(p.handle);
        if (c.refused) {
            EXPECT_EQ(result, kRefused) << c.what;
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
    for (const Command &c : Commands()) {
        EXPECT_EQ(c.call(h), c.refused ? kRefused : 1) << c.what;
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
    }
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(lpt.Received(), expected);
}

// A refused argument is reported before the handle is looked at; a valid
// command on a negative handle is -1.
TEST(Receipt, ArgumentTestsComeBeforeTheHandle) {
    for (int handle : {-1, -5})
        for (const Command &c : Commands()) EXPECT_EQ(c.call(handle), c.refused ? kRefused : -1) << c.what;
}

// Barcode data that the printer would read as commands is refused and
// nothing is sent; the rest goes out exactly.
TEST(Receipt, BarcodeDataNeverBecomesCommands) {
    for (const auto &c : cases::kBarcodes) {
        const rig::Sent s = rig::OnLpt([&](int h) { return PrintBarCode(h, c.counted, c.symbology, c.length, c.data); });
        EXPECT_EQ(s.result, c.refused ? kRefused : 1) << c.what;
        EXPECT_EQ(s.bytes, Bytes(c.sent.begin(), c.sent.end())) << c.what;
        EXPECT_EQ(PrintBarCode(-1, c.counted, c.symbology, c.length, c.data), c.refused ? kRefused : -1) << c.what;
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
