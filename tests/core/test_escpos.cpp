// The receipt command frames: arguments to exact bytes, the range limits,
// the flag rule (low byte only), the tab-stop frame and the data-carrying
// barcode and QR code frames of any length.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "command_cases.h"
#include "escpos.h"

namespace esc = velmora::escpos;
using Bytes = std::vector<std::uint8_t>;
using MaybeBytes = std::optional<Bytes>;

namespace {

static_assert(std::is_trivially_copyable_v<esc::Frame>, "fixed frames hold no heap memory");

// The three overloads bring every kind of composed result to one type, so a single table and a
// single comparison serve them all. A fixed frame gives up just its first size bytes, so whatever
// lies in the rest of its buffer can't affect a comparison.
MaybeBytes Of(const esc::Frame &f) { return Bytes(f.data(), f.data() + f.size); }
// A refused frame has to be caught before the dereference. It turns into an empty optional, the
// same value as kRefused.
MaybeBytes Of(const esc::CheckedFrame &f) { return f ? Of(*f) : std::nullopt; }
MaybeBytes Of(const esc::CheckedBytes &b) { return b; }

const MaybeBytes kRefused = std::nullopt;

// Gives failures readable hex instead of a dump of an optional. A refusal and an accepted but
// empty result stay distinct: the first gives "refused", the second an empty string.
std::string Show(const MaybeBytes &b) {
    if (!b) return "refused";
    std::string s;
    // Two hex digits, the space and the terminating zero fill this exactly. A longer format needs
    // a bigger buffer, or snprintf cuts its output.
    char hex[4];
    for (std::uint8_t x : *b) {
        std::snprintf(hex, sizeof hex, "%02X ", x);
        s += hex;
    }
    return s;
}

// One row of the exact-bytes table. The call is stored, not its result, so the command runs inside
// the test loop, where a failure can be tied to its id.
struct Case {
    int id;
    std::function<MaybeBytes()> compose;
    // An empty optional here means the call must be refused. An empty Bytes would instead mean an
    // accepted call that sends nothing.
    MaybeBytes expected;
};

// Numbered so that a failure names its row.
const std::vector<Case> &Cases() {
    // Built on the first call and shared from then on. Sixteen-bit values go out low byte first:
    // position 383 is 0x017F and is sent as 7F 01. PrintWithFeed has just an upper limit, so -1
    // passes and is cut to FF, while 256 is refused. In SetCharacterFormat the three flags add 08,
    // 10 and 20, so all of them set give 38. The first argument of the barcode and QR code prints
    // picks the uncounted or counted form by its low byte, so 256 acts as 0.
    static const std::vector<Case> cases = {
        // Line and print control
        {1, [] { return Of(esc::PrintWithLF()); }, Bytes{0x0A}},
        {2, [] { return Of(esc::PrintWithCR()); }, Bytes{0x0D}},
        {3, [] { return Of(esc::MovetoHT()); }, Bytes{0x09}},
        {4, [] { return Of(esc::PrintWithFeed(255)); }, Bytes{0x1B, 0x4A, 0xFF}},
        {5, [] { return Of(esc::PrintWithFeed(256)); }, kRefused},
        {6, [] { return Of(esc::PrintWithFeed(-1)); }, Bytes{0x1B, 0x4A, 0xFF}},  // signed test
        {7, [] { return Of(esc::PrintWithFeed(INT_MIN)); }, Bytes{0x1B, 0x4A, 0x00}},
        {8, [] { return Of(esc::PrintWithFeed(INT_MAX)); }, kRefused},
        // Print modes: flags count by their low byte
        {10, [] { return Of(esc::PrintReverse(1)); }, Bytes{0x1B, 0x63, 0x01}},
        {11, [] { return Of(esc::PrintReverse(0)); }, Bytes{0x1B, 0x63, 0x00}},
        {12, [] { return Of(esc::PrintReverse(256)); }, Bytes{0x1B, 0x63, 0x00}},
        {13, [] { return Of(esc::PrintReverse(0x101)); }, Bytes{0x1B, 0x63, 0x01}},
        {14, [] { return Of(esc::SetOverline(-1)); }, Bytes{0x1B, 0x2D, 0x01}},
        {15, [] { return Of(esc::SetOverline(0x7F00)); }, Bytes{0x1B, 0x2D, 0x00}},
        {16, [] { return Of(esc::SetUnderline(1)); }, Bytes{0x1B, 0x2E, 0x01}},
        {17, [] { return Of(esc::SetUnderline(256)); }, Bytes{0x1B, 0x2E, 0x00}},
        {18, [] { return Of(esc::SetHighlight(2)); }, Bytes{0x1D, 0x42, 0x01}},
        {19, [] { return Of(esc::SetHighlight(INT_MIN)); }, Bytes{0x1D, 0x42, 0x00}},
        {20, [] { return Of(esc::SetSuperscriptSubscript(0x80)); }, Bytes{0x1C, 0x72, 0x01}},
        {21, [] { return Of(esc::SetSuperscriptSubscript(0x200)); }, Bytes{0x1C, 0x72, 0x00}},
        {22, [] { return Of(esc::SetRevolve(3)); }, Bytes{0x1C, 0x49, 0x03}},
        {23, [] { return Of(esc::SetRevolve(4)); }, kRefused},
        {24, [] { return Of(esc::SetRevolve(-1)); }, kRefused},
        // Layout
        {30, [] { return Of(esc::SetAbsolutePos(383)); }, Bytes{0x1B, 0x24, 0x7F, 0x01}},
        {31, [] { return Of(esc::SetAbsolutePos(384)); }, kRefused},
        {32, [] { return Of(esc::SetAbsolutePos(-1)); }, kRefused},
        {33, [] { return Of(esc::SetAbsolutePos(0)); }, Bytes{0x1B, 0x24, 0x00, 0x00}},
        {34, [] { return Of(esc::SetAbsolutePos(256)); }, Bytes{0x1B, 0x24, 0x00, 0x01}},
        {35, [] { return Of(esc::SetLeftIndent(32)); }, Bytes{0x1B, 0x6C, 0x20}},
        {36, [] { return Of(esc::SetLeftIndent(40)); }, kRefused},
        {37, [] { return Of(esc::SetRightIndent(32)); }, Bytes{0x1B, 0x51, 0x20}},
        {38, [] { return Of(esc::SetRightIndent(33)); }, kRefused},
        {39, [] { return Of(esc::SetLineSpace(255)); }, Bytes{0x1B, 0x31, 0xFF}},
        {40, [] { return Of(esc::SetLineSpace(256)); }, kRefused},
        {41, [] { return Of(esc::SetFontSpace(0)); }, Bytes{0x1B, 0x20, 0x00}},
        {42, [] { return Of(esc::SetFontSpace(-1)); }, kRefused},
        {43, [] { return Of(esc::SetAlignment(2)); }, Bytes{0x1B, 0x61, 0x02}},
        {44, [] { return Of(esc::SetAlignment(3)); }, kRefused},
        // Magnification and character format
        {50, [] { return Of(esc::SetHmagnification(8)); }, Bytes{0x1B, 0x55, 0x08}},
        {51, [] { return Of(esc::SetHmagnification(9)); }, kRefused},
        {52, [] { return Of(esc::SetVmagnification(0)); }, Bytes{0x1B, 0x56, 0x00}},
        {53, [] { return Of(esc::SetVmagnification(-1)); }, kRefused},
        {54, [] { return Of(esc::Setmagnification(0, 8)); }, Bytes{0x1B, 0x58, 0x00, 0x08}},
        {55, [] { return Of(esc::Setmagnification(8, 9)); }, kRefused},
        {56, [] { return Of(esc::Setmagnification(9, 0)); }, kRefused},
        {57, [] { return Of(esc::Setmagnification(-1, 1)); }, kRefused},
        {58, [] { return Of(esc::SetCharacterFormat(0, 0, 0)); }, Bytes{0x1B, 0x21, 0x00}},
        {59, [] { return Of(esc::SetCharacterFormat(1, 1, 1)); }, Bytes{0x1B, 0x21, 0x38}},
        {60, [] { return Of(esc::SetCharacterFormat(1, 0, 0)); }, Bytes{0x1B, 0x21, 0x08}},
        {61, [] { return Of(esc::SetCharacterFormat(0, 7, 0)); }, Bytes{0x1B, 0x21, 0x10}},
        {62, [] { return Of(esc::SetCharacterFormat(0, 0, -1)); }, Bytes{0x1B, 0x21, 0x20}},
        {63, [] { return Of(esc::SetCharacterFormat(256, 512, 0x1000)); }, Bytes{0x1B, 0x21, 0x00}},
        // Barcode and QR code settings
        {70, [] { return Of(esc::SetBarCodeHeight(0)); }, kRefused},
        {71, [] { return Of(esc::SetBarCodeHeight(127)); }, Bytes{0x1D, 0x68, 0x7F}},
        {72, [] { return Of(esc::SetBarCodeHeight(128)); }, kRefused},
        {73, [] { return Of(esc::SetBarCodeWidth(4)); }, Bytes{0x1D, 0x77, 0x04}},
        {74, [] { return Of(esc::SetBarCodeWidth(5)); }, kRefused},
        {75, [] { return Of(esc::SetBarCodeText(2)); }, Bytes{0x1D, 0x48, 0x02}},
        {76, [] { return Of(esc::SetBarCodeText(3)); }, kRefused},
        {77, [] { return Of(esc::SetQRcodeMagnification(0)); }, kRefused},
        {78, [] { return Of(esc::SetQRcodeMagnification(8)); }, Bytes{0x1D, 0x57, 0x08}},
        {79, [] { return Of(esc::SetQRcodeMagnification(9)); }, kRefused},
        // Barcode print
        {80, [] { return Of(esc::PrintBarCode(0, 2, 0, "123")); }, Bytes{0x1D, 0x6B, 0x02, 0x31, 0x32, 0x33, 0x00}},
        {81, [] { return Of(esc::PrintBarCode(1, 73, 3, "123")); }, Bytes{0x1D, 0x6B, 0x49, 0x03, 0x31, 0x32, 0x33}},
        {82, [] { return Of(esc::PrintBarCode(1, 73, 4, "123")); }, kRefused},
        {83, [] { return Of(esc::PrintBarCode(1, 73, -3, "123")); }, kRefused},
        {84, [] { return Of(esc::PrintBarCode(0, 6, 0, "")); }, Bytes{0x1D, 0x6B, 0x06, 0x00}},
        {85, [] { return Of(esc::PrintBarCode(1, 65, 0, "")); }, Bytes{0x1D, 0x6B, 0x41, 0x00}},
        {86, [] { return Of(esc::PrintBarCode(256, 2, 99, "12")); }, Bytes{0x1D, 0x6B, 0x02, 0x31, 0x32, 0x00}},
        {87, [] { return Of(esc::PrintBarCode(0, 0x104, 0, "~")); }, Bytes{0x1D, 0x6B, 0x04, 0x7E, 0x00}},
        {88, [] { return Of(esc::PrintBarCode(0, 2, 0, nullptr)); }, kRefused},
        {89, [] { return Of(esc::PrintBarCode(1, 2, 0, nullptr)); }, kRefused},
        // QR code print
        {90, [] { return Of(esc::PrintQRcode(0, 3, 2, 0, "AB")); },
         Bytes{0x1D, 0x6B, 0x20, 0x03, 0x02, 0x41, 0x42, 0x00}},
        {91, [] { return Of(esc::PrintQRcode(1, 3, 2, 2, "AB")); },
         Bytes{0x1D, 0x6B, 0x61, 0x03, 0x02, 0x02, 0x00, 0x41, 0x42}},
        {92, [] { return Of(esc::PrintQRcode(1, 3, 2, 5, "AB")); }, kRefused},  // length must match the data
        {93, [] { return Of(esc::PrintQRcode(0, 3, 2, 5, "AB")); },
         Bytes{0x1D, 0x6B, 0x20, 0x03, 0x02, 0x41, 0x42, 0x00}},
        {94, [] { return Of(esc::PrintQRcode(0x100, 0x103, -2, 2, "AB")); },
         Bytes{0x1D, 0x6B, 0x20, 0x03, 0xFE, 0x41, 0x42, 0x00}},
        {95, [] { return Of(esc::PrintQRcode(1, 0, 0, 0, "")); }, Bytes{0x1D, 0x6B, 0x61, 0x00, 0x00, 0x00, 0x00}},
        {96, [] { return Of(esc::PrintQRcode(0, 3, 2, 0, nullptr)); }, kRefused},
        {97, [] { return Of(esc::PrintQRcode(1, 3, 2, 0, nullptr)); }, kRefused},
        // Device commands
        {100, [] { return Of(esc::ReadStatusRequest()); }, Bytes{0x1B, 0x76}},
        {101, [] { return Of(esc::FactoryReset()); }, Bytes{0x1B, 0x40}},
        {102, [] { return Of(esc::NextLabel()); }, Bytes{0x1B, 0x69}},
        {103, [] { return Of(esc::LabelBackFeed(300)); }, Bytes{0x12, 0x21, 0x2C, 0x01}},
        {104, [] { return Of(esc::LabelBackFeed(-1)); }, Bytes{0x12, 0x21, 0xFF, 0xFF}},
        {105, [] { return Of(esc::LabelBackFeed(0x12345)); }, Bytes{0x12, 0x21, 0x45, 0x23}},
    };
    return cases;
}

}  // namespace

