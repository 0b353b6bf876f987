// The picture decoders of every build: libpng, libjpeg-turbo and giflib
// (the system's libraries natively, the same versions linked statically
// into the DLLs), and the portable BMP reader.  The files are read through
// bmp::Source as the decoders ask for bytes, never loaded whole.
//
// libpng and libjpeg report errors by longjmp: each decoder's work runs in
// one function whose frame holds no object with a destructor, and every
// buffer it uses belongs to a state object of the caller.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "bmp.h"
#include "picture_bmp.h"
#include "picture_decode.h"

namespace velmora::picture {

namespace {

constexpr int kNotPicture = Error::kNotBitmap, kTooLarge = Error::kNoMemory;

// Scans of a progressive JPEG: encoders write about 10 (6 for grey; a few
// dozen when they search for the smallest file).  Each scan is a pass over
// every coefficient of the picture, so a file of thousands of tiny scans
// costs thousands of passes: refused (-7) when the scan past this one
// starts, before its work.
constexpr int kMaxJpegScans = 256;

bool Fits(std::int64_t w, std::int64_t h, const DecodeLimits &l) {
    return w <= l.maxSide && h <= l.maxSide && w * h <= l.maxPixels;
}

// ---- PNG --------------------------------------------------------------------------

struct PngState {
    bmp::Source *src = nullptr;
    std::uint64_t pos = 0;
    const DecodeOptions *options = nullptr;
    RowSink *sink = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    SourceInfo si;
    bool palette = false, held = false;
    std::size_t rowBytes = 0;
    std::uint8_t levelOf[256] = {};
    std::unique_ptr<std::uint8_t[]> pixels;  // one row, or the whole picture when interlaced
    std::unique_ptr<std::uint8_t[]> levels;  // palette rows as levels
    std::unique_ptr<png_bytep[]> rows;       // the held picture's rows
};

void PngRead(png_structp png, png_bytep data, png_size_t n) {
    PngState *st = static_cast<PngState *>(png_get_io_ptr(png));
    const std::size_t got = st->src->ReadAt(st->pos, data, n);
    st->pos += got;
    if (got != n) png_error(png, "file ends early");
}

void PngQuiet(png_structp, png_const_charp) {}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The header and the transformations: 1, or the code that refuses the
// picture (a libpng error: -5).
int PngHeader(PngState &st) {
    png_structp png = st.png;
    png_infop info = st.info;
    if (setjmp(png_jmpbuf(png))) return kNotPicture;
    const DecodeLimits &lim = st.options->limits;
    // Sizes are judged below (-7), not by libpng (which would say -5).
    png_set_user_limits(png, 0x7FFFFFFFu, 0x7FFFFFFFu);
    png_set_chunk_cache_max(png, 1000);
    png_set_chunk_malloc_max(png, 8u << 20);
    // The chunks' CRCs already check the compressed picture data, so zlib's
    // own checksum of the inflated data is left out (a few per cent of a
    // large picture's decode).
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!Fits(width, height, lim)) return kTooLarge;
    const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    st.si.width = st.si.fullWidth = static_cast<int>(width);
    st.si.height = st.si.fullHeight = static_cast<int>(height);
    if (depth == 16) png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        // Indices one per byte, turned into levels through the palette and
        // its transparency; indices past the palette are black.
        st.palette = true;
        png_colorp pal = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &pal, &count)) return kNotPicture;
        png_bytep alpha = nullptr;
        int alphas = 0;
        if (trns) png_get_tRNS(png, info, &alpha, &alphas, nullptr);
        for (int i = 0; i < count && i < 256; ++i) {
            const int a = i < alphas ? alpha[i] : 255;
            st.levelOf[i] = Level(OnWhite(pal[i].red, a), OnWhite(pal[i].green, a), OnWhite(pal[i].blue, a));
        }
        if (depth < 8) png_set_packing(png);
        st.si.format = PixelFormat::kGrey8;
    } else if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (trns) png_set_tRNS_to_alpha(png);
        st.si.format = type == PNG_COLOR_TYPE_GRAY_ALPHA || trns ? PixelFormat::kGreyAlpha16 : PixelFormat::kGrey8;
    } else {
        if (trns) png_set_tRNS_to_alpha(png);
        st.si.format = type == PNG_COLOR_TYPE_RGB_ALPHA || trns ? PixelFormat::kRgba32 : PixelFormat::kRgb24;
    }
    st.held = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);
    st.rowBytes = png_get_rowbytes(png, info);
    const std::size_t pixelBytes = st.palette ? 1 : static_cast<std::size_t>(BytesPerPixel(st.si.format));
    if (st.rowBytes != pixelBytes * width) return kNotPicture;
    if (st.held && static_cast<std::uint64_t>(st.rowBytes) * height > lim.maxHeldBytes) return kTooLarge;
    return 1;
}

