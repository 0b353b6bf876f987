// Benchmark of the bitmap-to-raster conversion (run on demand by
// bench/run.sh, never by the tests).  For each file it prints, from one run:
//   floor    memcpy of the file's bytes into memory already touched
//   read     for reference: only reading the file, in 1 MiB freads into a
//            buffer already touched (what the system's file read costs)
//   library  the whole raster command from the file (open, read in chunks,
//            convert, allocate, free), with the best kernels and with the
//            SSSE3, SSE2 and scalar ones (best times)
//   naive    a straightforward per-row, per-pixel double conversion
//            (24-bit files only), for scale
//   Pillow   the same read, threshold and packing in Pillow
// and the library's peak heap use beyond the command it returns.
// Times are the best and the median of repeated runs; the floor and the
// library run in alternation.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bmp.h"
#include "images.h"

// ---- Heap accounting: every allocation of the process passes here ----
namespace {
std::size_t g_live = 0, g_peak = 0;
}

void *operator new(std::size_t n) {
    void *p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t *>(p) = n;
    g_live += n;
    g_peak = std::max(g_peak, g_live);
    return static_cast<char *>(p) + 16;
}
void *operator new[](std::size_t n) { return operator new(n); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t n, const std::nothrow_t &t) noexcept { return operator new(n, t); }
void operator delete(void *p) noexcept {
    if (!p) return;
    char *b = static_cast<char *>(p) - 16;
    g_live -= *reinterpret_cast<std::size_t *>(b);
    std::free(b);
}
void operator delete[](void *p) noexcept { operator delete(p); }
void operator delete(void *p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void *p, std::size_t) noexcept { operator delete(p); }

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
    double median, best;
};

// Median and best time in milliseconds of `fn`, run at least `minRuns`
// times and for at least `minMs` milliseconds (after one untimed warm-up
// run).  The best run is the one least disturbed by other work on the
// machine.
Timing Time(const std::function<void()> &fn, int minRuns = 15, double minMs = 300) {
    fn();
    std::vector<double> t;
    double total = 0;
    while (static_cast<int>(t.size()) < minRuns || total < minMs) {
        auto t0 = Clock::now();
        fn();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        t.push_back(ms);
        total += ms;
        if (t.size() >= 1000) break;
    }
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t[0]};
}

