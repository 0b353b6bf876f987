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

}  // namespace

struct TextEncoder::State {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    std::string buffer;  // one piece converted, kept for the next piece's room
    ~State() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
};

TextEncoder::TextEncoder(int codePage) : state_(new State), status_(kDone) {
    const char *name = IconvName(codePage);
    if (!name) {
        status_ = kBadArgument;
        return;
    }
    state_->cd = iconv_open(name, "UTF-8");
    if (state_->cd == reinterpret_cast<iconv_t>(-1)) status_ = errno == ENOMEM ? kNoMemory : kBadArgument;
}

TextEncoder::~TextEncoder() = default;

int TextEncoder::Append(std::string_view piece, std::string &out) {
    if (status_ != kDone) return status_;
    // A character takes at most 4 bytes in any of these code pages, and at
    // least one in UTF-8; more room is made if a code page ever needs it.
    std::string &buffer = state_->buffer;
    std::size_t room = piece.size() + 16;
    if (buffer.size() < room) buffer.resize(room);
    room = buffer.size();
    std::size_t used = 0;
    char *in = const_cast<char *>(piece.data());
    std::size_t inLeft = piece.size();
    while (inLeft > 0) {
        char *to = &buffer[used];
        std::size_t toLeft = room - used;
        const std::size_t r = iconv(state_->cd, &in, &inLeft, &to, &toLeft);
        used = room - toLeft;
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG || toLeft < 8) {
            room = room * 2 + 16;
            buffer.resize(room);
            continue;
        }
        if (errno == EILSEQ || errno == EINVAL) {
            // A character this code page cannot show: one '?' for it.
            buffer[used++] = '?';
            const std::size_t skip = CharLength(static_cast<unsigned char>(*in));
            const std::size_t step = skip < inLeft ? skip : inLeft;
            in += step;
            inLeft -= step;
            continue;
        }
        return kBadArgument;
    }
    out.append(buffer.data(), used);
    return kDone;
}

int TextEncoder::Finish(std::string &out) {
    if (status_ != kDone) return status_;
    char closing[32];
    char *to = closing;
    std::size_t toLeft = sizeof closing;
    if (iconv(state_->cd, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1)) return kBadArgument;
    out.append(closing, sizeof closing - toLeft);
    return kDone;
}

}  // namespace velmora::transport
