// "更多功能": the printers the library finds, opened with one click (serial
// ports with the line settings chosen here), the printer's status decoded
// into ticks, the cut and the drawer, a picture file printed with a chosen
// width, tone method and band height after a preview of its dots, and
// UTF-8 text printed in a chosen code page.  Results go to the status line
// as the number and its meaning.
//
// The preview is the library's own output: the same picture call is made
// on a connection to a loopback listener of this program, and the raster
// commands it receives are decoded into the dots shown.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <vector>

#include <commctrl.h>

#include "control_ids.h"
#include "library_output.h"
#include "orvandel.h"
#include "velmora.h"

namespace orvandel {
namespace {

// Runs the tools page: it lists and opens printers, reads their status, and prints pictures and
// text through the session's connection. Button clicks arrive in OnCommand, and printing actions
// pass their result through Finish, which may end a queue job before Say writes the status line.
// The preview takes another path: CaptureOutput records what the library sends over a loopback
// socket, the decoded dots go into preview_, and DotsProc paints them from there. The list box and
// listed_ must stay in the same order, since a row number is used as the index.
const wchar_t kDotsClass[] = L"OrvandelDots";

// The status flags in the order of their bits (VELMORA_STATUS_PAPER_OUT is
// bit 0), as the ticks show them.
const wchar_t *const kFlagNames[] = {L"缺纸",       L"纸将尽",   L"上盖打开",   L"钱箱打开", L"脱机",
                                     L"切刀错误",   L"严重错误", L"可恢复错误", L"错误停机", L"等待联机",
                                     L"按下进纸键", L"正在进纸", L"打印头打开", L"卡纸",     L"碳带用完",
                                     L"暂停",       L"正在打印", L"其他错误"};
// Sets both how many ticks are created and how many status bits are shown, so a name's place in
// the table must match its bit.
constexpr int kFlagCount = sizeof(kFlagNames) / sizeof(kFlagNames[0]);

// The leading number of a list item such as "936 GBK" or "9600".
int LeadingNumber(const std::wstring &item) { return _wtoi(item.c_str()); }

// ---------------------------------------------------------------- preview

struct Reader {
    // The accepted end of the loopback connection. ReadAll only reads from it; CaptureOutput
    // closes it.
    SOCKET peer;
    // Filled by the reader thread and taken by CaptureOutput only after that thread has ended, so
    // it needs no lock.
    std::vector<std::uint8_t> bytes;
};

// Collects data until recv returns zero, when the other end has closed, or a negative value on an
// error. One recv may hold any part of the stream, so the chunks are simply joined.
DWORD WINAPI ReadAll(void *param) {
    auto *reader = static_cast<Reader *>(param);
    char chunk[16384];
    int got;
    while ((got = recv(reader->peer, chunk, sizeof chunk, 0)) > 0)
        reader->bytes.insert(reader->bytes.end(), chunk, chunk + got);
    return 0;
}

// Runs `print` on a fresh connection to a loopback listener and returns
// what the library sent through it; `result` gets print's result (or the
// connection's error).
template <typename Print>
std::vector<std::uint8_t> CaptureOutput(Print print, int *result) {
    *result = VELMORA_ERR_NOT_CONNECTED;
    // An early failure from here on returns no bytes and leaves the not-connected error in result.
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return {};
    std::vector<std::uint8_t> bytes;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port stays zero, which lets the system pick a free one; getsockname below writes the
    // chosen port back into this address for the connect call.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener != INVALID_SOCKET && bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
        uniInitNetSev();
        // The system completes a TCP connection from the listen queue before accept is called, so
        // this one thread can connect first and accept afterwards.
        const int h = uniConnectNetPortByIp("127.0.0.1", ntohs(address.sin_port), 0);
        *result = h;
        if (h >= 0) {
            Reader reader{accept(listener, nullptr, nullptr), {}};
            // The reader has to run while print is sending. Without it, a picture larger than the
            // socket buffers could leave the sending side waiting for room.
            HANDLE thread =
                reader.peer == INVALID_SOCKET ? nullptr : CreateThread(nullptr, 0, ReadAll, &reader, 0, nullptr);
            *result = print(h);
            // Closing the library's end is what ends ReadAll's loop, so it must come before the
            // wait.
            uniClose(h);
            if (thread) {
                // The thread uses reader, which lives on this stack frame, so the block may not be
                // left, nor the bytes moved out, before it has finished.
                WaitForSingleObject(thread, INFINITE);
                CloseHandle(thread);
            }
            if (reader.peer != INVALID_SOCKET) closesocket(reader.peer);
            bytes = std::move(reader.bytes);
        }
    }
    if (listener != INVALID_SOCKET) closesocket(listener);
    WSACleanup();
    return bytes;
}

// The dots box: draws the Dots kept in its user data, each dot a square of
// a whole number of pixels (as many as fit), from the top-left corner; a
// picture wider than the box is shrunk to fit.
LRESULT CALLBACK DotsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The pointer leads to the page's own Dots, set in Populate. The box does not own it and only
    // reads it while painting.
    const auto *dots = reinterpret_cast<const Dots *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_ERASEBKGND) return 1;
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT area;
    GetClientRect(hwnd, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    if (dots && dots->width > 0) {
        int w = dots->width, h = dots->height;
        // Integer division finds the largest whole scale that fits both ways. For a 529 by 158
        // area and 100 by 50 dots, 529 / 100 is 5 and 158 / 50 is 3, so the scale is 3 and the
        // image 300 by 150. A picture that does not fit gives 0, raised to 1 here and then shrunk
        // below.
        const int scale = std::max(1, static_cast<int>(std::min(area.right / w, area.bottom / h)));
        w *= scale;
        h *= scale;
        if (w > area.right || h > area.bottom) {  // too large: shrink, keeping the proportions
            // The tighter direction decides. With 576 by 400 dots in a 529 by 158 area the ratios
            // are about 0.918 and 0.395, so 0.395 is used and the width becomes 227.
            const double fit = std::min(static_cast<double>(area.right) / dots->width,
                                        static_cast<double>(area.bottom) / dots->height);
            w = std::max(1, static_cast<int>(dots->width * fit));
            h = std::max(1, static_cast<int>(dots->height * fit));
        }
        // BITMAPINFO itself has room for one colour only, while a 1-bit image needs two, so the
        // header and both entries are laid out here.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = dots->width;
        info.header.biHeight = -dots->height;  // top row first
        info.header.biPlanes = 1;
        info.header.biBitCount = 1;
        info.colours[0] = {255, 255, 255, 0};  // a clear bit is paper
        info.colours[1] = {0, 0, 0, 0};        // a set bit a black dot
        // Rows in Dots are packed to whole bytes, but a DIB row must start on a 4-byte boundary. A
        // width of 104 gives 13 bytes a row and a stride of 16.
        const int rowBytes = dots->width / 8, stride = (rowBytes + 3) & ~3;
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * dots->height);
        // Copies row by row because the two strides may differ; the padding bytes keep their
        // initial zero.
        for (int y = 0; y < dots->height; ++y)
            std::copy_n(dots->rows.begin() + static_cast<std::ptrdiff_t>(y) * rowBytes, rowBytes,
                        rows.begin() + static_cast<std::ptrdiff_t>(y) * stride);
        // Lines lost in shrinking are dropped rather than combined with their neighbours.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, 0, 0, w, h, 0, 0, dots->width, dots->height, rows.data(),
                      reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

}  // namespace

