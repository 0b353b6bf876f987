/*
 * velmora.h - public interface of the Velmora thermal-printer library.
 *
 * The library drives receipt printers with ESC/POS bytes and label printers
 * with TSPL text over USB, serial (COM), parallel (LPT), TCP and print
 * queues, prints UTF-8 text in the printers' code pages, and turns PNG,
 * JPEG, GIF and BMP pictures into the printers' bit-image formats.  It is
 * Velmora.dll on Windows (32-bit and 64-bit, the same exports under the
 * same ordinals) and libvelmora.so on Linux (the same functions).
 *
 * Using it: include this header from C or C++ and link against the import
 * library (libVelmora.dll.a for MinGW, Velmora.lib for MSVC) or
 * libvelmora.so (pkg-config velmora, or CMake's find_package(Velmora)).  In the
 * 32-bit library every export uses the Windows API calling convention (the
 * callee removes its arguments), so each function must be called with
 * exactly the arguments declared here, ignored ones included; the header
 * takes care of that.
 *
 * Printer handles.  An open function (uniOpenUsb, uniOpenUsbByVidPid,
 * uniOpenUsbEx, uniOpenComA, uniOpenLpt, uniConnectNetPortByIp,
 * uniOpenPrinterQueue) returns a
 * printer handle, an int >= 0, or a negative error code.  The caller owns
 * the handle until uniClose.  Between calls the library keeps, for a
 * print-queue handle (uniOpenPrinterQueue), its queue and the job in
 * progress, for a document (uniDocCreate) its bytes and profile, for a
 * handle given time limits (uniSetTimeLimits), its limits and whether a
 * limited write left it stalled, and for a handle given a printer profile
 * (uniSetPrinterProfile), its receipt command set and paper width;
 * uniClose forgets them, and nothing else is kept.  A negative value is never a handle: a command
 * given one returns VELMORA_ERR_NOT_CONNECTED without touching any device,
 * so an open's error code can be passed on without a test.
 *
 * Commands.  Every command export tests its arguments first (a refused
 * argument gives its code whatever the handle, and nothing is sent), then
 * composes the whole command and writes it in one write: 1 when every byte
 * was written, VELMORA_ERR_NOT_CONNECTED when the handle is negative or the
 * write failed or stopped short (bytes before the failure may have reached
 * the printer; nothing is retried).  "Sends" below gives the bytes in
 * hexadecimal, two-byte numbers low byte first, or the TSPL text, whose
 * lines end in LF CR ("\n\r") and whose numbers are signed decimal.
 * Strings are 8-bit text, sent unchanged unless said otherwise.
 *
 * Flags.  A receipt command's on/off argument counts by its low 8 bits only:
 * nonzero sends 01, zero sends 00 (so 256 is "off").
 *
 * Threads.  Any export may be called from any thread (the handles' time
 * limits are kept under a lock).  Calls on one handle from several threads
 * must be serialised by the caller.
 *
 * No export lets a C++ exception reach its caller: running out of memory
 * gives VELMORA_ERR_NO_MEMORY (0 from the exports that report failure as 0,
 * NULL from GetError).
 */
#ifndef VELMORA_H
#define VELMORA_H

#if defined(_WIN32)
#define VELMORA_CALL __stdcall
#if defined(VELMORA_BUILDING)
#define VELMORA_API
#else
#define VELMORA_API __declspec(dllimport)
#endif
#else
#define VELMORA_CALL
#if defined(VELMORA_BUILDING) && defined(__GNUC__)
#define VELMORA_API __attribute__((visibility("default")))
#else
#define VELMORA_API
#endif
#endif

/* The library's version, as the release names it (MAJOR.MINOR.PATCH).  The
 * build refuses to configure when these differ from the project's version
 * (CMakeLists.txt), the one place where it is set.  uniGetVersion gives
 * the version of the library actually loaded, as VELMORA_VERSION. */
#define VELMORA_VERSION_MAJOR 1
#define VELMORA_VERSION_MINOR 1
#define VELMORA_VERSION_PATCH 0
#define VELMORA_VERSION_STRING "1.1.0"
#define VELMORA_VERSION (VELMORA_VERSION_MAJOR * 10000 + VELMORA_VERSION_MINOR * 100 + VELMORA_VERSION_PATCH)

/* Error codes: the negative results.  GetError gives each one's message. */
#define VELMORA_ERR_NOT_CONNECTED (-1) /* no printer: negative handle, write failed, no device found or opened */
#define VELMORA_ERR_SERIAL_SETUP (-2)  /* the serial port opened but refused its settings (it is closed again) */
#define VELMORA_ERR_NO_FILE (-3)       /* the bitmap file cannot be opened for reading */
#define VELMORA_ERR_ARGUMENT (-4)      /* an argument is wrong or out of range */
#define VELMORA_ERR_NOT_BITMAP (-5)    /* the file is no bitmap this library reads */
#define VELMORA_ERR_16_COLOUR (-6)     /* a 16-colour (4 bits per pixel) bitmap */
#define VELMORA_ERR_NO_MEMORY (-7)     /* memory ran out, or a picture beyond the library's limits */
#define VELMORA_ERR_ACCESS_DENIED (-8) /* the device exists but this process may not open it (never on Windows) */
#define VELMORA_ERR_UNSUPPORTED (-9)   /* not supported by the handle's receipt command set; nothing was sent */
#define VELMORA_ERR_MARKUP (-10)       /* the receipt markup has a fault (uniPrintMarkup names its line and column) */

/* Receipt command sets for uniSetPrinterProfile and uniDocCreate. */
#define VELMORA_COMMANDS_NATIVE 0 /* this library's own frames, as every receipt export has always sent them */
#define VELMORA_COMMANDS_COMMON 1 /* the common ESC/POS command set most receipt printers read */

/* Status flags: what uniReadRealTimeStatus and TSPL_ReadStatus decode from
 * a printer's status byte, or-ed together.  Each call sets only the flags
 * its answer can carry (see there); the others are 0. */
#define VELMORA_STATUS_PAPER_OUT 0x00000001u           /* no paper (receipt: printing stopped at the paper end) */
#define VELMORA_STATUS_PAPER_NEAR_END 0x00000002u      /* the paper roll is nearly used up */
#define VELMORA_STATUS_COVER_OPEN 0x00000004u          /* the cover is open */
#define VELMORA_STATUS_DRAWER_OPEN 0x00000008u         /* the drawer connector's pin 3 is high (most drawers: open) */
#define VELMORA_STATUS_OFFLINE 0x00000010u             /* the printer is offline */
#define VELMORA_STATUS_CUTTER_ERROR 0x00000020u        /* the cutter failed */
#define VELMORA_STATUS_UNRECOVERABLE_ERROR 0x00000040u /* an error that needs the printer switched off */
#define VELMORA_STATUS_RECOVERABLE_ERROR 0x00000080u   /* an error that clears itself (head temperature) */
#define VELMORA_STATUS_ERROR 0x00000100u               /* an error stopped the printer */
#define VELMORA_STATUS_WAITING_ONLINE 0x00000200u      /* waiting to come back online */
#define VELMORA_STATUS_FEED_BUTTON 0x00000400u         /* the feed button is held down */
#define VELMORA_STATUS_PAPER_FEEDING 0x00000800u       /* paper is being fed by the feed button */
#define VELMORA_STATUS_HEAD_OPEN 0x00001000u           /* label printer: the print head is open */
#define VELMORA_STATUS_PAPER_JAM 0x00002000u           /* label printer: paper jam */
#define VELMORA_STATUS_RIBBON_OUT 0x00004000u          /* label printer: no ribbon */
#define VELMORA_STATUS_PAUSED 0x00008000u              /* label printer: paused */
#define VELMORA_STATUS_PRINTING 0x00010000u            /* label printer: printing */
#define VELMORA_STATUS_OTHER_ERROR 0x00020000u         /* label printer: any other error */

/* Serial flow control for uniOpenComEx. */
#define VELMORA_FLOW_NONE 0
#define VELMORA_FLOW_XON_XOFF 1 /* software: XON/XOFF characters */
#define VELMORA_FLOW_RTS_CTS 2  /* hardware: RTS/CTS lines */
#define VELMORA_FLOW_DTR_DSR 3  /* hardware: DTR/DSR lines */

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================
 * Connection and raw I/O
 * ==================================================================== */

/** Opens the first USB printer the system lists.
 *
 * Every call lists the present USB printers afresh (at most 260, paths of
 * at most 259 characters) and opens the first for exclusive use.
 *
 * @returns a printer handle; VELMORA_ERR_NOT_CONNECTED when no printer is
 *          listed or it cannot be opened (in use, gone);
 *          VELMORA_ERR_ACCESS_DENIED; VELMORA_ERR_NO_MEMORY.
 */
VELMORA_API int VELMORA_CALL uniOpenUsb(void);

/** Opens the first listed USB printer with the given ids that opens.
 *
 * The ids are read from the hardware id field of each listed device path
 * ("...#VID_0483&PID_5720#..."; hexadecimal, any case).  A matching printer
 * that is busy does not hide a later one; no other handle is left open.
 *
 * @param vendorId   the USB vendor id, e.g. 0x0483.
 * @param productId  the USB product id, e.g. 0x5720.
 * @returns a printer handle; VELMORA_ERR_NOT_CONNECTED when no listed
 *          printer matches or none that matches opens;
 *          VELMORA_ERR_ACCESS_DENIED when a matching printer refused this
 *          process and none opened; VELMORA_ERR_NO_MEMORY.
 */
