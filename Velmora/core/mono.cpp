// Row packers: the black-or-white rule applied to whole rows, 8 dots per
// output byte per step, with SSE2 kernels on every x86 build and SSSE3 and
// AVX2 kernels chosen at run time.
#include "mono.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VELMORA_SSE2 1
#if defined(__GNUC__) || defined(__clang__)
// Kernels for wider units, compiled for them function by function and
// called only after the CPU check.
#include <immintrin.h>
// BestIsa, Select and Bits1InPlace test this same macro, so an instruction set is reported only in
// builds that also hold its kernels.
#define VELMORA_RUNTIME_KERNELS 1
#define VELMORA_AVX2 __attribute__((target("avx2")))
#define VELMORA_SSSE3 __attribute__((target("ssse3")))
#endif
#endif

namespace velmora::mono {

// Settles the pixels whose weighted integer sum equals kTieSum. The three factors have no exact
// double value, so a colour whose decimal level is exactly 128 may round to 128 or to just under
// it. The answer therefore depends on the order of the additions and cannot be replaced by an
// integer comparison.
bool TieIsBlack(int r, int g, int b) {
    // Formed in this order, in double precision (SSE2 arithmetic and no
    // contraction in every build), so that both builds agree.
    double level = (0.587 * g + 0.114 * b) + 0.299 * r;
    return level < 128.0;
}

// Asks for the widest set first, because a CPU with AVX2 also reports SSSE3 and would otherwise
// stop at the narrower kernels.
Isa BestIsa() {
#if defined(VELMORA_RUNTIME_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return Isa::kAvx2;
    if (__builtin_cpu_supports("ssse3")) return Isa::kSsse3;
#endif
#if defined(VELMORA_SSE2)
    return Isa::kSse2;
#else
    return Isa::kScalar;
#endif
}

// Compares enumerator values, so Isa must list its sets from narrowest to widest: kScalar, kSse2,
// kSsse3, kAvx2.
bool IsaAvailable(Isa isa) {
    // Each set includes the ones before it (a CPU with AVX2 has SSSE3).
    return static_cast<int>(isa) <= static_cast<int>(BestIsa());
}

// Splits a colour mask into a shift and a largest value, and tabulates the scaling to 0..255 for
// channels of up to 8 bits. The mask 0xF800 gives shift 11 and max 31; the value 16 then becomes
// (2*16*255 + 31) / 62 = 132, which is 131.6 rounded to nearest.
Channel Channel::FromMask(std::uint32_t mask) {
    Channel c;
    c.mask = mask;
    // An empty mask must leave here: the loop below looks for the lowest set bit and would find
    // none to stop at.
    if (mask == 0) return c;
    while (((mask >> c.shift) & 1u) == 0) ++c.shift;
    c.max = mask >> c.shift;
    if (c.max <= 255)
        for (std::uint32_t v = 0; v <= c.max; ++v)
            c.table[v] = static_cast<std::uint8_t>((2 * v * 255 + c.max) / (2 * c.max));
    return c;
}

// Takes one channel out of a whole pixel value and scales it to 0..255. A channel without a mask
// counts as 0.
std::uint8_t Channel::Value8(std::uint32_t pixel) const {
    if (max == 0) return 0;
    std::uint32_t v = (pixel & mask) >> shift;
    if (max <= 255) return table[v];
    // Channels wider than 8 bits are scaled directly, with the rounding of the table. In a 10-bit
    // channel 512 becomes (2*512*255 + 1023) / 2046 = 128. The 64-bit constants matter: with a
    // very wide mask the product would overflow 32 bits.
    return static_cast<std::uint8_t>((2ull * v * 255 + max) / (2ull * max));
}

// Transposes an 8 by 8 bit matrix whose column 0 is the top bit of each byte: bit 7-j of in[k]
// becomes bit 7-k of out[j]. All input is gathered in x before the first store, so in and out may
// be the same array.
void Transpose8x8(const std::uint8_t in[8], std::uint8_t out[8]) {
    std::uint64_t x = 0;
    for (int k = 0; k < 8; ++k) x |= static_cast<std::uint64_t>(in[k]) << (56 - 8 * k);
    std::uint64_t t;
    // Each of the three steps exchanges bits across the diagonal, first single bits, then 2 by 2
    // blocks, then 4 by 4 blocks. With only in[0] = 0x01, the set bit of x moves from 56 to 49,
    // then to 35, then to 7, which is out[7] = 0x80.
    t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    for (int j = 0; j < 8; ++j) out[j] = static_cast<std::uint8_t>(x >> (56 - 8 * j));
}

namespace {

using Params = RowPacker::Params;

// The bits of the last byte of a row that lie inside the width.
inline std::uint8_t TailMask(std::size_t width) {
    unsigned r = static_cast<unsigned>(width % 8);
    // Width 13 leaves r = 5, and 0xFF00 >> 5 has the low byte 0xF8: the top five bits. A whole
    // number of bytes keeps all eight.
    return r ? static_cast<std::uint8_t>(0xFF00u >> r) : 0xFF;
}

// ---- Scalar kernels (every platform; also the reference for the others) ----

template <class Pixel>
inline void PackScalar(std::size_t width, std::uint8_t *out, Pixel black) {
    // Calls black(x) once per pixel, from left to right, and shifts the answers in from below, so
    // the first pixel of each group of eight ends in the top bit.
    std::size_t full = width / 8, x = 0;
    for (std::size_t i = 0; i < full; ++i, x += 8) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k) byte = (byte << 1) | (black(x + k) ? 1u : 0u);
        out[i] = static_cast<std::uint8_t>(byte);
    }
    if (std::size_t rem = width % 8) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < rem; ++k) byte = (byte << 1) | (black(x + k) ? 1u : 0u);
        // A partial byte is moved up against the left edge: three pixels 1, 0, 1 give binary 101,
        // shifted by 5 to 0xA0. The unused low bits are 0.
        out[full] = static_cast<std::uint8_t>(byte << (8 - rem));
    }
}

