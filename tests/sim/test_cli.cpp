// The velmora-sim program: TCP jobs with live status answers, capture
// files, standard input, and its command line.
#include "sim_test_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fstream>
#include <sstream>

#include "sim/png_io.h"

using namespace simtest;

namespace {

// The simulator is run here as a separate process and judged by its exit status, the picture paths
// it prints, the files it leaves and its replies over TCP. Server tests read the chosen port from
// its first output line, connect clients one job at a time or in a burst, then read its output to
// the end. That read returns because --jobs limits how many connections are served. Jobs are
// numbered in the order they are handled, and file names carry that number, so the expected paths
// also check the order.
bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The stream is closed on return, so a program started next finds the whole file.
void WriteFile(const std::string &path, const Bytes &b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace

TEST(SimCli, TcpJobsGetLiveStatusAnswersAndBecomePictures) {
    const std::string dir = TestDir();
    // Port 0 lets the system choose a free port, which avoids clashes between tests running side
    // by side; the number comes back in the first line.
    FILE *sim = popen(
        (std::string(VELMORA_SIM_EXE) + " --listen 0 --jobs 3 --status paper-out --out '" + dir + "'").c_str(), "r");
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
        // Reading the reply before sending more shows that it is given during the job. The server
        // runs with --status paper-out, which ESC v answers with 0C and the label query below with
        // 04.
        EXPECT_EQ(c.ReadByte(), 0x0C);
        ASSERT_TRUE(c.Send(S("Hello\n")));
        // Only the sending side is shut down, so the printer sees the end of the job while the
        // client can still read.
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
        // Nothing here is printable, so job 3 leaves a log but no picture. The log lines start
        // with the byte offset: 1B 7F at 0, 1D 99 at 2 and the lone 00 at 4.
        ASSERT_TRUE(c.Send(B({0x1B, 0x7F, 0x1D, 0x99, 0x00})));
        c.Close();
        EXPECT_EQ(c.ReadByte(), -1);
    }
    std::string rest;
    while (fgets(line, sizeof line, sim)) rest += line;
    EXPECT_EQ(pclose(sim), 0);
    EXPECT_EQ(rest, dir + "/receipt-0001.png\n" + dir + "/label-0002-1.png\n");
    auto found = Scan(dir + "/label-0002-1.png");
    // Sorting makes the check independent of the order in which zbarimg reports the symbols. The
    // label holds 12 EAN digits, and the 8 read at the end is the check digit.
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
    // Each --file is a job of its own, numbered in command line order, so the label is 0001 and
    // the receipt 0002.
    ASSERT_EQ(Shell(std::string(VELMORA_SIM_EXE) + " --file '" + dir + "/label.bin' --file '" + dir +
                        "/receipt.bin' --out '" + dir + "/a'",
                    &out),
              0);
    EXPECT_EQ(out, dir + "/a/label-0001-1.png\n" + dir + "/a/receipt-0002.png\n");
    ASSERT_EQ(
        Shell(std::string(VELMORA_SIM_EXE) + " --stdin --width 384 --out '" + dir + "/b' < '" + dir + "/receipt.bin'",
              &out),
        0);
    EXPECT_EQ(out, dir + "/b/receipt-0001.png\n");

    // The PNG holds exactly the dots the printer drew.
    Bitmap png;
    ASSERT_TRUE(velmora::sim::ReadPng(dir + "/a/label-0001-1.png", png));
    // The same bytes are drawn in process with default Settings, so this also ties the program's
    // defaults to those.
    EXPECT_EQ(png.Dots(), OnlyPage(RunJob(DemoLabel())).Dots());
    ASSERT_TRUE(velmora::sim::ReadPng(dir + "/b/receipt-0001.png", png));
    EXPECT_EQ(png.Width(), 384);
    EXPECT_EQ(png.Height(), 30);
    const std::string log = ReadFile(dir + "/a/job-0001.log");
    // rfind from position 0 tests for a prefix. 238 is the length of DemoLabel's twelve lines with
    // LF and CR, so a change to that label changes this number.
    EXPECT_EQ(log.rfind("# job 1: tspl, 238 bytes, 0 skipped\n", 0), 0u) << log;
}

TEST(SimCli, TheProfileAndTablesAreNamedAndACutStartsANewPicture) {
    const std::string dir = TestDir();
    // GS V 0 after each receipt; Big5 text on with --double-byte.
    WriteFile(dir + "/cut.bin", S("one\n") + B({0x1D, 'V', 0}) + B({0xA4, 0xA4}) + S("\n") + B({0x1D, 'V', 0}));
    std::string out;
    ASSERT_EQ(Shell(std::string(VELMORA_SIM_EXE) + " --profile common --double-byte big5 --file '" + dir +
                        "/cut.bin' --out '" + dir + "'",
                    &out),
              0);
    // The first picture of a receipt has no suffix and the second gets -2. The final cut has
    // nothing after it and adds no third picture.
    EXPECT_EQ(out, dir + "/receipt-0001.png\n" + dir + "/receipt-0001-2.png\n");
    const std::string log = ReadFile(dir + "/job-0001.log");
    EXPECT_NE(log.find("\n# commands: common; characters: CP437, double-byte BIG5 on\n"), std::string::npos) << log;
    // Without --profile the log names "own". A separate directory keeps this run's job-0001.log
    // apart from the first one.
    ASSERT_EQ(Shell(std::string(VELMORA_SIM_EXE) + " --file '" + dir + "/cut.bin' --out '" + dir + "/own'", &out), 0);
    EXPECT_NE(ReadFile(dir + "/own/job-0001.log").find("\n# commands: own;"), std::string::npos);
}

TEST(SimCli, BadCommandLinesAreRefused) {
    for (const char *args :
         {"", "--listen 70000", "--stdin --width x", "--stdin --status on-fire", "--bogus", "--stdin --lang pcl",
          "--file", "--listen 0 --job-timeout soon", "--listen 0 --idle-timeout -1", "--stdin --max-pictures 0",
          "--stdin --profile other", "--stdin --profile", "--stdin --double-byte sjis"}) {
        SCOPED_TRACE(args);
        // Standard input is empty so that a --stdin case accepted by mistake ends at once and does
        // not wait for the terminal.
        EXPECT_EQ(Shell(std::string(VELMORA_SIM_EXE) + " " + args + " </dev/null 2>/dev/null"), 2);
    }
    // This command line is well formed but its capture cannot be read, which gives status 1, not
    // the 2 of a usage error.
    EXPECT_EQ(
        Shell(std::string(VELMORA_SIM_EXE) + " --file /nonexistent/capture.bin --out '" + TestDir() + "' 2>/dev/null"),
        1);
}

TEST(SimServer, PagesAreWrittenAsTheyArePrintedWhileTheJobGoesOn) {
    const std::string dir = TestDir();
    Listening sim(dir, "--jobs 1");
    ASSERT_GT(sim.Port(), 0);
    Client c(sim.Port());
    // The connection stays open after PRINT, so the picture cannot be owed to the end of the job.
    ASSERT_TRUE(c.Send(L("SIZE 40 mm,30 mm") + L("CLS") + L("BAR 0,0,50,50") + L("PRINT 1")));
    bool written = false;
    // Up to 500 waits of 20 ms, about 10 s.
    for (int i = 0; i < 500 && !written; ++i) {
        written = Exists(dir + "/label-0001-1.png");
        if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(written) << "the label is written while the connection is still open";
    c.Close();
    EXPECT_EQ(c.ReadByte(), -1);
    // The path is listed once: ending the job does not write the label again.
    EXPECT_EQ(sim.Rest(), dir + "/label-0001-1.png\n");
}

TEST(SimServer, AHostThatDoesNotTakeItsAnswersIsDropped) {
    const std::string dir = TestDir();
    Listening sim(dir, "--jobs 2");
    ASSERT_GT(sim.Port(), 0);
    {
        // Status requests by the megabyte, no answer ever read.
        Client c(sim.Port());
        // Without a send time-out a blocked send could hang the test, as the 60 s limit is checked
        // only between sends.
        timeval tv{10, 0};
        ASSERT_EQ(setsockopt(c.Fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv), 0);
        Bytes requests;
        // 32768 requests of 2 bytes make 64 KiB a send. The unread answers fill the socket buffers
        // until the printer can no longer write.
        for (int i = 0; i < 32768; ++i) requests.insert(requests.end(), {0x1B, 0x76});
        // A send that waits out its 10 s (a busy machine slows the printer
        // down) is tried again, within 1024 sends and 60 s in all.
        int error = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int sent = 0; sent < 1024 && (error == 0 || error == EAGAIN || error == EWOULDBLOCK) &&
                           std::chrono::steady_clock::now() < until;
             ++sent)
            error = send(c.Fd(), requests.data(), requests.size(), MSG_NOSIGNAL) < 0 ? errno : 0;
        // MSG_NOSIGNAL turns a send on the dropped connection into EPIPE, where SIGPIPE would end
        // the test program.
        EXPECT_TRUE(error == ECONNRESET || error == EPIPE) << "send: " << std::strerror(error);
    }
    {
        // The printer has gone on to the next job.
        Client c(sim.Port());
        ASSERT_TRUE(c.Send(S("Hello\n")));
        c.Close();
        EXPECT_EQ(c.ReadByte(), -1);
    }
    // The dropped job printed nothing but used up number 1.
    EXPECT_EQ(sim.Rest(), dir + "/receipt-0002.png\n");
    EXPECT_NE(ReadFile(dir + "/job-0001.log").find("did not take the printer's answers"), std::string::npos);
}

TEST(SimServer, AJobEndsAtItsDeadlineHoweverSlowlyItsBytesCome) {
    const std::string dir = TestDir();
    Listening sim(dir, "--jobs 1 --job-timeout 0.5 --idle-timeout 5");
    ASSERT_GT(sim.Port(), 0);
    Client c(sim.Port());
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        // A byte every 50 ms, well within the idle time-out.
        ended = !c.Send(S("x"));
        std::uint8_t b;
        // A read that does not wait notices the close: 0 is an orderly end, and an error other
        // than "no data yet" is a broken connection. A send alone may still succeed just after the
        // peer has closed.
        const ssize_t r = recv(c.Fd(), &b, 1, MSG_DONTWAIT);
        ended = ended || r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(ended) << "the printer still holds the connection after 10 s";
    // What arrived before the deadline is still printed.
    EXPECT_EQ(sim.Rest(), dir + "/receipt-0001.png\n");
    EXPECT_NE(ReadFile(dir + "/job-0001.log").find("# the job had the printer for 500 ms: job ended"),
              std::string::npos);
}

TEST(SimServer, NoJobIsLostInABurstBehindASlowJob) {
    const int burst = 200;
    const std::string dir = TestDir();
    // The idle time-out of 20 s outlasts the 10 s allowed for the burst, so the silent slow job
    // keeps the printer meanwhile.
    Listening sim(dir, "--jobs " + std::to_string(burst + 1) + " --idle-timeout 20");
    ASSERT_GT(sim.Port(), 0);
    Client slow(sim.Port());
    ASSERT_TRUE(slow.Send(S("slow job\n")));
    // Every sender connects at once and sends its job while the slow job
    // holds the printer.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(sim.Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> fds;
    for (int i = 0; i < burst; ++i) {
        // Non-blocking sockets let all the connects start without waiting for each other; POLLOUT
        // later tells that one has finished.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        fds.push_back(fd);
    }
    int sent = 0;
    std::vector<bool> done(burst, false);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sent < burst && std::chrono::steady_clock::now() < until) {
        std::vector<pollfd> p;
        for (int i = 0; i < burst; ++i)
            if (!done[i]) p.push_back({fds[i], POLLOUT, 0});
        // The 100 ms limit brings the loop back to its deadline check even when no socket is
        // ready.
        poll(p.data(), p.size(), 100);
        for (const pollfd &q : p) {
            if (!(q.revents & POLLOUT)) continue;
            const int i = static_cast<int>(std::find(fds.begin(), fds.end(), q.fd) - fds.begin());
            const std::string job = "job " + std::to_string(i) + "\n";
            // Each sender gets one attempt. A failed or short send is not repeated and leaves sent
            // below burst.
            done[i] = true;
            sent += send(q.fd, job.data(), job.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(job.size());
        }
    }
    // Closing ends each job, and bytes already queued are still delivered. Only after this does
    // slow.Close() free the printer.
    for (int fd : fds) close(fd);
    EXPECT_EQ(sent, burst);
    slow.Close();
    const std::string rest = sim.Rest();
    // One path per job, so both a lost job and a doubled picture change the count.
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), burst + 1) << rest;
    // Job 1 is the slow one, so the burst has numbers 2 to 201. Which sender got which number is
    // left open.
    for (int job = 2; job <= burst + 1; ++job) {
        char name[32];
        std::snprintf(name, sizeof name, "/receipt-%04d.png", job);
        EXPECT_NE(rest.find(dir + name), std::string::npos) << name;
    }
}