// The rows, read (all passes first when interlaced) and handed on.
int PngRows(PngState &st) {
    png_structp png = st.png;
    if (setjmp(png_jmpbuf(png))) return kNotPicture;
    const std::size_t width = static_cast<std::size_t>(st.si.width), height = static_cast<std::size_t>(st.si.height);
    if (st.held) png_read_image(png, st.rows.get());
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t *row = st.held ? st.rows[y] : st.pixels.get();
        if (!st.held) png_read_row(png, row, nullptr);
        if (st.palette) {
            std::uint8_t *levels = st.levels.get();
            for (std::size_t x = 0; x < width; ++x) levels[x] = st.levelOf[row[x]];
            row = levels;
        }
        if (int r = st.sink->Rows(row, 0, 1); r != 1) return r;
    }
    return 1;
}

int PngDecode(PngState &st) {
    png_set_read_fn(st.png, &st, PngRead);
    if (int r = PngHeader(st); r != 1) return r;
    const std::size_t height = static_cast<std::size_t>(st.si.height);
    const std::size_t held = st.held ? st.rowBytes * height : st.rowBytes;
    st.pixels.reset(new (std::nothrow) std::uint8_t[held]);
    if (!st.pixels) return kTooLarge;
    if (st.palette) {
        st.levels.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(st.si.width)]);
        if (!st.levels) return kTooLarge;
    }
    if (st.held) {
        st.rows.reset(new (std::nothrow) png_bytep[height]);
        if (!st.rows) return kTooLarge;
        for (std::size_t y = 0; y < height; ++y) st.rows[y] = st.pixels.get() + y * st.rowBytes;
    }
    if (int r = st.sink->Begin(st.si); r != 1) return r;
    return PngRows(st);
}

int DecodePng(bmp::Source &src, const DecodeOptions &options, RowSink &sink) {
    PngState st;
    st.src = &src;
    st.options = &options;
    st.sink = &sink;
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngQuiet);
    if (!st.png) return kTooLarge;
    st.info = png_create_info_struct(st.png);
    int r = st.info ? PngDecode(st) : kTooLarge;
    png_destroy_read_struct(&st.png, st.info ? &st.info : nullptr, nullptr);
    return r;
}

// ---- JPEG -------------------------------------------------------------------------

struct JpegState {
    jpeg_error_mgr err;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    int code = kNotPicture;  // what a failure returns
    bool truncated = false;
    jpeg_source_mgr source;
    bmp::Source *src = nullptr;
    std::uint64_t pos = 0;
    std::uint8_t buffer[1 << 16];
    const DecodeOptions *options = nullptr;
    RowSink *sink = nullptr;
    jpeg_decompress_struct cinfo;
    SourceInfo si;
    bool cmyk = false, inverted = false;
    std::unique_ptr<std::uint8_t[]> rows;  // up to 16 rows as decoded
    std::unique_ptr<std::uint8_t[]> rgb;   // CMYK rows as RGBX
};

JpegState &StateOf(j_common_ptr c) { return *static_cast<JpegState *>(c->client_data); }

void JpegExit(j_common_ptr c) {
    JpegState &st = StateOf(c);
    const int msg = c->err->msg_code;
    st.code = msg == JERR_NO_BACKING_STORE || msg == JERR_OUT_OF_MEMORY ? kTooLarge : kNotPicture;
    std::longjmp(st.jump, 1);
}