// The source already holds one bit per pixel in output order, so a row is one AND and one XOR per
// byte. Bits past the width are carried along too; Pack clears them afterwards.
void Bits1Any(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    // Locals, so that the stores to `out` (bytes, which may alias anything)
    // do not force a reload of the masks and the loop vectorises.
    const std::size_t n = RowBytes(p.width);
    const std::uint8_t keep = p.keep, flip = p.flip;
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((s[i] & keep) ^ flip);
}

// Serves both kIndex8 and kLevel8. The threshold form and the black8 table must describe the same
// set of black values, because the vector kernels use either one.
void Index8Scalar(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    if (p.threshold)
        PackScalar(p.width, out, [&](std::size_t x) { return (s[x] < p.below) != p.invert; });
    else
        PackScalar(p.width, out, [&](std::size_t x) { return p.black8[s[x]] != 0; });
}

void Bgr24Scalar(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    PackScalar(p.width, out, [&](std::size_t x) {
        const std::uint8_t *q = s + 3 * x;
        // The bytes lie in the order blue, green, red, while IsBlack takes red first.
        return IsBlack(q[2], q[1], q[0]);
    });
}

void Bgrx32Scalar(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    PackScalar(p.width, out, [&](std::size_t x) {
        const std::uint8_t *q = s + 4 * x;
        return IsBlack(q[2], q[1], q[0]);
    });
}

// Pixels are put together byte by byte, lowest byte first, so neither the alignment of the row nor
// the byte order of the machine matters.
inline std::uint32_t Load16(const std::uint8_t *q) { return q[0] | (static_cast<std::uint32_t>(q[1]) << 8); }
inline std::uint32_t Load32(const std::uint8_t *q) {
    return q[0] | (static_cast<std::uint32_t>(q[1]) << 8) | (static_cast<std::uint32_t>(q[2]) << 16) |
           (static_cast<std::uint32_t>(q[3]) << 24);
}

// Both the table built in Masked and the direct path below decide through this function, which
// keeps their answers identical.
inline bool MaskedBlack(const Params &p, std::uint32_t v) {
    return IsBlack(p.red.Value8(v), p.green.Value8(v), p.blue.Value8(v));
}

void Masked16Scalar(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    if (p.table16)
        PackScalar(p.width, out, [&](std::size_t x) {
            std::uint32_t v = Load16(s + 2 * x);
            // The table holds one bit for each of the 65536 pixel values: v = 26 is bit 2 of byte
            // 3.
            return ((p.black16[v >> 3] >> (v & 7)) & 1) != 0;
        });
    else
        PackScalar(p.width, out, [&](std::size_t x) { return MaskedBlack(p, Load16(s + 2 * x)); });
}

void Masked32Scalar(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    PackScalar(p.width, out, [&](std::size_t x) { return MaskedBlack(p, Load32(s + 4 * x)); });
}

#if defined(VELMORA_SSE2)
// The pixels at a row's end that a block cannot load in place (its loads
// would pass the row's last byte) are copied into a zero-filled local block
// and packed there.  Enough room for two blocks of 32 pixels of 4 bytes and
// the bytes a block reads past its pixels.
constexpr std::size_t kTailRoom = (2 * 32 + 4) * 4;

// Replaces the tie bits of a block's mask (bit b of byte i is pixel
// 8 i + 7 - b) by the double rule.
std::uint32_t FixTies(const std::uint8_t *p, std::size_t bpp, std::uint32_t ties, std::uint32_t black) {
    while (ties) {
        int b = __builtin_ctz(ties);
        // Clears the lowest set bit, so the loop runs once per tied pixel.
        ties &= ties - 1;
        // Turns a mask bit back into a pixel number: bit 10 is bit 2 of byte 1, so (10 & ~7) | (7
        // - 2) = 13.
        std::size_t px = static_cast<std::size_t>((b & ~7) | (7 - (b & 7)));
        const std::uint8_t *q = p + px * bpp;
        // Setting a bit is enough, because a tied pixel failed the strict less-than comparison and
        // its bit in `black` is still 0. The first three bytes are blue, green and red in both the
        // 3-byte and the 4-byte layout.
        if (TieIsBlack(q[2], q[1], q[0])) black |= 1u << b;
    }
    return black;
}

// ---- SSE2 kernels: 16 pixels per step ----
//
// Each block is a small function object built from the packer's values
// before the row loop, so the loop keeps its constants in registers (the
// byte stores to the output could otherwise alias the packer's fields).

// Dword predicates of pixels 0-3, 4-7, 8-11, 12-15 to 16 mask bits in
// output order: byte 0 holds pixels 0-7 with pixel 0 in its top bit.
inline std::uint32_t Mask16(__m128i a, __m128i b, __m128i c, __m128i d) {
    // The predicates are 0 or -1, which signed saturation keeps intact while narrowing from dwords
    // to words to bytes.
    __m128i x = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    // 0x1B reverses the four words in each 8-byte half, and the next line swaps the two bytes in
    // each word; together they reverse each half. The movemask puts byte i in bit i, so without
    // this pixel 0 would land in bit 0 instead of bit 7.
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x1B), 0x1B);
    x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(x));
}

// Does the reversal of Mask16 on predicates that are bytes already. Two word shuffles and a byte
// swap stand in for the byte shuffle that SSE2 does not have. The top bit of each byte is what
// counts.
inline std::uint32_t ByteMask16(__m128i bytes) {  // 16 byte predicates in pixel order
    __m128i x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(bytes, 0x1B), 0x1B);
    x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(x));
}

