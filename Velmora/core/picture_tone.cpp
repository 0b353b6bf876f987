#include "picture_tone.h"

#include <cstring>
#include <new>
#include <optional>

#include "mono.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VELMORA_TONE_SSE2 1
#endif

namespace velmora::picture {

namespace {

// Room before and after each error row: the kernels write a little past
// both ends of a row (values nobody reads) instead of testing.
constexpr std::size_t kPad = 32;

// ---- The reference kernels: one row at a time --------------------------------
//
// Floyd-Steinberg.  Errors are whole levels; what a pixel receives is kept
// in 1/16 of a level: carry[x] holds 1 e + 5 e + 3 e of the row above, the
// pixel to the left adds 7 e.  The pixel's value is round(level +
// received / 16): s = 16 level + received + 8, black when s < 16 * 128, its
// error s / 16 (floored) minus 0 or 255.  What the next row receives is
// written once per pixel, in place: carry[x - 1] is complete (and no longer
// read) when pixel x is done, so the row carries the partial sums for x and
// x + 1.
void FsRowPlain(const std::uint8_t *level, std::size_t w, std::int16_t *carry, std::uint8_t *mono) {
    int e = 0, c0 = 0, c1 = 0;
    unsigned bits = 0;
    for (std::size_t x = 0; x < w; ++x) {
        const int s = 16 * level[x] + carry[x] + 8 + 7 * e;
        const int black = s < 16 * 128;
        const int err = (s >> 4) - (black ? 0 : 255);
        carry[static_cast<std::ptrdiff_t>(x) - 1] = static_cast<std::int16_t>(c0 + 3 * err);
        c0 = c1 + 5 * err;
        c1 = err;
        e = err;
        bits = (bits << 1) | static_cast<unsigned>(black);
        if ((x & 7) == 7) mono[x >> 3] = static_cast<std::uint8_t>(bits);
    }
    carry[w - 1] = static_cast<std::int16_t>(c0);
    if (w & 7) mono[w >> 3] = static_cast<std::uint8_t>(bits << (8 - (w & 7)));
}

// Atkinson.  Each of six neighbours receives 1/8 of the error; received
// amounts are kept in 1/8 of a level.  carry[x] is what the row above sends
// (the errors of its pixels x - 1, x, x + 1), older[x] the error of pixel x
// two rows up (replaced by this row's error), and the two pixels to the
// left add theirs: s = 8 level + received + 4, black when s < 8 * 128.
void AtRowPlain(const std::uint8_t *level, std::size_t w, std::int16_t *carry, std::int16_t *older,
                std::uint8_t *mono) {
    int e1 = 0, e2 = 0;
    unsigned bits = 0;
    for (std::size_t x = 0; x < w; ++x) {
        const int s = 8 * level[x] + carry[x] + older[x] + 4 + e1 + e2;
        const int black = s < 8 * 128;
        const int e = (s >> 3) - (black ? 0 : 255);
        carry[static_cast<std::ptrdiff_t>(x) - 1] = static_cast<std::int16_t>(e2 + e1 + e);
        older[x] = static_cast<std::int16_t>(e);
        e2 = e1;
        e1 = e;
        bits = (bits << 1) | static_cast<unsigned>(black);
        if ((x & 7) == 7) mono[x >> 3] = static_cast<std::uint8_t>(bits);
    }
    carry[w - 1] = static_cast<std::int16_t>(e2 + e1);
    if (w & 7) mono[w >> 3] = static_cast<std::uint8_t>(bits << (8 - (w & 7)));
}

// ---- Ordered ------------------------------------------------------------------

constexpr std::uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},  //
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},  //
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},  //
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// The bits of each byte in reverse order (a byte mask has the leftmost dot
// in bit 0).
struct Reverse {
    std::uint8_t t[256];
    constexpr Reverse() : t() {
        for (int v = 0; v < 256; ++v) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (v & (1 << b)) r |= 0x80 >> b;
            t[v] = static_cast<std::uint8_t>(r);
        }
    }
};
constexpr Reverse kReverse;

