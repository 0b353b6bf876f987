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

image = Image.open(sys.argv[1]).convert("L")
for result in zxingcpp.read_barcodes(image):
    print(f"{result.format.name}:{result.text}")
