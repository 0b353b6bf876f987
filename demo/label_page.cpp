// "TSPL": each button reads its group's fields and sends one label command.
#include <string>

#include "control_ids.h"
#include "conversions.h"
#include "orvandel.h"
#include "velmora.h"

namespace orvandel {

// Each Group call returns a Layout for that group, and positions given to it count from the
// group's corner, not the page's. The handlers below find the controls again by id and read them
// as a number, an item index or text, so a change to a list's items must suit the handler that
// reads it.
void LabelPage::Populate(const Layout &page) {
    int label = id::FirstFieldLabel;  // the labels beside the fields take no part in the logic

    const Layout setup = page.Group(id::PageGroup, 8, 8, 553, 81, L"页面设置设置");
    setup.Label(label++, 8, 22, L"页面宽度");
    setup.Edit(id::PageWidth, 60, 19, 55, 25, L"40");
    setup.Label(label++, 120, 22, L"页面高度");
    setup.Edit(id::PageHeight, 172, 19, 55, 22, L"30");
    setup.Label(label++, 232, 22, L"间隙");
    setup.Edit(id::PageGap, 288, 19, 55, 25, L"2");
    setup.Button(id::SetPageButton, 468, 18, 78, 22, L"设置页面");
    setup.Label(label++, 8, 52, L"打印速度");
    // The last argument is an item index: 2 preselects "3.0". SetPrintParameters turns the index
    // into the code, here 2 + 1 = 3, so inserting or reordering items changes the codes that are
    // sent.
    setup.DropDownList(id::Speed, 60, 49, 55, 22, {L"1.5", L"2.0", L"3.0", L"4.0"}, 2);
    setup.Label(label++, 120, 52, L"打印浓度");
    // Unlike the speed, the density is read as the number in the item's text. Index 12 selects
    // "12" only because the list starts at 0 and has no gaps.
    setup.DropDownList(
        id::Density, 172, 49, 55, 22,
        {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11", L"12", L"13", L"14", L"15"}, 12);
    setup.Label(label++, 232, 52, L"打印方向");
    setup.DropDownList(id::Direction, 288, 49, 55, 22, {L"0", L"1"}, 1);
    setup.Button(id::SetParamButton, 467, 47, 78, 22, L"设置打印参数");

    const Layout line = page.Group(id::LineGroup, 8, 88, 553, 65, L"线");
    line.Label(label++, 192, 24, L"线宽");
    line.Edit(id::LineWidth, 224, 21, 45, 25, L"320");
    line.Label(label++, 272, 24, L"线高");
    line.Edit(id::LineHeight, 304, 21, 45, 25, L"5");
    line.Label(label++, 16, 24, L"X坐标");
    line.Edit(id::LineX, 49, 21, 45, 25, L"0");
    line.Label(label++, 104, 24, L"Y坐标");
    line.Edit(id::LineY, 136, 21, 45, 25, L"130");
    line.Button(id::DrawLineButton, 467, 21, 78, 22, L"画线条");

    const Layout rect = page.Group(id::RectGroup, 8, 152, 553, 65, L"矩形");
    rect.Label(label++, 16, 28, L"X起点");
    rect.Edit(id::RectX1, 48, 25, 40, 25, L"170");
    rect.Label(label++, 96, 28, L"Y起点");
    rect.Edit(id::RectY1, 128, 25, 40, 25, L"0");
    rect.Label(label++, 176, 28, L"X终点");
    rect.Edit(id::RectX2, 208, 25, 40, 25, L"320");
    rect.Label(label++, 256, 28, L"Y终点");
    rect.Edit(id::RectY2, 288, 25, 40, 25, L"50");
    rect.Button(id::DrawRectButton, 467, 24, 78, 22, L"画矩形");
    rect.Label(label++, 344, 28, L"线宽");
    rect.Edit(id::RectThickness, 376, 25, 40, 25, L"5");

    // These two lists are named because several groups share them. The array behind an
    // initializer_list lives as long as the list object it was first bound to, so both stay valid
    // until this function returns.
    const std::initializer_list<const wchar_t *> rotations = {L"0", L"90", L"180", L"270"};
    const std::initializer_list<const wchar_t *> oneToTen = {L"1", L"2", L"3", L"4", L"5",
                                                             L"6", L"7", L"8", L"9", L"10"};

    const Layout text = page.Group(id::TextGroup, 8, 216, 553, 81, L"文字");
    text.Label(label++, 16, 19, L"X坐标");
    text.Edit(id::TextX, 50, 16, 45, 25, L"180");
    text.Label(label++, 97, 19, L"Y坐标");
    text.Edit(id::TextY, 131, 16, 45, 25, L"10");
    text.Label(label++, 185, 19, L"字体");
    // DrawLabelText sends only the part before the first '-', so "3-16x24" gives font "3" and
    // "TSS24.BF2-简体" gives "TSS24.BF2". What follows the '-' is for the user alone and may be
    // reworded, but a font name that itself holds a '-' would be cut short.
    text.DropDownList(id::TextFont, 212, 16, 75, 22,
                      {L"1-8x12", L"2-12x20", L"3-16x24", L"4-24x32", L"5-32x48", L"6-14x19", L"7-21x27", L"8-14x15",
                       L"TST24.BF2-繁体", L"TSS24.BF2-简体", L"K-韩文"},
                      0);
    text.Label(label++, 292, 19, L"旋转");
    text.DropDownList(id::TextRotation, 318, 16, 45, 22, rotations, 0);
    text.Label(label++, 16, 49, L"X放大");
    // Index 2 preselects "3", as the list starts at 1; the handler reads the text, so 3 is what
    // the library gets.
    text.DropDownList(id::TextXMulti, 50, 46, 45, 22, oneToTen, 2);
    text.Label(label++, 97, 49, L"Y放大");
    text.DropDownList(id::TextYMulti, 131, 46, 45, 22, oneToTen, 2);
    text.Label(label++, 184, 49, L"内容");
    text.Edit(id::TextContent, 213, 46, 225, 25, L"54321");
    text.Button(id::DrawTextButton, 467, 40, 78, 22, L"画文字");

    const Layout bar = page.Group(id::BarcodeGroup, 8, 296, 553, 113, L"一维码");
    bar.Label(label++, 16, 19, L"X坐标");
    bar.Edit(id::BarX, 48, 16, 45, 25, L"50");
    bar.Label(label++, 96, 19, L"Y坐标");
    bar.Edit(id::BarY, 130, 16, 45, 25, L"140");
    bar.Label(label++, 184, 19, L"类型");
    // The chosen item's text is passed to the library as the type, so these spellings are values
    // and not just captions. Index 8 preselects "EAN13", which suits the twelve digits preset as
    // content: EAN-13 has twelve data digits and a check digit.
    bar.DropDownList(id::BarType, 216, 16, 75, 22,
                     {L"128",    L"128M",   L"EAN128",         L"25",      L"39",     L"39C",     L"39S",
                      L"93",     L"EAN13",  L"EAN13+2",        L"EAN13+5", L"EAN8",   L"EAN8+2",  L"EAN8+5",
                      L"CODA",   L"POST",   L"ChinaPost Code", L"UPCA",    L"UPCA+2", L"UPCA+5",  L"UPCE",
                      L"UPCE+2", L"UPCE+5", L"CPOST",          L"MSI",     L"MSIC",   L"PLESSEY", L"ITF14"},
                     8);
    bar.Label(label++, 16, 48, L"高度");
    bar.Edit(id::BarHeight, 48, 45, 45, 25, L"60");
    bar.Label(label++, 296, 19, L"旋转");
    bar.DropDownList(id::BarRotation, 328, 16, 45, 22, rotations, 0);
    bar.Label(label++, 96, 48, L"窄bar");
    bar.Edit(id::BarNarrow, 130, 45, 45, 25, L"2");
    bar.Label(label++, 184, 48, L"宽bar");
    bar.Edit(id::BarWide, 216, 45, 45, 25, L"4");
    bar.Label(label++, 16, 80, L"内容");
    bar.Edit(id::BarContent, 48, 77, 497, 25, L"123456789012");
    bar.Button(id::DrawBarButton, 467, 32, 78, 22, L"画一维码");
    bar.Check(id::BarReadable, 305, 49, 97, 17, L"人眼可见", true);

    const Layout qr = page.Group(id::QrGroup, 8, 408, 553, 105, L"二维码");
    qr.Label(label++, 16, 19, L"X坐标");
    qr.Edit(id::QrX, 48, 16, 45, 25, L"10");
    qr.Label(label++, 96, 19, L"Y坐标");
    qr.Edit(id::QrY, 128, 16, 45, 25, L"0");
    qr.Label(label++, 176, 19, L"容错");
    // Level, mode, model and mask also reach the library as the item's text, whereas rotation and
    // cell width are read as numbers.
    qr.DropDownList(id::QrLevel, 208, 16, 46, 22, {L"L", L"M", L"Q", L"H"}, 0);
    qr.Label(label++, 264, 19, L"模式");
    qr.DropDownList(id::QrMode, 296, 16, 57, 22, {L"A", L"M"}, 0);
    qr.Label(label++, 264, 47, L"旋转");
    qr.DropDownList(id::QrRotation, 296, 44, 57, 22, rotations, 0);
    qr.Label(label++, 16, 76, L"内容");
    qr.Edit(id::QrContent, 48, 73, 497, 25, L"123456789");
    qr.Button(id::DrawQrButton, 467, 32, 78, 22, L"画二维码");
    qr.Label(label++, 96, 47, L"Model");
    qr.DropDownList(id::QrModel, 128, 44, 45, 22, {L"M1", L"M2", L"M3", L"M4"}, 0);
    qr.Label(label++, 176, 47, L"Mask");
    qr.DropDownList(id::QrMask, 208, 44, 45, 22, {L"S0", L"S1", L"S2", L"S3", L"S4", L"S5", L"S6", L"S7", L"S8"}, 0);
    qr.Label(label++, 16, 47, L"宽度");
    // Index 5 preselects a cell width of 6.
    qr.DropDownList(id::QrCellWidth, 48, 44, 45, 22, oneToTen, 5);

    const Layout picture = page.Group(id::PictureGroup, 8, 512, 553, 89, L"图片与打印");
    picture.Label(label++, 16, 25, L"文件路径");
    // Read-only for the user, so the path changes only through LoadPicture; SetWindowTextW still
    // works on a read-only edit box.
    picture.Edit(id::PicturePath, 72, 22, 297, 25, L"", ES_READONLY);
    picture.Label(label++, 376, 25, L"X坐标");
    picture.Edit(id::PictureX, 409, 22, 45, 25, L"270");
    picture.Label(label++, 464, 25, L"Y坐标");
    picture.Edit(id::PictureY, 496, 22, 45, 25, L"70");
    picture.Button(id::LoadPictureButton, 67, 59, 78, 22, L"加载位图");
    HWND print = picture.Button(id::PrintLabelButton, 459, 59, 78, 22, L"打印");
    // This one button gets a font of its own. A control does not take ownership of a font set this
    // way, so fonts_ must outlive the page's windows.
    SendMessageW(print, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.song), FALSE);
    picture.Button(id::DrawPictureButton, 163, 59, 78, 22, L"画图片");
}

// The parameter id does not hide the namespace id: a name before :: is looked up among namespaces
// and types only. Clicks on controls without a case, such as the check box, do nothing here,
// because its state is read when the bar code is drawn.
void LabelPage::OnCommand(int id, int code) {
    if (code != BN_CLICKED) return;
    switch (id) {
    case id::SetPageButton: return SetPage();
    case id::SetParamButton: return SetPrintParameters();
    case id::DrawLineButton: return DrawLine();
    case id::DrawRectButton: return DrawRectangle();
    case id::DrawTextButton: return DrawLabelText();
    case id::DrawBarButton: return DrawBarcode();
    case id::DrawQrButton: return DrawQrCode();
    case id::LoadPictureButton: return LoadPicture();
    case id::DrawPictureButton: return DrawPicture();
    case id::PrintLabelButton: return PrintLabel();
    }
}

// The pattern of the handlers here: ReadNumbers fills the variables through the pointers, and when
// it fails the handler returns before any library call. The variables have no initial value, so
// none may be used before that check.
void LabelPage::SetPage() {
    int width, height, gap;
    if (!ReadNumbers(hwnd(), {{id::PageWidth, &width}, {id::PageHeight, &height}, {id::PageGap, &gap}})) return;
    const int result = TSPL_SetPageSize(session_.printer(), width, height, gap, 0);
    // The wait blocks the window's thread, so the window does not react for 0.3 seconds.
    Sleep(300);  // the printer takes the new size before the label image is cleared
    TSPL_Clear(session_.printer());
    // The box shows the result of setting the size, kept from before the clearing; what TSPL_Clear
    // returns is not shown.
    ShowResult(Owner(), result);
}

// The speed is taken by position because its items, such as "1.5", are not whole numbers. With no
// item chosen the index is -1 and the code 0, which is still passed on so that the library's
// refusal appears in the result box.
void LabelPage::SetPrintParameters() {
    const int speed = SpeedCodeFromIndex(ChosenIndex(Item(id::Speed)));
    int density, direction;
    if (!ReadNumbers(hwnd(), {{id::Density, &density}, {id::Direction, &direction}})) return;
    ShowResult(Owner(), TSPL_SetPrintParam(session_.printer(), speed, density, direction));
}

// A line is given by a start point and a size, unlike the rectangle below. All arguments after the
// handle are plain ints, so the compiler would not notice two of them exchanged.
void LabelPage::DrawLine() {
    int x, y, width, height;
    if (!ReadNumbers(hwnd(), {{id::LineX, &x}, {id::LineY, &y}, {id::LineWidth, &width}, {id::LineHeight, &height}}))
        return;
    ShowResult(Owner(), TSPL_DrawLine(session_.printer(), x, y, width, height));
}

// Takes two corners, not a corner and a size: the preset values 170,0 and 320,50 describe a frame
// 150 wide and 50 high.
void LabelPage::DrawRectangle() {
    int x1, y1, x2, y2, thickness;
    if (!ReadNumbers(hwnd(), {{id::RectX1, &x1},
                              {id::RectY1, &y1},
                              {id::RectX2, &x2},
                              {id::RectY2, &y2},
                              {id::RectThickness, &thickness}}))
        return;
    ShowResult(Owner(), TSPL_DrawRectangle(session_.printer(), x1, y1, x2, y2, thickness));
}

void LabelPage::DrawLabelText() {
    int x, y;
    if (!ReadNumbers(hwnd(), {{id::TextX, &x}, {id::TextY, &y}})) return;
    // The conversion to ANSI comes first because FontNameFromItem works on 8-bit text.
    const std::string font = FontNameFromItem(ToAnsi(ChosenItem(Item(id::TextFont))));
    int rotation, xMulti, yMulti;
    if (!ReadNumbers(hwnd(), {{id::TextRotation, &rotation}, {id::TextXMulti, &xMulti}, {id::TextYMulti, &yMulti}}))
        return;
    // Kept in a named string, as is the font, so that the pointers from c_str() stay valid
    // throughout the call below.
    const std::string content = ToAnsi(TextOf(Item(id::TextContent)));
    ShowResult(Owner(),
               TSPL_DrawText(session_.printer(), x, y, font.c_str(), rotation, xMulti, yMulti, content.c_str()));
}

// The fields are read in several steps, but the library is called only after the last one, so a
// bad number anywhere means that no part of the bar code is sent.
void LabelPage::DrawBarcode() {
    int x, y;
    if (!ReadNumbers(hwnd(), {{id::BarX, &x}, {id::BarY, &y}})) return;
    const std::string type = ToAnsi(ChosenItem(Item(id::BarType)));
    int height;
    if (!ReadNumbers(hwnd(), {{id::BarHeight, &height}})) return;
    // The library takes the check box as an int, 1 for a readable line and 0 for none.
    const int readable = IsChecked(Item(id::BarReadable)) ? 1 : 0;
    int rotation, narrow, wide;
    if (!ReadNumbers(hwnd(), {{id::BarRotation, &rotation}, {id::BarNarrow, &narrow}, {id::BarWide, &wide}})) return;
    const std::string content = ToAnsi(TextOf(Item(id::BarContent)));
    ShowResult(Owner(), TSPL_DrawBarCode(session_.printer(), x, y, type.c_str(), height, readable, rotation, narrow,
                                         wide, content.c_str()));
}

// Numbers and item texts are read in the order of the call's arguments. As with the bar code, each
// ReadNumbers can end the handler, and the single call comes last, so nothing is sent for a
// half-read group.
void LabelPage::DrawQrCode() {
    int x, y;
    if (!ReadNumbers(hwnd(), {{id::QrX, &x}, {id::QrY, &y}})) return;
    const std::string level = ToAnsi(ChosenItem(Item(id::QrLevel)));
    int cellWidth;
    if (!ReadNumbers(hwnd(), {{id::QrCellWidth, &cellWidth}})) return;
    const std::string mode = ToAnsi(ChosenItem(Item(id::QrMode)));
    int rotation;
    if (!ReadNumbers(hwnd(), {{id::QrRotation, &rotation}})) return;
    const std::string model = ToAnsi(ChosenItem(Item(id::QrModel)));
    const std::string mask = ToAnsi(ChosenItem(Item(id::QrMask)));
    const std::string content = ToAnsi(TextOf(Item(id::QrContent)));
    ShowResult(Owner(), TSPL_DrawQRcode(session_.printer(), x, y, level.c_str(), cellWidth, mode.c_str(), rotation,
                                        model.c_str(), mask.c_str(), content.c_str()));
}

// Only fills in the path and sends nothing; DrawPicture reads it from the field later. If the
// dialog gives no file, the earlier path stays.
void LabelPage::LoadPicture() {
    if (const auto chosen = session_.openDialog.Choose(Owner())) SetWindowTextW(Item(id::PicturePath), chosen->c_str());
}

// The handler passes on just the path and does not open the picture itself, so the file must still
// be there when the button is clicked, not only when it was chosen.
void LabelPage::DrawPicture() {
    int x, y;
    if (!ReadNumbers(hwnd(), {{id::PictureX, &x}, {id::PictureY, &y}})) return;
    const std::string path = PathToAnsi(TextOf(Item(id::PicturePath)));
    ShowResult(Owner(), TSPL_DrawBitmapFromDisk(session_.printer(), x, y, 0, path.c_str()));
}

// Reads no fields, so nothing can stop it early: each click makes the call.
void LabelPage::PrintLabel() { ShowResult(Owner(), TSPL_PRINT(session_.printer(), 1, 1)); }

}  // namespace orvandel
