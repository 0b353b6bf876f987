// Error codes, their message texts (GBK, code page 936), and the one
// convention for results inside the library.
//
// The codes are those of the public header (VELMORA_ERR_* in velmora.h);
// the names below are the same values for C++ code and nothing else.
//
// Results inside the library: an int status is kDone (1) when the work was
// done and a negative error code when it was refused or failed; 0
// (kNothingToSend) only where a request can succeed with nothing to do (a
// bitmap whose bit count is 0).  A composed command carries its status in
// the same way (tspl::Command::result, images::Command::result).  A
// composer that can refuse for one reason only (a bad argument) returns
// std::optional instead: nullopt stands for kBadArgument.  Never write a
// code as a number: compare and return the names.
#pragma once
#include <cstddef>

#include "velmora.h"

namespace velmora {

enum Error : int {
    kNotConnected = VELMORA_ERR_NOT_CONNECTED,
    kSerialSetup = VELMORA_ERR_SERIAL_SETUP,
    kNoFile = VELMORA_ERR_NO_FILE,
    kBadArgument = VELMORA_ERR_ARGUMENT,
    kNotBitmap = VELMORA_ERR_NOT_BITMAP,
    kSixteenColour = VELMORA_ERR_16_COLOUR,
    kNoMemory = VELMORA_ERR_NO_MEMORY,
    kAccessDenied = VELMORA_ERR_ACCESS_DENIED,
    kUnsupported = VELMORA_ERR_UNSUPPORTED,
};

// Success: the work was done (also what a successful write returns).
constexpr int kDone = 1;
// Success with nothing to send.
constexpr int kNothingToSend = 0;

// The GBK message of an error code, or nullptr for any other value.
const char *ErrorMessage(int code);

// Size of the block GetError hands out: 256 pointer-sized elements.
constexpr std::size_t kErrorBlockSize = 256 * sizeof(void *);

}  // namespace velmora