// The mask's low byte first: x86 stores little-endian.
inline void Store16(std::uint8_t *out, std::uint32_t m) {
    const std::uint16_t v = static_cast<std::uint16_t>(m);
    // A copy of two bytes, since `out` need not be aligned for a 16-bit store.
    std::memcpy(out, &v, 2);
}

// Weighted sums of 4 pixels from their (blue, green) word pairs and their
// red values as dwords.
inline __m128i WeightedSum(__m128i bg, __m128i r) {
    // The multiply-add treats each dword as two signed words and adds their products. Blue is the
    // low word and green the high one, matching kWeightB and kWeightG in the constant; red sits in
    // a dword with a zero high word, so it yields its own product alone.
    return _mm_add_epi32(_mm_madd_epi16(bg, _mm_set1_epi32(kWeightB | (kWeightG << 16))),
                         _mm_madd_epi16(r, _mm_set1_epi32(kWeightR)));
}

// Turns 16 weighted sums into mask bits. p and bpp are needed only for ties, where FixTies goes
// back to the original colour bytes.
inline std::uint32_t Decide16(const std::uint8_t *p, std::size_t bpp, __m128i t0, __m128i t1, __m128i t2, __m128i t3) {
    const __m128i k = _mm_set1_epi32(kTieSum);
    std::uint32_t black =
        Mask16(_mm_cmplt_epi32(t0, k), _mm_cmplt_epi32(t1, k), _mm_cmplt_epi32(t2, k), _mm_cmplt_epi32(t3, k));
    __m128i e0 = _mm_cmpeq_epi32(t0, k), e1 = _mm_cmpeq_epi32(t1, k);
    __m128i e2 = _mm_cmpeq_epi32(t2, k), e3 = _mm_cmpeq_epi32(t3, k);
    __m128i any = _mm_or_si128(_mm_or_si128(e0, e1), _mm_or_si128(e2, e3));
    // The double rule runs only if some sum equals kTieSum; other blocks pay just for the
    // comparisons.
    if (_mm_movemask_epi8(any)) black = FixTies(p, bpp, Mask16(e0, e1, e2, e3), black);
    return black;
}

struct Bgr24Sse2 {
    // The three loads cover exactly the 48 bytes of 16 pixels, so no pixel of slack is needed
    // beyond the block.
    static constexpr std::size_t kBpp = 3, kSlack = 0;
    void operator()(const std::uint8_t *p, std::uint8_t *out) const {
        // Four rounds of "interleave the low halves" turn 48 bytes of B G R
        // triples into 16 blues, 16 greens and 16 reds.
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
        for (int round = 0; round < 4; ++round) {
            // A round interleaves the first 24 bytes with the last 24, moving the byte at position
            // p to 2p mod 47 (position 47 stays). After four rounds it is at 16p mod 47. Pixel 1's
            // blue goes from 3 to 6, 12, 24 and 1, so the blues fill a, the greens b and the reds
            // c. All three results must be formed before a, b and c are overwritten.
            __m128i na = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
            __m128i nb = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
            __m128i nc = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
            a = na;
            b = nb;
            c = nc;
        }
        const __m128i zero = _mm_setzero_si128();
        // Interleaving blue with green and then with zero gives the (blue, green) word pairs that
        // WeightedSum expects, with the pixels still in order from t0 to t3.
        __m128i bgLo = _mm_unpacklo_epi8(a, b), bgHi = _mm_unpackhi_epi8(a, b);
        __m128i rLo = _mm_unpacklo_epi8(c, zero), rHi = _mm_unpackhi_epi8(c, zero);
        __m128i t0 = WeightedSum(_mm_unpacklo_epi8(bgLo, zero), _mm_unpacklo_epi16(rLo, zero));
        __m128i t1 = WeightedSum(_mm_unpackhi_epi8(bgLo, zero), _mm_unpackhi_epi16(rLo, zero));
        __m128i t2 = WeightedSum(_mm_unpacklo_epi8(bgHi, zero), _mm_unpacklo_epi16(rHi, zero));
        __m128i t3 = WeightedSum(_mm_unpackhi_epi8(bgHi, zero), _mm_unpackhi_epi16(rHi, zero));
        Store16(out, Decide16(p, 3, t0, t1, t2, t3));
    }
};

inline __m128i Sum32x4(const std::uint8_t *p) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // A loaded pixel has blue in bits 0-7, green in 8-15 and red in 16-23. Blue stays as the low
    // word, and green moves up 8 bits to become the high word. The fourth byte is masked away and
    // has no influence.
    __m128i bg = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi32(0xFF)),
                              _mm_and_si128(_mm_slli_epi32(v, 8), _mm_set1_epi32(0xFF0000)));
    __m128i r = _mm_and_si128(_mm_srli_epi32(v, 16), _mm_set1_epi32(0xFF));
    return WeightedSum(bg, r);
}

struct Bgrx32Sse2 {
    static constexpr std::size_t kBpp = 4, kSlack = 0;
    void operator()(const std::uint8_t *p, std::uint8_t *out) const {
        Store16(out, Decide16(p, 4, Sum32x4(p), Sum32x4(p + 16), Sum32x4(p + 32), Sum32x4(p + 48)));
    }
};

// Black when (index < below) differs from invert; `below` 0..255.
struct Threshold8Sse2 {
    static constexpr std::size_t kBpp = 1, kSlack = 0;
    // The value 256 would not work here: in a byte it gives the same bound as 0. RowPacker::Index8
    // therefore expresses a palette of one colour with below = 0 and invert.
    int below;
    bool invert;
    void operator()(const std::uint8_t *p, std::uint8_t *out) const {
        // SSE2 compares bytes as signed. Flipping the top bit of both sides maps 0..255 onto
        // -128..127 in the same order: with below = 128 the bound is 0, index 127 becomes -1 and
        // passes, and index 128 becomes 0 and does not.
        __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), _mm_set1_epi8(-128));
        __m128i m = _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(below ^ 0x80)));
        if (invert) m = _mm_xor_si128(m, _mm_set1_epi8(-1));
        Store16(out, ByteMask16(m));
    }
};

