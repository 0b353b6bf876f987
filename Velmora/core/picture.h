// Pictures into printer commands: rows of pixels (a decoded picture file or
// a buffer the caller holds) are composited on white, scaled to a width in
// dots, turned into dots by one of four tone methods and composed as
// ESC/POS raster images (GS v 0) or TSPL BITMAP commands, in bands of a
// chosen height, all in one buffer.  Pure: no file, no port, no global
// state; every size is checked before anything is allocated.
//
// The steps, row by row (the picture is never held whole):
//
//   level     each pixel becomes a level 0..255: a colour's level is the
//             rule of mono.h (0.299 R + 0.587 G + 0.114 B, truncated, the
//             colours with a weighted sum of exactly 128000 decided by the
//             double expression), so that a level below 128 is exactly the
//             colours the bitmap commands print black.  Alpha is
//             composited on white first, channel by channel:
//             c' = 255 - round((255 - c) * a / 255).
//   scale     to the target width; the height follows the aspect ratio of
//             the full picture, round(H * width / W), at least 1.  Each axis
//             on its own (picture_scale.h): shrinking averages the area each
//             dot covers, enlarging interpolates bilinearly between pixel
//             centres (no sharpening: an enlarged picture is soft), an axis
//             of the same size is copied.  The result is rounded to the
//             nearest level.
//   tone      kThreshold: a level below 128 is black (at the picture's own
//             size this gives the bitmap commands' dots bit for bit);
//             kFloydSteinberg: error diffusion 7/16, 3/16, 5/16, 1/16,
//             rows left to right, errors kept in 1/16 of a level, a pixel
//             black when its level plus the errors it received is below 128;
//             kAtkinson: 1/8 of the error to each of six neighbours
//             (x+1, x+2; x-1, x, x+1 of the next row; x two rows down), the
//             other 2/8 dropped; kOrdered: the 8 x 8 Bayer matrix M, a level
//             L black when L < 4 M + 2.  Errors that would leave the picture
//             are dropped.
//   commands  the monochrome image (1 bit per dot, leftmost dot in the top
//             bit, a set bit black, (width + 7) / 8 bytes per row, top row
//             first), or in bands of `bandRows` rows: each band a complete
//             GS v 0 command (1D 76 30 00 xL xH yL yH, then its rows), or a
//             complete TSPL "BITMAP x,y+offset,rowBytes,rows,mode," with
//             its rows complemented (a 0 bit prints); the last band holds
//             what is left.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "errors.h"

namespace velmora::picture {

// ---- Pixels ---------------------------------------------------------------

enum class PixelFormat : int {
    kGrey8 = 0,        // one byte: the level (grey g is the colour g, g, g)
    kRgba32 = 1,       // red, green, blue, alpha
    kGreyAlpha16 = 2,  // level, alpha
    kRgb24 = 3,        // red, green, blue
    kBgr24 = 4,        // blue, green, red
    kBgra32 = 5,       // blue, green, red, alpha
    kRgbx32 = 6,       // red, green, blue, a byte that is ignored
    kBgrx32 = 7,       // blue, green, red, a byte that is ignored
};

// Bytes per pixel of a format; 0 for a value that is no format.
int BytesPerPixel(PixelFormat format);

// The level of a colour: truncated weighted sum, ties by the double rule.
std::uint8_t Level(int r, int g, int b);
// A level composited on white with alpha a: 255 - round((255 - v) * a / 255).
inline std::uint8_t OnWhite(int v, int a) {
    const unsigned t = static_cast<unsigned>((255 - v) * a) + 128;
    return static_cast<std::uint8_t>(255 - ((t + (t >> 8)) >> 8));
}
// One row of `width` pixels into levels.
void RowLevels(PixelFormat format, const std::uint8_t *pixels, std::size_t width, std::uint8_t *levels);

// ---- Where rows come from ---------------------------------------------------

// What a decoder (or a caller's buffer) delivers: `width` x `height` pixels
// of `format`.  A decoder that reduced the picture while decoding (a JPEG
// decoded at 1/4 scale) reports the full size it was reduced from, which
// sets the aspect ratio; otherwise the full size is the size.
struct SourceInfo {
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::kGrey8;
    int fullWidth = 0, fullHeight = 0;
};

// Receives a picture: Begin once, then every row, top row first.  Each call
// returns 1 to go on or an error code, which the decoder returns at once.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual int Begin(const SourceInfo &info) = 0;
    // `count` rows, `stride` bytes apart, each `width` pixels of the format.
    virtual int Rows(const std::uint8_t *pixels, std::ptrdiff_t stride, int count) = 0;
};

