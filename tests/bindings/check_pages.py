#!/usr/bin/python3
"""Checks the receipt and label a binding printed on the virtual printer.

  check_pages.py SIM PAGES_JSON OUT_DIR

OUT_DIR holds what velmora-sim printed for two jobs: receipt-0001.png and
label-0002-1.png.  The receipt must show every text line of PAGES_JSON
drawn exactly as the printer draws those characters (the glyphs are made
by the same virtual printer from bytes written here by hand from the
ESC/POS and TSPL references and the code page's public table, then looked
for dot for dot in the page), and the barcode readers must read its
barcode and QR code; the label likewise its text, barcode and QR code.
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sim, pages_json, out = sys.argv[1:4]
pages = json.load(open(pages_json, encoding="utf-8"))
failures = []


def ink(path):
    return np.asarray(Image.open(path).convert("L")) < 128


def draw(job, name):
    """The pictures velmora-sim prints for a job given as bytes."""
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([sim, "--stdin", "--out", d], input=job, capture_output=True, check=True, timeout=60)
        return ink(os.path.join(d, name))


def cropped(dots):
    rows, cols = np.nonzero(dots)
    return dots[rows.min():rows.max() + 1, cols.min():cols.max() + 1]


def contains(page, glyphs):
    """Whether `glyphs` appears in `page` dot for dot."""
    h, w = glyphs.shape
    if page.shape[0] < h or page.shape[1] < w:
        return False
    windows = np.lib.stride_tricks.sliding_window_view(page, w, axis=1)  # (rows, x, w)
    first = np.all(windows == glyphs[0], axis=2)
    for y, x in zip(*np.nonzero(first)):
        if y + h <= page.shape[0] and np.array_equal(page[y:y + h, x:x + w], glyphs):
            return True
    return False


def symbols(path):
    run = subprocess.run(["zbarimg", "--raw", "-q", path], capture_output=True, text=True, timeout=60)
    found = set(run.stdout.splitlines())
    try:
        import zxingcpp
        found |= {r.text for r in zxingcpp.read_barcodes(Image.open(path).convert("L"))}
    except ImportError:
        pass
    return found


receipt_png = os.path.join(out, "receipt-0001.png")
label_png = os.path.join(out, "label-0002-1.png")
for png in (receipt_png, label_png):
    if not os.path.exists(png):
        sys.exit("FAIL: %s was not printed (found %s)" % (png, sorted(os.listdir(out)) if os.path.isdir(out) else []))

r = pages["receipt"]
receipt = ink(receipt_png)
ESC_INIT = b"\x1b@"
for line in [r["title"]] + r["lines"]:
    if not contains(receipt, cropped(draw(ESC_INIT + line.encode("ascii") + b"\n", "receipt-0001.png"))):
        failures.append("receipt: no line %r" % line)
coded = r["coded"]
text = coded["text"].encode("cp%d" % coded["code_page"])  # the public code page table
# FS . leaves the double-byte mode the printer starts in, ESC t n selects the table.
if not contains(receipt, cropped(draw(ESC_INIT + b"\x1c." + b"\x1bt" + bytes([coded["table"]]) + text + b"\n",
                                      "receipt-0001.png"))):
    failures.append("receipt: no line %r in code page %d" % (coded["text"], coded["code_page"]))
found = symbols(receipt_png)
for want in (r["barcode"]["reads"], r["qr"]):
    if want not in found:
        failures.append("receipt: no symbol %r (read %s)" % (want, sorted(found)))

lab = pages["label"]
label = ink(label_png)
t = lab["text"]
job = ('SIZE %d mm,%d mm\r\nDIRECTION %d\r\nCLS\r\nTEXT 0,0,"%s",0,1,1,"%s"\r\nPRINT 1,1\r\n'
       % (lab["size_mm"][0], lab["size_mm"][1], lab["setup"]["direction"], t["font"], t["text"])).encode("ascii")
if not contains(label, cropped(draw(job, "label-0001-1.png"))):
    failures.append("label: no text %r" % t["text"])
found = symbols(label_png)
for want in (lab["barcode"]["data"], lab["qr"]["data"]):
    if want not in found:
        failures.append("label: no symbol %r (read %s)" % (want, sorted(found)))

for f in failures:
    print("FAIL:", f)
if not failures:
    print("receipt and label accepted: %s, %s" % (receipt_png, label_png))
sys.exit(1 if failures else 0)
