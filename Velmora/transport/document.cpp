// Documents in memory (document.h).
#include "document.h"

#include <memory>

namespace velmora::transport {

int Document::Append(const void *data, std::size_t size) {
    std::lock_guard<std::mutex> hold(lock_);
    // Comparing with the room left, not with a sum, keeps a huge size from wrapping past the
    // limit; a piece that fills it exactly is taken, a larger one changes nothing.
    if (size > kMaxBytes - bytes_.size()) return kNoMemory;
    bytes_.append(static_cast<const char *>(data), size);
    return kDone;
}

std::string Document::Bytes() const {
    std::lock_guard<std::mutex> hold(lock_);
    // The copy is made before the lock is released, so later appends do not alter it.
    return bytes_;
}

std::size_t Document::Size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return bytes_.size();
}

void Document::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    // Swapping with an empty temporary also gives up the buffer, which clear() would usually keep.
    std::string().swap(bytes_);
}

int CreateDocument(PrinterProfile profile) { return AddDocument(std::make_shared<Document>(), profile); }

std::shared_ptr<Document> DocumentOf(int printer) {
    if (!IsDocumentHandleValue(printer)) return nullptr;
    return StateOf(printer).document;
}

namespace document {

int Write(int printer, const void *data, std::size_t size) {
    // This reference keeps the document alive through the append, even if the handle is closed
    // meanwhile.
    const std::shared_ptr<Document> doc = DocumentOf(printer);
    if (!doc || (data == nullptr && size > 0)) return kNotConnected;
    return doc->Append(data, size);
}

int Close(int printer) { return ForgetDocument(printer) ? 1 : 0; }

}  // namespace document

}  // namespace velmora::transport
