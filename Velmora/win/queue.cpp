// Print queues of the Windows spooler, printed to raw: OpenPrinter, a job
// per StartDocPrinter with the datatype "RAW" (the spooler hands the bytes
// to the port unchanged), WritePrinter, EndDocPrinter.
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "errors.h"
#include "print_queue.h"
#include "spooler.h"
#include "transport.h"
#include "write.h"

namespace velmora::transport {

class PrintQueue {
public:
    PrintQueue(std::shared_ptr<const win::Spooler> spooler, HANDLE printer)
        : spooler_(std::move(spooler)), printer_(printer) {}
    ~PrintQueue() { Shut(); }
    PrintQueue(const PrintQueue &) = delete;
    PrintQueue &operator=(const PrintQueue &) = delete;

    int Write(const void *data, std::size_t size) {
        std::lock_guard<std::mutex> hold(lock_);
        if (printer_ == nullptr) return kNotConnected;
        if (size == 0) return kDone;  // nothing to print: no job for it
        if (!inJob_) {
            char docName[] = "Velmora";
            char dataType[] = "RAW";
            DOC_INFO_1A doc = {docName, nullptr, dataType};
            if (spooler_->StartDocPrinter(printer_, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) return kNotConnected;
            inJob_ = true;
        }
        const HANDLE h = printer_;
        const auto writePrinter = spooler_->WritePrinter;
        const bool whole =
            WriteWhole(data, size, INT_MAX, [h, writePrinter](const std::uint8_t *bytes, std::size_t count) {
                DWORD written = 0;
                if (!writePrinter(h, const_cast<std::uint8_t *>(bytes), static_cast<DWORD>(count), &written))
                    return kWriteFailed;
                return static_cast<long long>(written);
            });
        if (whole) return kDone;
        // Part of a command must not be printed: the job is dropped (where
        // the spooler cannot drop it, it is ended), the handle stays usable.
        if (!spooler_->AbortPrinter(printer_)) spooler_->EndDocPrinter(printer_);
        inJob_ = false;
        return kNotConnected;
    }

    int EndJob() {
        std::lock_guard<std::mutex> hold(lock_);
        if (printer_ == nullptr) return kNotConnected;
        if (!inJob_) return kNothingToSend;
        inJob_ = false;
        return spooler_->EndDocPrinter(printer_) ? kDone : kNotConnected;
    }

    void Shut() {
        std::lock_guard<std::mutex> hold(lock_);
        if (printer_ == nullptr) return;
        if (inJob_) spooler_->EndDocPrinter(printer_);
        inJob_ = false;
        spooler_->ClosePrinter(printer_);
        printer_ = nullptr;
    }

private:
    std::mutex lock_;
    const std::shared_ptr<const win::Spooler> spooler_;  // loaded while the queue is open
    HANDLE printer_;
    bool inJob_ = false;
};

namespace {

// Whether the queue says it can print now: not offline (by its status or
// as set to work offline), paused, gone or being deleted.  A queue whose
// state cannot be read is not taken as ready.
bool Ready(const win::Spooler &spooler, HANDLE printer) {
    DWORD needed = 0;
    spooler.GetPrinter(printer, 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2A)) return false;
    std::vector<BYTE> buffer(needed);
    if (!spooler.GetPrinter(printer, 2, buffer.data(), needed, &needed)) return false;
    PRINTER_INFO_2A info;
    std::memcpy(&info, buffer.data(), sizeof info);
    constexpr DWORD kCannotPrint =
        PRINTER_STATUS_OFFLINE | PRINTER_STATUS_PAUSED | PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_PENDING_DELETION;
    return (info.Status & kCannotPrint) == 0 && (info.Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) == 0;
}

}  // namespace

int OpenQueue(const char *name) {
    if (name == nullptr) return kBadArgument;
    auto spooler = std::make_shared<const win::Spooler>();
    if (!spooler->Loaded()) return kNotConnected;
    HANDLE opened = nullptr;
    char dataType[] = "RAW";
    PRINTER_DEFAULTSA defaults = {dataType, nullptr, PRINTER_ACCESS_USE};
    if (!spooler->OpenPrinter(const_cast<char *>(name), &opened, &defaults) || opened == nullptr) return kNotConnected;
    const auto closePrinter = spooler->ClosePrinter;
    std::unique_ptr<void, decltype(closePrinter)> printer(opened, closePrinter);
    if (!Ready(*spooler, printer.get())) return kNotConnected;
    auto queue = std::make_shared<PrintQueue>(spooler, printer.get());  // may throw: `printer` still closes it
    printer.release();
    const int handle = AddQueue(queue);
    return handle < 0 ? kNotConnected : handle;  // a failed AddQueue leaves the queue to close with `queue`
}

int WriteToJob(PrintQueue &queue, const void *data, std::size_t size) { return queue.Write(data, size); }
int FinishJob(PrintQueue &queue) { return queue.EndJob(); }
void ShutQueue(PrintQueue &queue) { queue.Shut(); }

}  // namespace velmora::transport
