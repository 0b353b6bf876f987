// The demonstration program's field conversions, natively.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conversions.h"

using orvandel::FontNameFromItem;
using orvandel::HexToBytes;
using orvandel::ParseInt;
using orvandel::SpeedCodeFromIndex;
using orvandel::TextModePayload;

namespace {

using Bytes = std::vector<std::uint8_t>;

// An empty bytes list still means success: the conversion must return a value that holds no bytes,
// which differs from the refusals tested by HexRefused.
struct HexCase {
    const char *memo;
    Bytes bytes;
};

class HexAccepted : public ::testing::TestWithParam<HexCase> {};

// The ASSERT ends the test before an empty result could be dereferenced on the next line.
TEST_P(HexAccepted, GivesTheBytes) {
    const auto result = HexToBytes(GetParam().memo);
    ASSERT_TRUE(result.has_value()) << GetParam().memo;
    EXPECT_EQ(*result, GetParam().bytes);
}

// Digits pair up only after the separators are gone: "1 B4 0" becomes 1B40 and gives 0x1B, 0x40,
// so a blank may even split a byte.
INSTANTIATE_TEST_SUITE_P(Memos, HexAccepted,
                         ::testing::Values(HexCase{"1B 40\r\n0A", {0x1B, 0x40, 0x0A}},  // two lines
                                           HexCase{"1b40", {0x1B, 0x40}},               // lower case
                                           HexCase{"fF 00 Aa", {0xFF, 0x00, 0xAA}},
                                           HexCase{"1 B4 0", {0x1B, 0x40}},            // blanks anywhere
                                           HexCase{"12\r\n\r\n34\r\n", {0x12, 0x34}},  // empty lines
                                           HexCase{"", {}},                            // a zero-byte write
                                           HexCase{"  \r\n ", {}}));

class HexRefused : public ::testing::TestWithParam<const char *> {};

TEST_P(HexRefused, GivesNothing) { EXPECT_FALSE(HexToBytes(GetParam()).has_value()) << GetParam(); }

// The order of removal matters in "1\r \n2": dropping blanks first would join the CR to the LF,
// and the text would pass as 12.
INSTANTIATE_TEST_SUITE_P(Memos, HexRefused,
                         ::testing::Values("1G",       // not a digit
                                           "1\t2",     // only CR LF pairs and blanks are removed
                                           "12\n34",   // a lone LF
                                           "12\r34",   // a lone CR
                                           "1\r \n2",  // the blank goes after the pair test
                                           "123",      // odd digit counts are refused, never padded
                                           "12345", "1234567", "7",
                                           "0x1B",        // no prefixes
                                           "\xD6\xD0"));  // 8-bit text

TEST(TextMode, AppendsOneCarriageReturn) {
    EXPECT_EQ(TextModePayload("ABC"), "ABC\r");
    EXPECT_EQ(TextModePayload("A\r\nB"), "A\r\nB\r");
    EXPECT_EQ(TextModePayload(""), "\r");
    // The explicit lengths keep the zero byte, where a plain literal would end: three bytes go in,
    // and the same three plus the CR come out.
    EXPECT_EQ(TextModePayload(std::string("\xE9\x00x", 3)), std::string("\xE9\x00x\r", 4));
}

// Without a dash the whole text is the name, and a leading dash gives an empty one. The bytes of
// multibyte characters in UTF-8 and GBK never equal the dash, so a bytewise search suits both.
TEST(FontItem, NameIsTheTextBeforeTheFirstDash) {
    const struct {
        const char *item, *font;
    } cases[] = {
        {"1-8x12", "1"},
        {"8-14x15", "8"},
        {"TST24.BF2-\xE7\xB9\x81\xE4\xBD\x93", "TST24.BF2"},  // UTF-8 item text
        {"TSS24.BF2-\xBC\xF2\xCC\xE5", "TSS24.BF2"},          // GBK item text
        {"K-\xBA\xAB\xCE\xC4", "K"},
        {"A-B-C", "A"},
        {"NODASH", "NODASH"},
        {"-x", ""},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(FontNameFromItem(c.item), c.font) << c.item;
}

TEST(SpeedCode, IsTheItemIndexPlusOne) {
    EXPECT_EQ(SpeedCodeFromIndex(0), 1);   // "1.5"
    EXPECT_EQ(SpeedCodeFromIndex(1), 2);   // "2.0"
    EXPECT_EQ(SpeedCodeFromIndex(2), 3);   // "3.0", the default
    EXPECT_EQ(SpeedCodeFromIndex(3), 4);   // "4.0"
    EXPECT_EQ(SpeedCodeFromIndex(-1), 0);  // nothing chosen: refused by the library
}

// Leading blanks, tabs and zeros are accepted, so twenty digits can still mean 42: the value sets
// the limit, not the length. The lowest value is written as a subtraction because 2147483648 does
// not fit a 32-bit int before the minus applies.
TEST(NumericField, AcceptsWholeNumbers) {
    const struct {
        const char *text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"40", 40},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"  12", 12},
        {"\t3", 3},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"00000000000000000042", 42},
    };
    for (const auto &c : cases) {
        const auto value = ParseInt(c.text);
        // A refused row ends the whole test here, while a wrong value below lets the later rows
        // run.
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    }
}

// The limits are tested one step outside each end of the 32-bit range, and with twenty nines,
// which overflow 64 bits too. Blanks may lead, as above, but not trail.
TEST(NumericField, RefusesEverythingElse) {
    for (const char *text : {"", " ", "-", "+", "a", "2a", "1.5", "12 ", "1 2", "--1", "0x10", "2147483648",
                             "-2147483649", "99999999999999999999", "\xEF\xBC\x91"}) {
        EXPECT_FALSE(ParseInt(text).has_value()) << text;
    }
}

}  // namespace
