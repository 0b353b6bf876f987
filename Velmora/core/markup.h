// The receipt markup: a whole receipt as UTF-8 text, one construct a
// line, composed into the printer's commands for a printer profile.  The
// grammar, with examples, is docs/markup.md; this is its one reader.
//
// Composition is all or nothing: the first fault (a line that is no
// construct, a value out of range, text that is not UTF-8, a picture that
// cannot be read) ends it with its line and column and no bytes, so a bad
// receipt prints nothing.  Every construct is one line, there is no
// nesting, and every count is bounded, so no input can make composition
// deep, long or large: the text is at most kMaxBytes, the commands at
// most kMaxOutput.  Pure, but for the two services the caller hands in:
// the code-page converter and the picture reader.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "picture.h"
#include "profile.h"

namespace velmora::markup {

constexpr std::size_t kMaxBytes = std::size_t{1} << 20;    // the markup text
constexpr std::size_t kMaxOutput = std::size_t{64} << 20;  // the commands composed

struct Services {
    // Appends well-formed UTF-8 (no control characters) to `out` in the
    // code page of that Windows number: kDone, or an error code.
    std::function<int(int codePage, std::string_view utf8, std::string &out)> encode;
    // The picture file at `path` as GS v 0 raster commands `width` dots wide
    // (0: its own width).
    std::function<picture::Output(const char *path, int width)> picture;
};

// Where composition stopped: line and column (1-based; the column counts
// characters, not bytes) and what was wrong, in English.
struct Fault {
    int line = 0;
    int column = 0;
    std::string message;
};

struct Result {
    int result = 0;     // kDone, or an error code: VELMORA_ERR_MARKUP for a fault of the text
    std::string bytes;  // the commands, when kDone
    Fault fault;        // when result is not kDone
};

// "line L, column C: message", or the message alone for a fault without
// a place (line 0).
std::string Describe(const Fault &fault);

// The commands of a receipt for a printer of `profile` (its paper width
// must be known: kMinPaperDots..kMaxPaperDots of layout.h).
Result Compose(std::string_view text, const PrinterProfile &profile, const Services &services);

}  // namespace velmora::markup
