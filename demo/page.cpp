// The page windows of the page control and the picture box.
#include "orvandel.h"

#include <cstdlib>

namespace orvandel {
namespace {

// Supplies the windows that pages are built on: one window procedure that turns control
// notifications into virtual calls, and a picture box that stretches a bitmap over itself. Both
// keep their state in the window's user data, a Page pointer in one and an owned HBITMAP in the
// other. The classes must be registered before a page is created, because Create makes a window of
// the page class and then lets the derived page fill it.
const wchar_t kPageClass[] = L"OrvandelPage";

LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT area;
        GetClientRect(hwnd, &area);
        BITMAP info{};
        if (bitmap && GetObjectW(bitmap, sizeof(info), &info)) {
            HDC source = CreateCompatibleDC(dc);
            // The bitmap is taken out of the memory DC again below, because a bitmap still
            // selected into a DC cannot be deleted when the picture is replaced.
            HGDIOBJ old = SelectObject(source, bitmap);
            SetStretchBltMode(dc, COLORONCOLOR);  // the picture's dots, enlarged
            StretchBlt(dc, 0, 0, area.right, area.bottom, source, 0, 0, info.bmWidth, std::abs(info.bmHeight), SRCCOPY);
            SelectObject(source, old);
            DeleteDC(source);
        } else {
            FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // WM_PAINT covers the whole box
    case WM_SIZE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_DESTROY:
        // The box owns its bitmap, so the last one goes with the window.
        if (bitmap) DeleteObject(bitmap);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

const wchar_t kPictureClass[] = L"OrvandelPicture";

bool ShowPicture(HWND box, const std::wstring &path) {
    auto loaded = static_cast<HBITMAP>(
        LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!loaded) return false;
    // The new handle is stored before the old one is deleted, so the box never refers to a dead
    // bitmap.
    auto previous =
        reinterpret_cast<HBITMAP>(SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(loaded)));
    if (previous) DeleteObject(previous);
    InvalidateRect(box, nullptr, FALSE);
    return true;
}

void RegisterWindowClass(HINSTANCE instance, WNDPROC proc, const wchar_t *name, HBRUSH background) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

void RegisterPageClasses(HINSTANCE instance) {
    RegisterWindowClass(instance, Page::Proc, kPageClass, GetSysColorBrush(COLOR_BTNFACE));
    RegisterWindowClass(instance, PictureProc, kPictureClass, nullptr);
    RegisterDotsClass(instance);
}

void Page::Create(HWND tabs, const RECT &area, int id) {
    // Passing this hands the Page to Proc through WM_NCCREATE. The style lacks WS_VISIBLE, so the
    // page stays hidden until it is shown.
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"", WS_CHILD | WS_CLIPSIBLINGS, area.left, area.top,
                            area.right - area.left, area.bottom - area.top, tabs,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    // Runs only now because Item() needs hwnd_, which is set when CreateWindowExW returns.
    Populate(Layout(hwnd_, fonts_.main));
}

LRESULT CALLBACK Page::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto *page = reinterpret_cast<Page *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (HandleOwnerDraw(msg, lParam, &result) || HandleControlColours(msg, wParam, lParam, &result)) return result;
    if (HandleNextControl(hwnd, msg, wParam, lParam)) return 0;
    // A non-zero lParam means a control sent the command; menus and accelerators pass zero and go
    // to the default handling.
    if (msg == WM_COMMAND && page && lParam != 0) {
        page->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace orvandel
