/*
 * Turns field text and list positions into bytes, names and numbers. The functions keep no state;
 * the two parsers, for hexadecimal and decimal text, return nullopt on bad input instead of a
 * partial result.
 */
#include "conversions.h"

#include <limits>

namespace orvandel {
namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// "1B 40" gives the bytes 0x1B and 0x40. Blanks go before the digits are paired, so "1 B4 0" gives
// the same. Empty text gives an empty vector, not nullopt.
std::optional<std::vector<std::uint8_t>> HexToBytes(std::string_view text) {
    // Drop CR LF pairs first, then blanks; a lone CR or LF stays and fails.
    std::string withoutLineBreaks;
    withoutLineBreaks.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        withoutLineBreaks.push_back(text[i]);
    }
    std::string digits;
    digits.reserve(withoutLineBreaks.size());
    for (char c : withoutLineBreaks) {
        if (c != ' ') digits.push_back(c);
    }
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigitValue(digits[i]);
        const int low = HexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::string TextModePayload(std::string_view text) {
    std::string payload(text);
    payload.push_back('\r');
    return payload;
}

// Without a dash find returns npos, and substr then keeps the whole item.
std::string FontNameFromItem(std::string_view item) { return std::string(item.substr(0, item.find('-'))); }

// No choice (-1) gives 0, the first item 1.
int SpeedCodeFromIndex(int itemIndex) { return itemIndex < 0 ? 0 : itemIndex + 1; }

// Blanks are skipped only in front; "12 " fails, as does a sign alone.
std::optional<std::int32_t> ParseInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    // Accumulate the magnitude in 64 bits; stop as soon as it can no longer fit.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        // The magnitude is at most 2147483648 before this step, so ten times it fits in 64 bits.
        // The negative limit is one higher, which lets -2147483648 through.
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace orvandel
