// Text into a printer's code page with the Windows code-page functions:
// UTF-8 to UTF-16, then to the code page with no best-fit look-alikes and
// '?' for what it lacks.
#include <windows.h>

#include <climits>
#include <string>

#include "codepage.h"
#include "errors.h"

namespace velmora::transport {

namespace {

bool Offered(int codePage) {
    switch (codePage) {
    case 437:
    case 850:
    case 852:
    case 858:
    case 860:
    case 863:
    case 865:
    case 866:
    case 1252:
    case 936:
    case 950:
    case 54936: return true;
    default: return false;
    }
}

}  // namespace

struct TextEncoder::State {
    UINT codePage = 0;
    std::wstring wide;  // the piece in UTF-16, kept for the next piece's room
};

TextEncoder::TextEncoder(int codePage) : state_(new State), status_(kDone) {
    if (!Offered(codePage) || !IsValidCodePage(static_cast<UINT>(codePage))) status_ = kBadArgument;
    state_->codePage = static_cast<UINT>(codePage);
}

TextEncoder::~TextEncoder() = default;

int TextEncoder::Append(std::string_view piece, std::string &out) {
    if (status_ != kDone) return status_;
    if (piece.empty()) return kDone;
    if (piece.size() > static_cast<std::size_t>(INT_MAX)) return kNoMemory;
    const int inBytes = static_cast<int>(piece.size());
    std::wstring &w = state_->wide;
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, piece.data(), inBytes, nullptr, 0);
    if (wide <= 0) return kBadArgument;
    w.resize(static_cast<std::size_t>(wide));
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, piece.data(), inBytes, &w[0], wide) != wide)
        return kBadArgument;

    const bool gb18030 = state_->codePage == 54936;  // shows every character; takes no flags
    if (!gb18030) {
        // No other of these code pages has a character beyond U+FFFF: each
        // such character (two UTF-16 units; a piece holds whole
        // characters) becomes one '?', in place.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            const wchar_t c = w[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size()) {
                w[kept++] = L'?';
                ++i;
            } else {
                w[kept++] = c;
            }
        }
        w.resize(kept);
    }
    const DWORD flags = gb18030 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char *fallback = gb18030 ? nullptr : "?";
    const int wideCount = static_cast<int>(w.size());
    const int bytes = WideCharToMultiByte(state_->codePage, flags, w.data(), wideCount, nullptr, 0, fallback, nullptr);
    if (bytes <= 0) return kBadArgument;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(bytes));
    if (WideCharToMultiByte(state_->codePage, flags, w.data(), wideCount, &out[start], bytes, fallback, nullptr) !=
        bytes) {
        out.resize(start);
        return kBadArgument;
    }
    return kDone;
}

// The Windows code-page functions keep no state between calls: nothing
// ends a text.
int TextEncoder::Finish(std::string &) { return status_; }

}  // namespace velmora::transport
