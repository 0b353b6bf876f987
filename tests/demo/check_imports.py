#!/usr/bin/python3
"""Checks the import table of Orvandel.exe, read with objdump -p:

- from Velmora.dll exactly the library functions the program calls, each
  bound by name (never by ordinal);
- every other DLL a Windows system DLL; in particular no MinGW runtime DLL
  (libgcc, libstdc++, libwinpthread), so the program needs nothing but
  Velmora.dll beside it.

  check_imports.py OBJDUMP PROGRAM.exe
"""
import re
import subprocess
import sys

LIBRARY_FUNCTIONS = {
    # connection
    "uniOpenUsb", "uniOpenLpt", "uniOpenComA", "uniInitNetSev", "uniConnectNetPortByIp", "uniClose",
    # receipt page
    "uniWrite", "uniPrintImg1d76",
    # label page
    "TSPL_SetPageSize", "TSPL_Clear", "TSPL_SetPrintParam", "TSPL_PRINT", "TSPL_DrawLine",
    "TSPL_DrawRectangle", "TSPL_DrawText", "TSPL_DrawBarCode", "TSPL_DrawQRcode", "TSPL_DrawBitmapFromDisk",
    # printers, status, pictures and UTF-8 text page
    "uniListPrinters", "uniOpenPrinterQueue", "uniEndPrintJob", "uniOpenUsbEx", "uniOpenComEx",
    "uniReadRealTimeStatus", "TSPL_ReadStatus", "CutPaper", "OpenCashDrawer", "uniPrintPicture", "PrintTextUtf8",
    "GetError", "uniFreeError", "uniErrorMessage",
    # markup page
    "uniDocCreate", "uniPrintMarkup", "uniDocRead", "uniDocFree", "uniSetPrinterProfile",
}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll", "msvcrt.dll",
               "ws2_32.dll"}  # ws2_32: the picture preview's loopback listener


def imports(objdump, program):
    """{dll: [(hint, name or None)]} from objdump's import table listing."""
    text = subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout
    table, dll = {}, None
    for line in text.splitlines():
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1)
            table.setdefault(dll, [])
            continue
        if dll is None:
            continue
        if not line.strip():
            dll = None
            continue
        m = re.match(r"\s*[0-9a-fA-F]+\s+(\d+)\s+(\S+)\s*$", line)
        if m:
            table[dll].append((int(m.group(1)), m.group(2)))
        elif re.match(r"\s*[0-9a-fA-F]+\s+", line) and "Member-Name" not in line:
            table[dll].append((None, None))  # an entry without a name: bound by ordinal
    return table


def main():
    objdump, program = sys.argv[1], sys.argv[2]
    table = imports(objdump, program)
    problems = []
    library = [entries for dll, entries in table.items() if dll.lower() == "velmora.dll"]
    if len(library) != 1:
        problems.append("Velmora.dll is not imported exactly once: %s" % sorted(table))
    else:
        names = [name for _, name in library[0]]
        if None in names:
            problems.append("Velmora.dll functions imported by ordinal")
        got = {n for n in names if n}
        if got - LIBRARY_FUNCTIONS:
            problems.append("unexpected Velmora.dll imports: %s" % sorted(got - LIBRARY_FUNCTIONS))
        if LIBRARY_FUNCTIONS - got:
            problems.append("missing Velmora.dll imports: %s" % sorted(LIBRARY_FUNCTIONS - got))
        if len(names) != len(got):
            problems.append("a Velmora.dll function is imported twice")
    for dll in table:
        low = dll.lower()
        if low == "velmora.dll":
            continue
        if re.search(r"libgcc|libstdc\+\+|libwinpthread|mingw", low):
            problems.append("MinGW runtime DLL imported: %s" % dll)
        elif low not in SYSTEM_DLLS:
            problems.append("DLL outside the system set imported: %s" % dll)
    for problem in problems:
        print("FAIL:", problem)
    if not problems:
        print("%s imports %d functions by name from Velmora.dll and otherwise only %s"
              % (program, len(LIBRARY_FUNCTIONS), ", ".join(sorted(d for d in table if d.lower() != "velmora.dll"))))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
