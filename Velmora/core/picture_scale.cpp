/*
 * Resamples a picture row by row, first down the columns and then along each finished row. Make
 * fixes the sizes and works out the weights; Push then takes the source rows from top to bottom
 * and builds 32-bit column sums in acc_. Horizontal turns a complete set of sums into one row of
 * bytes and hands it to Out, so a single Push may yield no row, one or several. row_ and done_
 * only move forward, so a Scaler serves one picture.
 */
#include "picture_scale.h"

#include <cstring>
#include <new>

namespace velmora::picture {

namespace {

// The largest shift that keeps a column sum in 32 bits: 255 * 2^24 plus the rounding half 2^23 is
// 4286578688, just below 2^32.
constexpr int kShift = 24;
constexpr std::uint64_t kOne = std::uint64_t{1} << kShift;  // an output pixel's total weight

// The taps of one axis, n source pixels to m output pixels; `weights` gets
// their weights one after another (at most n + 2 m of them).
template <class Tap>
void Taps(std::size_t n, std::size_t m, Tap *taps, std::uint32_t *weights) {
    const std::uint64_t N = n, M = m;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < M; ++i) {
        Tap &t = taps[i];
        t.at = at;
        if (M == N) {
            t.first = t.last = static_cast<std::uint32_t>(i);
            weights[at++] = static_cast<std::uint32_t>(kOne);
        } else if (M < N) {
            // Output i covers [i N, (i + 1) N); source j covers [j M, (j + 1) M).
            // Running total at offset p into the output: floor(p 2^24 / N).
            const std::uint64_t lo = i * N, hi = lo + N;
            // The ranges are half open, hence hi - 1: a source pixel that starts exactly at hi has
            // no share in this output.
            const std::uint64_t j0 = lo / M, j1 = (hi - 1) / M;
            t.first = static_cast<std::uint32_t>(j0);
            t.last = static_cast<std::uint32_t>(j1);
            std::uint64_t before = 0;
            for (std::uint64_t j = j0; j <= j1; ++j) {
                const std::uint64_t end = (j + 1) * M < hi ? (j + 1) * M : hi;
                // Subtracting running totals keeps rounding errors from adding up. For 5 pixels to
                // 2, output 0 has totals 6710886, 13421772 and 16777216, so its weights are
                // 6710886, 6710886 and 3355444, exactly 2^24 together.
                const std::uint64_t total = ((end - lo) << kShift) / N;
                weights[at++] = static_cast<std::uint32_t>(total - before);
                before = total;
            }
        } else {
            // Source position (2i + 1) N / 2M - 1/2, in 1/256.
            const std::int64_t pos = static_cast<std::int64_t>((2 * i + 1) * N * 256 / (2 * M)) - 128;
            std::uint64_t r = 0, f = 0;
            if (pos > 0) {
                r = static_cast<std::uint64_t>(pos) >> 8;
                f = static_cast<std::uint64_t>(pos) & 255;
            }
            // Without this clamp the second tap would index pixel N, past the end of the row. It
            // also covers a source of one pixel.
            if (r + 1 >= N) {
                r = N - 1;
                f = 0;
            }
            t.first = static_cast<std::uint32_t>(r);
            // A zero fraction gets a single tap, so an output row that needs just source row r
            // does not wait for row r + 1.
            t.last = static_cast<std::uint32_t>(f ? r + 1 : r);
            weights[at++] = static_cast<std::uint32_t>((256 - f) << (kShift - 8));
            if (f) weights[at++] = static_cast<std::uint32_t>(f << (kShift - 8));
        }
    }
}

}  // namespace

Scaler::~Scaler() = default;

std::unique_ptr<Scaler> Scaler::Make(std::size_t srcWidth, std::size_t srcHeight, std::size_t dstWidth,
                                     std::size_t dstHeight) {
    if (!srcWidth || !srcHeight || !dstWidth || !dstHeight) return nullptr;
    // With sides up to 2^24 the largest product in Taps, (2i + 1) * N * 256, stays below 2^57.
    constexpr std::size_t kMax = std::size_t{1} << 24;
    if (srcWidth > kMax || srcHeight > kMax || dstWidth > kMax || dstHeight > kMax) return nullptr;
    std::unique_ptr<Scaler> s(new (std::nothrow) Scaler());
    if (!s) return nullptr;
    s->sw_ = srcWidth;
    s->sh_ = srcHeight;
    s->dw_ = dstWidth;
    s->dh_ = dstHeight;
    auto mode = [](std::size_t n, std::size_t m) {
        return m < n ? Mode::kShrink : m == n ? Mode::kCopy : Mode::kEnlarge;
    };
    s->vmode_ = mode(srcHeight, dstHeight);
    s->hmode_ = mode(srcWidth, dstWidth);

    // One block holds two rows of sums; acc_ and next_ point at its halves and trade places in
    // Push, while work_ keeps ownership.
    s->work_.reset(new (std::nothrow) std::uint32_t[2 * srcWidth]);
    s->line_.reset(new (std::nothrow) std::uint8_t[dstWidth]);
    s->htaps_.reset(new (std::nothrow) Tap[dstWidth]);
    s->hweights_.reset(new (std::nothrow) std::uint32_t[srcWidth + 2 * dstWidth]);
    if (!s->work_ || !s->line_ || !s->htaps_ || !s->hweights_) return nullptr;
    s->acc_ = s->work_.get();
    s->next_ = s->work_.get() + srcWidth;
    Taps(srcWidth, dstWidth, s->htaps_.get(), s->hweights_.get());
    // Shrinking needs no vertical taps, because Push derives each row's weights from its index.
    if (s->vmode_ == Mode::kEnlarge) {
        s->prev_.reset(new (std::nothrow) std::uint8_t[srcWidth]);
        s->vtaps_.reset(new (std::nothrow) Tap[dstHeight]);
        s->vweights_.reset(new (std::nothrow) std::uint32_t[srcHeight + 2 * dstHeight]);
        if (!s->prev_ || !s->vtaps_ || !s->vweights_) return nullptr;
        Taps(srcHeight, dstHeight, s->vtaps_.get(), s->vweights_.get());
    }
    return s;
}

