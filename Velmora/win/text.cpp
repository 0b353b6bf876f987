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

int EncodeText(int codePage, std::string_view utf8, std::string &out) {
    if (!Offered(codePage) || !IsValidCodePage(static_cast<UINT>(codePage))) return kBadArgument;
    if (utf8.empty()) return kDone;
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return kNoMemory;
    const int inBytes = static_cast<int>(utf8.size());
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inBytes, nullptr, 0);
    if (wide <= 0) return kBadArgument;
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inBytes, &w[0], wide) != wide)
        return kBadArgument;

    const bool gb18030 = codePage == 54936;  // shows every character; takes no flags
    if (!gb18030) {
        // No other of these code pages has a character beyond U+FFFF: each
        // such character (two UTF-16 units) becomes one '?'.
        std::wstring narrowed;
        narrowed.reserve(w.size());
        for (std::size_t i = 0; i < w.size(); ++i) {
            const wchar_t c = w[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size()) {
                narrowed += L'?';
                ++i;
            } else {
                narrowed += c;
            }
        }
        w.swap(narrowed);
    }
    const DWORD flags = gb18030 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char *fallback = gb18030 ? nullptr : "?";
    const int wideCount = static_cast<int>(w.size());
    const int bytes =
        WideCharToMultiByte(static_cast<UINT>(codePage), flags, w.data(), wideCount, nullptr, 0, fallback, nullptr);
    if (bytes <= 0) return kBadArgument;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(bytes));
    if (WideCharToMultiByte(static_cast<UINT>(codePage), flags, w.data(), wideCount, &out[start], bytes, fallback,
                            nullptr) != bytes) {
        out.resize(start);
        return kBadArgument;
    }
    return kDone;
}

}  // namespace velmora::transport
