// The picture decoders on Windows: the Windows Imaging Component for PNG,
// JPEG and GIF files; BMP files go through the portable reader (every bit
// depth, with the same sizes and checks as on other systems).
//
// The size is read from the file's header (picture_header.cpp) and checked
// before WIC sees the file: WIC decoders may decode a whole picture when
// they open it.  For the same reason every picture counts as held whole
// (4 bytes a pixel, within the held-bytes limit).  A JPEG wider than the
// target comes out reduced through IWICBitmapSourceTransform where the
// decoder offers it (the JPEG decoder scales its IDCT by 1/2, 1/4, 1/8);
// otherwise the frame's rows are converted (IWICFormatConverter: 8-bit grey
// for grey pictures, else 32-bit BGRA, which keeps alpha) and copied a band
// at a time.
#include <windows.h>
#include <wincodec.h>

#include <cstring>
#include <memory>
#include <new>

#include "bmp.h"
#include "picture_bmp.h"
#include "picture_decode.h"

namespace velmora::picture {

namespace {

constexpr int kNotPicture = Error::kNotBitmap, kTooLarge = Error::kNoMemory;

// IWICBitmapSourceTransform as the Windows SDK declares it (the MinGW
// headers of this toolchain lack it).
struct DECLSPEC_NOVTABLE SourceTransform : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect *rect, UINT width, UINT height,
                                                 WICPixelFormatGUID *format, WICBitmapTransformOptions transform,
                                                 UINT stride, UINT bufferSize, BYTE *buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT *width, UINT *height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID *format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL *supported) = 0;
};
const IID kIidSourceTransform = {0x3b16811b, 0x6a43, 0x4ec9, {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};

// Releases a COM pointer at the end of its scope.
template <class T>
class Com {
public:
    Com() = default;
    ~Com() {
        if (p_) p_->Release();
    }
    Com(const Com &) = delete;
    Com &operator=(const Com &) = delete;
    T **operator&() { return &p_; }
    T *operator->() const { return p_; }
    T *get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }

private:
    T *p_ = nullptr;
};

int CodeOf(HRESULT hr) { return hr == E_OUTOFMEMORY ? kTooLarge : kNotPicture; }

// COM for the call: initialised here when the thread had not done it.
class ComScope {
public:
    ComScope() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        owned_ = hr == S_OK || hr == S_FALSE;
        usable_ = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
    }
    ~ComScope() {
        if (owned_) CoUninitialize();
    }
    bool usable() const { return usable_; }

private:
    bool owned_ = false, usable_ = false;
};

bool Grey(const WICPixelFormatGUID &f) {
    return IsEqualGUID(f, GUID_WICPixelFormatBlackWhite) || IsEqualGUID(f, GUID_WICPixelFormat2bppGray) ||
           IsEqualGUID(f, GUID_WICPixelFormat4bppGray) || IsEqualGUID(f, GUID_WICPixelFormat8bppGray) ||
           IsEqualGUID(f, GUID_WICPixelFormat16bppGray);
}

// The frame through IWICBitmapSourceTransform at the smallest size the
// decoder offers that is still as wide as the target: 1 when done, 0 when
// the decoder offers no such reduction (then the caller decodes it whole).
int Reduced(IWICBitmapFrameDecode *frame, UINT width, UINT height, const DecodeOptions &opt, RowSink &sink) {
    if (opt.fullSize || opt.targetWidth <= 0 || static_cast<UINT>(opt.targetWidth) >= width) return 0;
    Com<SourceTransform> transform;
    if (FAILED(frame->QueryInterface(kIidSourceTransform, reinterpret_cast<void **>(&transform)))) return 0;
    BOOL rotate = FALSE;
    if (FAILED(transform->DoesSupportTransform(WICBitmapTransformRotate0, &rotate)) || !rotate) return 0;
    UINT w = static_cast<UINT>(opt.targetWidth);
    UINT h = static_cast<UINT>((static_cast<std::uint64_t>(height) * w + width - 1) / width);
    if (FAILED(transform->GetClosestSize(&w, &h)) || w >= width || w < static_cast<UINT>(opt.targetWidth) || h == 0)
        return 0;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(transform->GetClosestPixelFormat(&format))) return 0;
    PixelFormat pf;
    if (IsEqualGUID(format, GUID_WICPixelFormat8bppGray))
        pf = PixelFormat::kGrey8;
    else if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        pf = PixelFormat::kBgr24;
    else if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGR))
        pf = PixelFormat::kBgrx32;
    else if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA))
        pf = PixelFormat::kBgra32;
    else
        return 0;
    const std::uint64_t stride = (static_cast<std::uint64_t>(w) * BytesPerPixel(pf) + 3) / 4 * 4;
    const std::uint64_t bytes = stride * h;
    if (bytes > opt.limits.maxHeldBytes || bytes > 0xFFFFFFFFu) return kTooLarge;
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
    if (!pixels) return kTooLarge;
    const HRESULT hr = transform->CopyPixels(nullptr, w, h, &format, WICBitmapTransformRotate0,
                                             static_cast<UINT>(stride), static_cast<UINT>(bytes), pixels.get());
    if (FAILED(hr)) return CodeOf(hr);
    SourceInfo si;
    si.width = static_cast<int>(w);
    si.height = static_cast<int>(h);
    si.fullWidth = static_cast<int>(width);
    si.fullHeight = static_cast<int>(height);
    si.format = pf;
    if (int r = sink.Begin(si); r != 1) return r;
    return sink.Rows(pixels.get(), static_cast<std::ptrdiff_t>(stride), static_cast<int>(h));
}

