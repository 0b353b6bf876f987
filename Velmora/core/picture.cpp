/*
 * Turns rows of grey or colour pixels into a finished printer buffer: plain dots, raster bands or
 * label bitmaps, each band behind its own head. PlanJob fixes the output size and exact byte count
 * first, and Composer allocates from that plan in Begin. Rows makes levels of each source row and
 * pushes them into the scaler, which hands output rows back to EmitRow; FlushGroup tones them in
 * groups and appends them at cursor_. Finish flushes the last group and gives the buffer away. The
 * calls must come as Begin, Rows, Finish, with state_ carrying 1 while running and the error code
 * after a failure.
 */
#include "picture.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "escpos.h"
#include "mono.h"
#include "picture_decode.h"
#include "picture_scale.h"
#include "picture_tone.h"
#include "tspl.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VELMORA_PICTURE_SSE2 1
#if defined(__GNUC__) || defined(__clang__)
#include <tmmintrin.h>
// The attribute enables SSSE3 for a single function while the rest keeps the baseline, so such a
// function may be called only after a run-time CPU check.
#define VELMORA_PICTURE_SSSE3 __attribute__((target("ssse3")))
#endif
#endif

namespace velmora::picture {

namespace {

// The widest and tallest source the scaler takes (its sums stay in range).
constexpr std::int64_t kMaxSourceSide = std::int64_t{1} << 20;

// floor(t / 1000) for t up to 255000, as (t / 8) * 33555 / 2^22 (exact over
// that range; checked by the tests for every colour).
inline unsigned Div1000(unsigned t) { return ((t >> 3) * 33555u) >> 22; }

// Colours with a weighted sum of exactly 128000 take the double rule.
void FixTies(const std::uint8_t *pixels, std::size_t width, std::size_t bpp, int r, int g, int b, int a,
             std::uint8_t *levels) {
    // The whole row is redone, because the callers keep one tie flag per row and not the
    // positions. Pixels without a tie get the same value again, since Level divides them by the
    // same Div1000. The channel arguments are byte offsets inside a pixel, and a negative alpha
    // offset means no compositing.
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t *p = pixels + x * bpp;
        int R = p[r], G = p[g], B = p[b];
        if (a >= 0) {
            R = OnWhite(R, p[a]);
            G = OnWhite(G, p[a]);
            B = OnWhite(B, p[a]);
        }
        levels[x] = Level(R, G, B);
    }
}

#if defined(VELMORA_PICTURE_SSE2)
// Four pixels of 4 bytes (channel bytes at kR, kG, kB, alpha at kA or none)
// to their weighted sums 299 R + 587 G + 114 B, alpha composited on white
// first: c' = 255 - round((255 - c) a / 255), all in 16-bit lanes.
template <int kR, int kG, int kB, int kA>
inline __m128i Sums4(__m128i px4, __m128i weights) {
    const __m128i zero = _mm_setzero_si128();
    // Widening to 16 bits leaves two pixels in each half, four lanes per pixel, in the byte order
    // of the source.
    __m128i lo = _mm_unpacklo_epi8(px4, zero), hi = _mm_unpackhi_epi8(px4, zero);
    if (kA >= 0) {
        constexpr int a = kA < 0 ? 0 : kA;
        const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
        auto composite = [&](__m128i v) {
            // Copies each pixel's alpha into all four of its lanes. The alpha lane is composited
            // as well, which does no harm because its weight is 0.
            const __m128i alpha =
                _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(a, a, a, a)), _MM_SHUFFLE(a, a, a, a));
            // The largest value is 255 * 255 + 128 = 65153, and adding its own high byte gives
            // 65407, so the lanes hold it as unsigned; the shifts must stay logical. For c = 0 and
            // a = 128: t = 32768, (32768 + 128) >> 8 = 128, and the result is 127.
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, v), alpha), half);
            return _mm_sub_epi16(full, _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8));
        };
        lo = composite(lo);
        hi = composite(hi);
    }
    // Each pixel yields two 32-bit partial sums, for RGB order 299 R + 587 G and 114 B + 0. The
    // shuffles below gather the first parts and the second parts of all four pixels so that one
    // addition finishes them.
    const __m128i a = _mm_madd_epi16(lo, weights), b = _mm_madd_epi16(hi, weights);
    // Pairs of partial sums, one pair per pixel, added.
    return _mm_add_epi32(
        _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0))),
        _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1))));
}

