/*
 * Creates the child controls of a Win32 window, answers the messages those controls send to their
 * parent, and moves text between them, the ANSI code page and message boxes. The creation calls of
 * Layout end in Make, which applies origin, id and font. The drop-down lists are owner-drawn, so
 * the parent's window procedure has to pass its messages through HandleOwnerDraw for their text to
 * appear. Numeric input runs from TextOf through ToAnsi and ParseInt in NumberOf, and a failed
 * parse ends in ShowError.
 */
#include "ui.h"

#include <commctrl.h>
#include <commdlg.h>

#include <vector>

#include "conversions.h"

namespace orvandel {
namespace {

constexpr int kItemHeight = 16;  // every drop-down list item, and its closed field
constexpr int kDropDownItems = 8;

HFONT MakeFont(const wchar_t *face, int height) {
    // Height -12 is a 9-point character height at 96 pixels per inch.
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

}  // namespace

Fonts::Fonts() : main(MakeFont(L"Comic Sans MS", -12)), song(MakeFont(L"宋体", -12)) {}

// WM_SETFONT hands a control the font without giving it ownership, so this object has to outlive
// the controls that draw with its handles.
Fonts::~Fonts() {
    DeleteObject(main);
    DeleteObject(song);
}

HWND Layout::Make(const wchar_t *cls, const wchar_t *text, DWORD style, DWORD exStyle, int id, int x, int y, int w,
                  int h) const {
    // For a child window the menu parameter carries the control id, by which ReadNumbers later
    // finds its fields through GetDlgItem.
    HWND hwnd = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x0_ + x, y0_ + y, w, h, parent_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return hwnd;
}

// The box is a sibling of its fields, not their parent, so their messages still reach parent_.
// With origin 5,5 and a group at 10,20, a field at 8,16 lands at 23,41.
Layout Layout::Group(int id, int x, int y, int w, int h, const wchar_t *caption) const {
    Make(WC_BUTTONW, caption, BS_GROUPBOX, 0, id, x, y, w, h);
    return Layout(parent_, font_, x0_ + x, y0_ + y);
}

HWND Layout::Label(int id, int x, int y, const wchar_t *text) const {
    // Sized to its text, as a label that sizes itself.
    HDC dc = GetDC(parent_);
    // The text has to be measured in the font the label will use; the DC's own font would give
    // another size.
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    SelectObject(dc, old);
    ReleaseDC(parent_, dc);
    return Label(id, x, y, size.cx, size.cy, text);
}

HWND Layout::Label(int id, int x, int y, int w, int h, const wchar_t *text) const {
    return Make(WC_STATICW, text, SS_LEFT | SS_NOPREFIX, 0, id, x, y, w, h);
}

HWND Layout::Edit(int id, int x, int y, int w, int h, const wchar_t *text, DWORD extraStyle) const {
    return Make(WC_EDITW, text, WS_TABSTOP | ES_AUTOHSCROLL | extraStyle, WS_EX_CLIENTEDGE, id, x, y, w, h);
}

HWND Layout::Button(int id, int x, int y, int w, int h, const wchar_t *caption) const {
    return Make(WC_BUTTONW, caption, WS_TABSTOP | BS_PUSHBUTTON, 0, id, x, y, w, h);
}

HWND Layout::Check(int id, int x, int y, int w, int h, const wchar_t *caption, bool checked) const {
    HWND box = Make(WC_BUTTONW, caption, WS_TABSTOP | BS_AUTOCHECKBOX, 0, id, x, y, w, h);
    SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    return box;
}

HWND Layout::DropDownList(int id, int x, int y, int w, int h, std::initializer_list<const wchar_t *> items,
                          int selected) const {
    // The height given to the window is the closed field plus the opened list.
    const int shown = static_cast<int>(items.size()) < kDropDownItems ? static_cast<int>(items.size()) : kDropDownItems;
    // With h = 20, three items give 20 + 3 * 16 + 2 = 70 pixels. Twelve items count as eight,
    // giving 150, and the rest are reached by scrolling.
    HWND list =
        Make(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, id,
             x, y, w, h + shown * kItemHeight + 2);
    for (const wchar_t *item : items) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Selecting works only once the items are in. The list is unsorted, so the index follows the
    // order of `items`; -1 leaves nothing chosen.
    SendMessageW(list, CB_SETCURSEL, selected, 0);
    return list;
}

HWND Layout::Memo(int id, int x, int y, int w, int h, DWORD extraStyle) const {
    return Make(WC_EDITW, L"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | extraStyle,
                WS_EX_CLIENTEDGE, id, x, y, w, h);
}

// Writes *result only when it returns true. The measure message is sent while the list is being
// created, so the parent must already route messages here by then.
bool HandleOwnerDraw(UINT msg, LPARAM lParam, LRESULT *result) {
    if (msg == WM_MEASUREITEM) {
        auto *mis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
        if (mis->CtlType != ODT_COMBOBOX) return false;
        mis->itemHeight = kItemHeight;
        *result = TRUE;
        return true;
    }
    if (msg != WM_DRAWITEM) return false;
    auto *dis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
    if (dis->CtlType != ODT_COMBOBOX) return false;
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An itemID of -1 means there is no item to draw, as in a list without a selection; only the
    // background and focus frame are painted.
    if (dis->itemID != static_cast<UINT>(-1)) {
        const LRESULT length = SendMessageW(dis->hwndItem, CB_GETLBTEXTLEN, dis->itemID, 0);
        if (length > 0) {
            // The reported length leaves out the terminating NUL that CB_GETLBTEXT writes, hence
            // one extra character that is trimmed afterwards.
            std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
            SendMessageW(dis->hwndItem, CB_GETLBTEXT, dis->itemID, reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<std::size_t>(length));
            HGDIOBJ oldFont =
                SelectObject(dis->hDC, reinterpret_cast<HFONT>(SendMessageW(dis->hwndItem, WM_GETFONT, 0, 0)));
            SetBkMode(dis->hDC, TRANSPARENT);
            SetTextColor(dis->hDC, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                               : selected ? COLOR_HIGHLIGHTTEXT
                                                          : COLOR_WINDOWTEXT));
            RECT textRect = dis->rcItem;
            textRect.left += 2;
            DrawTextW(dis->hDC, text.c_str(), static_cast<int>(text.size()), &textRect,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
            SelectObject(dis->hDC, oldFont);
        }
    }
    // Drawn last because the frame is made by inverting the pixels already there.
    if ((dis->itemState & ODS_FOCUS) && !(dis->itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dis->hDC, &dis->rcItem);
    *result = TRUE;
    return true;
}

// Read-only and disabled edits also send WM_CTLCOLORSTATIC, so the class name decides between the
// window colour and the face colour. The returned brush belongs to the system and must not be
// deleted.
bool HandleControlColours(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result) {
    if (msg != WM_CTLCOLORSTATIC && msg != WM_CTLCOLORBTN) return false;
    auto dc = reinterpret_cast<HDC>(wParam);
    wchar_t cls[16] = {};
    GetClassNameW(reinterpret_cast<HWND>(lParam), cls, 16);
    const int colour = lstrcmpiW(cls, WC_EDITW) == 0 ? COLOR_WINDOW : COLOR_BTNFACE;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(colour));
    *result = reinterpret_cast<LRESULT>(GetSysColorBrush(colour));
    return true;
}

bool HandleNextControl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_NEXTDLGCTL) return false;
    // A non-zero low word of lParam means wParam is the target's handle; otherwise wParam is a
    // direction, non-zero for the previous stop. The search starts at the root window and enters
    // nested pages only if they carry WS_EX_CONTROLPARENT.
    HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(GetAncestor(hwnd, GA_ROOT), GetFocus(), wParam != 0);
    if (!target) return true;
    SetFocus(target);
    // An edit entered with the keyboard has its whole text selected.
    if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
    return true;
}

