// Windows bitmap files stored in the label printer (DOWNLOAD, then PUTBMP).
#pragma once

#include <string>

#include "bitmap.h"

namespace velmora::sim {

// Decodes an uncompressed BMP of 1, 4, 8, 24 or 32 bits per pixel, top-down
// or bottom-up.  Colours go through the palette; a dot is black when its
// luminance is below the middle gray.  False (and `error` set) for anything
// else, for truncated files and for pictures above 4096 dots a side.
bool DecodeBmp(const std::string &file, Bitmap &out, std::string *error = nullptr);

}  // namespace velmora::sim
