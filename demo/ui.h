// Small Win32 helpers shared by the window and its pages: building the
// controls at fixed pixel positions, reading their text, converting it to
// the 8-bit strings the library takes, and the program's message boxes.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace orvandel {

// Fonts of the window: "Comic Sans MS" for everything, "宋体" for one button.
struct Fonts {
    HFONT main = nullptr;
    HFONT song = nullptr;
    Fonts();
    ~Fonts();
    Fonts(const Fonts &) = delete;
    Fonts &operator=(const Fonts &) = delete;
};

// Places controls inside `parent` at positions given relative to an origin,
// so a group's fields can be written down with the group's own coordinates.
class Layout {
public:
    Layout(HWND parent, HFONT font, int originX = 0, int originY = 0)
        : parent_(parent), font_(font), x0_(originX), y0_(originY) {}

    // A group box at x, y (relative to this layout); the returned layout
    // places the group's fields relative to the group's corner.
    Layout Group(int id, int x, int y, int w, int h, const wchar_t *caption) const;

    HWND Label(int id, int x, int y, const wchar_t *text) const;
    HWND Label(int id, int x, int y, int w, int h, const wchar_t *text) const;
    HWND Edit(int id, int x, int y, int w, int h, const wchar_t *text, DWORD extraStyle = 0) const;
    HWND Button(int id, int x, int y, int w, int h, const wchar_t *caption) const;
    HWND Check(int id, int x, int y, int w, int h, const wchar_t *caption, bool checked) const;
    // A drop-down list that cannot be typed into: owner-drawn items of
    // 16 pixels, `selected` chosen at start.  `h` is the closed height.
    HWND DropDownList(int id, int x, int y, int w, int h, std::initializer_list<const wchar_t *> items,
                      int selected) const;
    // A multi-line edit; extraStyle adds styles (WS_HSCROLL | ES_AUTOHSCROLL: no wrapping).
    HWND Memo(int id, int x, int y, int w, int h, DWORD extraStyle = 0) const;

    HWND parent() const { return parent_; }

private:
    HWND Make(const wchar_t *cls, const wchar_t *text, DWORD style, DWORD exStyle, int id, int x, int y, int w,
              int h) const;
    HWND parent_;
    HFONT font_;
    int x0_, y0_;
};

// Owner-drawn drop-down lists: the parent of such a list answers these two
// messages through this function.  Returns true when it handled `msg`.
bool HandleOwnerDraw(UINT msg, LPARAM lParam, LRESULT *result);

// Background colours of the controls on the face-coloured window and pages:
// labels, check boxes and group boxes in the face colour, a read-only edit
// white like any edit.  Returns true when it handled `msg`.
bool HandleControlColours(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);

// Keyboard focus moves asked for by a control (a multi-line edit asks its
// parent with WM_NEXTDLGCTL when Tab is pressed in it): the next or previous
// tab stop of the whole window, as in a dialog box.  Returns true when it
// handled `msg`.
bool HandleNextControl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The window's Unicode text.
std::wstring TextOf(HWND control);
// The text of a drop-down list's chosen item (empty when none is chosen).
std::wstring ChosenItem(HWND list);
int ChosenIndex(HWND list);
bool IsChecked(HWND checkBox);

// Unicode text to an 8-bit string in the system's ANSI code page, the form
// in which the library takes every text.  Characters without an ANSI form
// become the code page's default character, never a look-alike.
std::string ToAnsi(const std::wstring &text);
// A file path for the library: its ANSI form, or when that would lose
// characters, the short (8.3) form of the path, which is plain ANSI.
std::string PathToAnsi(const std::wstring &path);

// A numeric field's value.  When its text is not a whole number the
// conversion error is shown, the field gets the focus and nothing is returned.
std::optional<int> NumberOf(HWND field);
// Reads the numbers of several fields in order, stopping at the first
// field that is not a number (its error shown).  Returns true when all read.
bool ReadNumbers(HWND dialogParent, std::initializer_list<std::pair<int, int *>> fields);

// The result box: the result's decimal text, caption "提示", information
// icon, one OK button, modal to `owner`.
void ShowResult(HWND owner, int result);
void ShowNotice(HWND owner, const wchar_t *text);
void ShowError(HWND owner, const std::wstring &text);

// An open-file dialog, by default the shared one with the filter
// "位图文件|*.BMP" (`filter`: pairs of NUL-ended strings, then a NUL).  It
// remembers the last chosen file.  Returns the chosen file's full path, or
// nothing when the user cancels.
class BitmapDialog {
public:
    explicit BitmapDialog(const wchar_t *filter = L"位图文件\0*.BMP\0") : filter_(filter) {}
    std::optional<std::wstring> Choose(HWND owner);

private:
    const wchar_t *filter_;
    std::wstring lastPath_;
};

}  // namespace orvandel
