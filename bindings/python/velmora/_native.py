"""Finds the Velmora library and declares its exports for ctypes.

DECLARATIONS is the one table of the C functions this package calls: a new
export is one line here (its result type and argument types, as in
velmora.h).  On 32-bit Windows every export uses the stdcall convention,
so the library is loaded with WinDLL; everywhere else with CDLL.
"""
from __future__ import annotations

import ctypes
import ctypes.util
import os
import struct
import sys
from ctypes import POINTER, c_char_p, c_int, c_ubyte, c_uint, c_void_p

_I, _S, _P = c_int, c_char_p, c_void_p
_B, _U = POINTER(c_ubyte), POINTER(c_uint)

# name: (result type, argument types)
DECLARATIONS: dict[str, tuple[object, tuple[object, ...]]] = {
    # connection and raw I/O
    "uniOpenUsb": (_I, ()),
    "uniOpenUsbByVidPid": (_I, (_I, _I)),
    "uniOpenUsbEx": (_I, (_I,)),
    "uniOpenComA": (_I, (_S, _I)),
    "uniOpenComEx": (_I, (_S, _I, _I, _I, _I, _I)),
    "uniOpenLpt": (_I, (_S,)),
    "uniOpenPrinterQueue": (_I, (_S,)),
    "uniInitNetSev": (_I, ()),
    "uniConnectNetPortByIp": (_I, (_S, _I, _I)),
    "uniListPrinters": (_I, (_P, _I)),
    "uniWrite": (_I, (_I, _P, _I)),
    "uniRead": (_I, (_I, _P, _I)),
    "uniClose": (_I, (_I,)),
    "uniEndPrintJob": (_I, (_I,)),
    "uniSetTimeLimits": (_I, (_I, _I, _I)),
    "uniErrorMessage": (_S, (_I,)),
    "uniGetVersion": (_I, ()),
    "uniSetPrinterProfile": (_I, (_I, _I, _I)),
    "uniGetPrinterProfile": (_I, (_I, POINTER(c_int), POINTER(c_int))),
    # receipts
    "PrintWithLF": (_I, (_I,)),
    "PrintWithCR": (_I, (_I,)),
    "PrintWithFeed": (_I, (_I, _I)),
    "MovetoHT": (_I, (_I,)),
    "PrintReverse": (_I, (_I, _I)),
    "SetHT": (_I, (_I, _P)),
    "SetOverline": (_I, (_I, _I)),
    "SetUnderline": (_I, (_I, _I)),
    "SetHighlight": (_I, (_I, _I)),
    "SetRevolve": (_I, (_I, _I)),
    "SetAbsolutePos": (_I, (_I, _I)),
    "SetRelativePos": (_I, (_I, _I)),
    "SetPrintArea": (_I, (_I, _I, _I)),
    "SetLeftIndent": (_I, (_I, _I)),
    "SetRightIndent": (_I, (_I, _I)),
    "SetLineSpace": (_I, (_I, _I)),
    "SetFontSpace": (_I, (_I, _I)),
    "SetAlignment": (_I, (_I, _I)),
    "SetSuperscriptSubscript": (_I, (_I, _I)),
    "SetHmagnification": (_I, (_I, _I)),
    "SetVmagnification": (_I, (_I, _I)),
    "Setmagnification": (_I, (_I, _I, _I)),
    "SetCharacterFormat": (_I, (_I, _I, _I, _I)),
    "SetBarCodeHeight": (_I, (_I, _I)),
    "SetBarCodeWidth": (_I, (_I, _I)),
    "SetBarCodeText": (_I, (_I, _I)),
    "PrintBarCode": (_I, (_I, _I, _I, _I, _S)),
    "SetQRcodeMagnification": (_I, (_I, _I)),
    "PrintQRcode": (_I, (_I, _I, _I, _I, _I, _S)),
    "PrintTextUtf8": (_I, (_I, _I, _I, _S, _I)),
    "CutPaper": (_I, (_I, _I, _I)),
    "OpenCashDrawer": (_I, (_I, _I, _I, _I)),
    "factoryReset": (_I, (_I,)),
    "NextLabel": (_I, (_I,)),
    "Label_BackFeed": (_I, (_I, _I)),
    # documents and layout
    "uniDocCreate": (_I, (_I, _I)),
    "uniDocFree": (_I, (_I,)),
    "uniDocClear": (_I, (_I,)),
    "uniDocRead": (_I, (_I, _P, _I)),
    "uniDocPrint": (_I, (_I, _I)),
    "uniLayoutText": (_I, (_I, _I, _I, _I, _S)),
    "uniLayoutRow": (_I, (_I, _I, _I, _S, _S)),
    "uniLayoutLeftRight": (_I, (_I, _I, _I, _S, _S)),
    "uniLayoutRule": (_I, (_I, _I)),
    "uniPrintMarkup": (_I, (_I, _S, _S, _I)),
    # pictures
    "uniPrintImg1d76": (_I, (_I, _S, _I)),
    "uniPrintImg1b2a": (_I, (_I, _S)),
    "uniDownLogo": (_I, (_I, _S)),
    "uniprintBmpInFlash": (_I, (_I, _I, _I)),
    "uniPrintPicture": (_I, (_I, _S, _I, _I, _I)),
    "uniPrintPixels": (_I, (_I, _P, _I, _I, _I, _I, _I, _I, _I)),
    # status
    "ReadPrintState": (_I, (_I, _B)),
    "uniReadRealTimeStatus": (_I, (_I, _I, _B, _U)),
    "TSPL_ReadStatus": (_I, (_I, _B, _U)),
    # labels
    "TSPL_SetPageSize": (_I, (_I, _I, _I, _I, _I)),
    "TSPL_SetPrintParam": (_I, (_I, _I, _I, _I)),
    "TSPL_Clear": (_I, (_I,)),
    "TSPL_SetReference": (_I, (_I, _I, _I)),
    "TSPL_SetPrintShift": (_I, (_I, _I)),
    "TSPL_SetCodePage": (_I, (_I, _I)),
    "TSPL_HOME": (_I, (_I,)),
    "TSPL_PRINT": (_I, (_I, _I, _I)),
    "TSPL_SOUND": (_I, (_I, _I, _I)),
    "TSPL_SELFTEST": (_I, (_I,)),
    "TSPL_DrawLine": (_I, (_I, _I, _I, _I, _I)),
    "TSPL_DrawRectangle": (_I, (_I, _I, _I, _I, _I, _I)),
    "TSPL_ERASE": (_I, (_I, _I, _I, _I, _I)),
    "TSPL_REVERSE": (_I, (_I, _I, _I, _I, _I)),
    "TSPL_DrawTextUtf8": (_I, (_I, _I, _I, _S, _I, _I, _I, _I, _S)),
    "TSPL_DrawBarCodeUtf8": (_I, (_I, _I, _I, _S, _I, _I, _I, _I, _I, _I, _S)),
    "TSPL_DrawQRcodeUtf8": (_I, (_I, _I, _I, _S, _I, _S, _I, _S, _S, _I, _S)),
    "TSPL_DrawBitmap": (_I, (_I, _I, _I, _I, _I, _I, _P)),
    "TSPL_DrawBitmapFromDisk": (_I, (_I, _I, _I, _I, _S)),
    "TSPL_DrawPicFile": (_I, (_I, _I, _I, _S)),
    "TSPL_DOWNLOAD": (_I, (_I, _S, _I, _S)),
    "TSPL_DrawPicture": (_I, (_I, _I, _I, _I, _S, _I, _I, _I)),
    "TSPL_DrawPixels": (_I, (_I, _I, _I, _I, _P, _I, _I, _I, _I, _I, _I, _I)),
}

