// velmora-sim: the virtual printer.  Reads print jobs from a TCP port, a
// capture file or standard input and prints them as PNG pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "commandlist.h"
#include "fonts.h"
#include "job.h"
#include "liveview.h"
#include "output.h"
#include "printer.h"
#include "server.h"

using namespace velmora::sim;

namespace {

const char kUsage[] =
    "usage: velmora-sim --listen [PORT] | --file CAPTURE... | --stdin   [options]\n"
    "\n"
    "Inputs (one of):\n"
    "  --listen [PORT]     TCP on 127.0.0.1 (default port 9100, 0 = any free port);\n"
    "                      every connection is one job; prints \"listening on 127.0.0.1:PORT\" first\n"
    "  --file PATH         a capture file (what a port received); repeat for several jobs\n"
    "  --stdin             standard input as one job\n"
    "Options:\n"
    "  --out DIR           where pictures and logs go (default .): receipt-0001.png,\n"
    "                      label-0001-1.png ..., job-0001.log\n"
    "  --width DOTS        receipt paper width: 576 (default, 80 mm) or 384 (58 mm)\n"
    "  --lang L            auto (default: told by how a job starts), escpos or tspl\n"
    "  --profile P         receipt command set: own (default, this kit's) or common (what\n"
    "                      widely used clients send); named in every job log.  It only chooses\n"
    "                      the receipt commands: labels read upright unless DIRECTION says otherwise\n"
    "  --double-byte T     double-byte characters: gbk (default), gb18030 or big5; with the\n"
    "                      common profile also turns them on from the start of a job\n"
    "  --status S          what status requests answer: ready (default), or a comma list of\n"
    "                      paper-out, paper-near-end, cover-open, paper-jam, ribbon-out, paused,\n"
    "                      or a byte (0x0C) both languages answer.\n"
    "                      ESC v byte: 03 near end, 0C paper out, 10 cover open, 40 jam.\n"
    "                      <ESC>!? byte: 01 head/cover open, 02 jam, 04 paper out, 08 ribbon out, 10 paused.\n"
    "  --jobs N            with --listen: stop after N jobs\n"
    "  --idle-timeout SEC  with --listen: end a job after SEC seconds without data (default 30;\n"
    "                      0 = no limit; fractions such as 0.5 are taken)\n"
    "  --job-timeout SEC   with --listen: end a job SEC seconds after it started (default 300;\n"
    "                      0 = no limit)\n"
    "  --label-pitch DOTS  receipt label stock: distance from label to label (default 240)\n"
    "  --max-labels N      files written for one PRINT at most (default 100)\n"
    "  --max-pictures N    files written for one job at most (default 1000)\n"
    "  --http [ADDR:]PORT  with --listen: a live view of the jobs in a browser at http://ADDR:PORT/\n"
    "                      (ADDR default 127.0.0.1; port 0 = any free port); prints\n"
    "                      \"live view on http://ADDR:PORT/\" after the listening line\n"
    "  --http-jobs N       jobs the live view keeps (default 20, at most 1000)\n"
    "  --commands          print the command tables of both printers (Markdown) and exit\n"
    "The written PNG paths are printed on standard output, one per line, after each job.\n";

bool ToInt(const char *text, long lo, long hi, int &out) {
    char *end = nullptr;
    long v = std::strtol(text, &end, 0);
    if (!*text || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Seconds (fractions allowed) as milliseconds.
bool ToMilliseconds(const char *text, int &out) {
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    if (!*text || *end != '\0' || !(v >= 0) || v > 86400) return false;
    out = static_cast<int>(v * 1000 + 0.5);
    if (v > 0 && out == 0) out = 1;
    return true;
}

int Usage(const std::string &problem) {
    std::fprintf(stderr, "velmora-sim: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

const char *JobLanguage(const JobOutput &out) {
    return out.language == Language::Tspl     ? "labels (TSPL)"
           : out.language == Language::EscPos ? "receipt (ESC/POS)"
                                              : "empty";
}

void Report(OutputDir &dir, const JobOutput &out, LiveView *view = nullptr, int number = 0) {
    WrittenJob written = dir.EndJob(out);
    if (view) {
        ViewedJob job;
        job.number = number;
        job.language = JobLanguage(out);
        job.bytes = out.bytes;
        job.data = out.raw;
        job.log = out.log;
        job.pages = LiveView::ReadPages(written.pngs, view->Limits());
        view->Add(std::move(job));
    }
    for (const std::string &png : written.pngs) std::printf("%s\n", png.c_str());
    for (const std::string &e : written.errors) std::fprintf(stderr, "velmora-sim: %s\n", e.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    Settings settings;
    enum { None, Listen, File, Stdin } input = None;
    int port = 9100, jobs = 0, max_pictures = 1000;
    int http_port = -1;
    std::string http_address = "127.0.0.1";
    LiveViewLimits view_limits;
    ServeLimits limits;
    std::vector<std::string> files;
    std::string out_dir = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        const char *v = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--listen") {
            input = Listen;
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                if (!ToInt(argv[++i], 0, 65535, port)) return Usage("bad port " + std::string(argv[i]));
            }
        } else if (a == "--commands") {
            std::fputs(CommandListMarkdown().c_str(), stdout);
            return 0;
        } else if (a == "--http") {
            if (!(v = value("--http"))) return Usage("--http needs [ADDR:]PORT");
            std::string where = v;
            const std::size_t colon = where.rfind(':');
            if (colon != std::string::npos) {
                http_address = where.substr(0, colon);
                where = where.substr(colon + 1);
            }
            if (!ToInt(where.c_str(), 0, 65535, http_port)) return Usage("--http needs [ADDR:]PORT");
        } else if (a == "--http-jobs") {
            int keep = 0;
            if (!(v = value("--http-jobs")) || !ToInt(v, 1, 1000, keep)) return Usage("--http-jobs needs 1..1000");
            view_limits.jobs = static_cast<std::size_t>(keep);
        } else if (a == "--file") {
            if (!(v = value("--file"))) return Usage("--file needs a path");
            input = File;
            files.push_back(v);
        } else if (a == "--stdin") {
            input = Stdin;
        } else if (a == "--out") {
            if (!(v = value("--out"))) return Usage("--out needs a directory");
            out_dir = v;
        } else if (a == "--width") {
            if (!(v = value("--width")) || !ToInt(v, 8, 4096, settings.receipt_width))
                return Usage("--width needs a number of dots (576 or 384)");
        } else if (a == "--lang") {
            if (!(v = value("--lang"))) return Usage("--lang needs auto, escpos or tspl");
            const std::string l = v;
            if (l == "auto")
                settings.language = Language::Auto;
            else if (l == "escpos")
                settings.language = Language::EscPos;
            else if (l == "tspl")
                settings.language = Language::Tspl;
            else
                return Usage("--lang needs auto, escpos or tspl");
        } else if (a == "--profile") {
            if (!(v = value("--profile"))) return Usage("--profile needs own or common");
            const std::string pr = v;
            if (pr == "own")
                settings.profile = Profile::Own;
            else if (pr == "common")
                settings.profile = Profile::Common;
            else
                return Usage("--profile needs own or common");
        } else if (a == "--double-byte") {
            if (!(v = value("--double-byte"))) return Usage("--double-byte needs gbk, gb18030 or big5");
            const std::string t = v;
            if (t == "gbk")
                settings.double_byte = "GBK";
            else if (t == "gb18030")
                settings.double_byte = "GB18030";
            else if (t == "big5")
                settings.double_byte = "BIG5";
            else
                return Usage("--double-byte needs gbk, gb18030 or big5");
            settings.double_byte_on = true;
        } else if (a == "--status") {
            if (!(v = value("--status")) || !ParseStatus(v, settings.status))
                return Usage("--status needs ready, paper-out, ... or a byte");
        } else if (a == "--jobs") {
            if (!(v = value("--jobs")) || !ToInt(v, 1, 1 << 30, jobs)) return Usage("--jobs needs a positive number");
        } else if (a == "--idle-timeout") {
            if (!(v = value("--idle-timeout")) || !ToMilliseconds(v, limits.idle_ms))
                return Usage("--idle-timeout needs seconds");
        } else if (a == "--job-timeout") {
            if (!(v = value("--job-timeout")) || !ToMilliseconds(v, limits.job_ms))
                return Usage("--job-timeout needs seconds");
        } else if (a == "--max-pictures") {
            if (!(v = value("--max-pictures")) || !ToInt(v, 1, 1 << 20, max_pictures))
                return Usage("--max-pictures needs a positive number");
        } else if (a == "--label-pitch") {
            if (!(v = value("--label-pitch")) || !ToInt(v, 1, 1 << 20, settings.label_pitch))
                return Usage("--label-pitch needs dots");
        } else if (a == "--max-labels") {
            if (!(v = value("--max-labels")) || !ToInt(v, 1, 1 << 20, settings.max_labels_per_print))
                return Usage("--max-labels needs a positive number");
        } else {
            return Usage("unknown argument " + a);
        }
    }
    if (input == None) return Usage("no input: --listen, --file or --stdin");
    if (http_port >= 0 && input != Listen) return Usage("--http needs --listen");
    // The live view shows the first megabyte of every job's bytes.
    if (http_port >= 0) settings.keep_job_bytes = std::size_t{1} << 20;

    OutputDir dir(out_dir, settings.max_labels_per_print, max_pictures);
    std::string error;
    if (!dir.Prepare(&error)) {
        std::fprintf(stderr, "velmora-sim: %s\n", error.c_str());
        return 1;
    }
    Fonts fonts(DefaultFontFiles());
    if (!fonts.Loaded(Typeface::Latin) || !fonts.Loaded(Typeface::Cjk))
        std::fprintf(stderr, "velmora-sim: a font file is missing; its characters print as boxes\n");
    Printer printer(settings, fonts);

    if (input == Listen) {
        Listener listener;
        if (!listener.Open(port, &error)) {
            std::fprintf(stderr, "velmora-sim: cannot listen on %s\n", error.c_str());
            return 1;
        }
        std::printf("listening on 127.0.0.1:%d\n", listener.Port());
        std::unique_ptr<LiveView> view;
        if (http_port >= 0) {
            view = std::make_unique<LiveView>(view_limits);
            if (!view->Start(http_address, http_port, &error)) {
                std::fprintf(stderr, "velmora-sim: %s\n", error.c_str());
                return 1;
            }
            std::printf("live view on http://%s:%d/\n", http_address.c_str(), view->Port());
        }
        std::fflush(stdout);
        for (int job = 1; jobs == 0 || job <= jobs; ++job) {
            JobOutput out;
            dir.BeginJob(job);
            if (!listener.ServeOne(printer, limits, dir.Pages(), out, &error)) {
                std::fprintf(stderr, "velmora-sim: %s\n", error.c_str());
                return 1;
            }
            Report(dir, out, view.get(), job);
        }
        return 0;
    }

    int job_no = 0;
    auto run_stream = [&](std::istream &in) {
        dir.BeginJob(++job_no);
        Job job(printer, dir.Pages());
        std::vector<char> buffer(65536);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const std::streamsize got = in.gcount();
            if (got <= 0) break;
            job.Feed(buffer.data(), static_cast<std::size_t>(got));
            job.TakeReplies();  // nobody to answer
            if (job.Stopped()) break;
        }
        job.Finish();
        Report(dir, job.Output());
    };
    if (input == Stdin) {
        run_stream(std::cin);
        return 0;
    }
    for (const std::string &path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "velmora-sim: cannot open %s\n", path.c_str());
            return 1;
        }
        run_stream(in);
    }
    return 0;
}
