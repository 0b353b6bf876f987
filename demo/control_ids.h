// Control identifiers of the demonstration program's window.  The test
// probe (probe.cpp) finds controls by these numbers.
#pragma once

namespace orvandel::id {

// Connection group and page control (children of the main window).
enum : int {
    ConnectionGroup = 100,
    PortLabel,
    NetLabel,
    PortCombo,      // cbbUSB
    OpenButton,     // btnSwitch
    CloseButton,    // btnClose
    NetAddress,     // edtNetIP
    OpenNetButton,  // btnNet
    Pages,          // pgc1
    ReceiptPage,    // ts1
    LabelPage,      // ts2
    ToolsPage,
    MarkupPage,
};

// Receipt page.
enum : int {
    Memo = 200,         // Memo1
    HexCheck,           // chk1
    SendButton,         // btn1
    LoadBitmapButton,   // Button1
    PrintBitmapButton,  // Button2
    Picture,            // img1
};

// Label page: group boxes, then each group's fields and buttons.
enum : int {
    PageGroup = 300,  // grp2
    LineGroup,        // grp3
    RectGroup,        // GroupBox6
    TextGroup,        // GroupBox7
    BarcodeGroup,     // GroupBox8
    QrGroup,          // GroupBox9
    PictureGroup,     // GroupBox1

    PageWidth = 320,
    PageHeight,
    PageGap,
    SetPageButton,
    Speed,
    Density,
    Direction,
    SetParamButton,
    LineWidth,
    LineHeight,
    LineX,
    LineY,
    DrawLineButton,
    RectX1,
    RectY1,
    RectX2,
    RectY2,
    DrawRectButton,
    RectThickness,
    TextX,
    TextY,
    TextFont,
    TextRotation,
    TextXMulti,
    TextYMulti,
    TextContent,
    DrawTextButton,
    BarX,
    BarY,
    BarType,
    BarHeight,
    BarRotation,
    BarNarrow,
    BarWide,
    BarContent,
    DrawBarButton,
    BarReadable,
    QrX,
    QrY,
    QrLevel,
    QrMode,
    QrRotation,
    QrContent,
    DrawQrButton,
    QrModel,
    QrMask,
    QrCellWidth,
    PicturePath,
    PictureX,
    PictureY,
    LoadPictureButton,
    PrintLabelButton,
    DrawPictureButton,
    FirstFieldLabel = 400,  // the static labels beside the fields, numbered from here
};

// Printers, status and pictures page: group boxes, then the fields.
enum : int {
    PrintersGroup = 500,
    StatusGroup,
    PictureBoxGroup,
    TextBoxGroup,

    PrinterList = 520,
    RefreshListButton,
    OpenListedButton,
    BaudRate,
    DataBits,
    Parity,
    StopBits,
    FlowControl,
    ReadStatusButton = 530,
    CutButton,
    DrawerButton,
    StatusBytes,
    OpenPictureButton = 540,
    PictureFile,
    PictureDots,
    PictureTone,
    PictureBand,
    PreviewButton,
    PrintPictureButton,
    PicturePreview,
    Utf8Text = 550,
    CodePage,
    PrintTextButton,
    StatusLine = 560,
    FirstFlag = 570,        // one tick a status flag, in the order of the flag bits
    FirstToolsLabel = 600,  // the static labels beside the fields, numbered from here
};

// Markup page.
enum : int {
    MarkupGroup = 700,
    MarkupBytesGroup,
    MarkupText = 710,
    PaperWidth,
    CommandSet,
    MarkupPreviewButton,
    MarkupPrintButton,
    MarkupBytes,
    MarkupStatus = 720,
    FirstMarkupLabel = 730,  // the static labels beside the fields, numbered from here
};

}  // namespace orvandel::id
