// The velmora-sim program: TCP jobs with live status answers, capture
// files, standard input, and its command line.
#include "sim_test_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "sim/png_io.h"

using namespace simtest;

namespace {

const std::string kExe = VELMORA_SIM_EXE;

Bytes DemoLabel() {
    return L("SIZE 40mm,30mm") + L("GAP 2mm,0mm") + L("CLS") + L("SPEED 3.0") + L("DENSITY 12") +
           L("DIRECTION 1") + L("BAR 0,130,320,5") + L("BOX 170,0,320,50,5") +
           L("TEXT 180,10,\"1\",0,3,3,\"54321\"") + L("BARCODE 50,140,\"EAN13\",60,1,0,2,4,\"123456789012\"") +
           L("QRCODE 10,0,L,6,A,0,M1,S0,\"123456789\"") + L("PRINT 1,1");
}

// A loopback connection with a receive time-out, so a silent printer
// fails the test instead of hanging it.
class Client {
public:
    explicit Client(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{10, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { close(fd_); }
    bool Connected() const { return connected_; }
    bool Send(const Bytes& b) { return send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size()); }
    int ReadByte() {
        std::uint8_t b;
        return recv(fd_, &b, 1, 0) == 1 ? b : -1;
    }
    void Close() { shutdown(fd_, SHUT_WR); }

private:
    int fd_;
    bool connected_ = false;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace

TEST(SimCli, TcpJobsGetLiveStatusAnswersAndBecomePictures) {
    const std::string dir = TestDir();
    FILE* sim = popen((kExe + " --listen 0 --jobs 3 --status paper-out --out '" + dir + "'").c_str(), "r");
    ASSERT_NE(sim, nullptr);
    char line[512];
    ASSERT_NE(fgets(line, sizeof line, sim), nullptr);
    int port = 0;
    ASSERT_EQ(std::sscanf(line, "listening on 127.0.0.1:%d", &port), 1) << line;
    {
        // A receipt job: ESC v is answered while the connection is open.
        Client c(port);
        ASSERT_TRUE(c.Connected());
        ASSERT_TRUE(c.Send(B({0x1B, 0x76})));
        EXPECT_EQ(c.ReadByte(), 0x0C);
        ASSERT_TRUE(c.Send(S("Hello\n")));
        c.Close();
        EXPECT_EQ(c.ReadByte(), -1);  // the printer closes after the job
    }
    {
        Client c(port);
        ASSERT_TRUE(c.Send(S("\x1b!?")));
        EXPECT_EQ(c.ReadByte(), 0x04);
        ASSERT_TRUE(c.Send(DemoLabel()));
        c.Close();
        EXPECT_EQ(c.ReadByte(), -1);
    }
    {
        Client c(port);
        ASSERT_TRUE(c.Send(B({0x1B, 0x7F, 0x1D, 0x99, 0x00})));
        c.Close();
        EXPECT_EQ(c.ReadByte(), -1);
    }
    std::string rest;
    while (fgets(line, sizeof line, sim)) rest += line;
    EXPECT_EQ(pclose(sim), 0);
    EXPECT_EQ(rest, dir + "/receipt-0001.png\n" + dir + "/label-0002-1.png\n");
    auto found = Scan(dir + "/label-0002-1.png");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"EAN-13:1234567890128", "QR-Code:123456789"}));
    const std::string log = ReadFile(dir + "/job-0003.log");
    EXPECT_NE(log.find("0 skip unknown command ESC 7F"), std::string::npos) << log;
    EXPECT_NE(log.find("2 skip unknown command GS 99"), std::string::npos) << log;
    EXPECT_NE(log.find("4 skip stray control bytes 00"), std::string::npos) << log;
}

TEST(SimCli, CaptureFilesAndStandardInputArePrinted) {
    const std::string dir = TestDir();
    WriteFile(dir + "/label.bin", DemoLabel());
    WriteFile(dir + "/receipt.bin", S("Hello\n"));
    std::string out;
    ASSERT_EQ(Shell(kExe + " --file '" + dir + "/label.bin' --file '" + dir + "/receipt.bin' --out '" + dir + "/a'",
                    &out),
              0);
    EXPECT_EQ(out, dir + "/a/label-0001-1.png\n" + dir + "/a/receipt-0002.png\n");
    ASSERT_EQ(Shell(kExe + " --stdin --width 384 --out '" + dir + "/b' < '" + dir + "/receipt.bin'", &out), 0);
    EXPECT_EQ(out, dir + "/b/receipt-0001.png\n");

    // The PNG holds exactly the dots the printer drew.
    Bitmap png;
    ASSERT_TRUE(velmora::sim::ReadPng(dir + "/a/label-0001-1.png", png));
    EXPECT_EQ(png.Dots(), OnlyPage(RunJob(DemoLabel())).Dots());
    ASSERT_TRUE(velmora::sim::ReadPng(dir + "/b/receipt-0001.png", png));
    EXPECT_EQ(png.Width(), 384);
    EXPECT_EQ(png.Height(), 30);
    const std::string log = ReadFile(dir + "/a/job-0001.log");
    EXPECT_EQ(log.rfind("# job 1: tspl, 238 bytes, 0 skipped\n", 0), 0u) << log;
}

TEST(SimCli, BadCommandLinesAreRefused) {
    for (const char* args : {"", "--listen 70000", "--stdin --width x", "--stdin --status on-fire", "--bogus",
                             "--stdin --lang pcl", "--file"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Shell(kExe + " " + args + " </dev/null 2>/dev/null"), 2);
    }
    EXPECT_EQ(Shell(kExe + " --file /nonexistent/capture.bin --out '" + TestDir() + "' 2>/dev/null"), 1);
}
