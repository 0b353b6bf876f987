"""Velmora thermal-printer library for Python.

Receipt printers (ESC/POS) and label printers (TSPL) over USB, serial,
parallel, TCP and print queues, through the Velmora C library (Velmora.dll
on Windows, libvelmora.so elsewhere) loaded with ctypes::

    import velmora
    with velmora.open("tcp:127.0.0.1:9100") as p:
        p.text("Hello\\n")
        p.cut()

Every call that the library refuses or that fails raises VelmoraError,
which carries the library's error code and its English message.
"""
from __future__ import annotations

import ctypes
import enum
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from typing import Any, Iterable, Optional, Union
from urllib.parse import parse_qs, unquote
import weakref

from . import _native

__all__ = [
    "VelmoraError", "ErrorCode", "Tone", "CodePage", "Status", "Alignment", "BarcodeType", "BarcodeText",
    "QrEcc", "Flow", "StatusRequest", "StatusReport", "PrinterInfo", "Printer", "open", "list_printers",
    "error_message", "library_version", "CommandSet", "MarkupError", "Document",
]

_lib: Optional[ctypes.CDLL] = None


def _library() -> ctypes.CDLL:
    global _lib
    if _lib is None:
        _lib = _native.load()
    return _lib


def _fn(name: str) -> Any:
    try:
        return getattr(_library(), name)
    except AttributeError:
        raise NotImplementedError(f"the loaded Velmora library has no {name} (it is older than this package)")


class ErrorCode(enum.IntEnum):
    """The library's error codes (VELMORA_ERR_* in velmora.h)."""
    NOT_CONNECTED = -1
    SERIAL_SETUP = -2
    NO_FILE = -3
    ARGUMENT = -4
    NOT_BITMAP = -5
    SIXTEEN_COLOUR = -6
    NO_MEMORY = -7
    ACCESS_DENIED = -8
    UNSUPPORTED = -9
    MARKUP = -10


def error_message(code: int) -> str:
    """The library's English message for an error code."""
    return _fn("uniErrorMessage")(int(code)).decode("utf-8")


def library_version() -> tuple[int, int, int]:
    """The loaded library's version as (major, minor, patch)."""
    v = _fn("uniGetVersion")()
    return v // 10000, v // 100 % 100, v % 100


class VelmoraError(Exception):
    """A negative result of the library: `code` is the error code (an
    ErrorCode where known), `message` its English text."""

    def __init__(self, code: int, message: Optional[str] = None):
        try:
            code = ErrorCode(code)
        except ValueError:
            pass
        self.code: Union[ErrorCode, int] = code
        self.message: str = message if message is not None else error_message(code)
        super().__init__(f"{self.message} ({int(code)})")


class MarkupError(VelmoraError):
    """Receipt markup with a fault (ErrorCode.MARKUP): `message` names its
    line and column ("line 3, column 9: ..."); nothing was sent."""


def _check(result: int) -> int:
    if result < 0:
        raise VelmoraError(result)
    return result


class CommandSet(enum.IntEnum):
    """Receipt command sets of a printer profile or document (VELMORA_COMMANDS_*)."""
    NATIVE = 0
    COMMON = 1


class Tone(enum.IntEnum):
    """How a picture becomes dots (VELMORA_TONE_*)."""
    THRESHOLD = 0
    FLOYD_STEINBERG = 1
    ATKINSON = 2
    ORDERED = 3


class CodePage(enum.IntEnum):
    """Code pages for text, by their Windows numbers."""
    CP437 = 437
    CP850 = 850
    CP852 = 852
    CP858 = 858
    CP860 = 860
    CP863 = 863
    CP865 = 865
    CP866 = 866
    CP1252 = 1252
    GBK = 936
    GB18030 = 54936
    BIG5 = 950
    UTF8 = 65001  # labels only


