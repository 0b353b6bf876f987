// Picture files (PNG, JPEG, GIF, BMP) decoded into rows for a RowSink.  One
// interface, implemented once per platform: Velmora/posix/picture_decode.cpp
// (libpng, libjpeg-turbo, giflib) and Velmora/win/picture_decode_wic.cpp
// (the Windows Imaging Component); BMP files go through the portable reader
// of picture_bmp.h on both.
//
// A decoder reads the picture's size from its header and checks it against
// the limits before it allocates anything for the picture or decodes a
// pixel: a small file that claims a huge picture is refused with -7.  Rows
// are handed on top row first as they are decoded; only pictures whose
// rows come out of order (interlaced PNG and GIF, RLE and bottom-up
// compressed BMP) are held whole, within kMaxHeldBytes.  The first frame
// of an animation is the picture.  Transparency is handed on as alpha (the
// pipeline composites it on white).
#pragma once
#include <cstddef>
#include <cstdint>

#include "bmp.h"
#include "picture.h"

namespace velmora::picture {

struct DecodeLimits {
    std::int64_t maxSide = std::int64_t{1} << 17;         // pixels either way
    std::int64_t maxPixels = std::int64_t{1} << 28;       // width x height
    std::uint64_t maxHeldBytes = std::uint64_t{1} << 27;  // a picture held whole: 128 MiB
};

struct DecodeOptions {
    // The width the picture will be scaled to (0: its own): a decoder that
    // can reduce while decoding (JPEG: by n/8) reduces to the smallest size
    // at least this wide.
    int targetWidth = 0;
    DecodeLimits limits;
    // Tests: no reduction while decoding.
    bool fullSize = false;
};

enum class FileKind { kUnknown, kPng, kJpeg, kGif, kBmp };

// The kind of picture from its first bytes (at least 8 of them, or all
// there are).
FileKind Sniff(const std::uint8_t *head, std::size_t size);

// The picture's size from its header alone, without a decoder: for
// platform decoders that hold or decode a picture before telling its size.
// `held` when its rows come out of order (interlaced PNG and GIF,
// progressive JPEG, RLE BMP).  1, or -5 for a file that is no picture of a
// known kind or whose header ends early.
struct PictureHeader {
    FileKind kind = FileKind::kUnknown;
    std::int64_t width = 0, height = 0;  // GIF: the screen, grown to hold the first frame
    // Where the first frame lies on it (GIF; elsewhere the whole picture).
    std::int64_t frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
    bool held = false;
};
int ReadPictureHeader(bmp::Source &src, PictureHeader *header);

// 1 when every row reached the sink; else -3 the file does not open, -5 not
// a picture of a known kind, a damaged or truncated one, -7 beyond the
// limits or out of memory, or the code the sink returned.  A file picture
// is read as it decodes, never loaded whole.
int DecodeFile(const char *path, const DecodeOptions &options, RowSink &sink);
int DecodeMemory(const void *data, std::size_t size, const DecodeOptions &options, RowSink &sink);

// The width the decoder may aim at (a decoder that can shrink a picture as
// it decodes stops at or above it): the job's width, or the width a
// picture at its own width is fitted to.
inline int TargetWidth(const Job &job) { return job.width != 0 ? job.width : job.fitWidth; }

// A picture file straight into commands: what the exports call.
inline Output FromFile(const char *path, const Job &job) {
    Output o;
    if ((o.result = CheckJob(job)) != 1) return o;
    if (!path) {
        o.result = Error::kBadArgument;
        return o;
    }
    Composer c(job);
    DecodeOptions opt;
    opt.targetWidth = TargetWidth(job);
    if ((o.result = DecodeFile(path, opt, c)) != 1) return o;
    return c.Finish();
}

inline Output FromMemory(const void *data, std::size_t size, const Job &job) {
    Output o;
    if ((o.result = CheckJob(job)) != 1) return o;
    if (!data) {
        o.result = Error::kBadArgument;
        return o;
    }
    Composer c(job);
    DecodeOptions opt;
    opt.targetWidth = TargetWidth(job);
    if ((o.result = DecodeMemory(data, size, opt, c)) != 1) return o;
    return c.Finish();
}

}  // namespace velmora::picture