void OrderedRow(const std::uint8_t *level, std::size_t width, std::size_t y, bool plain, std::uint8_t *mono) {
    const std::uint8_t *m = kBayer[y & 7];
    std::uint8_t limit[16];  // black below 4 M + 2
    for (int k = 0; k < 16; ++k) limit[k] = static_cast<std::uint8_t>(4 * m[k & 7] + 2);
    std::size_t x = 0;
#if defined(VELMORA_TONE_SSE2)
    if (!plain) {
        const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
        const __m128i lim = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(limit)), flip);
        for (; x + 16 <= width; x += 16) {
            __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(level + x)), flip);
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, lim)));
            mono[x >> 3] = kReverse.t[mask & 0xFF];
            mono[(x >> 3) + 1] = kReverse.t[mask >> 8];
        }
    }
#else
    (void)plain;
#endif
    for (; x < width; x += 8) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < 8; ++k) byte = (byte << 1) | (x + k < width && level[x + k] < limit[k] ? 1u : 0u);
        mono[x >> 3] = static_cast<std::uint8_t>(byte);
    }
}

#if defined(VELMORA_TONE_SSE2)

// ---- Sixteen rows at once -------------------------------------------------------
//
// Lane k holds row k of the group; at step t it works on pixel x = t - 2k.
// Pixel x of row k needs what row k - 1 sends to x, complete once row k - 1
// has done pixel x + 1: one step earlier in lane k - 1, so a shift of the
// previous step's vector by one lane.  Lane 0 takes it from the carry row
// instead, and the last lane's goes back to the carry row.  A lane outside
// its row (t < 2k, or x >= width) has its error forced to 0, which keeps
// its state at 0 until its row starts, and after the row's last pixel hands
// on the row's final partial sums.  The lanes are two vectors of eight
// (two chains of arithmetic in flight); steps: width + 31, so that the last
// lane also passes x = width.

constexpr std::size_t kLanes = Toner::kGroup;         // two vectors of eight 16-bit lanes
constexpr std::size_t kSteps = 2 * (kLanes - 1) + 1;  // steps beyond the width

// Keeps the compiler from folding a value into the chain that follows (it
// would otherwise reassociate sums so that the error arrives first).
inline __m128i Opaque(__m128i v) {
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+x"(v));
#endif
    return v;
}

// Interleaves eight rows (rows first .. first + 7 of the group) for the
// kernels: skew[8 t + j] = row (first + j)'s level at t - 2 (first + j),
// 0 outside the row, for t in [0, steps).
void Interleave(const std::uint8_t *levels, std::ptrdiff_t stride, std::size_t first, std::size_t w, std::size_t steps,
                std::uint8_t *skew) {
    for (std::size_t t0 = 0; t0 < steps; t0 += 16) {
        __m128i r[8];
        for (std::size_t j = 0; j < 8; ++j) {
            const std::uint8_t *row = levels + static_cast<std::ptrdiff_t>(first + j) * stride;
            const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(t0) - static_cast<std::ptrdiff_t>(2 * (first + j));
            if (from >= 0 && static_cast<std::size_t>(from) + 16 <= w) {
                r[j] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + from));
            } else {
                alignas(16) std::uint8_t tmp[16] = {};
                for (std::ptrdiff_t i = 0; i < 16; ++i)
                    if (from + i >= 0 && static_cast<std::size_t>(from + i) < w) tmp[i] = row[from + i];
                r[j] = _mm_load_si128(reinterpret_cast<const __m128i *>(tmp));
            }
        }
        const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a1 = _mm_unpackhi_epi8(r[0], r[1]);
        const __m128i a2 = _mm_unpacklo_epi8(r[2], r[3]), a3 = _mm_unpackhi_epi8(r[2], r[3]);
        const __m128i a4 = _mm_unpacklo_epi8(r[4], r[5]), a5 = _mm_unpackhi_epi8(r[4], r[5]);
        const __m128i a6 = _mm_unpacklo_epi8(r[6], r[7]), a7 = _mm_unpackhi_epi8(r[6], r[7]);
        const __m128i b0 = _mm_unpacklo_epi16(a0, a2), b1 = _mm_unpackhi_epi16(a0, a2);
        const __m128i b2 = _mm_unpacklo_epi16(a4, a6), b3 = _mm_unpackhi_epi16(a4, a6);
        const __m128i b4 = _mm_unpacklo_epi16(a1, a3), b5 = _mm_unpackhi_epi16(a1, a3);
        const __m128i b6 = _mm_unpacklo_epi16(a5, a7), b7 = _mm_unpackhi_epi16(a5, a7);
        __m128i *out = reinterpret_cast<__m128i *>(skew + 8 * t0);
        _mm_storeu_si128(out + 0, _mm_unpacklo_epi32(b0, b2));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(b0, b2));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(b1, b3));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(b1, b3));
        _mm_storeu_si128(out + 4, _mm_unpacklo_epi32(b4, b6));
        _mm_storeu_si128(out + 5, _mm_unpackhi_epi32(b4, b6));
        _mm_storeu_si128(out + 6, _mm_unpacklo_epi32(b5, b7));
        _mm_storeu_si128(out + 7, _mm_unpackhi_epi32(b5, b7));
    }
}

