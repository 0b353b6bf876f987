// PLACEHOLDER: exports not built yet; replaced by the real implementation.
#include "velmora.h"

// The result is -4 whatever handle comes in: the unnamed parameter is never looked at, so a
// negative or closed handle and an open one give the same answer. C linkage leaves the parameters
// out of the symbol, so two exports cannot share a name and differ only in their parameters.
extern "C" int VELMORA_CALL PrintWithLF(int ) { return -4; }
extern "C" int VELMORA_CALL PrintWithCR(int ) { return -4; }
extern "C" int VELMORA_CALL PrintWithFeed(int, int ) { return -4; }
extern "C" int VELMORA_CALL MovetoHT(int ) { return -4; }
extern "C" int VELMORA_CALL PrintReverse(int, int ) { return -4; }
// The pointer is never dereferenced or kept, so null gives the same -4 as a real table.
extern "C" int VELMORA_CALL SetHT(int, const void *) { return -4; }
extern "C" int VELMORA_CALL SetOverline(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetUnderline(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetHighlight(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetRevolve(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetAbsolutePos(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetLeftIndent(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetRightIndent(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetLineSpace(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetFontSpace(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetAlignment(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetSuperscriptSubscript(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetHmagnification(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetVmagnification(int, int ) { return -4; }
// The lower-case m is part of the symbol callers link against; changing its case would break them.
extern "C" int VELMORA_CALL Setmagnification(int, int, int ) { return -4; }
extern "C" int VELMORA_CALL SetCharacterFormat(int, int, int, int ) { return -4; }
extern "C" int VELMORA_CALL SetBarCodeHeight(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetBarCodeWidth(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetBarCodeText(int, int ) { return -4; }
extern "C" int VELMORA_CALL SetBarCodeHposition(int, int ) { return -4; }
// The string is neither read nor measured, so null gives -4 too.
extern "C" int VELMORA_CALL PrintBarCode(int, int, int, int, const char *) { return -4; }
extern "C" int VELMORA_CALL SetQRcodeMagnification(int, int ) { return -4; }
extern "C" int VELMORA_CALL PrintQRcode(int, int, int, int, int, const char *) { return -4; }
// Nothing is written through the pointer: the caller's byte keeps its old value, so the result has
// to be checked before the byte is used.
extern "C" int VELMORA_CALL ReadPrintState(int, unsigned char *) { return -4; }
extern "C" int VELMORA_CALL factoryReset(int ) { return -4; }
extern "C" int VELMORA_CALL NextLabel(int ) { return -4; }
extern "C" int VELMORA_CALL Label_BackFeed(int, int ) { return -4; }