// Weighted sums of 16 pixels into 16 levels (Div1000 on 16-bit lanes: the
// high half of (t / 8) * 33555, shifted by 6); `ties` collects sums of
// exactly 128000.
inline __m128i Levels16(__m128i t0, __m128i t1, __m128i t2, __m128i t3, unsigned &ties) {
    // 33555 does not fit a signed short, but only its bit pattern matters, as the multiplication
    // below is the unsigned one.
    const __m128i tie = _mm_set1_epi32(mono::kTieSum), m = _mm_set1_epi16(static_cast<short>(33555));
    // Ties must be looked for before the shift by 3, which would make 128000 to 128007 look alike.
    const __m128i eq = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(t0, tie), _mm_cmpeq_epi32(t1, tie)),
                                    _mm_or_si128(_mm_cmpeq_epi32(t2, tie), _mm_cmpeq_epi32(t3, tie)));
    // Only zero or non-zero has a meaning here: the four comparisons are merged, so the bits no
    // longer tell which pixel tied.
    ties |= static_cast<unsigned>(_mm_movemask_epi8(eq));
    // The largest sum, 255000, becomes 31875 after the shift, below 32767, so the signed
    // saturating pack never clips.
    const __m128i u01 = _mm_packs_epi32(_mm_srli_epi32(t0, 3), _mm_srli_epi32(t1, 3));
    const __m128i u23 = _mm_packs_epi32(_mm_srli_epi32(t2, 3), _mm_srli_epi32(t3, 3));
    return _mm_packus_epi16(_mm_srli_epi16(_mm_mulhi_epu16(u01, m), 6), _mm_srli_epi16(_mm_mulhi_epu16(u23, m), 6));
}

template <int kR, int kG, int kB>
inline __m128i Weights() {
    // The weights sit at the channels' byte positions. The position left over keeps weight 0, so
    // an alpha or unused byte adds nothing to the sum.
    short w[4] = {0, 0, 0, 0};
    w[kR] = mono::kWeightR;
    w[kG] = mono::kWeightG;
    w[kB] = mono::kWeightB;
    return _mm_setr_epi16(w[0], w[1], w[2], w[3], w[0], w[1], w[2], w[3]);
}

// 4-byte pixels, 16 at a time; returns how many pixels it did.
template <int kR, int kG, int kB, int kA>
std::size_t Levels32Sse2(const std::uint8_t *p, std::size_t width, std::uint8_t *levels, unsigned &ties) {
    const __m128i w = Weights<kR, kG, kB>();
    std::size_t x = 0;
    // Only full blocks of 64 bytes are read, so no load passes the end of the row; up to 15 pixels
    // remain for the scalar loop in ColourLevels.
    for (; x + 16 <= width; x += 16) {
        const __m128i *q = reinterpret_cast<const __m128i *>(p + 4 * x);
        const __m128i out = Levels16(
            Sums4<kR, kG, kB, kA>(_mm_loadu_si128(q), w), Sums4<kR, kG, kB, kA>(_mm_loadu_si128(q + 1), w),
            Sums4<kR, kG, kB, kA>(_mm_loadu_si128(q + 2), w), Sums4<kR, kG, kB, kA>(_mm_loadu_si128(q + 3), w), ties);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(levels + x), out);
    }
    return x;
}

#if defined(VELMORA_PICTURE_SSSE3)
// 3-byte pixels, 16 at a time, spread to 4 bytes by a byte shuffle (the
// CPU must have SSSE3); each of the four loads reads 4 bytes past its
// pixels, so the last 2 pixels of a row are left to the caller.
template <int kR, int kG, int kB>
VELMORA_PICTURE_SSSE3 std::size_t Levels24Ssse3(const std::uint8_t *p, std::size_t width, std::uint8_t *levels,
                                                unsigned &ties) {
    const __m128i w = Weights<kR, kG, kB>();
    // An index of -1 writes a zero byte, which fills the fourth lane that Sums4 expects.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    std::size_t x = 0;
    // The last load starts at byte 36 and ends at byte 52, while 16 pixels fill only 48. Asking
    // for 18 pixels, 54 bytes, keeps it inside the row. A width of 18 does one block and leaves 2
    // pixels; a width of 17 does none.
    for (; x + 18 <= width; x += 16) {
        const std::uint8_t *q = p + 3 * x;
        __m128i t[4];
        for (int i = 0; i < 4; ++i)
            t[i] = Sums4<kR, kG, kB, -1>(
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 12 * i)), spread), w);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(levels + x), Levels16(t[0], t[1], t[2], t[3], ties));
    }
    return x;
}
#endif
#endif  // VELMORA_PICTURE_SSE2