class Status(enum.IntFlag):
    """Status flags decoded from a printer's answer (VELMORA_STATUS_*)."""
    NONE = 0
    PAPER_OUT = 0x1
    PAPER_NEAR_END = 0x2
    COVER_OPEN = 0x4
    DRAWER_OPEN = 0x8
    OFFLINE = 0x10
    CUTTER_ERROR = 0x20
    UNRECOVERABLE_ERROR = 0x40
    RECOVERABLE_ERROR = 0x80
    ERROR = 0x100
    WAITING_ONLINE = 0x200
    FEED_BUTTON = 0x400
    PAPER_FEEDING = 0x800
    HEAD_OPEN = 0x1000
    PAPER_JAM = 0x2000
    RIBBON_OUT = 0x4000
    PAUSED = 0x8000
    PRINTING = 0x10000
    OTHER_ERROR = 0x20000


class StatusRequest(enum.IntEnum):
    """Which real-time status a receipt printer reports."""
    PRINTER = 1
    OFFLINE_CAUSE = 2
    ERROR_CAUSE = 3
    PAPER = 4


class Alignment(enum.IntEnum):
    LEFT = 0
    CENTER = 1
    RIGHT = 2


class BarcodeType(enum.IntEnum):
    """Receipt barcode symbologies (sent in the counted form)."""
    UPC_A = 65
    UPC_E = 66
    EAN13 = 67
    EAN8 = 68
    CODE39 = 69
    ITF = 70
    CODABAR = 71
    CODE93 = 72
    CODE128 = 73


class BarcodeText(enum.IntEnum):
    """Where a receipt barcode's text is printed."""
    NONE = 0
    ABOVE = 1
    BELOW = 2


class QrEcc(enum.IntEnum):
    """QR error correction levels."""
    L = 1
    M = 2
    Q = 3
    H = 4


class Flow(enum.IntEnum):
    """Serial flow control (VELMORA_FLOW_*)."""
    NONE = 0
    XON_XOFF = 1
    RTS_CTS = 2
    DTR_DSR = 3


@dataclass(frozen=True)
class StatusReport:
    """One status answer: the raw byte and its decoded flags."""
    byte: int
    flags: Status


@dataclass(frozen=True)
class PrinterInfo:
    """A printer the library can open (from list_printers)."""
    kind: str  # "queue", "usb", "serial" or "parallel"
    name: str  # the queue's or port's name; for USB "VVVV:PPPP"
    address: str  # what open() takes
    position: Optional[int] = None  # USB only
    vendor_id: Optional[int] = None  # USB only
    product_id: Optional[int] = None  # USB only


_SYSTEM_ENCODING = "mbcs" if sys.platform == "win32" else "utf-8"
_PARITY = {"N", "E", "O", "M", "S"}
_FLOW = {"none": Flow.NONE, "xon": Flow.XON_XOFF, "xonxoff": Flow.XON_XOFF, "rts": Flow.RTS_CTS,
         "rtscts": Flow.RTS_CTS, "dtr": Flow.DTR_DSR, "dtrdsr": Flow.DTR_DSR}

PathLike = Union[str, bytes, "os.PathLike[str]"]


def _path(p: PathLike) -> bytes:
    """A name or path as the library takes it: the system's encoding."""
    p = os.fspath(p)
    if isinstance(p, bytes):
        return p
    return os.fsencode(p) if sys.platform != "win32" else p.encode(_SYSTEM_ENCODING)


def _text(s: Union[str, bytes]) -> bytes:
    return s if isinstance(s, bytes) else s.encode("utf-8")


def _serial(port: str, query: dict[str, list[str]]) -> int:
    def one(key: str, default: str) -> str:
        return query.get(key, [default])[-1]
    try:
        baud, data, stop = int(one("baud", "9600")), int(one("data", "8")), int(one("stop", "1"))
    except ValueError:
        raise VelmoraError(ErrorCode.ARGUMENT)
    parity, flow = one("parity", "N").upper(), _FLOW.get(one("flow", "none").lower().replace("/", ""))
    if parity not in _PARITY or flow is None:
        raise VelmoraError(ErrorCode.ARGUMENT)
    return _fn("uniOpenComEx")(_path(port), baud, data, ord(parity), stop, int(flow))