// Feeds a row to a block in steps of 16 pixels. kBpp is the block's bytes per pixel, and kSlack is
// how many further pixels the row must hold so that the block's reads past its own pixels stay
// inside the row.
template <class B>
void RunSse2(const std::uint8_t *s, std::size_t width, std::uint8_t *out, const B &block) {
    std::size_t x = 0;
    for (; x + 16 + B::kSlack <= width; x += 16) block(s + x * B::kBpp, out + x / 8);
    // With a slack of 0 up to 15 pixels remain here; a slack of 2 would leave up to 17, which is
    // why the copy is packed in a loop and not by a single block.
    if (std::size_t rem = width - x) {
        std::uint8_t tmp[kTailRoom] = {}, packed[8] = {};
        std::memcpy(tmp, s + x * B::kBpp, rem * B::kBpp);
        for (std::size_t t = 0; t < rem; t += 16) block(tmp + t * B::kBpp, packed + t / 8);
        // The blocks write whole 16-bit units, so they go to `packed` first and only the bytes
        // belonging to the row are copied out. Zero-filled pixels may have set bits past the
        // width, which Pack removes.
        std::memcpy(out + x / 8, packed, RowBytes(rem));
    }
}

void Bgr24Sse2Kernel(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    RunSse2(s, p.width, out, Bgr24Sse2{});
}
void Bgrx32Sse2Kernel(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    RunSse2(s, p.width, out, Bgrx32Sse2{});
}
// A general palette needs a table lookup per index, for which SSE2 has no byte shuffle, so only
// threshold palettes take the vector path.
void Index8Sse2Kernel(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    if (p.threshold)
        RunSse2(s, p.width, out, Threshold8Sse2{p.below, p.invert});
    else
        Index8Scalar(s, out, p);
}
#endif  // VELMORA_SSE2

#if defined(VELMORA_RUNTIME_KERNELS)
// ---- SSSE3 kernels: the SSE2 steps with byte shuffles ----

// 4 pixels of 3 bytes; reads 16 bytes (4 past the pixels).
VELMORA_SSSE3 inline __m128i Sum24x4(const std::uint8_t *p) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // A shuffle index of -1 writes a zero byte. Bytes 0 and 1 become the blue and green words of
    // pixel 0, bytes 3 and 4 those of pixel 1, and so on; rOrder below widens the reds at 2, 5, 8
    // and 11 to dwords.
    const __m128i bgOrder = _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m128i rOrder = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    return WeightedSum(_mm_shuffle_epi8(v, bgOrder), _mm_shuffle_epi8(v, rOrder));
}

struct Bgr24Ssse3 {
    // The load at p + 36 ends at byte 52, while 16 pixels end at 48. One more pixel would cover
    // only 3 of those 4 bytes, so two are required.
    static constexpr std::size_t kBpp = 3, kSlack = 2;  // the last load reads 4 bytes past
    VELMORA_SSSE3 void operator()(const std::uint8_t *p, std::uint8_t *out) const {
        Store16(out, Decide16(p, 3, Sum24x4(p), Sum24x4(p + 12), Sum24x4(p + 24), Sum24x4(p + 36)));
    }
};

// Any palette, 16 indices at a time: the 256-bit set of black indices
// looked up with byte shuffles (byte index / 8 in two halves, then the bit).
struct Lookup8Ssse3 {
    static constexpr std::size_t kBpp = 1, kSlack = 0;
    // Bit i % 8 of byte i / 8 stands for index i, the layout RowPacker::Index8 writes into
    // blackBits8.
    std::uint8_t set[32];
    VELMORA_SSSE3 void operator()(const std::uint8_t *p, std::uint8_t *out) const {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i setLo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(set));
        __m128i setHi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(set + 16));
        // There is no shift for single bytes: the 16-bit shift drags in bits from the neighbouring
        // byte, and the mask 0x1F removes them.
        __m128i byteIndex = _mm_and_si128(_mm_srli_epi16(v, 3), _mm_set1_epi8(0x1F));
        __m128i inHigh = _mm_cmpeq_epi8(_mm_and_si128(byteIndex, _mm_set1_epi8(0x10)), _mm_set1_epi8(0x10));
        // The shuffle looks only at the low four bits of byteIndex, so both halves are looked up
        // and inHigh selects one. Index 200 gives byteIndex 25, which is entry 9 of setHi, or
        // set[25]; its bit is 200 & 7 = 0.
        __m128i bits = _mm_or_si128(_mm_andnot_si128(inHigh, _mm_shuffle_epi8(setLo, byteIndex)),
                                    _mm_and_si128(inHigh, _mm_shuffle_epi8(setHi, byteIndex)));
        const __m128i bitOf = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
        __m128i bit = _mm_shuffle_epi8(bitOf, _mm_and_si128(v, _mm_set1_epi8(7)));
        // `bit` has exactly one bit set, so comparing the masked value with it yields 0xFF for a
        // member of the set and 0 otherwise, as ByteMask16 needs.
        Store16(out, ByteMask16(_mm_cmpeq_epi8(_mm_and_si128(bits, bit), bit)));
    }
};

