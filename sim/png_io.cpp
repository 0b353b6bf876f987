#include "png_io.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace velmora::sim {

namespace {
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void SetError(std::string *error, const std::string &text) {
    if (error) *error = text;
}
}  // namespace

bool EncodePng(const Bitmap &bitmap, std::string &out, std::string *error) {
    out.clear();
    const Bitmap blank(1, 1);
    const Bitmap &image = bitmap.Empty() ? blank : bitmap;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        SetError(error, "out of memory");
        return false;
    }
    const int w = image.Width();
    std::vector<png_byte> row(static_cast<size_t>(w + 7) / 8);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        SetError(error, "cannot encode the picture");
        return false;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(image.Height()), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 8 dots per millimetre (203 dpi), so viewers show the paper's real size.
    png_set_pHYs(png, info, 8000, 8000, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const std::uint8_t *dots = image.Dots().data();
    for (int y = 0; y < image.Height(); ++y) {
        std::fill(row.begin(), row.end(), 0xFF);  // gray value 1 is white
        for (int x = 0; x < w; ++x)
            if (dots[static_cast<size_t>(y) * w + x]) row[x / 8] &= static_cast<png_byte>(~(0x80 >> (x % 8)));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePng(const Bitmap &bitmap, const std::string &path, std::string *error) {
    std::string png;
    if (!EncodePng(bitmap, png, error)) return false;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        SetError(error, "cannot create " + path);
        return false;
    }
    if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size() || std::fflush(file.get()) != 0) {
        SetError(error, "cannot write " + path);
        return false;
    }
    return true;
}

bool ReadPng(const std::string &path, Bitmap &out, std::string *error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        SetError(error, "cannot open " + path);
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The simplified API reads the whole file through its own stdio calls.
    if (!png_image_begin_read_from_stdio(&image, file.get())) {
        SetError(error, image.message);
        return false;
    }
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> gray(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, gray.data(), 0, nullptr)) {
        SetError(error, image.message);
        png_image_free(&image);
        return false;
    }
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    out = Bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.Set(x, y, gray[static_cast<size_t>(y) * w + x] < 128);
    return true;
}

}  // namespace velmora::sim