def _open_handle(address: str) -> int:
    if address.startswith("/"):  # a device path: serial devices by their names
        kind, rest = ("com" if os.path.basename(address.split("?")[0]).startswith("tty") else "lpt"), address
    else:
        kind, _, rest = address.partition(":")
    kind = kind.lower()
    rest, _, query_text = rest.partition("?")
    query = parse_qs(query_text)
    if kind == "usb":
        if rest == "":
            return _fn("uniOpenUsb")()
        if rest.startswith("#") and rest[1:].isdigit():
            return _fn("uniOpenUsbEx")(int(rest[1:]))
        vid, _, pid = rest.partition(":")
        try:
            return _fn("uniOpenUsbByVidPid")(int(vid, 16), int(pid, 16))
        except ValueError:
            raise VelmoraError(ErrorCode.ARGUMENT)
    if kind == "com":
        return _serial(rest, query)
    if kind == "lpt":
        return _fn("uniOpenLpt")(_path(rest))
    if kind == "queue":
        return _fn("uniOpenPrinterQueue")(unquote(rest).encode(_SYSTEM_ENCODING))
    if kind == "tcp":
        host, _, port = rest.rpartition(":") if ":" in rest else (rest, "", "9100")
        try:
            ip = socket.gethostbyname(host)
            port_number = int(port)
        except (OSError, ValueError):
            raise VelmoraError(ErrorCode.ARGUMENT)
        if not _fn("uniInitNetSev")():
            raise VelmoraError(ErrorCode.NOT_CONNECTED)
        return _fn("uniConnectNetPortByIp")(ip.encode(), port_number, 0)
    raise VelmoraError(ErrorCode.ARGUMENT, f"unknown printer address {address!r} "
                       "(usb:, usb:VID:PID, usb:#N, com:PORT?baud=..., lpt:PORT, tcp:HOST:PORT, queue:NAME)")


def open(address: str) -> "Printer":  # noqa: A001 - velmora.open is the entry point
    """Opens a printer by its address:

    ``usb:`` (the first USB printer), ``usb:0483:5720`` (by hexadecimal
    vendor and product id), ``usb:#1`` (by position in the list),
    ``com:COM3?baud=115200&parity=E&data=8&stop=1&flow=rts`` (flow: none,
    xon, rts, dtr), ``lpt:LPT1``, ``tcp:192.168.1.20:9100`` (a host name is
    looked up here; the port defaults to 9100), ``queue:Kitchen`` (a print
    queue of the system), and on Linux device paths such as
    ``/dev/usb/lp0`` or ``/dev/ttyUSB0?baud=19200``.

    Raises VelmoraError when it cannot be opened."""
    return Printer(_check(_open_handle(address)), address)


def list_printers() -> list[PrinterInfo]:
    """The printers the library finds now: queues, USB printers, serial and
    parallel ports, each with the address that opens it."""
    list_fn = _fn("uniListPrinters")
    size = _check(list_fn(None, 0))
    while True:
        buffer = ctypes.create_string_buffer(size)
        need = _check(list_fn(buffer, size))
        if need <= size:
            break
        size = need
    found = []
    for line in buffer.value.decode(_SYSTEM_ENCODING, errors="replace").splitlines():
        fields = line.split("\t")
        kind = fields[0]
        if kind == "usb" and len(fields) == 4:
            vid, pid = int(fields[2], 16), int(fields[3], 16)
            found.append(PrinterInfo("usb", f"{fields[2]}:{fields[3]}", f"usb:#{fields[1]}", int(fields[1]), vid, pid))
        elif kind in ("queue", "serial", "parallel") and len(fields) == 2:
            prefix = {"queue": "queue:", "serial": "com:", "parallel": "lpt:"}[kind]
            found.append(PrinterInfo(kind, fields[1], prefix + fields[1]))
    return found


def _close_handle(lib: ctypes.CDLL, handle: int) -> None:
    lib.uniClose(handle)


