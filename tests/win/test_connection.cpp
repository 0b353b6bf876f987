// The connection layer through the real DLL: raw write/read/close over the
// mapped LPT, COM and TCP ports (peers that reset or read late included),
// the opens and their error results, GetError and uniFreeError.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "../cases/error_checks.h"
#include "../cases/errors.h"
#include "../core/connection_cases.h"
#include "rig.h"

using rig::B;
using rig::Bytes;

TEST(Write, ReachesMappedLptFile) {
    rig::Lpt lpt;
    int h = uniOpenLpt(lpt.name.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniWrite(h, "\x1b@Hello\n", 8), 1);
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(lpt.Received(), B(std::string("\x1b@Hello\n")));
}

TEST(Write, ReachesPtyComPortAt9600) {
    rig::Com com(1);
    int h = uniOpenComA(com.name.c_str(), 9600);
    ASSERT_GE(h, 0);
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    EXPECT_EQ(uniWrite(h, all.data(), 256), 1);
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(com.Received(256), all);  // every byte value passes unchanged (raw port)
}

TEST(Write, ReachesLoopbackTcpPeerAndReadsItsAnswer) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    EXPECT_GT(uniWrite(p.handle, "ABC", 3), 0);
    EXPECT_EQ(p.peer.Receive(3), B("ABC"));
    ASSERT_TRUE(p.peer.Send(B({0x12, 0x34})));
    unsigned char buf[2] = {};
    EXPECT_NE(uniRead(p.handle, buf, 2), 0);
    EXPECT_EQ(buf[0], 0x12);
    EXPECT_EQ(buf[1], 0x34);
}

TEST(Write, ZeroLengthAndLargeWrites) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    EXPECT_GE(uniWrite(p.handle, "", 0), 0);
    Bytes big(1 << 20, 0x55);
    EXPECT_GT(uniWrite(p.handle, big.data(), static_cast<int>(big.size())), 0);
    EXPECT_EQ(p.peer.Receive(big.size()).size(), big.size());
}

// A network printer is written with send: after the peer has reset the
// connection the write reports the failure at once (a synchronous WriteFile
// on the socket could stay blocked for ever).
TEST(Write, PeerThatResetFailsAtOnce) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    EXPECT_EQ(uniWrite(p.handle, "A", 1), 1);
    EXPECT_EQ(p.peer.Receive(1), B("A"));
    p.peer.Reset();
    Sleep(200);  // the reset has arrived
    const int h = p.handle;
    EXPECT_EQ(rig::Within(5000, [h] { return uniWrite(h, "B", 1); }), -1);
    EXPECT_EQ(rig::Within(5000, [h] { return PrintWithLF(h); }), -1);
}

// A peer that stops reading holds a large write up; when it then resets the
// connection, the write ends with -1 (the bytes already sent do not count
// as success).
TEST(Write, PeerThatStopsReadingAndResets) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    const int h = p.handle;
    auto big = std::make_shared<Bytes>(64 << 20, 0x55);  // far beyond the socket buffers
    rig::Running write([h, big] { return uniWrite(h, big->data(), static_cast<int>(big->size())); });
    EXPECT_EQ(write.Wait(500), std::nullopt);  // held up by the peer
    p.peer.Reset();
    EXPECT_EQ(write.Wait(5000), -1);
}

// A peer that reads late gets every byte, in order, and the write is 1.
TEST(Write, PeerThatReadsLateGetsEveryByte) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    const int h = p.handle;
    auto big = std::make_shared<Bytes>(16 << 20);
    for (std::size_t i = 0; i < big->size(); ++i) (*big)[i] = static_cast<std::uint8_t>(i * 131 + (i >> 16));
    rig::Running write([h, big] { return uniWrite(h, big->data(), static_cast<int>(big->size())); });
    EXPECT_EQ(write.Wait(300), std::nullopt);
    EXPECT_EQ(p.peer.Receive(big->size(), 10000), *big);
    EXPECT_EQ(write.Wait(5000), 1);
}

TEST(Write, ArgumentsAndHandles) {
    EXPECT_EQ(uniWrite(-1, "x", 1), -1);
    EXPECT_EQ(uniWrite(-5, "x", 1), -1);
    EXPECT_EQ(uniWrite(-1, "x", -1), -4);  // argument test before the handle test
    EXPECT_EQ(uniWrite(-1, nullptr, 3), -4);
    EXPECT_EQ(uniWrite(0x7ffffff0, "x", 1), -1);  // neither an open handle nor a socket
}

