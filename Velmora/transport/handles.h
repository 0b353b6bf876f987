// What a printer handle carries beyond what the operating system keeps for
// it: its printer profile, its time limits, whether a write that ran out of time left it unable
// to take more, and, for a print-queue handle, the platform's queue object.
// This table is the transport's only record that outlives a call; it is
// shared by the threads of the process and locked on every call.  An entry
// is made by the first setting or by a queue's open and removed by the
// handle's close (Forget), so a handle value the system hands out again
// never inherits a closed handle's state.
#pragma once
#include <memory>

#include "profile.h"

namespace velmora::transport {

// A print queue opened for raw printing; each platform transport defines it.
class PrintQueue;
// A document: commands collected in memory (document.h).
class Document;

struct HandleState {
    int writeLimitMs = 0;                // longest a write may make no progress; 0 = no limit
    int readLimitMs = 0;                 // longest a read may wait; 0 = the call's own bound
    bool stalled = false;                // a limited write ran out of time: the handle takes nothing more
    std::shared_ptr<PrintQueue> queue;   // set for a print-queue handle only
    std::shared_ptr<Document> document;  // set for a document handle only
    PrinterProfile profile;              // the receipt command set and paper width
};

// Print-queue handles are values no system handle takes: from kQueueHandleFirst
// upward in steps of 4 (Windows kernel handles stay far below it and are
// multiples of 4; file descriptors stay below the system's hard limit).
inline constexpr int kQueueHandleFirst = 0x7F000002;
inline constexpr int kQueueHandleLast = 0x7FFFFFFE;

// Whether the value lies in the range of print-queue handles (open or not):
// such a value is never handed to a system call.
constexpr bool IsQueueHandleValue(int printer) {
    return printer >= kQueueHandleFirst && printer <= kQueueHandleLast && (printer & 3) == 2;
}

// Document handles are values below those, from kDocumentHandleFirst
// upward in steps of 4, chosen by the same rules.
inline constexpr int kDocumentHandleFirst = 0x7E000002;
inline constexpr int kDocumentHandleLast = 0x7EFFFFFE;

constexpr bool IsDocumentHandleValue(int printer) {
    return printer >= kDocumentHandleFirst && printer <= kDocumentHandleLast && (printer & 3) == 2;
}

// A copy of the handle's state; the default state for a handle without an entry.
HandleState StateOf(int printer);

// Sets the handle's limits (milliseconds, 0 = none).
void SetLimits(int printer, int writeLimitMs, int readLimitMs);

// Sets the handle's printer profile.
void SetProfile(int printer, PrinterProfile profile);

// Marks the handle as left unusable by a write that ran out of time.
void MarkStalled(int printer);

// Records a newly opened print queue under a free queue-handle value:
// the handle, or -1 when every value is taken.
int AddQueue(std::shared_ptr<PrintQueue> queue);

// Records a new document with its profile under a free document-handle
// value: the handle, or -1 when every value is taken.
int AddDocument(std::shared_ptr<Document> document, PrinterProfile profile);

// Removes the handle's entry (its close); the queue object, if it was one.
std::shared_ptr<PrintQueue> Forget(int printer);

// Removes a document handle's entry; the document, if it was one.
std::shared_ptr<Document> ForgetDocument(int printer);

}  // namespace velmora::transport
