// Shared helpers of the virtual printer's tests: byte building, running a
// job in process, pictures, and reading symbols back with zbarimg.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "sim/bitmap.h"
#include "sim/fonts.h"
#include "sim/job.h"
#include "sim/output.h"
#include "sim/printer.h"

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using velmora::sim::Bitmap;

inline Bytes B(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}
inline Bytes S(const std::string &s) { return Bytes(s.begin(), s.end()); }
inline Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// A label command line as the library sends it: text, LF, CR.
inline Bytes L(const std::string &line) { return S(line + "\n\r"); }

// The demonstration program's label with its default values.
inline Bytes DemoLabel() {
    return L("SIZE 40mm,30mm") + L("GAP 2mm,0mm") + L("CLS") + L("SPEED 3.0") + L("DENSITY 12") + L("DIRECTION 1") +
           L("BAR 0,130,320,5") + L("BOX 170,0,320,50,5") + L("TEXT 180,10,\"1\",0,3,3,\"54321\"") +
           L("BARCODE 50,140,\"EAN13\",60,1,0,2,4,\"123456789012\"") + L("QRCODE 10,0,L,6,A,0,M1,S0,\"123456789\"") +
           L("PRINT 1,1");
}

// GS ( k with its two length bytes.
inline Bytes Gs2d(int cn, int fn, const Bytes &rest) {
    const std::size_t len = 2 + rest.size();
    return B({0x1D, '(', 'k', static_cast<int>(len & 0xFF), static_cast<int>(len >> 8), cn, fn}) + rest;
}

// Settings of a printer that follows the common receipt command set.
inline velmora::sim::Settings Common() {
    velmora::sim::Settings s;
    s.profile = velmora::sim::Profile::Common;
    return s;
}

inline velmora::sim::Fonts &SharedFonts() {
    static velmora::sim::Fonts fonts(velmora::sim::DefaultFontFiles());
    return fonts;
}

// Runs one job on a fresh printer (or on `printer`), fed in pieces of
// `piece` bytes (0: all at once).
inline velmora::sim::JobOutput RunJobOn(velmora::sim::Printer &printer, const Bytes &job, std::size_t piece = 0) {
    velmora::sim::Job j(printer);
    if (piece == 0) piece = job.size() ? job.size() : 1;
    for (std::size_t at = 0; at < job.size(); at += piece) j.Feed(job.data() + at, std::min(piece, job.size() - at));
    j.Finish();
    return std::move(j.Output());
}

inline velmora::sim::JobOutput RunJob(const Bytes &job, velmora::sim::Settings settings = {}, std::size_t piece = 0) {
    velmora::sim::Printer printer(settings, SharedFonts());
    return RunJobOn(printer, job, piece);
}

// The one picture a job printed (fails the test when there is not exactly one).
inline Bitmap OnlyPage(const velmora::sim::JobOutput &out) {
    EXPECT_EQ(out.pages.size(), 1u);
    return out.pages.empty() ? Bitmap() : out.pages[0].image;
}

inline std::size_t Skipped(const velmora::sim::JobOutput &out) { return out.skipped; }

inline std::string LogText(const velmora::sim::JobOutput &out) {
    std::string s;
    for (const std::string &l : out.log) s += l + "\n";
    return s;
}

// A picture of random dots (the already thresholded picture).
inline Bitmap Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Set(x, y, (rng() & 1) != 0);
    return b;
}

// Dots of `region` of `paper` that differ from `expected` placed at (x, y).
inline long long Differences(const Bitmap &paper, const Bitmap &expected, int x, int y) {
    long long diff = 0;
    for (int r = 0; r < expected.Height(); ++r)
        for (int c = 0; c < expected.Width(); ++c) diff += paper.Get(x + c, y + r) != expected.Get(c, r);
    return diff;
}

