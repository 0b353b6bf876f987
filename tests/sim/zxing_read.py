"""Prints every symbol read from a PNG as FORMAT:text, one per line.

Used by the virtual printer's tests for the symbologies zbarimg does not
read (PDF417, Data Matrix).  Exits 3 when the reader is not installed.
"""
import sys

try:
    import zxingcpp
    from PIL import Image
except ImportError:
    sys.exit(3)

from PIL import ImageOps

image = Image.open(sys.argv[1]).convert("L")
found = [f"{r.format.name}:{r.text}" for r in zxingcpp.read_barcodes(image)]
# The Data Matrix finder looks from the middle of the picture outwards: a
# small symbol in a corner of a large label is also looked for in the
# picture cut to its ink, with a quiet zone around it.
box = ImageOps.invert(image).getbbox()
if box:
    margin = 20
    ink = image.crop(box)
    framed = Image.new("L", (ink.width + 2 * margin, ink.height + 2 * margin), 255)
    framed.paste(ink, (margin, margin))
    for r in zxingcpp.read_barcodes(framed):
        if f"{r.format.name}:{r.text}" not in found:
            found.append(f"{r.format.name}:{r.text}")
for line in found:
    print(line)
