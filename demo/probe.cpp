// orvandel_probe: a test helper that reads the demonstration program's
// window from outside, as an end-to-end test under Wine needs it: where its
// controls are on the screen, what they show, and what a dialog or message
// box says.  Output is UTF-8, one record a line, fields separated by blanks
// with the text last; backslash, CR, LF and tab in texts are escaped.
//
//   orvandel_probe layout [TIMEOUT_MS]   the main window, the control with the
//                                        keyboard focus and every control
//   orvandel_probe dialog [TIMEOUT_MS]   the first dialog box shown (message box,
//                                        file dialog), then waits until it is gone
//   orvandel_probe close  [TIMEOUT_MS]   asks the main window to close, waits for it
//   orvandel_probe clipboard TEXT        puts TEXT on the clipboard of the program's
//                                        desktop (Wine's own clipboard, whatever
//                                        the X server's selection holds)
//   orvandel_probe queue NAME PORT FILE  adds the print queue NAME (datatype RAW) on
//                                        PORT, whose jobs the spooler appends to FILE
//   orvandel_probe unqueue NAME PORT     removes the queue and the port's setting
//
// A list box's items follow it: "item ID INDEX X Y W H TEXT".
//
// Exit status: 0 done, 2 usage, 3 nothing found in time.
#include <windows.h>
#include <commctrl.h>

#include <winspool.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const wchar_t kMainClass[] = L"OrvandelMain";
const wchar_t kMainTitle[] = L"TestDemo";
constexpr DWORD kPollMs = 50;

std::string Utf8(const std::wstring &text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string Escaped(const std::wstring &text) {
    std::string out;
    for (char c : Utf8(text)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = {};
    GetClassNameW(hwnd, name, 256);
    return name;
}

std::wstring TextOf(HWND hwnd) {
    // WM_GETTEXT reaches into the other process; the system copies the text back.
    const LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

void Print(const std::string &line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Rect(const RECT &r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
           std::to_string(r.bottom - r.top);
}

// A message whose answer the target writes into memory: the memory is lent
// from the target's own address space.
template <typename T>
bool AskRemote(HWND hwnd, UINT msg, WPARAM wParam, T *out) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return false;
    bool ok = false;
    if (void *remote = VirtualAllocEx(process, nullptr, sizeof(T), MEM_COMMIT, PAGE_READWRITE)) {
        if (WriteProcessMemory(process, remote, out, sizeof(T), nullptr) &&
            SendMessageW(hwnd, msg, wParam, reinterpret_cast<LPARAM>(remote)) &&
            ReadProcessMemory(process, remote, out, sizeof(T), nullptr))
            ok = true;
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return ok;
}

// "control ID X Y W H VISIBLE ENABLED STATE CLASS TEXT": STATE is the check
// state of a button, the chosen item of a list or tab control, else -1.
void PrintControl(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    const std::wstring cls = ClassOf(hwnd);
    LRESULT state = -1;
    if (cls == WC_BUTTONW) {
        const LONG type = GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK;
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) state = SendMessageW(hwnd, BM_GETCHECK, 0, 0);
    } else if (cls == WC_COMBOBOXW) {
        state = SendMessageW(hwnd, CB_GETCURSEL, 0, 0);
    } else if (cls == WC_TABCONTROLW) {
        state = SendMessageW(hwnd, TCM_GETCURSEL, 0, 0);
    } else if (cls == WC_LISTBOXW) {
        state = SendMessageW(hwnd, LB_GETCURSEL, 0, 0);
    }
    Print("control " + std::to_string(GetDlgCtrlID(hwnd)) + " " + Rect(r) + " " +
          (IsWindowVisible(hwnd) ? "1 " : "0 ") + (IsWindowEnabled(hwnd) ? "1 " : "0 ") + std::to_string(state) + " " +
          Escaped(cls) + " " + Escaped(TextOf(hwnd)));
    if (cls == WC_TABCONTROLW) {
        const int count = static_cast<int>(SendMessageW(hwnd, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            RECT item{};
            if (!AskRemote(hwnd, TCM_GETITEMRECT, i, &item)) continue;
            MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT *>(&item), 2);
            Print("tab " + std::to_string(i) + " " + Rect(item));
        }
    }
    if (cls == WC_LISTBOXW) {
        // The system carries the list box's own messages across processes:
        // their answers land in this process's memory.
        const int count = static_cast<int>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            RECT item{};
            SendMessageW(hwnd, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
            MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT *>(&item), 2);
            const LRESULT length = SendMessageW(hwnd, LB_GETTEXTLEN, i, 0);
            std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
            const LRESULT copied = SendMessageW(hwnd, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
            Print("item " + std::to_string(GetDlgCtrlID(hwnd)) + " " + std::to_string(i) + " " + Rect(item) + " " +
                  Escaped(text));
        }
    }
}

BOOL CALLBACK PrintEach(HWND hwnd, LPARAM) {
    PrintControl(hwnd);
    return TRUE;
}

void PrintChildren(HWND parent) { EnumChildWindows(parent, PrintEach, 0); }

struct Search {
    const wchar_t *cls;
    const wchar_t *title;  // nullptr: any
    HWND found;
};

BOOL CALLBACK Match(HWND hwnd, LPARAM param) {
    auto *s = reinterpret_cast<Search *>(param);
    if (!IsWindowVisible(hwnd) || ClassOf(hwnd) != s->cls) return TRUE;
    if (s->title && TextOf(hwnd) != s->title) return TRUE;
    s->found = hwnd;
    return FALSE;
}

HWND FindVisibleTopLevel(const wchar_t *cls, const wchar_t *title) {
    Search search{cls, title, nullptr};
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

template <typename Find>
HWND WaitFor(Find find, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND hwnd = find()) return hwnd;
        if (GetTickCount() - start >= timeoutMs) return nullptr;
        Sleep(kPollMs);
    }
}

bool WaitGone(HWND hwnd, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(hwnd) && IsWindowVisible(hwnd)) {
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(kPollMs);
    }
    return true;
}

HWND MainWindow(DWORD timeoutMs) {
    return WaitFor([] { return FindVisibleTopLevel(kMainClass, kMainTitle); }, timeoutMs);
}

int Layout(DWORD timeoutMs) {
    HWND main = MainWindow(timeoutMs);
    if (!main) return 3;
    RECT window, client;
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT *>(&client), 2);
    Print("window " + Rect(client) + " " + Rect(window) + " " + Escaped(TextOf(main)));
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    if (GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &thread) && thread.hwndFocus)
        Print("focus " + std::to_string(GetDlgCtrlID(thread.hwndFocus)));
    PrintChildren(main);
    Print("end");
    return 0;
}