TEST(ReadClose, NegativeHandlesMakeNoSystemCall) {
    unsigned char b = 0;
    EXPECT_EQ(uniRead(-1, &b, 1), 0);
    EXPECT_EQ(uniRead(-2, &b, 1), 0);  // -2 is the current thread's pseudo-handle
    EXPECT_EQ(uniClose(-1), 0);        // -1 is the current process's pseudo-handle
    EXPECT_EQ(uniClose(-2), 0);
    EXPECT_EQ(uniClose(0x7ffffff0), 0);  // neither kind of close accepts it
}

TEST(ReadClose, ClosedHandleFailsAndSocketCloses) {
    rig::Lpt lpt;
    int h = uniOpenLpt(lpt.name.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniClose(h), 1);
    unsigned char b;
    EXPECT_EQ(uniRead(h, &b, 1), 0);
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    EXPECT_EQ(uniClose(p.handle), 1);  // only closesocket accepts a socket value
    p.handle = -1;
}

// A network printer's answer that comes while the read waits is read (a
// socket is read with recv), and a closed network printer's connection
// ends for its peer.
TEST(ReadClose, SocketReadWaitsForTheAnswerAndCloseEndsTheConnection) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    const int h = p.handle;
    auto buffer = std::make_shared<Bytes>(2, 0xEE);
    rig::Running read([h, buffer] { return uniRead(h, buffer->data(), 2); });
    EXPECT_EQ(read.Wait(300), std::nullopt);  // nothing to read yet: it waits
    ASSERT_TRUE(p.peer.Send(B({0x12, 0x34})));
    ASSERT_EQ(read.Wait(5000), 1);
    EXPECT_EQ(*buffer, B({0x12, 0x34}));
    EXPECT_EQ(uniClose(h), 1);
    p.handle = -1;
    EXPECT_TRUE(p.peer.Ended(2000));
}

TEST(ReadClose, HandleUsableFromAnotherThread) {
    rig::Lpt lpt;
    int h = uniOpenLpt(lpt.name.c_str());
    ASSERT_GE(h, 0);
    int result = 0;
    std::thread t([&] { result = uniWrite(h, "T", 1); });
    t.join();
    EXPECT_EQ(result, 1);
    uniClose(h);
    EXPECT_EQ(lpt.Received(), B("T"));
}

// Every name that is not a port name is refused before any open; the
// accepted ones reach a device (tried below on the rig's own ports only).
TEST(Open, NameTestsComeBeforeAnyOpen) {
    for (const auto &c : cases::kPortNames) {
        if (c.path != nullptr) continue;
        const std::string what = c.name ? c.name : "null";
        if (std::string(c.prefix) == "COM")
            EXPECT_EQ(uniOpenComA(c.name, 9600), -4) << what;
        else
            EXPECT_EQ(uniOpenLpt(c.name), -4) << what;
    }
    // pass the tests and reach the open, which finds no such port
    EXPECT_EQ(uniOpenComA("COM255", 9600), -1);
    EXPECT_EQ(uniOpenComA("COM99:", 9600), -1);
    EXPECT_EQ(uniOpenLpt("LPT255"), -1);
}

// A path after the port name would open, and then write into, whatever file
// it names: such a name is refused and the file stays as it was.
TEST(Open, PathAfterThePortNameNeverReachesAFile) {
    const std::string victim = rig::RigFile(std::string("victim-") + VELMORA_ARCH_NAME + ".txt");  // one per build
    for (const std::string &name : {"LPT1\\..\\" + victim, "lpt21:\\..\\" + victim, "LPT1/../" + victim,
                                    "LPT1\\..\\..\\" + victim, "COM1\\..\\" + victim}) {
        HANDLE f = CreateFileA(victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        WriteFile(f, "keep", 4, &n, nullptr);
        CloseHandle(f);
        const int h = name.compare(0, 3, "COM") == 0 ? uniOpenComA(name.c_str(), 9600) : uniOpenLpt(name.c_str());
        EXPECT_EQ(h, -4) << name;
        if (h >= 0) {
            uniWrite(h, "XX", 2);
            uniClose(h);
        }
        EXPECT_EQ(rig::ReadFileBytes(victim), B("keep")) << name;
    }
    DeleteFileA(victim.c_str());
}

// A port name followed by anything long is refused as it is, without a
// copy of it being made.
TEST(Open, VeryLongNamesAreRefused) {
    for (const char *head : {"LPT1:", "LPT1\\", "COM1:", "COM1\\", "LPT1"}) {
        std::string name(32 << 20, 'x');
        name.replace(0, std::strlen(head), head);
        const int h = name[0] == 'C' ? uniOpenComA(name.c_str(), 9600) : uniOpenLpt(name.c_str());
        EXPECT_EQ(h, -4) << head;
    }
}

TEST(OpenCom, CaseInsensitiveNameAndExclusiveOpen) {
    rig::Com com(2);
    std::string lower = com.name;
    lower[0] = 'c', lower[1] = 'o', lower[2] = 'm';
    int h = uniOpenComA(lower.c_str(), 9600);
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniWrite(h, "z", 1), 1);
    EXPECT_EQ(com.Received(1), B("z"));
    EXPECT_EQ(uniClose(h), 1);
    // A refused rate gives -2 and leaves the port closed, so it opens again.
    EXPECT_EQ(uniOpenComA(com.name.c_str(), 0), -2);
    h = uniOpenComA(com.name.c_str(), 9600);
    EXPECT_GE(h, 0);
    uniClose(h);
}

