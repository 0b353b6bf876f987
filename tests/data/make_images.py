#!/usr/bin/python3
"""Writes the bitmap fixtures of the image tests into this directory.

pat_*.bmp hold the picture of pattern.h (pattern::Black) in one pixel
format each, written by Pillow, by ImageMagick or, for the header forms no
library writes, by the small writer below.  Every black dot gets a colour
whose level is below 128 and every white dot one of 128 or more, drawn from
lists that include the colours right at the threshold, so each file must
convert to exactly the same dots.  The remaining files are refusals and
odd headers.  Run with /usr/bin/python3 (Debian's python3-pil); the output
is deterministic and committed.
"""
import os
import random
import struct
import subprocess
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 77, 19  # odd sizes: partial bytes, and wider than one SIMD step


def black(x, y):
    return (x // 4 + y // 3) % 3 == 0 or x == 2 * y + 1 or (x * 5 + y * 3) % 11 == 0


def is_black(r, g, b):
    """The conversion rule: the level in double precision, truncated."""
    return int((0.587 * g + 0.114 * b) + 0.299 * r) < 128


rng = random.Random(20240611)

# Colours whose exact weighted sum is 128000: the double rule splits them.
TIES = [(r, g, b) for r in range(256) for g in range(256) for b in range(256)
        if 299 * r + 587 * g + 114 * b == 128000]
assert len(TIES) == 111


def colour_lists(far):
    """Black and white colour lists; `far` keeps them well away from the
    threshold (for formats that quantise channels)."""
    dark, light = [], []
    if not far:
        dark += [c for c in TIES if is_black(*c)] + [(127, 127, 127), (255, 0, 0), (0, 0, 255), (0, 0, 0)]
        light += [c for c in TIES if not is_black(*c)][:20] + [(128, 128, 128), (129, 129, 129), (0, 255, 0),
                                                               (255, 255, 255)]
    while len(dark) < 60 or len(light) < 60:
        c = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
        level = (0.587 * c[1] + 0.114 * c[2]) + 0.299 * c[0]
        if far and 90 <= level <= 170:
            continue
        (dark if is_black(*c) else light).append(c)
    return dark[:60], light[:60]


def pick(lst, x, y):
    return lst[(x * 7919 + y * 104729 + (x * y) % 13) % len(lst)]


def rgb_image(w, h, far=False, mode="RGB"):
    dark, light = colour_lists(far)
    im = Image.new(mode, (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            c = pick(dark if black(x, y) else light, x, y)
            px[x, y] = c + ((x * 37 + y) % 256,) if mode == "RGBA" else c
    return im


def gray_image(w, h):
    im = Image.new("L", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            v = (x * 13 + y * 29) % 128
            if (x + y) % 9 == 0:
                v = 127  # the brightest black
            px[x, y] = v if black(x, y) else 255 - v if (x + y) % 9 else 128
    return im


def mono_image(w, h):
    im = Image.new("1", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = 0 if black(x, y) else 255
    return im


def colour_palette_image(w, h):
    """8-bit with 256 colours whose black and white entries are mixed, and
    index 127 a light colour, 128 a dark one."""
    dark, light = colour_lists(False)
    pal, dark_idx, light_idx = [], [], []
    for i in range(256):
        want_dark = i == 128 or (i != 127 and rng.random() < 0.5)
        c = (dark if want_dark else light)[i % 60]
        (dark_idx if want_dark else light_idx).append(i)
        pal.append(c)
    im = Image.new("P", (w, h))
    im.putpalette([v for c in pal for v in c])
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = pick(dark_idx if black(x, y) else light_idx, x, y)
    return im


# ---- A writer for the header forms no library writes -------------------

def pack_row(values, bits):
    if bits == 1:
        out = bytearray((len(values) + 7) // 8)
        for i, v in enumerate(values):
            if v:
                out[i // 8] |= 0x80 >> (i % 8)
    elif bits == 4:
        out = bytearray((len(values) + 1) // 2)
        for i, v in enumerate(values):
            out[i // 2] |= v << (4 if i % 2 == 0 else 0)
    elif bits == 8:
        out = bytearray(values)
    elif bits == 16:
        out = b"".join(struct.pack("<H", v) for v in values)
    elif bits == 24:
        out = b"".join(bytes((b, g, r)) for r, g, b in values)
    else:
        out = b"".join(struct.pack("<I", v) for v in values)
    out = bytes(out)
    return out + b"\0" * (-len(out) % 4)


def write_bmp(rows, width, bits, palette=(), info_size=40, compression=0, masks=None, clr_used=None,
              off_bits=None, top_down=False, height=None, truncate=0):
    """rows: the picture's rows top first, each a list of pixel values
    (palette indices, 16/32-bit words or (r, g, b) tuples)."""
    height = len(rows) if height is None else height
    stored = rows if top_down else rows[::-1]
    data = b"".join(pack_row(r, bits) for r in stored)
    info = struct.pack("<IiiHHIIiiII", info_size, width, -height if top_down else height, 1, bits,
                       compression, len(data), 2835, 2835,
                       len(palette) if clr_used is None else clr_used, 0)
    extra = b""
    if info_size > 40:
        tail = bytearray(info_size - 40)
        if masks:
            tail[:12] = struct.pack("<III", *masks)
        info += bytes(tail)
    elif masks:
        extra = struct.pack("<III", *masks)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    start = 14 + len(info) + len(extra) + len(pal)
    off = start if off_bits is None else off_bits
    body = info + extra + pal + data
    head = b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, off)
    blob = head + body
    return blob[:len(blob) - truncate] if truncate else blob


def pattern_rows(w, h, value):
    return [[value(x, y, black(x, y)) for x in range(w)] for y in range(h)]


def save(name, blob):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(blob)


def magick(im, name, *args, fmt="BMP"):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.png")
        im.save(src)
        subprocess.run(["convert", src, *args, fmt + ":" + os.path.join(HERE, name)], check=True)


def patch(blob, offset, fmt, value):
    b = bytearray(blob)
    struct.pack_into(fmt, b, offset, value)
    return bytes(b)


def check_pattern(name):
    """Reads a pattern fixture back with Pillow: every dot on its side."""
    im = Image.open(os.path.join(HERE, name)).convert("RGB")
    px = im.load()
    for y in range(im.size[1]):
        for x in range(im.size[0]):
            assert is_black(*px[x, y]) == black(x, y), (name, x, y, px[x, y])


def header_fields(name):
    with open(os.path.join(HERE, name), "rb") as f:
        b = f.read(54)
    return struct.unpack_from("<IiiHHI", b, 14)  # size, width, height, planes, bits, compression


def main():
    for f in os.listdir(HERE):
        if f.endswith(".bmp"):
            os.remove(os.path.join(HERE, f))

    # ---- The pattern in every format: must all give pattern::Mono ----
    mono_image(W, H).save(os.path.join(HERE, "pat_1bit.bmp"))
    gray_image(W, H).save(os.path.join(HERE, "pat_8gray.bmp"))
    colour_palette_image(W, H).save(os.path.join(HERE, "pat_8colour.bmp"))
    rgb_image(W, H).save(os.path.join(HERE, "pat_24.bmp"))
    rgb_image(W, H, mode="RGBA").save(os.path.join(HERE, "pat_32.bmp"))
    magick(rgb_image(W, H), "pat_24_v5.bmp", "-type", "TrueColor")
    magick(rgb_image(W, H, mode="RGBA"), "pat_32_v5fields.bmp", "-type", "TrueColorAlpha")
    magick(rgb_image(W, H, far=True), "pat_16_565_v5.bmp", "-define", "bmp:subtype=RGB565")
    magick(rgb_image(W, H, far=True), "pat_16_555_v5.bmp", "-define", "bmp:subtype=RGB555")
    assert header_fields("pat_24_v5.bmp")[0] == 124 and header_fields("pat_24_v5.bmp")[4] == 24
    assert header_fields("pat_32_v5fields.bmp")[4:] == (32, 3)
    assert header_fields("pat_16_565_v5.bmp")[4:] == (16, 3)
    assert header_fields("pat_16_555_v5.bmp")[4:] == (16, 3)

    dark, light = colour_lists(False)
    far_dark, far_light = colour_lists(True)

    def rgb(x, y, b):
        return pick(dark if b else light, x, y)

    # 1 bit, palette white then black: index 1 is the black one.
    save("pat_1bit_white_first.bmp",
         write_bmp(pattern_rows(W, H, lambda x, y, b: 1 if b else 0), W, 1, palette=[(255, 255, 255), (0, 0, 0)]))
    # 1 bit with a V4 (108-byte) info header: rows at 130, not 62.
    save("pat_1bit_v4.bmp",
         write_bmp(pattern_rows(W, H, lambda x, y, b: 0 if b else 1), W, 1, palette=[(0, 0, 0), (255, 255, 255)],
                   info_size=108))
    # 1 bit stored top row first.
    save("pat_1bit_topdown.bmp",
         write_bmp(pattern_rows(W, H, lambda x, y, b: 0 if b else 1), W, 1, palette=[(0, 0, 0), (255, 255, 255)],
                   top_down=True))
    # 1-bit rows of 12 bytes, as long as the dot rows: white first, and
    # stored top row first.
    save("mono_95x7_white_first.bmp",
         write_bmp(pattern_rows(95, 7, lambda x, y, b: 1 if b else 0), 95, 1, palette=[(255, 255, 255), (0, 0, 0)]))
    save("mono_96x7_topdown.bmp",
         write_bmp(pattern_rows(96, 7, lambda x, y, b: 0 if b else 1), 96, 1, palette=[(0, 0, 0), (255, 255, 255)],
                   top_down=True))
    # 8 bits with a 16-entry palette, announced by biClrUsed and by the
    # row offset alone.
    pal16 = [dark[i] if i % 2 else light[i] for i in range(16)]
    rows16 = pattern_rows(W, H, lambda x, y, b: (2 * ((x + y) % 8) + (1 if b else 0)))
    save("pat_8short.bmp", write_bmp(rows16, W, 8, palette=pal16))
    save("pat_8short_noclrused.bmp", write_bmp(rows16, W, 8, palette=pal16, clr_used=0))
    # 8 bits with a V4 header and a full gray palette.
    gray = [(i, i, i) for i in range(256)]
    save("pat_8gray_v4.bmp",
         write_bmp(pattern_rows(W, H, lambda x, y, b: (x * 3 + y) % 128 + (0 if b else 128)), W, 8, palette=gray,
                   info_size=108))
    # 24 bits stored top row first; and with bfOffBits 0 (rows at 54).
    save("pat_24_topdown.bmp", write_bmp(pattern_rows(W, H, rgb), W, 24, top_down=True))
    save("pat_24_offbits0.bmp", write_bmp(pattern_rows(W, H, rgb), W, 24, off_bits=0))
    save("pat_24_offbits_past_end.bmp", write_bmp(pattern_rows(W, H, rgb), W, 24, off_bits=0x7FFFFFF0))

    def word555(x, y, b):
        r, g, bl = pick(far_dark if b else far_light, x, y)
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (bl >> 3)

    def word565(x, y, b):
        r, g, bl = pick(far_dark if b else far_light, x, y)
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3)

    # 16 bits: plain (5-5-5) and with 5-6-5 masks after a 40-byte header.
    save("pat_16_555.bmp", write_bmp(pattern_rows(W, H, word555), W, 16))
    save("pat_16_565_fields.bmp",
         write_bmp(pattern_rows(W, H, word565), W, 16, compression=3, masks=(0xF800, 0x07E0, 0x001F)))

    def rgbx(x, y, b):
        r, g, bl = pick(dark if b else light, x, y)
        return r | (g << 8) | (bl << 16)

    # 32 bits: 10-10-10 masks (the 10-bit values scale back to the 8-bit
    # ones only approximately, so the colours stay far from the threshold)
    # and 8-8-8 masks in the other order, red lowest.
    def dword101010(x, y, b):
        r, g, bl = pick(far_dark if b else far_light, x, y)
        return ((r * 4) << 20) | ((g * 4) << 10) | (bl * 4)

    save("pat_32_101010.bmp",
         write_bmp(pattern_rows(W, H, dword101010), W, 32, compression=3, masks=(0x3FF00000, 0x000FFC00, 0x3FF)))
    save("pat_32_rgbx.bmp",
         write_bmp(pattern_rows(W, H, rgbx), W, 32, compression=3,
                   masks=(0x000000FF, 0x0000FF00, 0x00FF0000)))

    for name in sorted(os.listdir(HERE)):
        # Pillow reads neither these masks nor a row offset past the end.
        if name.startswith("pat_") and name not in ("pat_32_101010.bmp", "pat_32_rgbx.bmp",
                                                    "pat_24_offbits0.bmp", "pat_24_offbits_past_end.bmp",
                                                    "pat_24_lastfill_missing.bmp"):
            check_pattern(name)

    # ---- Sizes the command formats care about (1 bit, the pattern) ----
    for w, h in [(384, 100), (10, 4), (1, 3), (9, 2), (33, 5), (576, 24), (576, 25), (40, 8), (60, 20),
                 (64, 32), (70, 20), (16, 7), (7, 16), (24, 300), (2047, 9)]:
        mono_image(w, h).save(os.path.join(HERE, "pat_%dx%d.bmp" % (w, h)))
    Image.new("1", (9, 2), 1).save(os.path.join(HERE, "white_9x2.bmp"))
    rgb_image(100, 24).save(os.path.join(HERE, "pat_100x24_24.bmp"))

    # ---- Refusals and odd headers ----
    one_row = [[0] * 8]
    bw = [(0, 0, 0), (255, 255, 255)]
    save("bits0.bmp", patch(write_bmp(one_row, 8, 1, palette=bw), 28, "<H", 0))
    save("bits4.bmp", write_bmp([[1, 2, 3, 4]], 4, 4, palette=[(i * 16, i * 16, i * 16) for i in range(16)]))
    save("bits2.bmp", patch(write_bmp(one_row, 8, 1, palette=bw), 28, "<H", 2))
    save("jpeg.bmp", patch(patch(write_bmp(one_row, 8, 1), 28, "<H", 0), 30, "<I", 4) + b"\xff\xd8\xff\xe0" * 8)
    save("png.bmp", patch(patch(write_bmp(one_row, 8, 1), 28, "<H", 0), 30, "<I", 5) + b"\x89PNG\r\n\x1a\n" * 4)
    magick(colour_palette_image(W, H), "rle8.bmp", "-type", "Palette", "-compress", "RLE", fmt="BMP3")
    assert header_fields("rle8.bmp")[4:] == (8, 1)
    save("width0.bmp", write_bmp([[]], 0, 24))
    save("height0.bmp", write_bmp([], 4, 24, height=0))
    save("negative_width.bmp", patch(write_bmp([[(0, 0, 0)] * 4], 4, 24), 18, "<i", -4))
    save("short_24.bmp", write_bmp(pattern_rows(W, H, rgb), W, 24, truncate=2))
    # Only the fill byte of the last row missing: every pixel is there.
    save("pat_24_lastfill_missing.bmp", write_bmp(pattern_rows(W, H, rgb), W, 24, truncate=1))
    save("short_8.bmp", write_bmp(rows16, W, 8, palette=pal16, truncate=W))
    save("not_bmp.bmp", b"GIF89a" + b"\0" * 60)
    save("empty.bmp", b"")
    # A file that is no bitmap but whose bytes 22-25 read as 30.
    save("not_bmp_height30.bmp", b"XX" + b"\0" * 20 + struct.pack("<i", 30) + b"\0" * 40)
    # Headers alone, of pictures the commands cannot carry or the library
    # will not allocate.
    def head_only(width, height, bits=1):
        return write_bmp([], width, bits, palette=[(0, 0, 0), (255, 255, 255)], height=height)

    save("huge_1x1g.bmp", head_only(1 << 30, 1 << 30))
    save("wide_524280x65535.bmp", head_only(524280, 65535))
    save("tall_8x70000.bmp", head_only(8, 70000))
    save("wide_65536x8.bmp", head_only(65536, 8))
    save("label_524288x8192.bmp", head_only(524288, 8192))
    save("logo_2048x8.bmp", head_only(2048, 8))
    # An OS/2 core header (12 bytes).
    magick(mono_image(16, 4), "core_header.bmp", "-type", "TrueColor", fmt="BMP2")
    assert header_fields("core_header.bmp")[0] == 12
    # One row of the 111 colours whose weighted sum is exactly 128000.
    tie_row = [TIES[i] for i in range(111)]
    save("ties_24.bmp", write_bmp([tie_row], 111, 24))


if __name__ == "__main__":
    main()
