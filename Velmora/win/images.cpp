// PLACEHOLDER: exports not built yet; replaced by the real implementation.
#include "velmora.h"

// Answers every image export with a constant -4, whatever the arguments: no handle is looked up
// and nothing is written.
extern "C" int VELMORA_CALL uniPrintImg1d76(int, const char *, int ) { return -4; }
extern "C" int VELMORA_CALL uniPrintImg1b2a(int, const char *) { return -4; }
// The data pointer is never read, so null gives the same result.
extern "C" int VELMORA_CALL uniPrintImgStream(int, int, int, const void *) { return -4; }
extern "C" int VELMORA_CALL uniDownLogo(int, const char *) { return -4; }
extern "C" int VELMORA_CALL uniprintBmpInFlash(int, int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_DrawBitmapFromDisk(int, int, int, int, const char *) { return -4; }