// The floor and the library timed in alternation, so that both see the
// same state of the machine.
std::pair<Timing, Timing> TimePair(const std::function<void()> &a, const std::function<void()> &b, int minRuns = 25,
                                   double minMs = 400) {
    a();
    b();
    std::vector<double> ta, tb;
    double total = 0;
    while (static_cast<int>(ta.size()) < minRuns || total < minMs) {
        auto t0 = Clock::now();
        a();
        auto t1 = Clock::now();
        b();
        auto t2 = Clock::now();
        ta.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        tb.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        total += ta.back() + tb.back();
        if (ta.size() >= 2000) break;
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    return {{ta[ta.size() / 2], ta[0]}, {tb[tb.size() / 2], tb[0]}};
}

std::vector<unsigned char> ReadWhole(const std::string &path) {
    std::vector<unsigned char> out;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[1 << 16];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

velmora::images::Command Convert(const std::string &path, const velmora::images::Options &opt) {
    velmora::bmp::FileSource src(path.c_str());
    return velmora::images::Raster(src, opt);
}

// Per row: read it, judge each pixel with the double expression, set bits.
std::vector<unsigned char> Naive(const std::string &path) {
    std::vector<unsigned char> cmd;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return cmd;
    unsigned char h[54];
    if (std::fread(h, 1, 54, f) != 54) {
        std::fclose(f);
        return cmd;
    }
    int w, rows;
    std::memcpy(&w, h + 18, 4);
    std::memcpy(&rows, h + 22, 4);
    const int stride = (w * 24 + 31) / 32 * 4, rb = (w + 7) / 8;
    cmd.assign(8 + static_cast<std::size_t>(rb) * rows, 0);
    const unsigned char head[8] = {0x1D,
                                   0x76,
                                   0x30,
                                   0x00,
                                   static_cast<unsigned char>(rb),
                                   static_cast<unsigned char>(rb >> 8),
                                   static_cast<unsigned char>(rows),
                                   static_cast<unsigned char>(rows >> 8)};
    std::memcpy(cmd.data(), head, 8);
    for (int j = 0; j < rows; ++j) {
        std::vector<unsigned char> row(static_cast<std::size_t>(stride));
        if (std::fread(row.data(), 1, row.size(), f) != row.size()) break;
        unsigned char *out = &cmd[8 + static_cast<std::size_t>(rows - 1 - j) * rb];
        for (int x = 0; x < w; ++x) {
            double level = (0.587 * row[3 * x + 1] + 0.114 * row[3 * x]) + 0.299 * row[3 * x + 2];
            if (static_cast<int>(level) < 128) out[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    }
    std::fclose(f);
    return cmd;
}

double PillowMs(const std::string &script, const std::string &path) {
    std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "' 5";
    std::FILE *p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double s = -1;
    if (std::fscanf(p, "%lf", &s) != 1) s = -1;
    pclose(p);
    return s * 1000;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR PILLOW_SCRIPT [CHUNK_BYTES]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1], pillow = argv[2];
    velmora::images::Options opt;
    if (argc > 3) opt.chunkBytes = static_cast<std::size_t>(std::atol(argv[3]));
    const char *files[] = {"photo_576x20000_24.bmp", "photo_4000x4000_24.bmp", "photo_4000x4000_8.bmp",
                           "photo_4000x4000_1.bmp"};
    const char *isaName[] = {"scalar", "sse2", "ssse3", "avx2"};
    std::printf("kernels: %s (best on this CPU); read chunk %zu bytes\n",
                isaName[static_cast<int>(velmora::mono::BestIsa())], opt.chunkBytes);
    std::printf("times in ms: best of the runs / median; ratios from the best runs (median runs in brackets)\n\n");
    std::printf("%-23s %5s %15s %7s %15s %13s %7s %7s %7s %7s %8s %13s %9s %8s\n", "file", "MB", "floor (memcpy)",
                "read", "library", "x floor", "ssse3", "sse2", "scalar", "naive", "Pillow", "x faster", "peak+",
                "1st call");
    bool ok = true;
    for (const char *name : files) {
        const std::string path = dir + "/" + name;
        std::vector<unsigned char> src = ReadWhole(path);
        if (src.empty()) {
            std::printf("%-23s missing\n", name);
            ok = false;
            continue;
        }
        // The first conversion of the process: fresh memory, pages faulted in.
        auto c0 = Clock::now();
        velmora::images::Command first = Convert(path, opt);
        const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - c0).count();
        if (first.result != 1) {
            std::printf("%-23s conversion failed: %d\n", name, first.result);
            ok = false;
            continue;
        }
        const std::size_t commandBytes = first.size;
        std::vector<unsigned char> expect(first.bytes.get(), first.bytes.get() + first.size);
        first = {};

        std::vector<unsigned char> dst(src.size(), 1);

        // Peak heap during one conversion, beyond the command it returns.
        const std::size_t before = g_live;
        g_peak = g_live;
        velmora::images::Command measured = Convert(path, opt);
        const std::size_t extra = g_peak - before - commandBytes;
        measured = {};

        const auto [floor, lib] = TimePair(
            [&] {
                std::memcpy(dst.data(), src.data(), src.size());
                asm volatile("" : : "r"(dst.data()) : "memory");
            },
            [&] { Convert(path, opt); });
        velmora::images::Options ssse3 = opt, sse2 = opt, scalar = opt;
        ssse3.isa = velmora::mono::Isa::kSsse3;
        sse2.isa = velmora::mono::Isa::kSse2;
        scalar.isa = velmora::mono::Isa::kScalar;
        std::vector<unsigned char> chunk(std::size_t{1} << 20);
        const Timing read = Time(
            [&] {
                std::FILE *f = std::fopen(path.c_str(), "rb");
                std::setvbuf(f, nullptr, _IONBF, 0);
                while (std::fread(chunk.data(), 1, chunk.size(), f) == chunk.size()) {
                }
                std::fclose(f);
            },
            5, 100);
        const Timing s3 = Time([&] { Convert(path, ssse3); }, 5, 100);
        const Timing sse = Time([&] { Convert(path, sse2); }, 5, 100);
        const Timing sca = Time([&] { Convert(path, scalar); }, 3, 50);
        char naive[32] = "-";
        if (std::strstr(name, "_24")) {
            if (Naive(path) != expect) {
                std::printf("%-23s the naive conversion disagrees\n", name);
                ok = false;
            }
            std::snprintf(naive, sizeof naive, "%.1f", Time([&] { Naive(path); }, 3, 50).best);
        }
        const double pillowMs = PillowMs(pillow, path);
        char floorText[32], libText[32], ratioText[32], fasterText[32];
        std::snprintf(floorText, sizeof floorText, "%.3f/%.3f", floor.best, floor.median);
        std::snprintf(libText, sizeof libText, "%.3f/%.3f", lib.best, lib.median);
        std::snprintf(ratioText, sizeof ratioText, "%.2f (%.2f)", lib.best / floor.best, lib.median / floor.median);
        std::snprintf(fasterText, sizeof fasterText, "%.0f (%.0f)", pillowMs / lib.best, pillowMs / lib.median);
        std::printf("%-23s %5.1f %15s %7.3f %15s %13s %7.2f %7.2f %7.2f %7s %8.1f %13s %5.2f MiB %8.2f\n", name,
                    src.size() / 1e6, floorText, read.best, libText, ratioText, s3.best, sse.best, sca.best, naive,
                    pillowMs, fasterText, extra / 1048576.0, firstMs);
        if (lib.best > 2.5 * floor.best || pillowMs < 20 * lib.best || extra > (std::size_t{4} << 20)) ok = false;
    }
    std::printf(
        "\nPillow: median of 5 runs in its own process.  Targets: library within 2.5x of the floor, 20x\n"
        "faster than Pillow, peak heap beyond the command <= 4 MiB: %s\n",
        ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