// Runs the vector kernel where there is one and lets the scalar loop take over at the first pixel
// it left. Both use the same rounding and the same Div1000, so a level does not depend on which of
// them made it.
template <int kBpp, int kR, int kG, int kB, int kA>
void ColourLevels(const std::uint8_t *pixels, std::size_t width, std::uint8_t *levels) {
    unsigned ties = 0;
    std::size_t x0 = 0;
#if defined(VELMORA_PICTURE_SSE2)
    if (kBpp == 4) x0 = Levels32Sse2<kR, kG, kB, kA>(pixels, width, levels, ties);
#if defined(VELMORA_PICTURE_SSSE3)
    if (kBpp == 3 && mono::IsaAvailable(mono::Isa::kSsse3)) x0 = Levels24Ssse3<kR, kG, kB>(pixels, width, levels, ties);
#endif
#endif
    for (std::size_t x = x0; x < width; ++x) {
        const std::uint8_t *p = pixels + x * kBpp;
        unsigned R = p[kR], G = p[kG], B = p[kB];
        if (kA >= 0) {
            // The inner choice only keeps the index valid in the instantiations without alpha,
            // where this branch is compiled but not entered.
            const unsigned a = p[kA < 0 ? 0 : kA];
            // 255 - round((255 - c) a / 255), as OnWhite.
            unsigned tr = (255 - R) * a + 128, tg = (255 - G) * a + 128, tb = (255 - B) * a + 128;
            R = 255 - ((tr + (tr >> 8)) >> 8);
            G = 255 - ((tg + (tg >> 8)) >> 8);
            B = 255 - ((tb + (tb >> 8)) >> 8);
        }
        const unsigned t = mono::kWeightR * R + mono::kWeightG * G + mono::kWeightB * B;
        ties |= t == static_cast<unsigned>(mono::kTieSum);
        levels[x] = static_cast<std::uint8_t>(Div1000(t));
    }
    // Must come after both loops, since it overwrites levels from the start of the row, including
    // those of the vector kernel.
    if (ties) FixTies(pixels, width, kBpp, kR, kG, kB, kA, levels);
}

// Counts characters as printed, the minus sign included: 0 gives 1, 96 gives 2, -10 gives 3.
int DecimalLength(std::int64_t v) {
    int n = v < 0 ? 2 : 1;
    std::uint64_t u = v < 0 ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
    while (u >= 10) {
        u /= 10;
        ++n;
    }
    return n;
}

// Sum of DecimalLength(first + i * step) for i in [0, count), step > 0,
// over the runs of equal length.
std::uint64_t DecimalLengths(std::int64_t first, std::int64_t step, std::int64_t count) {
    // Jumps from one run of equal length to the next instead of visiting every value. For first 0,
    // step 24, count 10: one value of length 1 (0), four of length 2 (24 to 96), five of length 3
    // (120 to 216), in total 1 + 8 + 15 = 24.
    std::uint64_t total = 0;
    std::int64_t i = 0;
    while (i < count) {
        const std::int64_t v = first + i * step;
        const int len = DecimalLength(v);
        // The first value past this run of lengths.
        std::int64_t limit;
        if (v < 0) {
            // For v = -120 the length is 4, p becomes 100 and the limit -99, the first value that
            // prints shorter.
            std::int64_t p = 1;
            for (int k = 1; k < len - 1; ++k) p *= 10;  // -v has len - 1 digits: -v >= p
            limit = -p + 1;                             // values above -p have fewer digits
            if (len == 2) limit = 0;
        } else {
            // The limit is 10 to the power of the length: 24 has two digits, so its run ends at
            // 100.
            std::int64_t p = 1;
            for (int k = 0; k < len; ++k) p *= 10;
            limit = p;
        }
        std::int64_t next = (limit - first + step - 1) / step;  // first i with value >= limit
        // The limit lies above v, and v is not below first, so the division already lands past i.
        // These two lines guarantee that the loop moves forward in any case.
        if (limit - first <= 0) next = i + 1;
        if (next <= i) next = i + 1;
        if (next > count) next = count;
        total += static_cast<std::uint64_t>(next - i) * static_cast<std::uint64_t>(len);
        i = next;
    }
    return total;
}

}  // namespace

