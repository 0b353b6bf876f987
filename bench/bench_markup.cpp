// Benchmark of the receipt markup (run on demand by bench/run.sh markup,
// never by the tests): a receipt of 200 lines (a table of Latin and Chinese
// items, left-right totals, wrapped text, rules, a barcode and a QR code)
// composed for 576-dot paper in GBK, against the baseline of the same run:
// converting the same text to GBK alone (the converter's share, which any
// way of printing the receipt pays).  Times are the best and the median of
// repeated runs; the peak memory is the growth of the peak resident memory
// of a fresh process composing once.  Exit status 0 when a receipt takes
// under 5 ms and under 8 times the conversion alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "codepage.h"
#include "errors.h"
#include "markup.h"
#include "timing.h"

namespace {

std::string Receipt() {
    const char *items[] = {"Espresso",
                           "绿茶拿铁",
                           "Croissant au beurre (butter, large)",
                           "小笼包（蟹粉）",
                           "Mineral water 矿泉水",
                           "Pain au chocolat",
                           "红烧牛肉面 large bowl",
                           "Orange juice"};
    std::string m = "@codepage 936\n@align centre\n@size 2x2\nVelmora Café\n@normal\n===\n@columns <*,>4,>9\n";
    int lines = 8;
    for (int i = 0; lines < 180; ++i, ++lines) {
        if (i % 20 == 19) {
            m += "Note: every item is freshly made to order, please allow a few minutes 请稍候\n";
            continue;
        }
        m += "| " + std::string(items[i % 8]) + " | " + std::to_string(1 + i % 12) + " | " +
             std::to_string(3 + i % 40) + ".50\n";
    }
    for (; lines < 195; ++lines)
        m += "@lr Subtotal 小计 " + std::to_string(lines) + " | " + std::to_string(lines * 7) + ".00\n";
    m += "---\n@barcode-text below\n@barcode CODE128 A0012345\n@qr-size 6\n@qr "
         "https://velmora.example/r/A0012345\n@cut partial\n";
    return m;
}

long PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main() {
    const std::string markup = Receipt();
    int lineCount = 0;
    for (char c : markup) lineCount += c == '\n';
    velmora::markup::Services services;
    services.encode = [](int cp, std::string_view utf8, std::string &out) {
        return velmora::transport::EncodeText(cp, utf8, out);
    };
    services.picture = [](const char *, int) { return velmora::picture::Output{}; };
    const velmora::PrinterProfile profile{velmora::CommandSet::kNative, 576};

    std::size_t bytes = 0;
    const bench::Timing compose = bench::Time(
        [&] {
            const auto r = velmora::markup::Compose(markup, profile, services);
            if (r.result != velmora::kDone) std::abort();
            bytes = r.bytes.size();
        },
        20, 1000);
    // The baseline: each line of the markup converted by one call, as a
    // caller printing the receipt line by line with PrintTextUtf8 pays.
    std::vector<std::string_view> lines;
    for (std::size_t from = 0; from < markup.size();) {
        const std::size_t lf = markup.find('\n', from);
        lines.push_back(std::string_view(markup).substr(from, lf - from));
        from = lf + 1;
    }
    const bench::Timing convert = bench::Time(
        [&] {
            std::string out;
            for (std::string_view line : lines)
                if (velmora::transport::EncodeText(936, line, out) != velmora::kDone) std::abort();
        },
        20, 1000);

    // Peak memory of one composition in a fresh process.
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
        const long before = PeakKb();
        const auto r = velmora::markup::Compose(markup, profile, services);
        const long grown = PeakKb() - before;
        if (write(fds[1], &grown, sizeof grown) != sizeof grown || r.result != velmora::kDone) _exit(1);
        _exit(0);
    }
    long grownKb = -1;
    if (read(fds[0], &grownKb, sizeof grownKb) != sizeof grownKb) grownKb = -1;
    waitpid(child, nullptr, 0);

    std::printf("receipt markup: %d lines, %zu bytes of markup, %zu bytes of commands\n", lineCount, markup.size(),
                bytes);
    std::printf("compose (layout, GBK, commands): best %.3f ms, median %.3f ms\n", compose.best, compose.median);
    std::printf("baseline, GBK conversion a line a call:  best %.3f ms, median %.3f ms\n", convert.best,
                convert.median);
    std::printf("ratio (best): %.1f x the conversion alone\n", compose.best / convert.best);
    std::printf("peak memory growth of one composition: %ld KiB\n", grownKb);
    const bool met = compose.best < 5.0 && compose.best < 8 * convert.best;
    std::printf("%s\n", met ? "targets met" : "targets NOT met");
    return met ? 0 : 1;
}
