// Black-or-white decision and the row packers that turn one stored row of
// pixels into monochrome dots: 1 bit per dot, the leftmost dot in the most
// significant bit, a set bit black, (width + 7) / 8 bytes, the bits past the
// width clear.
//
// The rule for a colour: its level is (0.587 G + 0.114 B) + 0.299 R formed in
// double precision and truncated; a level below 128 is black.  The packers
// decide it in integers: 299 R + 587 G + 114 B below 128000 is black, above
// is white, and only the 111 colours whose sum is exactly 128000 go through
// the double expression.  Every colour gets the same answer as the double
// rule (an exhaustive test checks all 2^24 colours against it).
#pragma once
#include <cstddef>
#include <cstdint>

namespace velmora::mono {

constexpr int kWeightR = 299, kWeightG = 587, kWeightB = 114;
constexpr int kTieSum = 128000;  // the weighted sum of a level of exactly 128

// The double expression itself; decides the colours whose weighted sum is
// exactly 128000.
bool TieIsBlack(int r, int g, int b);

inline bool IsBlack(int r, int g, int b) {
    int t = kWeightR * r + kWeightG * g + kWeightB * b;
    return t != kTieSum ? t < kTieSum : TieIsBlack(r, g, b);
}

// Instruction sets with their own packing kernels.  SSE2 is the x86
// baseline of every build; SSSE3 (byte shuffles, most small x86 CPUs) and
// AVX2 are used only when the CPU (and the system) supports them.
enum class Isa { kScalar, kSse2, kSsse3, kAvx2 };
Isa BestIsa();
bool IsaAvailable(Isa isa);

// Bytes of a monochrome row: (width + 7) / 8.
inline std::size_t RowBytes(std::size_t width) { return (width + 7) / 8; }

// A colour channel described by a bit mask inside a 16- or 32-bit pixel,
// expanded to 0..255 by rounding value * 255 / max.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;         // mask >> shift; 0 for an absent channel
    std::uint8_t table[256] = {};  // expansion when max <= 255

    static Channel FromMask(std::uint32_t mask);
    std::uint8_t Value8(std::uint32_t pixel) const;
};

// Pixel formats of a stored row.
enum class Format {
    kBits1,     // 1 bit per pixel, palette index; the two entries' colours decide
    kIndex8,    // 8 bits per pixel, palette index; each entry's colour decides
    kLevel8,    // 8 bits per pixel, the byte is the level (image stream)
    kMasked16,  // 16 bits per pixel, channels by masks
    kBgr24,     // 24 bits per pixel, blue, green, red
    kBgrx32,    // 32 bits per pixel, blue, green, red, unused
    kMasked32,  // 32 bits per pixel, channels by other masks
};

// Packs rows of one picture.  Built once per picture (tables included), then
// used for every row; it allocates nothing per row.
class RowPacker {
public:
    // 1-bit rows: index 0 and index 1 are black or white as given.
    static RowPacker Bits1(std::size_t width, bool black0, bool black1);
    // 8-bit palette rows: black[i] is true for each black index.
    static RowPacker Index8(std::size_t width, const bool (&black)[256]);
    // 8-bit level rows: a level below 128 is black.
    static RowPacker Level8(std::size_t width);
    static RowPacker Bgr24(std::size_t width);
    static RowPacker Bgrx32(std::size_t width);
    // 16- or 32-bit rows whose channels are given by masks.  Standard
    // 8-8-8 masks of a 32-bit pixel take the Bgrx32 kernels.
    // 16-bit pictures of at least 32768 pixels get a table of all 65536
    // pixel values; smaller ones are judged pixel by pixel.
    static RowPacker Masked(std::size_t width, int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                            std::uint64_t pixels);

    // Forces an instruction set (tests and benchmark); falls back to the
    // best available one when the CPU lacks it.
    void UseIsa(Isa isa);
    Isa isa() const { return isa_; }
    Format format() const { return format_; }
    std::size_t width() const { return p_.width; }

    // Reads exactly the row's pixel bytes (never past them) and writes
    // RowBytes(width) bytes to `out`.
    void Pack(const std::uint8_t *row, std::uint8_t *out) const;

    // 1-bit rows whose stored length is RowBytes(width), read straight into
    // their final buffer (`count` rows one after another): turned into dot
    // rows in place, in reverse order when `reverse`, every byte then XOR
    // `invert` (0xFF for the label bitmap).
    void Bits1InPlace(std::uint8_t *rows, std::size_t count, bool reverse, std::uint8_t invert) const;

    // What the kernels read besides the pixels; filled by the factories.
    struct Params {
        std::size_t width = 0;
        // 1-bit: output byte = (stored byte AND keep) XOR flip.
        std::uint8_t keep = 0xFF, flip = 0;
        // 8-bit: when `threshold`, an index is black when (index < below)
        // differs from `invert`; otherwise black8[index] (0 or 1) decides,
        // also held as a bit set (bit i % 8 of byte i / 8).
        bool threshold = false, invert = false;
        int below = 0;
        std::uint8_t black8[256] = {};
        std::uint8_t blackBits8[32] = {};
        // Masked pixels: the channels and, for 16-bit pixels of larger
        // pictures, a bit per pixel value (bit v % 8 of byte v / 8).
        Channel red, green, blue;
        bool table16 = false;
        std::uint8_t black16[8192] = {};
    };
    const Params &params() const { return p_; }

private:
    RowPacker(Format f, std::size_t width);
    void Select();

    Format format_;
    Isa isa_;
    Params p_;
    void (*kernel_)(const std::uint8_t *, std::uint8_t *, const Params &) = nullptr;
};

// Transposes an 8 x 8 block of dots: in[k] is row k (top first, leftmost
// dot in the most significant bit); out[j] is column j (top dot in the most
// significant bit).  Written for the column layouts.
void Transpose8x8(const std::uint8_t in[8], std::uint8_t out[8]);

}  // namespace velmora::mono
