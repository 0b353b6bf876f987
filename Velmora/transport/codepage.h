// Text in the printers' code pages: the platform's own converter, one
// implementation per platform layer (Velmora/win/text.cpp with the Windows
// code-page functions, Velmora/posix/text_iconv.cpp with iconv).  The
// exports clean the caller's text first (core/text.h), so the converter
// sees well-formed UTF-8 only, and hand it over in pieces of whole
// characters (text::PieceEnd), so its working space follows the piece, not
// the text.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "errors.h"

namespace velmora::transport {

// One text converted from UTF-8 into the code page of that Windows number
// (437, 850, 852, 858, 860, 863, 865, 866, 1252, 936, 950, 54936), piece
// after piece: the converter is made once, and whatever state it keeps
// carries from one piece to the next.  Each character the code page cannot
// show becomes one '?'; no character is replaced by a look-alike, and a
// character of two or more bytes is written whole or not at all.
class TextEncoder {
public:
    explicit TextEncoder(int codePage);
    ~TextEncoder();
    TextEncoder(const TextEncoder &) = delete;
    TextEncoder &operator=(const TextEncoder &) = delete;

    // kDone when this system converts the code page, else kBadArgument (or
    // kNoMemory); every Append then fails with it.
    int status() const { return status_; }

    // Appends the piece (well-formed UTF-8 of whole characters, no NUL)
    // converted to `out`.  kDone, or kBadArgument / kNoMemory with `out`
    // as it was.
    int Append(std::string_view piece, std::string &out);

    // Appends what ends the text in the code page (nothing for the pages
    // above, which keep no state; there for a converter that does).
    int Finish(std::string &out);

private:
    struct State;
    std::unique_ptr<State> state_;
    int status_;
};

// Appends one short text (well-formed UTF-8 of whole characters, no NUL)
// to `out` in the code page, through a converter of its own: kDone, or the
// converter's code with `out` as it was.  Long texts go through one
// TextEncoder in pieces instead.
inline int EncodeText(int codePage, std::string_view utf8, std::string &out) {
    TextEncoder encoder(codePage);
    if (encoder.status() != kDone) return encoder.status();
    const std::size_t before = out.size();
    int result = encoder.Append(utf8, out);
    if (result == kDone) result = encoder.Finish(out);
    if (result != kDone) out.resize(before);
    return result;
}

}  // namespace velmora::transport