def _pixels(picture: Any) -> tuple[Any, int, int, int, int]:
    """(buffer, format, width, height, stride) of a PIL image or numpy array."""
    if hasattr(picture, "mode") and hasattr(picture, "tobytes"):  # PIL.Image
        image = picture
        if image.mode not in ("L", "RGBA"):
            image = image.convert("RGBA" if "A" in image.mode or "transparency" in image.info else "L")
        data, fmt = image.tobytes(), (0 if image.mode == "L" else 1)
        return data, fmt, image.width, image.height, len(data) // max(image.height, 1)
    shape, dtype = getattr(picture, "shape", None), getattr(picture, "dtype", None)
    if shape is not None and str(dtype) == "uint8":  # numpy: (h, w) grey or (h, w, 4) RGBA
        if len(shape) == 2:
            fmt = 0
        elif len(shape) == 3 and shape[2] == 4:
            fmt = 1
        else:
            raise VelmoraError(ErrorCode.ARGUMENT, "pixels must be (height, width) grey or (height, width, 4) RGBA")
        data = picture.tobytes(order="C")  # a contiguous copy
        return data, fmt, shape[1], shape[0], len(data) // max(shape[0], 1)
    raise TypeError("a picture is a path, a PIL image or a numpy uint8 array")


class _Composer:
    """What printers and documents share: the profile, laid-out text and
    markup.  `call` passes the handle first and raises on a negative result."""

    _handle: int

    def call(self, name: str, *args: Any) -> int:
        """Calls any export that takes the handle first; raises on a
        negative result and returns the others."""
        return _check(_fn(name)(self._handle, *args))

    def set_profile(self, command_set: CommandSet = CommandSet.NATIVE, paper_dots: int = 0) -> None:
        """Sets the receipt command set and the paper's printable width in
        dots (384 for 58 mm paper, 576 for 80 mm; 0: not known)."""
        self.call("uniSetPrinterProfile", int(command_set), paper_dots)

    @property
    def profile(self) -> tuple[CommandSet, int]:
        """(command set, paper width in dots)."""
        command_set, paper_dots = ctypes.c_int(), ctypes.c_int()
        self.call("uniGetPrinterProfile", ctypes.byref(command_set), ctypes.byref(paper_dots))
        return CommandSet(command_set.value), paper_dots.value

    def layout_text(self, text: Union[str, bytes], alignment: Alignment = Alignment.LEFT, style: int = 0,
                    code_page: int = CodePage.CP437) -> None:
        """Text wrapped at the paper's width, each line aligned."""
        self.call("uniLayoutText", int(code_page), style, int(alignment), _text(text))

    def layout_row(self, cells: Iterable[Union[str, bytes]], columns: str = "", style: int = 0,
                   code_page: int = CodePage.CP437) -> None:
        """A table row: each cell wrapped and aligned in its column
        ("<*,>4,>9"; "" gives one equal column per cell)."""
        joined = b"\t".join(_text(c) for c in cells)
        self.call("uniLayoutRow", int(code_page), style, columns.encode(), joined)

    def layout_left_right(self, left: Union[str, bytes], right: Union[str, bytes], style: int = 0,
                          code_page: int = CodePage.CP437) -> None:
        """Text at the left and at the right of one line."""
        self.call("uniLayoutLeftRight", int(code_page), style, _text(left), _text(right))

    def layout_rule(self, thickness: int = 1) -> None:
        """A rule across the paper, 1..24 dots high."""
        self.call("uniLayoutRule", thickness)

    def markup(self, markup: Union[str, bytes]) -> None:
        """A whole receipt from its markup, sent in one write.  A fault
        raises MarkupError with its line and column, and sends nothing."""
        error = ctypes.create_string_buffer(512)
        result = _fn("uniPrintMarkup")(self._handle, _text(markup), error, len(error))
        if result == ErrorCode.MARKUP:
            raise MarkupError(result, error.value.decode("utf-8", errors="replace"))
        _check(result)


def _free_document(lib: ctypes.CDLL, handle: int) -> None:
    lib.uniDocFree(handle)


