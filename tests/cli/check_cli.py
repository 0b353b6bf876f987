#!/usr/bin/python3
"""The command-line tool velmora, run as a user runs it, against printers
on loopback: what reaches the printer byte for byte (a listener that keeps
what it receives), the exit status and the words of its answers; status
and a printed page through the virtual printer.

  check_cli.py [--windows] SIM WORKDIR VELMORA [RUNNER...]

VELMORA is the program; RUNNER, if given, the command that runs it (the
Wine runner with its prefix and architecture for velmora.exe), and
--windows that file names are given to it as Windows paths (Z:...).
Every run is bounded in time; every printer is on 127.0.0.1.
"""
import os
import shutil
import socket
import subprocess
import sys
import threading

from PIL import Image

args = sys.argv[1:]
windows = args and args[0] == "--windows"
if windows:
    args = args[1:]
sim, work, velmora = args[:3]
runner = args[3:]
BOUND = 60  # seconds for any one run

if runner and runner[-1] == "win32":
    can_run = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rig", "can-run-win32")
    if subprocess.run([can_run, runner[-2]]).returncode != 0:
        print("SKIPPED: this machine cannot run 32-bit Windows programs under Wine")
        sys.exit(77)
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)


def path_for_tool(path):
    return "Z:" + path.replace("/", "\\") if windows else path