// A value outside the enumeration gives 0, which Begin and FromPixels report as a bad argument.
int BytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::kGrey8: return 1;
    case PixelFormat::kGreyAlpha16: return 2;
    case PixelFormat::kRgb24:
    case PixelFormat::kBgr24: return 3;
    case PixelFormat::kRgba32:
    case PixelFormat::kBgra32:
    case PixelFormat::kRgbx32:
    case PixelFormat::kBgrx32: return 4;
    }
    return 0;
}

std::uint8_t Level(int r, int g, int b) {
    const unsigned t = static_cast<unsigned>(mono::kWeightR * r + mono::kWeightG * g + mono::kWeightB * b);
    // Div1000 would make every tie 128. A tie that the double rule calls black gets 127 instead,
    // so that a comparison with 128 agrees with mono::IsBlack.
    if (t == static_cast<unsigned>(mono::kTieSum)) return mono::TieIsBlack(r, g, b) ? 127 : 128;
    return static_cast<std::uint8_t>(Div1000(t));
}

// The template arguments are the bytes per pixel and then the offsets of red, green, blue and
// alpha. With -1 for alpha the fourth byte of the x formats is ignored. `levels` must have room
// for `width` bytes.
void RowLevels(PixelFormat format, const std::uint8_t *p, std::size_t width, std::uint8_t *levels) {
    switch (format) {
    case PixelFormat::kGrey8: std::memcpy(levels, p, width); return;
    case PixelFormat::kGreyAlpha16:
        for (std::size_t x = 0; x < width; ++x) levels[x] = OnWhite(p[2 * x], p[2 * x + 1]);
        return;
    case PixelFormat::kRgb24: return ColourLevels<3, 0, 1, 2, -1>(p, width, levels);
    case PixelFormat::kBgr24: return ColourLevels<3, 2, 1, 0, -1>(p, width, levels);
    case PixelFormat::kRgba32: return ColourLevels<4, 0, 1, 2, 3>(p, width, levels);
    case PixelFormat::kBgra32: return ColourLevels<4, 2, 1, 0, 3>(p, width, levels);
    case PixelFormat::kRgbx32: return ColourLevels<4, 0, 1, 2, -1>(p, width, levels);
    case PixelFormat::kBgrx32: return ColourLevels<4, 2, 1, 0, -1>(p, width, levels);
    }
}

// Returns 1 for a usable job. Zero is accepted for both numbers: a width of 0 leaves the width to
// the picture and fitWidth, and 0 band rows means a single band. The switches turn away
// enumeration values that were cast from other integers.
int CheckJob(const Job &job) {
    if (job.width < 0 || job.width > kMaxWidth) return Error::kBadArgument;
    if (job.bandRows < 0) return Error::kBadArgument;
    switch (job.tone) {
    case Tone::kThreshold:
    case Tone::kFloydSteinberg:
    case Tone::kAtkinson:
    case Tone::kOrdered: break;
    default: return Error::kBadArgument;
    }
    switch (job.layout) {
    case Layout::kMono:
    case Layout::kRaster:
    case Layout::kLabel: break;
    default: return Error::kBadArgument;
    }
    return 1;
}

