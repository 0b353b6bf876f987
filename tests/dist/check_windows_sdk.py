#!/usr/bin/python3
"""The Windows SDK archive of the release, used as a Windows developer uses
it: unpacked into a fresh folder, a C program built against it with MinGW
for both architectures and run under Wine against the virtual printer,
velmora.exe printing and asking for status there too.  Also: every file is
the one its MANIFEST names, and the archive holds exactly the files of
packaging/windows/files.txt; the stripped DLLs keep every export under its
name and ordinal, their debug information is in the .debug file their debug
link names; the MSVC import libraries name every export.

  check_windows_sdk.py SOURCE_DIR WORKDIR SIM WINE_RUN PREFIX
"""
import glob
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile

src, work, sim, wine_run, prefix = (os.path.abspath(a) for a in sys.argv[1:6])
BOUND = 120
failures = []


def fail(message):
    failures.append(message)


def sh(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, timeout=BOUND, **kw)


version = re.search(r"project\(Velmora VERSION ([0-9.]+) ", open(os.path.join(src, "CMakeLists.txt")).read()).group(1)
archive = os.path.join(src, "dist", "velmora-%s-windows.zip" % version)
if not os.path.exists(archive):
    sys.exit("no release archive %s: ./kit dist makes it (./kit test does too)" % archive)
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
with zipfile.ZipFile(archive) as z:
    names = z.namelist()
    z.extractall(work)
top = "velmora-%s-windows" % version
sdk = os.path.join(work, top)

# Every entry in the one folder; the files exactly those of the list, the
# API reference under docs/api/ apart (doxygen names its own files).
inside = sorted(n[len(top) + 1:] for n in names if n.startswith(top + "/"))
if len(inside) != len(names):
    fail("entries outside %s/: %s" % (top, [n for n in names if not n.startswith(top + "/")]))
listed = [l.strip() for l in open(os.path.join(src, "packaging", "windows", "files.txt"))
          if l.strip() and not l.startswith("#")]
want = sorted(l for l in listed if not l.endswith("/*"))
got = sorted(n for n in inside if not n.startswith("docs/api/"))
for n in sorted(set(want) - set(got)):
    fail("missing from the archive: %s" % n)
for n in sorted(set(got) - set(want)):
    fail("in the archive but not in packaging/windows/files.txt: %s" % n)
for page in ("docs/api/index.html", "docs/api/addresses.html", "docs/api/velmora_8h.html"):
    if page not in inside:
        fail("the API reference lacks %s" % page)

# MANIFEST: every other file once, with its SHA-256 and size.
manifest = {}
for line in open(os.path.join(sdk, "MANIFEST")):
    digest, size, path = line.rstrip("\n").split("  ", 2)
    manifest[path] = (digest, int(size))
if sorted(manifest) != sorted(n for n in inside if n != "MANIFEST"):
    fail("MANIFEST lists %d files, the archive holds %d besides it" % (len(manifest), len(inside) - 1))
for path, (digest, size) in manifest.items():
    data = open(os.path.join(sdk, path), "rb").read() if os.path.exists(os.path.join(sdk, path)) else b""
    if hashlib.sha256(data).hexdigest() != digest or len(data) != size:
        fail("MANIFEST: %s does not match" % path)
if ("Version %s" % version) not in open(os.path.join(sdk, "docs", "api", "index.html")).read() and \
        version not in open(os.path.join(sdk, "docs", "api", "index.html")).read():
    fail("the API reference does not name version %s" % version)

# The export definition's names and ordinals.
exports = {}
for line in open(os.path.join(src, "Velmora", "velmora.def")):
    m = re.match(r"\s+(\w+)@(\d+)\s+@(\d+)", line)
    if m:
        exports[m.group(1)] = (int(m.group(3)), int(m.group(2)))