void JpegMessage(j_common_ptr c, int level) {
    // Warnings: the one that matters is data ending early (libjpeg then
    // fills the rest of the picture with grey).
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) StateOf(c).truncated = true;
}

// Called by libjpeg as it reads the file (per row of blocks, and while a
// progressive picture's scans are gathered): stops at too many scans.
void JpegProgress(j_common_ptr c) {
    JpegState &st = StateOf(c);
    if (st.cinfo.input_scan_number > kMaxJpegScans) {
        st.code = kTooLarge;
        std::longjmp(st.jump, 1);
    }
}

void JpegInit(j_decompress_ptr) {}
boolean JpegFill(j_decompress_ptr c) {
    JpegState &st = StateOf(reinterpret_cast<j_common_ptr>(c));
    const std::size_t got = st.src->ReadAt(st.pos, st.buffer, sizeof st.buffer);
    st.pos += got;
    if (got == 0) {
        // The customary end: a fake end-of-picture marker and a warning.
        WARNMS(c, JWRN_JPEG_EOF);
        static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
        st.source.next_input_byte = kEnd;
        st.source.bytes_in_buffer = 2;
        return TRUE;
    }
    st.source.next_input_byte = st.buffer;
    st.source.bytes_in_buffer = got;
    return TRUE;
}
void JpegSkip(j_decompress_ptr c, long n) {
    JpegState &st = StateOf(reinterpret_cast<j_common_ptr>(c));
    if (n <= 0) return;
    const std::size_t k = static_cast<std::size_t>(n);
    if (k <= st.source.bytes_in_buffer) {
        st.source.next_input_byte += k;
        st.source.bytes_in_buffer -= k;
        return;
    }
    st.pos += k - st.source.bytes_in_buffer;
    st.source.bytes_in_buffer = 0;
}
void JpegTerm(j_decompress_ptr) {}