// The loop of RunSse2 again, compiled for SSSE3: a function built for a wider instruction set
// cannot be inlined into a caller built without it, and the block would become a call per 16
// pixels.
template <class B>
VELMORA_SSSE3 void RunSsse3(const std::uint8_t *s, std::size_t width, std::uint8_t *out, const B &block) {
    std::size_t x = 0;
    // With Bgr24Ssse3 and a width of 49, the step at x = 32 would need 50 pixels, so the loop
    // stops there and 17 pixels go through the copy below, in two blocks.
    for (; x + 16 + B::kSlack <= width; x += 16) block(s + x * B::kBpp, out + x / 8);
    if (std::size_t rem = width - x) {
        std::uint8_t tmp[kTailRoom] = {}, packed[8] = {};
        std::memcpy(tmp, s + x * B::kBpp, rem * B::kBpp);
        for (std::size_t t = 0; t < rem; t += 16) block(tmp + t * B::kBpp, packed + t / 8);
        std::memcpy(out + x / 8, packed, RowBytes(rem));
    }
}

VELMORA_SSSE3 void Bgr24Ssse3Kernel(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    RunSsse3(s, p.width, out, Bgr24Ssse3{});
}
VELMORA_SSSE3 void Index8Ssse3Kernel(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    // The threshold block has no use for a byte shuffle, so it runs in the SSE2 loop.
    if (p.threshold) {
        RunSse2(s, p.width, out, Threshold8Sse2{p.below, p.invert});
    } else {
        Lookup8Ssse3 block;
        std::memcpy(block.set, p.blackBits8, sizeof block.set);
        RunSsse3(s, p.width, out, block);
    }
}

// ---- AVX2 kernels: 32 pixels per step ----

// Dword predicates of pixels 0-7, 8-15, 16-23, 24-31 (each register holds
// its 8 pixels in order) to 32 mask bits in output order.
VELMORA_AVX2 inline std::uint32_t Mask32(__m256i a, __m256i b, __m256i c, __m256i d) {
    // AVX2 packs each 128-bit lane separately, which leaves the groups of four pixels in the order
    // a, b, c, d low halves and then their high halves. The permutation restores a low, a high, b
    // low, b high and so on; without it groups of pixels would change places.
    __m256i x = _mm256_packs_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    x = _mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(x, reverse)));
}

VELMORA_AVX2 inline std::uint32_t ByteMask32(__m256i bytes) {  // 32 byte predicates in pixel order
    // A single load is already in pixel order, so unlike Mask32 this needs no permutation across
    // lanes, just the reversal within each group of eight.
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(bytes, reverse)));
}

inline void Store32(std::uint8_t *out, std::uint32_t m) { std::memcpy(out, &m, 4); }

VELMORA_AVX2 inline __m256i WeightedSum8(__m256i bg, __m256i r) {
    return _mm256_add_epi32(_mm256_madd_epi16(bg, _mm256_set1_epi32(kWeightB | (kWeightG << 16))),
                            _mm256_madd_epi16(r, _mm256_set1_epi32(kWeightR)));
}

VELMORA_AVX2 inline std::uint32_t Decide32(const std::uint8_t *p, std::size_t bpp, __m256i t0, __m256i t1, __m256i t2,
                                           __m256i t3) {
    const __m256i k = _mm256_set1_epi32(kTieSum);
    // AVX2 has a greater-than comparison but no less-than, so the operands are swapped: k > t
    // means the sum is below the tie.
    std::uint32_t black = Mask32(_mm256_cmpgt_epi32(k, t0), _mm256_cmpgt_epi32(k, t1), _mm256_cmpgt_epi32(k, t2),
                                 _mm256_cmpgt_epi32(k, t3));
    __m256i e0 = _mm256_cmpeq_epi32(t0, k), e1 = _mm256_cmpeq_epi32(t1, k);
    __m256i e2 = _mm256_cmpeq_epi32(t2, k), e3 = _mm256_cmpeq_epi32(t3, k);
    __m256i any = _mm256_or_si256(_mm256_or_si256(e0, e1), _mm256_or_si256(e2, e3));
    // testz returns 1 when the register is all zero, so the branch is taken if at least one pixel
    // ties.
    if (!_mm256_testz_si256(any, any)) black = FixTies(p, bpp, Mask32(e0, e1, e2, e3), black);
    return black;
}

// 8 pixels of 3 bytes; reads 28 bytes (4 past the pixels).
VELMORA_AVX2 inline __m256i Sum24x8(const std::uint8_t *p) {
    // The byte shuffle cannot cross 128-bit lanes. Loading the upper lane from p + 12 gives each
    // lane four whole pixels from its first byte, so one pattern fits both and the eight sums come
    // out in pixel order.
    __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 12)), 1);
    const __m256i bgOrder = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1,  //
                                             0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i rOrder = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1,  //
                                            2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    return WeightedSum8(_mm256_shuffle_epi8(v, bgOrder), _mm256_shuffle_epi8(v, rOrder));
}

struct Bgr24Avx2 {
    // The last group starts at byte 72 and reads up to 100, while 32 pixels end at 96; two more
    // pixels cover the excess.
    static constexpr std::size_t kBpp = 3, kSlack = 2;  // the last load reads 4 bytes past
    VELMORA_AVX2 void operator()(const std::uint8_t *p, std::uint8_t *out) const {
        Store32(out, Decide32(p, 3, Sum24x8(p), Sum24x8(p + 24), Sum24x8(p + 48), Sum24x8(p + 72)));
    }
};

// Separates the channels as Sum32x4 does, for 8 pixels. Shifts and masks stay within a dword, so
// the lanes need no special care.
VELMORA_AVX2 inline __m256i Sum32x8(const std::uint8_t *p) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    __m256i bg = _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi32(0xFF)),
                                 _mm256_and_si256(_mm256_slli_epi32(v, 8), _mm256_set1_epi32(0xFF0000)));
    __m256i r = _mm256_and_si256(_mm256_srli_epi32(v, 16), _mm256_set1_epi32(0xFF));
    return WeightedSum8(bg, r);
}

struct Bgrx32Avx2 {
    static constexpr std::size_t kBpp = 4, kSlack = 0;
    VELMORA_AVX2 void operator()(const std::uint8_t *p, std::uint8_t *out) const {
        Store32(out, Decide32(p, 4, Sum32x8(p), Sum32x8(p + 32), Sum32x8(p + 64), Sum32x8(p + 96)));
    }
};

