// 32-bit build: every export removes exactly its own arguments from the
// stack.  Each export is called through a thunk that pushes N arguments,
// calls, and measures how far the stack pointer moved back; the arguments
// make every call end early without I/O (a handle of -1, empty strings,
// zero sizes; uniFreeError gets a block of GetError to free).
#include <gtest/gtest.h>

#include "rig.h"

#if defined(__i386__)

extern "C" int CallAndMeasure(void *function, int count, const std::intptr_t *args, int *result);
// Returns the number of bytes the callee left on the stack (0 when balanced).
asm(R"(
    .text
    .globl _CallAndMeasure
_CallAndMeasure:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %esi
    movl 12(%ebp), %ecx
    movl 16(%ebp), %edx
1:  testl %ecx, %ecx
    jz 2f
    pushl -4(%edx,%ecx,4)
    decl %ecx
    jmp 1b
2:  call *8(%ebp)
    movl 20(%ebp), %ebx
    movl %eax, (%ebx)
    movl %esi, %eax
    subl %esp, %eax
    movl %esi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace {

struct Export {
    const char *name;
    int arguments;
    unsigned pointerMask;  // bit i: argument i is a pointer
};

const Export kExports[] = {
    {"uniOpenUsb", 0, 0},
    {"uniOpenUsbByVidPid", 2, 0},
    {"uniOpenUsbEx", 1, 0},
    {"uniOpenComA", 2, 1},
    {"uniOpenLpt", 1, 1},
    {"uniInitNetSev", 0, 0},
    {"uniConnectNetPortByIp", 3, 1},
    {"uniWrite", 3, 2},
    {"uniRead", 3, 2},
    {"uniClose", 1, 0},
    {"GetError", 1, 0},
    {"uniPrintImg1d76", 3, 2},
    {"uniPrintImg1b2a", 2, 2},
    {"uniPrintImgStream", 4, 8},
    {"uniDownLogo", 2, 2},
    {"uniprintBmpInFlash", 3, 0},
    {"PrintWithLF", 1, 0},
    {"PrintWithCR", 1, 0},
    {"PrintWithFeed", 2, 0},
    {"MovetoHT", 1, 0},
    {"PrintReverse", 2, 0},
    {"SetHT", 2, 2},
    {"SetOverline", 2, 0},
    {"SetUnderline", 2, 0},
    {"SetHighlight", 2, 0},
    {"SetRevolve", 2, 0},
    {"SetAbsolutePos", 2, 0},
    {"SetLeftIndent", 2, 0},
    {"SetRightIndent", 2, 0},
    {"SetLineSpace", 2, 0},
    {"SetFontSpace", 2, 0},
    {"SetAlignment", 2, 0},
    {"SetSuperscriptSubscript", 2, 0},
    {"SetHmagnification", 2, 0},
    {"SetVmagnification", 2, 0},
    {"Setmagnification", 3, 0},
    {"SetCharacterFormat", 4, 0},
    {"SetBarCodeHeight", 2, 0},
    {"SetBarCodeWidth", 2, 0},
    {"SetBarCodeText", 2, 0},
    {"SetBarCodeHposition", 2, 0},
    {"PrintBarCode", 5, 16},
    {"SetQRcodeMagnification", 2, 0},
    {"PrintQRcode", 6, 32},
    {"ReadPrintState", 2, 2},
    {"factoryReset", 1, 0},
    {"NextLabel", 1, 0},
    {"Label_BackFeed", 2, 0},
    {"TSPL_SetPageSize", 5, 0},
    {"TSPL_SetPrintParam", 4, 0},
    {"TSPL_Clear", 1, 0},
    {"TSPL_SetReference", 3, 0},
    {"TSPL_SetPrintShift", 2, 0},
    {"TSPL_SetCodePage", 2, 0},
    {"TSPL_HOME", 1, 0},
    {"TSPL_PRINT", 3, 0},
    {"TSPL_SOUND", 3, 0},
    {"TSPL_SELFTEST", 1, 0},
    {"TSPL_DrawLine", 5, 0},
    {"TSPL_DrawRectangle", 6, 0},
    {"TSPL_ERASE", 5, 0},
    {"TSPL_REVERSE", 5, 0},
    {"TSPL_DrawText", 8, 8 | 128},
    {"TSPL_DrawBarCode", 10, 8 | 512},
    {"TSPL_DrawQRcode", 10, 8 | 32 | 128 | 256 | 512},
    {"TSPL_DrawBitmap", 7, 64},
    {"TSPL_DrawBitmapFromDisk", 5, 16},
    {"TSPL_DrawPicFile", 4, 8},
    {"TSPL_DOWNLOAD", 4, 2 | 8},
    {"uniFreeError", 1, 0},
    // Paper cut, cash drawer, real-time status, full serial settings.
    {"CutPaper", 3, 0},
    {"OpenCashDrawer", 4, 0},
    {"uniReadRealTimeStatus", 4, 4 | 8},
    {"TSPL_ReadStatus", 3, 2 | 4},
    {"uniOpenComEx", 6, 1},
    // Time limits per handle.
    {"uniSetTimeLimits", 3, 0},
    // Printer profiles.
    {"uniSetPrinterProfile", 3, 0},
    {"uniGetPrinterProfile", 3, 2 | 4},
    {"SetRelativePos", 2, 0},
    {"SetPrintArea", 3, 0},
    // Text in UTF-8 and pictures as users hand them.
    {"PrintTextUtf8", 5, 8},
    {"TSPL_DrawTextUtf8", 9, 8 | 256},
    {"TSPL_DrawBarCodeUtf8", 11, 8 | 1024},
    {"TSPL_DrawQRcodeUtf8", 11, 8 | 32 | 128 | 256 | 1024},
    {"uniPrintPicture", 5, 2},
    {"TSPL_DrawPicture", 8, 16},
    {"uniPrintPixels", 9, 2},
    {"TSPL_DrawPixels", 12, 16},
    // Print queues.
    {"uniOpenPrinterQueue", 1, 1},
    {"uniEndPrintJob", 1, 0},
    // The printer list (a size of 0: nothing written).
    {"uniListPrinters", 2, 1},
};

}  // namespace

TEST(StackBalance, EveryExportRemovesExactlyItsArguments) {
    HMODULE dll = LoadLibraryA("Velmora.dll");
    ASSERT_NE(dll, nullptr);
    static char empty[64] = {};
    ASSERT_EQ(sizeof kExports / sizeof kExports[0], 70u + 5u + 8u + 2u + 1u + 1u + 4u);
    for (const Export &e : kExports) {
        void *f = reinterpret_cast<void *>(GetProcAddress(dll, e.name));
        ASSERT_NE(f, nullptr) << e.name;
        std::intptr_t args[12];
        for (int i = 0; i < e.arguments; ++i)
            args[i] = (e.pointerMask >> i) & 1 ? reinterpret_cast<std::intptr_t>(empty) : (i == 0 ? -1 : 0);
        if (std::string(e.name) == "uniFreeError") args[0] = reinterpret_cast<std::intptr_t>(GetError(-1));
        int result = 0;
        EXPECT_EQ(CallAndMeasure(f, e.arguments, args, &result), 0) << e.name;
        if (std::string(e.name) == "GetError")
            uniFreeError(reinterpret_cast<char *>(static_cast<std::intptr_t>(result)));
    }
}

#endif