VELMORA_API int VELMORA_CALL uniOpenUsbByVidPid(int vendorId, int productId);

/** Opens the USB printer at a position of the system's list.
 *
 * @param position  counted from 0, in the order uniOpenUsb sees them.
 * @returns a printer handle; VELMORA_ERR_ARGUMENT for a negative position
 *          (nothing is listed); VELMORA_ERR_NOT_CONNECTED when the position
 *          is not below the number of printers or the printer cannot be
 *          opened; VELMORA_ERR_ACCESS_DENIED; VELMORA_ERR_NO_MEMORY.
 */
VELMORA_API int VELMORA_CALL uniOpenUsbEx(int position);

/** Opens a serial port for exclusive use and sets up its line.
 *
 * The line: the given rate, 8 data bits, no parity, 1 stop bit, no flow
 * control, DTR and RTS on.
 *
 * @param portName  the port's name only: COM (any case), the number
 *                  1..255 without a leading zero, at most one trailing
 *                  colon ("COM3", "com12:").  Anything else (a path after
 *                  the name, blanks, "COM03") is VELMORA_ERR_ARGUMENT and
 *                  no device is touched.  libvelmora.so also takes a
 *                  device path ("/dev/ttyUSB0"), of a device that can be
 *                  a printer port: see uniOpenLpt.
 * @param baudRate  bits per second, passed on unchanged.
 * @returns a printer handle; VELMORA_ERR_ARGUMENT (no name, or not a port
 *          name); VELMORA_ERR_NOT_CONNECTED (no such port, or in use);
 *          VELMORA_ERR_ACCESS_DENIED; VELMORA_ERR_SERIAL_SETUP (the line
 *          settings were refused, a rate of 0 or less included: the port
 *          is closed again).
 */
VELMORA_API int VELMORA_CALL uniOpenComA(const char *portName, int baudRate);

/** Opens a parallel port for exclusive use.
 *
 * @param portName  LPT (any case), the number 1..255 without a leading
 *                  zero, at most one trailing colon ("LPT1", "lpt2:");
 *                  anything else is VELMORA_ERR_ARGUMENT.  libvelmora.so
 *                  also takes a device path ("/dev/usb/lp0") of a device
 *                  that can be a printer port, by its class in sysfs
 *                  (/sys/dev/char/MAJOR:MINOR): a serial terminal with
 *                  hardware behind it, a parallel port, a USB printer, a
 *                  pseudo-terminal; and (here, not uniOpenComA) a FIFO
 *                  that a program reads.  Any other file or device
 *                  (/dev/null, /dev/zero, /dev/full, /dev/kmsg, a
 *                  console, ...) is VELMORA_ERR_ARGUMENT and is not
 *                  opened.
 * @returns a printer handle; VELMORA_ERR_ARGUMENT;
 *          VELMORA_ERR_NOT_CONNECTED (no such port, or in use);
 *          VELMORA_ERR_ACCESS_DENIED.
 */
VELMORA_API int VELMORA_CALL uniOpenLpt(const char *portName);

/** Opens a serial port for exclusive use with every line setting given.
 *
 * @param portName  as for uniOpenComA.
 * @param baudRate  bits per second, passed on unchanged (0 or less is
 *                  refused by the line: VELMORA_ERR_SERIAL_SETUP).
 * @param dataBits  5..8.
 * @param parity    'N' none, 'E' even, 'O' odd, 'M' mark, 'S' space.
 * @param stopBits  1 or 2.
 * @param flow      VELMORA_FLOW_NONE, _XON_XOFF, _RTS_CTS or _DTR_DSR.  On
 *                  Windows, DTR and RTS are held on unless they carry the
 *                  flow control.
 * @returns a printer handle; VELMORA_ERR_ARGUMENT (no name, not a port
 *          name, or a setting outside the lists above: tested before any
 *          device is touched); VELMORA_ERR_SERIAL_SETUP also for a line
 *          the system cannot run (DTR/DSR flow control or mark and space
 *          parity where the POSIX system has none: Linux has no DTR/DSR
 *          flow control); otherwise as uniOpenComA.
 */
VELMORA_API int VELMORA_CALL uniOpenComEx(const char *portName, int baudRate, int dataBits, int parity, int stopBits,
                                          int flow);

/** Lists the printers this library can open: print queues, USB printers,
 * serial and parallel ports, found afresh on every call.
 *
 * The list is plain text, one line per printer, each line ended by "\n"
 * (LF), its fields separated by one TAB and no other blank; the first
 * field is the kind, the others what the open of that kind takes:
 *
 *     queue<TAB>NAME                        uniOpenPrinterQueue(NAME)
 *     usb<TAB>POSITION<TAB>VVVV<TAB>PPPP    uniOpenUsbEx(POSITION), or
 *                                           uniOpenUsbByVidPid(0xVVVV, 0xPPPP)
 *     serial<TAB>NAME                       uniOpenComA(NAME, rate)
 *     parallel<TAB>NAME                     uniOpenLpt(NAME)
 *
 * e.g. "queue\tKitchen\nusb\t0\t0483\t5720\nserial\tCOM1\n".  Queues
 * come first (in the print system's order), then USB printers by position
 * (decimal, counted as uniOpenUsbEx counts; VVVV and PPPP are the vendor
 * and product ids as four upper-case hexadecimal digits), then serial and
 * parallel ports by number.  A name is 8-bit text as the system gives it
 * (the ANSI code page on Windows; blanks may be part of it); a printer
 * whose name would break the format (a TAB, a line break or any other
 * control character) is left out.  Ports are named as the opens take them:
 * "COM3", "LPT1" on Windows; device paths ("/dev/ttyUSB0", "/dev/lp0")
 * elsewhere.  A USB printer may leave or be added between this call and
 * an open, which moves the positions of the printers after it.  An
 * unreachable print system gives no queue lines, not an error; on Linux
 * the CUPS server gets at most 5 seconds to connect and 10 seconds for its
 * answer in all, however slowly it sends.
 *
 * @param buffer  receives the list and its terminating NUL when it fits;
 *                may be NULL when size is 0 (to ask for the size).
 * @param size    the buffer's size in bytes, NUL included.
 * @returns the size the whole list needs in bytes, its NUL included (1 for
 *          an empty list).  When that is at most `size` the list was
 *          written; otherwise `buffer` holds an empty string (if size > 0)
 *          and the caller calls again with a buffer that large (the list
 *          may have grown meanwhile: the result tells again).  Nothing is
 *          ever written past `size` bytes.  VELMORA_ERR_ARGUMENT for a
 *          negative size or a NULL buffer with a size above 0 (nothing
 *          written); VELMORA_ERR_NO_MEMORY (the buffer then holds an empty
 *          string).
 */
VELMORA_API int VELMORA_CALL uniListPrinters(char *buffer, int size);

/** Makes the network usable for uniConnectNetPortByIp (on Windows: starts
 * Windows Sockets; call it once, at least, before connecting; it is never
 * shut down by the library).
 *
 * @returns 1 on success, 0 on failure.
 */
VELMORA_API int VELMORA_CALL uniInitNetSev(void);

/** Connects to a network printer over TCP.
 *
 * Waits at most 5 seconds for the connection; a failed connection leaves
 * nothing open.
 *
 * @param ipv4    dotted decimal: four numbers 0..255 without leading zeros
 *                ("192.168.1.20"; "192.168.001.020" is VELMORA_ERR_ARGUMENT,
 *                since other readers take a leading zero as octal).  The
 *                connection goes to exactly that address; no name lookup.
 * @param port    the TCP port; only its low 16 bits count.
 * @param unused  ignored (but passed: see the calling convention above).
 * @returns a printer handle; VELMORA_ERR_ARGUMENT for an address text that
 *          is not strict dotted decimal; VELMORA_ERR_NOT_CONNECTED when the
 *          connection was refused, timed out or the network was not made
 *          usable.
 */
VELMORA_API int VELMORA_CALL uniConnectNetPortByIp(const char *ipv4, int port, int unused);

/** Writes the caller's bytes, unchanged, in one write.
 *
 * Every byte is written (a write that takes part is continued); a size of
 * 0 still reaches the device once, so a handle that is no open device is
 * reported.
 *
 * @param printer  a printer handle.
 * @param data     the bytes; may be NULL only when size is 0.
 * @param size     the number of bytes, >= 0.
 * @returns 1 when all were written; VELMORA_ERR_ARGUMENT for a negative
 *          size or NULL data with a size (before the handle is looked at);
 *          VELMORA_ERR_NOT_CONNECTED for a negative handle, or when the
 *          write failed or stopped short, or ran out of the handle's write
 *          limit (uniSetTimeLimits).
 */
VELMORA_API int VELMORA_CALL uniWrite(int printer, const void *data, int size);