// Header, size checks, reduction and the rows, inside one setjmp frame.
int JpegRun(JpegState &st) {
    jpeg_decompress_struct &c = st.cinfo;
    if (setjmp(st.jump)) return st.code;
    jpeg_create_decompress(&c);
    c.src = &st.source;
    c.progress = &st.progress;
    // Everything libjpeg keeps for a picture (a progressive one's
    // coefficients) within the held-bytes limit; beyond it libjpeg asks for
    // a backing store, which this build has not: -7.
    c.mem->max_memory_to_use = static_cast<long>(st.options->limits.maxHeldBytes);
    if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) return kNotPicture;
    const DecodeLimits &lim = st.options->limits;
    if (!Fits(c.image_width, c.image_height, lim)) return kTooLarge;
    switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        // Only levels are printed: colour pictures are decoded straight to
        // grey (YCbCr: the luma alone; the colour channels are neither
        // transformed nor upsampled).
        c.out_color_space = JCS_GRAYSCALE;
        st.si.format = PixelFormat::kGrey8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        // Adobe's CMYK files store the inks inverted.
        c.out_color_space = JCS_CMYK;
        st.cmyk = true;
        st.inverted = c.saw_Adobe_marker;
        st.si.format = PixelFormat::kRgbx32;
        break;
    default:
        c.out_color_space = JCS_EXT_RGBX;
        st.si.format = PixelFormat::kRgbx32;
        break;
    }
    // The smallest reduction by n/8 that keeps the target width.
    const unsigned target = static_cast<unsigned>(st.options->targetWidth);
    if (!st.options->fullSize && target > 0 && target < c.image_width) {
        unsigned n = 1;
        while (n < 8 && (static_cast<std::uint64_t>(c.image_width) * n + 7) / 8 < target) ++n;
        c.scale_num = n;
        c.scale_denom = 8;
    }
    jpeg_calc_output_dimensions(&c);
    st.si.width = static_cast<int>(c.output_width);
    st.si.height = static_cast<int>(c.output_height);
    st.si.fullWidth = static_cast<int>(c.image_width);
    st.si.fullHeight = static_cast<int>(c.image_height);
    jpeg_start_decompress(&c);
    const std::size_t rowBytes = static_cast<std::size_t>(c.output_width) * c.output_components;
    const std::size_t batch = c.rec_outbuf_height > 0 && c.rec_outbuf_height <= 16 ? c.rec_outbuf_height : 1;
    st.rows.reset(new (std::nothrow) std::uint8_t[rowBytes * batch]);
    if (st.cmyk) st.rgb.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(c.output_width) * 4]);
    if (!st.rows || (st.cmyk && !st.rgb)) return kTooLarge;
    if (int r = st.sink->Begin(st.si); r != 1) return r;
    JSAMPROW ptrs[16];
    for (std::size_t i = 0; i < batch; ++i) ptrs[i] = st.rows.get() + i * rowBytes;
    while (c.output_scanline < c.output_height) {
        const JDIMENSION got = jpeg_read_scanlines(&c, ptrs, static_cast<JDIMENSION>(batch));
        if (st.truncated || got == 0) return kNotPicture;
        if (!st.cmyk) {
            if (int r = st.sink->Rows(st.rows.get(), static_cast<std::ptrdiff_t>(rowBytes), static_cast<int>(got));
                r != 1)
                return r;
            continue;
        }
        for (JDIMENSION i = 0; i < got; ++i) {
            const std::uint8_t *p = ptrs[i];
            std::uint8_t *q = st.rgb.get();
            for (JDIMENSION x = 0; x < c.output_width; ++x, p += 4, q += 4) {
                // Inverted (Adobe): each value is 255 - ink.
                const unsigned k = st.inverted ? p[3] : 255u - p[3];
                for (int ch = 0; ch < 3; ++ch) {
                    const unsigned v = st.inverted ? p[ch] : 255u - p[ch];
                    q[ch] = static_cast<std::uint8_t>((v * k + 127) / 255);
                }
                q[3] = 255;
            }
            if (int r = st.sink->Rows(st.rgb.get(), 0, 1); r != 1) return r;
        }
    }
    return 1;
}

int DecodeJpeg(bmp::Source &src, const DecodeOptions &options, RowSink &sink) {
    std::unique_ptr<JpegState> st(new (std::nothrow) JpegState());
    if (!st) return kTooLarge;
    st->src = &src;
    st->options = &options;
    st->sink = &sink;
    st->cinfo.err = jpeg_std_error(&st->err);
    st->cinfo.client_data = st.get();
    st->err.error_exit = JpegExit;
    st->err.emit_message = JpegMessage;
    st->progress.progress_monitor = JpegProgress;
    st->source.init_source = JpegInit;
    st->source.fill_input_buffer = JpegFill;
    st->source.skip_input_data = JpegSkip;
    st->source.resync_to_restart = jpeg_resync_to_restart;
    st->source.term_source = JpegTerm;
    st->source.next_input_byte = nullptr;
    st->source.bytes_in_buffer = 0;
    const int r = JpegRun(*st);
    jpeg_destroy_decompress(&st->cinfo);
    return r;
}

// ---- GIF --------------------------------------------------------------------------

struct GifReader {
    bmp::Source *src;
    std::uint64_t pos;
};

int GifInput(GifFileType *gif, GifByteType *data, int n) {
    GifReader *in = static_cast<GifReader *>(gif->UserData);
    if (n <= 0) return 0;
    const std::size_t got = in->src->ReadAt(in->pos, data, static_cast<std::size_t>(n));
    in->pos += got;
    return static_cast<int>(got);
}

