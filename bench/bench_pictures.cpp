// Benchmark of the picture pipeline (run on demand by bench/run_pictures.sh,
// never by the tests), against Pillow doing the same in the same run:
//
//   tone step     Floyd-Steinberg alone on 576 x 432 levels (also the
//                 row-by-row code, and the other three methods for scale),
//                 against Pillow's convert("1")
//   pictures      a 4000 x 3000 photo as JPEG and as PNG to a 576-dot
//                 raster command with Floyd-Steinberg: decode (JPEG reduced
//                 while decoding), scale, tone, compose; against the
//                 fastest of several ways of doing it in Pillow (draft mode,
//                 box filter, grey before or after); with the decoding alone
//                 (timed on its own) for where the time goes
//   peak memory   the growth of the peak resident memory of a fresh process
//                 during one run, the library's and Pillow's
//
// Times are the best and the median of repeated runs; the library's runs
// alternate with Pillow's (a Pillow process serving one run per request),
// so that both see the same load on the machine.  Exit status 0 when the
// targets are met: the tone step 3x Pillow's, the JPEG 1.1x and the PNG
// 1.4x Pillow's fastest way (best and median alike).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mono.h"
#include "picture.h"
#include "picture_decode.h"
#include "picture_tone.h"
#include "timing.h"

namespace pic = velmora::picture;

namespace {

using Clock = std::chrono::steady_clock;

using bench::Time;
using bench::Timing;

// Reads a binary PGM (P5, 8-bit).
bool ReadPgm(const std::string &path, std::vector<std::uint8_t> &levels, int &w, int &h) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int max = 0;
    const bool ok = std::fscanf(f, "P5 %d %d %d", &w, &h, &max) == 3 && max == 255 && std::fgetc(f) != EOF;
    if (ok) {
        levels.resize(static_cast<std::size_t>(w) * h);
        if (std::fread(levels.data(), 1, levels.size(), f) != levels.size()) levels.clear();
    }
    std::fclose(f);
    return ok && !levels.empty();
}

std::vector<std::string> Lines(const std::string &cmd) {
    std::vector<std::string> out;
    std::FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string s(buf);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        out.push_back(s);
    }
    pclose(p);
    return out;
}

// Growth of the peak resident memory of a fresh child process while it
// runs `fn` once, in KiB.
long PeakKib(const std::function<void()> &fn) {
    int fd[2];
    if (pipe(fd) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        fn();
        getrusage(RUSAGE_SELF, &after);
        const long kib = after.ru_maxrss - before.ru_maxrss;
        if (write(fd[1], &kib, sizeof kib) != sizeof kib) _exit(1);
        _exit(0);
    }
    close(fd[1]);
    long kib = -1;
    if (read(fd[0], &kib, sizeof kib) != sizeof kib) kib = -1;
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return kib;
}

// A Pillow process that runs once per request and answers with its time.
class Pillow {
public:
    explicit Pillow(const std::vector<std::string> &args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::vector<char *> argv;
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Pillow() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // One run; its time in ms, or -1.
    double Run() {
        if (!to_ || !from_) return -1;
        std::fputs("run\n", to_);
        std::fflush(to_);
        double ms = -1;
        if (std::fscanf(from_, "%lf", &ms) != 1) return -1;
        return ms;
    }

private:
    pid_t pid_ = -1;
    std::FILE *to_ = nullptr, *from_ = nullptr;
};

// The library's runs (timed here) alternating with Pillow's.
std::pair<Timing, Timing> Alternate(const std::function<void()> &fn, Pillow &pillow, int runs) {
    fn();
    std::vector<double> mine, theirs;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        fn();
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const double p = pillow.Run();
        if (p < 0) break;
        theirs.push_back(p);
    }
    if (theirs.empty()) return {{-1, -1}, {-1, -1}};
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    return {{mine[0], mine[mine.size() / 2]}, {theirs[0], theirs[theirs.size() / 2]}};
}