// The first conversion only measures and the second writes. The length is passed explicitly, so no
// terminator is counted in the result. If the measuring call fails, an empty string comes back.
std::wstring Widen(const std::string &text, UINT codePage) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The reverse of Widen for UTF-8, with the same measuring call and the same empty result on
// failure.
std::string Utf8Of(const std::wstring &text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The words are taken as UTF-8. For a negative result the library's message is copied into the
// text first and then given back through uniFreeError; when there is no message, the number and
// words stand alone.
std::wstring Described(int result, const std::string &words) {
    std::wstring text = std::to_wstring(result) + L" \u2014 " + Widen(words, CP_UTF8);
    if (result < 0) {
        if (char *message = GetError(result)) {
            text += L": " + Widen(message, 936);  // the library's messages are GBK text
            uniFreeError(message);
        }
    }
    return text;
}

// Ends a job only after a print that returned 1, and only while the session's printer is still the
// queue opened from the list. The handle comparison matters because the connection can be replaced
// elsewhere without queueHandle being reset.
int EndQueueJob(Session &session, int result) {
    if (result != 1 || session.queueHandle < 0 || session.printer() != session.queueHandle) return result;
    return uniEndPrintJob(session.queueHandle);
}

// No background brush is needed, since DotsProc fills the whole client area itself.
void RegisterDotsClass(HINSTANCE instance) { RegisterWindowClass(instance, DotsProc, kDotsClass, nullptr); }

// The filter is pairs of a description and its patterns, each ended by a null. The literal's own
// terminator supplies the second null that closes the list.
ToolsPage::ToolsPage(Session &session, const Fonts &fonts)
    : Page(session, fonts), pictureDialog_(L"图片文件\0*.png;*.jpg;*.jpeg;*.gif;*.bmp\0所有文件\0*.*\0") {}

void ToolsPage::Populate(const Layout &page) {
    // The fixed labels take consecutive ids from here, one for each label++.
    int label = id::FirstToolsLabel;
    const Layout printers = page.Group(id::PrintersGroup, 8, 4, 553, 146, L"打印机");
    // This window is a child of the page, not of the group, so its position adds the group's
    // corner to the offset inside it. LBS_NOTIFY is needed for the double-click that OnCommand
    // handles.
    HWND list =
        CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTBOXW, L"",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 8 + 10,
                        4 + 18, 250, 118, page.parent(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id::PrinterList)),
                        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.main), FALSE);
    printers.Button(id::RefreshListButton, 268, 18, 80, 24, L"刷新列表");
    printers.Button(id::OpenListedButton, 268, 48, 80, 24, L"打开所选");
    printers.Label(label++, 360, 21, L"波特率");
    printers.DropDownList(id::BaudRate, 420, 18, 120, 22, {L"9600", L"19200", L"38400", L"57600", L"115200"}, 0);
    printers.Label(label++, 360, 45, L"数据位");
    printers.DropDownList(id::DataBits, 420, 42, 120, 22, {L"8", L"7", L"6", L"5"}, 0);
    printers.Label(label++, 360, 69, L"校验");
    // The order must match kParity in OpenListed, which turns the chosen index into a letter.
    printers.DropDownList(id::Parity, 420, 66, 120, 22, {L"N 无", L"E 偶", L"O 奇", L"M 标记", L"S 空格"}, 0);
    printers.Label(label++, 360, 93, L"停止位");
    printers.DropDownList(id::StopBits, 420, 90, 120, 22, {L"1", L"2"}, 0);
    printers.Label(label++, 360, 117, L"流控");
    printers.DropDownList(id::FlowControl, 420, 114, 120, 22, {L"无", L"XON/XOFF", L"RTS/CTS", L"DTR/DSR"}, 0);

    const Layout status = page.Group(id::StatusGroup, 8, 152, 553, 118, L"打印机状态");
    status.Button(id::ReadStatusButton, 10, 18, 80, 24, L"读取状态");
    status.Button(id::CutButton, 10, 52, 80, 24, L"切纸");
    status.Button(id::DrawerButton, 10, 86, 80, 24, L"开钱箱");
    status.Label(id::StatusBytes, 100, 18, 440, 17, L"实时状态 -- -- -- --   标签状态 --");
    for (int i = 0; i < kFlagCount; ++i) {
        // Five ticks to a row: flag 7 is in column 2 of row 1, at x = 100 + 2 * 90 = 280 and y =
        // 38 + 19 = 57. The id is FirstFlag plus the bit number, which ReadStatus uses to find the
        // tick again.
        HWND tick =
            status.Check(id::FirstFlag + i, 100 + (i % 5) * 90, 38 + (i / 5) * 19, 90, 17, kFlagNames[i], false);
        // A tick shows what the printer said: clicking it changes nothing.
        SendMessageW(tick, BM_SETSTYLE, BS_CHECKBOX, FALSE);
    }

    const Layout picture = page.Group(id::PictureBoxGroup, 8, 272, 553, 246, L"图片");
    picture.Button(id::OpenPictureButton, 10, 18, 80, 24, L"打开图片");
    picture.Label(id::PictureFile, 98, 22, 445, 17, L"");
    picture.Label(label++, 10, 51, L"宽度(点)");
    picture.Edit(id::PictureDots, 66, 47, 46, 22, L"0");
    picture.Label(label++, 120, 51, L"色调");
    picture.DropDownList(id::PictureTone, 150, 48, 120, 22, {L"阈值", L"Floyd-Steinberg", L"Atkinson", L"有序抖动"}, 1);
    picture.Label(label++, 278, 51, L"带高");
    picture.Edit(id::PictureBand, 306, 47, 46, 22, L"24");
    picture.Button(id::PreviewButton, 372, 46, 80, 24, L"预览");
    picture.Button(id::PrintPictureButton, 460, 46, 80, 24, L"打印图片");
    CreateWindowExW(WS_EX_CLIENTEDGE, kDotsClass, L"", WS_CHILD | WS_VISIBLE, 8 + 10, 272 + 76, 533, 162, page.parent(),
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id::PicturePreview)), GetModuleHandleW(nullptr),
                    nullptr);
    // The box keeps the address of preview_, so Preview changes that member in place and the page
    // has to outlive the box's painting.
    SetWindowLongPtrW(Item(id::PicturePreview), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&preview_));

    const Layout text = page.Group(id::TextBoxGroup, 8, 520, 553, 52, L"UTF-8 文字");
    text.Edit(id::Utf8Text, 10, 19, 300, 22, L"Velmora 打印机 12.50元");
    // Each item must begin with its code page number, because PrintText reads it from the item's
    // text.
    text.DropDownList(id::CodePage, 318, 20, 130, 22,
                      {L"936 GBK", L"950 Big5", L"54936 GB18030", L"437", L"850", L"852", L"858", L"860", L"863",
                       L"865", L"866", L"1252"},
                      0);
    text.Button(id::PrintTextButton, 460, 18, 80, 24, L"打印文字");

    page.Label(id::StatusLine, 8, 580, 553, 20, L"");
    SetWindowLongW(Item(id::StatusLine), GWL_EXSTYLE, WS_EX_STATICEDGE);
    // A changed frame style takes effect only once the frame is recalculated, which
    // SWP_FRAMECHANGED asks for; the other flags keep position, size and order.
    SetWindowPos(Item(id::StatusLine), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // Comes last because it fills the list and writes to the status line, which must both exist by
    // then.
    RefreshList();
}

