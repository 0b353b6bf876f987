// libFuzzer target: the input is a picture file of any kind (PNG, JPEG,
// GIF, BMP), decoded from memory by the decoders of every build and composed into
// commands.  The last input byte picks the job (width, tone, layout, band
// height).  Checks: decoding is deterministic and ends in 1, -5 or -7;
// the rows a decoder hands on are as many and as wide as it announced; a
// finished command has the shape of its bands; the tone kernels agree with
// the row-by-row code on the decoded levels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "picture.h"
#include "picture_decode.h"
#include "picture_tone.h"

namespace pic = velmora::picture;

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Limits small enough that every input decodes quickly.
pic::DecodeOptions Options(int target) {
    pic::DecodeOptions o;
    o.targetWidth = target;
    o.limits.maxSide = 1 << 14;
    o.limits.maxPixels = 1 << 20;
    o.limits.maxHeldBytes = 1 << 22;
    return o;
}

struct Capture final : pic::RowSink {
    pic::SourceInfo info;
    std::vector<std::uint8_t> levels;  // width x rows
    int rows = 0, begins = 0;
    int Begin(const pic::SourceInfo &i) override {
        ++begins;
        Check(i.width > 0 && i.height > 0 && pic::BytesPerPixel(i.format) > 0);
        Check(i.fullWidth >= i.width && i.fullHeight >= i.height);
        info = i;
        levels.reserve(static_cast<std::size_t>(i.width) * i.height);
        return 1;
    }
    int Rows(const std::uint8_t *p, std::ptrdiff_t stride, int count) override {
        Check(begins == 1 && count > 0 && rows + count <= info.height);
        for (int k = 0; k < count; ++k) {
            const std::size_t at = levels.size();
            levels.resize(at + static_cast<std::size_t>(info.width));
            pic::RowLevels(info.format, p + k * stride, static_cast<std::size_t>(info.width), levels.data() + at);
        }
        rows += count;
        return 1;
    }
};

void CheckShape(const pic::Output &o, const pic::Job &job) {
    const std::size_t rb = (static_cast<std::size_t>(o.width) + 7) / 8;
    const int band = job.bandRows == 0 || job.bandRows > o.height ? o.height : job.bandRows;
    std::size_t at = 0;
    const std::uint8_t *b = o.bytes.get();
    for (int y = 0; y < o.height; y += band) {
        const int rows = o.height - y < band ? o.height - y : band;
        if (job.layout == pic::Layout::kRaster) {
            Check(at + 8 <= o.size && b[at] == 0x1D && b[at + 1] == 0x76 && b[at + 2] == 0x30 && b[at + 3] == 0);
            Check(static_cast<std::size_t>(b[at + 4] | (b[at + 5] << 8)) == rb &&
                  (b[at + 6] | (b[at + 7] << 8)) == rows);
            at += 8;
        } else if (job.layout == pic::Layout::kLabel) {
            const std::string head = "BITMAP " + std::to_string(job.x) + "," + std::to_string(job.y + y) + "," +
                                     std::to_string(rb) + "," + std::to_string(rows) + "," + std::to_string(job.mode) +
                                     ",";
            Check(at + head.size() <= o.size && std::memcmp(b + at, head.data(), head.size()) == 0);
            at += head.size();
        }
        // The bits past the width: clear, or set in the label's complement.
        for (int r = 0; r < rows && o.width % 8; ++r) {
            const std::uint8_t pad = static_cast<std::uint8_t>(0xFF >> (o.width % 8));
            const std::uint8_t last = b[at + (r + 1) * rb - 1] & pad;
            Check(job.layout == pic::Layout::kLabel ? last == pad : last == 0);
        }
        at += rows * rb;
    }
    Check(at == o.size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t pick = data[size - 1];
    pic::Job job;
    job.width = (pick & 7) == 0 ? 0 : 1 + (pick * 13) % 97;
    job.tone = static_cast<pic::Tone>((pick >> 3) & 3);
    job.layout = static_cast<pic::Layout>((pick >> 5) % 3);
    job.bandRows = (pick >> 6) == 0 ? 0 : 1 + pick % 9;
    job.x = -3;
    job.y = static_cast<int>(pick) - 100;
    job.mode = 1;

    // The decoder alone, twice: the same rows.
    Capture a, b;
    const int ra = pic::DecodeMemory(data, size, Options(job.width), a);
    const int rb = pic::DecodeMemory(data, size, Options(job.width), b);
    Check(ra == 1 || ra == -5 || ra == -7);
    Check(ra == rb && a.levels == b.levels);
    if (ra == 1) Check(a.begins == 1 && a.rows == a.info.height);

    // Into commands.
    pic::Composer c(job);
    const int rc = pic::DecodeMemory(data, size, Options(job.width), c);
    pic::Output o = c.Finish();
    if (rc != 1) Check(o.result == rc || o.result < 0);
    Check((o.result == 1) == (o.bytes != nullptr));
    if (o.result == 1) {
        Check(rc == 1);
        CheckShape(o, job);
    }

    // The tone kernels against the row-by-row code on the decoded levels.
    if (ra == 1) {
        const std::size_t w = static_cast<std::size_t>(a.info.width), h = static_cast<std::size_t>(a.info.height);
        std::vector<std::uint8_t> fast((w + 7) / 8 * h), plain(fast.size());
        for (pic::Tone t :
             {pic::Tone::kFloydSteinberg, pic::Tone::kAtkinson, pic::Tone::kOrdered, pic::Tone::kThreshold}) {
            Check(pic::Dither(t, a.levels.data(), static_cast<std::ptrdiff_t>(w), w, h, fast.data(), false) == 1);
            Check(pic::Dither(t, a.levels.data(), static_cast<std::ptrdiff_t>(w), w, h, plain.data(), true) == 1);
            Check(fast == plain);
        }
    }
    return 0;
}