for arch, folder, tool in (("win32", "x86", "i686-w64-mingw32"), ("win64", "x64", "x86_64-w64-mingw32")):
    dll = os.path.join(sdk, folder, "bin", "Velmora.dll")
    debug = dll + ".debug"
    # The stripped DLL: its export table as the build's (check_exports.py,
    # without the machine-code checks that need the symbols stripped away).
    r = sh(["/usr/bin/python3", os.path.join(src, "tests", "rig", "check_exports.py"), tool + "-objdump", dll,
            os.path.join(src, "Velmora", "velmora.def"), arch, "--stripped"])
    if r.returncode != 0:
        fail("%s: export table of the stripped DLL:\n%s" % (folder, r.stdout + r.stderr))
    # The version resource: the fixed part (signature FEEF04BD, then the
    # structure's version and the file version's two words) and the texts.
    data = open(dll, "rb").read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    numbers = [int(n) for n in version.split(".")]
    want_words = ((numbers[0] << 16) | numbers[1], numbers[2] << 16)
    if at < 0 or struct.unpack_from("<II", data, at + 8) != want_words:
        fail("%s: the DLL's version resource does not say %s" % (folder, version))
    if ("FileVersion\0\0" + version).encode("utf-16-le") not in data and \
            ("FileVersion\0" + version).encode("utf-16-le") not in data:
        fail("%s: the DLL's FileVersion text is not %s" % (folder, version))
    headers = sh([tool + "-objdump", "-h", dll]).stdout
    if ".debug_info" in headers:
        fail("%s: Velmora.dll still holds debug information" % folder)
    if ".gnu_debuglink" not in headers:
        fail("%s: Velmora.dll has no debug link" % folder)
    # The link's contents: the debug file's name, NUL, padding, its CRC.
    dump = sh([tool + "-objdump", "-s", "-j", ".gnu_debuglink", dll]).stdout
    hexdigits = "".join(l.split(None, 1)[1][:35].replace(" ", "") for l in dump.splitlines()
                        if re.match(r"^ [0-9a-f]+ ", l))
    if not bytes.fromhex(hexdigits).startswith(b"Velmora.dll.debug\0"):
        fail("%s: the debug link names %r" % (folder, bytes.fromhex(hexdigits)[:40]))
    if ".debug_info" not in sh([tool + "-objdump", "-h", debug]).stdout:
        fail("%s: Velmora.dll.debug holds no debug information" % folder)
    # The MSVC import library: one member per export, by the symbol a
    # caller's object file refers to (__imp_, and for 32-bit the stdcall
    # decoration), importing the name the DLL exports (the symbol
    # undecorated, for 32-bit).
    lib = os.path.join(sdk, folder, "lib", "Velmora.lib")
    members = {}
    for block in sh(["llvm-readobj", "--coff-imports", lib]).stdout.split("File: ")[1:]:
        if "COFF-import-file" not in block:
            continue
        name_type = re.search(r"Name type: (\S+)", block)
        for symbol in re.findall(r"Symbol: (__imp_\S+)", block):
            members[symbol] = name_type.group(1) if name_type else None
    for name, (ordinal, argbytes) in exports.items():
        symbol = "__imp__%s@%d" % (name, argbytes) if arch == "win32" else "__imp_%s" % name
        want_type = "undecorate" if arch == "win32" else "name"
        if members.get(symbol) != want_type:
            fail("%s: Velmora.lib: %s %s, expected a member importing by %s" %
                 (folder, symbol, "imports by " + str(members[symbol]) if symbol in members else "missing",
                  want_type))
    if len(members) != len(exports):
        fail("%s: Velmora.lib has %d members, velmora.def %d exports" % (folder, len(members), len(exports)))

# A C program built against the unpacked SDK with MinGW, and velmora.exe,
# run under Wine against the virtual printer.
sys.path.insert(0, os.path.join(src, "tests", "dist"))
from sdk_run import run_sdk_program  # noqa: E402

can_run_win32 = subprocess.run([os.path.join(src, "tests", "rig", "can-run-win32"), prefix]).returncode == 0
for arch, folder, tool in (("win64", "x64", "x86_64-w64-mingw32"), ("win32", "x86", "i686-w64-mingw32")):
    if arch == "win32" and not can_run_win32:
        print("x86: not run, this machine cannot run 32-bit Windows programs under Wine")
        if os.environ.get("VELMORA_ALLOW_NO_WIN32") != "1":
            fail("x86: cannot run 32-bit Windows programs (VELMORA_ALLOW_NO_WIN32=1 accepts that)")
        continue
    failures += run_sdk_program(src, sdk, folder, tool, os.path.join(work, arch), sim, [wine_run, prefix, arch])

for f in failures:
    print("FAIL:", f)
print("Windows SDK %s: %d files, %d exports, %d problems" % (version, len(inside), len(exports), len(failures)))
sys.exit(1 if failures else 0)