// Decoding alone: rows handed to a sink that keeps nothing.
struct Drop final : pic::RowSink {
    int Begin(const pic::SourceInfo &) override { return 1; }
    int Rows(const std::uint8_t *, std::ptrdiff_t, int) override { return 1; }
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR PILLOW_SCRIPT\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1], script = argv[2];
    const std::string python = "/usr/bin/python3 '" + script + "' ";
    bool ok = true;

    // ---- The tone step alone ----
    std::vector<std::uint8_t> levels;
    int w = 0, h = 0;
    if (!ReadPgm(dir + "/levels_576x432.pgm", levels, w, h)) {
        std::fprintf(stderr, "missing %s/levels_576x432.pgm\n", dir.c_str());
        return 2;
    }
    std::vector<std::uint8_t> mono(velmora::mono::RowBytes(static_cast<std::size_t>(w)) * h);
    auto tone = [&](pic::Tone t, bool plain) {
        return Time([&] { pic::Dither(t, levels.data(), w, w, h, mono.data(), plain); }, 200, 300);
    };
    const Timing fsPlain = tone(pic::Tone::kFloydSteinberg, true);
    const Timing at = tone(pic::Tone::kAtkinson, false), ord = tone(pic::Tone::kOrdered, false);
    const Timing thr = tone(pic::Tone::kThreshold, false);
    Pillow fsServer({"/usr/bin/python3", script, "serve", "fs", dir + "/levels_576x432.pgm"});
    const auto [fs, pil] = Alternate(
        [&] { pic::Dither(pic::Tone::kFloydSteinberg, levels.data(), w, w, h, mono.data(), false); }, fsServer, 400);
    const double pilBest = pil.best, pilMedian = pil.median;
    std::printf("Tone step, %d x %d levels (ms, best / median)\n", w, h);
    std::printf("  Floyd-Steinberg      %8.4f / %8.4f   row by row %8.4f / %8.4f\n", fs.best, fs.median, fsPlain.best,
                fsPlain.median);
    std::printf("  Atkinson             %8.4f / %8.4f\n", at.best, at.median);
    std::printf("  ordered              %8.4f / %8.4f\n", ord.best, ord.median);
    std::printf("  threshold            %8.4f / %8.4f\n", thr.best, thr.median);
    std::printf("  Pillow convert(\"1\")  %8.4f / %8.4f\n", pilBest, pilMedian);
    const double fsRatio = pilBest / fs.best, fsRatioMedian = pilMedian / fs.median;
    std::printf("  Floyd-Steinberg %.1fx faster than Pillow (medians: %.1fx); row by row %.1fx\n\n", fsRatio,
                fsRatioMedian, pilBest / fsPlain.best);
    if (!(fsRatio >= 3 && fsRatioMedian >= 3)) ok = false;

    // ---- Whole pictures ----
    std::printf("4000 x 3000 photo to a 576-dot raster command, Floyd-Steinberg (ms, best / median)\n");
    std::printf("  %-5s %19s %19s %19s %27s %8s %10s %10s\n", "file", "library", "decoding alone", "Pillow fastest",
                "(its way)", "x faster", "peak+ lib", "Pillow");
    for (const char *name : {"photo_4000x3000.jpg", "photo_4000x3000.png"}) {
        const std::string path = dir + "/" + name;
        pic::Job job;
        job.width = 576;
        job.tone = pic::Tone::kFloydSteinberg;
        job.layout = pic::Layout::kRaster;
        pic::Output first = pic::FromFile(path.c_str(), job);
        if (first.result != 1 || first.width != 576 || first.height != 432) {
            std::printf("  %s: the pipeline gave %d (%d x %d)\n", name, first.result, first.width, first.height);
            ok = false;
            continue;
        }
        const int runs = std::strstr(name, ".png") ? 10 : 30;
        pic::DecodeOptions opt;
        opt.targetWidth = 576;
        const Timing dec = Time(
            [&] {
                Drop drop;
                pic::DecodeFile(path.c_str(), opt, drop);
            },
            runs, 300);
        const long libPeak = PeakKib([&] { pic::FromFile(path.c_str(), job); });

        // Pillow's fastest way (from a few runs of each), then its runs
        // alternating with the library's.
        std::string fastest;
        double quick = 1e30;
        for (const std::string &line : Lines(python + "picture '" + path + "' 576 3")) {
            const std::size_t a = line.find('|');
            if (a == std::string::npos) continue;
            const double best = std::atof(line.c_str() + a + 1);
            if (best < quick) {
                quick = best;
                fastest = line.substr(0, a);
            }
        }
        Pillow server({"/usr/bin/python3", script, "serve", fastest, path, "576"});
        const auto [lib, pil] = Alternate([&] { pic::FromFile(path.c_str(), job); }, server, runs);
        const double pb = pil.best, pm = pil.median;
        long pilPeak = -1;
        for (const std::string &line : Lines(python + "peak '" + fastest + "' '" + path + "' 576"))
            pilPeak = std::atol(line.c_str());
        char libText[32], decText[32], pilText[32];
        std::snprintf(libText, sizeof libText, "%.1f / %.1f", lib.best, lib.median);
        std::snprintf(decText, sizeof decText, "%.1f / %.1f", dec.best, dec.median);
        std::snprintf(pilText, sizeof pilText, "%.1f / %.1f", pb, pm);
        std::printf("  %-5s %19s %19s %19s %27s %7.2fx %7.1f MiB %6.1f MiB\n",
                    std::strstr(name, ".png") ? "PNG" : "JPEG", libText, decText, pilText,
                    ("(" + fastest + ")").c_str(), pb / lib.best, libPeak / 1024.0, pilPeak / 1024.0);
        // JPEG 1.1x Pillow's fastest way, PNG 1.4x (best and median).
        const double target = std::strstr(name, ".png") ? 1.4 : 1.1;
        if (!(pb / lib.best >= target && pm / lib.median >= target)) ok = false;
    }
    std::printf(
        "\nPeak+: growth of a fresh process's peak resident memory during one run.\n"
        "Targets: Floyd-Steinberg 3x Pillow's, the JPEG 1.1x and the PNG 1.4x Pillow's fastest way: %s\n",
        ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