// The byte count must match exactly what FlushGroup will write, because Finish refuses a buffer
// that is not filled to the last byte. A change to a head or to the banding has to be made in both
// places.
Plan PlanJob(const Job &job, int fullWidth, int fullHeight) {
    Plan p;
    if ((p.result = CheckJob(job)) != 1) return p;
    if (fullWidth <= 0 || fullHeight <= 0) {
        p.result = Error::kNotBitmap;
        return p;
    }
    const std::uint64_t W = static_cast<std::uint64_t>(fullWidth), H = static_cast<std::uint64_t>(fullHeight);
    // An explicit width wins and may enlarge. fitWidth only shrinks: with a fit of 576, a picture
    // 1000 wide becomes 576 and one 300 wide stays at 300.
    std::uint64_t w = job.width ? static_cast<std::uint64_t>(job.width) : W;
    if (job.width == 0 && job.fitWidth > 0 && w > static_cast<std::uint64_t>(job.fitWidth))
        w = static_cast<std::uint64_t>(job.fitWidth);
    if (w > static_cast<std::uint64_t>(kMaxWidth)) {
        p.result = Error::kBadArgument;
        return p;
    }
    // Height in proportion, rounded to nearest: 300 x 200 at width 100 gives (40000 + 300) / 600 =
    // 67. All three factors are below 2^31, so the 64-bit product cannot overflow.
    std::uint64_t h = (2 * H * w + W) / (2 * W);
    // A very flat picture can round to nothing, as 1000 x 1 at width 100 does; it keeps one row.
    if (h == 0) h = 1;
    const std::uint64_t rowBytes = (w + 7) / 8;
    // Rows beyond what the output could ever hold are refused before the
    // band arithmetic below.
    if (h > kMaxOutputBytes) {
        p.result = Error::kNoMemory;
        return p;
    }
    const std::uint64_t band = job.bandRows == 0 || static_cast<std::uint64_t>(job.bandRows) > h
                                   ? h
                                   : static_cast<std::uint64_t>(job.bandRows);
    // Rounded up, so the last band may be short: 100 rows in bands of 24 make 5 bands, the last of
    // 4 rows.
    const std::uint64_t bands = (h + band - 1) / band;
    const std::uint64_t data = rowBytes * h;
    std::uint64_t heads = 0;
    switch (job.layout) {
    case Layout::kMono: break;
    case Layout::kRaster:
        // Taller bands are refused, not split. A single-band job on a picture of more than 65535
        // output rows therefore fails here.
        if (band > 65535) {
            p.result = Error::kBadArgument;
            return p;
        }
        heads = 8 * bands;
        break;
    case Layout::kLabel: {
        // y of the last band must be an int.
        if (static_cast<std::int64_t>(job.y) + static_cast<std::int64_t>((bands - 1) * band) > INT_MAX) {
            p.result = Error::kBadArgument;
            return p;
        }
        // "BITMAP " x "," y "," rowBytes "," rows "," mode ","
        const std::uint64_t fixed =
            7 + 5 + DecimalLength(job.x) + DecimalLength(static_cast<std::int64_t>(rowBytes)) + DecimalLength(job.mode);
        // The digits of y and of the row counts are still left out, so this is a lower bound, and
        // whatever it refuses would not fit in the end either. It also limits the number of bands
        // before their lengths are summed.
        if (fixed * bands + data > kMaxOutputBytes) {
            p.result = Error::kNoMemory;
            return p;
        }
        const std::uint64_t last = h - (bands - 1) * band;
        // For 100 rows of 48 bytes in bands of 24, with x, y and mode 0: the fixed part is 16 * 5
        // = 80, the y values 0, 24, 48, 72, 96 take 9, four counts of "24" take 8 and the last "4"
        // takes 1, so 98 bytes of heads.
        heads = fixed * bands +
                DecimalLengths(job.y, static_cast<std::int64_t>(band), static_cast<std::int64_t>(bands)) +
                static_cast<std::uint64_t>(DecimalLength(static_cast<std::int64_t>(band))) * (bands - 1) +
                static_cast<std::uint64_t>(DecimalLength(static_cast<std::int64_t>(last)));
        break;
    }
    }
    if (data + heads > kMaxOutputBytes) {
        p.result = Error::kNoMemory;
        return p;
    }
    p.result = 1;
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    p.bandRows = static_cast<int>(band);
    p.bands = static_cast<int>(bands);
    p.rowBytes = static_cast<std::size_t>(rowBytes);
    p.size = static_cast<std::size_t>(data + heads);
    return p;
}

// ---- Composer -----------------------------------------------------------------

Composer::Composer(const Job &job) : job_(job) {}
Composer::~Composer() = default;

