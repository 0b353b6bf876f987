#!/usr/bin/python3
"""Writes the picture benchmark's files into the directory given, with
Pillow; existing files are kept (and rewritten in one piece, as in
make_bench_images.py, so that they sit in the page cache the same way):

    photo_4000x3000.jpg   a 12-megapixel photo-like picture, quality 90, 4:2:0
    photo_4000x3000.png   the same picture as an 8-bit RGB PNG (Pillow's defaults)
    levels_576x432.pgm    grey levels for the tone step alone: the JPEG's
                          picture at receipt width, as the pipeline sees it
"""
import io
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_bench_images import photo  # noqa: E402


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pictures = {}

    def picture():
        if "p" not in pictures:
            pictures["p"] = photo(4000, 3000, 5)
        return pictures["p"]

    def encode(fmt, **opts):
        def make():
            buf = io.BytesIO()
            picture().save(buf, format=fmt, **opts)
            return buf.getvalue()
        return make

    def levels():
        buf = io.BytesIO()
        picture().convert("L").resize((576, 432), Image.BOX).save(buf, format="PPM")
        return buf.getvalue()

    jobs = [
        ("photo_4000x3000.jpg", encode("JPEG", quality=90)),
        ("photo_4000x3000.png", encode("PNG")),
        ("levels_576x432.pgm", levels),
    ]
    for name, make in jobs:
        path = os.path.join(out, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                data = f.read()
        else:
            data = make()
            print("wrote", path, len(data), "bytes")
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