struct Threshold8Avx2 {
    static constexpr std::size_t kBpp = 1, kSlack = 0;
    int below;
    bool invert;
    VELMORA_AVX2 void operator()(const std::uint8_t *p, std::uint8_t *out) const {
        __m256i v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)), _mm256_set1_epi8(-128));
        // The bound comes first because the comparison is greater-than; flipping the top bits
        // makes the signed comparison follow the unsigned order, as in Threshold8Sse2.
        __m256i m = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(below ^ 0x80)), v);
        if (invert) m = _mm256_xor_si256(m, _mm256_set1_epi8(-1));
        Store32(out, ByteMask32(m));
    }
};

// Any palette: the black indices as a 256-bit set, looked up 32 at a time
// with byte shuffles (byte index / 8 in two 16-entry halves, then the bit).
struct Lookup8Avx2 {
    static constexpr std::size_t kBpp = 1, kSlack = 0;
    std::uint8_t set[32];
    VELMORA_AVX2 void operator()(const std::uint8_t *p, std::uint8_t *out) const {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        // Each lane can look up only in its own 16 bytes, so both lanes receive a copy of each
        // half of the set.
        __m256i setLo = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(set)));
        __m256i setHi = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(set + 16)));
        __m256i byteIndex = _mm256_and_si256(_mm256_srli_epi16(v, 3), _mm256_set1_epi8(0x1F));
        __m256i inHigh = _mm256_cmpeq_epi8(_mm256_and_si256(byteIndex, _mm256_set1_epi8(0x10)), _mm256_set1_epi8(0x10));
        __m256i bits =
            _mm256_blendv_epi8(_mm256_shuffle_epi8(setLo, byteIndex), _mm256_shuffle_epi8(setHi, byteIndex), inHigh);
        const __m256i bitOf = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                               1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
        __m256i bit = _mm256_shuffle_epi8(bitOf, _mm256_and_si256(v, _mm256_set1_epi8(7)));
        Store32(out, ByteMask32(_mm256_cmpeq_epi8(_mm256_and_si256(bits, bit), bit)));
    }
};

template <class B>
VELMORA_AVX2 void RunAvx2(const std::uint8_t *s, std::size_t width, std::uint8_t *out, const B &block) {
    std::size_t x = 0;
    // Rows narrower than 32 pixels plus the slack skip this loop and are packed wholly from the
    // copy below.
    for (; x + 32 + B::kSlack <= width; x += 32) block(s + x * B::kBpp, out + x / 8);
    if (std::size_t rem = width - x) {
        std::uint8_t tmp[kTailRoom] = {}, packed[8] = {};
        std::memcpy(tmp, s + x * B::kBpp, rem * B::kBpp);
        // Up to 33 pixels can remain with a slack of 2. The second block then reads up to byte 96
        // + 100 = 196 of tmp, within kTailRoom, and RowBytes(33) = 5 of the 8 packed bytes are
        // copied out.
        for (std::size_t t = 0; t < rem; t += 32) block(tmp + t * B::kBpp, packed + t / 8);
        std::memcpy(out + x / 8, packed, RowBytes(rem));
    }
}

VELMORA_AVX2 void Bgr24Avx2Kernel(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    RunAvx2(s, p.width, out, Bgr24Avx2{});
}
VELMORA_AVX2 void Bgrx32Avx2Kernel(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    RunAvx2(s, p.width, out, Bgrx32Avx2{});
}
VELMORA_AVX2 void Index8Avx2Kernel(const std::uint8_t *s, std::uint8_t *out, const Params &p) {
    if (p.threshold) {
        RunAvx2(s, p.width, out, Threshold8Avx2{p.below, p.invert});
    } else {
        Lookup8Avx2 block;
        std::memcpy(block.set, p.blackBits8, sizeof block.set);
        RunAvx2(s, p.width, out, block);
    }
}
#endif  // VELMORA_RUNTIME_KERNELS

}  // namespace

// Leaves the kernel unchosen: the named constructors below fill in the parameters and call Select
// before handing the packer out.
RowPacker::RowPacker(Format f, std::size_t width) : format_(f), isa_(BestIsa()) { p_.width = width; }

RowPacker RowPacker::Bits1(std::size_t width, bool black0, bool black1) {
    RowPacker r(Format::kBits1, width);
    // A set stored bit is index 1: keep it when the two indices differ,
    // flip everything when index 0 is the black one.
    r.p_.keep = black0 != black1 ? 0xFF : 0x00;
    r.p_.flip = black0 ? 0xFF : 0x00;
    r.Select();
    return r;
}