std::wstring TextOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, text.data(), length + 1);
    // The length queried first may be larger than the real one, so the count actually copied sets
    // the final size.
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

int ChosenIndex(HWND list) { return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)); }

std::wstring ChosenItem(HWND list) {
    const int index = ChosenIndex(list);
    if (index < 0) return {};
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, index, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool IsChecked(HWND checkBox) { return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

namespace {

// Converts to the ANSI code page; reports whether a character had no form there.
std::string Narrow(const std::wstring &text, bool *lossy) {
    *lossy = false;
    // WideCharToMultiByte fails on a zero length, which would otherwise be reported as lossy.
    if (text.empty()) return {};
    // UTF-8 as the ANSI code page takes no best-fit flag and loses nothing.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL *usedDefaultOut = utf8 ? nullptr : &usedDefault;
    // The first call only measures. Because the length is passed explicitly, the size holds no NUL
    // and the second call fills the string exactly.
    const int size = WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         usedDefaultOut);
    if (size <= 0) {
        *lossy = true;
        return {};
    }
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        usedDefaultOut);
    *lossy = usedDefault != FALSE;
    return narrow;
}

}  // namespace

std::string ToAnsi(const std::wstring &text) {
    bool lossy = false;
    return Narrow(text, &lossy);
}

std::string PathToAnsi(const std::wstring &path) {
    bool lossy = false;
    std::string narrow = Narrow(path, &lossy);
    if (!lossy) return narrow;
    // The size returned here includes the NUL. Zero means failure, for instance when the file does
    // not exist, and the lossy form is returned instead.
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return narrow;
    std::wstring shortPath(size, L'\0');
    const DWORD copied = GetShortPathNameW(path.c_str(), shortPath.data(), size);
    // On success the count excludes the NUL and is below size; a larger one means the path changed
    // between the two calls.
    if (copied == 0 || copied >= size) return narrow;
    shortPath.resize(copied);
    return ToAnsi(shortPath);
}

