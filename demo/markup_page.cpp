// "标记": a receipt written in the library's markup.  预览 composes it into
// a document of the chosen command set and paper width and shows the bytes
// that would be sent (or the markup's first fault, by line and column);
// 打印 gives the printer the same profile and prints the markup in one
// write.  A fault sends nothing.
#include <string>
#include <vector>

#include "control_ids.h"
#include "library_output.h"
#include "orvandel.h"
#include "velmora.h"

namespace orvandel {
namespace {

// A short receipt of the markup's constructs, CR LF as the edit box keeps lines.
const wchar_t kSample[] =
    L"@codepage 936\r\n"
    L"@align centre\r\n"
    L"@size 2x2\r\n"
    L"Velmora Café\r\n"
    L"@normal\r\n"
    L"@columns <*,>3,>8\r\n"
    L"| Espresso | 2 | 7.00\r\n"
    L"| 绿茶拿铁 | 1 | 18.00\r\n"
    L"---\r\n"
    L"@bold on\r\n"
    L"@lr Total 合计 | 25.00\r\n"
    L"@bold off\r\n"
    L"@align centre\r\n"
    L"@barcode CODE128 A0012345\r\n"
    L"@feed 48\r\n"
    L"@cut partial\r\n";

constexpr int kPaperDots[] = {576, 384};
constexpr std::size_t kDumpLimit = 8192;  // bytes shown of the composed receipt

}  // namespace

void MarkupPage::Populate(const Layout &page) {
    int label = id::FirstMarkupLabel;
    const Layout markup = page.Group(id::MarkupGroup, 8, 4, 553, 300, L"小票标记 (UTF-8)");
    markup.Memo(id::MarkupText, 10, 18, 400, 272);
    SetWindowTextW(Item(id::MarkupText), kSample);
    markup.Label(label++, 420, 21, L"纸宽(点)");
    markup.DropDownList(id::PaperWidth, 420, 40, 120, 22, {L"576 (80 mm)", L"384 (58 mm)"}, 0);
    markup.Label(label++, 420, 71, L"指令集");
    markup.DropDownList(id::CommandSet, 420, 90, 120, 22, {L"本库指令", L"通用 ESC/POS"}, 0);
    markup.Button(id::MarkupPreviewButton, 420, 130, 120, 24, L"预览");
    markup.Button(id::MarkupPrintButton, 420, 164, 120, 24, L"打印");

    const Layout preview = page.Group(id::MarkupBytesGroup, 8, 308, 553, 266, L"将发送的字节");
    preview.Memo(id::MarkupBytes, 10, 18, 533, 238, WS_HSCROLL | ES_AUTOHSCROLL);  // a dump line is never wrapped
    SendMessageW(Item(id::MarkupBytes), EM_SETREADONLY, TRUE, 0);
    SendMessageW(Item(id::MarkupBytes), WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);

    page.Label(id::MarkupStatus, 8, 580, 553, 20, L"");
    SetWindowLongW(Item(id::MarkupStatus), GWL_EXSTYLE, WS_EX_STATICEDGE);
    SetWindowPos(Item(id::MarkupStatus), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void MarkupPage::OnCommand(int id, int code) {
    if (code != BN_CLICKED) return;
    if (id == id::MarkupPreviewButton) return Preview();
    if (id == id::MarkupPrintButton) return Print();
}

int MarkupPage::CommandSet() const {
    return ChosenIndex(Item(id::CommandSet)) == 1 ? VELMORA_COMMANDS_COMMON : VELMORA_COMMANDS_NATIVE;
}

int MarkupPage::PaperDots() const { return kPaperDots[ChosenIndex(Item(id::PaperWidth)) == 1 ? 1 : 0]; }

void MarkupPage::Say(const std::wstring &what, int result, const std::string &fault) {
    const std::wstring text = result == VELMORA_ERR_MARKUP && !fault.empty()
                                  ? std::to_wstring(result) + L" \u2014 " + Widen(fault, CP_UTF8)
                                  : Described(result, CommandWords(result));
    SetWindowTextW(Item(id::MarkupStatus), (what + L": " + text).c_str());
}

void MarkupPage::Preview() {
    const std::string markup = Utf8Of(TextOf(Item(id::MarkupText)));
    char fault[256] = "";
    std::vector<std::uint8_t> bytes;
    const int doc = uniDocCreate(CommandSet(), PaperDots());
    int result = doc;
    if (doc >= 0) {
        result = uniPrintMarkup(doc, markup.c_str(), fault, sizeof fault);
        const int size = result == 1 ? uniDocRead(doc, nullptr, 0) : 0;
        if (size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            if (uniDocRead(doc, bytes.data(), size) != size) bytes.clear();
        }
        uniDocFree(doc);
    }
    SetWindowTextW(Item(id::MarkupBytes), Widen(HexDump(bytes, kDumpLimit), CP_UTF8).c_str());
    if (result != 1) return Say(L"预览", result, fault);
    SetWindowTextW(
        Item(id::MarkupStatus),
        (L"预览: " + std::to_wstring(bytes.size()) + L" 字节, " + std::to_wstring(PaperDots()) + L" 点宽").c_str());
}

void MarkupPage::Print() {
    const std::string markup = Utf8Of(TextOf(Item(id::MarkupText)));
    char fault[256] = "";
    // The printer takes the page's paper and command set: the markup is laid out for them.
    int result = uniSetPrinterProfile(session_.printer(), CommandSet(), PaperDots());
    if (result == 1)
        result = EndQueueJob(session_, uniPrintMarkup(session_.printer(), markup.c_str(), fault, sizeof fault));
    Say(L"打印", result, fault);
}

}  // namespace orvandel