void ToolsPage::OnCommand(int id, int code) {
    // Tested before the filter below, which lets through only BN_CLICKED and would drop a
    // double-click.
    if (id == id::PrinterList && code == LBN_DBLCLK) return OpenListed();
    if (code != BN_CLICKED) return;
    switch (id) {
    case id::RefreshListButton: return RefreshList();
    case id::OpenListedButton: return OpenListed();
    case id::ReadStatusButton: return ReadStatus();
    case id::CutButton: return Finish(L"切纸", CutPaper(session_.printer(), 0, 0));
    case id::DrawerButton: return Finish(L"开钱箱", OpenCashDrawer(session_.printer(), 0, 25, 250));
    case id::OpenPictureButton: return ChoosePicture();
    case id::PreviewButton: return Preview();
    case id::PrintPictureButton: return PrintPicture();
    case id::PrintTextButton: return PrintText();
    }
}

void ToolsPage::Say(const std::wstring &what, int result, const std::string &words) {
    SetWindowTextW(Item(id::StatusLine), (what + L": " + Described(result, words)).c_str());
}

void ToolsPage::Finish(const std::wstring &what, int result) {
    // A print queue's job goes to the printer when it ends: each click here is one job.
    const int ended = EndQueueJob(session_, result);
    // The two values differ only when a successful print was followed by a job end that returned
    // something other than 1. The line then names the ending of the job as the step that failed.
    if (ended != result) return Say(what + L" (结束作业)", ended, CommandWords(ended));
    Say(what, result, CommandWords(result));
}

