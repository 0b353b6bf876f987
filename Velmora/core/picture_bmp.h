// BMP files of every kind in use, for the picture pipeline: info headers of
// 12 (OS/2 core), 40, 52, 56, 64, 108 and 124 bytes; 1, 2, 4 and 8 bits
// per pixel with their palette's colours; 16 and 32 bits plain (5-5-5,
// 8-8-8 and an unused byte) or with bit-field masks, an alpha mask counting
// as alpha; 24 bits; RLE8 and RLE4; bottom-up and top-down rows.
//
// Uncompressed rows are read from the file a chunk at a time and handed on
// (24- and plain 32-bit rows as they are stored; palette and 16-bit pixels
// as levels through a table; other masked pixels as RGBA).  RLE pictures
// are expanded whole (within the held-bytes limit).  Refused: -5 for a file
// that is no BMP, a header or format outside the above, pixel data that
// ends early (checked before any row for uncompressed pictures), RLE data
// that runs past the picture or ends without its end marker; -7 for a size
// beyond the limits.  A 32-bit BI_RGB pixel's fourth byte is not alpha.
#pragma once
#include "bmp.h"
#include "picture_decode.h"

namespace velmora::picture {

int DecodeBmp(bmp::Source &src, const DecodeOptions &options, RowSink &sink);

}  // namespace velmora::picture
