// The scaling step of the picture pipeline: rows of levels of one width and
// height in, rows of another width and height out, as the source rows come
// (two rows of work space, never the whole picture).
//
// Each axis on its own: a shorter axis averages the area each output pixel
// covers (source pixel j of n covers [j m, (j + 1) m), output pixel i of m
// covers [i n, (i + 1) n)); a longer axis interpolates between the two
// nearest source pixel centres (position (i + 1/2) n / m - 1/2, in 1/256
// of a pixel, clamped at the edges); an axis of the same length is copied.
// Weights are kept in 1/2^24 of an output pixel's total, each within one
// unit of its exact share and adding up exactly (a share of an area is the
// difference of the rounded-down running totals at its two ends).  The
// vertical step works on whole source rows, the horizontal one on each
// finished row; the result is rounded to the nearest level.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmora::picture {

class Scaler {
public:
    // Receives the output rows in order.
    class Out {
    public:
        virtual ~Out() = default;
        virtual void Row(const std::uint8_t *levels) = 0;
    };

    // Null when the work space cannot be allocated, a size is 0 or a side
    // is longer than 2^24.
    static std::unique_ptr<Scaler> Make(std::size_t srcWidth, std::size_t srcHeight, std::size_t dstWidth,
                                        std::size_t dstHeight);
    ~Scaler();

    // The next source row: hands every output row it completes to `out`.
    void Push(const std::uint8_t *levels, Out &out);
    // Output rows handed out so far.
    std::size_t done() const { return done_; }

private:
    Scaler() = default;
    void Horizontal(const std::uint32_t *sums, Out &out);

    enum class Mode { kShrink, kCopy, kEnlarge };
    std::size_t sw_ = 0, sh_ = 0, dw_ = 0, dh_ = 0;
    Mode vmode_ = Mode::kCopy, hmode_ = Mode::kCopy;
    std::size_t row_ = 0;   // source rows taken
    std::size_t done_ = 0;  // output rows given
    // Sums of levels times weights (2^24 in all) of the output row being
    // built, and of the next one when shrinking.
    std::unique_ptr<std::uint32_t[]> work_;
    std::uint32_t *acc_ = nullptr, *next_ = nullptr;
    bool fresh_ = true;                     // acc_ holds nothing yet
    std::unique_ptr<std::uint8_t[]> prev_;  // enlarging: the previous source row
    std::unique_ptr<std::uint8_t[]> line_;  // the output row
    // Per output pixel (and, enlarging, per output row): its first and last
    // source index and where its weights start in `weights_`.
    struct Tap {
        std::uint32_t first, last;
        std::size_t at;
    };
    std::unique_ptr<Tap[]> htaps_, vtaps_;
    std::unique_ptr<std::uint32_t[]> hweights_, vweights_;
};

}  // namespace velmora::picture
