// GetError: a new zero-filled block with the message of a code.
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "velmora.h"

extern "C" char *VELMORA_CALL GetError(int code) {
    char *block = static_cast<char *>(std::calloc(velmora::kErrorBlockSize, 1));
    const char *message = velmora::ErrorMessage(code);
    if (block != nullptr && message != nullptr) std::strcpy(block, message);
    return block;  // ownership passes to the caller
}
