// Image commands composed whole in one buffer sized from the picture:
//
//   raster image     GS v 0: 1D 76 30 00 xL xH yL yH, then rows of dots,
//                    top row first (x = bytes per row, y = rows)
//   column image     ESC * 33: 1B 2A 21 nL nH, one band of 24-dot columns
//                    (3 bytes per column, top byte first), then CR; the
//                    picture sits on the bottom edge of the band
//   logo download    GS *: 1D 2A x y, then x * 8 columns of y bytes each,
//                    top byte first (x = width / 8, y = height / 8; the
//                    right width % 8 columns and bottom height % 8 rows
//                    are not sent)
//   label bitmap     TSPL "BITMAP x,y,rowBytes,rows,mode," and the rows of
//                    dots complemented (a 0 bit prints)
//
// From a bitmap file, each runs the intake in this order: kBadArgument
// when the command's size fields cannot hold the picture (ESC *: more than
// 24 rows or 65535 dots wide; GS v 0: more than 65535 bytes per row or
// 65535 rows; GS *: 2048 dots or more either way), kNoMemory when the
// picture passes the size limits (these two from the header's width and
// height, read as bytes 18-25 of any file but a "BM" file with an info
// header under 40 bytes); then the file checks of bmp::Inspect; kNoMemory
// when the command buffer cannot be allocated; kNotBitmap when the pixel
// data ends early.
// Nothing is allocated before the checks pass.  Pixels are converted
// straight into the command: the only other buffers are one chunk of
// stored rows (none for 1-bit rows as long as the dot rows, which are read
// straight into the command) and, for the column layouts, eight packed
// rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "bmp.h"
#include "errors.h"
#include "mono.h"

namespace velmora::images {

// A finished command (result kDone), nothing to send (kNothingToSend, a
// bitmap whose bit count is 0) or an error code; only kDone carries bytes.
struct Command {
    int result = kNothingToSend;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};

// The largest command composed: 256 MiB.
constexpr std::uint64_t kMaxCommandBytes = std::uint64_t{1} << 28;

// Tuning for tests and the benchmark; the defaults are what the library uses.
struct Options {
    std::optional<mono::Isa> isa;
    std::size_t chunkBytes = bmp::kDefaultChunkBytes;
};

Command Raster(bmp::Source &src, const Options &opt = {});
Command BitImage(bmp::Source &src, const Options &opt = {});
Command Logo(bmp::Source &src, const Options &opt = {});
Command LabelBitmap(bmp::Source &src, int x, int y, int mode, const Options &opt = {});

// The raster image of 8-bit levels held by the caller: `height` rows of
// (width + 3) / 4 * 4 bytes, bottom row first; a level below 128 is black.
// kBadArgument for a null buffer, a width of 0 or less, a negative height
// or sizes the command cannot hold; kNoMemory when the buffer cannot be
// allocated.  Height
// 0 gives the header alone.
Command RasterFromLevels(int width, int height, const void *levels, const Options &opt = {});

// GS / 0: print the downloaded logo.
constexpr std::uint8_t kPrintLogo[3] = {0x1D, 0x2F, 0x00};

}  // namespace velmora::images
