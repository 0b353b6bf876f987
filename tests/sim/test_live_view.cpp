// The live view of velmora-sim --http: a real browser (headless Chromium)
// sees a job appear without a reload, the page's links serve the job's
// picture and bytes, and hostile requests get errors while printing goes on.

#include <chrono>
#include <thread>

#include "sim_test_util.h"

using namespace simtest;

namespace {

struct HttpAnswer {
    int status = 0;  // 0: no answer
    std::string body;
};

// One request over HTTP/1.0 (the server closes after its answer).
HttpAnswer Http(int port, const std::string &request) {
    Client c(port);
    HttpAnswer answer;
    if (!c.Connected() || !c.Send(S(request))) return answer;
    std::string raw;
    char buf[65536];
    ssize_t got;
    while ((got = recv(c.Fd(), buf, sizeof buf, 0)) > 0) raw.append(buf, static_cast<std::size_t>(got));
    if (std::sscanf(raw.c_str(), "HTTP/1.%*d %d", &answer.status) != 1) return answer;
    const std::size_t head = raw.find("\r\n\r\n");
    if (head != std::string::npos) answer.body = raw.substr(head + 4);
    return answer;
}

HttpAnswer Get(int port, const std::string &path) {
    return Http(port, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

// The path of an absolute link of the page ("http://127.0.0.1:P/job/1/x").
std::string PathOf(const std::string &link) {
    const std::size_t at = link.find('/', link.find("//") + 2);
    return at == std::string::npos ? "/" : link.substr(at);
}

// A receipt with a QR code, which a reader finds again in the screenshot.
Bytes QrReceipt(const std::string &text) {
    return B({0x1B, '@', 0x1D, 'W', 4}) + S("Live view\n") + B({0x1D, 'k', 0x20, 0, 2}) + S(text) + B({0}) +
           B({0x1D, 'V', 0});
}

}  // namespace

TEST(SimLiveView, ABrowserShowsAJobWithoutAReloadAndItsLinksServeIt) {
    if (std::string(VELMORA_CHROMIUM).empty()) GTEST_SKIP() << "chromium is not installed";
    const std::string dir = TestDir();
    // A browser starts slowly on a busy machine: the program may run 5 minutes.
    Listening sim(dir, "--jobs 2 --http 0", 300);
    ASSERT_GT(sim.Port(), 0);
    int view = 0;
    ASSERT_EQ(std::sscanf(sim.Line().c_str(), "live view on http://127.0.0.1:%d/", &view), 1);
    const Bytes job = QrReceipt("https://example.org/live/1");
    const std::string job_file = dir + "/job.bin";
    {
        std::ofstream out(job_file, std::ios::binary);
        out.write(reinterpret_cast<const char *>(job.data()), static_cast<std::streamsize>(job.size()));
    }
    // The browser loads the page, then the job is printed; the page must
    // show it by itself.
    std::string links;
    const std::string shot = dir + "/screenshot.png";
    const int rc = Shell("timeout 240 '" + std::string(VELMORA_SYSTEM_PYTHON) + "' '" + VELMORA_LIVE_VIEW_BROWSER +
                             "' '" + VELMORA_CHROMIUM + "' http://127.0.0.1:" + std::to_string(view) + "/ " +
                             std::to_string(sim.Port()) + " '" + job_file + "' '" + shot + "'",
                         &links);
    ASSERT_EQ(rc, 0) << links;
    EXPECT_EQ(sim.Line(), dir + "/receipt-0001.png");
    // The screenshot shows the receipt: its QR code reads back from it.
    const auto found = Scan(shot);
    EXPECT_NE(std::find(found.begin(), found.end(), "QR-Code:https://example.org/live/1"), found.end());
    // The links of the page serve the picture written, the bytes sent and the log.
    std::vector<std::string> paths;
    std::istringstream lines(links);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("link ", 0) == 0) paths.push_back(PathOf(l.substr(5)));
    const std::vector<std::string> want = {"/job/1/bytes.bin", "/job/1/log.txt", "/job/1/page-1.png"};
    EXPECT_EQ(paths, want) << links;
    const HttpAnswer png = Get(view, "/job/1/page-1.png");
    EXPECT_EQ(png.status, 200);
    EXPECT_EQ(png.body, ReadFile(dir + "/receipt-0001.png"));
    const HttpAnswer bytes = Get(view, "/job/1/bytes.bin");
    EXPECT_EQ(bytes.status, 200);
    EXPECT_EQ(bytes.body, std::string(job.begin(), job.end()));
    const HttpAnswer log = Get(view, "/job/1/log.txt");
    EXPECT_NE(log.body.find("QR code"), std::string::npos) << log.body;
    EXPECT_NE(ReadFile(dir + "/job-0001.log").find(log.body), std::string::npos) << log.body;
    // The program ends after its second job.
    Client last(sim.Port());
    ASSERT_TRUE(last.Send(S("end\n")));
    last.Close();
    EXPECT_EQ(sim.Rest(), dir + "/receipt-0002.png\n");
}

TEST(SimLiveView, HostileRequestsGetErrorsAndPrintingGoesOn) {
    const std::string dir = TestDir();
    Listening sim(dir, "--jobs 4 --http 0 --http-jobs 2");
    ASSERT_GT(sim.Port(), 0);
    int view = 0;
    ASSERT_EQ(std::sscanf(sim.Line().c_str(), "live view on http://127.0.0.1:%d/", &view), 1);
    const struct {
        const char *name;
        std::string request;
        int status;
    } cases[] = {
        {"unknown path", "GET /etc/passwd HTTP/1.0\r\n\r\n", 404},
        {"path outside", "GET /../../etc/passwd HTTP/1.0\r\n\r\n", 404},
        {"no such job", "GET /job/999999999999/bytes.bin HTTP/1.0\r\n\r\n", 404},
        {"no such picture", "GET /job/1/page-0.png HTTP/1.0\r\n\r\n", 404},
        {"long URL", "GET /" + std::string(100000, 'a') + " HTTP/1.0\r\n\r\n", 414},
        {"POST", "POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello", 405},
        {"the page", "GET / HTTP/1.0\r\n\r\n", 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Http(view, c.request).status, c.status);
    }
    // Many connections that send nothing: the view refuses those beyond
    // its limit; printing is not held up.
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        // Connected without waiting: those beyond the queue stay pending.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(view));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        idle.push_back(fd);
    }
    {
        Client printer(sim.Port());
        ASSERT_TRUE(printer.Send(S("printed while the view is flooded\n")));
        printer.Close();
        EXPECT_EQ(printer.ReadByte(), -1);
    }
    EXPECT_EQ(sim.Line(), dir + "/receipt-0001.png");
    for (int fd : idle) close(fd);
    // The view serves again once they are gone; it keeps the last 2 jobs.
    for (int job = 2; job <= 3; ++job) {
        Client printer(sim.Port());
        ASSERT_TRUE(printer.Send(S("job " + std::to_string(job) + "\n")));
        printer.Close();
        EXPECT_EQ(printer.ReadByte(), -1);
        EXPECT_EQ(sim.Line(), dir + "/receipt-000" + std::to_string(job) + ".png");
    }
    HttpAnswer list;
    for (int tries = 0; tries < 100 && list.status != 200; ++tries) {
        list = Get(view, "/jobs.json");
        if (list.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(list.status, 200);
    EXPECT_NE(list.body.find("{\"number\":3,"), std::string::npos) << list.body;
    EXPECT_NE(list.body.find("{\"number\":2,"), std::string::npos) << list.body;
    EXPECT_EQ(list.body.find("{\"number\":1,"), std::string::npos) << list.body;
    EXPECT_LT(list.body.find("{\"number\":3,"), list.body.find("{\"number\":2,")) << "newest first";
    EXPECT_EQ(Get(view, "/job/1/bytes.bin").status, 404);
    Client last(sim.Port());
    ASSERT_TRUE(last.Send(S("job 4\n")));
    last.Close();
    EXPECT_EQ(sim.Rest(), dir + "/receipt-0004.png\n");
}
