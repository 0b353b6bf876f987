// Velmora for .NET: receipt (ESC/POS) and label (TSPL) printers through the
// Velmora library (Velmora.dll on Windows, libvelmora.so elsewhere).
// One source for .NET Standard 2.0 and Mono.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Runtime.InteropServices;
using System.Text;
using System.Text.RegularExpressions;
using System.Threading.Tasks;

namespace Velmora
{
    /// <summary>The library's error codes (VELMORA_ERR_* in velmora.h).</summary>
    public enum ErrorCode
    {
        /// <summary>No printer: not open, not found, or the write failed.</summary>
        NotConnected = -1,
        /// <summary>The serial port refused its line settings.</summary>
        SerialSetup = -2,
        /// <summary>The file cannot be opened.</summary>
        NoFile = -3,
        /// <summary>An argument is wrong or out of range.</summary>
        Argument = -4,
        /// <summary>Not a picture the library reads.</summary>
        NotBitmap = -5,
        /// <summary>A 16-colour bitmap.</summary>
        SixteenColour = -6,
        /// <summary>Out of memory, or a picture beyond the library's limits.</summary>
        NoMemory = -7,
        /// <summary>No permission to open the device.</summary>
        AccessDenied = -8,
        /// <summary>Not supported by the printer's command set.</summary>
        Unsupported = -9,
        /// <summary>A document's markup is wrong.</summary>
        Markup = -10,
    }

    /// <summary>A negative result of the library, with its code and English message.</summary>
    public class VelmoraException : Exception
    {
        /// <summary>The library's error code.</summary>
        public ErrorCode Code { get; }

        /// <summary>Makes the exception of a code with the library's message for it.</summary>
        public VelmoraException(int code) : this(code, Library.ErrorMessage(code)) { }

        /// <summary>Makes the exception of a code with a message of the caller's.</summary>
        public VelmoraException(int code, string message) : base(message) { Code = (ErrorCode)code; }
    }

    /// <summary>How a picture becomes dots.</summary>
    public enum Tone
    {
        /// <summary>Black below level 128.</summary>
        Threshold = 0,
        /// <summary>Floyd-Steinberg error diffusion.</summary>
        FloydSteinberg = 1,
        /// <summary>Atkinson error diffusion.</summary>
        Atkinson = 2,
        /// <summary>The 8 x 8 ordered matrix.</summary>
        Ordered = 3,
    }

    /// <summary>Code pages for text, by their Windows numbers.</summary>
    public enum CodePage
    {
        /// <summary>US (table 0).</summary>
        Cp437 = 437,
        /// <summary>Western European (table 2).</summary>
        Cp850 = 850,
        /// <summary>Central European (table 18).</summary>
        Cp852 = 852,
        /// <summary>Western European with the euro sign (table 19).</summary>
        Cp858 = 858,
        /// <summary>Portuguese (table 3).</summary>
        Cp860 = 860,
        /// <summary>Canadian French (table 4).</summary>
        Cp863 = 863,
        /// <summary>Nordic (table 5).</summary>
        Cp865 = 865,
        /// <summary>Cyrillic (table 17).</summary>
        Cp866 = 866,
        /// <summary>Windows Latin 1 (table 16).</summary>
        Cp1252 = 1252,
        /// <summary>Simplified Chinese, double-byte.</summary>
        Gbk = 936,
        /// <summary>GB18030, double-byte (receipts only).</summary>
        Gb18030 = 54936,
        /// <summary>Traditional Chinese, double-byte.</summary>
        Big5 = 950,
        /// <summary>UTF-8 (labels only).</summary>
        Utf8 = 65001,
    }

    /// <summary>Status flags decoded from a printer's answer.</summary>
    [Flags]
    public enum Status : uint
    {
        /// <summary>Nothing to report.</summary>
        None = 0,
        /// <summary>No paper.</summary>
        PaperOut = 0x1,
        /// <summary>The paper roll is nearly used up.</summary>
        PaperNearEnd = 0x2,
        /// <summary>The cover is open.</summary>
        CoverOpen = 0x4,
        /// <summary>The drawer signal reads open.</summary>
        DrawerOpen = 0x8,
        /// <summary>The printer is offline.</summary>
        Offline = 0x10,
        /// <summary>The cutter failed.</summary>
        CutterError = 0x20,
        /// <summary>An error that needs the printer switched off.</summary>
        UnrecoverableError = 0x40,
        /// <summary>An error that clears itself.</summary>
        RecoverableError = 0x80,
        /// <summary>An error stopped the printer.</summary>
        Error = 0x100,
        /// <summary>Waiting to come back online.</summary>
        WaitingOnline = 0x200,
        /// <summary>The feed button is held down.</summary>
        FeedButton = 0x400,
        /// <summary>Paper is being fed by the feed button.</summary>
        PaperFeeding = 0x800,
        /// <summary>Label printer: the head is open.</summary>
        HeadOpen = 0x1000,
        /// <summary>Label printer: paper jam.</summary>
        PaperJam = 0x2000,
        /// <summary>Label printer: no ribbon.</summary>
        RibbonOut = 0x4000,
        /// <summary>Label printer: paused.</summary>
        Paused = 0x8000,
        /// <summary>Label printer: printing.</summary>
        Printing = 0x10000,
        /// <summary>Label printer: another error.</summary>
        OtherError = 0x20000,
    }

    /// <summary>Which real-time status a receipt printer reports.</summary>
    public enum StatusRequest
    {
        /// <summary>Printer status.</summary>
        Printer = 1,
        /// <summary>Why it is offline.</summary>
        OfflineCause = 2,
        /// <summary>Which error.</summary>
        ErrorCause = 3,
        /// <summary>The paper sensors.</summary>
        Paper = 4,
    }

