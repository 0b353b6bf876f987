// GetError: a new zero-filled block with the message of a code, and
// uniFreeError, which gives such a block back.
#include <cstdlib>
#include <cstring>

#include "boundary.h"
#include "errors.h"
#include "velmora.h"

extern "C" char *VELMORA_CALL GetError(int code) {
    return velmora::Guard<char *>(
        [&] {
            char *block = static_cast<char *>(std::calloc(velmora::kErrorBlockSize, 1));
            const char *message = velmora::ErrorMessage(code);
            if (block != nullptr && message != nullptr) std::strcpy(block, message);
            return block;  // ownership passes to the caller
        },
        nullptr, nullptr);
}

// The block comes from this library's allocator, so this library frees it:
// a caller built with another C runtime cannot.
extern "C" int VELMORA_CALL uniFreeError(char *message) {
    return velmora::GuardFlag([&] {
        if (message == nullptr) return 0;
        std::free(message);
        return 1;
    });
}