/** Reads what the printer sent, up to size bytes.
 *
 * Without a read limit the read waits as the device's own rules say and
 * may block: a serial port as its time-outs are set, a network printer
 * until data or the end of the connection comes.  With one
 * (uniSetTimeLimits) it waits at most that long on every kind of port.  The
 * number of bytes read is not reported.
 *
 * @param printer  a printer handle.
 * @param buffer   the caller's buffer of size bytes; NULL only for size 0.
 * @param size     how many bytes to read at most, >= 0.
 * @returns 1 when the read succeeded (bytes not delivered leave the buffer
 *          as it was); 0 when it failed, when a handle with a read limit
 *          got no byte within it (size > 0), for a stalled handle, and for
 *          a negative handle, a negative size or a NULL buffer (then
 *          nothing is read).
 */
VELMORA_API int VELMORA_CALL uniRead(int printer, void *buffer, int size);

/** Closes a printer handle (a network printer's socket as a socket; a
 * print queue's job in progress ended first, as by uniEndPrintJob, whose
 * result uniClose does not report), and forgets its time limits and a
 * stall (uniSetTimeLimits) and its printer profile (uniSetPrinterProfile).
 *
 * @returns 1 when it was closed (a stalled handle too); 0 for a negative
 *          value or one that is no open handle.
 */
VELMORA_API int VELMORA_CALL uniClose(int printer);

/** Opens a print queue of the system's spooler for raw printing.
 *
 * On Windows the queue is a printer of the spooler, printed to with the
 * datatype "RAW" (the bytes reach the printer's port unchanged); elsewhere
 * it is a CUPS queue, printed to as raw data (application/vnd.cups-raw) on
 * the server libcups names (CUPS_SERVER, the client configuration, else the
 * local scheduler), over a connection of the handle's own: at most 5
 * seconds to connect and 10 seconds for each request and its answer in
 * all, however slowly the server sends (so this open returns within 15
 * seconds); the job's data, which may be large, fails when the server
 * takes none of it for 10 seconds.
 *
 * The handle works with every command export and uniWrite.  A job starts
 * at the first write that carries bytes and takes every later write whole,
 * in order, until uniEndPrintJob or uniClose ends it; the handle then
 * takes the next job.  The spooler prints a job once it has ended.  A
 * write that fails returns VELMORA_ERR_NOT_CONNECTED and cancels the job in
 * progress, so nothing of it is printed (where the spooler cannot cancel
 * it, it is ended); the next write starts a new job.  A spooler sends
 * nothing back: uniRead succeeds with nothing read, and the status exports
 * (ReadPrintState, uniReadRealTimeStatus, TSPL_ReadStatus) send their
 * request into the job and report no answer (0) without waiting for one.
 *
 * @param queueName  the queue's name as the spooler lists it (on Windows
 *                   a local printer's name or "\\server\printer"; a CUPS
 *                   queue's name), 1 to 255 bytes, no control characters.
 * @returns a printer handle; VELMORA_ERR_ARGUMENT for NULL, an empty name,
 *          one over 255 bytes or one with a control character (the spooler
 *          is not asked); VELMORA_ERR_NOT_CONNECTED when the spooler knows
 *          no such queue, cannot be reached, or reports the queue unable to
 *          print (Windows: offline, set to work offline, paused; CUPS:
 *          stopped, that is disabled, or not accepting jobs): nothing is
 *          then left open; VELMORA_ERR_NO_MEMORY.
 */
VELMORA_API int VELMORA_CALL uniOpenPrinterQueue(const char *queueName);

/** Ends the job in progress on a print-queue handle: the spooler prints it.
 *
 * @param printer  a handle of uniOpenPrinterQueue.
 * @returns 1 when the job was handed to the spooler; 0 when no job was in
 *          progress (nothing written since the open or the last end);
 *          VELMORA_ERR_NOT_CONNECTED when the spooler refused to finish the
 *          job (it is lost; the handle takes the next one), for a negative
 *          value, and for a print-queue handle that was closed;
 *          VELMORA_ERR_ARGUMENT for any other handle (a port's or a
 *          network printer's: nothing happens to it).
 */
VELMORA_API int VELMORA_CALL uniEndPrintJob(int printer);

/** Sets how long calls on a handle may wait, until uniClose.
 *
 * @param printer  a printer handle.
 * @param writeMs  0: no limit, a write waits as long as the printer makes it
 *                 (the default).  > 0: the longest a write on this handle
 *                 may go without the printer taking a byte, counted from
 *                 the last byte it took, across the whole write (however
 *                 many pieces and system calls it takes); where the system
 *                 tells, bytes leaving its buffers count (a socket's send
 *                 queue, a serial port's output queue), so a printer that
 *                 takes bytes slowly but steadily is never taken for one
 *                 that stopped.  Status requests are not bounded by it
 *                 (see ReadPrintState).  A write that
 *                 runs out of it returns VELMORA_ERR_NOT_CONNECTED and
 *                 leaves the handle stalled: what was sent before the
 *                 printer stopped taking bytes may have reached it, a
 *                 command cut short among them, so from then on every
 *                 command, write and read on the handle returns
 *                 VELMORA_ERR_NOT_CONNECTED (uniRead and ReadPrintState 0,
 *                 the latter after its pause) at once, without touching
 *                 the device, until uniClose closes it.
 * @param readMs   0: each read keeps its own bound (uniRead the device's
 *                 rules; ReadPrintState, uniReadRealTimeStatus and
 *                 TSPL_ReadStatus their second).  > 0: the longest any read
 *                 on this handle waits, in place of that bound, on every
 *                 kind of port.
 * @returns 1 when set; VELMORA_ERR_ARGUMENT for a negative limit (whatever
 *          the handle; nothing changes); VELMORA_ERR_NOT_CONNECTED for a
 *          negative value, a value that names no open printer device (a
 *          closed handle, a number no open returned such as 0x7FFFFFFF,
 *          on Windows also a handle that is no file, port, pipe or
 *          socket: nothing is kept for it), and a stalled handle (its
 *          state stays).
 */
VELMORA_API int VELMORA_CALL uniSetTimeLimits(int printer, int writeMs, int readMs);

/** The message of an error code, in a new block the caller owns.
 *
 * The block is zero-filled, 256 pointer-sized elements long (1024 bytes
 * in the 32-bit library, 2048 in the 64-bit one), and holds the code's
 * message, a Chinese text in GBK (code page 936), with its terminating
 * zero; for a value that is no error code (0, positive values, below
 * -10) the text is empty (uniErrorMessage gives English texts).  Every
 * call gives a new block; the library never touches it again.  The
 * messages mean:
 *   -1 printer not connected         -5 not a bitmap file
 *   -2 opening the serial port failed -6 16-colour bitmaps not supported
 *   -3 file does not exist           -7 memory allocation failed
 *   -4 bad argument or value out of range
 *   -8 no permission to open the device
 *   -9 not supported by this command set
 *   -10 the markup text has a fault
 *
 * @param code  any int.
 * @returns the block, or NULL when it cannot be allocated.  Release it with
 *          uniFreeError (not with free(): a caller built with another C
 *          runtime cannot release it).
 */
VELMORA_API char *VELMORA_CALL GetError(int code);

/** The English message of an error code, for people to read.
 *
 * The text is static UTF-8 (plain ASCII today) with its terminating zero:
 * the caller never frees it, and it stays valid while the library is
 * loaded.  Unlike GetError it allocates nothing and cannot fail.
 *
 * @param code  any int.
 * @returns the message of a VELMORA_ERR_* code (-1 .. -10); for any other
 *          value (0, positive results, unknown codes) the fixed text
 *          "unknown error code", never NULL.
 */
VELMORA_API const char *VELMORA_CALL uniErrorMessage(int code);

/** The version of the library that is loaded.
 *
 * @returns major * 10000 + minor * 100 + patch (10000 for 1.0.0), the value
 *          of VELMORA_VERSION in the header the library was built with; a
 *          caller compares it with its own VELMORA_VERSION to find a library
 *          older than its header.
 */
VELMORA_API int VELMORA_CALL uniGetVersion(void);

/** Releases a block returned by GetError.
 *
 * @param message  the block, or NULL (accepted and ignored).
 * @returns 1 when a block was released, 0 for NULL.
 */
VELMORA_API int VELMORA_CALL uniFreeError(char *message);

/* ======================================================================
 * Images
 *
 * Bitmap files: BMP with an info header of 40 bytes or more; 1 and 8 bits
 * per pixel with a palette, 16 and 32 bits plain or with bit-field masks,
 * 24 bits; bottom-up or top-down rows; no compression.  A pixel is black
 * when 0.299 R + 0.587 G + 0.114 B is below 128.  The file is read and
 * closed before the command is written.  The tests of a file come before
 * the handle is looked at; their results, the first that applies:
 *   VELMORA_ERR_ARGUMENT   NULL file name;
 *   VELMORA_ERR_NO_FILE    the file cannot be opened;
 *   VELMORA_ERR_ARGUMENT   a picture too large for the command (given per
 *                          export);
 *   VELMORA_ERR_NO_MEMORY  a picture beyond the library's limits (wider
 *                          than 524288 dots, more than 1048576 rows, a
 *                          command beyond 256 MiB);
 *   VELMORA_ERR_NOT_BITMAP no "BM" signature;
 *   0                      bit count 0: nothing to print, nothing sent
 *                          (unless the file holds an embedded JPEG or
 *                          PNG: VELMORA_ERR_NOT_BITMAP);
 *   VELMORA_ERR_16_COLOUR  4 bits per pixel;
 *   VELMORA_ERR_NOT_BITMAP a format other than the above, a width or
 *                          height of 0, pixel data shorter than the
 *                          picture;
 *   VELMORA_ERR_NO_MEMORY  memory ran out.
 * Then the write's result (see Commands above).
 *
 * The commands below are read the same way by printers of the common
 * ESC/POS command set (GS v 0, ESC *, GS * and GS /): they are sent
 * unchanged whatever the handle's printer profile (uniSetPrinterProfile).
 * ==================================================================== */