// A frame smaller than its picture (a GIF frame on its screen): the frame's
// rows placed at their position, the rest clear (transparent white).
class OnCanvas final : public RowSink {
public:
    OnCanvas(RowSink &sink, const PictureHeader &h) : sink_(sink), h_(h) {}
    int Begin(const SourceInfo &info) override {
        info_ = info;
        SourceInfo si = info;
        si.width = si.fullWidth = static_cast<int>(h_.width);
        si.height = si.fullHeight = static_cast<int>(h_.height);
        const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(info.format));
        line_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(h_.width) * bpp]);
        if (!line_) return kTooLarge;
        if (int r = sink_.Begin(si); r != 1) return r;
        for (std::int64_t y = 0; y < h_.frameTop; ++y)
            if (int r = Clear(); r != 1) return r;
        return 1;
    }
    int Rows(const std::uint8_t *pixels, std::ptrdiff_t stride, int count) override {
        const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(info_.format));
        for (int i = 0; i < count; ++i) {
            Blank();
            std::memcpy(line_.get() + static_cast<std::size_t>(h_.frameLeft) * bpp, pixels + i * stride,
                        static_cast<std::size_t>(info_.width) * bpp);
            if (int r = sink_.Rows(line_.get(), 0, 1); r != 1) return r;
            if (++rows_ == info_.height)
                for (std::int64_t y = h_.frameTop + rows_; y < h_.height; ++y)
                    if (int r = Clear(); r != 1) return r;
        }
        return 1;
    }

private:
    void Blank() {
        // Grey: white; BGRA: white with alpha 0.
        const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(info_.format));
        std::memset(line_.get(), 255, static_cast<std::size_t>(h_.width) * bpp);
        if (bpp == 4)
            for (std::int64_t x = 0; x < h_.width; ++x) line_[static_cast<std::size_t>(x) * 4 + 3] = 0;
    }
    int Clear() {
        Blank();
        return sink_.Rows(line_.get(), 0, 1);
    }

    RowSink &sink_;
    const PictureHeader &h_;
    SourceInfo info_;
    std::unique_ptr<std::uint8_t[]> line_;
    int rows_ = 0;
};

