#!/usr/bin/python3
"""Writes the hostile picture files of the picture tests into a directory:
small files that ask for much work, memory or output, or that damage the
decoders' assumptions.  Made when the tests run (some are megabytes):

  make_hostile.py DIR

Each file is named after what it does; tests/e2e/picture_builds.py lists
the result every build must give for it.
"""
import io
import os
import struct
import sys
import zlib

from PIL import Image


def chunk(kind, data, crc=None):
    c = zlib.crc32(kind + data) if crc is None else crc
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", c & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, palette=None, ihdr_crc=None, idat_crc=None, bad_adler=False):
    """A PNG from raw rows (each without its filter byte).  bad_adler: the
    zlib stream's own checksum damaged (the chunk's CRC made over that)."""
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    z = zlib.compressobj(9)
    data = b"".join(z.compress(b"\0" + r) for r in rows) + z.flush()
    if bad_adler:
        data = data[:-4] + bytes(b ^ 0xFF for b in data[-4:])
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr, ihdr_crc)
    if palette is not None:
        out += chunk(b"PLTE", palette)
    return out + chunk(b"IDAT", data, idat_crc) + chunk(b"IEND", b"")


def gif_without_colour_table():
    """A GIF with neither a global nor a local colour table (78 bytes)."""
    screen = b"GIF89a" + struct.pack("<HHBBB", 16, 16, 0, 0, 0)
    comment = b"\x21\xfe" + bytes([30]) + b"no colour table in this file!!" + b"\0"
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, 16, 16, 0)
    # LZW, minimum code size 2: clear, a few codes, end.
    lzw = b"\x02" + bytes([12]) + bytes([0x84, 0x8F, 0xA9, 0xCB, 0xED, 0x0F, 0x63, 0x2B, 0x00, 0x00, 0x00, 0x00]) + b"\0"
    return screen + comment + image + lzw + b"\x3b"


def gif_blocks(data):
    """Splits a one-frame GIF into (head with the colour table, the frame)."""
    flags = data[10]
    pos = 13 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    head = data[:pos]
    while data[pos] == 0x21:  # extensions before the frame
        pos += 2
        while data[pos]:
            pos += 1 + data[pos]
        pos += 1
    start = pos
    assert data[pos] == 0x2C
    flags = data[pos + 9]
    pos += 10 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    pos += 1  # LZW minimum code size
    while data[pos]:
        pos += 1 + data[pos]
    return head, data[start:pos + 1]


def gif_animation(frames, side):
    """`frames` frames of side x side pixels, each a few kilobytes of LZW."""
    im = Image.new("P", (side, side), 1)
    im.putpalette([0, 0, 0, 255, 255, 255] + [0] * 762)
    for y in range(0, side, side // 8):
        im.paste(0, (0, y, side, y + 1))
    buf = io.BytesIO()
    im.save(buf, "GIF")
    head, frame = gif_blocks(buf.getvalue())
    delay = b"\x21\xf9\x04\x00\x0a\x00\x00\x00"
    return head + (delay + frame) * frames + b"\x3b"


def jpeg_scans(total, side):
    """A progressive JPEG whose smallest scan is repeated until it has `total` scans."""
    # Plain white: the coefficients' scans are a few bytes each.
    im = Image.new("L", (side, side), 255)
    buf = io.BytesIO()
    im.save(buf, "JPEG", progressive=True, quality=90)
    data = buf.getvalue()
    # Markers: each scan with the tables written just before it.
    pos, scans, group, smallest = 2, 0, None, None
    while True:
        assert data[pos] == 0xFF
        marker = data[pos + 1]
        if marker == 0xD9:
            break
        if group is None and (marker == 0xC4 or marker == 0xDA):
            group = pos
        pos += 2 + struct.unpack(">H", data[pos + 2:pos + 4])[0]
        if marker == 0xDA:
            scans += 1
            while data[pos] != 0xFF or data[pos + 1] == 0x00 or 0xD0 <= data[pos + 1] <= 0xD7:
                pos += 1
            if smallest is None or pos - group < smallest[1] - smallest[0]:
                smallest = (group, pos)
            group = None
    # The smallest scan again and again (a repeated scan refines nothing:
    # libjpeg warns and goes on).
    s, e = smallest
    return data[:pos] + data[s:e] * (total - scans) + b"\xff\xd9"


def main(out):
    os.makedirs(out, exist_ok=True)
    files = {
        "gif_no_colour_table.gif": gif_without_colour_table(),
        "gif_200_frames_4096.gif": gif_animation(200, 4096),
        "png_bad_ihdr_crc.png": png(8, 8, 8, 0, [bytes(8)] * 8, ihdr_crc=0x12345678),
        # Damaged picture data is found by the chunk's CRC ...
        "png_bad_idat_crc.png": png(8, 8, 8, 0, [bytes(8)] * 8, idat_crc=0x12345678),
        # ... which makes the zlib stream's own checksum one check too many.
        "png_bad_adler32.png": png(8, 8, 8, 0, [bytes(8)] * 8, bad_adler=True),
        # Two colours in the palette; the pixels use indices 0 .. 7.
        "png_index_past_palette.png": png(8, 8, 8, 3, [bytes(range(8))] * 8, palette=b"\xff\xff\xff\x00\x00\x00"),
        # 2^28 pixels: the largest picture decoded (1 bit a pixel, stripes).
        "png_16384x16384.png": png(16384, 16384, 1, 0,
                                   [(b"\x00" if y % 64 < 8 else b"\xff") * 2048 for y in range(16384)]),
        "jpeg_10000_scans.jpg": jpeg_scans(10000, 1024),
        # One column of 6400 pixels: at 576 dots, 576 x 3686400 dots.
        "png_1x6400.png": png(1, 6400, 8, 0, [b"\x00"] * 6400),
    }
    for name, blob in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(blob)


if __name__ == "__main__":
    main(sys.argv[1])
