/*
 * Converts text from a named code page to UTF-32 through iconv. One descriptor is opened in the
 * constructor, shared by both decoding methods and closed in the destructor. Each method resets
 * the descriptor's shift state first, so a call doesn't depend on what an earlier one left behind.
 */
#include "charset.h"

#include <iconv.h>

#include <cerrno>

namespace velmora::sim {

namespace {
iconv_t Open(const std::string &name) {
    // Naming the byte order avoids a byte order mark in the output and lets the code build each
    // character with fixed shifts.
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    // An unknown name falls back to Latin-1, where each byte is its own code point.
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-32LE", "ISO-8859-1");
    return cd;
}
}  // namespace

Charset::Charset(const std::string &name) : name_(name), cd_(Open(name)) {}

Charset::~Charset() {
    // iconv_open reports failure with -1, not null, so that is the value tested.
    if (cd_ != reinterpret_cast<void *>(-1)) iconv_close(static_cast<iconv_t>(cd_));
}

char32_t Charset::DecodeOne(const unsigned char *bytes, size_t len) {
    if (cd_ == reinterpret_cast<void *>(-1) || len == 0) return U'\uFFFD';
    iconv_t cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    char in[8];
    size_t n = len < sizeof in ? len : sizeof in;
    for (size_t i = 0; i < n; ++i) in[i] = static_cast<char>(bytes[i]);
    unsigned char out[8];
    char *ip = in;
    char *op = reinterpret_cast<char *>(out);
    size_t il = n, ol = sizeof out;
    // Bytes left over mean the input was not consumed whole, which counts as a failure.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return U'\uFFFD';
    // Converters that hold a character back to combine it with the next
    // (CP1258) hand it out at the flush.
    if (ol == sizeof out && iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return U'\uFFFD';
    // The buffer has room for two characters, so input that yields two is noticed and refused, as
    // is input that yields none.
    if (ol != 4) return U'\uFFFD';
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24);
}

std::u32string Charset::Decode(const std::string &bytes) {
    std::u32string text;
    if (cd_ == reinterpret_cast<void *>(-1)) {
        // With no converter, each byte becomes the code point of the same value.
        for (unsigned char b : bytes) text.push_back(b);
        return text;
    }
    iconv_t cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *ip = const_cast<char *>(bytes.data());
    size_t il = bytes.size();
    unsigned char out[256];
    while (il > 0) {
        char *op = reinterpret_cast<char *>(out);
        size_t ol = sizeof out;
        // iconv moves ip and il past what it converted even when it fails, so the characters
        // before a bad byte are kept. A full buffer of 64 characters gives E2BIG, and the loop
        // goes on from there.
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        size_t got = (sizeof out - ol) / 4;
        for (size_t i = 0; i < got; ++i)
            text.push_back(static_cast<char32_t>(out[4 * i] | out[4 * i + 1] << 8 | out[4 * i + 2] << 16 |
                                                 static_cast<std::uint32_t>(out[4 * i + 3]) << 24));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // Invalid or incomplete sequence: mark it and step over one byte.
            text.push_back(U'\uFFFD');
            // Stepping on guarantees progress: in UTF-8, 41 FF 42 gives A, U+FFFD, B.
            ++ip;
            --il;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return text;
}

}  // namespace velmora::sim
