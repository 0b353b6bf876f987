// Orvandel: the window "TestDemo" through which a user tries Velmora.dll by
// hand.  A connection group opens and closes one printer connection; the
// page control below it holds the receipt page and the label page.  Every
// library call runs synchronously in a click handler and its int result is
// shown in the result box.
#include <windows.h>
#include <commctrl.h>

#include "control_ids.h"
#include "orvandel.h"
#include "velmora.h"

namespace orvandel {
namespace {

const wchar_t kMainClass[] = L"OrvandelMain";
// Populate places the tab control at 8,88 with size 577 x 641, so it ends at 585,729 and fits with
// a small margin. Enlarging it means raising these two values as well.
constexpr int kClientWidth = 590;  // at 96 pixels per inch
constexpr int kClientHeight = 737;
// Must equal the number of captions in Populate and of windows in ShowPage. Both loops index their
// arrays up to this count, and both arrays must list the pages in the same order.
constexpr int kPageCount = 4;

// Owns the one Session that all pages share, so a connection opened in the top group is the
// printer used by each page. Windows messages reach the object through the pointer that Proc
// stores with the window, so the object must stay at its address for as long as the window exists.
class MainWindow {
public:
    explicit MainWindow(HINSTANCE instance) : instance_(instance) {}
    bool Create(int show);
    int Run();

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void Populate();
    void ShowPage(int index);
    void OpenChosenPort();
    void OpenNetworkPort();
    void CloseConnection();
    void ReportOpen();
    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    HWND tabs_ = nullptr;
    // The fonts and the session stand before the pages, which are constructed with references to
    // them. Members are destroyed in reverse order, so the pages go first.
    Fonts fonts_;
    Session session_;
    ReceiptPage receipt_{session_, fonts_};
    LabelPage label_{session_, fonts_};
    ToolsPage tools_{session_, fonts_};
    MarkupPage markup_{session_, fonts_};
    // Set once uniInitNetSev returns something other than 0. After a 0 it stays false, and the
    // next network opening tries again.
    bool networkStarted_ = false;
};

// Populate runs inside CreateWindowExW, through WM_CREATE, so the page classes must be registered
// before that call. False means that the class or the window could not be made.
bool MainWindow::Create(int show) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance_;
    wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kMainClass;
    if (!RegisterClassExW(&wc)) return false;
    RegisterPageClasses(instance_);

    // A single fixed border, system menu and minimise box; no maximise box.
    // No WS_CLIPCHILDREN: the group box draws no background of its own, so
    // the window paints the face colour behind it.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The call grows the client area to the outer window and moves left and top below zero, hence
    // the differences. With borders of 3 pixels, left is -3 and right 593, so the width is 596.
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kMainClass, L"TestDemo", style, x, y, width, height, nullptr, nullptr,
                            instance_, this);
    if (!hwnd_) return false;
    ShowWindow(hwnd_, show);
    UpdateWindow(hwnd_);
    return true;
}

// GetMessageW gives 0 for WM_QUIT and -1 for an error, and "> 0" ends the loop on both. The
// Ctrl+Tab test has to come before IsDialogMessageW, which would use the Tab key to move the
// focus.
int MainWindow::Run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Ctrl+Tab and Ctrl+Shift+Tab turn the pages.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
            const int count = TabCtrl_GetItemCount(tabs_);
            // Going back is a step of count - 1, which avoids a negative remainder: with four
            // pages, (0 + 3) % 4 goes from the first to the last.
            const int step = GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1;
            TabCtrl_SetCurSel(tabs_, (TabCtrl_GetCurSel(tabs_) + step) % count);
            // TabCtrl_SetCurSel sends no TCN_SELCHANGE, so the page must be switched here.
            ShowPage(TabCtrl_GetCurSel(tabs_));
            continue;
        }
        // A message it reports as handled has already been dispatched and must not be dispatched
        // again.
        if (IsDialogMessageW(hwnd_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK MainWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the pointer given to CreateWindowExW. hwnd_ is set here because Populate
    // needs it during WM_CREATE, before CreateWindowExW has returned.
    if (msg == WM_NCCREATE) {
        auto *self = static_cast<MainWindow *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto *self = reinterpret_cast<MainWindow *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (HandleOwnerDraw(msg, lParam, &result) || HandleControlColours(msg, wParam, lParam, &result)) return result;
    if (HandleNextControl(hwnd, msg, wParam, lParam)) return 0;
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when no object is stored
    // yet.
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->Handle(msg, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: Populate(); return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            switch (LOWORD(wParam)) {
            case id::OpenButton: OpenChosenPort(); return 0;
            case id::OpenNetButton: OpenNetworkPort(); return 0;
            case id::CloseButton: CloseConnection(); return 0;
            }
        }
        break;
    case WM_NOTIFY: {
        const auto *header = reinterpret_cast<const NMHDR *>(lParam);
        // By the time of this notification the selection has already changed, so the current
        // selection is the new page.
        if (header->hwndFrom == tabs_ && header->code == TCN_SELCHANGE) {
            ShowPage(TabCtrl_GetCurSel(tabs_));
            return 0;
        }
        break;
    }
    case WM_DESTROY:
        // A connection still open is left to the system, which closes it with the process.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

void MainWindow::Populate() {
    const Layout client(hwnd_, fonts_.main);
    const Layout group = client.Group(id::ConnectionGroup, 8, 0, 577, 81, L"设备连接");
    group.Label(id::PortLabel, 32, 21, 24, 17, L"端口");
    group.Label(id::NetLabel, 322, 20, 24, 17, L"网口");
    // OpenChosenPort passes the item's index to PortKindOfItem, so the order here must match that
    // function. Index 8 preselects "USB".
    group.DropDownList(id::PortCombo, 29, 42, 92, 22,
                       {L"LPT1", L"LPT2", L"LPT3", L"COM1", L"COM2", L"COM3", L"COM4", L"COM5", L"USB"}, 8);
    group.Button(id::OpenButton, 152, 40, 67, 25, L"打开");
    group.Button(id::CloseButton, 224, 40, 67, 25, L"关闭");
    group.Edit(id::NetAddress, 320, 40, 113, 25, L"192.168.1.100");
    group.Button(id::OpenNetButton, 448, 40, 67, 25, L"打开网口");

    tabs_ = CreateWindowExW(WS_EX_CONTROLPARENT, WC_TABCONTROLW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 8, 88, 577, 641,
                            hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id::Pages)), instance_, nullptr);
    SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.main), FALSE);
    const wchar_t *captions[] = {L"EOS/POS", L"TSPL", L"更多功能", L"标记"};
    for (int i = 0; i < kPageCount; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // The structure wants a non-const pointer, but inserting an item only reads the text.
        item.pszText = const_cast<wchar_t *>(captions[i]);
        TabCtrl_InsertItem(tabs_, i, &item);
    }
    RECT area{0, 0, 577, 641};
    // Reduces the control's rectangle to the area below the tabs. It starts at 0,0 because the
    // pages are children of the tab control, and it is computed after the font and the tabs are
    // set, as both affect the height of the tab row.
    TabCtrl_AdjustRect(tabs_, FALSE, &area);
    receipt_.Create(tabs_, area, id::ReceiptPage);
    label_.Create(tabs_, area, id::LabelPage);
    tools_.Create(tabs_, area, id::ToolsPage);
    markup_.Create(tabs_, area, id::MarkupPage);
    ShowPage(0);
}

