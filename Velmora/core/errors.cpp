#include "errors.h"

namespace velmora {

const char *ErrorMessage(int code) {
    // GBK bytes of the seven messages, index = -code - 1.
    static const char *const kMessages[] = {
        "\xce\xb4\xc1\xac\xbd\xd3\xb4\xf2\xd3\xa1\xbb\xfa",  // printer not connected
        "\xb4\xf2\xbf\xaa\xb4\xae\xbf\xda\xca\xa7\xb0\xdc",  // opening the serial port failed
        "\xce\xc4\xbc\xfe\xb2\xbb\xb4\xe6\xd4\xda",          // file does not exist
        "\xb2\xce\xca\xfd\xb4\xed\xce\xf3\xbb\xf2\xb3\xac\xb3\xf6\xc8\xa1\xd6\xb5\xb7\xb6\xce\xa7",  // bad argument
        "\xb2\xbb\xca\xc7\xce\xbb\xcd\xbc\xce\xc4\xbc\xfe",  // not a bitmap file
        "\xb2\xbb\xd6\xa7\xb3\xd6" "16" "\xc9\xab\xce\xbb\xcd\xbc",  // 16-colour bitmaps not supported
        "\xb7\xd6\xc5\xe4\xc4\xda\xb4\xe6\xca\xa7\xb0\xdc",  // memory allocation failed
    };
    if (code < -7 || code > -1) return nullptr;
    return kMessages[-code - 1];
}

}  // namespace velmora
