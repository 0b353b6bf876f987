// Print queues of libvelmora.so against a real CUPS scheduler that this
// program starts on loopback: its own configuration in a temporary
// directory (no browsing, no sharing, file devices allowed), queues whose
// device is a file.  A file device is rewritten from its start by every
// job, so each job's bytes are checked before the next job starts.  The
// scheduler is stopped and the directory removed at the end, also when a
// test fails; should this program die, the scheduler gets SIGTERM with it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../cases/queue.h"

namespace fs = std::filesystem;
using cases::Bytes;

namespace {

constexpr auto kStartBound = std::chrono::seconds(30);  // for the scheduler to listen
constexpr auto kJobBound = std::chrono::seconds(60);    // for a job to reach its file

// A pass-through driver: raw documents go to the device through the
// scheduler's own copying filter.  (A queue without a driver reaches a
// file device with nothing on this CUPS: no program is run for the job.)
const char kPassThroughDriver[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VELMORA.PPD"
*Manufacturer: "Velmora"
*Product: "(Velmora test queue)"
*ModelName: "Velmora test queue"
*ShortNickName: "Velmora test queue"
*NickName: "Velmora test queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/vnd.cups-raw 0 gziptoany"
*OpenUI *PageSize: PickOne
*DefaultPageSize: Roll
*PageSize Roll: "<</PageSize[226 800]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: Roll
*ImageableArea Roll: "0 0 226 800"
*DefaultPaperDimension: Roll
*PaperDimension Roll: "226 800"
)ppd";

int FreeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
                    getsockname(s, reinterpret_cast<sockaddr *>(&a), &length) == 0;
    if (s >= 0) close(s);
    return ok ? ntohs(a.sin_port) : -1;
}

bool Listening(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = s >= 0 && connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (s >= 0) close(s);
    return ok;
}

std::string ReadText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Bytes ReadBytes(const fs::path &path) {
    const std::string text = ReadText(path);
    return Bytes(text.begin(), text.end());
}

