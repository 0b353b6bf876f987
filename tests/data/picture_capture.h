// What a picture decoder hands on, kept as levels, and the level each
// fixture's dot must have: shared by the decoder tests of every build.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "picture.h"
#include "picture_decode.h"
#include "pictures.h"

namespace pictures {

struct Capture final : velmora::picture::RowSink {
    velmora::picture::SourceInfo info;
    std::vector<std::vector<std::uint8_t>> rows;
    int begins = 0;
    int Begin(const velmora::picture::SourceInfo &i) override {
        ++begins;
        info = i;
        return 1;
    }
    int Rows(const std::uint8_t *p, std::ptrdiff_t stride, int count) override {
        for (int k = 0; k < count; ++k) {
            std::vector<std::uint8_t> levels(static_cast<std::size_t>(info.width));
            velmora::picture::RowLevels(info.format, p + k * stride, levels.size(), levels.data());
            rows.push_back(std::move(levels));
        }
        return 1;
    }
};

inline int ExpectedLevel(const Case &c, int x, int y) {
    namespace pic = velmora::picture;
    const Rgba v = Expected(c, x, y);
    return pic::Level(pic::OnWhite(v.r, v.a), pic::OnWhite(v.g, v.a), pic::OnWhite(v.b, v.a));
}

}  // namespace pictures
