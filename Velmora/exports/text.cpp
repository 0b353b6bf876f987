// Text given in UTF-8: converted by the platform's converter into the code
// page the caller names (nothing is remembered between calls), then sent
// with the table selection (receipts) or the CODEPAGE line (labels) in one
// write.  A long text is cleaned and converted in pieces, so what is held
// besides the caller's text is its converted form and a piece or two.
#include <optional>
#include <string>
#include <string_view>

#include "boundary.h"
#include "codepage.h"
#include "errors.h"
#include "text.h"
#include "transport.h"
#include "velmora.h"

namespace {

namespace text = velmora::text;
using velmora::GuardCode;
using velmora::kBadArgument;
using velmora::kDone;

// The caller's text cleaned and, unless `codePage` is UTF-8, converted,
// piece by piece, each piece handed to `take`.  kDone, or the code.
template <class Take>
int ConvertInPieces(int codePage, std::string_view raw, Take take) {
    const bool utf8 = codePage == text::kUtf8;
    std::optional<velmora::transport::TextEncoder> encoder;
    if (!utf8) encoder.emplace(codePage);
    if (encoder && encoder->status() != kDone) return encoder->status();
    std::string piece, converted;
    for (std::size_t from = 0; from < raw.size();) {
        const std::size_t end = text::PieceEnd(raw, from);
        piece.clear();
        text::CleanInto(raw.substr(from, end - from), piece);
        from = end;
        if (utf8) {
            take(piece);
            continue;
        }
        converted.clear();
        const int appended = encoder->Append(piece, converted);
        if (appended != kDone) return appended;
        take(converted);
    }
    converted.clear();
    const int finished = utf8 ? kDone : encoder->Finish(converted);
    if (finished == kDone) take(converted);
    return finished;
}

// The caller's text cleaned and converted into `codePage`, appended to
// `out`: converted once to learn its size and once more into `out` made
// that large, so the whole text exists once, converted, and never in
// between forms.  kDone, or the code (`out` then unusable).
int AppendText(int codePage, std::string_view raw, std::string &out) {
    std::size_t size = 0;
    const int counted = ConvertInPieces(codePage, raw, [&size](const std::string &bytes) { size += bytes.size(); });
    if (counted != kDone) return counted;
    out.reserve(out.size() + size);
    return ConvertInPieces(codePage, raw, [&out](const std::string &bytes) { out += bytes; });
}

// The caller's UTF-8 string (NUL-terminated) in `codePage`, for a label:
// UTF-8 itself is cleaned and sent as UTF-8.  kDone, or the code.
int ForLabel(int codePage, const char *utf8, std::string &out) {
    const text::CodePage *cp = text::Find(codePage);
    if (!cp || !cp->tspl || !utf8) return kBadArgument;
    return AppendText(codePage, utf8, out);
}

int Send(int printer, const velmora::tspl::Command &command) {
    if (!command.ok()) return command.result;
    return velmora::transport::Write(printer, command.bytes.data(), command.bytes.size());
}

}  // namespace

extern "C" int VELMORA_CALL PrintTextUtf8(int printer, int codePage, int tableNumber, const char *utf8, int length) {
    return GuardCode([&] {
        const std::optional<std::string> head = text::SelectTable(codePage, tableNumber);
        const std::optional<std::string_view> span = text::Span(utf8, length);
        if (!head || !span) return static_cast<int>(kBadArgument);
        std::string bytes = *head;
        const int converted = AppendText(codePage, *span, bytes);
        if (converted != kDone) return converted;
        return velmora::transport::Write(printer, bytes.data(), bytes.size());
    });
}

extern "C" int VELMORA_CALL TSPL_DrawTextUtf8(int printer, int x, int y, const char *font, int rotation,
                                              int xMultiplication, int yMultiplication, int codePage,
                                              const char *utf8) {
    return GuardCode([&] {
        std::string content;
        const int converted = ForLabel(codePage, utf8, content);
        if (converted != kDone) return converted;
        return Send(printer,
                    text::LabelText(codePage, x, y, font, rotation, xMultiplication, yMultiplication, content.c_str()));
    });
}

extern "C" int VELMORA_CALL TSPL_DrawBarCodeUtf8(int printer, int x, int y, const char *codeType, int height,
                                                 int humanReadable, int rotation, int narrow, int wide, int codePage,
                                                 const char *utf8) {
    return GuardCode([&] {
        std::string content;
        const int converted = ForLabel(codePage, utf8, content);
        if (converted != kDone) return converted;
        return Send(printer, text::LabelBarcode(codePage, x, y, codeType, height, humanReadable, rotation, narrow, wide,
                                                content.c_str()));
    });
}

extern "C" int VELMORA_CALL TSPL_DrawQRcodeUtf8(int printer, int x, int y, const char *eccLevel, int cellWidth,
                                                const char *mode, int rotation, const char *model, const char *mask,
                                                int codePage, const char *utf8) {
    return GuardCode([&] {
        std::string content;
        const int converted = ForLabel(codePage, utf8, content);
        if (converted != kDone) return converted;
        return Send(printer, text::LabelQrCode(codePage, x, y, eccLevel, cellWidth, mode, rotation, model, mask,
                                               content.c_str()));
    });
}
