#include "errors.h"

namespace velmora {

namespace {

struct Message {
    int code;
    const char *gbk;
};

// The messages as GBK bytes (converted from their Chinese text with iconv).
constexpr Message kMessages[] = {
    {kNotConnected, "\xce\xb4\xc1\xac\xbd\xd3\xb4\xf2\xd3\xa1\xbb\xfa"},  // printer not connected
    {kSerialSetup, "\xb4\xf2\xbf\xaa\xb4\xae\xbf\xda\xca\xa7\xb0\xdc"},   // opening the serial port failed
    {kNoFile, "\xce\xc4\xbc\xfe\xb2\xbb\xb4\xe6\xd4\xda"},                // file does not exist
    {kBadArgument,                                                        // bad argument or value out of range
     "\xb2\xce\xca\xfd\xb4\xed\xce\xf3\xbb\xf2\xb3\xac\xb3\xf6\xc8\xa1\xd6\xb5\xb7\xb6\xce\xa7"},
    {kNotBitmap, "\xb2\xbb\xca\xc7\xce\xbb\xcd\xbc\xce\xc4\xbc\xfe"},  // not a bitmap file
    {kSixteenColour,
     "\xb2\xbb\xd6\xa7\xb3\xd6"
     "16"
     "\xc9\xab\xce\xbb\xcd\xbc"},                                                // 16-colour bitmaps not supported
    {kNoMemory, "\xb7\xd6\xc5\xe4\xc4\xda\xb4\xe6\xca\xa7\xb0\xdc"},             // memory allocation failed
    {kAccessDenied, "\xce\xde\xc8\xa8\xb7\xc3\xce\xca\xc9\xe8\xb1\xb8"},         // no permission to open the device
    {kUnsupported, "\xb4\xcb\xc3\xfc\xc1\xee\xbc\xaf\xb2\xbb\xd6\xa7\xb3\xd6"},  // not supported by this command set
};

}  // namespace

const char *ErrorMessage(int code) {
    for (const Message &m : kMessages)
        if (m.code == code) return m.gbk;
    return nullptr;
}

}  // namespace velmora
