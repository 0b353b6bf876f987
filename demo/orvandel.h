// The demonstration program's window: the state it keeps and the pages of
// its page control.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "connection.h"
#include "library_output.h"
#include "ui.h"

namespace orvandel {

// What the program keeps while it runs.
struct Session {
    Session();
    // The connection every library call goes to.
    Connection connection;
    // The open-file dialog that both pages share.
    BitmapDialog openDialog;

    int printer() const { return connection.handle(); }
    // The print queue opened from the printer list, while it is the printer (else -1).
    int queueHandle = -1;
};

// A page of the page control: a plain child window of the tab control that
// holds the page's controls and receives their notifications.
class Page {
public:
    Page(Session &session, const Fonts &fonts) : session_(session), fonts_(fonts) {}
    virtual ~Page() = default;
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;

    // Creates the page inside the tab control's display area `area`.
    void Create(HWND tabs, const RECT &area, int id);
    HWND hwnd() const { return hwnd_; }

protected:
    virtual void Populate(const Layout &layout) = 0;
    virtual void OnCommand(int id, int code) = 0;
    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
    HWND Owner() const { return GetAncestor(hwnd_, GA_ROOT); }

    Session &session_;
    const Fonts &fonts_;

private:
    friend void RegisterPageClasses(HINSTANCE instance);
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};

// "EOS/POS": raw bytes typed as text or hexadecimal, and a bitmap.
class ReceiptPage : public Page {
public:
    using Page::Page;

private:
    void Populate(const Layout &layout) override;
    void OnCommand(int id, int code) override;
    void Send();
    void ChooseBitmap();
    void PrintBitmap();

    std::wstring bitmapPath_;
};

// "TSPL": a label composed one command at a time.
class LabelPage : public Page {
public:
    using Page::Page;

private:
    void Populate(const Layout &layout) override;
    void OnCommand(int id, int code) override;
    void SetPage();
    void SetPrintParameters();
    void DrawLine();
    void DrawRectangle();
    void DrawLabelText();
    void DrawBarcode();
    void DrawQrCode();
    void LoadPicture();
    void DrawPicture();
    void PrintLabel();
};

// "更多功能": the printer list, serial settings, the status panel with the
// cut and the drawer, a picture printed after a preview of its dots, and
// UTF-8 text in a code page.
class ToolsPage : public Page {
public:
    ToolsPage(Session &session, const Fonts &fonts);

private:
    void Populate(const Layout &layout) override;
    void OnCommand(int id, int code) override;
    void RefreshList();
    void OpenListed();
    void ReadStatus();
    void ChoosePicture();
    bool PictureSettings(int *width, int *tone, int *band);
    void Preview();
    void PrintPicture();
    void PrintText();
    // The status line: "what: N — words", with the library's message for an error.
    void Say(const std::wstring &what, int result, const std::string &words);
    // Reports a print's result; on a print queue opened here, ends the job first.
    void Finish(const std::wstring &what, int result);

    BitmapDialog pictureDialog_;
    std::vector<ListedPrinter> listed_;
    std::wstring picturePath_;
    Dots preview_;
};

// "标记": a receipt in the library's markup, composed into a document for a
// look at its bytes (or its first fault) and printed in one write.
class MarkupPage : public Page {
public:
    using Page::Page;

private:
    void Populate(const Layout &layout) override;
    void OnCommand(int id, int code) override;
    void Preview();
    void Print();
    // The chosen command set and paper width.
    int CommandSet() const;
    int PaperDots() const;
    // Shows a result in the status line; a markup fault as the library's message.
    void Say(const std::wstring &what, int result, const std::string &fault);
};

// Text between the library's byte strings and the window's wide ones.
std::wstring Widen(const std::string &text, UINT codePage);
std::string Utf8Of(const std::wstring &text);
// "N — words", and for an error code the library's own message after it.
std::wstring Described(int result, const std::string &words);
// After a print's `result`: when the printer is the print queue opened from
// the list, ends its job (the job goes to the printer when it ends, so each
// click is one job) and returns that result; else returns `result`.
int EndQueueJob(Session &session, int result);

// Registers the window classes of the pages, of the picture box and of the
// dots box of ToolsPage.
void RegisterPageClasses(HINSTANCE instance);
void RegisterDotsClass(HINSTANCE instance);
// Registers a window class of this program: arrow cursor, the given background.
void RegisterWindowClass(HINSTANCE instance, WNDPROC proc, const wchar_t *name, HBRUSH background);

// The picture box: a child window of class kPictureClass that stretches its
// bitmap over its whole area, proportions not kept.  Loads the bitmap file
// `path` into it; on failure the box keeps its picture and false returns.
extern const wchar_t kPictureClass[];
bool ShowPicture(HWND box, const std::wstring &path);

}  // namespace orvandel
