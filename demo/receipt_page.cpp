// "EOS/POS": sends the memo as text or as hexadecimal bytes, and prints a
// bitmap file as a raster image.
#include <cstdint>
#include <vector>

#include "control_ids.h"
#include "conversions.h"
#include "orvandel.h"
#include "velmora.h"

namespace orvandel {

// Lays out the receipt page and carries out its three button clicks. The memo goes to the
// session's printer either as bytes parsed from hexadecimal or as a text payload, depending on the
// tick at the moment of sending. Choosing a bitmap stores its path and shows it in the picture
// box; printing uses that stored path, not the box's contents.
void ReceiptPage::Populate(const Layout &page) {
    page.Memo(id::Memo, 8, 8, 553, 209);
    page.Check(id::HexCheck, 8, 224, 81, 17, L"十六进制", false);
    page.Button(id::SendButton, 112, 220, 75, 22, L"发送");
    page.Button(id::LoadBitmapButton, 392, 220, 75, 22, L"加载位图");
    page.Button(id::PrintBitmapButton, 481, 220, 75, 22, L"打印位图");
    CreateWindowExW(0, kPictureClass, L"", WS_CHILD | WS_VISIBLE, 8, 248, 553, 353, page.parent(),
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id::Picture)), GetModuleHandleW(nullptr), nullptr);
}

void ReceiptPage::OnCommand(int id, int code) {
    // Edit controls also send WM_COMMAND while the user types, so other codes are dropped here.
    if (code != BN_CLICKED) return;
    switch (id) {
    case id::SendButton: return Send();
    case id::LoadBitmapButton: return ChooseBitmap();
    case id::PrintBitmapButton: return PrintBitmap();
    }
}

void ReceiptPage::Send() {
    const std::string memo = ToAnsi(TextOf(Item(id::Memo)));
    if (IsChecked(Item(id::HexCheck))) {
        // The whole memo is converted before anything is written; one that does not parse sends
        // nothing.
        const auto bytes = HexToBytes(memo);
        if (!bytes) {
            ShowNotice(Owner(), L"字符窗口数据不是有效的十六进制值！");
            return;
        }
        static const std::uint8_t kNothing = 0;  // a valid pointer for a zero-byte write
        // An empty vector's data() may be null, so a zero-byte write gets the address of kNothing
        // instead.
        const void *data = bytes->empty() ? &kNothing : static_cast<const void *>(bytes->data());
        ShowResult(Owner(), uniWrite(session_.printer(), data, static_cast<int>(bytes->size())));
        return;
    }
    const std::string payload = TextModePayload(memo);
    ShowResult(Owner(), uniWrite(session_.printer(), payload.data(), static_cast<int>(payload.size())));
}

void ReceiptPage::ChooseBitmap() {
    const auto chosen = session_.openDialog.Choose(Owner());
    if (!chosen) return;
    // The path counts as chosen even when the picture cannot be shown.
    bitmapPath_ = *chosen;
    if (!ShowPicture(Item(id::Picture), bitmapPath_)) ShowError(Owner(), L"Bitmap image is not valid.");
}

void ReceiptPage::PrintBitmap() {
    // The call is made even before a bitmap was chosen, with an empty path; its result is shown
    // either way.
    ShowResult(Owner(), uniPrintImg1d76(session_.printer(), PathToAnsi(bitmapPath_).c_str(), 0));
}

}  // namespace orvandel