int Dialog(DWORD timeoutMs) {
    HWND box = WaitFor([] { return FindVisibleTopLevel(L"#32770", nullptr); }, timeoutMs);
    if (!box) return 3;
    RECT r;
    GetWindowRect(box, &r);
    Print("dialog " + Rect(r) + " " + Escaped(TextOf(box)));
    PrintChildren(box);
    Print("end");
    if (!WaitGone(box, timeoutMs)) return 3;
    Print("gone");
    return 0;
}

int Close(DWORD timeoutMs) {
    HWND main = MainWindow(timeoutMs);
    if (!main) return 3;
    PostMessageW(main, WM_CLOSE, 0, 0);
    return WaitGone(main, timeoutMs) ? 0 : 3;
}

int Clipboard(const std::wstring &text) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
            bool ok = false;
            if (block) {
                std::memcpy(GlobalLock(block), text.c_str(), bytes);
                GlobalUnlock(block);
                ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
                if (!ok) GlobalFree(block);
            }
            CloseClipboard();
            return ok ? 0 : 3;
        }
        Sleep(kPollMs);
    }
    return 3;
}

const char kSpoolerKey[] = "Software\\Wine\\Printing\\Spooler";

void RemoveQueue(const std::string &name) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(const_cast<char *>(name.c_str()), &printer, &all)) {
        DeletePrinter(printer);
        ClosePrinter(printer);
    }
}

std::string Narrow(const wchar_t *text) {
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);  // names and paths of the test: ASCII
    return out;
}

int AddQueue(const std::string &name, const std::string &port, const std::string &file) {
    const std::string command = "|cat >>" + file;
    if (RegSetKeyValueA(HKEY_CURRENT_USER, kSpoolerKey, port.c_str(), REG_SZ, command.c_str(),
                        static_cast<DWORD>(command.size() + 1)) != ERROR_SUCCESS)
        return 3;
    char driverName[] = "Velmora Raw", path[] = "wineps.drv", processor[] = "WinPrint", datatype[] = "RAW";
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = driverName;
    driver.pDriverPath = path;
    driver.pDataFile = path;
    driver.pConfigFile = path;
    AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&driver));  // may be there already
    RemoveQueue(name);
    std::string portName = port;
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char *>(name.c_str());
    info.pPortName = portName.data();
    info.pDriverName = driverName;
    info.pPrintProcessor = processor;
    info.pDatatype = datatype;
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer) return 3;
    ClosePrinter(printer);
    return 0;
}

int Unqueue(const std::string &name, const std::string &port) {
    RemoveQueue(name);
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSpoolerKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, port.c_str());
        RegCloseKey(key);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // lines end in LF alone
    if (argc < 2) {
        std::fputs("usage: orvandel_probe layout|dialog|close [TIMEOUT_MS] | clipboard TEXT\n", stderr);
        return 2;
    }
    const std::wstring command = argv[1];
    const DWORD timeoutMs = argc > 2 ? static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) : 10000;
    if (command == L"layout") return Layout(timeoutMs);
    if (command == L"dialog") return Dialog(timeoutMs);
    if (command == L"close") return Close(timeoutMs);
    if (command == L"clipboard" && argc > 2) return Clipboard(argv[2]);
    if (command == L"queue" && argc > 4) return AddQueue(Narrow(argv[2]), Narrow(argv[3]), Narrow(argv[4]));
    if (command == L"unqueue" && argc > 3) return Unqueue(Narrow(argv[2]), Narrow(argv[3]));
    std::fputs("unknown command\n", stderr);
    return 2;
}