/** Prints a bitmap file as a raster image.
 *
 * Sends 1D 76 30 00 xL xH yL yH (x = bytes per row = (width + 7) / 8,
 * y = rows), then the rows of dots, top row first, leftmost dot in the top
 * bit, a set bit black.  VELMORA_ERR_ARGUMENT when x or y exceeds 65535.
 */
VELMORA_API int VELMORA_CALL uniPrintImg1d76(int printer, const char *bmpPath, int unused);

/** Prints a bitmap file of at most 24 rows as one band of column bit
 * image (ESC * 33).
 *
 * Sends 1B 2A 21 nL nH (n = width in dots), then 3 bytes per column (top
 * byte first, the picture on the bottom edge of the 24 dots), then 0D.
 * VELMORA_ERR_ARGUMENT for more than 24 rows or 65535 dots.
 */
VELMORA_API int VELMORA_CALL uniPrintImg1b2a(int printer, const char *bmpPath);

/** Prints 8-bit grey levels held by the caller as a raster image.
 *
 * @param width   dots per row, 1..524280.
 * @param height  rows, 0..65535 (0 sends the header alone).
 * @param pixels  height rows of (width + 3) / 4 * 4 bytes, bottom row
 *                first; a level below 128 is black.
 * Sends 1D 76 30 00 xL xH yL yH and the rows as uniPrintImg1d76 does.
 * @returns the write's result; VELMORA_ERR_ARGUMENT for NULL pixels or
 *          sizes out of range; VELMORA_ERR_NO_MEMORY.
 */
VELMORA_API int VELMORA_CALL uniPrintImgStream(int printer, int width, int height, const void *pixels);

/** Downloads a bitmap file to the printer as its stored logo.
 *
 * Sends 1D 2A x y (x = width / 8, y = height / 8), then x * 8 columns of y
 * bytes, top byte first; the right width % 8 columns and the bottom
 * height % 8 rows are not sent.  VELMORA_ERR_ARGUMENT for 2048 dots or
 * more either way.
 */
VELMORA_API int VELMORA_CALL uniDownLogo(int printer, const char *bmpPath);

/** Prints the stored logo: sends 1D 2F 00.  Both further arguments are
 * ignored. */
VELMORA_API int VELMORA_CALL uniprintBmpInFlash(int printer, int unused1, int unused2);

/* ======================================================================
 * Receipt commands (ESC/POS).  Each returns the write's result, or
 * VELMORA_ERR_ARGUMENT where a range is given and the value lies outside
 * it (compared as unsigned, so negative values are outside), or
 * VELMORA_ERR_UNSUPPORTED where the handle's command set has no command
 * for the request; a refused call sends nothing.
 *
 * Command sets.  What a receipt command sends depends on the handle's
 * printer profile (uniSetPrinterProfile), looked up on every call: the
 * library's own frames (VELMORA_COMMANDS_NATIVE, the default, "Sends"
 * below) or the common ESC/POS command set (VELMORA_COMMANDS_COMMON,
 * "Common" below; where no "Common" is given the bytes are the same in
 * both sets).  A negative handle has the default profile.
 * ==================================================================== */

/** Sets the printer profile of a handle, until uniClose: which command set
 * the receipt commands send (see above) and how wide the paper's printable
 * line is.
 *
 * @param printer     a printer handle.
 * @param commandSet  VELMORA_COMMANDS_NATIVE or VELMORA_COMMANDS_COMMON.
 * @param paperDots   the printable width in dots, 1..65535 (384 for 58 mm
 *                    paper, 576 for 80 mm at 8 dots per millimetre), or 0
 *                    when unknown (the default).  A known width bounds
 *                    SetAbsolutePos, SetRelativePos and SetPrintArea, and
 *                    fits wider pictures printed at their own width to the
 *                    paper (uniPrintPicture, uniPrintPixels).
 * The label (TSPL_*), text, bitmap and status exports other than
 * ReadPrintState send the same bytes in both command sets.
 * @returns 1 when set; VELMORA_ERR_ARGUMENT for another command set or a
 *          width outside 0..65535 (whatever the handle; nothing changes);
 *          VELMORA_ERR_NOT_CONNECTED for a negative value, a value that is
 *          no open handle, or a stalled handle (uniSetTimeLimits).
 */
VELMORA_API int VELMORA_CALL uniSetPrinterProfile(int printer, int commandSet, int paperDots);

/** Reads the printer profile of a handle.
 *
 * @param commandSet  NULL, or receives VELMORA_COMMANDS_NATIVE or _COMMON.
 * @param paperDots   NULL, or receives the paper width in dots (0: unknown).
 * @returns 1 when read (a handle never given a profile has
 *          VELMORA_COMMANDS_NATIVE and 0); VELMORA_ERR_NOT_CONNECTED for a
 *          negative value or a value that is no open handle (nothing is
 *          stored).
 */
VELMORA_API int VELMORA_CALL uniGetPrinterProfile(int printer, int *commandSet, int *paperDots);

/** Prints the buffer and feeds a line: sends 0A. */
VELMORA_API int VELMORA_CALL PrintWithLF(int printer);
/** Prints the buffer: sends 0D. */
VELMORA_API int VELMORA_CALL PrintWithCR(int printer);
/** Prints and feeds `dots` dot rows: sends 1B 4A n; refused above 255
 * (compared signed: a negative value is sent as its low byte). */
VELMORA_API int VELMORA_CALL PrintWithFeed(int printer, int dots);
/** Moves to the next tab stop: sends 09. */
VELMORA_API int VELMORA_CALL MovetoHT(int printer);
/** Reverse printing on or off: the lines that follow are printed turned by
 * 180 degrees (upside down).  Sends 1B 63 flag.  Common: 1B 7B flag
 * (ESC {). */
VELMORA_API int VELMORA_CALL PrintReverse(int printer, int on);
/** Sets the tab stops: sends 24 bytes: 1B 44, the caller's positions up to
 * their first 00 (at most 8 in a 64-bit library, 4 in a 32-bit one; no
 * byte after the 00 is read), 00, then zeros.  NULL clears every stop.
 * Common: 1B 44, the same positions, 00, and nothing after it. */
VELMORA_API int VELMORA_CALL SetHT(int printer, const void *tabPositions);
/** Overline on or off: sends 1B 2D flag.  Common: VELMORA_ERR_UNSUPPORTED
 * (the common set has no overline). */
VELMORA_API int VELMORA_CALL SetOverline(int printer, int on);
/** Underline on or off: sends 1B 2E flag.  Common: 1B 2D flag (ESC -, one
 * dot thick). */
VELMORA_API int VELMORA_CALL SetUnderline(int printer, int on);
/** Highlight (white on black) on or off: sends 1D 42 flag (GS B in both
 * sets). */
VELMORA_API int VELMORA_CALL SetHighlight(int printer, int on);
/** Character rotation 0..3 (quarter turns clockwise): sends 1C 49 n.
 * Common: 0 and 1 send 1B 56 n (ESC V); 2 and 3 are
 * VELMORA_ERR_UNSUPPORTED (the common set turns by 90 degrees only). */
VELMORA_API int VELMORA_CALL SetRevolve(int printer, int rotation);
/** Absolute print position in dots from the left of the print area: sends
 * 1B 24 nL nH (ESC $ in both sets).  0..383, or 0 up to the paper width
 * less one when the profile gives the paper width (e.g. 0..575 on 80 mm
 * paper). */
VELMORA_API int VELMORA_CALL SetAbsolutePos(int printer, int position);
/** Moves the print position by `dots` (negative: to the left).
 * Own set: VELMORA_ERR_UNSUPPORTED.  Common: 1B 5C nL nH (ESC \, the move
 * as a 16-bit two's complement number); -383..383, or within the paper
 * width less one either way when the profile gives it. */
VELMORA_API int VELMORA_CALL SetRelativePos(int printer, int dots);
/** Left indent 0..32 characters: sends 1B 6C n.  Common: 1D 4C nL nH
 * (GS L, the left margin) of n x 12 dots (12-dot characters). */
VELMORA_API int VELMORA_CALL SetLeftIndent(int printer, int indent);
/** Right indent 0..32: sends 1B 51 n.  Common: VELMORA_ERR_UNSUPPORTED (the
 * common set sets the print area's width instead: SetPrintArea). */
VELMORA_API int VELMORA_CALL SetRightIndent(int printer, int indent);
/** Sets the print area: a left margin and the width from it, in dots.
 * Own set: VELMORA_ERR_UNSUPPORTED.  Common: 1D 4C lL lH 1D 57 wL wH
 * (GS L, GS W); left 0..65535, width 1..65535, and left + width at most the
 * paper width when the profile gives it. */