// Stores the palette as a byte table for the scalar kernel and as a bit set for the shuffle
// kernels, then looks for a threshold form that saves the lookup altogether.
RowPacker RowPacker::Index8(std::size_t width, const bool (&black)[256]) {
    RowPacker r(Format::kIndex8, width);
    for (int i = 0; i < 256; ++i) {
        r.p_.black8[i] = black[i] ? 1 : 0;
        if (black[i]) r.p_.blackBits8[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    }
    // A run of black indices from 0 (a gray ramp) or up to 255 (an inverted
    // one) is a single comparison.
    int changes = 0, first = 256;
    for (int i = 1; i < 256; ++i)
        if (black[i] != black[i - 1]) {
            ++changes;
            // Holds the last change found, which is the boundary itself when there is just one.
            first = i;
        }
    if (changes <= 1) {
        // Indices 0..99 black give below = 100 and invert false; 100..255 black give the same
        // bound with invert true.
        r.p_.threshold = true;
        r.p_.below = changes == 0 ? 0 : first;
        r.p_.invert = !black[0];  // black from `first` on: not below
        // With no change nothing is below 0, so invert alone decides: true makes every index
        // black, false none.
        if (changes == 0) r.p_.invert = black[0];
    }
    r.Select();
    return r;
}

// Gray levels under 128 are black. The tables are filled to agree with the threshold, so each form
// a kernel can read gives the same answer.
RowPacker RowPacker::Level8(std::size_t width) {
    RowPacker r(Format::kLevel8, width);
    for (int i = 0; i < 128; ++i) {
        r.p_.black8[i] = 1;
        r.p_.blackBits8[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    }
    r.p_.threshold = true;
    r.p_.below = 128;
    r.Select();
    return r;
}

RowPacker RowPacker::Bgr24(std::size_t width) {
    RowPacker r(Format::kBgr24, width);
    r.Select();
    return r;
}

RowPacker RowPacker::Bgrx32(std::size_t width) {
    RowPacker r(Format::kBgrx32, width);
    r.Select();
    return r;
}

RowPacker RowPacker::Masked(std::size_t width, int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                            std::uint64_t pixels) {
    // These masks describe a 32-bit value whose bytes in memory are blue, green, red and one
    // ignored byte, which is the layout the vector kernels handle.
    if (bits == 32 && red == 0xFF0000u && green == 0xFF00u && blue == 0xFFu) return Bgrx32(width);
    RowPacker r(bits == 16 ? Format::kMasked16 : Format::kMasked32, width);
    r.p_.red = Channel::FromMask(red);
    r.p_.green = Channel::FromMask(green);
    r.p_.blue = Channel::FromMask(blue);
    // Filling the table costs 65536 decisions, so it is made only when `pixels` reaches half that
    // number. Below it each pixel is decided on its own, with the same result.
    if (bits == 16 && pixels >= 32768) {
        r.p_.table16 = true;
        for (std::uint32_t v = 0; v < 65536; ++v)
            if (MaskedBlack(r.p_, v)) r.p_.black16[v >> 3] |= static_cast<std::uint8_t>(1u << (v & 7));
    }
    r.Select();
    return r;
}

// A set this CPU or build does not offer falls back to the best one. Select must run again because
// kernel_ still points to the previous choice.
void RowPacker::UseIsa(Isa isa) {
    isa_ = IsaAvailable(isa) ? isa : BestIsa();
    Select();
}

// Depends on format_ and isa_ alone; the parameters reach the kernel with each call from Pack.
void RowPacker::Select() {
    switch (format_) {
    // These three formats have a single kernel each, whatever isa_ says. Bits1InPlace makes its
    // own choice by isa_.
    case Format::kBits1: kernel_ = Bits1Any; return;
    case Format::kMasked16: kernel_ = Masked16Scalar; return;
    case Format::kMasked32: kernel_ = Masked32Scalar; return;
    default: break;
    }
    bool eight = format_ == Format::kIndex8 || format_ == Format::kLevel8;
    switch (isa_) {
#if defined(VELMORA_RUNTIME_KERNELS)
    case Isa::kAvx2:
        kernel_ = eight ? Index8Avx2Kernel : format_ == Format::kBgr24 ? Bgr24Avx2Kernel : Bgrx32Avx2Kernel;
        return;
#endif
#if defined(VELMORA_RUNTIME_KERNELS)
    case Isa::kSsse3:
        // 32-bit pixels keep the SSE2 kernel here, since separating their channels takes only
        // shifts and masks.
        kernel_ = eight ? Index8Ssse3Kernel : format_ == Format::kBgr24 ? Bgr24Ssse3Kernel : Bgrx32Sse2Kernel;
        return;
#endif
#if defined(VELMORA_SSE2)
    case Isa::kSse2:
        kernel_ = eight ? Index8Sse2Kernel : format_ == Format::kBgr24 ? Bgr24Sse2Kernel : Bgrx32Sse2Kernel;
        return;
#endif
    // Takes kScalar, and also any set whose case is not compiled into this build.
    default: kernel_ = eight ? Index8Scalar : format_ == Format::kBgr24 ? Bgr24Scalar : Bgrx32Scalar; return;
    }
}

namespace {

// The in-place pass over 1-bit rows; its loops vectorise, with AVX2 in the
// copy built for it.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline void
Bits1Rows(std::uint8_t *rows, std::size_t count, std::size_t n, bool reverse, std::uint8_t keep, std::uint8_t flip,
          std::uint8_t lastKeep, std::uint8_t lastFlip) {
    // When reversing, rows are exchanged in pairs from the outside in; otherwise there are no
    // pairs and the second loop does all the work. n must be at least 1, because the last byte of
    // each row is handled separately.
    const std::size_t pairs = reverse ? count / 2 : 0;
    for (std::size_t r = 0; r < pairs; ++r) {
        std::uint8_t *a = rows + r * n, *b = rows + (count - 1 - r) * n;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // Both bytes are read before either is written, since each goes to the other's place.
            const std::uint8_t x = a[i], y = b[i];
            a[i] = static_cast<std::uint8_t>((y & keep) ^ flip);
            b[i] = static_cast<std::uint8_t>((x & keep) ^ flip);
        }
        const std::uint8_t x = a[n - 1], y = b[n - 1];
        a[n - 1] = static_cast<std::uint8_t>((y & lastKeep) ^ lastFlip);
        b[n - 1] = static_cast<std::uint8_t>((x & lastKeep) ^ lastFlip);
    }
    // When reversing an odd count, this handles the middle row: 5 rows make 2 pairs and leave r =
    // 2. An even count leaves nothing.
    for (std::size_t r = pairs; r < count - pairs; ++r) {
        std::uint8_t *a = rows + r * n;
        for (std::size_t i = 0; i + 1 < n; ++i) a[i] = static_cast<std::uint8_t>((a[i] & keep) ^ flip);
        a[n - 1] = static_cast<std::uint8_t>((a[n - 1] & lastKeep) ^ lastFlip);
    }
}

// The same pass with whole vectors: a row's last vector overlaps the one
// before it, so it is computed from the row's original bytes, saved first,
// and written last.  Rows shorter than a vector take the loop above.
#define VELMORA_BITS1_ROWS(NAME, ATTR, VEC, WIDTH, LOAD, STORE, SET1, AND, XOR)                           \
    ATTR void NAME(std::uint8_t *rows, std::size_t count, std::size_t n, bool reverse, std::uint8_t keep, \
                   std::uint8_t flip, std::uint8_t lastKeep, std::uint8_t lastFlip) {                     \
        if (n < WIDTH) return Bits1Rows(rows, count, n, reverse, keep, flip, lastKeep, lastFlip);         \
        const VEC k = SET1(static_cast<char>(keep)), f = SET1(static_cast<char>(flip));                   \
        const std::size_t pairs = reverse ? count / 2 : 0;                                                \
        for (std::size_t r = 0; r < count - pairs; ++r) {                                                 \
            std::uint8_t *a = rows + r * n, *b = reverse ? rows + (count - 1 - r) * n : a;                \
            const VEC aEnd = LOAD(a + n - WIDTH), bEnd = LOAD(b + n - WIDTH);                             \
            const std::uint8_t aLast = a[n - 1], bLast = b[n - 1];                                        \
            std::size_t i = 0;                                                                            \
            for (; i + WIDTH <= n; i += WIDTH) {                                                          \
                VEC x = LOAD(a + i), y = LOAD(b + i);                                                     \
                STORE(a + i, XOR(AND(y, k), f));                                                          \
                STORE(b + i, XOR(AND(x, k), f));                                                          \
            }                                                                                             \
            if (i < n) {                                                                                  \
                STORE(a + n - WIDTH, XOR(AND(bEnd, k), f));                                               \
                STORE(b + n - WIDTH, XOR(AND(aEnd, k), f));                                               \
            }                                                                                             \
            a[n - 1] = static_cast<std::uint8_t>((bLast & lastKeep) ^ lastFlip);                          \
            b[n - 1] = static_cast<std::uint8_t>((aLast & lastKeep) ^ lastFlip);                          \
        }                                                                                                 \
    }

#if defined(VELMORA_SSE2)
inline __m128i LoadU128(const std::uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void StoreU128(std::uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
// With n = 20 the loop covers bytes 0-15 and the last vector bytes 4-19. Bytes 4-15 are written
// twice with the same value, because that vector comes from the saved originals; taken from the
// finished bytes, a flip would be undone. Without reversal, and for the middle row, a and b are
// the same row, which works because both are loaded before either store.
VELMORA_BITS1_ROWS(Bits1RowsSse2, , __m128i, 16, LoadU128, StoreU128, _mm_set1_epi8, _mm_and_si128, _mm_xor_si128)
#endif

#if defined(VELMORA_RUNTIME_KERNELS)
VELMORA_AVX2 inline __m256i LoadU256(const std::uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
VELMORA_AVX2 inline void StoreU256(std::uint8_t *p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}
// Rows of fewer than 32 bytes fall back to Bits1Rows, which is inlined here and so compiled for
// AVX2 as well.
VELMORA_BITS1_ROWS(Bits1RowsAvx2, VELMORA_AVX2, __m256i, 32, LoadU256, StoreU256, _mm256_set1_epi8, _mm256_and_si256,
                   _mm256_xor_si256)
#endif

#undef VELMORA_BITS1_ROWS

}  // namespace

// Uses keep and flip as Bits1 sets them. Rows must lie one after another, RowBytes(width) bytes
// each with no padding, since that is also the step from row to row.
void RowPacker::Bits1InPlace(std::uint8_t *rows, std::size_t count, bool reverse, std::uint8_t invert) const {
    const std::size_t n = RowBytes(p_.width);
    if (n == 0 || count == 0) return;
    // Every byte: (stored AND keep) XOR flip; the last byte of a row also
    // loses the bits past the width before the label's complement.
    const std::uint8_t tail = TailMask(p_.width);
    const std::uint8_t keep = p_.keep, flip = static_cast<std::uint8_t>(p_.flip ^ invert);
    // `invert` is XORed in after the tail mask, so the bits past the width end up as its bits. For
    // width 13 with p_.flip = 0xFF and invert = 0xFF, lastKeep is 0xF8 and lastFlip is 0xF8 ^ 0xFF
    // = 0x07: the pixels are copied and the three spare bits become 1.
    const std::uint8_t lastKeep = keep & tail, lastFlip = static_cast<std::uint8_t>((p_.flip & tail) ^ invert);
#if defined(VELMORA_RUNTIME_KERNELS)
    if (isa_ == Isa::kAvx2) return Bits1RowsAvx2(rows, count, n, reverse, keep, flip, lastKeep, lastFlip);
#endif
#if defined(VELMORA_SSE2)
    // SSSE3 comes here too, as a plain AND and XOR gain nothing from its shuffles.
    if (isa_ != Isa::kScalar) return Bits1RowsSse2(rows, count, n, reverse, keep, flip, lastKeep, lastFlip);
#endif
    Bits1Rows(rows, count, n, reverse, keep, flip, lastKeep, lastFlip);
}

void RowPacker::Pack(const std::uint8_t *row, std::uint8_t *out) const {
    // An empty row has no last byte: RowBytes(0) - 1 would wrap round to a huge index below.
    if (p_.width == 0) return;
    kernel_(row, out, p_);
    // Kernels may leave set bits past the width, from the source row or from zero-filled tail
    // pixels; clearing them here makes the result the same for every kernel.
    out[RowBytes(p_.width) - 1] &= TailMask(p_.width);
}

}  // namespace velmora::mono
