// The spooler's functions (winspool.drv), loaded while something uses them
// rather than imported by the DLL: loading the spooler starts Wine's
// desktop process, which holds a program's output open for seconds after
// the program ends, and programs that never print to a queue or list the
// queues should not pay for it.  Each user holds a Spooler for as long as
// it calls these functions (a print queue for its whole life); the module
// is unloaded when the last one goes.
#pragma once
#include "handle.h"  // windows.h first: winspool.h builds on it

#include <winspool.h>

namespace velmora::win {

class Spooler {
public:
    Spooler();
    ~Spooler();
    Spooler(const Spooler &) = delete;
    Spooler &operator=(const Spooler &) = delete;

    // Whether the module and every function below were found.
    bool Loaded() const { return loaded_; }

    decltype(&::EnumPrintersA) EnumPrinters = nullptr;
    decltype(&::OpenPrinterA) OpenPrinter = nullptr;
    decltype(&::GetPrinterA) GetPrinter = nullptr;
    decltype(&::StartDocPrinterA) StartDocPrinter = nullptr;
    decltype(&::WritePrinter) WritePrinter = nullptr;
    decltype(&::EndDocPrinter) EndDocPrinter = nullptr;
    decltype(&::AbortPrinter) AbortPrinter = nullptr;
    decltype(&::ClosePrinter) ClosePrinter = nullptr;

private:
    HMODULE module_ = nullptr;
    bool loaded_ = false;
};

}  // namespace velmora::win
