/*
 * Stores a picture as one byte per dot, row after row without padding, and draws, turns, mirrors
 * and scales it. The code relies on dots_ holding exactly width_ * height_ bytes, each 0 or 1:
 * inverting, blending and counting work on the bytes directly. Drawing calls first cut their
 * rectangle to the canvas with Clip and then index without further checks. Turning and mirroring
 * exist as copies and, for the half turn and the mirror, in place.
 */
#include "bitmap.h"

#include <algorithm>

namespace velmora::sim {

// Negative sizes become 0. dots_ is declared after both sizes, so it is allocated from the clamped
// values.
Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      dots_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

bool Bitmap::Get(int x, int y) const {
    // Without the test on x, a dot just past the right edge would land on the first dot of the
    // next row.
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
bool Clip(long long pos, long long len, int limit, int &from, int &to) {
    // For pos -3, len 10 and limit 100 the range becomes [0, 7); with limit 5 it becomes [0, 5).
    long long a = std::max<long long>(pos, 0);
    long long b = std::min<long long>(pos + len, limit);
    // A range wholly outside also ends here: pos 12 with limit 10 gives a = 12, b = 10. from and
    // to are left unset, so callers must return on false.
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

void Bitmap::Draw(const Bitmap &src, int x, int y, Blend blend) {
    int x0, x1, y0, y1;
    if (!Clip(x, src.width_, width_, x0, x1) || !Clip(y, src.height_, height_, y0, y1)) return;
    for (int row = y0; row < y1; ++row) {
        // Maps the first visible canvas dot back to the source: drawn at x = -3, x0 is 0 and the
        // source starts at column 3.
        const std::uint8_t *s = &src.dots_[static_cast<size_t>(row - y) * src.width_ + (x0 - x)];
        std::uint8_t *d = &dots_[static_cast<size_t>(row) * width_ + x0];
        const int n = x1 - x0;
        switch (blend) {
        case Blend::Or:
            for (int i = 0; i < n; ++i) d[i] |= s[i];
            break;
        case Blend::Overwrite: std::copy(s, s + n, d); break;
        case Blend::Xor:
            for (int i = 0; i < n; ++i) d[i] ^= s[i];
            break;
        }
    }
}

// Walks the visible dots of the result and looks up the source dot behind each one, dividing once
// per row and then stepping.
void Bitmap::DrawTransformed(const Bitmap &src, int fx, int fy, int quarter, long long x, long long y) {
    // Factors below 1 count as 1, which also keeps the divisions below from dividing by zero.
    fx = std::max(fx, 1);
    fy = std::max(fy, 1);
    // Brings negative turns into 0..3: -1 becomes 3, one turn counter-clockwise.
    const int q = ((quarter % 4) + 4) % 4;
    if (src.Empty()) return;
    // Size of the magnified picture, and of the result after the turn.
    const long long ws = static_cast<long long>(src.width_) * fx, hs = static_cast<long long>(src.height_) * fy;
    // An odd number of quarter turns swaps width and height.
    const long long rw = (q % 2) ? hs : ws, rh = (q % 2) ? ws : hs;
    int x0, x1, y0, y1;
    if (!Clip(x, rw, width_, x0, x1) || !Clip(y, rh, height_, y0, y1)) return;
    const std::uint8_t *s = src.dots_.data();
    const long long sw = src.width_;
    for (int row = y0; row < y1; ++row) {
        std::uint8_t *d = &dots_[static_cast<size_t>(row) * width_];
        const long long oy = row - y;  // row of the result
        const long long ox0 = x0 - x;  // first column of the result drawn
        // Magnified coordinates of result dot (ox, oy):
        //   q 0: (ox, oy)            q 1: (oy, hs-1-ox)
        //   q 2: (ws-1-ox, hs-1-oy)  q 3: (ws-1-oy, ox)
        // Walking along the row, one of the two source coordinates stays
        // put and the other moves by one dot every f result dots.
        if (q == 0 || q == 2) {
            const long long sy = q == 0 ? oy : hs - 1 - oy;
            const std::uint8_t *line = s + (sy / fy) * sw;
            long long sx = q == 0 ? ox0 : ws - 1 - ox0;
            long long c = sx / fx;
            // phase is the position inside the magnified dot. With fx = 3 and sx = 4, c is 1 and
            // phase is 1: two result dots come from column 1, then column 2 follows.
            int phase = static_cast<int>(sx % fx);
            for (int col = x0; col < x1; ++col) {
                d[col] |= line[c];
                if (q == 0) {
                    if (++phase == fx) phase = 0, ++c;
                } else if (--phase < 0) {
                    // After the last dot of a row c may step to -1, but the loop ends before it is
                    // read.
                    phase = fx - 1, --c;
                }
            }
        } else {
            // After an odd turn a result row runs along a source column, so sx is fixed for the
            // row and sy moves.
            const long long sx = q == 1 ? oy : ws - 1 - oy;
            const std::uint8_t *column = s + sx / fx;
            // Clockwise, the left end of a result row comes from the bottom of the source, so q 1
            // starts at hs - 1 and walks up.
            long long sy = q == 1 ? hs - 1 - ox0 : ox0;
            long long r = sy / fy;
            int phase = static_cast<int>(sy % fy);
            for (int col = x0; col < x1; ++col) {
                d[col] |= column[r * sw];
                if (q == 3) {
                    if (++phase == fy) phase = 0, ++r;
                } else if (--phase < 0) {
                    phase = fy - 1, --r;
                }
            }
        }
    }
}

// The width stays the same, so existing rows keep their offsets and the new white ones are
// appended. Changing the width this way would shift every row after the first.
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
            // The result starts white, so copying the black dots is enough.
            if (!dots_[static_cast<size_t>(y) * width_ + x]) continue;
            switch (q) {
            // In a picture 2 wide and 3 high, the top-left dot (0, 0) moves to (2, 0), the top
            // right of the 3 x 2 result.
            case 1: out.Set(height_ - 1 - y, x, true); break;  // clockwise
            case 2: out.Set(width_ - 1 - x, height_ - 1 - y, true); break;
            case 3: out.Set(y, width_ - 1 - x, true); break;  // counter-clockwise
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

// Reversing the whole array sends dot i to n - 1 - i, which is (width - 1 - x, height - 1 - y),
// the same result as Rotated(2). This holds because rows have no padding.
void Bitmap::TurnHalf() { std::reverse(dots_.begin(), dots_.end()); }

// Reverses each row by itself, so the rows keep their order.
void Bitmap::MirrorX() {
    for (int y = 0; y < height_; ++y)
        std::reverse(dots_.begin() + static_cast<size_t>(y) * width_,
                     dots_.begin() + static_cast<size_t>(y + 1) * width_);
}

Bitmap Bitmap::Scaled(int fx, int fy) const {
    fx = std::max(fx, 1);
    fy = std::max(fy, 1);
    if (fx == 1 && fy == 1) return *this;
    Bitmap out(width_ * fx, height_ * fy);
    // An empty picture has no first dot whose address could be taken below.
    if (Empty()) return out;
    for (int y = 0; y < height_; ++y) {
        // One magnified row, then its copies below it.
        std::uint8_t *first = &out.dots_[static_cast<size_t>(y) * fy * out.width_];
        // Each dot fills fx neighbours: with fx = 2, dot 3 covers columns 6 and 7.
        for (int x = 0; x < width_; ++x)
            std::fill(first + static_cast<size_t>(x) * fx, first + static_cast<size_t>(x + 1) * fx,
                      dots_[static_cast<size_t>(y) * width_ + x]);
        for (int k = 1; k < fy; ++k) std::copy(first, first + out.width_, first + static_cast<size_t>(k) * out.width_);
    }
    return out;
}

// Drawing at (-x, -y) brings source dot (x, y) to the origin. Parts outside the source are clipped
// away and keep the white of the new bitmap.
Bitmap Bitmap::Cropped(int x, int y, int w, int h) const {
    Bitmap out(w, h);
    out.Draw(*this, -x, -y, Blend::Overwrite);
    return out;
}

// Adding the bytes counts the black dots because each is 0 or 1.
long long Bitmap::CountBlack() const {
    long long n = 0;
    for (std::uint8_t d : dots_) n += d;
    return n;
}

}  // namespace velmora::sim