// Both sides are compared as text so that a mismatch prints as hex. The check is an EXPECT, so one
// wrong row doesn't hide the rows after it.
TEST(EscPos, ArgumentsToExactBytes) {
    for (const Case &c : Cases()) EXPECT_EQ(Show(c.compose()), Show(c.expected)) << "case " << c.id;
}

// Every ranged command over a sweep around its limits: accepted exactly
// inside the range (unsigned test, so never a negative value), and then the
// value goes out as the frame's last byte.
TEST(EscPos, RangeLimits) {
    // Commands fit this table when they take one int, test both ends of a range and send a
    // three-byte frame. SetAbsolutePos stays out because its value takes two bytes, and
    // PrintWithFeed because it accepts negative values. Both have rows in Cases instead.
    const struct {
        const char *name;
        esc::CheckedFrame (*compose)(int);
        // Both limits are inclusive. A low of 1, as for the barcode height, means that zero must
        // be refused too.
        int low, high;
    } ranged[] = {
        {"SetRevolve", esc::SetRevolve, 0, 3},
        {"SetLeftIndent", esc::SetLeftIndent, 0, 32},
        {"SetRightIndent", esc::SetRightIndent, 0, 32},
        {"SetLineSpace", esc::SetLineSpace, 0, 255},
        {"SetFontSpace", esc::SetFontSpace, 0, 255},
        {"SetAlignment", esc::SetAlignment, 0, 2},
        {"SetHmagnification", esc::SetHmagnification, 0, 8},
        {"SetVmagnification", esc::SetVmagnification, 0, 8},
        {"SetBarCodeHeight", esc::SetBarCodeHeight, 1, 127},
        {"SetBarCodeWidth", esc::SetBarCodeWidth, 1, 4},
        {"SetBarCodeText", esc::SetBarCodeText, 0, 2},
        {"SetQRcodeMagnification", esc::SetQRcodeMagnification, 1, 8},
    };
    // These values catch a command that cuts its argument to a byte before testing it. For
    // example, 0x101 has the low byte 1 and would then pass as a barcode width of 1, and -256,
    // 0x100 and 0x10000 would all pass as 0.
    std::vector<int> values = {INT_MIN, INT_MIN + 1, -256, INT_MAX, 0x100, 0x101, 0x10000};
    // The sweep covers each limit in the table together with its neighbours on both sides, from -1
    // below a low of 0 to 256 above a high of 255.
    for (int v = -3; v <= 300; ++v) values.push_back(v);
    for (const auto &r : ranged)
        for (int v : values) {
            const esc::CheckedFrame f = r.compose(v);
            const bool inside = v >= r.low && v <= r.high;
            // This must be an ASSERT: the lines below dereference f when the value is inside the
            // range, which is undefined if the command refused it.
            ASSERT_EQ(f.has_value(), inside) << r.name << "(" << v << ")";
            if (inside) {
                // The size is settled first so that index 2 is known to be the last byte of the
                // frame, the one that carries the value.
                ASSERT_EQ(f->size, 3u);
                EXPECT_EQ(f->bytes[2], v) << r.name;
            }
        }
}

