#!/usr/bin/python3
"""A bitmap printed through the real DLL under Wine comes out of the virtual
printer dot for dot as the thresholded picture, for the raster image, the
column bit image and the downloaded logo.

  sim_roundtrip.py WINE_RUN PREFIX ARCH PRINT_BITMAPS_EXE SIM_EXE WORKDIR
"""
import os
import subprocess
import sys

from PIL import Image, ImageDraw

wine_run, prefix, arch, exe, sim, work = sys.argv[1:7]
if arch == "win32" and subprocess.run([os.path.join(os.path.dirname(wine_run), "..", "tests", "rig", "can-run-win32"),
                                       prefix]).returncode != 0:
    print("SKIPPED: this machine cannot run 32-bit Windows programs under Wine")
    sys.exit(77)
if not os.path.exists(sim):
    sys.exit("virtual printer not built: %s (build the host configuration first)" % sim)
os.makedirs(work, exist_ok=True)


def picture(width, height):
    """A colour picture with a black frame, so its printed extent is plain."""
    im = Image.new("RGB", (width, height), (255, 255, 255))
    px = im.load()
    for y in range(height):
        for x in range(width):
            px[x, y] = ((x * 7) % 256, (y * 13 + x) % 256, (x * y) % 256)
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, width - 1, height - 1), outline=(0, 0, 0))
    d.ellipse((width // 4, 2, width // 2, height - 3), fill=(200, 30, 30))
    return im


def thresholded(im):
    out = Image.new("1", im.size, 1)
    src, dst = im.load(), out.load()
    for y in range(im.size[1]):
        for x in range(im.size[0]):
            r, g, b = src[x, y]
            level = int((0.587 * g + 0.114 * b) + 0.299 * r)
            dst[x, y] = 0 if level < 128 else 1
    return out


def printed_extent(png):
    im = Image.open(png).convert("1")
    inverted = Image.eval(im.convert("L"), lambda v: 255 - v)
    box = inverted.getbbox()
    return im, box


cases = [("raster", 200, 64), ("column", 200, 24), ("logo", 200, 64)]
failures = 0
for method, w, h in cases:
    outdir = os.path.join(work, method)
    os.makedirs(outdir, exist_ok=True)
    for f in os.listdir(outdir):
        os.unlink(os.path.join(outdir, f))
    src = picture(w, h)
    bmp = os.path.join(work, "%s.bmp" % method)
    src.save(bmp)
    printer = subprocess.Popen([sim, "--listen", "0", "--out", outdir, "--jobs", "1"], stdout=subprocess.PIPE, text=True)
    port = printer.stdout.readline().strip().rsplit(":", 1)[1]
    winpath = "Z:" + bmp.replace("/", "\\")
    run = subprocess.run([wine_run, prefix, arch, exe, "127.0.0.1", port, method, winpath],
                         capture_output=True, text=True, timeout=120)
    printer.wait(timeout=60)
    pngs = sorted(p for p in os.listdir(outdir) if p.endswith(".png"))
    if run.returncode != 0 or len(pngs) != 1:
        print("FAIL %s: program said %r, pictures %r" % (method, run.stdout + run.stderr, pngs))
        failures += 1
        continue
    got, box = printed_extent(os.path.join(outdir, pngs[0]))
    want = thresholded(src)
    if box is None or (box[2] - box[0], box[3] - box[1]) != (w, h):
        print("FAIL %s: printed extent %r, expected %dx%d" % (method, box, w, h))
        failures += 1
        continue
    crop = got.crop(box)
    diff = sum(1 for a, b in zip(crop.getdata(), want.getdata()) if (a == 0) != (b == 0))
    if diff:
        print("FAIL %s: %d dots differ from the thresholded picture" % (method, diff))
        failures += 1
    else:
        print("ok %s: %dx%d dots identical" % (method, w, h))
print("%d passed, %d failed" % (len(cases) - failures, failures))
sys.exit(1 if failures else 0)
