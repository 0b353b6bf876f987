// The tone step of the picture pipeline: rows of levels (0..255) into rows
// of dots (1 bit per dot, leftmost dot in the top bit, a set bit black, the
// bits past the width clear) by one of the four methods of picture.h.
//
// The error-diffusion methods carry their errors from one call to the next,
// so a picture can be toned a few rows at a time.  Their errors stay within
// +-128 levels (each pixel's value is its level plus a weighted mean of
// errors), so everything they keep fits 16 bits.
//
// Each error-diffusion row depends on the one above it only up to one pixel
// to the right of the current one, so the SSE2 kernels run sixteen rows at
// once, one row per 16-bit lane (two vectors of eight), each row two pixels
// behind the row above; what a row sends down moves to the next lane in a
// register.  The rows of a group are first interleaved (pixel t of lane k
// is pixel t - 2k of row k) and the dots de-interleaved afterwards.  The
// plain row-by-row code is the reference; both give the same dots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture.h"

namespace velmora::picture {

class Toner {
public:
    // Rows toned together by the error-diffusion kernels.
    static constexpr std::size_t kGroup = 16;

    // A toner for rows of `width` levels, or null when its work rows cannot
    // be allocated (or the tone is unknown).  `plain` keeps to the
    // row-by-row code (tests and benchmark).
    static std::unique_ptr<Toner> Make(Tone tone, std::size_t width, bool plain = false);
    ~Toner();

    Tone tone() const { return tone_; }
    std::size_t width() const { return width_; }

    // Tones the next `count` rows of the picture: row i of the levels at
    // levels + i * stride, its dots to mono + i * monoStride.
    void Rows(const std::uint8_t *levels, std::ptrdiff_t stride, std::size_t count, std::uint8_t *mono,
              std::ptrdiff_t monoStride);

    struct Work;

private:
    Toner(Tone tone, std::size_t width);

    Tone tone_;
    std::size_t width_;
    std::size_t row_ = 0;  // rows toned so far
    bool plain_ = false;
    std::unique_ptr<Work> work_;
};

// The whole picture at once: `height` rows of `width` levels, `stride` bytes
// apart, into the monochrome image at `mono` ((width + 7) / 8 bytes per
// row).  1, or -7 when the work rows cannot be allocated.
int Dither(Tone tone, const std::uint8_t *levels, std::ptrdiff_t stride, std::size_t width, std::size_t height,
           std::uint8_t *mono, bool plain = false);

}  // namespace velmora::picture