// The trailing colon is part of no device name: "COMn:" opens COMn.
TEST(OpenCom, TrailingColon) {
    rig::Com com(4);
    int h = uniOpenComA((com.name + ":").c_str(), 9600);
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniWrite(h, "c", 1), 1);
    EXPECT_EQ(com.Received(1), B("c"));
    EXPECT_EQ(uniClose(h), 1);
}

TEST(OpenLpt, NameTestsAndExclusiveOpen) {
    rig::Lpt lpt(2);
    std::string lower = "lpt" + lpt.name.substr(3);
    int h = uniOpenLpt(lower.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniOpenLpt(lpt.name.c_str()), -1);  // already open, share mode 0
    EXPECT_EQ(uniClose(h), 1);
    h = uniOpenLpt(lpt.name.c_str());
    EXPECT_GE(h, 0);
    uniClose(h);
    // With the trailing colon the same port opens, and the bytes land there.
    h = uniOpenLpt((lpt.name + ":").c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniWrite(h, "L", 1), 1);
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(lpt.Received(), B("L"));
}

TEST(Net, InitAndConnectResults) {
    EXPECT_EQ(uniInitNetSev(), 1);
    EXPECT_EQ(uniInitNetSev(), 1);
    for (const auto &c : cases::kIpv4) {
        if (c.valid) continue;
        EXPECT_EQ(uniConnectNetPortByIp(c.text, 9100, 0), -4) << (c.text ? c.text : "null");
    }
    // Nothing listens on the port a just-closed listener had: refused, and no socket is handed back.
    int port;
    {
        rig::TcpPeer gone;
        port = gone.Port();
    }
    EXPECT_EQ(uniConnectNetPortByIp("127.0.0.1", port, 0), -1);
}

// The connection goes to exactly the address that was read: a listener
// bound to that loopback address alone receives it.
TEST(Net, ConnectsToExactlyTheAddressRead) {
    uniInitNetSev();
    int tried = 0;
    for (const auto &c : cases::kIpv4) {
        if (!c.valid || c.octets[0] != 127) continue;
        rig::TcpPeer peer(c.octets);
        ASSERT_TRUE(peer.Bound()) << c.text;
        const int h = uniConnectNetPortByIp(c.text, peer.Port(), 0);
        ASSERT_GE(h, 0) << c.text;
        ASSERT_TRUE(peer.ConnectionWaiting(2000)) << c.text;
        ASSERT_TRUE(peer.Accept());
        EXPECT_EQ(uniWrite(h, "N", 1), 1);
        EXPECT_EQ(peer.Receive(1), B("N")) << c.text;
        uniClose(h);
        ++tried;
    }
    EXPECT_GE(tried, 3);
}

// "010" is ten to this library and eight to inet_addr: such a text is
// refused, never connected to 127.0.0.8.
TEST(Net, LeadingZeroNeverReachesAnotherHost) {
    uniInitNetSev();
    const unsigned char eight[4] = {127, 0, 0, 8};
    rig::TcpPeer peer(eight);
    ASSERT_TRUE(peer.Bound());
    const int h = uniConnectNetPortByIp("127.0.0.010", peer.Port(), 0);
    EXPECT_EQ(h, -4);
    if (h >= 0) uniClose(h);
    EXPECT_FALSE(peer.ConnectionWaiting(300));
}

TEST(Net, PortAbove65535UsesLow16Bits) {
    rig::TcpPeer peer;
    uniInitNetSev();
    int h = uniConnectNetPortByIp("127.0.0.1", peer.Port() + 0x10000, 12345);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(peer.Accept());
    EXPECT_GT(uniWrite(h, "Q", 1), 0);
    EXPECT_EQ(peer.Receive(1), B("Q"));
    uniClose(h);
}

TEST(GetErrorText, GbkMessagesInFreshZeroFilledBlocks) { cases::ExpectFreshZeroFilledErrorBlocks(); }

TEST(ErrorMessageAndVersion, EnglishStaticTextsAndTheHeadersVersion) { cases::ExpectEnglishMessagesAndVersion(); }
