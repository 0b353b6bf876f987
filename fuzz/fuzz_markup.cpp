// libFuzzer target: the input is receipt markup, composed for a profile
// that its first byte picks (paper width and command set; the code page of
// its text comes from the markup itself).  The code-page converter is a stand-in that
// keeps ASCII and writes every other character as two GBK-like bytes, so
// the double-byte layout runs without iconv; pictures are never found.
// Checks: composition ends in 1 or VELMORA_ERR_MARKUP; a fault has a place
// inside the input and leaves no bytes; the commands stay within the
// limit; every line the layout makes fits the paper.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "errors.h"
#include "layout.h"
#include "markup.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

int StandIn(int /*codePage*/, std::string_view utf8, std::string &out) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xC0) != 0x80) {
            out += "\xB0\xA1";
        }
    }
    return velmora::kDone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    static const int kPapers[] = {96, 384, 576, 2400};
    const velmora::PrinterProfile profile{(data[0] & 4) ? velmora::CommandSet::kCommon : velmora::CommandSet::kNative,
                                          kPapers[data[0] % 4]};
    velmora::markup::Services services;
    services.encode = StandIn;
    services.picture = [](const char *, int) {
        velmora::picture::Output o;
        o.result = velmora::kNoFile;
        return o;
    };
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    const velmora::markup::Result r = velmora::markup::Compose(text, profile, services);
    Check(r.result == velmora::kDone || r.result == velmora::kMarkup);
    Check(r.bytes.size() <= velmora::markup::kMaxOutput);
    if (r.result != velmora::kDone) {
        Check(r.bytes.empty());
        Check(r.fault.line >= 0 && r.fault.column >= 0 && !r.fault.message.empty());
        Check(static_cast<std::size_t>(r.fault.line) <= text.size() + 1);
    }
    // The layout on its own: every wrapped line fits, in every double-byte page.
    const int cells = 1 + data[0] % 40;
    for (const int cp : {437, 936, 54936}) {
        for (const std::string &line : velmora::layout::Wrap(text.substr(0, 4096), cp, cells)) {
            Check(line.find('\n') == std::string::npos);
            Check(velmora::layout::Cells(line, cp) <= cells || velmora::layout::Glyphs(line, cp).size() == 1);
        }
    }
    return 0;
}
