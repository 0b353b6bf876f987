// The spooler's functions, loaded at run time (spooler.h).
#include "spooler.h"

namespace velmora::win {

namespace {

template <class Function>
bool Find(HMODULE module, const char *name, Function &function) {
    // The step through void (*)() avoids the warning some compilers give for a direct cast between
    // unrelated function types.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return function != nullptr;
}

}  // namespace

Spooler::Spooler() {
    module_ = LoadLibraryA("winspool.drv");
    if (module_ == nullptr) return;
    // The chain stops at the first missing name: without OpenPrinterA, EnumPrinters is set but
    // GetPrinter and the rest stay null.
    loaded_ = Find(module_, "EnumPrintersA", EnumPrinters) && Find(module_, "OpenPrinterA", OpenPrinter) &&
              Find(module_, "GetPrinterA", GetPrinter) && Find(module_, "StartDocPrinterA", StartDocPrinter) &&
              Find(module_, "WritePrinter", WritePrinter) && Find(module_, "EndDocPrinter", EndDocPrinter) &&
              Find(module_, "AbortPrinter", AbortPrinter) && Find(module_, "ClosePrinter", ClosePrinter);
}

Spooler::~Spooler() {
    // Tests module_, not loaded_, so a module lacking a function is released too.
    if (module_ != nullptr) FreeLibrary(module_);
}

}  // namespace velmora::win