// De-interleaves the black decisions of eight rows: bit j of black[t] is
// row (first + j)'s at step t, pixel t - 2 (first + j).  `black` has 16
// bytes of room past the steps.
void Deinterleave(const std::uint8_t *black, std::size_t first, std::size_t w, std::uint8_t *mono,
                  std::ptrdiff_t monoStride) {
    const std::size_t rowBytes = mono::RowBytes(w);
    for (std::size_t j = 0; j < 8; ++j) {
        std::uint8_t *out = mono + static_cast<std::ptrdiff_t>(first + j) * monoStride;
        const std::uint8_t *from = black + 2 * (first + j);
        const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(7 - j));
        for (std::size_t x = 0; x < w; x += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_sll_epi16(v, shift)));
            out[x >> 3] = kReverse.t[mask & 0xFF];
            if ((x >> 3) + 1 < rowBytes) out[(x >> 3) + 1] = kReverse.t[mask >> 8];
        }
        if (w & 7) out[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (w & 7));
    }
}

// Lanes inside their rows, for the vector of lanes 8 h .. 8 h + 7: at the
// start (step t < 30: lanes k <= t / 2) and at the end (step t >= width:
// lanes k > (t - width) / 2).
inline __m128i LeadMask(std::size_t t, int h) {
    const __m128i k2 =
        _mm_add_epi16(_mm_setr_epi16(0, 2, 4, 6, 8, 10, 12, 14), _mm_set1_epi16(static_cast<short>(16 * h)));
    return _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(t + 1)), k2);
}
inline __m128i TailMask(std::size_t past, int h) {
    const __m128i k2 =
        _mm_add_epi16(_mm_setr_epi16(0, 2, 4, 6, 8, 10, 12, 14), _mm_set1_epi16(static_cast<short>(16 * h)));
    return _mm_cmpgt_epi16(k2, _mm_set1_epi16(static_cast<short>(past)));
}

template <class Step>
inline void RunSteps(std::size_t w, Step &step) {
    std::size_t t = 0;
    for (; t < 2 * (kLanes - 1); ++t) step(t, LeadMask(t, 0), LeadMask(t, 1));
    const __m128i all = _mm_set1_epi8(-1);
    for (; t < w; ++t) step(t, all, all);
    for (; t < w + kSteps; ++t) step(t, TailMask(t - w, 0), TailMask(t - w, 1));
}

