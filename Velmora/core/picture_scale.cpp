#include "picture_scale.h"

#include <cstring>
#include <new>

namespace velmora::picture {

namespace {

// round(sum / divisor), halves up, for sums below 2^52: a double estimate
// corrected to the exact quotient.
struct RoundingDivider {
    std::uint64_t divisor;
    double inverse;
    explicit RoundingDivider(std::uint64_t d) : divisor(d), inverse(1.0 / static_cast<double>(d)) {}
    inline std::uint8_t operator()(std::uint64_t sum) const {
        std::uint64_t q = static_cast<std::uint64_t>(static_cast<double>(sum) * inverse + 0.5);
        // The exact answer: (2q - 1) d <= 2 sum < (2q + 1) d.
        while (q > 0 && 2 * sum < (2 * q - 1) * divisor) --q;
        while (2 * sum >= (2 * q + 1) * divisor) ++q;
        return static_cast<std::uint8_t>(q > 255 ? 255 : q);
    }
};

}  // namespace

Scaler::~Scaler() = default;

std::unique_ptr<Scaler> Scaler::Make(std::size_t srcWidth, std::size_t srcHeight, std::size_t dstWidth,
                                     std::size_t dstHeight) {
    if (!srcWidth || !srcHeight || !dstWidth || !dstHeight) return nullptr;
    // Sums stay below 2^32 for every source row of up to 2^24 rows.
    if (srcWidth > (1u << 24) || srcHeight > (1u << 24) || dstWidth > (1u << 24) || dstHeight > (1u << 24))
        return nullptr;
    std::unique_ptr<Scaler> s(new (std::nothrow) Scaler());
    if (!s) return nullptr;
    s->sw_ = srcWidth;
    s->sh_ = srcHeight;
    s->dw_ = dstWidth;
    s->dh_ = dstHeight;
    auto mode = [](std::size_t n, std::size_t m) { return m < n ? Mode::kShrink : m == n ? Mode::kCopy : Mode::kEnlarge; };
    s->vmode_ = mode(srcHeight, dstHeight);
    s->hmode_ = mode(srcWidth, dstWidth);

    s->work_.reset(new (std::nothrow) std::uint32_t[2 * srcWidth]);
    s->line_.reset(new (std::nothrow) std::uint8_t[dstWidth]);
    s->htaps_.reset(new (std::nothrow) Tap[dstWidth]);
    if (!s->work_ || !s->line_ || !s->htaps_) return nullptr;
    s->acc_ = s->work_.get();
    s->next_ = s->work_.get() + srcWidth;
    std::memset(s->work_.get(), 0, 2 * srcWidth * sizeof(std::uint32_t));
    if (s->vmode_ == Mode::kEnlarge) {
        s->prev_.reset(new (std::nothrow) std::uint8_t[srcWidth]);
        s->vtaps_.reset(new (std::nothrow) Tap[dstHeight]);
        if (!s->prev_ || !s->vtaps_) return nullptr;
    }

    // The taps of one axis, n source pixels to m output pixels.
    auto taps = [](Tap *t, std::size_t n, std::size_t m) {
        const std::uint64_t N = n, M = m;
        for (std::uint64_t i = 0; i < M; ++i) {
            Tap &tap = t[i];
            if (M == N) {
                tap = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i), 1, 0};
            } else if (M < N) {
                const std::uint64_t lo = i * N, hi = (i + 1) * N;
                const std::uint64_t j0 = lo / M, j1 = (hi - 1) / M;
                tap = {static_cast<std::uint32_t>(j0), static_cast<std::uint32_t>(j1),
                       static_cast<std::uint32_t>((j0 + 1) * M - lo), static_cast<std::uint32_t>(hi - j1 * M)};
            } else {
                const std::int64_t pos = static_cast<std::int64_t>((2 * i + 1) * N * 256 / (2 * M)) - 128;
                if (pos <= 0) {
                    tap = {0, 0, 256, 0};
                } else {
                    const std::uint64_t r = static_cast<std::uint64_t>(pos) >> 8, f = static_cast<std::uint64_t>(pos) & 255;
                    if (r + 1 >= N)
                        tap = {static_cast<std::uint32_t>(N - 1), static_cast<std::uint32_t>(N - 1), 256, 0};
                    else
                        tap = {static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(f ? r + 1 : r),
                               static_cast<std::uint32_t>(256 - f), static_cast<std::uint32_t>(f)};
                }
            }
        }
    };
    taps(s->htaps_.get(), srcWidth, dstWidth);
    if (s->vmode_ == Mode::kEnlarge) taps(s->vtaps_.get(), srcHeight, dstHeight);
    return s;
}