class Capture:
    """A printer that keeps every byte it is sent, and never answers."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.server.settimeout(BOUND)
        self.port = self.server.getsockname()[1]
        self.data = bytearray()
        self.connections = 0
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        try:
            conn, _ = self.server.accept()
        except OSError:
            return
        self.connections += 1
        conn.settimeout(BOUND)
        with conn:
            while True:
                try:
                    chunk = conn.recv(65536)
                except OSError:
                    return
                if not chunk:
                    return
                self.data += chunk

    def finish(self):
        self.thread.join(BOUND)
        self.server.close()
        return bytes(self.data)


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def run(argv, env=None):
    environment = dict(os.environ)
    if windows:
        # Wine reads the command line in the locale's character set.
        environment["LANG"] = environment["LC_ALL"] = "C.UTF-8"
    environment.update(env or {})
    p = subprocess.run(runner + [velmora] + argv, capture_output=True, timeout=BOUND, env=environment)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


# Files the cases print.
raw = os.path.join(work, "raw.bin")
with open(raw, "wb") as f:
    f.write(bytes(range(256)) + b"\x1b@end\n")
black = os.path.join(work, "black-8x2.png")
Image.new("L", (8, 2), 0).save(black)
black16 = os.path.join(work, "black-16x2.png")
Image.new("L", (16, 2), 0).save(black16)
stripes = os.path.join(work, "stripes-16x2.png")
im = Image.new("L", (16, 2), 255)
for x in range(0, 16, 2):
    im.putpixel((x, 0), 0)
    im.putpixel((x, 1), 0)
im.save(stripes)
frame = os.path.join(work, "frame-16x4.png")
im = Image.new("L", (16, 4), 0)
im.paste(255, (1, 1, 15, 3))
im.save(frame)
missing = os.path.join(work, "no-such-file.png")
markup = os.path.join(work, "receipt.txt")
with open(markup, "w", encoding="utf-8") as f:
    f.write("@bold on\nHi\n@cut\n")
bad_markup = os.path.join(work, "bad-receipt.txt")
with open(bad_markup, "w", encoding="utf-8") as f:
    f.write("ok\n@align middle\n")

# print, cut and drawer: (arguments after the address, exit status, bytes
# the printer must receive (None: no connection at all), words of stderr).
# The bytes are those of the ESC/POS references: FS . and ESC t n select
# the single-byte table n (0 = code page 437, 2 = 850), GS V m [n] cuts,
# ESC p m t1 t2 kicks the drawer, GS v 0 m xL xH yL yH is a raster image.
CASES = [
    (["print", "{a}", "--text", "Hello"], 0, b"\x1c.\x1bt\x00Hello\n", ""),
    (["print", "{a}", "--text", "line\n"], 0, b"\x1c.\x1bt\x00line\n", ""),
    (["print", "{a}", "--text", "Gr\u00fc\u00dfe", "--codepage", "850"], 0, b"\x1c.\x1bt\x02Gr\x81\xe1e\n", ""),
    (["print", "{a}", "--text", "x", "--cut"], 0, b"\x1c.\x1bt\x00x\n\x1dVA\x60", ""),
    (["print", "{a}", "--raw", raw], 0, bytes(range(256)) + b"\x1b@end\n", ""),
    # ESC ! n: print mode (8: bold); GS V 0: a full cut.
    (["print", "{a}", "--markup", markup], 0, b"\x1c.\x1bt\x00\x1b!\x08Hi\n\x1b!\x00\x1dV\x00", ""),
    (["print", "{a}", "--picture", black, "--tone", "threshold"], 0, b"\x1dv0\x00\x01\x00\x02\x00\xff\xff", ""),
    (["print", "{a}", "--picture", stripes, "--width", "16", "--tone", "threshold"], 0,
     b"\x1dv0\x00\x02\x00\x02\x00\xaa\xaa\xaa\xaa", ""),
    # A picture wider than the paper, at its own width: fitted to the paper.
    (["print", "{a}", "--picture", black16, "--tone", "threshold", "--paper", "8"], 0,
     b"\x1dv0\x00\x01\x00\x01\x00\xff", ""),
    (["cut", "{a}"], 0, b"\x1dV\x00", ""),
    (["cut", "{a}", "--partial", "--feed", "10"], 0, b"\x1dVB\x0a", ""),
    (["drawer", "{a}"], 0, b"\x1bp\x00\x32\x32", ""),
    (["drawer", "{a}", "--pin", "5", "--pulse", "200"], 0, b"\x1bp\x01\x64\x64", ""),
    # Refused before the printer is opened: nothing reaches it.
    (["print", "{a}"], 2, None, "print needs what to print"),
    (["print", "{a}", "--text", "a", "--raw", raw], 2, None, "one of --text, --picture, --raw or --markup"),
    (["print", "{a}", "--markup", bad_markup], 2, None, "line 2, column 8: expected one of: left, centre"),
    (["print", "{a}", "--markup", markup, "--paper", "8"], 2, None, "--paper 8: an argument is wrong"),
    (["print", "{a}", "--markup", missing], 2, None, "cannot read"),
    (["print", "{a}", "--text", "a", "--text", "b"], 2, None, "--text is given twice"),
    (["print", "{a}", "--picture", black, "--tone", "halftone"], 2, None, "--tone takes fs"),
    (["print", "{a}", "--picture", black, "--width", "0"], 2, None, "--width takes a number 1..524280"),
    (["print", "{a}", "--picture", missing], 2, None, "cannot read"),
    (["print", "{a}", "--raw", missing], 2, None, "cannot read"),
    (["print", "{a}", "--text", "a", "--codepage", "1253"], 2, b"", "an argument is wrong"),
    (["print", "{a}", "--text", "a", "--colour", "red"], 2, None, "unknown option \"--colour\""),
    (["cut", "{a}", "--feed", "256"], 2, None, "--feed takes a number 1..255"),
    (["drawer", "{a}", "--pin", "3"], 2, None, "--pin takes 2 or 5"),
    (["drawer", "{a}", "--pulse", "1"], 2, None, "--pulse takes a number 2..510"),
    (["print", "{a}", "--text", "a", "--timeout", "0"], 2, None, "--timeout takes a number"),
]

failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, expected %r" % (what, got, want))


# The refusals of the tool's own option reading are the same code on every
# platform; under Wine only those that touch the system or the library run.
PLATFORM_REFUSALS = ("cannot read", "an argument is wrong")
runs = 0
for argv, status, want, words in CASES:
    if windows and status == 2 and not words.startswith(PLATFORM_REFUSALS):
        continue
    runs += 1
    # Windows paths for the files, where the tool runs under Wine.
    argv = [path_for_tool(a) if a.startswith(work) else a for a in argv]
    printer = Capture()
    address = "tcp:127.0.0.1:%d" % printer.port
    code, out, err = run([address if a == "{a}" else a for a in argv])
    if want is None or printer.connections == 0:
        # Wake the listener so it ends.
        try:
            socket.create_connection(("127.0.0.1", printer.port), timeout=5).close()
        except OSError:
            pass
    got = printer.finish()
    name = " ".join(argv)
    check("%s: exit status (stderr %r)" % (name, err.strip()), code, status)
    if want is None:
        check("%s: connections" % name, printer.connections, 1)  # the wake-up alone
        check("%s: bytes" % name, got, b"")
    else:
        check("%s: bytes" % name, got, want)
    if words not in err:
        failures.append("%s: stderr %r lacks %r" % (name, err, words))

# Addresses and commands that cannot be carried out.
port = closed_port()
for argv, status, words in [
    (["print", "tcp:127.0.0.1:%d" % port, "--text", "a"], 1, "cannot open tcp:127.0.0.1:%d" % port),
    (["print", "serial:COM1", "--text", "a"], 2, "unknown kind \"serial\""),
    (["print", "tcp:127.0.0.1:99999", "--text", "a"], 2, "the port is a number 1..65535"),
    (["status", "usb:0483"], 2, "usb: takes nothing (the first USB printer), a position"),
    (["print", "--text", "a"], 2, "print needs the printer's address"),
    (["frobnicate", "usb:"], 2, "unknown command \"frobnicate\""),
    ([], 2, "Usage:"),
]:
    if windows and status == 2:
        continue
    runs += 1
    code, out, err = run(argv)
    check("%s: exit status" % " ".join(argv), code, status)
    if words not in err:
        failures.append("%s: stderr %r lacks %r" % (" ".join(argv), err, words))

code, out, err = run(["--help"])
check("--help", (code, "Usage:" in out, "Exit status" in out), (0, True, True))
code, out, err = run(["--version"])
check("--version", (code, out.split()[0] if out else ""), (0, "velmora"))

# The list: no print server answers here (CUPS_SERVER names a closed port),
# so it holds the ports of the machine, each line an address and words.
code, out, err = run(["list"], {"CUPS_SERVER": "127.0.0.1:%d" % closed_port()})
check("list: exit status (stderr %r)" % err.strip(), code, 0)
for line in out.splitlines():
    first = line.split()[0] if line.split() else ""
    if not (first.startswith(("usb:", "com:", "lpt:", "queue:")) and "  " in line):
        failures.append("list: line %r is no address and description" % line)

# Status through the virtual printer: ready, and a printer out of paper.
for sim_status, argv_extra, status, words in [
    (None, [], 0, "ready"),
    ("paper-out", [], 3, "not ready: paper out"),
    (None, ["--label"], 0, "ready"),
]:
    outdir = os.path.join(work, "status-%s" % (sim_status or "ready"))
    cmd = [sim, "--listen", "0", "--out", outdir, "--jobs", "1", "--idle-timeout", "20"]
    if sim_status:
        cmd += ["--status", sim_status]
    printer = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True)
    try:
        first = printer.stdout.readline().strip()
        address = "tcp:" + first.rsplit(" ", 1)[1]
        code, out, err = run(["status", address] + argv_extra)
        printer.wait(timeout=BOUND)
    finally:
        if printer.poll() is None:
            printer.kill()
            printer.wait()
    check("status %s %s: exit status (stderr %r)" % (sim_status, argv_extra, err.strip()), code, status)
    if words not in out:
        failures.append("status %s: stdout %r lacks %r" % (sim_status, out, words))

# A printer that never answers a status request.
printer = Capture()
code, out, err = run(["status", "tcp:127.0.0.1:%d" % printer.port, "--timeout", "300"])
printer.finish()
check("status without an answer: exit status", code, 4)

# A page through the virtual printer: text and a picture, as a person sees it.
outdir = os.path.join(work, "page")
printer = subprocess.Popen([sim, "--listen", "0", "--out", outdir, "--jobs", "1", "--idle-timeout", "20"],
                           stdout=subprocess.PIPE, text=True)
try:
    address = "tcp:" + printer.stdout.readline().strip().rsplit(" ", 1)[1]
    code, out, err = run(["print", address, "--picture", path_for_tool(frame), "--width", "64", "--tone", "threshold",
                          "--cut"])
    printer.wait(timeout=BOUND)
finally:
    if printer.poll() is None:
        printer.kill()
        printer.wait()
check("picture on the virtual printer: exit status (stderr %r)" % err.strip(), code, 0)
pages = sorted(f for f in os.listdir(outdir) if f.endswith(".png")) if os.path.isdir(outdir) else []
if not pages:
    failures.append("the virtual printer printed no page")
else:
    page = Image.open(os.path.join(outdir, pages[0])).convert("L")
    # Above the cut, which the virtual printer marks 96 dots further down.
    page = page.crop((0, 0, page.size[0], 64))
    box = Image.eval(page, lambda v: 255 - v).getbbox()
    # A 16 x 4 frame scaled four times: 64 x 16 dots, hollow inside.
    if box is None or (box[2] - box[0], box[3] - box[1]) != (64, 16):
        failures.append("the printed picture spans %r, expected 64 x 16 dots" % (box,))
    elif page.getpixel((box[0] + 32, box[1] + 8)) == 0:
        failures.append("the printed frame is not hollow")
    log = open(os.path.join(outdir, "job-0001.log")).read()
    if " skip " in log:
        failures.append("the virtual printer skipped commands:\n" + log)

for f in failures:
    print("FAIL:", f)
print("velmora%s: %d runs, %d failures" % (" (Windows)" if windows else "", runs + 8, len(failures)))
sys.exit(1 if failures else 0)
