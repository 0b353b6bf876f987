// The conversions the demonstration program applies to what the user typed
// or chose before it calls the library.  They work on 8-bit text (the
// window's Unicode text already converted to the ANSI code page), include
// no Windows header and are tested natively.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvandel {

// Hexadecimal mode of the receipt page.  Every CR LF pair is removed, then
// every blank; what remains must be pairs of hexadecimal digits (either
// case), each pair one byte.  A character that is no hexadecimal digit, or
// an odd number of digits, gives nothing: such a memo is refused whole and
// nothing of it is sent.  An empty memo gives zero bytes.
std::optional<std::vector<std::uint8_t>> HexToBytes(std::string_view text);

// Text mode of the receipt page: the memo's text unchanged (lines are
// separated by CR LF) followed by one CR.
std::string TextModePayload(std::string_view text);

// The printer font of a font item such as "3-16x24" or "TSS24.BF2-...":
// the item's text up to, not including, its first '-'.  An item without a
// '-' is its own font name.
std::string FontNameFromItem(std::string_view item);

// The print speed code of the speed list: its item index plus one, so the
// items "1.5", "2.0", "3.0" and "4.0" give the codes 1 to 4.  No chosen
// item (index -1) gives 0, which the library refuses.
int SpeedCodeFromIndex(int itemIndex);

// A numeric field: optional leading blanks or tabs, an optional sign, then
// decimal digits up to the end, with a value that fits a 32-bit int.
// Anything else (empty text, letters, trailing characters, overflow) gives
// nothing, and the caller stops before any call.
std::optional<std::int32_t> ParseInt(std::string_view text);

}  // namespace orvandel
