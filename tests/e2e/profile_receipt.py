#!/usr/bin/python3
"""The sample receipt of examples/ printed with the common command set
(receipt --common) on a virtual printer that reads that set
(velmora-sim --profile common), and with the library's own set on one that
reads its own: what a person looks for is on the common page, and both
pages are the same.

  profile_receipt.py SIM WORKDIR CWD LOGO -- PROGRAM...

PROGRAM... is the receipt program (with a runner before it, such as
cmake/wine-run PREFIX ARCH receipt.exe), started in CWD with
[--common] 127.0.0.1 PORT LOGO after it.  Exits 77 when a 32-bit program
cannot run on this machine (the runner says so with 77, or the program is
receipt.exe under a runner for win32 that can-run-win32 refuses).

Checked on the common page, as the command reference describes the
commands sent: every command was carried out (the job log lists no skipped
command and no stray byte), zbarimg reads the QR code and the EAN-13
barcode back, the item prices lie in the right third of the 80 mm line
(ESC $ 516), the centred title and the right-aligned line sit where their
alignment puts them, the underlined line has a solid rule under its
letters, the reverse line is white on black, the double-size total is
twice as tall as plain text; and the two pages print the same lines.
"""
import os
import subprocess
import sys

from PIL import Image

sim, work, cwd, logo = sys.argv[1:5]
program = sys.argv[sys.argv.index("--") + 1:]
BOUND = 180  # seconds per run (a 32-bit Wine start may be emulated)
QR = "https://example.com/receipt/20261217-0042"
EAN13 = "6901234567892"  # 690123456789 and its check digit

if not os.path.exists(sim):
    sys.exit("virtual printer not built: %s (build the host configuration first)" % sim)
runner = program[0]
if "wine-run" in os.path.basename(runner) and len(program) > 2 and program[2] == "win32":
    can_run = os.path.join(os.path.dirname(runner), "..", "tests", "rig", "can-run-win32")
    if subprocess.run([can_run, program[1]]).returncode != 0:
        print("SKIPPED: this machine cannot run 32-bit Windows programs under Wine")
        sys.exit(77)


def run(profile, common):
    """Prints the receipt once; returns its page and its job log."""
    out = os.path.join(work, profile)
    os.makedirs(out, exist_ok=True)
    for f in os.listdir(out):
        os.unlink(os.path.join(out, f))
    printer = subprocess.Popen([sim, "--listen", "0", "--out", out, "--jobs", "1", "--idle-timeout", "30",
                                "--profile", profile], stdout=subprocess.PIPE, text=True)
    try:
        first = printer.stdout.readline().strip()
        if not first.startswith("listening on 127.0.0.1:"):
            sys.exit("the virtual printer did not start: %r" % first)
        port = first.rsplit(":", 1)[1]
        args = program + (["--common"] if common else []) + ["127.0.0.1", port, logo]
        done = subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=BOUND)
        if done.returncode == 77:
            print("SKIPPED: %s" % done.stdout.strip())
            sys.exit(77)
        if done.returncode != 0 or "failed" in done.stderr:
            sys.exit("%s: exit %d, %s" % (" ".join(args), done.returncode, done.stderr.strip()))
        printer.wait(timeout=BOUND)
    finally:
        if printer.poll() is None:
            printer.kill()
            printer.wait()
    pages = sorted(f for f in os.listdir(out) if f.startswith("receipt-0001") and f.endswith(".png"))
    if not pages:
        sys.exit("%s: no receipt printed" % profile)
    with open(os.path.join(out, "job-0001.log"), encoding="utf-8") as f:
        log = f.read()
    return os.path.join(out, pages[0]), log


failures = []
common_png, common_log = run("common", True)
own_png, own_log = run("own", False)

for name, log in (("common", common_log), ("own", own_log)):
    lines = [line for line in log.splitlines() if not line.startswith("#")]
    bad = [line for line in lines if " skip " in line or "stray" in line]
    if bad:
        failures.append("%s set: commands not carried out:\n  %s" % (name, "\n  ".join(bad)))
if "commands: common" not in common_log:
    failures.append("the common page was not printed by the common set")