// Hides the other pages before showing the chosen one. An index outside the range, such as -1 for
// no selection, leaves them all hidden.
void MainWindow::ShowPage(int index) {
    HWND pages[] = {receipt_.hwnd(), label_.hwnd(), tools_.hwnd(), markup_.hwnd()};
    HWND focus = GetFocus();
    for (int i = 0; i < kPageCount; ++i) {
        if (i == index) continue;
        // Focus must not stay on a control that disappears with its page.
        if (focus && IsChild(pages[i], focus)) SetFocus(tabs_);
        ShowWindow(pages[i], SW_HIDE);
    }
    if (index >= 0 && index < kPageCount) ShowWindow(pages[index], SW_SHOW);
}

// Parallel and serial ports are opened by the item's text, such as "COM3", while USB needs no
// name. With nothing chosen the connection is left as it is, and ReportOpen still shows the
// session's current value.
void MainWindow::OpenChosenPort() {
    HWND ports = Item(id::PortCombo);
    const std::string name = ToAnsi(ChosenItem(ports));
    switch (PortKindOfItem(ChosenIndex(ports))) {
    case PortKind::Parallel: session_.connection.Replace([&] { return uniOpenLpt(name.c_str()); }); break;
    case PortKind::Serial:
        session_.connection.Replace([&] { return uniOpenComA(name.c_str(), kSerialBaudRate); });
        break;
    case PortKind::Usb: session_.connection.Replace([] { return uniOpenUsb(); }); break;
    case PortKind::None:  // no item chosen: nothing to open
        break;
    }
    ReportOpen();
}

void MainWindow::OpenNetworkPort() {
    const std::string address = ToAnsi(TextOf(Item(id::NetAddress)));
    session_.connection.Replace([&] {
        // The network start must precede the connection. Its failure does not end the opening: the
        // connection is tried anyway, and its result is the one reported.
        if (!networkStarted_) networkStarted_ = uniInitNetSev() != 0;
        return uniConnectNetPortByIp(address.c_str(), kNetworkPrinterPort, 0);
    });
    ReportOpen();
}

void MainWindow::ReportOpen() {
    // The keyboard focus must not stay on the button that goes grey.
    if (GetFocus() == Item(id::OpenButton)) SetFocus(Item(id::CloseButton));
    EnableWindow(Item(id::OpenButton), FALSE);
    // The session's printer value serves as the result: a handle or an error code. The open button
    // is grey in either case until CloseConnection enables it again.
    ShowResult(hwnd_, session_.printer());
}

void MainWindow::CloseConnection() {
    session_.connection.Release();
    EnableWindow(Item(id::OpenButton), TRUE);
}

}  // namespace

// Gives the connection its way to close a handle; what uniClose returns is dropped.
Session::Session() : connection([](int handle) { uniClose(handle); }) {}

}  // namespace orvandel

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // Registers the tab control's class, without which Populate could not create it.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    // A local of wWinMain, so it outlives the message loop that uses it. If Create fails, the
    // process ends with exit code 1 and no message.
    orvandel::MainWindow window(instance);
    if (!window.Create(show)) return 1;
    return window.Run();
}
