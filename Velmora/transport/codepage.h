// Text in the printers' code pages: the platform's own converter, one
// implementation per platform layer (Velmora/win/text.cpp with the Windows
// code-page functions, Velmora/posix/text_iconv.cpp with iconv).  The
// exports clean the caller's text first (core/text.h), so the converter
// sees well-formed UTF-8 only.
#pragma once
#include <string>
#include <string_view>

namespace velmora::transport {

// Appends `utf8` (well-formed UTF-8 without NUL) to `out` in the code page
// of that Windows number (437, 850, 852, 858, 860, 863, 865, 866, 1252,
// 936, 950, 54936).  Each character the code page cannot show becomes one
// '?'; no character is replaced by a look-alike, and a character of two or
// more bytes is written whole or not at all.  kDone, kBadArgument for a
// code page this system cannot convert (`out` unchanged), or kNoMemory.
int EncodeText(int codePage, std::string_view utf8, std::string &out);

}  // namespace velmora::transport
