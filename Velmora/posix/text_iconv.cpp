// Text into a printer's code page with iconv, without transliteration: a
// character the code page lacks stops the conversion, becomes '?' and the
// conversion goes on after it.
#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "codepage.h"
#include "errors.h"

namespace velmora::transport {

namespace {

const char *IconvName(int codePage) {
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 858: return "IBM858";
    case 860: return "IBM860";
    case 863: return "IBM863";
    case 865: return "IBM865";
    case 866: return "IBM866";
    case 1252: return "CP1252";
    case 936: return "CP936";
    case 950: return "CP950";
    case 54936: return "GB18030";
    default: return nullptr;
    }
}

// Bytes of the UTF-8 character that begins with `lead` (well-formed text).
std::size_t CharLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

class Converter {
public:
    explicit Converter(const char *name) : cd_(iconv_open(name, "UTF-8")) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

int EncodeText(int codePage, std::string_view utf8, std::string &out) {
    const char *name = IconvName(codePage);
    if (!name) return kBadArgument;
    Converter conv(name);
    if (!conv.ok()) return errno == ENOMEM ? kNoMemory : kBadArgument;

    const std::size_t start = out.size();
    // A character takes at most 4 bytes in any of these code pages, and at
    // least one in UTF-8; more room is made if a code page ever needs it.
    std::size_t room = utf8.size() + 16;
    out.resize(start + room);
    std::size_t used = 0;
    char *in = const_cast<char *>(utf8.data());
    std::size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char *to = &out[start + used];
        std::size_t toLeft = room - used;
        const std::size_t r = iconv(conv.get(), &in, &inLeft, &to, &toLeft);
        used = room - toLeft;
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG || toLeft < 8) {
            room = room * 2 + 16;
            out.resize(start + room);
            continue;
        }
        if (errno == EILSEQ || errno == EINVAL) {
            // A character this code page cannot show: one '?' for it.
            if (room - used < 1) continue;
            out[start + used++] = '?';
            const std::size_t skip = CharLength(static_cast<unsigned char>(*in));
            const std::size_t step = skip < inLeft ? skip : inLeft;
            in += step;
            inLeft -= step;
            continue;
        }
        out.resize(start);
        return kBadArgument;
    }
    out.resize(start + used);
    return kDone;
}

}  // namespace velmora::transport