// Black dots of `paper` outside the rectangle [x, x+w) x [y, y+h).
inline long long InkOutside(const Bitmap &paper, int x, int y, int w, int h) {
    long long ink = 0;
    for (int r = 0; r < paper.Height(); ++r)
        for (int c = 0; c < paper.Width(); ++c)
            if (paper.Get(c, r) && !(c >= x && c < x + w && r >= y && r < y + h)) ++ink;
    return ink;
}

inline long long InkIn(const Bitmap &paper, int x, int y, int w, int h) {
    long long ink = 0;
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) ink += paper.Get(c, r);
    return ink;
}

struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
    bool Empty() const { return x1 < x0; }
};
inline Box InkBox(const Bitmap &b) {
    Box box{b.Width(), b.Height(), -1, -1};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Get(x, y)) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
    return box;
}

// A fresh directory for one test's files.
inline std::string TestDir() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = std::string(SIM_TEST_DIR) + "/" + info->test_suite_name() + "." + info->name();
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
}

// Output of a shell command (stdout only) and its exit status.
inline int Shell(const std::string &cmd, std::string *out = nullptr) {
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Symbols zbarimg reads from a PNG, as "TYPE:data" lines.
inline std::vector<std::string> Scan(const std::string &png) {
    std::string out;
    Shell(std::string("'") + VELMORA_ZBARIMG + "' -q '" + png + "' 2>/dev/null", &out);
    std::vector<std::string> found;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        if (nl > at) found.push_back(out.substr(at, nl - at));
        at = nl + 1;
    }
    return found;
}

// Symbols zxing-cpp reads from a PNG ("FORMAT:text"); sets `missing`
// when the reader is not installed.
inline std::vector<std::string> ZxingScan(const std::string &png, bool *missing) {
    std::string out;
    const int rc =
        Shell(std::string("'") + VELMORA_SYSTEM_PYTHON + "' '" + VELMORA_ZXING_READ + "' '" + png + "'", &out);
    *missing = rc == 3;
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        if (nl > at) found.push_back(out.substr(at, nl - at));
        at = nl + 1;
    }
    return found;
}

// A TCP connection to a loopback port (reads wait at most 10 s).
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
        connected_ = connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    ~Client() { close(fd_); }
    bool Connected() const { return connected_; }
    bool Send(const Bytes &b) { return send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size()); }
    int ReadByte() {
        std::uint8_t b;
        return recv(fd_, &b, 1, 0) == 1 ? b : -1;
    }
    void Close() { shutdown(fd_, SHUT_WR); }
    int Fd() const { return fd_; }

private:
    int fd_;
    bool connected_ = false;
};

// The program listening on a free port; `timeout` ends it whatever
// happens to the test.
class Listening {
public:
    Listening(const std::string &dir, const std::string &options, int seconds = 60) {
        sim_ = popen(("timeout " + std::to_string(seconds) + " " + std::string(VELMORA_SIM_EXE) +
                      " --listen 0 --out '" + dir + "' " + options)
                         .c_str(),
                     "r");
        char line[512];
        if (sim_ && fgets(line, sizeof line, sim_)) std::sscanf(line, "listening on 127.0.0.1:%d", &port_);
    }
    ~Listening() {
        if (sim_) pclose(sim_);
    }
    int Port() const { return port_; }
    // The next line it prints (without its line end); empty at its end.
    std::string Line() {
        char line[512];
        if (!sim_ || !fgets(line, sizeof line, sim_)) return std::string();
        std::string l = line;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        return l;
    }
    // Waits for the program to end; what it printed after the first line.
    std::string Rest() {
        std::string rest;
        char line[512];
        while (sim_ && fgets(line, sizeof line, sim_)) rest += line;
        return rest;
    }

private:
    FILE *sim_ = nullptr;
    int port_ = 0;
};

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the job's pictures into a fresh test directory; returns the paths.
inline std::vector<std::string> WritePictures(const velmora::sim::JobOutput &out, int max_labels = 100) {
    velmora::sim::OutputDir dir(TestDir(), max_labels);
    EXPECT_TRUE(dir.Prepare(nullptr));
    return dir.Write(1, out).pngs;
}

}  // namespace simtest