void WriteText(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Runs a program (output to `log`) and returns its exit status, or -1.
int Run(const std::vector<std::string> &args, const fs::path &log) {
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The scheduler, its directory and its queues.
class Cups : public ::testing::Environment {
public:
    static Cups *the;
    int port = -1;
    fs::path dir;
    pid_t daemon = -1;
    std::string failure;  // why the scheduler is not there

    fs::path Device(const std::string &queue) const { return dir / "out" / (queue + ".bin"); }
    std::string Server() const { return "127.0.0.1:" + std::to_string(port); }

    // Runs a CUPS command against this scheduler: true when it succeeded.
    bool Command(std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"-h", Server()});
        return Run(args, dir / "commands.log") == 0;
    }
    bool AddQueue(const std::string &name) {
        return Command({"lpadmin", "-p", name, "-v", "file://" + Device(name).string(), "-P",
                        (dir / "velmora.ppd").string(), "-E"});
    }

    // Starts the scheduler and waits (bounded) until it listens; false
    // (with the reason in `failure`) when it does not.
    bool StartDaemon() {
        const pid_t parent = getpid();
        daemon = fork();
        if (daemon == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            const int out = open((dir / "log" / "cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            execlp("cupsd", "cupsd", "-f", "-c", (dir / "cupsd.conf").c_str(), "-s", (dir / "cups-files.conf").c_str(),
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + kStartBound;
        while (!Listening(port)) {
            int status = 0;
            if (daemon < 0 || waitpid(daemon, &status, WNOHANG) == daemon) {
                daemon = -1;
                failure =
                    "cupsd did not start: " + ReadText(dir / "log" / "cupsd.out") + ReadText(dir / "log" / "error_log");
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                failure = "cupsd did not listen within the bound: " + ReadText(dir / "log" / "error_log");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // Stops the scheduler (SIGTERM, then SIGKILL after a bound).
    void StopDaemon() {
        if (daemon <= 0) return;
        kill(daemon, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(daemon, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(daemon, SIGKILL);
                waitpid(daemon, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        daemon = -1;
    }

    void SetUp() override {
        char pattern[] = "/tmp/velmora-cups-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            failure = "cannot make a temporary directory";
            return;
        }
        dir = pattern;
        chmod(dir.c_str(), 0755);  // the scheduler's programs run as another user
        for (const char *sub : {"spool", "tmp", "state", "cache", "log", "out"}) fs::create_directory(dir / sub);
        chmod((dir / "out").c_str(), 0777);
        port = FreeLoopbackPort();
        WriteText(dir / "cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port) +
                                          "\nBrowsing No\nBrowseLocalProtocols none\nDefaultShared No\n"
                                          "WebInterface No\nLogLevel info\n"
                                          "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                          "</Policy>\n");
        const std::string d = dir.string();
        WriteText(dir / "cups-files.conf", "ServerRoot " + d + "\nRequestRoot " + d + "/spool\nTempDir " + d +
                                               "/tmp\nStateDir " + d + "/state\nCacheDir " + d + "/cache\nErrorLog " +
                                               d + "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                                               "/log/page_log\nPrintcap " + d + "/printcap\nFileDevice Yes\n");
        WriteText(dir / "velmora.ppd", kPassThroughDriver);
        setenv("CUPS_SERVER", Server().c_str(), 1);  // before any CUPS call of this process

        if (!StartDaemon()) return;
        const bool queues = AddQueue("velmora-test") && AddQueue("velmora-disabled") && AddQueue("velmora-rejecting") &&
                            Command({"cupsdisable", "velmora-disabled"}) &&
                            Command({"cupsreject", "velmora-rejecting"});
        if (!queues) failure = "cannot set up the queues: " + ReadText(dir / "commands.log");
    }

    void TearDown() override {
        StopDaemon();
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
};

Cups *Cups::the = nullptr;

const auto *const kRegistered = ::testing::AddGlobalTestEnvironment(Cups::the = new Cups);

class CupsQueue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Cups::the->failure.empty()) << Cups::the->failure; }
};

// Waits (bounded) for the device file to hold exactly `want`; what it held.
Bytes WaitForDevice(const fs::path &device, const Bytes &want) {
    const auto deadline = std::chrono::steady_clock::now() + kJobBound;
    Bytes got;
    while (std::chrono::steady_clock::now() < deadline) {
        got = ReadBytes(device);
        if (got == want) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return got;
}

}  // namespace

TEST_F(CupsQueue, SeveralJobsThroughOneHandle) {
    const fs::path device = Cups::the->Device("velmora-test");
    const int h = uniOpenPrinterQueue("velmora-test");
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniEndPrintJob(h), 0);  // nothing written yet
    const auto &jobs = cases::QueueJobs();
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        for (const cases::QueueCall &c : jobs[j]) EXPECT_EQ(c.call(h), c.result) << c.what;
        if (j + 1 < jobs.size()) {
            EXPECT_EQ(uniEndPrintJob(h), 1) << "job " << j + 1;
        } else {
            EXPECT_EQ(uniClose(h), 1);  // ends the last job
        }
        EXPECT_EQ(WaitForDevice(device, cases::JobBytes(jobs[j])), cases::JobBytes(jobs[j])) << "job " << j + 1;
    }
    EXPECT_EQ(uniEndPrintJob(h), VELMORA_ERR_NOT_CONNECTED);  // closed
    EXPECT_EQ(uniWrite(h, "x", 1), VELMORA_ERR_NOT_CONNECTED);
}

// The printer list shows each queue of the server as a queue line, and a
// listed name opens that queue.
TEST_F(CupsQueue, ListedQueuesAreTheServersAndOpen) {
    const int needed = uniListPrinters(nullptr, 0);
    ASSERT_GT(needed, 0);
    std::vector<char> text(static_cast<std::size_t>(needed) + 256);  // room for a port plugged in meanwhile
    ASSERT_LE(uniListPrinters(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
    const std::string list(text.data());
    for (const char *queue : {"velmora-test", "velmora-disabled", "velmora-rejecting"})
        EXPECT_NE(list.find(std::string("queue\t") + queue + "\n"), std::string::npos) << queue << " in\n" << list;
    EXPECT_EQ(list.rfind("queue\t", 0), 0u) << "queues come first:\n" << list;

    const int h = uniOpenPrinterQueue("velmora-test");
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniWrite(h, "listed\n", 7), 1);
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(WaitForDevice(Cups::the->Device("velmora-test"), cases::B("listed\n")), cases::B("listed\n"));
}

// A write the server refuses (the queue stopped taking jobs after the
// open) fails and leaves no job open; once the queue takes jobs again the
// same handle prints the next one.
TEST_F(CupsQueue, RefusedWriteLeavesTheHandleUsable) {
    Cups &cups = *Cups::the;
    const fs::path device = cups.Device("velmora-test");
    const int h = uniOpenPrinterQueue("velmora-test");
    ASSERT_GE(h, 0);
    ASSERT_TRUE(cups.Command({"cupsreject", "velmora-test"}));
    EXPECT_EQ(PrintWithLF(h), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniEndPrintJob(h), 0);  // nothing half-open
    ASSERT_TRUE(cups.Command({"cupsaccept", "velmora-test"}));
    EXPECT_EQ(uniWrite(h, "after\n", 6), 1);
    EXPECT_EQ(uniEndPrintJob(h), 1);
    EXPECT_EQ(WaitForDevice(device, cases::B("after\n")), cases::B("after\n"));
    EXPECT_EQ(uniClose(h), 1);
}

TEST_F(CupsQueue, NamesNoQueueHasAndUnknownQueues) {
    for (const cases::QueueName &c : cases::QueueNames())
        EXPECT_EQ(uniOpenPrinterQueue(c.Pointer()), c.refused ? VELMORA_ERR_ARGUMENT : VELMORA_ERR_NOT_CONNECTED)
            << c.what;
    EXPECT_EQ(uniOpenPrinterQueue("velmora-unknown"), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniOpenPrinterQueue("../admin"), VELMORA_ERR_NOT_CONNECTED);
}

TEST_F(CupsQueue, QueuesThatCannotPrintAreNotOpened) {
    EXPECT_EQ(uniOpenPrinterQueue("velmora-disabled"), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniOpenPrinterQueue("velmora-rejecting"), VELMORA_ERR_NOT_CONNECTED);
}

// With no scheduler at the configured address the open fails soon.  libcups
// keeps the server per thread, so the open runs on a thread of its own.
TEST_F(CupsQueue, NoServerFailsWithinABound) {
    const int deadPort = FreeLoopbackPort();
    ASSERT_GT(deadPort, 0);
    setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(deadPort)).c_str(), 1);
    int result = 0;
    const auto start = std::chrono::steady_clock::now();
    std::thread([&] { result = uniOpenPrinterQueue("velmora-test"); }).join();
    const auto took = std::chrono::steady_clock::now() - start;
    setenv("CUPS_SERVER", Cups::the->Server().c_str(), 1);
    EXPECT_EQ(result, VELMORA_ERR_NOT_CONNECTED);
    EXPECT_LT(took, std::chrono::seconds(30));  // a generous bound: no hang
}

// Handles on different threads each have a connection of their own.
TEST_F(CupsQueue, HandlesOnThreadsAreIndependent) {
    std::vector<int> results(4, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([i, &results] {
            const int h = uniOpenPrinterQueue("velmora-test");
            results[i] = h < 0 ? h : uniClose(h);
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(results, std::vector<int>(4, 1));
}

// The server going away in the middle of a job fails the write; it never
// ends the program with SIGPIPE, and no job is left open on the handle.
// Last: it stops the scheduler (and starts it again).
TEST_F(CupsQueue, ServerGoneInAJobFailsTheWrite) {
    const int h = uniOpenPrinterQueue("velmora-test");
    ASSERT_GE(h, 0);
    ASSERT_EQ(PrintWithLF(h), 1);  // the job is streaming
    Cups::the->StopDaemon();
    const std::string block(1 << 20, 'x');
    int result = 1;
    for (int i = 0; i < 64 && result == 1; ++i) result = uniWrite(h, block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(result, VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniEndPrintJob(h), 0);  // the failed job was dropped
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_TRUE(Cups::the->StartDaemon()) << Cups::the->failure;
}
