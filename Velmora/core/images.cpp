#include "images.h"

#include <cstring>
#include <new>
#include <string>

#include "errors.h"
#include "escpos.h"
#include "tspl.h"

namespace velmora::images {
namespace {

enum class Layout { kRaster, kBand, kLogo, kLabel };

constexpr std::uint64_t RowBytes64(std::uint64_t width) { return (width + 7) / 8; }

// Whether the command's size fields can carry a picture of this size.
bool FieldsHold(Layout layout, std::uint64_t width, std::uint64_t rows) {
    switch (layout) {
    case Layout::kRaster: return RowBytes64(width) <= 65535 && rows <= 65535;
    case Layout::kBand: return rows <= 24 && width <= 65535;
    case Layout::kLogo: return width < 2048 && rows < 2048;
    case Layout::kLabel: return true;
    }
    return true;
}

// Bytes of the picture inside the command.
std::uint64_t DataBytes(Layout layout, std::uint64_t width, std::uint64_t rows) {
    switch (layout) {
    case Layout::kBand: return 3 * width;
    case Layout::kLogo: return (width / 8) * (rows / 8) * 8;
    default: return RowBytes64(width) * rows;
    }
}

Command Refuse(int code) {
    Command c;
    c.result = code;
    return c;
}

std::uint8_t *Allocate(std::size_t n) { return new (std::nothrow) std::uint8_t[n ? n : 1]; }

// Rows of dots straight into the command, complemented for the label.
class RowsSink final : public bmp::RowSink {
public:
    RowsSink(const mono::RowPacker &packer, std::uint8_t *base, bool invert)
        : packer_(packer), base_(base), rowBytes_(mono::RowBytes(packer.width())), invert_(invert) {}
    void Row(int y, const std::uint8_t *pixels) override {
        std::uint8_t *out = base_ + static_cast<std::size_t>(y) * rowBytes_;
        packer_.Pack(pixels, out);
        if (invert_)
            for (std::size_t i = 0; i < rowBytes_; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    }

private:
    const mono::RowPacker &packer_;
    std::uint8_t *base_;
    std::size_t rowBytes_;
    bool invert_;
};

// Columns of dots: picture row y is dot y + offset of the column, counted
// from the top; dots at or past `dots` are dropped.  Eight dots make one
// byte of a column (top dot in the top bit): rows are packed into an
// eight-row scratch block and turned into column bytes 8 x 8 at a time.
// Column x's byte g lands at out[x * stride + g].
class ColumnSink final : public bmp::RowSink {
public:
    ColumnSink(const mono::RowPacker &packer, std::uint8_t *scratch, std::uint8_t *out, std::size_t columns,
               std::size_t stride, int offset, int dots)
        : packer_(packer),
          rowBytes_(mono::RowBytes(packer.width())),
          scratch_(scratch),
          out_(out),
          columns_(columns),
          stride_(stride),
          offset_(offset),
          dots_(dots) {
        std::memset(scratch_, 0, 8 * rowBytes_);
    }
    void Row(int y, const std::uint8_t *pixels) override {
        int dot = y + offset_;
        if (dot < 0 || dot >= dots_) return;
        if (dot / 8 != group_) {
            Flush();
            group_ = dot / 8;
        }
        packer_.Pack(pixels, scratch_ + static_cast<std::size_t>(dot % 8) * rowBytes_);
    }
    void Flush() {
        if (group_ < 0) return;
        const std::size_t g = static_cast<std::size_t>(group_);
        for (std::size_t b = 0; b * 8 < columns_; ++b) {
            std::uint8_t in[8], col[8];
            for (int k = 0; k < 8; ++k) in[k] = scratch_[k * rowBytes_ + b];
            mono::Transpose8x8(in, col);
            for (std::size_t j = 0; j < 8 && b * 8 + j < columns_; ++j) out_[(b * 8 + j) * stride_ + g] = col[j];
        }
        std::memset(scratch_, 0, 8 * rowBytes_);
        group_ = -1;
    }

private:
    const mono::RowPacker &packer_;
    std::size_t rowBytes_;
    std::uint8_t *scratch_, *out_;
    std::size_t columns_, stride_;
    int offset_, dots_;
    int group_ = -1;
};

Command Compose(bmp::Source &src, Layout layout, int x, int y, int mode, const Options &opt) {
    const bmp::Header h = bmp::ReadHeader(src);
    const std::uint64_t width = h.width > 0 ? static_cast<std::uint64_t>(h.width) : 0;
    const std::uint64_t rows = static_cast<std::uint64_t>(h.Rows());
    // The picture's size against the command and the memory limit comes
    // before the file checks.  A "BM" file whose info header is shorter
    // than 40 bytes holds no width and height at these places; Inspect
    // refuses it.
    const bool sized = h.type != bmp::kSignature || h.infoSize >= 40;
    if (sized) {
        if (!FieldsHold(layout, width, rows)) return Refuse(kBadArgument);
        if (width > static_cast<std::uint64_t>(bmp::kMaxWidth) || rows > static_cast<std::uint64_t>(bmp::kMaxRows) ||
            DataBytes(layout, width, rows) + 256 > kMaxCommandBytes)
            return Refuse(kNoMemory);
    }

    bmp::Picture pic;
    if (int r = bmp::Inspect(src, h, &pic); r != kDone) return Refuse(r);

    // The head of the command; its size fields are written at the end.
    std::string labelHead;
    std::size_t head = 0, tail = 0;
    const std::uint64_t rowBytes = RowBytes64(width);
    switch (layout) {
    case Layout::kRaster: head = 8; break;
    case Layout::kBand:
        head = 5;
        tail = 1;
        break;
    case Layout::kLogo: head = 4; break;
    case Layout::kLabel: try { labelHead = tspl::BitmapHead(x, y, static_cast<int>(rowBytes), pic.rows, mode);
        } catch (const std::bad_alloc &) {
            return Refuse(kNoMemory);
        }
        head = labelHead.size();
        break;
    }
    const std::size_t data = static_cast<std::size_t>(DataBytes(layout, width, rows));
    Command cmd;
    cmd.size = head + data + tail;
    cmd.bytes.reset(Allocate(cmd.size));
    if (!cmd.bytes) return Refuse(kNoMemory);
    std::uint8_t *out = cmd.bytes.get();

    mono::RowPacker packer = bmp::MakePacker(pic);
    if (opt.isa) packer.UseIsa(*opt.isa);

    int result;
    const bool rowsOfDots = layout == Layout::kRaster || layout == Layout::kLabel;
    if (rowsOfDots && pic.bits == 1 && pic.stride == rowBytes) {
        // 1-bit rows as long as the dot rows are read straight into the
        // command, a chunk at a time, each chunk where its rows go, and
        // turned into dots (and top-first order) in place while still in
        // the cache.
        const std::uint64_t perChunk = opt.chunkBytes / rowBytes ? opt.chunkBytes / rowBytes : 1;
        const std::uint8_t invert = layout == Layout::kLabel ? 0xFF : 0x00;
        result = kDone;
        for (std::uint64_t first = 0; first < rows && result == kDone; first += perChunk) {
            const std::uint64_t n = rows - first < perChunk ? rows - first : perChunk;
            std::uint8_t *dst = out + head + (pic.topDown ? first : rows - first - n) * rowBytes;
            result = bmp::ReadData(src, pic, first, n, dst);
            if (result == kDone) packer.Bits1InPlace(dst, static_cast<std::size_t>(n), !pic.topDown, invert);
        }
    } else if (rowsOfDots) {
        RowsSink sink(packer, out + head, layout == Layout::kLabel);
        result = bmp::ReadRows(src, pic, sink, opt.chunkBytes);
    } else {
        std::unique_ptr<std::uint8_t[]> scratch(Allocate(8 * static_cast<std::size_t>(rowBytes)));
        if (!scratch) return Refuse(kNoMemory);
        std::memset(out + head, 0, data);
        const bool band = layout == Layout::kBand;
        const int dots = band ? 24 : static_cast<int>(rows / 8 * 8);
        ColumnSink sink(packer, scratch.get(), out + head, band ? width : width / 8 * 8, band ? 3 : rows / 8,
                        band ? 24 - pic.rows : 0, dots);
        result = bmp::ReadRows(src, pic, sink, opt.chunkBytes);
        sink.Flush();
    }
    if (result != kDone) return Refuse(result);

    switch (layout) {
    case Layout::kRaster: {
        const escpos::Frame head =
            escpos::RasterHead(static_cast<std::size_t>(rowBytes), static_cast<std::size_t>(rows));
        std::memcpy(out, head.data(), head.size);
        break;
    }
    case Layout::kBand: {
        const std::uint8_t frame[5] = {0x1B, 0x2A, 0x21, static_cast<std::uint8_t>(width),
                                       static_cast<std::uint8_t>(width >> 8)};
        std::memcpy(out, frame, 5);
        out[head + data] = 0x0D;
        break;
    }
    case Layout::kLogo: {
        const std::uint8_t frame[4] = {0x1D, 0x2A, static_cast<std::uint8_t>(width / 8),
                                       static_cast<std::uint8_t>(rows / 8)};
        std::memcpy(out, frame, 4);
        break;
    }
    case Layout::kLabel: std::memcpy(out, labelHead.data(), head); break;
    }
    cmd.result = kDone;
    return cmd;
}

}  // namespace

Command Raster(bmp::Source &src, const Options &opt) { return Compose(src, Layout::kRaster, 0, 0, 0, opt); }
Command BitImage(bmp::Source &src, const Options &opt) { return Compose(src, Layout::kBand, 0, 0, 0, opt); }
Command Logo(bmp::Source &src, const Options &opt) { return Compose(src, Layout::kLogo, 0, 0, 0, opt); }
Command LabelBitmap(bmp::Source &src, int x, int y, int mode, const Options &opt) {
    return Compose(src, Layout::kLabel, x, y, mode, opt);
}

Command RasterFromLevels(int width, int height, const void *levels, const Options &opt) {
    if (!levels || width <= 0 || height < 0) return Refuse(kBadArgument);
    const std::size_t w = static_cast<std::size_t>(width), rows = static_cast<std::size_t>(height);
    const std::size_t rowBytes = mono::RowBytes(w);
    if (rowBytes > 65535 || rows > 65535) return Refuse(kBadArgument);
    const std::uint64_t size = 8 + static_cast<std::uint64_t>(rowBytes) * rows;
    if (size > kMaxCommandBytes) return Refuse(kNoMemory);
    Command cmd;
    cmd.size = static_cast<std::size_t>(size);
    cmd.bytes.reset(Allocate(cmd.size));
    if (!cmd.bytes) return Refuse(kNoMemory);
    std::uint8_t *out = cmd.bytes.get();
    const escpos::Frame head = escpos::RasterHead(rowBytes, rows);
    std::memcpy(out, head.data(), head.size);

    mono::RowPacker packer = mono::RowPacker::Level8(w);
    if (opt.isa) packer.UseIsa(*opt.isa);
    const std::size_t stride = (w + 3) / 4 * 4;
    const std::uint8_t *in = static_cast<const std::uint8_t *>(levels);
    for (std::size_t j = 0; j < rows; ++j) packer.Pack(in + j * stride, out + 8 + (rows - 1 - j) * rowBytes);
    cmd.result = kDone;
    return cmd;
}

}  // namespace velmora::images