// Floyd-Steinberg on sixteen rows; the arithmetic of FsRowPlain per lane.
// What a lane receives from the lane above, c0 + 3 err of its previous
// step, is split so that only the part from that step's error waits for it:
// s = (16 level + 8 + shifted c0) + (7 err + shifted 3 err).
void FsGroup(std::size_t w, const std::uint8_t *skewLo, const std::uint8_t *skewHi, std::int16_t *carry,
             std::uint8_t *blackLo, std::uint8_t *blackHi) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(8), mid = _mm_set1_epi16(16 * 128);
    const __m128i white = _mm_set1_epi16(255);
    __m128i eL = zero, c0L = zero, c1L = zero, earlyL = zero;  // lanes 0..7
    __m128i eH = zero, c0H = zero, c1H = zero, earlyH = zero;  // lanes 8..15
    auto step = [&](std::size_t t, __m128i insideL, __m128i insideH) {
        const __m128i levelL =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(skewLo + 8 * t)), zero);
        const __m128i levelH =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(skewHi + 8 * t)), zero);
        const __m128i top = _mm_cvtsi32_si128(static_cast<std::uint16_t>(carry[t]));
        const __m128i baseL = Opaque(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(levelL, 4), half),
                                                   _mm_or_si128(_mm_slli_si128(earlyL, 2), top)));
        const __m128i baseH =
            Opaque(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(levelH, 4), half),
                                 _mm_or_si128(_mm_slli_si128(earlyH, 2), _mm_srli_si128(earlyL, 14))));
        const __m128i e3L = _mm_add_epi16(_mm_add_epi16(eL, eL), eL), e3H = _mm_add_epi16(_mm_add_epi16(eH, eH), eH);
        const __m128i e7L = _mm_sub_epi16(_mm_slli_epi16(eL, 3), eL), e7H = _mm_sub_epi16(_mm_slli_epi16(eH, 3), eH);
        const __m128i sL = _mm_add_epi16(baseL, _mm_add_epi16(e7L, _mm_slli_si128(e3L, 2)));
        const __m128i sH =
            _mm_add_epi16(baseH, _mm_add_epi16(e7H, _mm_or_si128(_mm_slli_si128(e3H, 2), _mm_srli_si128(e3L, 14))));
        const __m128i blackL = _mm_cmplt_epi16(sL, mid), blackH = _mm_cmplt_epi16(sH, mid);
        const __m128i errL =
            _mm_and_si128(_mm_sub_epi16(_mm_srai_epi16(sL, 4), _mm_andnot_si128(blackL, white)), insideL);
        const __m128i errH =
            _mm_and_si128(_mm_sub_epi16(_mm_srai_epi16(sH, 4), _mm_andnot_si128(blackH, white)), insideH);
        const __m128i sentH = _mm_add_epi16(c0H, _mm_add_epi16(_mm_add_epi16(errH, errH), errH));
        earlyL = c0L;
        earlyH = c0H;
        c0L = _mm_add_epi16(c1L, _mm_add_epi16(_mm_slli_epi16(errL, 2), errL));
        c0H = _mm_add_epi16(c1H, _mm_add_epi16(_mm_slli_epi16(errH, 2), errH));
        c1L = errL;
        c1H = errH;
        eL = errL;
        eH = errH;
        carry[static_cast<std::ptrdiff_t>(t) - 31] = static_cast<std::int16_t>(_mm_extract_epi16(sentH, 7));
        blackLo[t] = static_cast<std::uint8_t>(_mm_movemask_epi8(_mm_packs_epi16(blackL, zero)));
        blackHi[t] = static_cast<std::uint8_t>(_mm_movemask_epi8(_mm_packs_epi16(blackH, zero)));
    };
    RunSteps(w, step);
}