LIBRARY_ENV = "VELMORA_LIBRARY"  # a path that overrides the search


def _candidates() -> list[str]:
    override = os.environ.get(LIBRARY_ENV)
    if override:
        return [override]
    here = os.path.dirname(os.path.abspath(__file__))
    if sys.platform == "win32":
        arch = "win32" if struct.calcsize("P") == 4 else "win64"
        return [os.path.join(here, arch, "Velmora.dll"), "Velmora.dll"]
    found = ctypes.util.find_library("velmora")
    return [os.path.join(here, "libvelmora.so"), "libvelmora.so.1", "libvelmora.so"] + ([found] if found else [])


def load() -> ctypes.CDLL:
    """Loads the library of this interpreter's architecture and declares
    every function of DECLARATIONS on it (missing ones are left out)."""
    loader = ctypes.CDLL
    if sys.platform == "win32" and struct.calcsize("P") == 4:
        loader = ctypes.WinDLL  # stdcall
    errors = []
    for path in _candidates():
        if os.path.sep in path and not os.path.exists(path):
            errors.append(f"{path}: no such file")
            continue
        try:
            lib = loader(path)
            break
        except OSError as e:
            errors.append(f"{path}: {e}")
    else:
        raise OSError(f"the Velmora library was not found (set {LIBRARY_ENV} to its path): " + "; ".join(errors))
    for name, (restype, argtypes) in DECLARATIONS.items():
        try:
            function = getattr(lib, name)
        except AttributeError:
            continue  # an older library; calling it raises then
        function.restype = restype
        function.argtypes = list(argtypes)
    return lib