// ---- The job ----------------------------------------------------------------

enum class Tone : int { kThreshold = 0, kFloydSteinberg = 1, kAtkinson = 2, kOrdered = 3 };

enum class Layout : int {
    kMono = 0,    // the monochrome image alone
    kRaster = 1,  // GS v 0 commands
    kLabel = 2,   // TSPL BITMAP commands
};

struct Job {
    int width = 0;     // dots; 0 keeps the picture's own width
    int fitWidth = 0;  // with width 0: a picture wider than this many dots is scaled to it; 0 = none
    Tone tone = Tone::kThreshold;
    Layout layout = Layout::kRaster;
    int bandRows = 0;            // rows per command; 0: one command for the whole picture
    int x = 0, y = 0, mode = 0;  // TSPL placement and mode, sent as given
};

// Limits of the result, far beyond any printer.
constexpr int kMaxWidth = 65535 * 8;                               // dots: GS v 0 holds 65535 bytes per row
constexpr std::uint64_t kMaxOutputBytes = std::uint64_t{1} << 28;  // the commands: 256 MiB

// The finished commands (result 1) or the code that refused the job (then
// without bytes): -4 a job argument or a size the commands cannot carry,
// -5 not a picture (or one that ends early), -7 a picture or result beyond
// the limits, or memory that could not be had.
struct Output {
    int result = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    int width = 0, height = 0;  // of the printed picture, in dots
};

// -4 for a job no picture can satisfy: a negative or too large width, an
// unknown tone or layout, a negative band height; else 1.
int CheckJob(const Job &job);

// The sizes a picture of fullWidth x fullHeight gets: 1 and the target
// width and height, or the code that refuses them (-4 for sizes the
// commands cannot carry: more than 65535 rows in one GS v 0, a label
// position past the int range; -7 for a result beyond kMaxOutputBytes).
struct Plan {
    int result = 0;
    int width = 0, height = 0, bandRows = 0, bands = 0;
    std::size_t rowBytes = 0, size = 0;
};
Plan PlanJob(const Job &job, int fullWidth, int fullHeight);

class Scaler;
class Toner;

// The pipeline as a RowSink: Begin plans the job and allocates the output
// and a few rows of work space (nothing proportional to the picture);
// Rows converts, scales and tones as the rows come; Finish hands over the
// commands once every row has come (-5 when rows are missing).
class Composer final : public RowSink {
public:
    explicit Composer(const Job &job);
    ~Composer() override;
    Composer(const Composer &) = delete;
    Composer &operator=(const Composer &) = delete;

    int Begin(const SourceInfo &info) override;
    int Rows(const std::uint8_t *pixels, std::ptrdiff_t stride, int count) override;
    Output Finish();

private:
    void EmitRow(const std::uint8_t *levels);
    void FlushGroup();

    Job job_;
    SourceInfo info_;
    Plan plan_;
    int state_ = 0;  // 0 before Begin, 1 taking rows, <0 the error that stopped it
    int rowsIn_ = 0, rowsOut_ = 0;
    std::size_t cursor_ = 0;  // where the next byte of the output goes
    std::unique_ptr<std::uint8_t[]> out_;
    std::unique_ptr<std::uint8_t[]> levelRow_;
    std::unique_ptr<std::uint8_t[]> group_;     // levels of the rows waiting for the tone step
    std::unique_ptr<std::uint8_t[]> monoRows_;  // their dots
    int groupCount_ = 0;
    std::unique_ptr<Scaler> scaler_;
    std::unique_ptr<Toner> toner_;
};

// A picture the caller holds: `height` rows of `width` pixels, the top row at
// `data`, each next row `stride` bytes further (negative for bottom-up
// buffers).  -4 for a null buffer, a size under 1, an unknown format or a
// stride shorter than a row.
struct Pixels {
    PixelFormat format = PixelFormat::kGrey8;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
    const void *data = nullptr;
};
Output FromPixels(const Pixels &pixels, const Job &job);

}  // namespace velmora::picture
