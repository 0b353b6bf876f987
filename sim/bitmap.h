// A one-bit raster: the dots a thermal head prints.  One byte per dot
// (0 white, 1 black) keeps the drawing code simple; pictures are small.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora::sim {

// How a source dot combines with the dot already on the canvas.
enum class Blend {
    Or,         // black source dots print, white ones leave the canvas alone
    Overwrite,  // every source dot replaces the canvas dot
    Xor,        // black source dots invert the canvas dot
};

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    // Out-of-range reads give white; out-of-range writes are dropped.
    bool Get(int x, int y) const;
    void Set(int x, int y, bool black);

    // Rectangles are clipped to the bitmap.
    void Fill(int x, int y, int w, int h, bool black);
    void Invert(int x, int y, int w, int h);

    // Draws src with its top-left dot at (x, y), clipped.
    void Draw(const Bitmap &src, int x, int y, Blend blend = Blend::Or);
    // Draws src magnified fx x fy (as Scaled) and then turned by `quarter`
    // clockwise quarter turns (as Rotated), with the top-left dot of the
    // result at (x, y), ORed.  Only the dots that land on this bitmap are
    // computed: no magnified or turned copy is made, so the cost follows
    // the visible area whatever the size of the result.
    void DrawTransformed(const Bitmap &src, int fx, int fy, int quarter, long long x, long long y);

    // Adds white rows at the bottom (never shrinks).
    void GrowHeight(int height);

    // Quarter turns clockwise (0..3).
    Bitmap Rotated(int quarter_turns) const;
    Bitmap MirroredX() const;
    // The same two in place, without a second picture.
    void TurnHalf();
    void MirrorX();
    // Every dot becomes an fx x fy block, the way a head magnifies.
    Bitmap Scaled(int fx, int fy) const;
    // The region [x, x+w) x [y, y+h), white where it leaves the bitmap.
    Bitmap Cropped(int x, int y, int w, int h) const;

    // Number of black dots, for tests and logs.
    long long CountBlack() const;

    // Raw rows, one byte per dot, top row first.
    const std::vector<std::uint8_t> &Dots() const { return dots_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> dots_;
};

}  // namespace velmora::sim