// Atkinson on sixteen rows; the arithmetic of AtRowPlain per lane.  What
// lane k receives from two rows up is lane k - 2's error four steps
// earlier; lanes 0 and 1 take it from the rows kept from the previous group
// (older: the group's row -2, newer: row -1), and lanes 14 and 15 leave
// theirs there.
void AtGroup(std::size_t w, const std::uint8_t *skewLo, const std::uint8_t *skewHi, std::int16_t *carry,
             std::int16_t *older, std::int16_t *newer, std::uint8_t *blackLo, std::uint8_t *blackHi) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(4), mid = _mm_set1_epi16(8 * 128);
    const __m128i white = _mm_set1_epi16(255);
    __m128i e1L = zero, e2L = zero, h1L = zero, h2L = zero, h3L = zero, h4L = zero, earlyL = zero;
    __m128i e1H = zero, e2H = zero, h1H = zero, h2H = zero, h3H = zero, h4H = zero, earlyH = zero;
    auto step = [&](std::size_t t, __m128i insideL, __m128i insideH) {
        const __m128i levelL =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(skewLo + 8 * t)), zero);
        const __m128i levelH =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(skewHi + 8 * t)), zero);
        const __m128i top = _mm_cvtsi32_si128(static_cast<std::uint16_t>(carry[t]));
        // Two rows up: h4 (the errors of four steps ago) moved two lanes;
        // lanes 0 and 1 from the kept rows.
        const std::uint32_t kept =
            static_cast<std::uint16_t>(older[t]) |
            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(newer[static_cast<std::ptrdiff_t>(t) - 2])) << 16);
        const __m128i upL = _mm_or_si128(_mm_slli_si128(h4L, 4), _mm_cvtsi32_si128(static_cast<int>(kept)));
        const __m128i upH = _mm_or_si128(_mm_slli_si128(h4H, 4), _mm_srli_si128(h4L, 12));
        // What the row above sent: (e2 + e1) of its previous step, known
        // early, plus its previous error.
        const __m128i baseL = Opaque(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(levelL, 3), half),
                                                   _mm_add_epi16(upL, _mm_or_si128(_mm_slli_si128(earlyL, 2), top))));
        const __m128i baseH = Opaque(
            _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(levelH, 3), half),
                          _mm_add_epi16(upH, _mm_or_si128(_mm_slli_si128(earlyH, 2), _mm_srli_si128(earlyL, 14)))));
        const __m128i sL = _mm_add_epi16(_mm_add_epi16(baseL, e2L), _mm_add_epi16(e1L, _mm_slli_si128(e1L, 2)));
        const __m128i sH =
            _mm_add_epi16(_mm_add_epi16(baseH, e2H),
                          _mm_add_epi16(e1H, _mm_or_si128(_mm_slli_si128(e1H, 2), _mm_srli_si128(e1L, 14))));
        const __m128i blackL = _mm_cmplt_epi16(sL, mid), blackH = _mm_cmplt_epi16(sH, mid);
        const __m128i eL =
            _mm_and_si128(_mm_sub_epi16(_mm_srai_epi16(sL, 3), _mm_andnot_si128(blackL, white)), insideL);
        const __m128i eH =
            _mm_and_si128(_mm_sub_epi16(_mm_srai_epi16(sH, 3), _mm_andnot_si128(blackH, white)), insideH);
        const __m128i sentH = _mm_add_epi16(_mm_add_epi16(e2H, e1H), eH);
        earlyL = _mm_add_epi16(e2L, e1L);  // this step's e2 + e1: the next step's early part
        earlyH = _mm_add_epi16(e2H, e1H);
        e2L = e1L;
        e2H = e1H;
        e1L = eL;
        e1H = eH;
        h4L = h3L, h3L = h2L, h2L = h1L, h1L = eL;
        h4H = h3H, h3H = h2H, h2H = h1H, h1H = eH;
        carry[static_cast<std::ptrdiff_t>(t) - 31] = static_cast<std::int16_t>(_mm_extract_epi16(sentH, 7));
        older[static_cast<std::ptrdiff_t>(t) - 28] = static_cast<std::int16_t>(_mm_extract_epi16(eH, 6));
        newer[static_cast<std::ptrdiff_t>(t) - 30] = static_cast<std::int16_t>(_mm_extract_epi16(eH, 7));
        blackLo[t] = static_cast<std::uint8_t>(_mm_movemask_epi8(_mm_packs_epi16(blackL, zero)));
        blackHi[t] = static_cast<std::uint8_t>(_mm_movemask_epi8(_mm_packs_epi16(blackH, zero)));
    };
    RunSteps(w, step);
}

#endif  // VELMORA_TONE_SSE2

}  // namespace

struct Toner::Work {
    std::optional<mono::RowPacker> threshold;
    std::unique_ptr<std::int16_t[]> store;
    std::int16_t *carry = nullptr, *older = nullptr, *newer = nullptr;
    std::unique_ptr<std::uint8_t[]> skew, black;

#if defined(VELMORA_TONE_SSE2)
    // Two halves each: lanes 0..7 and 8..15.
    static std::size_t SkewBytes(std::size_t w) { return 8 * (w + kSteps + 16); }
    static std::size_t BlackBytes(std::size_t w) { return w + kSteps + 48; }
    std::uint8_t *skewLo() { return skew.get(); }
    std::uint8_t *skewHi(std::size_t w) { return skew.get() + SkewBytes(w); }
    std::uint8_t *blackLo() { return black.get(); }
    std::uint8_t *blackHi(std::size_t w) { return black.get() + BlackBytes(w); }
    void Interleave(const std::uint8_t *levels, std::ptrdiff_t stride, std::size_t w) {
        picture::Interleave(levels, stride, 0, w, w + kSteps, skewLo());
        picture::Interleave(levels, stride, 8, w, w + kSteps, skewHi(w));
    }
    void Deinterleave(std::size_t w, std::uint8_t *mono, std::ptrdiff_t monoStride) {
        picture::Deinterleave(blackLo(), 0, w, mono, monoStride);
        picture::Deinterleave(blackHi(w), 8, w, mono, monoStride);
    }
#endif
};

Toner::Toner(Tone tone, std::size_t width) : tone_(tone), width_(width) {}
Toner::~Toner() = default;

