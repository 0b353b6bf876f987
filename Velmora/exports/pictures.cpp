// Pictures as users hand them: PNG, JPEG, GIF and BMP files through the
// platform's decoders, and pixels the caller holds, scaled to a width in
// dots, toned by the caller's method and sent as GS v 0 raster images or
// TSPL BITMAP commands, in bands of a chosen height, all in one write.
#include "boundary.h"
#include "errors.h"
#include "handles.h"
#include "picture.h"
#include "picture_decode.h"
#include "transport.h"
#include "velmora.h"

namespace {

namespace pic = velmora::picture;
using velmora::GuardCode;

pic::Job MakeJob(pic::Layout layout, int width, int tone, int bandRows) {
    pic::Job job;
    job.layout = layout;
    job.width = width;
    job.tone = static_cast<pic::Tone>(tone);
    job.bandRows = bandRows;
    return job;
}

// A receipt picture at its own width is fitted to the handle's paper, when
// its width is known.
pic::Job ReceiptJob(int printer, int width, int tone, int bandRows) {
    pic::Job job = MakeJob(pic::Layout::kRaster, width, tone, bandRows);
    job.fitWidth = velmora::transport::StateOf(printer).profile.paperDots;
    return job;
}

pic::Job LabelJob(int x, int y, int mode, int width, int tone, int bandRows) {
    pic::Job job = MakeJob(pic::Layout::kLabel, width, tone, bandRows);
    job.x = x;
    job.y = y;
    job.mode = mode;
    return job;
}

// The caller's pixels: only the two formats the header offers.
pic::Output FromCallerPixels(const void *pixels, int format, int width, int height, int stride, const pic::Job &job) {
    if (format != VELMORA_PIXELS_GREY8 && format != VELMORA_PIXELS_RGBA32) {
        pic::Output o;
        o.result = velmora::kBadArgument;
        return o;
    }
    pic::Pixels p;
    p.format = static_cast<pic::PixelFormat>(format);
    p.width = width;
    p.height = height;
    p.stride = stride;
    p.data = pixels;
    return pic::FromPixels(p, job);
}

int Send(int printer, const pic::Output &out) {
    if (out.result != velmora::kDone) return out.result;
    return velmora::transport::Write(printer, out.bytes.get(), out.size);
}

}  // namespace

static_assert(VELMORA_PIXELS_GREY8 == static_cast<int>(pic::PixelFormat::kGrey8));
static_assert(VELMORA_PIXELS_RGBA32 == static_cast<int>(pic::PixelFormat::kRgba32));
static_assert(VELMORA_TONE_THRESHOLD == static_cast<int>(pic::Tone::kThreshold));
static_assert(VELMORA_TONE_FLOYD_STEINBERG == static_cast<int>(pic::Tone::kFloydSteinberg));
static_assert(VELMORA_TONE_ATKINSON == static_cast<int>(pic::Tone::kAtkinson));
static_assert(VELMORA_TONE_ORDERED == static_cast<int>(pic::Tone::kOrdered));

extern "C" int VELMORA_CALL uniPrintPicture(int printer, const char *path, int width, int tone, int bandRows) {
    return GuardCode([&] { return Send(printer, pic::FromFile(path, ReceiptJob(printer, width, tone, bandRows))); });
}

extern "C" int VELMORA_CALL TSPL_DrawPicture(int printer, int x, int y, int mode, const char *path, int width, int tone,
                                             int bandRows) {
    return GuardCode([&] { return Send(printer, pic::FromFile(path, LabelJob(x, y, mode, width, tone, bandRows))); });
}

extern "C" int VELMORA_CALL uniPrintPixels(int printer, const void *pixels, int format, int width, int height,
                                           int stride, int targetWidth, int tone, int bandRows) {
    return GuardCode([&] {
        return Send(printer, FromCallerPixels(pixels, format, width, height, stride,
                                              ReceiptJob(printer, targetWidth, tone, bandRows)));
    });
}

extern "C" int VELMORA_CALL TSPL_DrawPixels(int printer, int x, int y, int mode, const void *pixels, int format,
                                            int width, int height, int stride, int targetWidth, int tone,
                                            int bandRows) {
    return GuardCode([&] {
        return Send(printer, FromCallerPixels(pixels, format, width, height, stride,
                                              LabelJob(x, y, mode, targetWidth, tone, bandRows)));
    });
}