// Runs all 121 pairs from -1 to 9, so each factor is tried out of range while the other is good. A
// test of one factor alone would let a pair such as 8 and 9 through.
TEST(EscPos, TwoFactorMagnificationTestsBoth) {
    for (int a = -1; a <= 9; ++a)
        for (int b = -1; b <= 9; ++b) {
            const bool inside = a >= 0 && a <= 8 && b >= 0 && b <= 8;
            // The whole frame is compared, so swapped factors show up as well: 1 and 2 must go out
            // as 1B 58 01 02.
            EXPECT_EQ(Of(esc::Setmagnification(a, b)),
                      inside ? MaybeBytes(Bytes{0x1B, 0x58, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)})
                             : kRefused)
                << a << "," << b;
        }
}

TEST(EscPos, FlagsCountByLowByteOnly) {
    // These return a plain Frame rather than a checked one, so no flag value can be refused. Each
    // value has to map to 0 or 1.
    esc::Frame (*const flagged[])(int) = {esc::PrintReverse, esc::SetOverline, esc::SetUnderline, esc::SetHighlight,
                                          esc::SetSuperscriptSubscript};
    // The value sent is 1 when the low byte is nonzero and 0 otherwise. 0x1FF has the low byte FF
    // and sends 1, while -256 and INT_MIN are nonzero ints whose low byte is 00 and send 0. A
    // plain test of the int against zero would get those two wrong.
    const struct {
        int value;
        std::uint8_t sent;
    } flags[] = {{0, 0}, {1, 1}, {0xFF, 1}, {0x100, 0}, {0x1FF, 1}, {-256, 0}, {-1, 1}, {INT_MIN, 0}};
    for (auto compose : flagged)
        for (const auto &f : flags) {
            const esc::Frame frame = compose(f.value);
            ASSERT_EQ(frame.size, 3u);
            EXPECT_EQ(frame.bytes[2], f.sent) << f.value;
        }
}