std::unique_ptr<Toner> Toner::Make(Tone tone, std::size_t width, bool plain) {
    if (width == 0 || width > (std::size_t{1} << 24)) return nullptr;
    std::unique_ptr<Toner> t(new (std::nothrow) Toner(tone, width));
    if (!t) return nullptr;
    t->plain_ = plain;
    t->work_.reset(new (std::nothrow) Work());
    if (!t->work_) return nullptr;
    Work &k = *t->work_;
    std::size_t rows = 0;
    switch (tone) {
    case Tone::kThreshold: try { k.threshold.emplace(mono::RowPacker::Level8(width));
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        if (plain) k.threshold->UseIsa(mono::Isa::kScalar);
        return t;
    case Tone::kOrdered: return t;
    case Tone::kFloydSteinberg: rows = 1; break;
    case Tone::kAtkinson: rows = 3; break;
    default: return nullptr;
    }
    const std::size_t span = width + 2 * kPad;
    k.store.reset(new (std::nothrow) std::int16_t[rows * span]);
    if (!k.store) return nullptr;
    std::memset(k.store.get(), 0, rows * span * sizeof(std::int16_t));
    k.carry = k.store.get() + kPad;
    if (rows == 3) {
        k.older = k.carry + span;
        k.newer = k.older + span;
    }
#if defined(VELMORA_TONE_SSE2)
    if (!plain) {
        k.skew.reset(new (std::nothrow) std::uint8_t[2 * Work::SkewBytes(width)]);
        k.black.reset(new (std::nothrow) std::uint8_t[2 * Work::BlackBytes(width)]);
        if (!k.skew || !k.black) return nullptr;
        std::memset(k.black.get(), 0, 2 * Work::BlackBytes(width));
    }
#endif
    return t;
}

void Toner::Rows(const std::uint8_t *levels, std::ptrdiff_t stride, std::size_t count, std::uint8_t *mono,
                 std::ptrdiff_t monoStride) {
    const std::size_t w = width_;
    Work &k = *work_;
    auto level = [&](std::size_t i) { return levels + static_cast<std::ptrdiff_t>(i) * stride; };
    auto dots = [&](std::size_t i) { return mono + static_cast<std::ptrdiff_t>(i) * monoStride; };
    std::size_t i = 0;
#if defined(VELMORA_TONE_SSE2)
    // Sixteen rows at a time where the rows are wide enough for the
    // kernel's start and end to stay apart; the rest row by row below.
    auto inGroups = [&](auto &&group) {
        if (plain_ || w < 2 * kLanes) return;
        for (; i + kLanes <= count; i += kLanes) {
            k.Interleave(level(i), stride, w);
            group();
            k.Deinterleave(w, dots(i), monoStride);
        }
    };
#endif
    switch (tone_) {
    case Tone::kThreshold:
        for (; i < count; ++i) k.threshold->Pack(level(i), dots(i));
        break;
    case Tone::kOrdered:
        for (; i < count; ++i) OrderedRow(level(i), w, row_ + i, plain_, dots(i));
        break;
    case Tone::kFloydSteinberg:
#if defined(VELMORA_TONE_SSE2)
        inGroups([&] { FsGroup(w, k.skewLo(), k.skewHi(w), k.carry, k.blackLo(), k.blackHi(w)); });
#endif
        for (; i < count; ++i) FsRowPlain(level(i), w, k.carry, dots(i));
        break;
    case Tone::kAtkinson:
#if defined(VELMORA_TONE_SSE2)
        inGroups([&] { AtGroup(w, k.skewLo(), k.skewHi(w), k.carry, k.older, k.newer, k.blackLo(), k.blackHi(w)); });
#endif
        for (; i < count; ++i) {
            AtRowPlain(level(i), w, k.carry, k.older, dots(i));
            std::int16_t *t = k.older;
            k.older = k.newer;
            k.newer = t;
        }
        break;
    }
    row_ += count;
}

int Dither(Tone tone, const std::uint8_t *levels, std::ptrdiff_t stride, std::size_t width, std::size_t height,
           std::uint8_t *mono, bool plain) {
    if (width == 0 || height == 0) return 1;
    std::unique_ptr<Toner> t = Toner::Make(tone, width, plain);
    if (!t) return Error::kNoMemory;
    t->Rows(levels, stride, height, mono, static_cast<std::ptrdiff_t>(mono::RowBytes(width)));
    return 1;
}

}  // namespace velmora::picture
