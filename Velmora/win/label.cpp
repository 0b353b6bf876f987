// PLACEHOLDER: exports not built yet; replaced by the real implementation.
#include "velmora.h"

// Every export in this group ignores its arguments and returns -4 at once. Nothing is sent, stored
// or checked, so the order of calls makes no difference, and a handle that was never opened gets
// the same answer as a valid one. The parameters are unnamed because no body reads them.
extern "C" int VELMORA_CALL TSPL_SetPageSize(int, int, int, int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_SetPrintParam(int, int, int, int ) { return -4; }
// C linkage exports the bare name without its parameter types, so two of these functions cannot
// share a name and differ only in their arguments.
extern "C" int VELMORA_CALL TSPL_Clear(int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_SetReference(int, int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_SetPrintShift(int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_SetCodePage(int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_HOME(int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_PRINT(int, int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_SOUND(int, int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_SELFTEST(int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_DrawLine(int, int, int, int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_DrawRectangle(int, int, int, int, int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_ERASE(int, int, int, int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_REVERSE(int, int, int, int, int ) { return -4; }
extern "C" int VELMORA_CALL TSPL_DrawText(int, int, int, const char *, int, int, int, const char *) { return -4; }
extern "C" int VELMORA_CALL TSPL_DrawBarCode(int, int, int, const char *, int, int, int, int, int, const char *) { return -4; }
// The string pointers are never dereferenced, so null gives the same -4 as real text.
extern "C" int VELMORA_CALL TSPL_DrawQRcode(int, int, int, const char *, int, const char *, int, const char *, const char *, const char *) { return -4; }
extern "C" int VELMORA_CALL TSPL_DrawBitmap(int, int, int, int, int, int, const void *) { return -4; }
extern "C" int VELMORA_CALL TSPL_DrawPicFile(int, int, int, const char *) { return -4; }
// No file is opened here.
extern "C" int VELMORA_CALL TSPL_DOWNLOAD(int, const char *, int, const char *) { return -4; }