    /// <summary>Text alignment on receipts.</summary>
    public enum Alignment
    {
        /// <summary>Left.</summary>
        Left = 0,
        /// <summary>Centre.</summary>
        Center = 1,
        /// <summary>Right.</summary>
        Right = 2,
    }

    /// <summary>Receipt barcode symbologies.</summary>
    public enum BarcodeType
    {
        /// <summary>UPC-A.</summary>
        UpcA = 65,
        /// <summary>UPC-E.</summary>
        UpcE = 66,
        /// <summary>EAN-13.</summary>
        Ean13 = 67,
        /// <summary>EAN-8.</summary>
        Ean8 = 68,
        /// <summary>Code 39.</summary>
        Code39 = 69,
        /// <summary>Interleaved 2 of 5.</summary>
        Itf = 70,
        /// <summary>Codabar.</summary>
        Codabar = 71,
        /// <summary>Code 93.</summary>
        Code93 = 72,
        /// <summary>Code 128 (data starts with its code set, "{B" for text).</summary>
        Code128 = 73,
    }

    /// <summary>QR error correction levels.</summary>
    public enum QrEcc
    {
        /// <summary>7 %.</summary>
        L = 1,
        /// <summary>15 %.</summary>
        M = 2,
        /// <summary>25 %.</summary>
        Q = 3,
        /// <summary>30 %.</summary>
        H = 4,
    }

    /// <summary>One status answer: the raw byte and its flags.</summary>
    public sealed class StatusReport
    {
        /// <summary>The byte the printer sent.</summary>
        public byte Byte { get; }
        /// <summary>Its decoded flags.</summary>
        public Status Flags { get; }
        internal StatusReport(byte b, uint flags) { Byte = b; Flags = (Status)flags; }
    }

    /// <summary>A printer the library can open, from <see cref="Library.ListPrinters"/>.</summary>
    public sealed class PrinterInfo
    {
        /// <summary>"queue", "usb", "serial" or "parallel".</summary>
        public string Kind { get; }
        /// <summary>The queue's or port's name; "VVVV:PPPP" for USB.</summary>
        public string Name { get; }
        /// <summary>The address <see cref="Printer.Open"/> takes.</summary>
        public string Address { get; }
        /// <summary>USB only: the position in the list.</summary>
        public int? Position { get; }
        /// <summary>USB only: the vendor id.</summary>
        public int? VendorId { get; }
        /// <summary>USB only: the product id.</summary>
        public int? ProductId { get; }
        internal PrinterInfo(string kind, string name, string address, int? position = null, int? vid = null,
                             int? pid = null)
        {
            Kind = kind; Name = name; Address = address; Position = position; VendorId = vid; ProductId = pid;
        }
    }