// The tab-stop frame: always 24 bytes, the caller's positions up to the
// first 00 and at most the build's count, then zeros.
TEST(EscPos, TabStopFrame) {
    // Has more positions than either count allows, so the count has to end the copy before the 00
    // is reached.
    const std::uint8_t twelve[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
    // The 99s after the 00 are markers: one of them in the frame means that the copy ran on past
    // the terminator.
    const std::uint8_t three[] = {8, 16, 24, 0, 99, 99, 99, 99, 99};
    const std::uint8_t none[] = {0, 99, 99};
    // Has no 00 at all and is shorter than the count of 100 passed with it. The frame's own
    // capacity must end the copy: 24 bytes less the two command bytes and one closing zero leave
    // 21 positions, within the 30 held here.
    const std::uint8_t many[30] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const struct {
        int id;
        const std::uint8_t *list;
        std::size_t max;
        Bytes positions;  // what follows 1B 44 before the zeros
    } cases[] = {
        {1, nullptr, esc::kTabPositionsWide, {}},
        {2, nullptr, esc::kTabPositionsNarrow, {}},
        {3, twelve, esc::kTabPositionsWide, {1, 2, 3, 4, 5, 6, 7, 8}},
        {4, twelve, esc::kTabPositionsNarrow, {1, 2, 3, 4}},
        {5, three, esc::kTabPositionsWide, {8, 16, 24}},  // nothing after the 00 is taken
        {6, three, esc::kTabPositionsNarrow, {8, 16, 24}},
        {7, none, esc::kTabPositionsWide, {}},
        {8, many, 100, Bytes(21, 1)},  // never more than the frame holds, the terminator included
        {9, twelve, 0, {}},
    };
    for (const auto &c : cases) {
        // The expected frame is the two command bytes, the positions and zeros up to the full
        // size. Case 5 gives 1B 44 08 10 18 and then 19 zeros.
        Bytes expected = {0x1B, 0x44};
        expected.insert(expected.end(), c.positions.begin(), c.positions.end());
        expected.resize(esc::kTabFrameSize, 0x00);
        EXPECT_EQ(Of(esc::SetHT(c.list, c.max)), expected) << "case " << c.id;
    }
}

// Lists that end exactly where their memory ends: reading one byte past the
// terminator, or past the count when there is no terminator, is caught by
// the address sanitizer.
TEST(EscPos, TabStopListIsNotReadPastItsEnd) {
    // Heap blocks of the exact size are used because the sanitizer guards the bytes right after
    // them. The count passed is larger than this block, so the 00 at index 1 is what has to stop
    // the reading.
    auto shortList = std::make_unique<std::uint8_t[]>(2);
    shortList[0] = 5;
    shortList[1] = 0;
    EXPECT_EQ(esc::SetHT(shortList.get(), esc::kTabPositionsWide).bytes[2], 5);
    for (std::size_t max : {esc::kTabPositionsNarrow, esc::kTabPositionsWide}) {
        // The opposite situation: the block has no 00, so nothing but the count can stop the
        // reading at its end.
        auto full = std::make_unique<std::uint8_t[]>(max);
        for (std::size_t i = 0; i < max; ++i) full[i] = static_cast<std::uint8_t>(i + 1);
        const esc::Frame f = esc::SetHT(full.get(), max);
        // Position i lands at index 2 + i, so the last one, whose value is max, sits at 1 + max
        // and the terminator follows it. With a count of 4 that is a 4 at index 5 and a 0 at index
        // 6.
        EXPECT_EQ(f.bytes[1 + max], max);
        EXPECT_EQ(f.bytes[2 + max], 0);
    }
}

// Data-carrying frames are sized from the data: any length the command can
// express goes out whole.
TEST(EscPos, LongBarcodeData) {
    const std::string data1000(1000, '7');
    const esc::CheckedBytes plain = esc::PrintBarCode(0, 4, 0, data1000.c_str());
    ASSERT_TRUE(plain);
    // Three command bytes, 1000 characters and the closing 00. The length argument of 0 plays no
    // part in the uncounted form.
    ASSERT_EQ(plain->size(), 1004u);
    EXPECT_EQ(Bytes(plain->begin(), plain->begin() + 3), (Bytes{0x1D, 0x6B, 0x04}));
    EXPECT_EQ(std::string(plain->begin() + 3, plain->end() - 1), data1000);
    EXPECT_EQ(plain->back(), 0x00);

    // One string on each side of what a single count byte can hold.
    const std::string data255(255, 'A'), data256(256, 'A');
    const esc::CheckedBytes counted = esc::PrintBarCode(1, 73, 255, data255.c_str());
    ASSERT_TRUE(counted);
    // The counted form has a four-byte head, with the count last, and no closing 00: 4 + 255.
    ASSERT_EQ(counted->size(), 259u);
    EXPECT_EQ((*counted)[3], 0xFF);
    EXPECT_EQ(std::string(counted->begin() + 4, counted->end()), data255);
    // A count byte cannot express 256: refused whatever the length argument.
    EXPECT_FALSE(esc::PrintBarCode(1, 73, 256, data256.c_str()));
    // Zero is what 256 becomes when cut to one byte, so a check that compared cut values would
    // accept this call and send a count of 0 before 256 characters.
    EXPECT_FALSE(esc::PrintBarCode(1, 73, 0, data256.c_str()));
}

TEST(EscPos, LongQRcodeData) {
    const std::string data1000(1000, 'q');
    const esc::CheckedBytes plain = esc::PrintQRcode(0, 3, 2, 0, data1000.c_str());
    ASSERT_TRUE(plain);
    // Five head bytes, 1000 characters and the closing 00. The version, level and symbology bytes
    // precede the data, so the data starts at index 5.
    ASSERT_EQ(plain->size(), 1006u);
    EXPECT_EQ(std::string(plain->begin() + 5, plain->end() - 1), data1000);
    EXPECT_EQ(plain->back(), 0x00);

    const esc::CheckedBytes counted = esc::PrintQRcode(1, 3, 2, 1000, data1000.c_str());
    ASSERT_TRUE(counted);
    // The counted head is two bytes longer because it carries the length, low byte first: 1000 is
    // 0x03E8 and goes out as E8 03. The closing 00 is gone, which gives 7 + 1000.
    ASSERT_EQ(counted->size(), 1007u);
    EXPECT_EQ(Bytes(counted->begin(), counted->begin() + 7), (Bytes{0x1D, 0x6B, 0x61, 0x03, 0x02, 0xE8, 0x03}));
    EXPECT_EQ(std::string(counted->begin() + 7, counted->end()), data1000);

    // The two sides of the 16-bit length field: 65535 fills both bytes with FF, and 65536 would
    // wrap to 00 00.
    const std::string most(65535, 'x'), tooMany(65536, 'x');
    const esc::CheckedBytes largest = esc::PrintQRcode(1, 3, 2, 65535, most.c_str());
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), 65542u);
    EXPECT_EQ((*largest)[5], 0xFF);
    EXPECT_EQ((*largest)[6], 0xFF);
    EXPECT_FALSE(esc::PrintQRcode(1, 3, 2, 65536, tooMany.c_str()));  // two length bytes cannot hold it
    // The same 65536 characters pass in the uncounted form, which has no length field to overflow.
    // The extra 6 are the five head bytes and the closing 00.
    const esc::CheckedBytes unbounded = esc::PrintQRcode(0, 3, 2, 0, tooMany.c_str());
    ASSERT_TRUE(unbounded);
    EXPECT_EQ(unbounded->size(), 65536u + 6);
}

