// Text given in UTF-8: converted by the platform's converter into the code
// page the caller names (nothing is remembered between calls), then sent
// with the table selection (receipts) or the CODEPAGE line (labels) in one
// write.
#include <string>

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

// The caller's UTF-8 string (NUL-terminated) in `codePage`, for a label:
// UTF-8 itself is cleaned and sent as UTF-8.  kDone, or the code.
int ForLabel(int codePage, const char *utf8, std::string &out) {
    const text::CodePage *cp = text::Find(codePage);
    if (!cp || !cp->tspl || !utf8) return kBadArgument;
    const std::string clean = text::Clean(utf8);
    if (codePage == text::kUtf8) {
        out = clean;
        return kDone;
    }
    return velmora::transport::EncodeText(codePage, clean, out);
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
        const int converted = velmora::transport::EncodeText(codePage, text::Clean(*span), bytes);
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