    /// <summary>The exports of the library, one declaration each (CallingConvention.Winapi:
    /// stdcall on Windows, the C convention elsewhere).  Strings that are names or paths go
    /// in the system's encoding, text as UTF-8 bytes ending in 0.</summary>
    public static class Native
    {
        const string Lib = "velmora";
        const CallingConvention Cc = CallingConvention.Winapi;
#pragma warning disable 1591
        // connection and raw I/O
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniOpenUsb();
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniOpenUsbByVidPid(int vid, int pid);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniOpenUsbEx(int position);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniOpenComEx(string port, int baud, int dataBits, int parity, int stopBits, int flow);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniOpenLpt(string port);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniOpenPrinterQueue(string queue);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniInitNetSev();
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniConnectNetPortByIp(string ip, int port, int unused);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniListPrinters(byte[] buffer, int size);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniWrite(int h, byte[] data, int size);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniRead(int h, byte[] buffer, int size);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniClose(int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniEndPrintJob(int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniSetTimeLimits(int h, int writeMs, int readMs);
        [DllImport(Lib, CallingConvention = Cc)] public static extern IntPtr uniErrorMessage(int code);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniGetVersion();
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniSetPrinterProfile(int h, int commandSet, int paperDots);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniGetPrinterProfile(int h, out int commandSet, out int paperDots);
        // documents and layout
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniDocCreate(int commandSet, int paperDots);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniDocFree(int document);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniDocClear(int document);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniDocRead(int document, byte[] buffer, int size);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniDocPrint(int document, int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniLayoutText(int h, int codePage, int style, int alignment, byte[] utf8);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniLayoutRow(int h, int codePage, int style, byte[] columns, byte[] cells);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniLayoutLeftRight(int h, int codePage, int style, byte[] left, byte[] right);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniLayoutRule(int h, int thickness);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniPrintMarkup(int h, byte[] utf8, byte[] errorText, int errorSize);
        // receipts
        [DllImport(Lib, CallingConvention = Cc)] public static extern int PrintWithLF(int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int PrintWithFeed(int h, int dots);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int PrintWithCR(int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int MovetoHT(int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetOverline(int h, int on);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetSuperscriptSubscript(int h, int on);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetRightIndent(int h, int indent);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int PrintReverse(int h, int on);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetHT(int h, byte[] stops);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetUnderline(int h, int on);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetHighlight(int h, int on);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetRevolve(int h, int rotation);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetAbsolutePos(int h, int dots);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetRelativePos(int h, int dots);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetPrintArea(int h, int leftDots, int widthDots);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetLeftIndent(int h, int indent);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetLineSpace(int h, int dots);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetFontSpace(int h, int dots);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetAlignment(int h, int alignment);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int Setmagnification(int h, int width, int height);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetCharacterFormat(int h, int bold, int doubleHeight, int doubleWidth);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetBarCodeHeight(int h, int height);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetBarCodeWidth(int h, int width);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetBarCodeText(int h, int position);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int PrintBarCode(int h, int counted, int symbology, int length, byte[] data);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int SetQRcodeMagnification(int h, int size);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int PrintQRcode(int h, int counted, int version, int ecc, int length, byte[] data);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int PrintTextUtf8(int h, int codePage, int table, byte[] utf8, int length);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int CutPaper(int h, int partial, int feed);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int OpenCashDrawer(int h, int connector, int onTime, int offTime);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int factoryReset(int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int NextLabel(int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int Label_BackFeed(int h, int distance);
        // pictures
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniPrintImg1d76(int h, string path, int unused);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniPrintImg1b2a(int h, string path);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniDownLogo(int h, string path);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniprintBmpInFlash(int h, int unused1, int unused2);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniPrintPicture(int h, string path, int width, int tone, int bandRows);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniPrintPixels(int h, byte[] pixels, int format, int width, int height, int stride, int targetWidth, int tone, int bandRows);
        // status
        [DllImport(Lib, CallingConvention = Cc)] public static extern int ReadPrintState(int h, out byte status);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int uniReadRealTimeStatus(int h, int request, out byte status, out uint flags);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_ReadStatus(int h, out byte status, out uint flags);
        // labels
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_SetPageSize(int h, int widthMm, int heightMm, int gapMm, int gapOffsetMm);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_SetPrintParam(int h, int speed, int density, int direction);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_Clear(int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_SetReference(int h, int x, int y);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_SetPrintShift(int h, int shift);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_SetCodePage(int h, int codePage);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_HOME(int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_SELFTEST(int h);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_ERASE(int h, int x, int y, int width, int height);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DrawBitmap(int h, int x, int y, int widthBytes, int height, int mode, byte[] data);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DrawBitmapFromDisk(int h, int x, int y, int mode, string path);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DrawPicFile(int h, int x, int y, string fileName);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DOWNLOAD(int h, string name, int size, byte[] data);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_PRINT(int h, int sets, int copies);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_SOUND(int h, int level, int interval);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DrawLine(int h, int x, int y, int width, int height);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DrawRectangle(int h, int x0, int y0, int x1, int y1, int thickness);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_REVERSE(int h, int x, int y, int width, int height);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DrawTextUtf8(int h, int x, int y, string font, int rotation, int xScale, int yScale, int codePage, byte[] utf8);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DrawBarCodeUtf8(int h, int x, int y, string type, int height, int readable, int rotation, int narrow, int wide, int codePage, byte[] utf8);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DrawQRcodeUtf8(int h, int x, int y, string ecc, int cell, string mode, int rotation, string model, string mask, int codePage, byte[] utf8);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DrawPicture(int h, int x, int y, int mode, string path, int width, int tone, int bandRows);
        [DllImport(Lib, CallingConvention = Cc)] public static extern int TSPL_DrawPixels(int h, int x, int y, int mode, byte[] pixels, int format, int width, int height, int stride, int targetWidth, int tone, int bandRows);
#pragma warning restore 1591
    }

    /// <summary>What concerns the library itself.</summary>
    public static class Library
    {
        /// <summary>The library's English message for an error code.</summary>
        public static string ErrorMessage(int code) => Utf8(Native.uniErrorMessage(code));

        /// <summary>The loaded library's version.</summary>
        public static Version Version
        {
            get { int v = Native.uniGetVersion(); return new Version(v / 10000, v / 100 % 100, v % 100); }
        }

        /// <summary>The printers the library finds now, each with the address that opens it.</summary>
        public static PrinterInfo[] ListPrinters()
        {
            int size = Check(Native.uniListPrinters(null, 0));
            byte[] buffer;
            while (true)
            {
                buffer = new byte[size];
                int need = Check(Native.uniListPrinters(buffer, size));
                if (need <= size) break;
                size = need;
            }
            var handle = GCHandle.Alloc(buffer, GCHandleType.Pinned);
            string text;
            try { text = Marshal.PtrToStringAnsi(handle.AddrOfPinnedObject()) ?? ""; }  // the system's encoding
            finally { handle.Free(); }
            var found = new List<PrinterInfo>();
            foreach (var line in text.Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries))
            {
                var f = line.Split('\t');
                if (f[0] == "usb" && f.Length == 4)
                    found.Add(new PrinterInfo("usb", f[2] + ":" + f[3], "usb:#" + f[1], int.Parse(f[1], CultureInfo.InvariantCulture),
                                              int.Parse(f[2], NumberStyles.HexNumber), int.Parse(f[3], NumberStyles.HexNumber)));
                else if (f.Length == 2 && (f[0] == "queue" || f[0] == "serial" || f[0] == "parallel"))
                    found.Add(new PrinterInfo(f[0], f[1], (f[0] == "queue" ? "queue:" : f[0] == "serial" ? "com:" : "lpt:") + f[1]));
            }
            return found.ToArray();
        }

        internal static int Check(int result)
        {
            if (result < 0) throw new VelmoraException(result);
            return result;
        }

        internal static byte[] Z(string text) => Encoding.UTF8.GetBytes((text ?? "") + "\0");

        static string Utf8(IntPtr p)
        {
            if (p == IntPtr.Zero) return "";
            int n = 0;
            while (Marshal.ReadByte(p, n) != 0) ++n;
            var bytes = new byte[n];
            Marshal.Copy(p, bytes, 0, n);
            return Encoding.UTF8.GetString(bytes);
        }
    }

    /// <summary>Receipt command sets of a printer profile or document (VELMORA_COMMANDS_*).</summary>
    public enum CommandSet
    {
        /// <summary>This library's own frames.</summary>
        Native = 0,
        /// <summary>The common receipt command set most printers read.</summary>
        Common = 1,
    }

    /// <summary>Markup with a fault (<see cref="ErrorCode.Markup"/>): the message names its line
    /// and column ("line 3, column 9: ..."); nothing was sent.</summary>
    public class MarkupException : VelmoraException
    {
        /// <summary>Makes the exception of the library's place and cause.</summary>
        public MarkupException(string message) : base((int)ErrorCode.Markup, message) { }
    }

    /// <summary>What printers and documents share: laid-out text and markup.</summary>
    static class Compose
    {
        internal static void Markup(int h, string markup)
        {
            var why = new byte[512];
            int result = Native.uniPrintMarkup(h, Library.Z(markup), why, why.Length);
            if (result == (int)ErrorCode.Markup)
                throw new MarkupException(Encoding.UTF8.GetString(why, 0, Math.Max(0, Array.IndexOf(why, (byte)0))));
            Library.Check(result);
        }

        internal static (CommandSet, int) Profile(int h)
        {
            Library.Check(Native.uniGetPrinterProfile(h, out int commandSet, out int paperDots));
            return ((CommandSet)commandSet, paperDots);
        }
    }

    /// <summary>Receipt bytes composed in memory for a command set and paper width, printed
    /// to any printer as often as needed.  Dispose frees it (again: nothing happens).</summary>
    public sealed class Document : IDisposable
    {
        int d;

        /// <summary>Makes an empty document (paper width in dots: 384 for 58 mm, 576 for 80 mm).</summary>
        public Document(CommandSet commandSet = CommandSet.Native, int paperDots = 576) =>
            d = Library.Check(Native.uniDocCreate((int)commandSet, paperDots));

        /// <summary>Frees the document.</summary>
        public void Dispose()
        {
            if (d >= 0) Native.uniDocFree(d);
            d = -1;
            GC.SuppressFinalize(this);
        }

        /// <summary>Frees a document dropped without Dispose.</summary>
        ~Document() { if (d >= 0) Native.uniDocFree(d); }

        /// <summary>The command set and paper width.</summary>
        public (CommandSet CommandSet, int PaperDots) Profile => Compose.Profile(d);

        /// <summary>The document's bytes.</summary>
        public byte[] Read()
        {
            while (true)
            {
                int size = Library.Check(Native.uniDocRead(d, null, 0));
                var b = new byte[size];
                if (Library.Check(Native.uniDocRead(d, b, size)) == size) return b;
            }
        }

        /// <summary>Empties the document; it keeps its profile.</summary>
        public void Clear() => Library.Check(Native.uniDocClear(d));

        /// <summary>Sends the bytes to a printer in one write; the document keeps them.</summary>
        public void PrintTo(Printer printer) => Library.Check(Native.uniDocPrint(d, printer.Value));

        /// <summary>Text wrapped at the paper's width, each line aligned.</summary>
        public void LayoutText(string text, Alignment alignment = Alignment.Left, int style = 0, CodePage codePage = CodePage.Cp437) =>
            Library.Check(Native.uniLayoutText(d, (int)codePage, style, (int)alignment, Library.Z(text)));

        /// <summary>A table row: cells in columns ("&lt;*,&gt;4,&gt;9"; "" one equal column per cell).</summary>
        public void LayoutRow(string[] cells, string columns = "", int style = 0, CodePage codePage = CodePage.Cp437) =>
            Library.Check(Native.uniLayoutRow(d, (int)codePage, style, Library.Z(columns), Library.Z(string.Join("\t", cells))));

        /// <summary>Text at the left and at the right of one line.</summary>
        public void LayoutLeftRight(string left, string right, int style = 0, CodePage codePage = CodePage.Cp437) =>
            Library.Check(Native.uniLayoutLeftRight(d, (int)codePage, style, Library.Z(left), Library.Z(right)));

        /// <summary>A rule across the paper, 1..24 dots high.</summary>
        public void LayoutRule(int thickness = 1) => Library.Check(Native.uniLayoutRule(d, thickness));

        /// <summary>A whole receipt from its markup; a fault throws <see cref="MarkupException"/>.</summary>
        public void Markup(string markup) => Compose.Markup(d, markup);

        /// <summary>Draws the document as its printer would, without a printer: the kit's
        /// virtual printer (velmora-sim, from the velmora-tools package; the environment
        /// variable VELMORA_SIM names another) renders the bytes of the document's command set
        /// to PNG.</summary>
        /// <param name="path">The PNG file to write.  A receipt cut into pieces gives
        /// <paramref name="path"/>, then <paramref name="path"/> with -2, -3, ... before its
        /// extension, in the order the pieces were printed.</param>
        /// <returns>The files written.</returns>
        /// <exception cref="FileNotFoundException">The virtual printer is not installed.</exception>
        /// <exception cref="InvalidOperationException">The virtual printer failed; the message
        /// holds what it said.</exception>
        public IReadOnlyList<string> Preview(string path)
        {
            if (path == null) throw new ArgumentNullException(nameof(path));
            string sim = Environment.GetEnvironmentVariable("VELMORA_SIM");
            if (string.IsNullOrEmpty(sim)) sim = OnPath("velmora-sim");
            if (sim == null || !File.Exists(sim))
                throw new FileNotFoundException("velmora-sim is not installed (package velmora-tools); VELMORA_SIM may name it",
                                                sim ?? "velmora-sim");
            var (commandSet, paperDots) = Profile;
            string work = Path.Combine(Path.GetTempPath(), "velmora-preview-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(work);
            try
            {
                string capture = Path.Combine(work, "document.bin");
                File.WriteAllBytes(capture, Read());
                var info = new ProcessStartInfo(sim, string.Join(" ", new[] {
                        "--file", Quoted(capture), "--out", Quoted(work), "--lang", "escpos",
                        "--width", paperDots > 0 && paperDots <= 384 ? "384" : "576",
                        "--profile", commandSet == CommandSet.Common ? "common" : "own" }))
                    { UseShellExecute = false, CreateNoWindow = true, RedirectStandardOutput = true, RedirectStandardError = true };
                string[] drawn;
                using (var process = Process.Start(info))
                {
                    var said = process.StandardError.ReadToEndAsync();
                    drawn = process.StandardOutput.ReadToEnd().Split(new[] { '\n', '\r' }, StringSplitOptions.RemoveEmptyEntries);
                    process.WaitForExit();
                    if (process.ExitCode != 0)
                        throw new InvalidOperationException("velmora-sim failed (exit code " + process.ExitCode + "): " + said.Result.Trim());
                }
                // The virtual printer names its pictures one a line, in the order printed.
                string extension = Path.GetExtension(path);
                string stem = path.Substring(0, path.Length - extension.Length);
                var written = new List<string>();
                foreach (string picture in drawn.Where(line => line.EndsWith(".png", StringComparison.Ordinal)))
                {
                    string name = written.Count == 0 ? path : stem + "-" + (written.Count + 1) + extension;
                    File.Delete(name);
                    File.Move(picture, name);
                    written.Add(name);
                }
                return written;
            }
            finally
            {
                Directory.Delete(work, true);
            }
        }

        static string OnPath(string program)
        {
            var names = Environment.OSVersion.Platform == PlatformID.Win32NT ? new[] { program + ".exe", program } : new[] { program };
            foreach (string dir in (Environment.GetEnvironmentVariable("PATH") ?? "").Split(Path.PathSeparator).Where(entry => entry.Length > 0))
                foreach (string name in names)
                    if (File.Exists(Path.Combine(dir, name))) return Path.Combine(dir, name);
            return null;
        }

        // One argument of a command line as Process splits it: quoted, with quotes and the
        // backslashes before them escaped.
        static string Quoted(string argument) =>
            "\"" + Regex.Replace(Regex.Replace(argument, "(\\\\*)\"", "$1$1\\\""), "(\\\\+)$", "$1$1") + "\"";
    }

    /// <summary>The library's handle of an open printer, closed once.</summary>
    public sealed class PrinterHandle : SafeHandle
    {
        /// <summary>Takes a handle the library opened.</summary>
        public PrinterHandle(int handle) : base(new IntPtr(-1), true) { SetHandle(new IntPtr(handle)); }
        /// <inheritdoc/>
        public override bool IsInvalid => handle.ToInt64() < 0;
        /// <inheritdoc/>
        protected override bool ReleaseHandle() => Native.uniClose((int)handle.ToInt64()) == 1;
        /// <summary>The value for the library: -1 once closed, which the library refuses.</summary>
        internal int Value => IsClosed ? -1 : (int)handle.ToInt64();
    }

    /// <summary>An open printer.  Dispose closes it (again: nothing happens); a printer
    /// dropped without Dispose is closed by its handle's finaliser.  Every method throws
    /// <see cref="VelmoraException"/> when the library refuses the call or the write fails,
    /// after Dispose with <see cref="ErrorCode.NotConnected"/>.</summary>
    public sealed class Printer : IDisposable
    {
        readonly PrinterHandle h;

        /// <summary>The address it was opened with.</summary>
        public string Address { get; }

        Printer(int handle, string address) { h = new PrinterHandle(handle); Address = address; }

        /// <summary>Whether it was closed.</summary>
        public bool IsClosed => h.IsClosed;

        /// <summary>Closes the printer (a print queue's job is ended first).</summary>
        public void Dispose() => h.Dispose();

        int H => h.Value;
        internal int Value => h.Value;
        static int C(int result) => Library.Check(result);

        /// <summary>Sets the receipt command set and the paper's width in dots (0: not known).</summary>
        public void SetProfile(CommandSet commandSet, int paperDots = 0) => C(Native.uniSetPrinterProfile(H, (int)commandSet, paperDots));

        /// <summary>The command set and paper width.</summary>
        public (CommandSet CommandSet, int PaperDots) Profile => Compose.Profile(H);

        /// <summary>Moves the print position by a number of dots from where it is.</summary>
        public void Move(int dots) => C(Native.SetRelativePos(H, dots));

        /// <summary>Sets the print area: its left edge and width in dots.</summary>
        public void PrintArea(int leftDots, int widthDots) => C(Native.SetPrintArea(H, leftDots, widthDots));

        /// <summary>A whole receipt from its markup (needs the paper width of the profile);
        /// a fault throws <see cref="MarkupException"/> and sends nothing.</summary>
        public void Markup(string markup) => Compose.Markup(H, markup);

        /// <summary>Opens a printer by its address: "usb:", "usb:0483:5720" (hexadecimal ids),
        /// "usb:#1" (position), "com:COM3?baud=115200&amp;parity=E&amp;data=8&amp;stop=1&amp;flow=rts",
        /// "lpt:LPT1", "tcp:host:9100", "queue:NAME", and device paths ("/dev/usb/lp0",
        /// "/dev/ttyUSB0?baud=19200") off Windows.</summary>
        public static Printer Open(string address) => new Printer(C(OpenHandle(address)), address);

        /// <summary>Opens a printer without blocking the caller (a connection may take seconds).</summary>
        public static Task<Printer> OpenAsync(string address) => Task.Run(() => Open(address));

        static int OpenHandle(string address)
        {
            string kind, rest;
            if (address.StartsWith("/", StringComparison.Ordinal))
            {
                rest = address;
                kind = Path.GetFileName(address.Split('?')[0]).StartsWith("tty", StringComparison.Ordinal) ? "com" : "lpt";
            }
            else
            {
                int colon = address.IndexOf(':');
                if (colon < 0) throw new VelmoraException((int)ErrorCode.Argument, "unknown printer address '" + address + "'");
                kind = address.Substring(0, colon).ToLowerInvariant();
                rest = address.Substring(colon + 1);
            }
            var query = new Dictionary<string, string>();
            int q = rest.IndexOf('?');
            if (q >= 0)
            {
                foreach (var pair in rest.Substring(q + 1).Split('&'))
                {
                    var kv = pair.Split(new[] { '=' }, 2);
                    query[kv[0].ToLowerInvariant()] = kv.Length > 1 ? Uri.UnescapeDataString(kv[1]) : "";
                }
                rest = rest.Substring(0, q);
            }
            switch (kind)
            {
            case "usb":
                if (rest.Length == 0) return Native.uniOpenUsb();
                if (rest.StartsWith("#", StringComparison.Ordinal) && int.TryParse(rest.Substring(1), out int position))
                    return Native.uniOpenUsbEx(position);
                var ids = rest.Split(':');
                if (ids.Length == 2 && int.TryParse(ids[0], NumberStyles.HexNumber, null, out int vid) &&
                    int.TryParse(ids[1], NumberStyles.HexNumber, null, out int pid))
                    return Native.uniOpenUsbByVidPid(vid, pid);
                return (int)ErrorCode.Argument;
            case "com":
                Func<string, string, string> Get = (key, fallback) => query.ContainsKey(key) ? query[key] : fallback;
                var flows = new Dictionary<string, int> { { "none", 0 }, { "xon", 1 }, { "xonxoff", 1 }, { "rts", 2 }, { "rtscts", 2 }, { "dtr", 3 }, { "dtrdsr", 3 } };
                string parity = Get("parity", "N").ToUpperInvariant();
                if (!int.TryParse(Get("baud", "9600"), out int baud) || !int.TryParse(Get("data", "8"), out int data) ||
                    !int.TryParse(Get("stop", "1"), out int stop) || parity.Length != 1 || "NEOMS".IndexOf(parity[0]) < 0 ||
                    !flows.TryGetValue(Get("flow", "none").ToLowerInvariant().Replace("/", ""), out int flow))
                    return (int)ErrorCode.Argument;
                return Native.uniOpenComEx(rest, baud, data, parity[0], stop, flow);
            case "lpt":
                return Native.uniOpenLpt(rest);
            case "queue":
                return Native.uniOpenPrinterQueue(Uri.UnescapeDataString(rest));
            case "tcp":
                int portAt = rest.LastIndexOf(':');
                string host = portAt < 0 ? rest : rest.Substring(0, portAt);
                if (!int.TryParse(portAt < 0 ? "9100" : rest.Substring(portAt + 1), out int port)) return (int)ErrorCode.Argument;
                IPAddress ip;
                try { ip = Dns.GetHostAddresses(host).First(a => a.AddressFamily == AddressFamily.InterNetwork); }
                catch (Exception) { return (int)ErrorCode.Argument; }
                if (Native.uniInitNetSev() == 0) return (int)ErrorCode.NotConnected;
                return Native.uniConnectNetPortByIp(ip.ToString(), port, 0);
            }
            throw new VelmoraException((int)ErrorCode.Argument, "unknown printer address '" + address + "' (usb:, usb:VID:PID, com:PORT?baud=..., lpt:PORT, tcp:HOST:PORT, queue:NAME)");
        }

        // raw I/O
        /// <summary>Writes bytes unchanged.</summary>
        public void Write(byte[] data) => C(Native.uniWrite(H, data, data.Length));
        /// <summary>Reads up to size bytes (zeros where none came).</summary>
        public byte[] Read(int size)
        {
            var b = new byte[size];
            if (Native.uniRead(H, b, size) == 0) throw new VelmoraException((int)ErrorCode.NotConnected);
            return b;
        }
        /// <summary>Bounds every write and read on this printer in milliseconds (0: no bound).</summary>
        public void SetTimeLimits(int writeMs, int readMs) => C(Native.uniSetTimeLimits(H, writeMs, readMs));
        /// <summary>Ends a print queue's job; false when none was in progress.</summary>
        public bool EndJob() => C(Native.uniEndPrintJob(H)) == 1;

        // receipts
        /// <summary>Prints text in a code page of the printer ('?' for what it lacks); end lines with "\n".</summary>
        public void Text(string text, CodePage codePage = CodePage.Cp437, int table = -1)
        {
            var b = Encoding.UTF8.GetBytes(text);
            C(Native.PrintTextUtf8(H, (int)codePage, table, b, b.Length));
        }
        /// <summary>Prints the buffer and feeds a line.</summary>
        public void LineFeed() => C(Native.PrintWithLF(H));
        /// <summary>Prints and feeds 0..255 dot rows.</summary>
        public void Feed(int dots) => C(Native.PrintWithFeed(H, dots));
        /// <summary>Prints the buffer without a line feed.</summary>
        public void CarriageReturn() => C(Native.PrintWithCR(H));
        /// <summary>Overline.</summary>
        public void Overline(bool on = true) => C(Native.SetOverline(H, on ? 1 : 0));
        /// <summary>Superscript/subscript.</summary>
        public void Superscript(bool on = true) => C(Native.SetSuperscriptSubscript(H, on ? 1 : 0));
        /// <summary>Right indent 0..32.</summary>
        public void RightIndent(int right) => C(Native.SetRightIndent(H, right));
        /// <summary>Moves to the next tab stop.</summary>
        public void Tab() => C(Native.MovetoHT(H));
        /// <summary>Sets the tab stops (none: cleared).</summary>
        public void SetTabs(params byte[] stops)
        {
            if (stops.Contains((byte)0)) throw new VelmoraException((int)ErrorCode.Argument);
            C(Native.SetHT(H, stops.Length == 0 ? null : stops.Concat(new byte[] { 0 }).ToArray()));
        }
        /// <summary>White on black.</summary>
        public void Reverse(bool on = true) => C(Native.PrintReverse(H, on ? 1 : 0));
        /// <summary>Underline.</summary>
        public void Underline(bool on = true) => C(Native.SetUnderline(H, on ? 1 : 0));
        /// <summary>Highlight.</summary>
        public void Highlight(bool on = true) => C(Native.SetHighlight(H, on ? 1 : 0));
        /// <summary>Character rotation in quarter turns 0..3.</summary>
        public void Rotation(int quarterTurns) => C(Native.SetRevolve(H, quarterTurns));
        /// <summary>Absolute print position in dots.</summary>
        public void Position(int dots) => C(Native.SetAbsolutePos(H, dots));
        /// <summary>Left indent 0..32.</summary>
        public void Indent(int left) => C(Native.SetLeftIndent(H, left));
        /// <summary>Line spacing in dots.</summary>
        public void LineSpacing(int dots) => C(Native.SetLineSpace(H, dots));
        /// <summary>Character spacing in dots.</summary>
        public void CharSpacing(int dots) => C(Native.SetFontSpace(H, dots));
        /// <summary>Alignment of the following lines.</summary>
        public void Align(Alignment alignment) => C(Native.SetAlignment(H, (int)alignment));
        /// <summary>Magnifies characters 0..8 times each way.</summary>
        public void Magnify(int width, int height) => C(Native.Setmagnification(H, width, height));
        /// <summary>Bold, double height, double width.</summary>
        public void Style(bool bold = false, bool doubleHeight = false, bool doubleWidth = false) =>
            C(Native.SetCharacterFormat(H, bold ? 1 : 0, doubleHeight ? 1 : 0, doubleWidth ? 1 : 0));
        /// <summary>Prints a barcode (Code 128 data starts with its code set, "{B" for text).</summary>
        public void Barcode(string data, BarcodeType type = BarcodeType.Code128, int height = 80, int module = 2, int textPosition = 2)
        {
            var b = Encoding.UTF8.GetBytes(data);
            C(Native.SetBarCodeHeight(H, height));
            C(Native.SetBarCodeWidth(H, module));
            C(Native.SetBarCodeText(H, textPosition));
            C(Native.PrintBarCode(H, 1, (int)type, b.Length, Library.Z(data)));
        }
        /// <summary>Prints a QR code (version 0: the smallest that holds the data).</summary>
        public void QrCode(string data, int module = 4, QrEcc ecc = QrEcc.M, int version = 0)
        {
            var b = Encoding.UTF8.GetBytes(data);
            C(Native.SetQRcodeMagnification(H, module));
            C(Native.PrintQRcode(H, 1, version, (int)ecc, b.Length, Library.Z(data)));
        }
        /// <summary>Cuts the paper after feeding 0..255 motion units.</summary>
        public void Cut(bool partial = false, int feed = 0) => C(Native.CutPaper(H, partial ? 1 : 0, feed));
        /// <summary>Kicks a cash drawer open (pulse times in 2 ms units).</summary>
        public void OpenDrawer(int connector = 0, int onTime = 50, int offTime = 50) => C(Native.OpenCashDrawer(H, connector, onTime, offTime));
        /// <summary>Initialises the printer.</summary>
        public void Reset() => C(Native.factoryReset(H));
        /// <summary>Feeds to the next label.</summary>
        public void NextLabel() => C(Native.NextLabel(H));
        /// <summary>Feeds label stock back.</summary>
        public void BackFeed(int distance) => C(Native.Label_BackFeed(H, distance));

        // pictures
        /// <summary>Prints a picture file (PNG, JPEG, GIF, BMP) scaled to width dots (0: its own).</summary>
        public void Picture(string path, int width = 0, Tone tone = Tone.FloydSteinberg, int bandRows = 0) =>
            C(Native.uniPrintPicture(H, path, width, (int)tone, bandRows));
        /// <summary>Prints 8-bit grey pixels (0 black .. 255 white), rows of width bytes.</summary>
        public void Picture(byte[] grey, int width, int height, int targetWidth = 0, Tone tone = Tone.FloydSteinberg) =>
            C(Native.uniPrintPixels(H, grey, 0, width, height, width, targetWidth, (int)tone, 0));
        /// <summary>Prints a BMP file dot for dot.</summary>
        public void Bitmap(string path) => C(Native.uniPrintImg1d76(H, path, 0));
        /// <summary>Prints a BMP file of at most 24 rows as column bit image.</summary>
        public void BitmapColumn(string path) => C(Native.uniPrintImg1b2a(H, path));
        /// <summary>Stores a BMP file as the printer's logo.</summary>
        public void DownloadLogo(string path) => C(Native.uniDownLogo(H, path));
        /// <summary>Prints the stored logo.</summary>
        public void PrintLogo() => C(Native.uniprintBmpInFlash(H, 0, 0));

        // status
        /// <summary>A receipt printer's real-time status; null when it did not answer in time.</summary>
        public StatusReport Status(StatusRequest request = StatusRequest.Printer) =>
            C(Native.uniReadRealTimeStatus(H, (int)request, out byte b, out uint f)) == 1 ? new StatusReport(b, f) : null;
        /// <summary><see cref="Status"/> without blocking the caller.</summary>
        public Task<StatusReport> StatusAsync(StatusRequest request = StatusRequest.Printer) => Task.Run(() => Status(request));
        /// <summary>A label printer's status; null when it did not answer in time.</summary>
        public StatusReport LabelStatus() =>
            C(Native.TSPL_ReadStatus(H, out byte b, out uint f)) == 1 ? new StatusReport(b, f) : null;
        /// <summary>The printer's status byte (1B 76); null when none came.</summary>
        public byte? PrintState() => Native.ReadPrintState(H, out byte b) == 1 ? b : (byte?)null;
        /// <summary><see cref="LabelStatus"/> without blocking the caller.</summary>
        public Task<StatusReport> LabelStatusAsync() => Task.Run(() => LabelStatus());

        // labels
        /// <summary>Label size and gap in millimetres.</summary>
        public void LabelSize(int widthMm, int heightMm, int gapMm = 2, int gapOffsetMm = 0) => C(Native.TSPL_SetPageSize(H, widthMm, heightMm, gapMm, gapOffsetMm));
        /// <summary>Speed code 1..4, density 0..15, direction 0..1.</summary>
        public void LabelSetup(int speed = 2, int density = 8, int direction = 0) => C(Native.TSPL_SetPrintParam(H, speed, density, direction));
        /// <summary>Clears the label image.</summary>
        public void LabelClear() => C(Native.TSPL_Clear(H));
        /// <summary>The label's reference point.</summary>
        public void LabelReference(int x, int y) => C(Native.TSPL_SetReference(H, x, y));
        /// <summary>Shifts the print position, -203..203 dots.</summary>
        public void LabelShift(int dots) => C(Native.TSPL_SetPrintShift(H, dots));
        /// <summary>The label printer's code page (CODEPAGE n).</summary>
        public void LabelCodePage(int codePage) => C(Native.TSPL_SetCodePage(H, codePage));
        /// <summary>Feeds to the start of the next label.</summary>
        public void LabelHome() => C(Native.TSPL_HOME(H));
        /// <summary>Prints the self-test page.</summary>
        public void LabelSelfTest() => C(Native.TSPL_SELFTEST(H));
        /// <summary>Clears an area.</summary>
        public void LabelErase(int x, int y, int width, int height) => C(Native.TSPL_ERASE(H, x, y, width, height));
        /// <summary>Draws raw BITMAP data (a 0 bit prints).</summary>
        public void LabelBitmap(int x, int y, int widthBytes, int height, byte[] data, int mode = 0)
        {
            if (data == null || data.Length < widthBytes * height) throw new VelmoraException((int)ErrorCode.Argument);
            C(Native.TSPL_DrawBitmap(H, x, y, widthBytes, height, mode, data));
        }
        /// <summary>Draws a BMP file dot for dot.</summary>
        public void LabelBitmapFile(int x, int y, string path, int mode = 0) => C(Native.TSPL_DrawBitmapFromDisk(H, x, y, mode, path));
        /// <summary>Places a file stored in the printer (".BMP" or ".PCX").</summary>
        public void LabelStoredPicture(int x, int y, string fileName) => C(Native.TSPL_DrawPicFile(H, x, y, fileName));
        /// <summary>Stores a file in the printer (null data: DOWNLOAD "name" alone).</summary>
        public void LabelDownload(string name, string data = null) =>
            C(Native.TSPL_DOWNLOAD(H, name, data == null ? 0 : Encoding.UTF8.GetByteCount(data), data == null ? null : Library.Z(data)));
        /// <summary>Prints sets x copies of the label.</summary>
        public void LabelPrint(int sets = 1, int copies = 1) => C(Native.TSPL_PRINT(H, sets, copies));
        /// <summary>Beeps.</summary>
        public void LabelSound(int level, int interval) => C(Native.TSPL_SOUND(H, level, interval));
        /// <summary>A filled bar.</summary>
        public void LabelBar(int x, int y, int width, int height) => C(Native.TSPL_DrawLine(H, x, y, width, height));
        /// <summary>A box.</summary>
        public void LabelBox(int x0, int y0, int x1, int y1, int thickness = 2) => C(Native.TSPL_DrawRectangle(H, x0, y0, x1, y1, thickness));
        /// <summary>Reverses an area.</summary>
        public void LabelReverse(int x, int y, int width, int height) => C(Native.TSPL_REVERSE(H, x, y, width, height));
        /// <summary>Draws text converted to a code page.</summary>
        public void LabelText(int x, int y, string text, string font = "3", int rotation = 0, int xScale = 1, int yScale = 1, CodePage codePage = CodePage.Cp1252) =>
            C(Native.TSPL_DrawTextUtf8(H, x, y, font, rotation, xScale, yScale, (int)codePage, Library.Z(text)));
        /// <summary>Draws a barcode of a TSPL type ("128", "39", "EAN13", ...).</summary>
        public void LabelBarcode(int x, int y, string data, string type = "128", int height = 80, bool readable = true, int rotation = 0, int narrow = 2, int wide = 2) =>
            C(Native.TSPL_DrawBarCodeUtf8(H, x, y, type, height, readable ? 1 : 0, rotation, narrow, wide, (int)CodePage.Cp1252, Library.Z(data)));
        /// <summary>Draws a QR code (its content in UTF-8).</summary>
        public void LabelQrCode(int x, int y, string data, int cell = 4, string ecc = "M", int rotation = 0) =>
            C(Native.TSPL_DrawQRcodeUtf8(H, x, y, ecc, cell, "A", rotation, "M2", "S7", (int)CodePage.Utf8, Library.Z(data)));
        /// <summary>Draws a picture file on the label.</summary>
        public void LabelPicture(int x, int y, string path, int width = 0, Tone tone = Tone.FloydSteinberg, int mode = 0) =>
            C(Native.TSPL_DrawPicture(H, x, y, mode, path, width, (int)tone, 0));
        /// <summary>Draws 8-bit grey pixels on the label.</summary>
        public void LabelPicture(int x, int y, byte[] grey, int width, int height, int targetWidth = 0, Tone tone = Tone.FloydSteinberg) =>
            C(Native.TSPL_DrawPixels(H, x, y, 0, grey, 0, width, height, width, targetWidth, (int)tone, 0));
    }
}
