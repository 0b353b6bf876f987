/*
 * velmora.h - public interface of Velmora.dll, the thermal-printer library.
 *
 * Include this header from C or C++ and link against the import library
 * (libVelmora.dll.a for MinGW, Velmora.lib for MSVC).  In the 32-bit library
 * every export uses the Windows API calling convention (the callee removes
 * its arguments), so each function must be called with exactly the
 * arguments declared here; the header takes care of that.
 *
 * Results: a printer handle (>= 0) or a negative error code from the open
 * functions; the write result (> 0) or a negative error code from the
 * command functions.  Error codes:
 *   -1 no printer connected / write failed     -2 serial port settings failed
 *   -3 file not found                          -4 bad argument
 *   -5 not a bitmap file                       -6 16-colour bitmap
 *   -7 out of memory
 * GetError() turns a code into its (GBK) message text.
 *
 * No export lets a C++ exception reach the caller: running out of memory
 * gives -7 (0 from the exports that report failure as 0, NULL from GetError).
 */
#ifndef VELMORA_H
#define VELMORA_H

#if defined(_WIN32)
#  define VELMORA_CALL __stdcall
#  if defined(VELMORA_BUILDING)
#    define VELMORA_API
#  else
#    define VELMORA_API __declspec(dllimport)
#  endif
#else
#  define VELMORA_CALL
#  define VELMORA_API
#endif

#define VELMORA_ERR_NOT_CONNECTED  (-1)
#define VELMORA_ERR_SERIAL_SETUP   (-2)
#define VELMORA_ERR_NO_FILE        (-3)
#define VELMORA_ERR_ARGUMENT       (-4)
#define VELMORA_ERR_NOT_BITMAP     (-5)
#define VELMORA_ERR_16_COLOUR      (-6)
#define VELMORA_ERR_NO_MEMORY      (-7)
#define VELMORA_ERR_ACCESS_DENIED  (-8)  /* the device exists but may not be opened (POSIX builds) */

