// velmora-preview: a receipt in the markup of docs/markup.md, composed by
// the library into a document and printed by the virtual printer to PNG,
// without a printer.  Each cut ends a picture: the first is written to the
// -o path, the next ones beside it with -2, -3, ... before the extension.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fonts.h"
#include "job.h"
#include "png_io.h"
#include "printer.h"
#include "velmora.h"

using namespace velmora::sim;

namespace {

int Usage(const char *why) {
    if (why) std::fprintf(stderr, "velmora-preview: %s\n", why);
    std::fprintf(stderr,
                 "usage: velmora-preview RECEIPT.txt [-o RECEIPT.png] [--width 384|576] [--profile own|common]\n"
                 "                       [--bytes FILE]\n"
                 "  RECEIPT.txt   receipt markup (UTF-8, docs/markup.md); - reads standard input\n"
                 "  -o PATH       the picture (default: RECEIPT.png); a receipt cut into pieces gives\n"
                 "                PATH, then PATH with -2, -3, ... before its extension\n"
                 "  --width DOTS  the paper's printable width: 576 (80 mm, default) or 384 (58 mm)\n"
                 "  --profile P   the receipt command set composed and printed: own (default) or common\n"
                 "  --bytes FILE  also write the printer commands to FILE\n");
    return 2;
}

std::string Numbered(const std::string &path, std::size_t n) {
    if (n == 1) return path;
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string suffix = "-" + std::to_string(n);
    return hasExt ? path.substr(0, dot) + suffix + path.substr(dot) : path + suffix;
}

}  // namespace

int main(int argc, char **argv) {
    std::string input, output, bytesPath;
    int width = 576;
    bool common = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "-o" && more) {
            output = argv[++i];
        } else if (a == "--width" && more) {
            width = std::atoi(argv[++i]);
            if (width != 384 && width != 576) return Usage("--width takes 384 or 576");
        } else if (a == "--profile" && more) {
            const std::string p = argv[++i];
            if (p != "own" && p != "common") return Usage("--profile takes own or common");
            common = p == "common";
        } else if (a == "--bytes" && more) {
            bytesPath = argv[++i];
        } else if (a == "-h" || a == "--help") {
            return Usage(nullptr);
        } else if (input.empty() && (a == "-" || a[0] != '-')) {
            input = a;
        } else {
            return Usage(("unexpected argument " + a).c_str());
        }
    }
    if (input.empty()) return Usage("no receipt given");
    if (output.empty()) {
        const std::size_t dot = input.rfind('.'), slash = input.rfind('/');
        const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        output = input == "-" ? "receipt.png" : (hasExt ? input.substr(0, dot) : input) + ".png";
    }

    std::string markup;
    if (input == "-") {
        markup.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "velmora-preview: cannot open %s\n", input.c_str());
            return 1;
        }
        markup.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The library composes the receipt into a document.
    const int doc = uniDocCreate(common ? VELMORA_COMMANDS_COMMON : VELMORA_COMMANDS_NATIVE, width);
    if (doc < 0) {
        std::fprintf(stderr, "velmora-preview: no document (%d)\n", doc);
        return 1;
    }
    char why[512];
    const int printed = uniPrintMarkup(doc, markup.c_str(), why, sizeof why);
    if (printed != 1) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), printed == VELMORA_ERR_MARKUP ? why : "cannot compose");
        uniDocFree(doc);
        return 1;
    }
    std::vector<char> bytes(static_cast<std::size_t>(uniDocRead(doc, nullptr, 0)));
    uniDocRead(doc, bytes.data(), static_cast<int>(bytes.size()));
    uniDocFree(doc);
    if (!bytesPath.empty()) {
        std::ofstream out(bytesPath, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "velmora-preview: cannot write %s\n", bytesPath.c_str());
            return 1;
        }
    }

    // The virtual printer prints it.
    Settings settings;
    settings.receipt_width = width;
    settings.language = Language::EscPos;
    settings.profile = common ? Profile::Common : Profile::Own;
    Fonts fonts(DefaultFontFiles());
    Printer printer(settings, fonts);
    std::size_t written = 0;
    bool failed = false;
    Job job(printer, [&](const Page &page) {
        const std::string path = Numbered(output, ++written);
        std::string error;
        if (!WritePng(page.image, path, &error)) {
            std::fprintf(stderr, "velmora-preview: %s\n", error.c_str());
            failed = true;
            return;
        }
        std::printf("%s\n", path.c_str());
    });
    job.Feed(bytes.data(), bytes.size());
    job.Finish();
    return failed || written == 0 ? 1 : 0;
}