VELMORA_API int VELMORA_CALL SetPrintArea(int printer, int leftDots, int widthDots);
/** Line spacing 0..255, the dots between lines: sends 1B 31 n.  Common:
 * 1B 33 m (ESC 3, the whole line pitch), m = n + 24 (the height of a line
 * of characters), at most 255. */
VELMORA_API int VELMORA_CALL SetLineSpace(int printer, int spacing);
/** Character spacing 0..255: sends 1B 20 n (ESC SP in both sets). */
VELMORA_API int VELMORA_CALL SetFontSpace(int printer, int spacing);
/** Alignment 0 left, 1 centre, 2 right: sends 1B 61 n (ESC a in both
 * sets). */
VELMORA_API int VELMORA_CALL SetAlignment(int printer, int alignment);
/** Superscript/subscript on or off: sends 1C 72 flag.  Common:
 * VELMORA_ERR_UNSUPPORTED. */
VELMORA_API int VELMORA_CALL SetSuperscriptSubscript(int printer, int on);
/** Horizontal magnification 0..8: sends 1B 55 n.  Common:
 * VELMORA_ERR_UNSUPPORTED for every value (the common set sets width and
 * height together: Setmagnification). */
VELMORA_API int VELMORA_CALL SetHmagnification(int printer, int factor);
/** Vertical magnification 0..8: sends 1B 56 n.  Common:
 * VELMORA_ERR_UNSUPPORTED for every value (see SetHmagnification). */
VELMORA_API int VELMORA_CALL SetVmagnification(int printer, int factor);
/** Both magnifications, horizontal first, each 0..8 (the first tested
 * first; 0 prints as 1): sends 1B 58 first second.  Common: 1D 21 n
 * (GS !), n = (first - 1) x 16 + (second - 1), a factor 0 taken as 1. */
VELMORA_API int VELMORA_CALL Setmagnification(int printer, int first, int second);
/** Character format, three flags: sends 1B 21 n with n = 08 emphasized |
 * 10 double height | 20 double width (ESC ! in both sets). */
VELMORA_API int VELMORA_CALL SetCharacterFormat(int printer, int emphasized, int doubleHeight, int doubleWidth);
/** Barcode height 1..127: sends 1D 68 n (GS h in both sets). */
VELMORA_API int VELMORA_CALL SetBarCodeHeight(int printer, int height);
/** Barcode module width 1..4: sends 1D 77 n (GS w in both sets). */
VELMORA_API int VELMORA_CALL SetBarCodeWidth(int printer, int width);
/** Position of the barcode's text 0..2: sends 1D 48 n (GS H in both
 * sets). */
VELMORA_API int VELMORA_CALL SetBarCodeText(int printer, int position);
/** No horizontal barcode position is offered: every value is
 * VELMORA_ERR_ARGUMENT and nothing is sent, in both sets. */
VELMORA_API int VELMORA_CALL SetBarCodeHposition(int printer, int position);
/** Prints a barcode (GS k in both sets).
 *
 * Uncounted (counted's low byte 0): sends 1D 6B m, data, 00; for
 * symbologies 0..6 only, and other numbers but 65..73, with data of the
 * printable bytes 20..7E only (the printer reads up to the 00).
 * Counted: sends 1D 6B m n, data; for symbologies 65..73 and other numbers
 * but 0..6, with length equal to strlen(data) (at most 255).
 * m is the symbology's low byte.  VELMORA_ERR_ARGUMENT for NULL data and
 * for every case outside these rules, so no data can run as a command.
 */
VELMORA_API int VELMORA_CALL PrintBarCode(int printer, int counted, int symbology, int length, const char *data);
/** QR code module size 1..8 dots: sends 1D 57 n.  Common: 1D 28 6B 03 00
 * 31 43 n (GS ( k, function 67). */
VELMORA_API int VELMORA_CALL SetQRcodeMagnification(int printer, int moduleSize);
/** Prints a QR code.
 *
 * Uncounted: sends 1D 6B 20 p q, data, 00.  Counted: sends
 * 1D 6B 61 p q nL nH, data, with length equal to strlen(data) (at most
 * 65535).  p and q are the low bytes of the arguments.
 * VELMORA_ERR_ARGUMENT for NULL data or a length that does not hold.
 *
 * Common: one write of four GS ( k functions: model 2
 * (1D 28 6B 04 00 31 41 32 00), the error correction level
 * (1D 28 6B 03 00 31 45 e), the data stored (1D 28 6B sL sH 31 50 30, data;
 * s = strlen(data) + 3) and printed (1D 28 6B 03 00 31 51 30).  q gives the
 * level: 1 or 'L' (e = 30), 2 or 'M' (31), 3 or 'Q' (32), 4 or 'H' (33);
 * any other q is VELMORA_ERR_ARGUMENT.  p (the version) is not sent: the
 * printer takes the smallest that holds the data.  Both forms: data of at
 * most 65532 bytes, counted data as above.
 */
VELMORA_API int VELMORA_CALL PrintQRcode(int printer, int counted, int p, int q, int length, const char *data);
/** Asks the printer for its status byte.
 *
 * Input already waiting on a serial port or a network printer is
 * discarded first (so an earlier request's late answer is never taken for
 * this one), then sends 1B 76 (common: 1D 72 01, GS r 1, the paper sensor
 * status: bits 0-1 paper near its end, bits 2-3 paper out), waits 200 ms, and reads one byte, waiting
 * at most one second more where the device can bound a wait (the handle's
 * read limit in its place, if it has one: uniSetTimeLimits).
 *
 * The request itself waits as long at most for the printer to take it, on
 * every handle, with or without a write limit (a USB or parallel port
 * under Wine cannot be interrupted): a printer that stopped reading, its
 * buffer full of earlier bytes, gives 0 after that second, with nothing of
 * the request sent and the handle left as it was (not stalled).  The
 * status exports below do the same.  Should the printer take only part of
 * the request in that time, a command is cut short: the handle is stalled
 * as by a limited write (uniSetTimeLimits).
 *
 * @param status  receives the raw byte; changed only when one came.
 * @returns 1 when a byte came; 0 otherwise (also when the printer did not
 *          take the request in time), for a NULL status (nothing is
 *          sent) and for a negative handle (nothing is sent; the 200 ms are
 *          still waited).
 */
VELMORA_API int VELMORA_CALL ReadPrintState(int printer, unsigned char *status);
/** Initialises the printer: sends 1B 40 (ESC @ in both sets). */
VELMORA_API int VELMORA_CALL factoryReset(int printer);
/** Feeds to the next label: sends 1B 69.  Common: 1D 0C (GS FF). */
VELMORA_API int VELMORA_CALL NextLabel(int printer);
/** Feeds label stock back: sends 12 21 nL nH, the low 16 bits of any
 * distance.  Common: VELMORA_ERR_UNSUPPORTED. */
VELMORA_API int VELMORA_CALL Label_BackFeed(int printer, int distance);

/** Cuts the paper: sends 1D 56 m without a feed, 1D 56 m n with one (GS V
 * in both sets).
 *
 * @param partial  0 full cut, 1 partial cut (a point left uncut).
 * @param feed     0: cut at once (m = 00 full, 01 partial); 1..255: feed
 *                 that many motion units past the cutting position, then
 *                 cut (m = 41 full, 42 partial; n = feed).
 * VELMORA_ERR_ARGUMENT for any other value, nothing sent.
 */
VELMORA_API int VELMORA_CALL CutPaper(int printer, int partial, int feed);
/** Kicks a cash drawer open: sends 1B 70 m t1 t2 (ESC p in both sets).
 *
 * @param connector  0: drawer connector pin 2 (m = 00); 1: pin 5 (m = 01).
 * @param onTime     pulse on time in units of 2 ms, 1..255 (t1).
 * @param offTime    pulse off time in units of 2 ms, 0..255 (t2); the
 *                   printer keeps it off at least as long as onTime.
 * VELMORA_ERR_ARGUMENT for any other value, nothing sent.
 */
VELMORA_API int VELMORA_CALL OpenCashDrawer(int printer, int connector, int onTime, int offTime);
/** Asks for one real-time status byte: sends 10 04 n (DLE EOT in both
 * sets) and reads the answer.
 *
 * Input already waiting (on a serial port or a network printer) is
 * discarded first, then the request is sent and one byte read, waiting at
 * most one second where the device can bound a wait (the handle's read
 * limit in its place, if it has one: uniSetTimeLimits); the request waits
 * as long at most for the printer to take it (a full buffer: 0, the handle
 * left as it was; see ReadPrintState).  A printer answers this request
 * even while offline or in error.
 *
 * @param request  n: 1 printer status, 2 offline cause, 3 error cause,
 *                 4 paper sensor.
 * @param status   receives the byte; changed only when an answer came.
 * @param flags    NULL, or receives the VELMORA_STATUS_* flags of the
 *                 answer (changed only with status):
 *                 n = 1: DRAWER_OPEN (bit 2), OFFLINE (bit 3),
 *                 WAITING_ONLINE (bit 5), FEED_BUTTON (bit 6);
 *                 n = 2: COVER_OPEN (bit 2), PAPER_FEEDING (bit 3),
 *                 PAPER_OUT (bit 5), ERROR (bit 6);
 *                 n = 3: CUTTER_ERROR (bit 3), UNRECOVERABLE_ERROR (bit 5),
 *                 RECOVERABLE_ERROR (bit 6, e.g. the head cooling down;
 *                 bit 2 reports nothing);
 *                 n = 4: PAPER_NEAR_END (bit 2 or 3), PAPER_OUT (bit 5 or 6).
 * @returns 1 when an answer came; 0 when none came in time, the printer
 *          did not take the request in time, or the byte
 *          that came cannot be a real-time status (bits 0 and 7 must be 0,
 *          bits 1 and 4 must be 1: status and flags are left alone);
 *          VELMORA_ERR_ARGUMENT for a request outside 1..4 or a NULL
 *          status (nothing sent); VELMORA_ERR_NOT_CONNECTED when the
 *          request could not be sent or the read failed.
 */