int Composer::Begin(const SourceInfo &info) {
    // A composer serves one picture; a second Begin returns the earlier error or a bad argument.
    if (state_ != 0) return state_ < 0 ? state_ : Error::kBadArgument;
    state_ = Error::kNoMemory;  // until everything is in place
    SourceInfo in = info;
    // The plan follows the full size and the scaler the size of the rows delivered, so a source
    // handed over at another size still gives the output size of the full picture. Without a full
    // size the two are the same.
    if (in.fullWidth <= 0 || in.fullHeight <= 0) {
        in.fullWidth = in.width;
        in.fullHeight = in.height;
    }
    if (BytesPerPixel(in.format) == 0) return state_ = Error::kBadArgument;
    if (in.width <= 0 || in.height <= 0) return state_ = Error::kNotBitmap;
    if (in.width > kMaxSourceSide || in.height > kMaxSourceSide) return state_ = Error::kNoMemory;
    plan_ = PlanJob(job_, in.fullWidth, in.fullHeight);
    if (plan_.result != 1) return state_ = plan_.result;
    info_ = in;

    const std::size_t w = static_cast<std::size_t>(plan_.width);
    out_.reset(new (std::nothrow) std::uint8_t[plan_.size ? plan_.size : 1]);
    levelRow_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(in.width)]);
    // Both buffers hold one toner group: kGroup rows of levels at the output width, and the same
    // number of packed dot rows.
    group_.reset(new (std::nothrow) std::uint8_t[Toner::kGroup * w]);
    monoRows_.reset(new (std::nothrow) std::uint8_t[Toner::kGroup * plan_.rowBytes]);
    // Failed allocations show up as null pointers here, and state_ still holds the memory error
    // set at the top.
    if (!out_ || !levelRow_ || !group_ || !monoRows_) return state_;
    scaler_ = Scaler::Make(static_cast<std::size_t>(in.width), static_cast<std::size_t>(in.height), w,
                           static_cast<std::size_t>(plan_.height));
    toner_ = Toner::Make(job_.tone, w);
    if (!scaler_ || !toner_) return state_;
    return state_ = 1;
}

// May be called repeatedly with consecutive pieces of the picture, top row first. `pixels` points
// at the first row of the piece, so a negative stride walks upwards through memory.
int Composer::Rows(const std::uint8_t *pixels, std::ptrdiff_t stride, int count) {
    if (state_ != 1) return state_ < 0 ? state_ : Error::kBadArgument;
    // Refused before any row is used and without touching state_, so the caller can go on with a
    // correct call.
    if (count < 0 || count > info_.height - rowsIn_ || (count > 0 && !pixels)) return Error::kBadArgument;
    struct Emit final : Scaler::Out {
        Composer *c;
        explicit Emit(Composer *composer) : c(composer) {}
        void Row(const std::uint8_t *levels) override { c->EmitRow(levels); }
    } emit(this);
    const std::size_t width = static_cast<std::size_t>(info_.width);
    for (int i = 0; i < count; ++i) {
        RowLevels(info_.format, pixels + static_cast<std::ptrdiff_t>(i) * stride, width, levelRow_.get());
        scaler_->Push(levelRow_.get(), emit);
        ++rowsIn_;
        // The scaler's callback returns nothing, so a failure inside FlushGroup becomes visible
        // only through state_.
        if (state_ != 1) return state_;
    }
    return 1;
}

void Composer::EmitRow(const std::uint8_t *levels) {
    if (state_ != 1) return;
    const std::size_t w = static_cast<std::size_t>(plan_.width);
    std::memcpy(group_.get() + static_cast<std::size_t>(groupCount_) * w, levels, w);
    // The group is flushed as soon as it is full, so the copy above always finds a free row.
    if (++groupCount_ == static_cast<int>(Toner::kGroup)) FlushGroup();
}

// Also takes a partly filled group, which is how Finish gets out the last rows.
void Composer::FlushGroup() {
    if (groupCount_ == 0 || state_ != 1) return;
    const std::size_t w = static_cast<std::size_t>(plan_.width), rb = plan_.rowBytes;
    toner_->Rows(group_.get(), static_cast<std::ptrdiff_t>(w), static_cast<std::size_t>(groupCount_), monoRows_.get(),
                 static_cast<std::ptrdiff_t>(rb));
    // The rows go out one after another, each band's head before its
    // first row; the write position is where the previous row ended.
    std::uint8_t *base = out_.get();
    for (int k = 0; k < groupCount_; ++k, ++rowsOut_) {
        const std::uint8_t *dots = monoRows_.get() + static_cast<std::size_t>(k) * rb;
        // Bands and toner groups are independent, so a head may fall in the middle of a group.
        // bandRows is at least 1, as PlanJob makes it the height when it is 0.
        if (job_.layout != Layout::kMono && rowsOut_ % plan_.bandRows == 0) {
            const int rows = plan_.height - rowsOut_ < plan_.bandRows ? plan_.height - rowsOut_ : plan_.bandRows;
            // `label` and `raster` own the bytes that `head` points to, so both must live until
            // the copy below.
            std::string label;
            const escpos::Frame raster = escpos::RasterHead(rb, static_cast<std::size_t>(rows));
            const std::uint8_t *head = raster.data();
            std::size_t n = raster.size;
            if (job_.layout == Layout::kLabel) {
                // The label head is a string and may throw. The exception is turned into an error
                // state here so that it does not travel through the scaler.
                try {
                    label = tspl::BitmapHead(job_.x, job_.y + rowsOut_, static_cast<int>(rb), rows, job_.mode);
                } catch (const std::bad_alloc &) {
                    state_ = Error::kNoMemory;
                    return;
                }
                head = reinterpret_cast<const std::uint8_t *>(label.data());
                n = label.size();
            }
            if (n > plan_.size - cursor_) {  // cannot happen: the plan counted every head
                state_ = Error::kNoMemory;
                return;
            }
            std::memcpy(base + cursor_, head, n);
            cursor_ += n;
        }
        // cursor_ never passes plan_.size, so the subtraction cannot wrap around.
        if (rb > plan_.size - cursor_) {
            state_ = Error::kNoMemory;
            return;
        }
        if (job_.layout == Layout::kLabel) {
            // The label bitmap has the opposite polarity, a clear bit prints, so every byte is
            // inverted; padding bits that were clear become set and stay white.
            for (std::size_t i = 0; i < rb; ++i) base[cursor_ + i] = static_cast<std::uint8_t>(~dots[i]);
        } else {
            std::memcpy(base + cursor_, dots, rb);
        }
        cursor_ += rb;
    }
    groupCount_ = 0;
}

