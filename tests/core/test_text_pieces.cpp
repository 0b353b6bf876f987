// Caller text cleaned in pieces: wherever the pieces end, the pieces'
// cleaning is exactly the cleaning of the whole text, and no piece is
// longer than asked or empty.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text.h"

using velmora::text::Clean;
using velmora::text::CleanInto;
using velmora::text::PieceEnd;

namespace {

// The text cleaned piece by piece, each at most `most` bytes.
std::string CleanInPieces(const std::string &text, std::size_t most) {
    std::string out;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = PieceEnd(text, from, most);
        EXPECT_GT(end, from);
        EXPECT_LE(end - from, most < 4 ? 4 : most);
        CleanInto(std::string_view(text).substr(from, end - from), out);
        from = end;
    }
    return out;
}

}  // namespace

// Texts made of characters of every length, malformed parts, cut-off
// sequences, surrogates, overlong forms and controls, and long runs of
// continuation bytes, cut at every piece length from 1 to 40 bytes.
TEST(TextPieces, PiecesCleanAsTheWholeText) {
    const char *parts[] = {"a",
                           "\xC3\xA9",
                           "\xE4\xB8\xAD",
                           "\xF0\x9F\x98\x80",
                           "\x80",
                           "\xBF\xBF",
                           "\xE4\xB8",
                           "\xF0\x9F\x98",
                           "\xC0\xAF",
                           "\xED\xA0\x80",
                           "\xFF",
                           "\x1B",
                           "\xC2\x85",
                           "\xF4\x90\x80\x80",
                           "\xE0\x80\x80",
                           "\n",
                           "\x80\x80\x80\x80\x80\x80\x80"};
    std::mt19937 rng(19);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int count = static_cast<int>(rng() % 60);
        for (int i = 0; i < count; ++i) text += parts[rng() % (sizeof parts / sizeof parts[0])];
        const std::string whole = Clean(text);
        for (std::size_t most = 1; most <= 40; ++most) ASSERT_EQ(CleanInPieces(text, most), whole) << most;
    }
}

TEST(TextPieces, LongTextsGoInPiecesOfTheUsualSize) {
    const std::string text(3 * velmora::text::kPieceBytes + 5, '\x80');  // no character at all
    EXPECT_EQ(PieceEnd(text, 0), velmora::text::kPieceBytes);
    EXPECT_EQ(PieceEnd(text, 3 * velmora::text::kPieceBytes), text.size());
    EXPECT_EQ(CleanInPieces(text, velmora::text::kPieceBytes), std::string(text.size(), '?'));
    EXPECT_EQ(PieceEnd("", 0), 0u);
}
