// The scaling step of the picture pipeline: rows of levels of one width and
// height in, rows of another width and height out, as the source rows come
// (two rows of work space, never the whole picture).
//
// Each axis on its own: a shorter axis averages the area each output pixel
// covers, with exact integer weights (source pixel j of n covers
// [j m, (j + 1) m) and output pixel i of m covers [i n, (i + 1) n)); a longer
// axis interpolates between the two nearest source pixel centres (position
// (i + 1/2) n / m - 1/2 in 1/256 of a pixel, clamped at the edges); an axis
// of the same length is copied.  The vertical step works on whole source
// rows, the horizontal one on each finished row; the result is the
// weighted sum divided by the total weight, rounded to the nearest level
// (halves up).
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

    // Null when the work space cannot be allocated or a size is 0.
    static std::unique_ptr<Scaler> Make(std::size_t srcWidth, std::size_t srcHeight, std::size_t dstWidth,
                                        std::size_t dstHeight);
    ~Scaler();

    // The next source row: hands every output row it completes to `out`.
    void Push(const std::uint8_t *levels, Out &out);
    // Output rows handed out so far.
    std::size_t done() const { return done_; }

private:
    Scaler() = default;
    void Horizontal(const std::uint32_t *sums, std::uint64_t divisor, Out &out);

    enum class Mode { kShrink, kCopy, kEnlarge };
    std::size_t sw_ = 0, sh_ = 0, dw_ = 0, dh_ = 0;
    Mode vmode_ = Mode::kCopy, hmode_ = Mode::kCopy;
    std::size_t row_ = 0;   // source rows taken
    std::size_t done_ = 0;  // output rows given
    std::unique_ptr<std::uint32_t[]> work_;  // sums of the row being built (two rows when shrinking)
    std::uint32_t *acc_ = nullptr, *next_ = nullptr;
    std::unique_ptr<std::uint8_t[]> prev_;  // enlarging: the previous source row
    std::unique_ptr<std::uint8_t[]> line_;  // the output row
    // Per output column (and, enlarging, per output row): the first and
    // last source index and their weights; shrinking, the pixels between
    // them weigh the output length each.
    struct Tap {
        std::uint32_t first, last, w0, w1;
    };
    std::unique_ptr<Tap[]> vtaps_, htaps_;
};

}  // namespace velmora::picture