class Document(_Composer):
    """Receipt bytes composed in memory for a command set and paper width;
    print them to any printer, as often as needed.  Freed at the end of a
    ``with`` block, on close(), or when it is dropped::

        with velmora.Document(velmora.CommandSet.COMMON, 576) as d:
            d.markup("Hello\n")
            d.print_to(printer)
    """

    def __init__(self, command_set: CommandSet = CommandSet.NATIVE, paper_dots: int = 576):
        self._handle = _check(_fn("uniDocCreate")(int(command_set), paper_dots))
        self._finalizer = weakref.finalize(self, _free_document, _library(), self._handle)

    @property
    def closed(self) -> bool:
        return not self._finalizer.alive

    def close(self) -> None:
        """Frees the document.  Closing again does nothing."""
        self._finalizer()
        self._handle = -1

    def __enter__(self) -> "Document":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def read(self) -> bytes:
        """The document's bytes."""
        read = _fn("uniDocRead")
        while True:
            size = _check(read(self._handle, None, 0))
            buffer = ctypes.create_string_buffer(max(size, 1))
            if _check(read(self._handle, buffer, size)) == size:
                return buffer.raw[:size]

    def clear(self) -> None:
        """Empties the document; it keeps its profile."""
        self.call("uniDocClear")

    def print_to(self, printer: "Printer") -> None:
        """Sends the bytes to a printer in one write; the document keeps them."""
        self.call("uniDocPrint", printer._handle)

    def preview(self, path: Union[str, "os.PathLike[str]"]) -> list[str]:
        """Draws the document as its printer would, without a printer: the
        kit's virtual printer (velmora-sim, from the velmora-tools package;
        VELMORA_SIM names another) renders the bytes of the document's
        command set to PNG.  A receipt cut into pieces gives ``path``, then
        ``path`` with -2, -3, ... before its extension.  Returns the files
        written; FileNotFoundError when the virtual printer is not installed."""
        sim = os.environ.get("VELMORA_SIM") or shutil.which("velmora-sim")
        if not sim or not os.path.exists(sim):
            raise FileNotFoundError("velmora-sim is not installed (package velmora-tools); "
                                    "VELMORA_SIM may name it")
        command_set, paper_dots = self.profile
        target = os.fspath(path)
        stem, extension = os.path.splitext(target)
        with tempfile.TemporaryDirectory() as work:
            capture = os.path.join(work, "document.bin")
            pathlib.Path(capture).write_bytes(self.read())
            drawn = subprocess.run([sim, "--file", capture, "--out", work, "--lang", "escpos",
                                    "--width", "384" if 0 < paper_dots <= 384 else "576",
                                    "--profile", "common" if command_set == CommandSet.COMMON else "own"],
                                   check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            # The virtual printer names its pictures one a line, in the order printed.
            written = []
            for i, picture in enumerate(line for line in drawn.stdout.splitlines() if line.endswith(".png")):
                name = target if i == 0 else f"{stem}-{i + 1}{extension}"
                shutil.move(picture, name)
                written.append(name)
        return written


class Printer(_Composer):
    """An open printer.  Closes itself at the end of a ``with`` block, on
    close(), or when it is dropped; calls after close raise VelmoraError
    with ErrorCode.NOT_CONNECTED.  Every method raises VelmoraError when
    the library refuses the call or the write fails."""

    def __init__(self, handle: int, address: str = ""):
        self._handle = handle
        self.address = address
        self._finalizer = weakref.finalize(self, _close_handle, _library(), handle)

    # -- life -----------------------------------------------------------
    @property
    def closed(self) -> bool:
        return not self._finalizer.alive

    def close(self) -> None:
        """Closes the printer (a print queue's job in progress is ended
        first).  Closing again does nothing."""
        self._finalizer()
        self._handle = -1

    def __enter__(self) -> "Printer":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"<velmora.Printer {self.address!r}{' closed' if self.closed else ''}>"

    # -- raw I/O ----------------------------------------------------------
    def write(self, data: bytes) -> None:
        """Writes bytes unchanged."""
        self.call("uniWrite", data, len(data))

    def read(self, size: int) -> bytes:
        """Reads what the printer sent, up to `size` bytes (zero bytes where
        they did not come).  Raises NOT_CONNECTED when the read failed."""
        buffer = ctypes.create_string_buffer(size)
        if not _fn("uniRead")(self._handle, buffer, size):
            raise VelmoraError(ErrorCode.NOT_CONNECTED)
        return buffer.raw

    def set_time_limits(self, write_ms: int = 0, read_ms: int = 0) -> None:
        """Bounds every write and read on this printer (0: no bound)."""
        self.call("uniSetTimeLimits", write_ms, read_ms)

    def end_job(self) -> bool:
        """Ends a print queue's job; False when no job was in progress."""
        return self.call("uniEndPrintJob") == 1

    # -- receipts ---------------------------------------------------------
    def text(self, text: Union[str, bytes], code_page: int = CodePage.CP437, table: int = -1) -> None:
        """Prints text (str, or UTF-8 bytes) in a code page of the printer;
        characters the page lacks print as '?'.  End lines with "\\n"."""
        data = _text(text)
        self.call("PrintTextUtf8", int(code_page), table, data, len(data))

    def line_feed(self) -> None:
        self.call("PrintWithLF")

    def carriage_return(self) -> None:
        self.call("PrintWithCR")

    def feed(self, dots: int) -> None:
        """Prints and feeds 0..255 dot rows."""
        self.call("PrintWithFeed", dots)

    def tab(self) -> None:
        self.call("MovetoHT")

    def set_tabs(self, positions: Iterable[int] = ()) -> None:
        """Sets the tab stops (at most 4 in a 32-bit library, 8 otherwise);
        none clears them."""
        stops = bytes(positions)
        if 0 in stops:
            raise VelmoraError(ErrorCode.ARGUMENT)
        self.call("SetHT", stops + b"\0" if stops else None)

    def reverse(self, on: bool = True) -> None:
        self.call("PrintReverse", int(bool(on)))

    def overline(self, on: bool = True) -> None:
        self.call("SetOverline", int(bool(on)))

    def underline(self, on: bool = True) -> None:
        self.call("SetUnderline", int(bool(on)))

    def highlight(self, on: bool = True) -> None:
        self.call("SetHighlight", int(bool(on)))

    def superscript(self, on: bool = True) -> None:
        self.call("SetSuperscriptSubscript", int(bool(on)))

    def rotation(self, quarter_turns: int) -> None:
        self.call("SetRevolve", quarter_turns)

    def position(self, dots: int) -> None:
        self.call("SetAbsolutePos", dots)

    def move(self, dots: int) -> None:
        """Moves the print position by `dots` from where it is."""
        self.call("SetRelativePos", dots)

    def print_area(self, left_dots: int, width_dots: int) -> None:
        self.call("SetPrintArea", left_dots, width_dots)

    def indent(self, left: int = 0, right: int = 0) -> None:
        self.call("SetLeftIndent", left)
        self.call("SetRightIndent", right)

    def line_spacing(self, dots: int) -> None:
        self.call("SetLineSpace", dots)

    def char_spacing(self, dots: int) -> None:
        self.call("SetFontSpace", dots)

    def align(self, alignment: Alignment) -> None:
        self.call("SetAlignment", int(alignment))

    def magnify(self, width: int, height: int) -> None:
        """Magnifies characters 0..8 times each way."""
        self.call("SetHmagnification", width)
        self.call("SetVmagnification", height)

    def style(self, bold: bool = False, double_height: bool = False, double_width: bool = False) -> None:
        self.call("SetCharacterFormat", int(bold), int(double_height), int(double_width))

    def barcode(self, data: Union[str, bytes], kind: BarcodeType = BarcodeType.CODE128, height: int = 80,
                module: int = 2, text: BarcodeText = BarcodeText.BELOW) -> None:
        """Prints a barcode.  CODE128 data starts with its code set
        ("{B" for text)."""
        raw = _text(data)
        self.call("SetBarCodeHeight", height)
        self.call("SetBarCodeWidth", module)
        self.call("SetBarCodeText", int(text))
        self.call("PrintBarCode", 1, int(kind), len(raw), raw)

    def qr_code(self, data: Union[str, bytes], module: int = 4, ecc: QrEcc = QrEcc.M, version: int = 0) -> None:
        """Prints a QR code (version 0: the smallest that holds the data)."""
        raw = _text(data)
        self.call("SetQRcodeMagnification", module)
        self.call("PrintQRcode", 1, version, int(ecc), len(raw), raw)

    def cut(self, partial: bool = False, feed: int = 0) -> None:
        """Cuts the paper, after feeding 0..255 motion units."""
        self.call("CutPaper", int(partial), feed)

    def open_drawer(self, connector: int = 0, on_ms: int = 100, off_ms: int = 100) -> None:
        """Kicks a cash drawer open (pulse times in milliseconds, 2 ms steps)."""
        self.call("OpenCashDrawer", connector, max(1, on_ms // 2), off_ms // 2)

    def reset(self) -> None:
        self.call("factoryReset")

    def next_label(self) -> None:
        self.call("NextLabel")

    def back_feed(self, distance: int) -> None:
        self.call("Label_BackFeed", distance)

    # -- pictures ---------------------------------------------------------
    def picture(self, picture: Any, width: int = 0, tone: Tone = Tone.FLOYD_STEINBERG, band_rows: int = 0) -> None:
        """Prints a picture: a path (PNG, JPEG, GIF, BMP), a PIL image or a
        numpy uint8 array (grey, or RGBA), scaled to `width` dots (0: its
        own width)."""
        if isinstance(picture, (str, bytes, os.PathLike)):
            self.call("uniPrintPicture", _path(picture), width, int(tone), band_rows)
            return
        data, fmt, w, h, stride = _pixels(picture)
        self.call("uniPrintPixels", data, fmt, w, h, stride, width, int(tone), band_rows)

    def bitmap(self, path: PathLike) -> None:
        """Prints a BMP file as one raster image, dot for dot."""
        self.call("uniPrintImg1d76", _path(path), 0)

    def bitmap_column(self, path: PathLike) -> None:
        """Prints a BMP file of at most 24 rows as column bit image."""
        self.call("uniPrintImg1b2a", _path(path))

    def download_logo(self, path: PathLike) -> None:
        self.call("uniDownLogo", _path(path))

    def print_logo(self) -> None:
        self.call("uniprintBmpInFlash", 0, 0)

    # -- status -----------------------------------------------------------
    def status(self, request: StatusRequest = StatusRequest.PRINTER) -> Optional[StatusReport]:
        """A receipt printer's real-time status, or None when it did not
        answer in time (at most a second, or the read limit)."""
        byte, flags = ctypes.c_ubyte(), ctypes.c_uint()
        if self.call("uniReadRealTimeStatus", int(request), ctypes.byref(byte), ctypes.byref(flags)) == 0:
            return None
        return StatusReport(byte.value, Status(flags.value))

    def label_status(self) -> Optional[StatusReport]:
        """A label printer's status, or None when it did not answer."""
        byte, flags = ctypes.c_ubyte(), ctypes.c_uint()
        if self.call("TSPL_ReadStatus", ctypes.byref(byte), ctypes.byref(flags)) == 0:
            return None
        return StatusReport(byte.value, Status(flags.value))

    def print_state(self) -> Optional[int]:
        """The printer's status byte (1B 76), or None when none came."""
        byte = ctypes.c_ubyte()
        return byte.value if _fn("ReadPrintState")(self._handle, ctypes.byref(byte)) == 1 else None

    # -- labels -----------------------------------------------------------
    def label_size(self, width_mm: int, height_mm: int, gap_mm: int = 2, gap_offset_mm: int = 0) -> None:
        self.call("TSPL_SetPageSize", width_mm, height_mm, gap_mm, gap_offset_mm)

    def label_setup(self, speed: int = 2, density: int = 8, direction: int = 0) -> None:
        """Speed code 1..4, density 0..15, direction 0..1."""
        self.call("TSPL_SetPrintParam", speed, density, direction)

    def label_clear(self) -> None:
        self.call("TSPL_Clear")

    def label_reference(self, x: int, y: int) -> None:
        self.call("TSPL_SetReference", x, y)

    def label_shift(self, dots: int) -> None:
        self.call("TSPL_SetPrintShift", dots)

    def label_code_page(self, code_page: int) -> None:
        self.call("TSPL_SetCodePage", int(code_page))

    def label_home(self) -> None:
        self.call("TSPL_HOME")

    def label_print(self, sets: int = 1, copies: int = 1) -> None:
        self.call("TSPL_PRINT", sets, copies)

    def label_sound(self, level: int, interval: int) -> None:
        self.call("TSPL_SOUND", level, interval)

    def label_self_test(self) -> None:
        self.call("TSPL_SELFTEST")

    def label_bar(self, x: int, y: int, width: int, height: int) -> None:
        self.call("TSPL_DrawLine", x, y, width, height)

    def label_box(self, x0: int, y0: int, x1: int, y1: int, thickness: int = 2) -> None:
        self.call("TSPL_DrawRectangle", x0, y0, x1, y1, thickness)

    def label_erase(self, x: int, y: int, width: int, height: int) -> None:
        self.call("TSPL_ERASE", x, y, width, height)

    def label_reverse(self, x: int, y: int, width: int, height: int) -> None:
        self.call("TSPL_REVERSE", x, y, width, height)

    def label_text(self, x: int, y: int, text: Union[str, bytes], font: str = "3", rotation: int = 0,
                   x_scale: int = 1, y_scale: int = 1, code_page: int = CodePage.CP1252) -> None:
        """Draws text (str, or UTF-8 bytes) converted to `code_page`."""
        self.call("TSPL_DrawTextUtf8", x, y, font.encode(), rotation, x_scale, y_scale, int(code_page), _text(text))

    def label_barcode(self, x: int, y: int, data: Union[str, bytes], kind: str = "128", height: int = 80,
                      readable: bool = True, rotation: int = 0, narrow: int = 2, wide: int = 2,
                      code_page: int = CodePage.CP1252) -> None:
        """Draws a barcode of a TSPL type ("128", "39", "EAN13", ...)."""
        self.call("TSPL_DrawBarCodeUtf8", x, y, kind.encode(), height, int(readable), rotation, narrow, wide,
                  int(code_page), _text(data))

    def label_qr_code(self, x: int, y: int, data: Union[str, bytes], cell: int = 4, ecc: str = "M",
                      rotation: int = 0, mode: str = "A", model: str = "M2", mask: str = "S7",
                      code_page: int = CodePage.UTF8) -> None:
        self.call("TSPL_DrawQRcodeUtf8", x, y, ecc.encode(), cell, mode.encode(), rotation, model.encode(),
                  mask.encode(), int(code_page), _text(data))

    def label_picture(self, x: int, y: int, picture: Any, width: int = 0, tone: Tone = Tone.FLOYD_STEINBERG,
                      mode: int = 0, band_rows: int = 0) -> None:
        """Draws a picture (path, PIL image or numpy array) on the label."""
        if isinstance(picture, (str, bytes, os.PathLike)):
            self.call("TSPL_DrawPicture", x, y, mode, _path(picture), width, int(tone), band_rows)
            return
        data, fmt, w, h, stride = _pixels(picture)
        self.call("TSPL_DrawPixels", x, y, mode, data, fmt, w, h, stride, width, int(tone), band_rows)

    def label_bitmap(self, x: int, y: int, width_bytes: int, height: int, data: bytes, mode: int = 0) -> None:
        """Draws raw BITMAP data (a 0 bit prints)."""
        if len(data) < width_bytes * height:
            raise VelmoraError(ErrorCode.ARGUMENT)
        self.call("TSPL_DrawBitmap", x, y, width_bytes, height, mode, data)

    def label_bitmap_file(self, x: int, y: int, path: PathLike, mode: int = 0) -> None:
        self.call("TSPL_DrawBitmapFromDisk", x, y, mode, _path(path))

    def label_stored_picture(self, x: int, y: int, name: str) -> None:
        self.call("TSPL_DrawPicFile", x, y, name.encode())

    def label_download(self, name: str, data: Optional[bytes] = None) -> None:
        self.call("TSPL_DOWNLOAD", name.encode(), len(data) if data else 0, data)