std::optional<int> NumberOf(HWND field) {
    const std::wstring text = TextOf(field);
    if (auto value = ParseInt(ToAnsi(text))) return *value;
    ShowError(GetAncestor(field, GA_ROOT), L"'" + text + L"' is not a valid integer value");
    // The message box is modal, so focus moves to the field only after the user has closed it.
    SetFocus(field);
    return std::nullopt;
}

// Values are stored as they are read: if the third field fails, the first two outputs are already
// changed and the later ones keep their old values.
bool ReadNumbers(HWND parent, std::initializer_list<std::pair<int, int *>> fields) {
    for (const auto &[id, out] : fields) {
        const auto value = NumberOf(GetDlgItem(parent, id));
        if (!value) return false;
        *out = *value;
    }
    return true;
}

void ShowResult(HWND owner, int result) { ShowNotice(owner, std::to_wstring(result).c_str()); }

void ShowNotice(HWND owner, const wchar_t *text) { MessageBoxW(owner, text, L"提示", MB_OK | MB_ICONINFORMATION); }

void ShowError(HWND owner, const std::wstring &text) {
    MessageBoxW(owner, text.c_str(), L"TestDemo", MB_OK | MB_ICONERROR);
}

std::optional<std::wstring> BitmapDialog::Choose(HWND owner) {
    // Room for any path the system hands back; starts from the last choice.
    std::vector<wchar_t> file(32768, L'\0');
    // Copies at most 32767 characters, so the zero-filled buffer keeps its terminating NUL.
    lastPath_.copy(file.data(), file.size() - 1);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    // Only the pointer is kept from the constructor, so the filter text has to live as long as
    // this object.
    ofn.lpstrFilter = filter_;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Cancelling and a dialog error both end here, leaving lastPath_ as it was.
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    lastPath_ = file.data();
    return lastPath_;
}

}  // namespace orvandel
