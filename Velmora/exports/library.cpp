// What a caller asks of the library itself: the English message of an
// error code and the library's version.
#include "errors.h"
#include "velmora.h"

extern "C" const char *VELMORA_CALL uniErrorMessage(int code) {
    // Static texts: nothing is allocated and nothing can throw, so no guard.
    return velmora::EnglishErrorMessage(code);
}

extern "C" int VELMORA_CALL uniGetVersion(void) { return VELMORA_VERSION; }
