#!/usr/bin/python3
"""A markup receipt with a table of Latin and Chinese items, printed
through a document of the library under test (libvelmora.so natively, or a
DLL under Wine) to the virtual printer, on 80 mm and 58 mm paper, in the
library's own command set and in the common one (the printer reading the
same set):

  - the picture is the one velmora-preview draws from the same file, dot
    for dot (so every build sends the same bytes);
  - the right-aligned prices of every item row and of the left-right lines
    end on the same dot column, Chinese rows as Latin ones;
  - every row of the table is one line of print plus the wrapped lines of
    its item, none split by the printer (nothing overflows the paper);
  - zbarimg reads back the QR code and the Code 128 barcode.

  markup_receipt.py SIM PREVIEW MARKUP WORKDIR [RUNNER...] PRINT_MARKUP
The runner (e.g. wine-run PREFIX win64) runs print_markup; none runs it natively.
"""
import filecmp
import os
import shutil
import subprocess
import sys

from PIL import Image

sim, preview, markup, work = sys.argv[1:5]
command = sys.argv[5:]
BOUND = 120  # seconds for one print
if "win32" in command and subprocess.run(
        [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rig", "can-run-win32"),
         command[command.index("win32") - 1]]).returncode != 0:
    print("SKIPPED: this machine cannot run 32-bit Windows programs under Wine")
    sys.exit(77)
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
failures = []
QR = "https://velmora.example/r/A0012345"
BARCODE = "A0012345"
ITEMS = 5


def bands(im, top, bottom):
    """Runs of rows with black dots in [top, bottom): (first, last, leftmost, rightmost)."""
    px, w = im.load(), im.width
    out, start = [], None
    for y in range(top, bottom + 1):
        xs = [x for x in range(w) if y < bottom and px[x, y] == 0] if y < bottom else []
        if xs and start is None:
            start, left, right = y, min(xs), max(xs)
        elif xs:
            left, right = min(left, min(xs)), max(right, max(xs))
        elif start is not None:
            out.append((start, y - 1, left, right))
            start = None
    return out


def rules(im):
    """The runs of rows that are black across the whole paper."""
    px, w = im.load(), im.width
    full = [y for y in range(im.height) if all(px[x, y] == 0 for x in range(0, w, 3))]
    groups = []
    for y in full:
        if groups and y == groups[-1][1] + 1:
            groups[-1][1] = y
        else:
            groups.append([y, y])
    return groups


def check(png, dots):
    im = Image.open(png).convert("1")
    if im.width != dots:
        failures.append("%s: %d dots wide, not %d" % (png, im.width, dots))
        return
    found = rules(im)
    if len(found) != 4:
        failures.append("%s: %d rules, not 4" % (png, len(found)))
        return
    # The item rows: between the second and the third rule.
    rows = bands(im, found[1][1] + 1, found[2][0])
    priced = [b for b in rows if b[3] > dots * 0.7]
    edges = sorted({b[3] for b in priced})
    if len(priced) != ITEMS or len(edges) != 1:
        failures.append("%s: item rows ending at %s (%d priced lines)" % (png, [b[3] for b in rows], len(priced)))
    # The left-right lines below: subtotal and service end where the prices end.
    totals = bands(im, found[2][1] + 1, found[3][0])
    if len(totals) < 2 or edges and any(b[3] != edges[0] for b in totals[:2]):
        failures.append("%s: totals end at %s, prices at %s" % (png, [b[3] for b in totals], edges))
    if any(b[3] >= dots for b in rows + totals):
        failures.append("%s: print beyond the paper" % png)
    read = subprocess.run(["zbarimg", "--quiet", png], capture_output=True, text=True)
    symbols = set(read.stdout.split())
    for want in ("QR-Code:" + QR, "CODE-128:" + BARCODE):
        if want not in symbols:
            failures.append("%s: %s not read (zbarimg: %s)" % (png, want, sorted(symbols)))
    print("%s: prices end at dot %s; %d item lines; %s" % (png, edges, len(rows), sorted(symbols)))


for profile, dots in ((p, d) for p in ("own", "common") for d in (576, 384)):
    # The reference: the same file through velmora-preview.
    want = os.path.join(work, "preview-%s-%d.png" % (profile, dots))
    run = subprocess.run([preview, markup, "-o", want, "--width", str(dots), "--profile", profile],
                         capture_output=True, text=True, timeout=BOUND)
    if run.returncode != 0:
        failures.append("velmora-preview: %s" % run.stderr.strip())
        continue
    out = os.path.join(work, "out-%s-%d" % (profile, dots))
    printer = subprocess.Popen([sim, "--listen", "0", "--out", out, "--jobs", "1", "--width", str(dots),
                                "--profile", profile, "--idle-timeout", "60"], stdout=subprocess.PIPE, text=True)
    try:
        first = printer.stdout.readline().strip()
        if not first.startswith("listening on 127.0.0.1:"):
            sys.exit("the virtual printer did not start: %r" % first)
        port = first.rsplit(":", 1)[1]
        run = subprocess.run(command + ["127.0.0.1", port, profile, str(dots), markup], capture_output=True,
                             text=True, timeout=BOUND)
        if run.returncode != 0:
            failures.append("print_markup: exit %d, %s %s" % (run.returncode, run.stdout, run.stderr))
        printer.wait(timeout=BOUND)
    finally:
        if printer.poll() is None:
            printer.kill()
            printer.wait()
    got = os.path.join(out, "receipt-0001.png")
    if not os.path.exists(got):
        failures.append("nothing printed at %d dots, %s set" % (dots, profile))
        continue
    if not filecmp.cmp(got, want, shallow=False):
        failures.append("%s differs from %s" % (got, want))
    log = open(os.path.join(out, "job-0001.log"), encoding="utf-8").read()
    if " skip " in log:
        failures.append("%s: the printer skipped commands:\n%s" % (got, "\n".join(l for l in log.splitlines() if " skip " in l)))
    check(got, dots)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