void Scaler::Horizontal(const std::uint32_t *sums, std::uint64_t divisor, Out &out) {
    std::uint8_t *line = line_.get();
    const Tap *t = htaps_.get();
    switch (hmode_) {
    case Mode::kCopy: {
        if (divisor == 1) {
            for (std::size_t i = 0; i < dw_; ++i) line[i] = static_cast<std::uint8_t>(sums[i]);
        } else {
            const RoundingDivider div(divisor);
            for (std::size_t i = 0; i < dw_; ++i) line[i] = div(sums[i]);
        }
        break;
    }
    case Mode::kShrink: {
        const RoundingDivider div(divisor * sw_);
        const std::uint64_t middle = dw_;
        for (std::size_t i = 0; i < dw_; ++i) {
            std::uint64_t inner = 0;
            for (std::uint32_t j = t[i].first + 1; j < t[i].last; ++j) inner += sums[j];
            const std::uint64_t sum = static_cast<std::uint64_t>(sums[t[i].first]) * t[i].w0 +
                                      static_cast<std::uint64_t>(sums[t[i].last]) * t[i].w1 + inner * middle;
            line[i] = div(sum);
        }
        break;
    }
    case Mode::kEnlarge: {
        const RoundingDivider div(divisor * 256);
        for (std::size_t i = 0; i < dw_; ++i)
            line[i] = div(static_cast<std::uint64_t>(sums[t[i].first]) * t[i].w0 +
                          static_cast<std::uint64_t>(sums[t[i].last]) * t[i].w1);
        break;
    }
    }
    ++done_;
    out.Row(line);
}

void Scaler::Push(const std::uint8_t *levels, Out &out) {
    if (row_ >= sh_) return;
    const std::size_t r = row_++;
    const std::size_t w = sw_;
    switch (vmode_) {
    case Mode::kCopy:
        if (hmode_ == Mode::kCopy) {
            ++done_;
            out.Row(levels);
            return;
        }
        for (std::size_t j = 0; j < w; ++j) acc_[j] = levels[j];
        Horizontal(acc_, 1, out);
        return;
    case Mode::kShrink: {
        // Source row r covers [r dh, (r + 1) dh); output row k covers
        // [k sh, (k + 1) sh).
        const std::uint64_t start = static_cast<std::uint64_t>(r) * dh_, end = start + dh_;
        const std::uint64_t k = start / sh_, boundary = (k + 1) * sh_;
        std::uint32_t *acc = acc_;
        if (end <= boundary) {
            const std::uint32_t weight = static_cast<std::uint32_t>(dh_);
            for (std::size_t j = 0; j < w; ++j) acc[j] += levels[j] * weight;
            if (end == boundary) {
                Horizontal(acc, sh_, out);
                std::memset(acc, 0, w * sizeof(std::uint32_t));
            }
        } else {
            const std::uint32_t a = static_cast<std::uint32_t>(boundary - start), b = static_cast<std::uint32_t>(end - boundary);
            std::uint32_t *next = next_;
            for (std::size_t j = 0; j < w; ++j) {
                acc[j] += levels[j] * a;
                next[j] = levels[j] * b;
            }
            Horizontal(acc, sh_, out);
            next_ = acc;
            acc_ = next;
        }
        return;
    }
    case Mode::kEnlarge: {
        const Tap *t = vtaps_.get();
        while (done_ < dh_ && t[done_].last == r) {
            const Tap &tap = t[done_];
            const std::uint8_t *a = tap.first == r ? levels : prev_.get();
            for (std::size_t j = 0; j < w; ++j) acc_[j] = a[j] * tap.w0 + levels[j] * tap.w1;
            Horizontal(acc_, 256, out);
        }
        std::memcpy(prev_.get(), levels, w);
        return;
    }
    }
}

}  // namespace velmora::picture