VELMORA_API int VELMORA_CALL uniReadRealTimeStatus(int printer, int request, unsigned char *status,
                                                   unsigned int *flags);

/* ======================================================================
 * Label commands (TSPL); the same in both receipt command sets.  Each sends one or more command lines ("KEYWORD
 * p1,p2,...\n\r") and returns the write's result.  A quoted string is sent
 * between double quotes, a double quote inside it as \["]; a bare word
 * (QR code options) may hold no comma, double quote or blank.  No string
 * may hold CR or LF (it would end the command and run the rest as a
 * command of its own), and none may be NULL: VELMORA_ERR_ARGUMENT.
 * Parameters are sized from what they hold: nothing is ever cut.
 * ==================================================================== */

/** Sends "SIZE w mm,h mm" and "GAP g mm,o mm" (without the blanks).
 * VELMORA_ERR_ARGUMENT for a gap outside 0..25, then for an offset greater
 * than the height. */
VELMORA_API int VELMORA_CALL TSPL_SetPageSize(int printer, int widthMm, int heightMm, int gapMm, int gapOffsetMm);
/** Sends "SPEED s" (speedCode 1..4: 1.5, 2.0, 3.0, 4.0), "DENSITY d"
 * (0..15) and "DIRECTION r" (0..1), tested in that order. */
VELMORA_API int VELMORA_CALL TSPL_SetPrintParam(int printer, int speedCode, int density, int direction);
/** Sends "CLS". */
VELMORA_API int VELMORA_CALL TSPL_Clear(int printer);
/** Sends "REFERENCE x,y". */
VELMORA_API int VELMORA_CALL TSPL_SetReference(int printer, int x, int y);
/** Sends "SHIFT n", n -203..203. */
VELMORA_API int VELMORA_CALL TSPL_SetPrintShift(int printer, int shift);
/** Sends "CODEPAGE n". */
VELMORA_API int VELMORA_CALL TSPL_SetCodePage(int printer, int codePage);
/** Sends "HOME". */
VELMORA_API int VELMORA_CALL TSPL_HOME(int printer);
/** Sends "PRINT sets,copies", each 1..65535. */
VELMORA_API int VELMORA_CALL TSPL_PRINT(int printer, int sets, int copies);
/** Sends "SOUND level,interval", level 1..10. */
VELMORA_API int VELMORA_CALL TSPL_SOUND(int printer, int level, int interval);
/** Sends "SELFTEST". */
VELMORA_API int VELMORA_CALL TSPL_SELFTEST(int printer);
/** Sends "BAR x,y,width,height". */
VELMORA_API int VELMORA_CALL TSPL_DrawLine(int printer, int x, int y, int width, int height);
/** Sends "BOX xStart,yStart,xEnd,yEnd,thickness". */
VELMORA_API int VELMORA_CALL TSPL_DrawRectangle(int printer, int xStart, int yStart, int xEnd, int yEnd, int thickness);
/** Sends "ERASE x,y,width,height". */
VELMORA_API int VELMORA_CALL TSPL_ERASE(int printer, int x, int y, int width, int height);
/** Sends "REVERSE x,y,width,height". */
VELMORA_API int VELMORA_CALL TSPL_REVERSE(int printer, int x, int y, int width, int height);
/** Sends TEXT x,y,"font",rotation,xMultiplication,yMultiplication,"content"
 * (font and content quoted). */
VELMORA_API int VELMORA_CALL TSPL_DrawText(int printer, int x, int y, const char *font, int rotation,
                                           int xMultiplication, int yMultiplication, const char *content);
/** Sends BARCODE x,y,"codeType",height,humanReadable,rotation,narrow,wide,
 * "content" (type and content quoted). */
VELMORA_API int VELMORA_CALL TSPL_DrawBarCode(int printer, int x, int y, const char *codeType, int height,
                                              int humanReadable, int rotation, int narrow, int wide,
                                              const char *content);
/** Sends QRCODE x,y,eccLevel,cellWidth,mode,rotation,model,mask,"content"
 * (the four options bare, the content quoted). */
VELMORA_API int VELMORA_CALL TSPL_DrawQRcode(int printer, int x, int y, const char *eccLevel, int cellWidth,
                                             const char *mode, int rotation, const char *model, const char *mask,
                                             const char *content);
/** Sends "BITMAP x,y,widthBytes,height,mode," followed directly by
 * widthBytes * height bytes of data, unchanged, without a line end.
 * VELMORA_ERR_ARGUMENT for a negative width or height, a size beyond the
 * int range, or NULL data with a nonzero size; VELMORA_ERR_NO_MEMORY. */
VELMORA_API int VELMORA_CALL TSPL_DrawBitmap(int printer, int x, int y, int widthBytes, int height, int mode,
                                             const void *data);
/** Sends a bitmap file as "BITMAP x,y,rowBytes,rows,mode," followed by the
 * rows of dots, top row first, each bit complemented (a 0 bit prints),
 * without a line end.  Results as for the other bitmap files (see Images
 * above); no size is too large for the command. */
VELMORA_API int VELMORA_CALL TSPL_DrawBitmapFromDisk(int printer, int x, int y, int mode, const char *bmpPath);
/** Places a file stored in the printer: sends PUTBMP x,y,"fileName" when
 * the name contains ".BMP", else PUTPCX x,y,"fileName" when it contains
 * ".PCX" (case-sensitive); any other name is VELMORA_ERR_ARGUMENT. */
VELMORA_API int VELMORA_CALL TSPL_DrawPicFile(int printer, int x, int y, const char *fileName);
/** Stores a file in the printer.
 *
 * size <= 0: sends DOWNLOAD "name" (data is not read).  size > 0: sends
 * DOWNLOAD "name",size,"data" with data unchanged; size must equal
 * strlen(data), since the printer takes exactly size bytes as the file and
 * runs the rest as commands: otherwise, and for NULL data,
 * VELMORA_ERR_ARGUMENT.
 */
VELMORA_API int VELMORA_CALL TSPL_DOWNLOAD(int printer, const char *name, int size, const char *data);

/* ======================================================================
 * Text in UTF-8
 *
 * Text is given in UTF-8 and converted by the system's own converter (the
 * Windows code-page functions; iconv elsewhere) into the code page named
 * by its Windows number, passed with every call (nothing is remembered
 * between calls).  A character the code page cannot show becomes '?'
 * (never a look-alike); so does each malformed UTF-8 sequence (one '?' for
 * each maximal part of one, a character cut off at the end of the text
 * included), and each control character except HT, LF and CR (so no text
 * can run as a printer command).  A character of two or more bytes is
 * sent whole, never split.
 *
 * Code pages and the receipt printer's table numbers usually selected for
 * them with ESC t n:
 *   437 -> 0    850 -> 2    860 -> 3    863 -> 4    865 -> 5
 *   1252 -> 16  866 -> 17   852 -> 18   858 -> 19
 * and the double-byte Chinese mode, entered with FS & (1C 26), for 936
 * (GBK), 54936 (GB18030) and 950 (Big5); which of these the printer
 * reads is its own setting.  The common ESC/POS command set reads FS .,
 * ESC t and FS & the same way: PrintTextUtf8 sends the same bytes whatever
 * the handle's printer profile.  Labels name their code page in a CODEPAGE
 * line: the numbers above except 54936, and 65001, sent as "UTF-8", for
 * label printers that read UTF-8 directly (the text then goes as UTF-8).
 * ==================================================================== */

/** Prints UTF-8 text in one of the receipt printer's character tables.
 *
 * Sends the table selection, then the converted text (no line feed is
 * added: end lines with "\n").  The selection, for a single-byte page:
 * 1C 2E (FS ., leave the double-byte mode) and 1B 74 n (ESC t n); for a
 * double-byte page: 1C 26 (FS &).  The printer keeps the table after the
 * call.
 *
 * @param codePage     437, 850, 852, 858, 860, 863, 865, 866, 1252, 936,
 *                     54936 or 950.
 * @param tableNumber  -1 for the usual number above; 0..255 for a printer
 *                     that numbers its tables otherwise (single-byte pages
 *                     only: a double-byte page takes -1).
 * @param utf8         the text.
 * @param length       bytes of text, or -1 for the text up to its NUL.
 * @returns the write's result; VELMORA_ERR_ARGUMENT for a code page not in
 *          the list or one the system cannot convert (Windows converts
 *          them all; Wine 8 lacks 858 and 54936), a table number out
 *          of range, NULL text with a nonzero length or a length below -1;
 *          VELMORA_ERR_NO_MEMORY.
 */