#ifdef __cplusplus
extern "C" {
#endif

/* Connection and raw I/O */
VELMORA_API int VELMORA_CALL uniOpenUsb(void);
VELMORA_API int VELMORA_CALL uniOpenUsbByVidPid(int vendorId, int productId);
VELMORA_API int VELMORA_CALL uniOpenUsbEx(int position);
/* Port names are the port's name only: COM or LPT (any case), the number
 * 1..255 without a leading zero, and at most a trailing colon ("COM3",
 * "lpt1:"); anything else is -4. */
VELMORA_API int VELMORA_CALL uniOpenComA(const char *portName, int baudRate);
VELMORA_API int VELMORA_CALL uniOpenLpt(const char *portName);
VELMORA_API int VELMORA_CALL uniInitNetSev(void);
/* ipv4: dotted decimal, four numbers 0..255 without leading zeros
 * ("192.168.1.20"; "192.168.001.020" is -4, since other readers take a
 * leading zero as octal).  The connection goes to exactly that address. */
VELMORA_API int VELMORA_CALL uniConnectNetPortByIp(const char *ipv4, int port, int unused);
/* Writes every byte (send on a network printer, WriteFile on a port):
 * 1 when all were written, -1 when the write failed or stopped short. */
VELMORA_API int VELMORA_CALL uniWrite(int printer, const void *data, int size);
VELMORA_API int VELMORA_CALL uniRead(int printer, void *buffer, int size);
VELMORA_API int VELMORA_CALL uniClose(int printer);
/* Returns a new zero-filled block holding the GBK message of the code
 * (empty for a value that is no error code); release it with uniFreeError. */
VELMORA_API char *VELMORA_CALL GetError(int code);
/* Releases a block returned by GetError, whatever C runtime the caller
 * uses (free() of another runtime cannot release it).  NULL is accepted and
 * ignored.  Returns 1 when a block was released, 0 for NULL. */
VELMORA_API int VELMORA_CALL uniFreeError(char *message);

/* Images */
VELMORA_API int VELMORA_CALL uniPrintImg1d76(int printer, const char *bmpPath, int unused);
VELMORA_API int VELMORA_CALL uniPrintImg1b2a(int printer, const char *bmpPath);
VELMORA_API int VELMORA_CALL uniPrintImgStream(int printer, int width, int height, const void *pixels);
VELMORA_API int VELMORA_CALL uniDownLogo(int printer, const char *bmpPath);
VELMORA_API int VELMORA_CALL uniprintBmpInFlash(int printer, int unused1, int unused2);

/* Receipt commands (flags: only the low byte counts, nonzero = on) */
VELMORA_API int VELMORA_CALL PrintWithLF(int printer);
VELMORA_API int VELMORA_CALL PrintWithCR(int printer);
VELMORA_API int VELMORA_CALL PrintWithFeed(int printer, int dots);
VELMORA_API int VELMORA_CALL MovetoHT(int printer);
VELMORA_API int VELMORA_CALL PrintReverse(int printer, int on);
VELMORA_API int VELMORA_CALL SetHT(int printer, const void *tabPositions);
VELMORA_API int VELMORA_CALL SetOverline(int printer, int on);
VELMORA_API int VELMORA_CALL SetUnderline(int printer, int on);
VELMORA_API int VELMORA_CALL SetHighlight(int printer, int on);
VELMORA_API int VELMORA_CALL SetRevolve(int printer, int rotation);
VELMORA_API int VELMORA_CALL SetAbsolutePos(int printer, int position);
VELMORA_API int VELMORA_CALL SetLeftIndent(int printer, int indent);
VELMORA_API int VELMORA_CALL SetRightIndent(int printer, int indent);
VELMORA_API int VELMORA_CALL SetLineSpace(int printer, int spacing);
VELMORA_API int VELMORA_CALL SetFontSpace(int printer, int spacing);
VELMORA_API int VELMORA_CALL SetAlignment(int printer, int alignment);
VELMORA_API int VELMORA_CALL SetSuperscriptSubscript(int printer, int on);
VELMORA_API int VELMORA_CALL SetHmagnification(int printer, int factor);
VELMORA_API int VELMORA_CALL SetVmagnification(int printer, int factor);
VELMORA_API int VELMORA_CALL Setmagnification(int printer, int first, int second);
VELMORA_API int VELMORA_CALL SetCharacterFormat(int printer, int emphasized, int doubleHeight, int doubleWidth);
VELMORA_API int VELMORA_CALL SetBarCodeHeight(int printer, int height);
VELMORA_API int VELMORA_CALL SetBarCodeWidth(int printer, int width);
VELMORA_API int VELMORA_CALL SetBarCodeText(int printer, int position);
VELMORA_API int VELMORA_CALL SetBarCodeHposition(int printer, int position);
/* Symbologies 0..6 only uncounted (counted = 0), with data of the printable
 * bytes 0x20..0x7E only; 65..73 only counted (length = the data's length). */
VELMORA_API int VELMORA_CALL PrintBarCode(int printer, int counted, int symbology, int length, const char *data);
VELMORA_API int VELMORA_CALL SetQRcodeMagnification(int printer, int moduleSize);
VELMORA_API int VELMORA_CALL PrintQRcode(int printer, int counted, int p, int q, int length, const char *data);
/* Input already waiting on a serial port or a socket is discarded before the
 * request, so an earlier request's late answer is never taken for this one. */
VELMORA_API int VELMORA_CALL ReadPrintState(int printer, unsigned char *status);
VELMORA_API int VELMORA_CALL factoryReset(int printer);
VELMORA_API int VELMORA_CALL NextLabel(int printer);
VELMORA_API int VELMORA_CALL Label_BackFeed(int printer, int distance);

/* Label commands */
VELMORA_API int VELMORA_CALL TSPL_SetPageSize(int printer, int widthMm, int heightMm, int gapMm, int gapOffsetMm);
VELMORA_API int VELMORA_CALL TSPL_SetPrintParam(int printer, int speedCode, int density, int direction);
VELMORA_API int VELMORA_CALL TSPL_Clear(int printer);
VELMORA_API int VELMORA_CALL TSPL_SetReference(int printer, int x, int y);
VELMORA_API int VELMORA_CALL TSPL_SetPrintShift(int printer, int shift);
VELMORA_API int VELMORA_CALL TSPL_SetCodePage(int printer, int codePage);
VELMORA_API int VELMORA_CALL TSPL_HOME(int printer);
VELMORA_API int VELMORA_CALL TSPL_PRINT(int printer, int sets, int copies);
VELMORA_API int VELMORA_CALL TSPL_SOUND(int printer, int level, int interval);
VELMORA_API int VELMORA_CALL TSPL_SELFTEST(int printer);
VELMORA_API int VELMORA_CALL TSPL_DrawLine(int printer, int x, int y, int width, int height);
VELMORA_API int VELMORA_CALL TSPL_DrawRectangle(int printer, int xStart, int yStart, int xEnd, int yEnd, int thickness);
VELMORA_API int VELMORA_CALL TSPL_ERASE(int printer, int x, int y, int width, int height);
VELMORA_API int VELMORA_CALL TSPL_REVERSE(int printer, int x, int y, int width, int height);
VELMORA_API int VELMORA_CALL TSPL_DrawText(int printer, int x, int y, const char *font, int rotation,
                                           int xMultiplication, int yMultiplication, const char *content);
VELMORA_API int VELMORA_CALL TSPL_DrawBarCode(int printer, int x, int y, const char *codeType, int height,
                                              int humanReadable, int rotation, int narrow, int wide,
                                              const char *content);
VELMORA_API int VELMORA_CALL TSPL_DrawQRcode(int printer, int x, int y, const char *eccLevel, int cellWidth,
                                             const char *mode, int rotation, const char *model,
                                             const char *mask, const char *content);
VELMORA_API int VELMORA_CALL TSPL_DrawBitmap(int printer, int x, int y, int widthBytes, int height, int mode,
                                             const void *data);
VELMORA_API int VELMORA_CALL TSPL_DrawBitmapFromDisk(int printer, int x, int y, int mode, const char *bmpPath);
VELMORA_API int VELMORA_CALL TSPL_DrawPicFile(int printer, int x, int y, const char *fileName);
/* size > 0: size must equal strlen(data) (the printer reads exactly size
 * bytes as the file), otherwise -4. */
VELMORA_API int VELMORA_CALL TSPL_DOWNLOAD(int printer, const char *name, int size, const char *data);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_H */
