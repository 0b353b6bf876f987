// Error codes and their message texts (GBK, code page 936).
#pragma once
#include <cstddef>

namespace velmora {

enum Error : int {
    kNotConnected = -1,
    kSerialSetup = -2,
    kNoFile = -3,
    kBadArgument = -4,
    kNotBitmap = -5,
    kSixteenColour = -6,
    kNoMemory = -7,
};

// The GBK message of a code from -7 to -1, or nullptr for any other value.
const char *ErrorMessage(int code);

// Size of the block GetError hands out: 256 pointer-sized elements.
constexpr std::size_t kErrorBlockSize = 256 * sizeof(void *);

}  // namespace velmora