// Caller data never becomes printer commands: uncounted data is printable
// only, and each symbology goes only in the form the printer reads it in.
TEST(EscPos, BarcodeDataStaysData) {
    for (const auto &c : cases::kBarcodes) {
        // On a refused row the sent bytes are not looked at, so such a row needs none.
        const MaybeBytes expected = c.refused ? kRefused : MaybeBytes(Bytes(c.sent.begin(), c.sent.end()));
        EXPECT_EQ(Show(Of(esc::PrintBarCode(c.counted, c.symbology, c.length, c.data))), Show(expected)) << c.what;
    }
}

// Every byte value and every symbology byte against the two rules.
TEST(EscPos, BarcodeRulesOverEveryByte) {
    // Symbologies 0 to 6 go only uncounted and 65 to 73 only counted. The rest, 7 to 64 and 74 to
    // 255, must be accepted in both forms, so 70 fails the first check's call and 7 fails neither.
    for (int m = 0; m < 256; ++m) {
        const bool countedOnly = m >= 65 && m <= 73, uncountedOnly = m <= 6;
        // The data is a single digit and the counted call's length matches it, so a refusal here
        // can come from nothing but the symbology.
        EXPECT_EQ(esc::PrintBarCode(0, m, 0, "1").has_value(), !countedOnly) << m;
        EXPECT_EQ(esc::PrintBarCode(1, m, 1, "1").has_value(), !uncountedOnly) << m;
    }
    // Starts at 1 because a zero byte would end the C string early and shorten the data.
    for (int b = 1; b < 256; ++b) {
        // The byte under test sits between two digits, so a check of just the first or last
        // character would miss it.
        const char data[] = {'1', static_cast<char>(b), '2', 0};
        EXPECT_EQ(esc::PrintBarCode(0, 2, 0, data).has_value(), b >= 0x20 && b <= 0x7E) << b;
        // The counted form takes the control bytes that the uncounted one refuses, as its length
        // and not a 00 marks where the data ends.
        EXPECT_TRUE(esc::PrintBarCode(1, 73, 3, data).has_value()) << b;
    }
}