Output Composer::Finish() {
    Output o;
    if (state_ != 1) {
        o.result = state_ < 0 ? state_ : Error::kNotBitmap;
        return o;
    }
    // A picture cut short is refused instead of returning a partly filled buffer. state_ stays 1
    // here, so the missing rows may still be delivered.
    if (rowsIn_ != info_.height) {
        o.result = Error::kNotBitmap;
        return o;
    }
    FlushGroup();
    if (state_ != 1) {
        o.result = state_;
        return o;
    }
    if (rowsOut_ != plan_.height || cursor_ != plan_.size) {
        o.result = Error::kNotBitmap;
        return o;
    }
    // out_ is moved away below, so later calls must fail instead of writing through an empty
    // pointer.
    state_ = Error::kBadArgument;  // handed over once
    o.result = 1;
    o.bytes = std::move(out_);
    o.size = plan_.size;
    o.width = plan_.width;
    o.height = plan_.height;
    return o;
}

Output FromPixels(const Pixels &px, const Job &job) {
    Output o;
    const int bpp = BytesPerPixel(px.format);
    // Job errors are reported ahead of pixel errors; from the next line on, a bad argument is the
    // result until something replaces it.
    if ((o.result = CheckJob(job)) != 1) return o;
    o.result = Error::kBadArgument;
    if (!px.data || px.width <= 0 || px.height <= 0 || bpp == 0) return o;
    const std::uint64_t rowUsed = static_cast<std::uint64_t>(px.width) * static_cast<std::uint64_t>(bpp);
    // Size of the stride without its sign. Adding 1 before negating avoids overflow at the most
    // negative value: -1200 gives 1199 + 1 = 1200.
    const std::uint64_t stride =
        px.stride < 0 ? static_cast<std::uint64_t>(-(px.stride + 1)) + 1 : static_cast<std::uint64_t>(px.stride);
    // Rows may have padding but must not overlap. A stride of 0 is not taken as tightly packed; it
    // is refused here.
    if (stride < rowUsed) return o;
    Composer c(job);
    SourceInfo info;
    info.width = info.fullWidth = px.width;
    info.height = info.fullHeight = px.height;
    info.format = px.format;
    if (int r = c.Begin(info); r != 1) {
        o.result = r;
        return o;
    }
    if (int r = c.Rows(static_cast<const std::uint8_t *>(px.data), px.stride, px.height); r != 1) {
        o.result = r;
        return o;
    }
    return c.Finish();
}

// Each length test stands before its comparison, so nothing past `n` is read and a short or empty
// header ends as unknown. The signatures differ in their first byte, so the order of the tests
// does not affect the answer.
FileKind Sniff(const std::uint8_t *h, std::size_t n) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 8 && std::memcmp(h, kPng, 8) == 0) return FileKind::kPng;
    if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return FileKind::kJpeg;
    if (n >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)) return FileKind::kGif;
    if (n >= 2 && h[0] == 'B' && h[1] == 'M') return FileKind::kBmp;
    return FileKind::kUnknown;
}

}  // namespace velmora::picture