VELMORA_API int VELMORA_CALL PrintTextUtf8(int printer, int codePage, int tableNumber, const char *utf8, int length);

/** As TSPL_DrawText, with the content given in UTF-8: sends "CODEPAGE c"
 * and then the TEXT line, in one write, the content converted to codePage.
 * For the Chinese code pages choose a font of the printer that holds them
 * (its GBK or Big5 font).
 *
 * @param codePage  437, 850, 852, 858, 860, 863, 865, 866, 1252, 936, 950,
 *                  or 65001 (sent as CODEPAGE UTF-8).
 * @returns the write's result; VELMORA_ERR_ARGUMENT for another code page,
 *          NULL strings, or a CR or LF in the font or the text.
 */
VELMORA_API int VELMORA_CALL TSPL_DrawTextUtf8(int printer, int x, int y, const char *font, int rotation,
                                               int xMultiplication, int yMultiplication, int codePage,
                                               const char *utf8);
/** As TSPL_DrawBarCode with the content in UTF-8: "CODEPAGE c" and the
 * BARCODE line in one write (code pages as TSPL_DrawTextUtf8). */
VELMORA_API int VELMORA_CALL TSPL_DrawBarCodeUtf8(int printer, int x, int y, const char *codeType, int height,
                                                  int humanReadable, int rotation, int narrow, int wide, int codePage,
                                                  const char *utf8);
/** As TSPL_DrawQRcode with the content in UTF-8: "CODEPAGE c" and the
 * QRCODE line in one write (code pages as TSPL_DrawTextUtf8; 65001 puts
 * the UTF-8 bytes themselves in the symbol). */
VELMORA_API int VELMORA_CALL TSPL_DrawQRcodeUtf8(int printer, int x, int y, const char *eccLevel, int cellWidth,
                                                 const char *mode, int rotation, const char *model, const char *mask,
                                                 int codePage, const char *utf8);

/* ======================================================================
 * Pictures
 *
 * Picture files: PNG (every colour type and bit depth, transparency,
 * interlacing), JPEG (grey, colour, CMYK, progressive), GIF (the first
 * frame) and BMP (every bit depth, palettes, bit fields, RLE); the format
 * is told by the file's first bytes, not its name.  Decoded by libpng,
 * libjpeg-turbo and giflib, the same versions in every build (inside the
 * DLL, which needs no codec of the system), after the size in the header
 * has been checked; the same file gives the same bytes everywhere.  Pixels
 * the caller holds: 8-bit grey or 32-bit RGBA rows.
 *
 * Each picture is composited on white (transparency prints as paper),
 * scaled to the width asked for (the height keeps the aspect ratio:
 * shrinking averages the area of each dot, enlarging interpolates), and
 * turned into dots by the tone method asked for:
 *   VELMORA_TONE_THRESHOLD        black below level 128, as the bitmap
 *                                 exports (at the picture's own width the
 *                                 same dots as uniPrintImg1d76);
 *   VELMORA_TONE_FLOYD_STEINBERG  error diffusion 7/16, 3/16, 5/16, 1/16;
 *   VELMORA_TONE_ATKINSON         error diffusion, 1/8 to six neighbours;
 *   VELMORA_TONE_ORDERED          the 8 x 8 ordered (Bayer) matrix.
 * The dots go as bands of bandRows rows (0: one band for the whole
 * picture; the last band holds what is left), each band a complete
 * command.  Commands of up to 1 MiB (1048576 bytes) go in one write once
 * the whole picture has been read, so a damaged file sends nothing; larger
 * ones are written in pieces of 1 MiB as they are made (the library never
 * holds more of them), and a file found damaged after the first piece has
 * sent what came before, the band under way finished with blank rows (whole
 * commands; the call returns VELMORA_ERR_NOT_BITMAP).  A write that fails
 * stops the work at once and its result is returned.
 *
 * Limits, the same in every build (VELMORA_ERR_NO_MEMORY beyond them,
 * found before the work is done):
 *   pictures and caller pixels  131072 pixels either way, 2^28 pixels;
 *   a picture held whole        (interlaced PNG or GIF, progressive JPEG,
 *                               RLE BMP) 128 MiB of decoded pixels;
 *   progressive JPEG            256 scans (encoders write about 10);
 *   GIF                         the first frame only; later frames are
 *                               never read;
 *   the printed picture         2^28 dots (width x height: at 576 dots,
 *                               466033 rows) and 256 MiB of commands.
 * A PNG pixel whose palette index lies past the palette prints black.  The
 * CRCs of a PNG's chunks check its picture data; the zlib stream's own
 * checksum is not checked again (a PNG whose only fault is that checksum
 * prints).
 *
 * Common parameters:
 *   width / targetWidth  dots per row, 1..524280, or 0 for the picture's
 *                        own width;
 *   tone                 one of VELMORA_TONE_*;
 *   bandRows             rows per command, >= 0.
 * Results, the first that applies (all before the handle is looked at):
 *   VELMORA_ERR_ARGUMENT   NULL path or pixels, a parameter out of range,
 *                          a band of more than 65535 rows (receipts);
 *   VELMORA_ERR_NO_FILE    the file cannot be opened;
 *   VELMORA_ERR_NOT_BITMAP no picture of these formats, or a damaged or
 *                          cut-off one;
 *   VELMORA_ERR_NO_MEMORY  a picture beyond the limits above, or memory
 *                          ran out;
 * then the write's result.
 * ==================================================================== */

#define VELMORA_TONE_THRESHOLD 0
#define VELMORA_TONE_FLOYD_STEINBERG 1
#define VELMORA_TONE_ATKINSON 2
#define VELMORA_TONE_ORDERED 3

#define VELMORA_PIXELS_GREY8 0  /* one byte a pixel: its level, 0 black .. 255 white */
#define VELMORA_PIXELS_RGBA32 1 /* four bytes a pixel: red, green, blue, alpha (0 transparent) */

/** Prints a picture file as raster images: each band sends
 * 1D 76 30 00 xL xH yL yH (x = (width + 7) / 8 bytes per row, y = the
 * band's rows), then its rows, leftmost dot in the top bit, a set bit
 * black (GS v 0, read the same by the common command set).  With width 0
 * and a handle whose profile gives the paper width (uniSetPrinterProfile),
 * a picture wider than the paper is scaled to the paper's width; a
 * narrower one keeps its own. */
VELMORA_API int VELMORA_CALL uniPrintPicture(int printer, const char *path, int width, int tone, int bandRows);

/** Draws a picture file on a label: each band sends
 * "BITMAP x,y+r,rowBytes,rows,mode," (r: the band's first row) and its
 * rows with every bit complemented (a 0 bit prints), no line end. */
VELMORA_API int VELMORA_CALL TSPL_DrawPicture(int printer, int x, int y, int mode, const char *path, int width,
                                              int tone, int bandRows);

/** Prints pixels the caller holds, as uniPrintPicture prints a file
 * (targetWidth 0 fits a picture wider than the paper to it, as there).
 *
 * @param pixels  the top row; each next row `stride` bytes further.
 * @param format  VELMORA_PIXELS_GREY8 or VELMORA_PIXELS_RGBA32.
 * @param width, height  the picture in pixels, each >= 1.
 * @param stride  bytes from one row to the next, at least a row's bytes;
 *                negative for rows stored bottom row first (`pixels` then
 *                still points at the top row).
 */
VELMORA_API int VELMORA_CALL uniPrintPixels(int printer, const void *pixels, int format, int width, int height,
                                            int stride, int targetWidth, int tone, int bandRows);

/** Draws pixels the caller holds on a label, as TSPL_DrawPicture draws a
 * file (parameters as uniPrintPixels). */
VELMORA_API int VELMORA_CALL TSPL_DrawPixels(int printer, int x, int y, int mode, const void *pixels, int format,
                                             int width, int height, int stride, int targetWidth, int tone,
                                             int bandRows);

/** Asks a label printer for its status: sends 1B 21 3F (ESC ! ?) and reads
 * the one-byte answer, as uniReadRealTimeStatus does (input already
 * waiting discarded first; at most one second's wait where the device can
 * bound it, or the handle's read limit; the query waits as long at most to
 * be taken).
 *
 * @param status  receives the byte; changed only when an answer came.
 * @param flags   NULL, or receives its VELMORA_STATUS_* flags: HEAD_OPEN
 *                (bit 0), PAPER_JAM (1), PAPER_OUT (2), RIBBON_OUT (3),
 *                PAUSED (4), PRINTING (5), COVER_OPEN (6), OTHER_ERROR (7).
 * @returns 1 when an answer came; 0 when none came in time or the printer
 *          did not take the query in time;
 *          VELMORA_ERR_ARGUMENT for a NULL status (nothing sent);
 *          VELMORA_ERR_NOT_CONNECTED when the query could not be sent or
 *          the read failed.
 */
VELMORA_API int VELMORA_CALL TSPL_ReadStatus(int printer, unsigned char *status, unsigned int *flags);

