// Byte text to Unicode through iconv: GBK for the receipt printer's
// double-byte characters, Big5 and EUC-KR for the label printer's
// traditional Chinese and Korean fonts, and the code pages of CODEPAGE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::sim {

class Charset {
public:
    // `name` is an iconv charset name such as "GBK" or "CP437".  An
    // unknown name falls back to ISO-8859-1, which maps every byte.
    explicit Charset(const std::string &name);
    ~Charset();
    Charset(const Charset &) = delete;
    Charset &operator=(const Charset &) = delete;

    // Decodes the whole text.  Bytes that do not decode become U+FFFD one
    // byte at a time, so the output never stops early.
    std::u32string Decode(const std::string &bytes);
    // Decodes one character of `len` bytes; U+FFFD when it is invalid.
    char32_t DecodeOne(const unsigned char *bytes, size_t len);

    const std::string &Name() const { return name_; }

private:
    std::string name_;
    void *cd_;  // iconv_t
};

// True when b may start a double-byte character of GBK, Big5 or EUC-KR
// (0x81..0xFE) and t may follow it (0x40..0xFE except 0x7F).
inline bool IsDoubleByteLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
inline bool IsDoubleByteTrail(unsigned char t) { return t >= 0x40 && t <= 0xFE && t != 0x7F; }

}  // namespace velmora::sim
