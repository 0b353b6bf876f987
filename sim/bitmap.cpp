#include "bitmap.h"

#include <algorithm>

namespace velmora::sim {

Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      dots_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

bool Bitmap::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return dots_[static_cast<size_t>(y) * width_ + x] != 0;
}

void Bitmap::Set(int x, int y, bool black) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    dots_[static_cast<size_t>(y) * width_ + x] = black ? 1 : 0;
}

namespace {
// Clips [pos, pos+len) to [0, limit); returns false when nothing is left.
// Works in 64 bits so that huge positions and sizes cannot overflow.
bool Clip(long long pos, long long len, int limit, int& from, int& to) {
    long long a = std::max<long long>(pos, 0);
    long long b = std::min<long long>(pos + len, limit);
    if (len <= 0 || a >= b) return false;
    from = static_cast<int>(a);
    to = static_cast<int>(b);
    return true;
}
}  // namespace

void Bitmap::Fill(int x, int y, int w, int h, bool black) {
    int x0, x1, y0, y1;
    if (!Clip(x, w, width_, x0, x1) || !Clip(y, h, height_, y0, y1)) return;
    for (int row = y0; row < y1; ++row)
        std::fill(dots_.begin() + static_cast<size_t>(row) * width_ + x0,
                  dots_.begin() + static_cast<size_t>(row) * width_ + x1, black ? 1 : 0);
}

void Bitmap::Invert(int x, int y, int w, int h) {
    int x0, x1, y0, y1;
    if (!Clip(x, w, width_, x0, x1) || !Clip(y, h, height_, y0, y1)) return;
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col) dots_[static_cast<size_t>(row) * width_ + col] ^= 1;
}

void Bitmap::Draw(const Bitmap& src, int x, int y, Blend blend) {
    int x0, x1, y0, y1;
    if (!Clip(x, src.width_, width_, x0, x1) || !Clip(y, src.height_, height_, y0, y1)) return;
    for (int row = y0; row < y1; ++row) {
        const std::uint8_t* s = &src.dots_[static_cast<size_t>(row - y) * src.width_ + (x0 - x)];
        std::uint8_t* d = &dots_[static_cast<size_t>(row) * width_ + x0];
        const int n = x1 - x0;
        switch (blend) {
        case Blend::Or: for (int i = 0; i < n; ++i) d[i] |= s[i]; break;
        case Blend::Overwrite: std::copy(s, s + n, d); break;
        case Blend::Xor: for (int i = 0; i < n; ++i) d[i] ^= s[i]; break;
        }
    }
}

void Bitmap::GrowHeight(int height) {
    if (height <= height_) return;
    height_ = height;
    dots_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
}

Bitmap Bitmap::Rotated(int quarter_turns) const {
    int q = ((quarter_turns % 4) + 4) % 4;
    if (q == 0) return *this;
    Bitmap out = (q == 2) ? Bitmap(width_, height_) : Bitmap(height_, width_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (!dots_[static_cast<size_t>(y) * width_ + x]) continue;
            switch (q) {
            case 1: out.Set(height_ - 1 - y, x, true); break;           // clockwise
            case 2: out.Set(width_ - 1 - x, height_ - 1 - y, true); break;
            case 3: out.Set(y, width_ - 1 - x, true); break;            // counter-clockwise
            }
        }
    return out;
}

Bitmap Bitmap::MirroredX() const {
    Bitmap out(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.Set(width_ - 1 - x, y, Get(x, y));
    return out;
}

Bitmap Bitmap::Scaled(int fx, int fy) const {
    fx = std::max(fx, 1);
    fy = std::max(fy, 1);
    if (fx == 1 && fy == 1) return *this;
    Bitmap out(width_ * fx, height_ * fy);
    if (Empty()) return out;
    for (int y = 0; y < height_; ++y) {
        // One magnified row, then its copies below it.
        std::uint8_t* first = &out.dots_[static_cast<size_t>(y) * fy * out.width_];
        for (int x = 0; x < width_; ++x)
            std::fill(first + static_cast<size_t>(x) * fx, first + static_cast<size_t>(x + 1) * fx,
                      dots_[static_cast<size_t>(y) * width_ + x]);
        for (int k = 1; k < fy; ++k) std::copy(first, first + out.width_, first + static_cast<size_t>(k) * out.width_);
    }
    return out;
}

Bitmap Bitmap::Cropped(int x, int y, int w, int h) const {
    Bitmap out(w, h);
    out.Draw(*this, -x, -y, Blend::Overwrite);
    return out;
}

long long Bitmap::CountBlack() const {
    long long n = 0;
    for (std::uint8_t d : dots_) n += d;
    return n;
}

}  // namespace velmora::sim
