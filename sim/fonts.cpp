/*
 * Draws single characters into dot cells of a requested size with FreeType and remembers the
 * results. The constructor opens the library and up to two faces, either of which may stay null.
 * Glyph looks in the cache, picks a face that has the character, lets Render rasterise it, and
 * falls back to an outlined box. Render resizes the shared FT_Face and Glyph changes the cache, so
 * one Fonts object must not be used from two threads at once without a lock.
 */
#include "fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace velmora::sim {

FontFiles DefaultFontFiles() {
    FontFiles files;
#ifdef VELMORA_SIM_LATIN_FONT
    files.latin = VELMORA_SIM_LATIN_FONT;
#endif
#ifdef VELMORA_SIM_CJK_FONT
    files.cjk = VELMORA_SIM_CJK_FONT;
#endif
    return files;
}

namespace {
constexpr size_t kCacheLimit = 8192;   // entries
constexpr size_t kEntryOverhead = 96;  // a map node and its keys, roughly

FT_Face LoadFace(FT_Library lib, const std::string &path) {
    if (!lib || path.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return nullptr;
    return face;
}

// Leaves a margin of an eighth of each side, at least one dot. A 12 x 24 cell gets margins 1 and 3
// and so a frame of 10 x 18; a side under 4 dots has no room for a frame and the cell stays blank.
Bitmap HollowBox(int w, int h) {
    Bitmap box(w, h);
    int mx = std::max(1, w / 8), my = std::max(1, h / 8);
    int bw = w - 2 * mx, bh = h - 2 * my;
    if (bw < 2 || bh < 2) return box;
    box.Fill(mx, my, bw, 1, true);
    box.Fill(mx, my + bh - 1, bw, 1, true);
    box.Fill(mx, my, 1, bh, true);
    box.Fill(mx + bw - 1, my, 1, bh, true);
    return box;
}
}  // namespace

Fonts::Fonts(const FontFiles &files, std::size_t cache_bytes) : cache_limit_(cache_bytes) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    library_ = lib;
    latin_ = LoadFace(lib, files.latin);
    cjk_ = LoadFace(lib, files.cjk);
}

Fonts::~Fonts() {
    // Faces go before the library: FT_Done_FreeType frees faces still open, and releasing one
    // after it would touch freed memory.
    if (latin_) FT_Done_Face(static_cast<FT_Face>(latin_));
    if (cjk_) FT_Done_Face(static_cast<FT_Face>(cjk_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool Fonts::Loaded(Typeface face) const { return (face == Typeface::Latin ? latin_ : cjk_) != nullptr; }

Bitmap Fonts::Glyph(Typeface face, char32_t cp, int cell_w, int cell_h) {
    cell_w = std::clamp(cell_w, 1, 400);
    cell_h = std::clamp(cell_h, 1, 400);
    if (cp == U' ' || cp == 0x3000) return Bitmap(cell_w, cell_h);
    auto key = std::make_tuple(static_cast<int>(face), cp, cell_w, cell_h);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;

    // The preferred face first, then the other one, then the box.
    void *first = face == Typeface::Latin ? latin_ : cjk_;
    void *second = face == Typeface::Latin ? cjk_ : latin_;
    Bitmap glyph;
    for (void *f : {first, second}) {
        if (f && FT_Get_Char_Index(static_cast<FT_Face>(f), cp) != 0) {
            glyph = Render(f, f == latin_ ? Typeface::Latin : Typeface::Cjk, cp, cell_w, cell_h);
            break;
        }
    }
    if (glyph.Empty()) glyph = HollowBox(cell_w, cell_h);
    const size_t bytes = glyph.Dots().size() + kEntryOverhead;
    // Emptying resets the byte count with the map, so the two keep matching. A cell that exceeds
    // the limit by itself is returned without being stored.
    if (cache_.size() >= kCacheLimit || cache_bytes_ + bytes > cache_limit_) {
        cache_.clear();
        cache_bytes_ = 0;
    }
    if (bytes <= cache_limit_) {
        cache_.emplace(key, glyph);
        cache_bytes_ += bytes;
    }
    return glyph;
}

Bitmap Fonts::Render(void *handle, Typeface kind, char32_t cp, int w, int h) {
    FT_Face face = static_cast<FT_Face>(handle);
    const double units = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    double em, baseline;
    if (kind == Typeface::Latin) {
        // Largest size whose advance fits the cell width and whose
        // ascender-to-descender height fits the cell height.
        const double adv = std::max<double>(face->max_advance_width, 1) / units;
        const double asc = face->ascender / units, desc = -face->descender / units;
        // With advance 0.6, ascender 0.9 and descender 0.25 of the em, a 12 x 24 cell gives
        // min(20, 20.87), so em 20; the baseline is then (24 - 23) / 2 + 18 = 18.5 dots from the
        // top.
        em = std::floor(std::min(w / adv, h / std::max(asc + desc, 0.5)));
        baseline = (h - em * (asc + desc)) / 2 + em * asc;
    } else {
        // Ideographs fill the em square: fit it into the cell.
        em = std::min(w, h);
        baseline = (h - em) / 2 + em * 0.86;
    }
    Bitmap cell(w, h);
    if (em < 1) return cell;
    // An empty Bitmap tells Glyph that drawing failed, and it puts the box there instead.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return Bitmap();
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return Bitmap();
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bm = slot->bitmap;
    const int advance = static_cast<int>(slot->advance.x >> 6);
    const int x0 = (w - advance) / 2 + slot->bitmap_left;
    const int y0 = static_cast<int>(std::lround(baseline)) - slot->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
        // pitch is the byte distance between rows, padding included, and may be negative; the cast
        // to long keeps the product signed.
        const unsigned char *src = bm.buffer + static_cast<long>(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
            bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[col / 8] & (0x80 >> (col % 8))) != 0 : src[col] >= 128;
            if (on) cell.Set(x0 + static_cast<int>(col), y0 + static_cast<int>(row), true);
        }
    }
    return cell;
}

}  // namespace velmora::sim
