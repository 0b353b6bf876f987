#!/usr/bin/python3
"""Every function the Python, .NET and Node.js bindings declare is an export
of the 32-bit Velmora.dll, and its declaration takes the argument size the
export definition gives it (name@N: N = 4 x arguments, every argument an
int or a pointer); the loaders pick the 32-bit DLL's stdcall convention.
Their error codes, status flags and tone methods are those of velmora.h.

  check_declarations.py OBJDUMP DLL DEF BINDINGS_DIR
"""
import ctypes
import importlib.util
import os
import re
import subprocess
import sys

objdump, dll, deffile, bindings = sys.argv[1:5]
failures = []

definition = {}
for line in open(deffile):
    m = re.match(r"\s+(\w+)@(\d+)\s+@(\d+)", line)
    if m:
        definition[m.group(1)] = int(m.group(2))
table = subprocess.run([objdump, "-p", dll], capture_output=True, text=True, check=True).stdout
section = table.split("[Ordinal/Name Pointer] Table")[1].split("\n\n")[0]
exported = set(re.findall(r"\[\s*\d+\]\s+(\S+)", section))


def check(binding, name, arguments):
    if name not in exported:
        failures.append("%s: %s is no export of %s" % (binding, name, dll))
    elif definition.get(name) != 4 * arguments:
        failures.append("%s: %s takes %d arguments (%d bytes), the definition says %s@%s"
                        % (binding, name, arguments, 4 * arguments, name, definition.get(name)))


# Python: the declaration table, and the loader's choice on 32-bit Windows.
found = importlib.util.spec_from_file_location("velmora_native", os.path.join(bindings, "python/velmora/_native.py"))
native = importlib.util.module_from_spec(found)
found.loader.exec_module(native)
for name, (_, argtypes) in native.DECLARATIONS.items():
    for t in argtypes:
        if ctypes.sizeof(t) not in (4, ctypes.sizeof(ctypes.c_void_p)):
            failures.append("python: %s has an argument of %d bytes" % (name, ctypes.sizeof(t)))
    check("python", name, len(argtypes))
loaded = []


class FakeWinDLL:
    def __init__(self, path):
        loaded.append(path)


native.sys = type("sys", (), {"platform": "win32"})
native.struct = type("struct", (), {"calcsize": staticmethod(lambda f: 4)})
native.ctypes.WinDLL = FakeWinDLL
native.os.environ.pop(native.LIBRARY_ENV, None)
native.os.path.exists = lambda p: True
native.load()
if not loaded or not loaded[0].replace("\\", "/").endswith("win32/Velmora.dll"):
    failures.append("python: 32-bit Windows loads %s with WinDLL, not win32/Velmora.dll" % loaded)

# .NET: every DllImport, with the platform's convention (Winapi: stdcall on
# Windows) and the library name that finds Velmora.dll there.
source = open(os.path.join(bindings, "csharp/Velmora.cs")).read()
imports = re.findall(r"\[DllImport\((\w+), CallingConvention = (\w+)\)\] public static extern \S+ (\w+)\(([^)]*)\);",
                     source)
if len(imports) != source.count("[DllImport("):
    failures.append("csharp: %d DllImport lines, %d understood" % (source.count("[DllImport("), len(imports)))
if 'const string Lib = "velmora";' not in source or "const CallingConvention Cc = CallingConvention.Winapi;" not in source:
    failures.append("csharp: the library is not \"velmora\" with CallingConvention.Winapi")
for lib, cc, name, params in imports:
    if (lib, cc) != ("Lib", "Cc"):
        failures.append("csharp: %s is imported from %s with %s" % (name, lib, cc))
    check("csharp", name, len([p for p in params.split(",") if p.strip()]))

# Node.js: the prototypes of its table, made stdcall on 32-bit Windows.
script = open(os.path.join(bindings, "javascript/index.js")).read()
declarations = re.search(r"const DECLARATIONS = \[(.*?)\n\];", script, re.S).group(1)
prototypes = re.findall(r"'[^'(]*?(\w+)\(([^)]*)\)'", declarations)
if len(prototypes) != declarations.count("'") // 2:
    failures.append("javascript: prototypes not understood")
for name, params in prototypes:
    check("javascript", name, len([p for p in params.split(",") if p.strip()]))
if "process.platform === 'win32' && process.arch === 'ia32'" not in script or "'__stdcall '" not in script:
    failures.append("javascript: no stdcall on 32-bit Windows")

# The constants: each binding's values of the header's macros.
header = open(os.path.join(os.path.dirname(deffile), "include", "velmora.h")).read()
sys.path.insert(0, os.path.join(bindings, "python"))
import velmora  # noqa: E402  (loads no library until a call needs it)

for macro, python_enum, csharp_enum, js_const in (("VELMORA_ERR", velmora.ErrorCode, "ErrorCode", "ErrorCode"),
                                                 ("VELMORA_STATUS", velmora.Status, "Status", "Status"),
                                                 ("VELMORA_TONE", velmora.Tone, "Tone", "Tone")):
    want = {int(v, 0) for v in re.findall(r"#define %s_\w+ \(?(-?(?:0x)?[0-9A-Fa-f]+)u?\)?" % macro, header)}
    cs = re.search(r"public enum %s\b[^{]*\{(.*?)\}" % csharp_enum, source, re.S).group(1)
    js = re.search(r"const %s = Object\.freeze\(\{(.*?)\}\);" % js_const, script, re.S).group(1)
    for binding, values in (("python", {int(m) for m in python_enum}),
                            ("csharp", {int(v, 0) for v in re.findall(r"= (-?(?:0x)?[0-9A-Fa-f]+),", cs)}),
                            ("javascript", {int(v, 0) for v in re.findall(r": (-?(?:0x)?[0-9A-Fa-f]+)", js)})):
        if macro == "VELMORA_STATUS":
            values.discard(0)  # NONE, no flag
        if values != want:
            failures.append("%s: %s has %s, velmora.h %s" % (binding, js_const, sorted(values), sorted(want)))

for f in failures:
    print("FAIL:", f)
print("%d Python, %d .NET, %d Node.js declarations checked against %s"
      % (len(native.DECLARATIONS), len(imports), len(prototypes), dll))
sys.exit(1 if failures else 0)
