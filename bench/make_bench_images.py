#!/usr/bin/python3
"""Writes the benchmark's bitmaps (photo-like: gradients, shapes and noise)
into the directory given, with Pillow; existing files are kept.  Every
run writes each file anew in one piece, as a program that saves a whole
file does, so that its pages sit in the page cache the same way each time:
a file written in many small pieces is cached in small pieces and reads
back 2 to 3 times slower on this kind of machine, whoever reads it.

    photo_576x20000_24.bmp   receipt-width 24-bit picture, 34.6 MB
    photo_4000x4000_24.bmp   24-bit, 48 MB
    photo_4000x4000_8.bmp    8-bit gray, 16 MB
    photo_4000x4000_1.bmp    1-bit (Floyd-Steinberg), 2 MB
"""
import io
import os
import sys

from PIL import Image, ImageDraw, ImageFilter


def photo(w, h, seed):
    """An RGB picture with smooth areas, edges and sensor-like noise."""
    base = Image.radial_gradient("L").resize((w, h))
    ramp = Image.linear_gradient("L").rotate(90).resize((w, h))
    noise = Image.effect_noise((w, h), 48 + seed)
    shapes = Image.new("L", (w, h), 128)
    d = ImageDraw.Draw(shapes)
    for i in range(40):
        x, y = (i * 7919 * (seed + 3)) % w, (i * 104729) % h
        r = 20 + (i * 37) % (min(w, h) // 4)
        d.ellipse((x - r, y - r, x + r, y + r), fill=(i * 53) % 256)
    shapes = shapes.filter(ImageFilter.GaussianBlur(3))
    r = Image.blend(base, noise, 0.35)
    g = Image.blend(ramp, shapes, 0.5)
    b = Image.blend(shapes, noise, 0.5)
    return Image.merge("RGB", (r, g, b))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    jobs = [
        ("photo_576x20000_24.bmp", lambda: photo(576, 20000, 1)),
        ("photo_4000x4000_24.bmp", lambda: photo(4000, 4000, 2)),
        ("photo_4000x4000_8.bmp", lambda: photo(4000, 4000, 3).convert("L")),
        ("photo_4000x4000_1.bmp", lambda: photo(4000, 4000, 4).convert("1")),
    ]
    for name, make in jobs:
        path = os.path.join(out, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                data = f.read()
        else:
            buf = io.BytesIO()
            make().save(buf, format="BMP")
            data = buf.getvalue()
            print("wrote", path, len(data), "bytes")
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)

if __name__ == "__main__":
    main()