void ToolsPage::RefreshList() {
    // Called without a buffer, the function gives the size to allocate; zero or less leaves the
    // text empty and the list is cleared.
    const int size = uniListPrinters(nullptr, 0);
    std::string text;
    if (size > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(size) + 4096);  // room for a list that grew meanwhile
        if (uniListPrinters(buffer.data(), static_cast<int>(buffer.size())) > 0) text = buffer.data();
    }
    // Replaced together with the list box's rows, so an old row can never point into a new list.
    listed_ = ParsePrinterList(text);
    HWND list = Item(id::PrinterList);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const ListedPrinter &p : listed_) {
        std::wstring line;
        if (p.kind == "queue") line = L"队列  " + Widen(p.fields[0], CP_ACP);
        if (p.kind == "usb")
            line = L"USB " + Widen(p.fields[0], CP_ACP) + L"  " + Widen(p.fields[1] + ":" + p.fields[2], CP_ACP);
        if (p.kind == "serial") line = L"串口  " + Widen(p.fields[0], CP_ACP);
        if (p.kind == "parallel") line = L"并口  " + Widen(p.fields[0], CP_ACP);
        // One row is added for each record, even if its kind matched none of the above and the
        // line is blank; skipping one would shift the later rows against listed_.
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    if (!listed_.empty()) SendMessageW(list, LB_SETCURSEL, 0, 0);
    SetWindowTextW(Item(id::StatusLine), (L"列表: " + std::to_wstring(listed_.size()) + L" 台打印机").c_str());
}