int DecodeWic(IWICStream *stream, IWICImagingFactory *factory, const PictureHeader &header, const DecodeOptions &opt,
              RowSink &out) {
    Com<IWICBitmapDecoder> decoder;
    HRESULT hr = factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
    if (FAILED(hr)) return CodeOf(hr);
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(hr = decoder->GetFrame(0, &frame))) return CodeOf(hr);
    UINT width = 0, height = 0;
    if (FAILED(hr = frame->GetSize(&width, &height))) return CodeOf(hr);
    if (width == 0 || height == 0) return kNotPicture;
    // WIC gives a GIF's frame without its screen.
    OnCanvas canvas(out, header);
    const bool framed = header.kind == FileKind::kGif && (header.width != width || header.height != height) &&
                        header.frameWidth == width && header.frameHeight == height;
    RowSink &sink = framed ? static_cast<RowSink &>(canvas) : out;
    const DecodeLimits &lim = opt.limits;
    if (width > lim.maxSide || height > lim.maxSide || static_cast<std::int64_t>(width) * height > lim.maxPixels)
        return kTooLarge;
    if (int r = Reduced(frame.get(), width, height, opt, sink); r != 0) return r;

    WICPixelFormatGUID source = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(hr = frame->GetPixelFormat(&source))) return CodeOf(hr);
    // Grey pictures to 8-bit grey where the converter can (the converter
    // of Wine takes 1, 2, 4 and 16-bit grey but fails to copy it: tried on
    // the first row), else to BGRA.
    bool grey = Grey(source);
    Com<IWICFormatConverter> converter;
    for (int attempt = 0;; ++attempt) {
        if (FAILED(hr = factory->CreateFormatConverter(&converter))) return CodeOf(hr);
        const WICPixelFormatGUID target = grey ? GUID_WICPixelFormat8bppGray : GUID_WICPixelFormat32bppBGRA;
        hr = converter->Initialize(frame.get(), target, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
        if (SUCCEEDED(hr)) {
            std::uint8_t probe[4];
            const WICRect first = {0, 0, 1, 1};
            hr = converter->CopyPixels(&first, 4, 4, probe);
        }
        if (SUCCEEDED(hr)) break;
        if (!grey || attempt > 0) return CodeOf(hr);
        grey = false;
        converter.Reset();
    }

    // Bands of rows of about 256 KiB.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * (grey ? 1 : 4) + 3) / 4 * 4;
    std::uint64_t band = (std::uint64_t{1} << 18) / stride;
    if (band == 0) band = 1;
    if (band > height) band = height;
    std::unique_ptr<std::uint8_t[]> rows(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(band * stride)]);
    if (!rows) return kTooLarge;
    SourceInfo si;
    si.width = si.fullWidth = static_cast<int>(width);
    si.height = si.fullHeight = static_cast<int>(height);
    si.format = grey ? PixelFormat::kGrey8 : PixelFormat::kBgra32;
    if (int r = sink.Begin(si); r != 1) return r;
    for (UINT y = 0; y < height;) {
        const UINT n = static_cast<UINT>(height - y < band ? height - y : band);
        const WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(n)};
        if (FAILED(hr = converter->CopyPixels(&rect, static_cast<UINT>(stride), static_cast<UINT>(n * stride),
                                              rows.get())))
            return CodeOf(hr);
        if (int r = sink.Rows(rows.get(), static_cast<std::ptrdiff_t>(stride), static_cast<int>(n)); r != 1) return r;
        y += n;
    }
    return 1;
}

// Checks the header, then hands BMP files to the portable reader and the
// others to WIC through the stream `open` makes.
template <class Open>
int Decode(bmp::Source &src, const DecodeOptions &opt, RowSink &sink, Open open) {
    PictureHeader h;
    if (int r = ReadPictureHeader(src, &h); r != 1) return r;
    if (h.kind == FileKind::kBmp) return DecodeBmp(src, opt, sink);
    const DecodeLimits &lim = opt.limits;
    if (h.width <= 0 || h.height <= 0) return kNotPicture;
    if (h.width > lim.maxSide || h.height > lim.maxSide || h.width * h.height > lim.maxPixels ||
        static_cast<std::uint64_t>(h.width * h.height) * 4 > lim.maxHeldBytes)
        return kTooLarge;
    ComScope com;
    if (!com.usable()) return kTooLarge;
    Com<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void **>(&factory));
    if (FAILED(hr)) return kTooLarge;
    Com<IWICStream> stream;
    if (FAILED(hr = factory->CreateStream(&stream))) return CodeOf(hr);
    if (int r = open(stream.get()); r != 1) return r;
    return DecodeWic(stream.get(), factory.get(), h, opt, sink);
}

}  // namespace

int DecodeFile(const char *path, const DecodeOptions &options, RowSink &sink) {
    if (!path) return Error::kBadArgument;
    bmp::FileSource src(path);
    if (!src.IsOpen()) return Error::kNoFile;
    return Decode(src, options, sink, [&](IWICStream *stream) -> int {
        // The name in the ANSI code page, as fopen took it.
        const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
        if (n <= 0) return Error::kNoFile;
        std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[static_cast<std::size_t>(n)]);
        if (!wide) return kTooLarge;
        MultiByteToWideChar(CP_ACP, 0, path, -1, wide.get(), n);
        src.Close();
        return SUCCEEDED(stream->InitializeFromFilename(wide.get(), GENERIC_READ)) ? 1 : Error::kNoFile;
    });
}

int DecodeMemory(const void *data, std::size_t size, const DecodeOptions &options, RowSink &sink) {
    if (!data && size) return Error::kBadArgument;
    if (size > 0xFFFFFFFFu) return kTooLarge;
    bmp::MemorySource src(data, size);
    return Decode(src, options, sink, [&](IWICStream *stream) -> int {
        // WIC only reads the bytes; its signature asks for a writable pointer.
        BYTE *bytes = static_cast<BYTE *>(const_cast<void *>(data));
        return SUCCEEDED(stream->InitializeFromMemory(bytes, static_cast<DWORD>(size))) ? 1 : kNotPicture;
    });
}

}  // namespace velmora::picture