struct GifCloser {
    void operator()(GifFileType *gif) const {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};

// The first frame on its logical screen: pixels outside the frame and the
// frame's transparent colour are white; the background colour is not used
// (as browsers do).
int DecodeGif(bmp::Source &src, const DecodeOptions &options, RowSink &sink) {
    GifReader in{&src, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&in, GifInput, &err));
    if (!gif) return err == D_GIF_ERR_NOT_ENOUGH_MEM ? kTooLarge : kNotPicture;
    const DecodeLimits &lim = options.limits;
    if (!Fits(gif->SWidth, gif->SHeight, lim)) return kTooLarge;
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return kNotPicture;
        if (type == TERMINATE_RECORD_TYPE) return kNotPicture;  // no frame
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return kNotPicture;
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return kNotPicture;
            }
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return kNotPicture;
    const GifImageDesc &d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0) return kNotPicture;
    const std::int64_t fw = d.Width, fh = d.Height, left = d.Left, top = d.Top;
    // The screen, grown to hold the frame when it is smaller.
    const std::int64_t width = left + fw > gif->SWidth ? left + fw : gif->SWidth;
    const std::int64_t height = top + fh > gif->SHeight ? top + fh : gif->SHeight;
    if (!Fits(width, height, lim) || !Fits(fw, fh, lim)) return kTooLarge;
    const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return kNotPicture;
    std::uint8_t levelOf[256] = {};
    for (int i = 0; i < map->ColorCount && i < 256; ++i)
        levelOf[i] = Level(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    if (transparent >= 0 && transparent < 256) levelOf[transparent] = 255;

    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const std::size_t fws = static_cast<std::size_t>(fw), fhs = static_cast<std::size_t>(fh);
    const std::uint64_t held = d.Interlace ? static_cast<std::uint64_t>(fws) * fhs : fws;
    if (held > lim.maxHeldBytes) return kTooLarge;
    std::unique_ptr<GifPixelType[]> index(new (std::nothrow) GifPixelType[static_cast<std::size_t>(held)]);
    std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[w]);
    if (!index || !line) return kTooLarge;
    if (d.Interlace) {
        // Rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
        static const std::size_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (std::size_t y = kStart[pass]; y < fhs; y += kStep[pass])
                if (DGifGetLine(gif.get(), index.get() + y * fws, static_cast<int>(fw)) == GIF_ERROR)
                    return kNotPicture;
    }
    SourceInfo si;
    si.width = si.fullWidth = static_cast<int>(width);
    si.height = si.fullHeight = static_cast<int>(height);
    si.format = PixelFormat::kGrey8;
    if (int r = sink.Begin(si); r != 1) return r;
    const std::size_t l = static_cast<std::size_t>(left), t = static_cast<std::size_t>(top);
    for (std::size_t y = 0; y < h; ++y) {
        std::memset(line.get(), 255, w);
        if (y >= t && y < t + fhs) {
            GifPixelType *row = d.Interlace ? index.get() + (y - t) * fws : index.get();
            if (!d.Interlace && DGifGetLine(gif.get(), row, static_cast<int>(fw)) == GIF_ERROR) return kNotPicture;
            for (std::size_t x = 0; x < fws; ++x) line[l + x] = levelOf[row[x]];
        }
        if (int r = sink.Rows(line.get(), 0, 1); r != 1) return r;
    }
    return 1;
}

int Decode(bmp::Source &src, const DecodeOptions &options, RowSink &sink) {
    std::uint8_t head[8] = {};
    const std::size_t got = src.ReadAt(0, head, sizeof head);
    switch (Sniff(head, got)) {
    case FileKind::kPng: return DecodePng(src, options, sink);
    case FileKind::kJpeg: return DecodeJpeg(src, options, sink);
    case FileKind::kGif: return DecodeGif(src, options, sink);
    case FileKind::kBmp: return DecodeBmp(src, options, sink);
    default: return kNotPicture;
    }
}

}  // namespace

int DecodeFile(const char *path, const DecodeOptions &options, RowSink &sink) {
    if (!path) return Error::kBadArgument;
    bmp::FileSource src(path);
    if (!src.IsOpen()) return Error::kNoFile;
    return Decode(src, options, sink);
}

int DecodeMemory(const void *data, std::size_t size, const DecodeOptions &options, RowSink &sink) {
    if (!data && size) return Error::kBadArgument;
    bmp::MemorySource src(data, size);
    return Decode(src, options, sink);
}

}  // namespace velmora::picture
