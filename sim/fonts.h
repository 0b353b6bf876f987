// Character cells drawn with FreeType: a fixed-pitch Latin face for the
// printers' numbered and ANK fonts and a CJK face for double-byte text.
// Each glyph is rendered once per cell size, centred in its cell on a
// common baseline, and thresholded to dots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "bitmap.h"

namespace velmora::sim {

enum class Typeface { Latin, Cjk };

struct FontFiles {
    std::string latin;  // e.g. DejaVuSansMono.ttf
    std::string cjk;    // e.g. wqy-microhei.ttc
};

// The font files found at build time (empty strings when none was found).
FontFiles DefaultFontFiles();

class Fonts {
public:
    // Rendered cells are kept for reuse up to `cache_bytes` of dots (and
    // their bookkeeping); past that the cache starts again from empty.
    static constexpr std::size_t kDefaultCacheBytes = std::size_t{16} << 20;
    explicit Fonts(const FontFiles &files, std::size_t cache_bytes = kDefaultCacheBytes);
    ~Fonts();
    Fonts(const Fonts &) = delete;
    Fonts &operator=(const Fonts &) = delete;

    // The character drawn in a cell of w x h dots.  A character that
    // neither face holds, or a missing font file, gives a hollow box, so
    // text never silently disappears.  Cell sides are clamped to 1..400.
    Bitmap Glyph(Typeface face, char32_t cp, int cell_w, int cell_h);

    bool Loaded(Typeface face) const;

    // Bytes the cache holds now (dots and bookkeeping), for tests.
    std::size_t CacheBytes() const { return cache_bytes_; }

private:
    Bitmap Render(void *face, Typeface kind, char32_t cp, int w, int h);

    void *library_ = nullptr;  // FT_Library
    void *latin_ = nullptr;    // FT_Face
    void *cjk_ = nullptr;      // FT_Face
    std::map<std::tuple<int, char32_t, int, int>, Bitmap> cache_;
    std::size_t cache_limit_;
    std::size_t cache_bytes_ = 0;
};

}  // namespace velmora::sim
