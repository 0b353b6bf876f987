// The connection layer through the real DLL: raw write/read/close over the
// mapped LPT, COM and TCP ports, the opens and their error results, GetError.
#include <gtest/gtest.h>

#include <cstring>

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

TEST(Write, ArgumentsAndHandles) {
    EXPECT_EQ(uniWrite(-1, "x", 1), -1);
    EXPECT_EQ(uniWrite(-5, "x", 1), -1);
    EXPECT_EQ(uniWrite(-1, "x", -1), -4);      // argument test before the handle test
    EXPECT_EQ(uniWrite(-1, nullptr, 3), -4);
    EXPECT_EQ(uniWrite(0x7ffffff0, "x", 1), -1);  // neither an open handle nor a socket
}

TEST(ReadClose, NegativeHandlesMakeNoSystemCall) {
    unsigned char b = 0;
    EXPECT_EQ(uniRead(-1, &b, 1), 0);
    EXPECT_EQ(uniRead(-2, &b, 1), 0);   // -2 is the current thread's pseudo-handle
    EXPECT_EQ(uniClose(-1), 0);          // -1 is the current process's pseudo-handle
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

struct NameCase {
    const char *name;
    int expected;
};

TEST(OpenCom, NameTestsComeBeforeAnyOpen) {
    const NameCase cases[] = {
        {"COM0", -4}, {"COM256", -4}, {"COMX", -4}, {"LPT1", -4}, {"CO", -4}, {"", -4}, {nullptr, -4},
        {"COM-1", -4},
        // passes the tests and reaches the open, which finds no such port
        {"COM255", -1}, {"COM99", -1},
        // 64 bytes hold "<name>:9600" only for names up to 58 characters
        {"COM1xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", -4},
    };
    for (const NameCase &c : cases) EXPECT_EQ(uniOpenComA(c.name, 9600), c.expected) << (c.name ? c.name : "null");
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

TEST(OpenLpt, NameTestsAndExclusiveOpen) {
    const NameCase cases[] = {{"LPT0", -4}, {"LPT256", -4}, {"COM1", -4}, {"LPTX", -4}, {nullptr, -4}};
    for (const NameCase &c : cases) EXPECT_EQ(uniOpenLpt(c.name), c.expected) << (c.name ? c.name : "null");
    rig::Lpt lpt(2);
    std::string lower = "lpt" + lpt.name.substr(3);
    int h = uniOpenLpt(lower.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniOpenLpt(lpt.name.c_str()), -1);  // already open, share mode 0
    EXPECT_EQ(uniClose(h), 1);
    h = uniOpenLpt(lpt.name.c_str());
    EXPECT_GE(h, 0);
    uniClose(h);
}

TEST(Net, InitAndConnectResults) {
    EXPECT_EQ(uniInitNetSev(), 1);
    EXPECT_EQ(uniInitNetSev(), 1);
    const char *bad[] = {nullptr, "", "localhost", "127.0.0", "127.0.0.1.1", "256.0.0.1", "1.2.3.4 ", "0x7f.0.0.1"};
    for (const char *a : bad) EXPECT_EQ(uniConnectNetPortByIp(a, 9100, 0), -4) << (a ? a : "null");
    // Nothing listens on the port a just-closed listener had: refused, and no socket is handed back.
    int port;
    {
        rig::TcpPeer gone;
        port = gone.Port();
    }
    EXPECT_EQ(uniConnectNetPortByIp("127.0.0.1", port, 0), -1);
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

TEST(GetErrorText, GbkMessagesInFreshZeroFilledBlocks) {
    const struct {
        int code;
        const char *gbk;
    } cases[] = {
        {-1, "\xce\xb4\xc1\xac\xbd\xd3\xb4\xf2\xd3\xa1\xbb\xfa"},
        {-2, "\xb4\xf2\xbf\xaa\xb4\xae\xbf\xda\xca\xa7\xb0\xdc"},
        {-3, "\xce\xc4\xbc\xfe\xb2\xbb\xb4\xe6\xd4\xda"},
        {-4, "\xb2\xce\xca\xfd\xb4\xed\xce\xf3\xbb\xf2\xb3\xac\xb3\xf6\xc8\xa1\xd6\xb5\xb7\xb6\xce\xa7"},
        {-5, "\xb2\xbb\xca\xc7\xce\xbb\xcd\xbc\xce\xc4\xbc\xfe"},
        {-6, "\xb2\xbb\xd6\xa7\xb3\xd6" "16\xc9\xab\xce\xbb\xcd\xbc"},
        {-7, "\xb7\xd6\xc5\xe4\xc4\xda\xb4\xe6\xca\xa7\xb0\xdc"},
        {0, ""}, {1, ""}, {-8, ""}, {INT_MIN, ""},
    };
    const std::size_t block = 256 * sizeof(void *);
    for (const auto &c : cases) {
        char *a = GetError(c.code);
        char *b = GetError(c.code);
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a, b);
        EXPECT_STREQ(a, c.gbk) << c.code;
        EXPECT_STREQ(b, c.gbk);
        for (std::size_t i = std::strlen(c.gbk); i < block; ++i) ASSERT_EQ(a[i], 0) << c.code << " at " << i;
        free(a);
        free(b);
    }
}