void ToolsPage::OpenListed() {
    const int index = static_cast<int>(SendMessageW(Item(id::PrinterList), LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives -1 when no row is chosen, and then nothing is opened.
    if (index < 0 || index >= static_cast<int>(listed_.size())) return;
    const ListedPrinter p = listed_[static_cast<std::size_t>(index)];
    const std::string &name = p.fields[0];
    std::wstring what = L"打开 " + Widen(name, CP_ACP);
    // Cleared before any open, so that a printer of another kind is never taken for a queue whose
    // job must be ended.
    session_.queueHandle = -1;
    if (p.kind == "queue") {
        session_.connection.Replace([&] { return uniOpenPrinterQueue(name.c_str()); });
        // Only this branch records the handle; a negative one is ignored by EndQueueJob.
        session_.queueHandle = session_.printer();
    } else if (p.kind == "usb") {
        what = L"打开 USB " + Widen(name, CP_ACP);
        session_.connection.Replace([&] { return uniOpenUsbEx(std::stoi(name)); });
    } else if (p.kind == "serial") {
        static const int kParity[] = {'N', 'E', 'O', 'M', 'S'};
        // With no choice the index is -1, which max turns into 0 and so into 'N'.
        const int parity = kParity[std::max(0, ChosenIndex(Item(id::Parity))) % 5];
        const int baud = LeadingNumber(ChosenItem(Item(id::BaudRate)));
        const int dataBits = LeadingNumber(ChosenItem(Item(id::DataBits)));
        const int stopBits = LeadingNumber(ChosenItem(Item(id::StopBits)));
        const int flow = std::max(0, ChosenIndex(Item(id::FlowControl)));  // the items follow VELMORA_FLOW_*
        session_.connection.Replace([&] { return uniOpenComEx(name.c_str(), baud, dataBits, parity, stopBits, flow); });
    } else {
        session_.connection.Replace([&] { return uniOpenLpt(name.c_str()); });
    }
    // As after an open in the connection group: its 打开 button greys out.
    EnableWindow(GetDlgItem(Owner(), id::OpenButton), FALSE);
    Say(what, session_.printer(), OpenWords(session_.printer()));
}

void ToolsPage::ReadStatus() {
    unsigned int all = 0;
    std::wstring bytes = L"实时状态";
    // A failure of 1 means none so far. Later errors do not overwrite the first one, so the status
    // line reports the earliest.
    int answered = 0, failure = 1;
    for (int request = 1; request <= 4; ++request) {
        unsigned char status = 0;
        unsigned int flags = 0;
        const int r = uniReadRealTimeStatus(session_.printer(), request, &status, &flags);
        wchar_t hex[8];
        wsprintfW(hex, L" %02X", status);
        // The byte is formatted either way but shown only after an answer; otherwise dashes stand
        // in its place, so the four positions keep their meaning.
        bytes += r == 1 ? hex : L" --";
        if (r == 1) {
            // Flags from the separate answers are merged, so a tick is set if at least one answer
            // reported it.
            all |= flags;
            ++answered;
        } else if (failure == 1) {
            failure = r;
        }
    }
    unsigned char label = 0;
    unsigned int labelFlags = 0;
    // Asked whatever the real-time requests returned, so a printer that answers only one of the
    // two kinds still gets its ticks.
    const int r = TSPL_ReadStatus(session_.printer(), &label, &labelFlags);
    wchar_t hex[8];
    wsprintfW(hex, L" %02X", label);
    bytes += std::wstring(L"   标签状态") + (r == 1 ? hex : L" --");
    if (r == 1) all |= labelFlags;
    SetWindowTextW(Item(id::StatusBytes), bytes.c_str());
    // Bit i drives tick i. A value of 5 has bits 0 and 2 set, which ticks 缺纸 and 上盖打开 and clears
    // the rest. With no answer at all, every tick is cleared.
    for (int i = 0; i < kFlagCount; ++i)
        SendMessageW(Item(id::FirstFlag + i), BM_SETCHECK, (all >> i) & 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    // Counts as answered only when all four requests and the label status succeeded.
    if (answered == 4 && r == 1) return Say(L"读取状态", 1, "answered");
    // A real-time failure is reported ahead of the label's. If failure is still 1 here, the label
    // request is the one that failed, so r is shown.
    Say(L"读取状态", failure != 1 ? failure : r,
        failure != 1 ? CommandWords(failure, "no answer") : CommandWords(r, "no answer"));
}

void ToolsPage::ChoosePicture() {
    const auto chosen = pictureDialog_.Choose(Owner());
    if (!chosen) return;
    picturePath_ = *chosen;
    SetWindowTextW(Item(id::PictureFile), picturePath_.c_str());
    // The preview starts at once with the settings now in the controls; later changes to them show
    // only after the preview button is clicked.
    Preview();
}

bool ToolsPage::PictureSettings(int *width, int *tone, int *band) {
    // When the numbers cannot be read, tone is left alone and both callers stop before making a
    // library call.
    if (!ReadNumbers(hwnd(), {{id::PictureDots, width}, {id::PictureBand, band}})) return false;
    *tone = std::max(0, ChosenIndex(Item(id::PictureTone)));  // the items follow VELMORA_TONE_*
    return true;
}

void ToolsPage::Preview() {
    int width = 0, tone = 0, band = 0;
    if (!PictureSettings(&width, &tone, &band)) return;
    const std::string path = PathToAnsi(picturePath_);
    int result = 0;
    // The same call with the same settings as PrintPicture, only on the loopback handle, so the
    // session's printer receives nothing.
    const auto bytes =
        CaptureOutput([&](int h) { return uniPrintPicture(h, path.c_str(), width, tone, band); }, &result);
    const auto dots = result == 1 ? DecodeRaster(bytes) : std::nullopt;
    // A failed call or undecodable output stores empty Dots, so the box goes blank rather than
    // showing the previous picture.
    preview_ = dots ? *dots : Dots{};
    InvalidateRect(Item(id::PicturePreview), nullptr, FALSE);
    // The library succeeded here but DecodeRaster found no image, so the result is still 1 and the
    // words explain the blank box.
    if (result == 1 && !dots) return Say(L"预览", result, "sent, but no raster image came");
    if (result != 1) return Say(L"预览", result, CommandWords(result));
    SetWindowTextW(Item(id::StatusLine),
                   (L"预览: " + std::to_wstring(preview_.width) + L" x " + std::to_wstring(preview_.height) + L" 点, " +
                    std::to_wstring(bytes.size()) + L" 字节")
                       .c_str());
}

void ToolsPage::PrintPicture() {
    int width = 0, tone = 0, band = 0;
    if (!PictureSettings(&width, &tone, &band)) return;
    Finish(L"打印图片", uniPrintPicture(session_.printer(), PathToAnsi(picturePath_).c_str(), width, tone, band));
}

void ToolsPage::PrintText() {
    // The line feed ends the text, since receipt printers hold a line until one arrives.
    const std::string utf8 = Utf8Of(TextOf(Item(id::Utf8Text))) + "\n";
    const int codePage = LeadingNumber(ChosenItem(Item(id::CodePage)));
    // The length is in UTF-8 bytes, not characters: "12.50元" is 5 + 3 = 8 bytes, and 9 with the
    // line feed.
    Finish(L"打印文字", PrintTextUtf8(session_.printer(), codePage, -1, utf8.c_str(), static_cast<int>(utf8.size())));
}

}  // namespace orvandel
