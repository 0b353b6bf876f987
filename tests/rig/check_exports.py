#!/usr/bin/python3
"""Checks the export table of Velmora.dll against the export definition.

  check_exports.py OBJDUMP DLL DEF ARCH [--stripped]

Every export of the definition must appear under its undecorated name and
its ordinal, ordinals 68 and 69 (and every other ordinal that the definition
does not name, up to its last) must be empty, nothing else may be exported,
and the DLL may import no MinGW runtime DLL.  For the 32-bit
build every export must also remove exactly its arguments from the stack:
each of its return instructions must be "ret $N" with N = 4 x arguments.
"""
import re
import subprocess
import sys

objdump, dll, deffile, arch = sys.argv[1:5]
# A stripped DLL (the release's) has no symbols to find each export's code
# by: its export table and imports are checked, not the stack clean-up.
stripped = sys.argv[5:] == ["--stripped"]
expected = {}
for line in open(deffile):
    m = re.match(r"\s+(\w+)@(\d+)\s+@(\d+)", line)
    if m:
        expected[m.group(1)] = (int(m.group(3)), int(m.group(2)))

# Exports added after the first 69: name -> (ordinal, argument bytes).
ADDED = {"uniFreeError": (101, 4)}
# Paper cut, cash drawer, real-time status, full serial settings.
ADDED.update({"CutPaper": (102, 12), "OpenCashDrawer": (103, 16), "uniReadRealTimeStatus": (104, 16),
              "TSPL_ReadStatus": (105, 12), "uniOpenComEx": (106, 24)})
# Time limits per handle.
ADDED.update({"uniSetTimeLimits": (110, 12)})
# Printer profiles: the receipt command set and the paper width per handle.
ADDED.update({"uniSetPrinterProfile": (111, 12), "uniGetPrinterProfile": (112, 12), "SetRelativePos": (113, 8),
              "SetPrintArea": (114, 12)})
# Text in UTF-8 and pictures as users hand them.
ADDED.update({
    "PrintTextUtf8": (120, 20), "TSPL_DrawTextUtf8": (121, 36), "TSPL_DrawBarCodeUtf8": (122, 44),
    "TSPL_DrawQRcodeUtf8": (123, 44), "uniPrintPicture": (124, 20), "TSPL_DrawPicture": (125, 32),
    "uniPrintPixels": (126, 36), "TSPL_DrawPixels": (127, 48),
})
# Print queues.
ADDED.update({"uniOpenPrinterQueue": (107, 4), "uniEndPrintJob": (108, 4)})
# The printer list.
ADDED.update({"uniListPrinters": (109, 8)})
# For bindings: English error messages, the library's version.
ADDED.update({"uniErrorMessage": (115, 4), "uniGetVersion": (116, 0)})
# Documents, layout and the receipt markup.
ADDED.update({
    "uniDocCreate": (117, 8), "uniDocFree": (118, 4), "uniDocClear": (119, 4), "uniDocRead": (128, 12),
    "uniDocPrint": (129, 8), "uniLayoutText": (130, 20), "uniLayoutRow": (131, 20),
    "uniLayoutLeftRight": (132, 20), "uniLayoutRule": (133, 8), "uniPrintMarkup": (134, 16),
})

p = subprocess.run([objdump, "-p", dll], capture_output=True, text=True, check=True).stdout
errors = []
for name, want in ADDED.items():
    if expected.get(name) != want:
        errors.append("definition lists %s as %s, expected ordinal %d with %d argument bytes"
                      % (name, expected.get(name), want[0], want[1]))
if len(expected) != 69 + len(ADDED):
    errors.append("definition lists %d exports, expected %d" % (len(expected), 69 + len(ADDED)))
section = p.split("[Ordinal/Name Pointer] Table")[1].split("\n\n")[0]
found = {}
for m in re.finditer(r"\[\s*(\d+)\]\s+(\S+)", section):
    found[m.group(2)] = int(m.group(1)) + 1  # the table lists ordinal - base (base 1)
for name, (ordinal, _) in expected.items():
    if name not in found:
        errors.append("missing export %s" % name)
    elif found[name] != ordinal:
        errors.append("%s has ordinal %d, expected %d" % (name, found[name], ordinal))
for name in found:
    if name not in expected:
        errors.append("unexpected export %s" % name)
    if "@" in name or name.startswith("_"):
        errors.append("decorated export name %s" % name)
m = re.search(r"Export Address Table -- Ordinal Base (\d+)(.*?)\n\n", p, re.S)
if not m or m.group(1) != "1":
    errors.append("ordinal base is not 1")
else:
    # objdump lists the non-empty slots only
    table = set(int(a) for a in re.findall(r"\+base\[\s*(\d+)\]", m.group(2)))
    named = set(ordinal for ordinal, _ in expected.values())
    for slot in sorted(set(range(1, max(named) + 1)) - named):
        if slot in table:
            errors.append("ordinal %d is not empty" % slot)
    for slot in (68, 69):
        if slot in named:
            errors.append("ordinal %d is named by the definition" % slot)
    if max(table) != max(named):
        errors.append("export address table does not end at ordinal %d" % max(named))
imports = re.findall(r"DLL Name: (\S+)", p)
for dllname in imports:
    if re.match(r"(libgcc|libstdc|libwinpthread|lib.*\.dll)", dllname, re.I):
        errors.append("depends on runtime DLL %s" % dllname)

if arch == "win32" and not stripped:
    d = subprocess.run([objdump, "-d", dll], capture_output=True, text=True, check=True).stdout
    bodies = {}
    current = None
    for line in d.splitlines():
        h = re.match(r"[0-9a-f]+ <(.+)>:", line)
        if h:
            current = h.group(1)
            bodies[current] = []
        elif current:
            bodies[current].append(line)
    for name, (_, argbytes) in expected.items():
        symbol = "%s@%d" % (name, argbytes)
        body = bodies.get(symbol) or bodies.get("_" + symbol)
        if body is None:
            errors.append("no code found for %s" % symbol)
            continue
        rets = [l for l in body if re.search(r"\tret[l]?\b", l)]
        want = "ret    $0x%x" % argbytes if argbytes else "ret"
        for l in rets:
            ins = l.split("\t")[-1].strip()
            ins = re.sub(r"\s+", " ", ins)
            ok = (ins == "ret" and argbytes == 0) or ins == "ret $0x%x" % argbytes
            if not ok:
                errors.append("%s returns with '%s', expected to remove %d bytes" % (name, ins, argbytes))
        if not rets:
            errors.append("%s has no return instruction" % name)

# Every import is a DLL of Windows itself: the picture codecs are linked
# into the DLL (no system codec either).
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "advapi32.dll", "msvcrt.dll", "ws2_32.dll", "setupapi.dll",
               "ole32.dll", "oleaut32.dll", "shlwapi.dll", "bcrypt.dll"}
SYSTEM_DLLS.add("winspool.drv")  # the print spooler, for print queues
for dllname in imports:
    if dllname.lower() not in SYSTEM_DLLS and not dllname.lower().startswith("api-ms-win-"):
        errors.append("imports %s, which is no system DLL" % dllname)

for e in errors:
    print("FAIL:", e)
print("export table of %s: %d exports checked, %d problems" % (arch, len(expected), len(errors)))
sys.exit(1 if errors else 0)