# Symbols read back from the common page.
scan = subprocess.run(["zbarimg", "--quiet", common_png], capture_output=True, text=True)
found = set(scan.stdout.split())
for want in ("QR-Code:" + QR, "EAN-13:" + EAN13):
    if want not in found:
        failures.append("zbarimg did not read %s from %s (read: %s)" % (want, common_png, sorted(found)))

a, b = Image.open(common_png).convert("1"), Image.open(own_png).convert("1")


def ink_bands(page, x0=0, x1=None):
    """(top, bottom) of each run of rows with ink between columns x0 and x1."""
    w, h = page.size
    x1 = w if x1 is None else x1
    p = page.load()
    found, y = [], 0
    while y < h:
        if any(p[x, y] == 0 for x in range(x0, x1)):
            top = y
            while y < h and any(p[x, y] == 0 for x in range(x0, x1)):
                y += 1
            found.append((top, y))
        y += 1
    return found


# The same to a person: the same runs of printed rows, dot for dot, in the
# same order.  Only the space between them may differ: the own set's line
# spacing is the gap under a line, the common set's the pitch of a line,
# which a printer never makes smaller than the line's tallest character.
def band_pictures(page):
    return [page.crop((0, t, page.size[0], bt)).tobytes() for t, bt in ink_bands(page)]


if band_pictures(a) != band_pictures(b):
    failures.append("the common page %s and the own page %s do not print the same lines" % (common_png, own_png))

# What the commands put where, on the common page: rows of text are found
# from the ink, each line of 24-dot characters.
im = a
width, height = im.size
px = im.load()


def ink(x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if px[x, y] == 0)


def row_extent(y0, y1):
    cols = [x for x in range(width) if any(px[x, y] == 0 for y in range(y0, y1))]
    return (cols[0], cols[-1]) if cols else None


bands = ink_bands(im)

# Item lines: prices start at dot 516, in the right third (>= 384) of 576.
priced = [(t, bt) for t, bt in bands if ink(516, t, 576, bt) > 0 and ink(384, t, 516, bt) == 0 and ink(0, t, 200, bt) > 0]
if len(priced) < 3:
    failures.append("item prices at dot 516 (right third of the line): %d lines found, 3 expected" % len(priced))
# The right-aligned line ends at the right edge; the title is centred.
right = [row_extent(t, bt) for t, bt in bands if bt - t <= 26]
if not any(e and e[1] >= 570 and e[0] >= 360 for e in right):
    failures.append("no right-aligned line ending at the paper's right edge")
if not any(e and abs((e[0] + e[1]) / 2 - width / 2) <= 8 and e[0] > 100 for e in right):
    failures.append("no centred line of plain text")
# Reverse: a line mostly black (white letters on black).
if not any(ink(0, t, width, bt) > 0.5 * (bt - t) * (row_extent(t, bt)[1] - row_extent(t, bt)[0] + 1)
           and bt - t >= 20 for t, bt in bands if row_extent(t, bt)):
    failures.append("no white-on-black line")
# Underline: letters on paper (not white on black) with a solid rule of at
# least 100 dots in the bottom rows of their line.
def longest_run(y):
    run_ = best = 0
    for x in range(width):
        run_ = run_ + 1 if px[x, y] == 0 else 0
        best = max(best, run_)
    return best


def underlined(t, bt):
    extent = row_extent(t, bt)
    area = (bt - t) * (extent[1] - extent[0] + 1)
    letters = ink(0, t, width, bt - 3)
    return bt - t <= 30 and 50 < letters < 0.4 * area and any(longest_run(y) >= 100 for y in range(bt - 3, bt))


if not any(underlined(t, bt) for t, bt in bands):
    failures.append("no underlined line (a rule under letters)")
# Double size: at the left edge, a line about twice as tall as plain text
# (24-dot characters twice as high: 40 to 48 dots of ink).
if not any(40 <= bt - t <= 48 for t, bt in ink_bands(im, 0, 100)):
    failures.append("no double-size line (twice the 24-dot height) at the left")

for f in failures:
    print("FAIL:", f)
print("pages: %s, %s" % (common_png, own_png))
sys.exit(1 if failures else 0)
