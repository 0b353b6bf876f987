// What every table of export cases is written in: the bytes that reach a
// printer, and the results an export gives.  The tables in this folder are
// shared by the native export tests (tests/api, a recording transport) and
// the Windows tests (tests/win, the real DLLs under Wine): each case is
// written once and run in both.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "velmora.h"

namespace cases {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}
inline Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline Bytes B(const std::string &s) { return Bytes(s.begin(), s.end()); }
inline Bytes B(const char *s) { return B(std::string_view(s)); }

// Every byte of a literal, NULs inside it included.
template <std::size_t N>
Bytes Literal(const char (&literal)[N]) {
    return Bytes(literal, literal + N - 1);
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// What a successful write gives.
constexpr int kSent = 1;

// One call of a command export on a printer handle: what reaches the
// printer (in one write), or the code that refused the arguments (nothing
// is written, whatever the handle).
struct Command {
    const char *what;
    int (*call)(int printer);
    Bytes sent;
    int refusal = 0;  // 0: sent; else the code (VELMORA_ERR_ARGUMENT)

    bool Refused() const { return refusal != 0; }
    // The result on a printer that takes every byte.
    int Accepted() const { return Refused() ? refusal : kSent; }
    // The result on a negative handle, or when the write fails.
    int Failed() const { return Refused() ? refusal : VELMORA_ERR_NOT_CONNECTED; }
};

}  // namespace cases