void Scaler::Horizontal(const std::uint32_t *sums, Out &out) {
    // Sums are levels times 2^24; times the horizontal weights, 2^48.
    constexpr std::uint64_t kHalf = std::uint64_t{1} << (2 * kShift - 1);
    std::uint8_t *line = line_.get();
    if (hmode_ == Mode::kCopy) {
        for (std::size_t i = 0; i < dw_; ++i)
            line[i] = static_cast<std::uint8_t>((sums[i] + (1u << (kShift - 1))) >> kShift);
    } else {
        const Tap *t = htaps_.get();
        const std::uint32_t *w = hweights_.get();
        for (std::size_t i = 0; i < dw_; ++i) {
            // Starting from one half makes the final shift round to nearest. The sum stays below
            // 2^56, as both sets of weights add up to 2^24.
            std::uint64_t sum = kHalf;
            const std::uint32_t *wi = w + t[i].at;
            for (std::uint32_t j = t[i].first; j <= t[i].last; ++j) sum += static_cast<std::uint64_t>(sums[j]) * *wi++;
            line[i] = static_cast<std::uint8_t>(sum >> (2 * kShift));
        }
    }
    // Counted before the call, so done() read inside Row includes this row. The bytes are in
    // line_, which the next output row overwrites.
    ++done_;
    out.Row(line);
}

void Scaler::Push(const std::uint8_t *levels, Out &out) {
    // Rows beyond the source height are ignored.
    if (row_ >= sh_) return;
    const std::size_t r = row_++;
    const std::size_t w = sw_;
    switch (vmode_) {
    case Mode::kCopy:
        if (hmode_ == Mode::kCopy) {
            ++done_;
            // With both axes copied, Out gets the caller's own pointer and not line_.
            out.Row(levels);
            return;
        }
        for (std::size_t j = 0; j < w; ++j) acc_[j] = static_cast<std::uint32_t>(levels[j]) << kShift;
        Horizontal(acc_, out);
        return;
    case Mode::kShrink: {
        // Source row r covers [r dh, (r + 1) dh); output row k covers
        // [k sh, (k + 1) sh).  Its weight in output k: the running totals'
        // difference, floor(p 2^24 / sh) at both ends; the rest, if it
        // reaches into output k + 1, starts that row.
        const std::uint64_t start = static_cast<std::uint64_t>(r) * dh_, end = start + dh_;
        // dh_ < sh_, so a source row touches at most two output rows. For 5 rows to 2, row 2
        // covers [4, 6) and the boundary is 5: it gives 3355444 to output 0 and 3355443 to output
        // 1.
        const std::uint64_t k = start / sh_, lo = k * sh_, boundary = lo + sh_;
        const std::uint64_t cut = end < boundary ? end : boundary;
        const std::uint32_t a =
            static_cast<std::uint32_t>((((cut - lo) << kShift) / sh_) - (((start - lo) << kShift) / sh_));
        std::uint32_t *acc = acc_;
        // The first share overwrites what the last output row left, so the sums need no clearing.
        if (fresh_) {
            for (std::size_t j = 0; j < w; ++j) acc[j] = levels[j] * a;
            fresh_ = false;
        } else {
            for (std::size_t j = 0; j < w; ++j) acc[j] += levels[j] * a;
        }
        if (end < boundary) return;
        if (end > boundary) {
            const std::uint32_t b = static_cast<std::uint32_t>(((end - boundary) << kShift) / sh_);
            std::uint32_t *next = next_;
            // Assigned, not added, since next_ holds old sums. After the swap acc_ already has the
            // start of the following row, so fresh_ stays false.
            for (std::size_t j = 0; j < w; ++j) next[j] = levels[j] * b;
            Horizontal(acc, out);
            next_ = acc;
            acc_ = next;
        } else {
            Horizontal(acc, out);
            fresh_ = true;
        }
        return;
    }
    case Mode::kEnlarge: {
        const Tap *t = vtaps_.get();
        // Horizontal advances done_, which moves this loop on. For 2 rows to 4, row 0 completes
        // output 0 and row 1 completes outputs 1 to 3.
        while (done_ < dh_ && t[done_].last == r) {
            const Tap &tap = t[done_];
            const std::uint32_t *wt = vweights_.get() + tap.at;
            if (tap.first == tap.last) {
                for (std::size_t j = 0; j < w; ++j) acc_[j] = levels[j] * wt[0];
            } else {
                // Two taps are neighbours and the last is r, so prev_ holds row r - 1. Row 0 never
                // gets here, as its taps are single.
                const std::uint8_t *a = prev_.get();
                for (std::size_t j = 0; j < w; ++j) acc_[j] = a[j] * wt[0] + levels[j] * wt[1];
            }
            Horizontal(acc_, out);
        }
        // Saved after the loop, which still needs the row before this one.
        std::memcpy(prev_.get(), levels, w);
        return;
    }
    }
}

}  // namespace velmora::picture