/* ======================================================================
 * Documents, layout and the receipt markup
 *
 * A document collects commands in memory instead of sending them.  It is a
 * handle like a printer's (a value of its own range, never a device): every
 * command export, uniWrite included, writes into a document exactly the
 * bytes it would send to a printer, so a receipt is composed with the calls
 * a caller already knows and then printed in one write, read out as bytes,
 * kept for a reprint, or previewed (velmora-preview, docs/markup.md).
 * A document sends nothing back: uniRead succeeds with nothing read, and
 * a status export's request goes into the document like any command and
 * gets no answer, as on a print queue.
 *
 * A document knows its printer's profile: the command set the receipt
 * exports compose for and the paper's printable width in dots.  The layout
 * exports below read that profile from whatever handle they are given, a
 * document or a printer whose profile is set; they lay text out in
 * character cells of Font A (12 dots: 32 cells on 384-dot paper, 48 on
 * 576; text magnified n times across counts n cells a character).  A
 * character's cells are those the printer draws for its bytes in the code
 * page: one for every character of a single-byte page (one it lacks is
 * sent, and counted, as one '?'), and in the double-byte pages (936, 54936,
 * 950) one for ASCII and two for every double-byte character, so Chinese
 * characters count two cells and columns stay aligned to the dot.  A line
 * is never cut inside a character.
 *
 * Each layout export sends one whole block in the profile's command set:
 * the code page's selection (as PrintTextUtf8 sends it), the style's
 * commands (bold 1B 21 08; underline 1B 2E 01, common 1B 2D 01; size
 * 1B 58 w h, common 1D 21 with w-1 and h-1 in the high and low nibble),
 * the lines each ended by LF (0A), and the commands that return to plain,
 * left-aligned text (1B 21 00; 1B 2E 00, common 1B 2D 00; 1B 58 01 01,
 * common 1D 21 00).  The lines are placed with blanks, so the printer's
 * own alignment must be left (as it is after switching on);
 * uniLayoutText centres and right-aligns with 1B 61 n and returns to
 * 1B 61 00.
 *
 * Labels have no markup: a label is a page of absolutely placed items, which
 * the TSPL_ exports already describe one call each (and TSPL's BLOCK wraps
 * text in a box); those exports write into a document as well, so a label
 * can be built, kept and printed in one write the same way.
 * ====================================================================== */

/* The style word of the layout exports: flags, and the magnifications
 * across (w) and down (h), 1..8 each (0 counts as 1). */
#define VELMORA_STYLE_BOLD 0x1
#define VELMORA_STYLE_UNDERLINE 0x2
#define VELMORA_STYLE_SIZE(w, h) (((w) << 8) | ((h) << 12))

/** Makes an empty document for a printer of that profile.
 *
 * @param commandSet  VELMORA_COMMANDS_NATIVE or VELMORA_COMMANDS_COMMON:
 *                    the receipt exports and the layout compose the
 *                    commands of that set into the document.
 * @param paperDots   the printable width in dots, 96..2400 (384 for 58 mm
 *                    paper, 576 for 80 mm).
 * uniSetPrinterProfile and uniGetPrinterProfile work on a document as on a
 * printer (the layout needs a width of 96..2400).
 * @returns the document's handle (a value >= 0 that no device takes;
 *          release it with uniDocFree or uniClose); VELMORA_ERR_ARGUMENT
 *          for a value out of range; VELMORA_ERR_NOT_CONNECTED when four
 *          million documents are open; VELMORA_ERR_NO_MEMORY.
 */
VELMORA_API int VELMORA_CALL uniDocCreate(int commandSet, int paperDots);

/** Frees a document and its bytes (uniClose does the same).
 * @returns 1; VELMORA_ERR_NOT_CONNECTED for a value that is no open
 *          document (a printer's handle is left alone). */
VELMORA_API int VELMORA_CALL uniDocFree(int document);

/** Empties a document; it keeps its profile.
 * @returns 1; VELMORA_ERR_NOT_CONNECTED for no open document. */
VELMORA_API int VELMORA_CALL uniDocClear(int document);

/** Reads a document's bytes.
 *
 * Ask for the size with (NULL, 0), then read with a buffer of that size:
 * the bytes are copied only when all of them fit.  A document holds at
 * most 256 MiB (a write beyond gives VELMORA_ERR_NO_MEMORY and adds
 * nothing), so the size is always an int.
 *
 * @param buffer  the caller's buffer, or NULL when size is 0.
 * @param size    its size in bytes.
 * @returns the document's size in bytes (copied when <= size);
 *          VELMORA_ERR_ARGUMENT for a negative size or a NULL buffer with a
 *          size; VELMORA_ERR_NOT_CONNECTED for no open document.
 */
VELMORA_API int VELMORA_CALL uniDocRead(int document, void *buffer, int size);

/** Prints a document: its bytes to the printer in one write, as uniWrite
 * sends them; the document keeps them (print it again for a copy).
 *
 * @param printer  a printer handle (or another document, which takes a copy).
 * @returns the write's result; VELMORA_ERR_ARGUMENT when both handles are
 *          the same; VELMORA_ERR_NOT_CONNECTED for no open document.
 */
VELMORA_API int VELMORA_CALL uniDocPrint(int document, int printer);

/** Text wrapped at the paper's width, each line aligned.
 *
 * Lines break after the last blank that lets them fit (the blanks at the
 * break are dropped), a word longer than a line before the character that
 * would not fit, and at every line feed in the text.  The text is
 * cleaned and converted as PrintTextUtf8 does; a tab counts as a blank.
 *
 * @param printer    a document, or a printer whose profile gives its paper.
 * @param codePage   a receipt code page of PrintTextUtf8 (437, 936, ...).
 * @param style      VELMORA_STYLE_* flags and size, or 0.
 * @param alignment  0 left, 1 centre, 2 right.
 * @param utf8       the text, NUL-terminated.
 * @returns the write's result; VELMORA_ERR_ARGUMENT for an argument out of
 *          range or a handle whose paper width is not known;
 *          VELMORA_ERR_NOT_CONNECTED for a negative handle.
 */
VELMORA_API int VELMORA_CALL uniLayoutText(int printer, int codePage, int style, int alignment, const char *utf8);

/** A table row: cells in columns, each wrapped and aligned in its column;
 * the row is as many lines high as its tallest cell.
 *
 * @param columns  the columns, separated by commas: each an optional
 *                 alignment ('<' left, '^' centre, '>' right) and a width
 *                 in cells (1..255), per cent of the line ("30%") or '*'
 *                 (an equal share of the rest); at most 16.  One blank
 *                 separates neighbouring columns.  "<*,>4,>9": a wide
 *                 column and two right-aligned ones.  NULL or "": one
 *                 equal left-aligned column per cell.
 * @param cells    the cells' texts, separated by tabs; fewer cells than
 *                 columns leave the last ones empty.
 * @returns as uniLayoutText; VELMORA_ERR_ARGUMENT also for a column list
 *          that is no list, more cells than columns, and columns that do
 *          not fit the line.
 */
VELMORA_API int VELMORA_CALL uniLayoutRow(int printer, int codePage, int style, const char *columns,
                                          const char *cells);

/** Text at the left and at the right of one line ("Total ... 12.40"): the
 * left text wraps in the room the right one leaves and the right one ends
 * its last line; a right text that would leave the left less than a
 * quarter of the line goes on its own line, right-aligned.
 * @returns as uniLayoutText. */
VELMORA_API int VELMORA_CALL uniLayoutLeftRight(int printer, int codePage, int style, const char *left,
                                                const char *right);

/** A rule across the paper: a raster line (1D 76 30 00, the paper's width)
 * `thickness` dots high, 1..24, with as many blank rows above and below.
 * @returns the write's result; VELMORA_ERR_ARGUMENT for a thickness out of
 *          range or a handle whose paper width is not known;
 *          VELMORA_ERR_NOT_CONNECTED for a negative handle. */
VELMORA_API int VELMORA_CALL uniLayoutRule(int printer, int thickness);

/** A whole receipt from its markup (docs/markup.md): text, alignment, bold,
 * underline, sizes, code pages, table rows, left-right lines, rules,
 * barcodes, QR codes, pictures by path, feeds, cut and drawer, composed for
 * the handle's profile and sent in one write.  A fault anywhere (a line that
 * is no construct, a value out of range, text that is not UTF-8, a picture
 * that cannot be read) sends nothing.
 *
 * @param printer    a document, or a printer whose profile gives its paper.
 * @param utf8       the markup, NUL-terminated, at most 1 MiB.
 * @param errorText  NULL, or a buffer that receives "" on success and on a
 *                   fault its place and cause in English ("line 3, column
 *                   9: the number must be 1..8"), cut to fit, with its NUL.
 * @param errorSize  the buffer's size (0 with NULL).
 * @returns the write's result; VELMORA_ERR_MARKUP for a fault of the
 *          markup; VELMORA_ERR_ARGUMENT for a NULL markup, a bad buffer or
 *          a handle whose paper width is not known;
 *          VELMORA_ERR_NOT_CONNECTED for a negative handle.
 */
VELMORA_API int VELMORA_CALL uniPrintMarkup(int printer, const char *utf8, char *errorText, int errorSize);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_H */
