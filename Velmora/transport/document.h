// Documents: commands collected in memory under a handle of their own
// (handles.h), so that every export that writes to a printer handle
// writes into a document the same way.  The platform's Write, Read,
// DiscardInput and Close hand every value of the document range here
// before anything else, so such a value never reaches a system call.
// A document keeps its bytes until it is cleared or closed; each call
// takes the document's own lock, so calls on one document from several
// threads never see half a write.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>

#include "errors.h"
#include "handles.h"

namespace velmora::transport {

class Document {
public:
    // The most a document holds: a write that would pass it fails with
    // kNoMemory and adds nothing.
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

    int Append(const void *data, std::size_t size);
    std::string Bytes() const;
    std::size_t Size() const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::string bytes_;
};

// A new document of that profile: its handle, or -1 when every document
// value is taken.
int CreateDocument(PrinterProfile profile);

// The document of an open document handle, or null.
std::shared_ptr<Document> DocumentOf(int printer);

namespace document {

// transport::Write on a document handle: the bytes appended whole (1), or
// kNotConnected for a document that is not open, kNoMemory past its limit.
int Write(int printer, const void *data, std::size_t size);

// transport::Read: a document answers nothing (0), at once.
inline int Read(int printer) { return DocumentOf(printer) ? 0 : kNotConnected; }

// transport::Close: the document freed, the handle forgotten; 1, or 0 for
// no open document.
int Close(int printer);

}  // namespace document

}  // namespace velmora::transport
