#!/usr/bin/python3
"""Writes the picture fixtures (tests/data/pictures/) of the picture tests.

Each fixture shows colour index Index(x, y, n) at each pixel, from the
colour and grey tables of pictures.h (read from that file, so the two
cannot drift apart), stored the way its name says; pictures.h lists what
each must decode to.  BMP, PNG and GIF files are written by the small
writers below (every header form, bit depth and colour type, byte by
byte); JPEG files by Pillow.  The huge_* and held_* files claim pictures
too large to decode, in a few hundred bytes.  Run with /usr/bin/python3
(Debian's python3-pil); the output is deterministic and committed.
"""
import io
import os
import re
import struct
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")


def tables():
    with open(os.path.join(HERE, "pictures.h")) as f:
        text = f.read()
    body = re.search(r"kColours\[16\] = \{(.*?)\};", text, re.S).group(1)
    colours = [tuple(int(v) for v in m) for m in re.findall(r"\{(\d+), (\d+), (\d+), (\d+)\}", body)]
    greys = [int(v) for v in re.search(r"kGreys\[16\] = \{(.*?)\};", text, re.S).group(1).split(",")]
    kw, kh = (int(v) for v in re.search(r"kW = (\d+), kH = (\d+);", text).groups())
    jw, jh = (int(v) for v in re.search(r"kJw = (\d+), kJh = (\d+);", text).groups())
    assert len(colours) == 16 and len(greys) == 16
    return colours, greys, kw, kh, jw, jh


COLOURS, GREYS, W, H, JW, JH = tables()


def index(x, y, n):
    """pictures::Index."""
    return (x + 2 * y + (x * y) // 3) % n


def indices(n, w=W, h=H):
    rows = [[index(x, y, n) for x in range(w)] for y in range(h)]
    assert len({i for r in rows for i in r}) == n, "every colour appears"
    return rows


def quant(v, bits):
    """A channel stored in `bits` bits (pictures.h expands it back)."""
    m = (1 << bits) - 1
    return (v * m + 127) // 255


def save(name, blob):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(blob)


# ---- BMP ---------------------------------------------------------------------

def pack_bits(values, bits):
    """Samples of 1, 2, 4 or 8 bits, the first in the top bits."""
    out = bytearray((len(values) * bits + 7) // 8)
    per = 8 // bits
    for i, v in enumerate(values):
        out[i // per] |= v << (8 - bits * (1 + i % per))
    return bytes(out)


def bmp_row(values, bits):
    if bits <= 8:
        data = pack_bits(values, bits)
    elif bits == 16:
        data = b"".join(struct.pack("<H", v) for v in values)
    elif bits == 24:
        data = b"".join(bytes((c[2], c[1], c[0])) for c in values)
    else:
        data = b"".join(struct.pack("<I", v) for v in values)
    return data + b"\0" * (-len(data) % 4)


def bmp(width, height, bits, data, palette=(), info=40, compression=0, masks=None, top_down=False, core=False):
    """A BMP file around the stored pixel data."""
    if core:
        head = struct.pack("<IHHHH", 12, width, height, 1, bits)
        pal = b"".join(bytes((b, g, r)) for r, g, b, *_ in palette)
    else:
        head = struct.pack("<IiiHHIIiiII", info, width, -height if top_down else height, 1, bits, compression,
                           len(data), 2835, 2835, len(palette), 0)
        tail = b""
        if masks and info == 40:
            tail = b"".join(struct.pack("<I", m) for m in masks)
        elif info > 40:
            extra = bytearray(info - 40)
            if masks:
                for i, m in enumerate(masks):
                    struct.pack_into("<I", extra, 4 * i, m)
            if info >= 108:
                extra[16:20] = b"BGRs"  # colour space: sRGB
            head += bytes(extra)
        head += tail
        pal = b"".join(bytes((b, g, r, 0)) for r, g, b, *_ in palette)
    off = 14 + len(head) + len(pal)
    return b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) + head + pal + data


def bmp_pixels(rows, bits, top_down=False):
    stored = rows if top_down else rows[::-1]
    return b"".join(bmp_row(r, bits) for r in stored)


def rle(rows, bits):
    """RLE8 or RLE4 data (bottom row first): runs of equal pixels, pieces
    stored as they are, an end of row after each row, the end marker."""
    out = bytearray()
    for row in rows[::-1]:
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and run < 255 and row[x + run] == row[x]:
                run += 1
            if run >= 3 or len(row) - x < 3:
                v = row[x] if bits == 8 else (row[x] << 4) | row[x]
                out += bytes((run, v))
                x += run
                continue
            # A stored piece up to the next run of three.
            end = x
            while end < len(row) and end - x < 255 and not (
                    end + 2 < len(row) and row[end] == row[end + 1] == row[end + 2]):
                end += 1
            n = end - x
            if n < 3:
                out += bytes((1, row[x] if bits == 8 else row[x] << 4))
                x += 1
                continue
            piece = row[x:end]
            data = bytes(piece) if bits == 8 else pack_bits(piece, 4)
            out += bytes((0, n)) + data + (b"\0" if len(data) % 2 else b"")
            x = end
        out += b"\0\0"
    return bytes(out + b"\0\1")


def write_bmps():
    for bits, n in ((1, 2), (2, 4), (4, 16), (8, 16)):
        save("bmp_%d.bmp" % bits, bmp(W, H, bits, bmp_pixels(indices(n), bits), COLOURS[:n]))
    save("bmp_4_rle.bmp", bmp(W, H, 4, rle(indices(16), 4), COLOURS, compression=2))
    save("bmp_8_rle.bmp", bmp(W, H, 8, rle(indices(16), 8), COLOURS, compression=1))
    save("bmp_8_core.bmp", bmp(W, H, 8, bmp_pixels(indices(16), 8), COLOURS, core=True))
    save("bmp_8_topdown.bmp", bmp(W, H, 8, bmp_pixels(indices(16), 8, True), COLOURS, top_down=True))

    def words(fn):
        return [[fn(COLOURS[i]) for i in r] for r in indices(16)]
    w555 = words(lambda c: quant(c[0], 5) << 10 | quant(c[1], 5) << 5 | quant(c[2], 5))
    save("bmp_16_555.bmp", bmp(W, H, 16, bmp_pixels(w555, 16)))
    w565 = words(lambda c: quant(c[0], 5) << 11 | quant(c[1], 6) << 5 | quant(c[2], 5))
    save("bmp_16_565.bmp", bmp(W, H, 16, bmp_pixels(w565, 16), compression=3, masks=(0xF800, 0x7E0, 0x1F)))
    w1555 = words(lambda c: (0x8000 if c[3] >= 128 else 0) | quant(c[0], 5) << 10 | quant(c[1], 5) << 5
                  | quant(c[2], 5))
    save("bmp_16_1555_v5.bmp", bmp(W, H, 16, bmp_pixels(w1555, 16), info=124, compression=3,
                                   masks=(0x7C00, 0x3E0, 0x1F, 0x8000)))
    rgb = [[COLOURS[i] for i in r] for r in indices(16)]
    save("bmp_24.bmp", bmp(W, H, 24, bmp_pixels(rgb, 24)))
    save("bmp_24_topdown.bmp", bmp(W, H, 24, bmp_pixels(rgb, 24, True), top_down=True))
    # BI_RGB: the fourth byte is not alpha; it holds anything.
    xrgb = [[(((x * 53 + y) % 256) << 24) | c[0] << 16 | c[1] << 8 | c[2] for x, c in enumerate(r)]
            for y, r in enumerate(rgb)]
    save("bmp_32.bmp", bmp(W, H, 32, bmp_pixels(xrgb, 32)))
    argb = [[c[3] << 24 | c[0] << 16 | c[1] << 8 | c[2] for c in r] for r in rgb]
    save("bmp_32_v5_alpha.bmp", bmp(W, H, 32, bmp_pixels(argb, 32), info=124, compression=3,
                                    masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)))
    # Alpha in the low byte, colours above it, through the 40-byte header's
    # four masks.
    rgba = [[c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3] for c in r] for r in rgb]
    save("bmp_32_alphabitfields.bmp", bmp(W, H, 32, bmp_pixels(rgba, 32), compression=6,
                                          masks=(0xFF000000, 0xFF0000, 0xFF00, 0xFF)))

    def ten(v):
        q = (v * 1023 + 127) // 255
        assert (q * 255 * 2 + 1023) // 2046 == v
        return q
    w10 = [[ten(c[0]) << 20 | ten(c[1]) << 10 | ten(c[2]) for c in r] for r in rgb]
    save("bmp_32_101010.bmp", bmp(W, H, 32, bmp_pixels(w10, 32), info=56, compression=3,
                                  masks=(0x3FF00000, 0xFFC00, 0x3FF, 0)))


# ---- PNG ---------------------------------------------------------------------

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))


def png(width, height, depth, ctype, sample_rows, extra=(), interlace=False, idat=None):
    """sample_rows: per row, a list of pixels, each a tuple of samples."""
    def packed(pixels):
        flat = [s for p in pixels for s in p]
        if depth == 16:
            return b"".join(struct.pack(">H", s) for s in flat)
        if depth == 8:
            return bytes(flat)
        return pack_bits(flat, depth)
    raw = bytearray()
    if idat is not None:
        pass
    elif interlace:
        for x0, y0, dx, dy in ADAM7:
            for y in range(y0, height, dy):
                pixels = [sample_rows[y][x] for x in range(x0, width, dx)]
                if pixels:
                    raw += b"\0" + packed(pixels)
    else:
        for row in sample_rows:
            raw += b"\0" + packed(row)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, ctype, 0, 0, 1 if interlace else 0)
    data = zlib.compress(bytes(raw), 9) if idat is None else idat
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + b"".join(chunk(k, v) for k, v in extra)
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def write_pngs():
    for depth, n in ((1, 2), (2, 4), (4, 16)):
        rows = [[(i,) for i in r] for r in indices(n)]
        save("png_grey%d.png" % depth, png(W, H, depth, 0, rows))
    g8 = [[(GREYS[i],) for i in r] for r in indices(16)]
    save("png_grey8.png", png(W, H, 8, 0, g8))
    save("png_grey16.png", png(W, H, 16, 0, [[(v * 257,) for v, in r] for r in g8]))
    save("png_grey8_trns.png", png(W, H, 8, 0, g8, extra=[(b"tRNS", struct.pack(">H", GREYS[5]))]))
    ga = [[(GREYS[i], COLOURS[i][3]) for i in r] for r in indices(16)]
    save("png_greyalpha8.png", png(W, H, 8, 4, ga))
    save("png_greyalpha16.png", png(W, H, 16, 4, [[(g * 257, a * 257) for g, a in r] for r in ga]))
    rgb = [[COLOURS[i][:3] for i in r] for r in indices(16)]
    save("png_rgb8.png", png(W, H, 8, 2, rgb))
    save("png_rgb16.png", png(W, H, 16, 2, [[tuple(v * 257 for v in p) for p in r] for r in rgb]))
    t = COLOURS[4]
    save("png_rgb8_trns.png", png(W, H, 8, 2, rgb, extra=[(b"tRNS", struct.pack(">HHH", *t[:3]))]))
    rgba = [[COLOURS[i] for i in r] for r in indices(16)]
    save("png_rgba8.png", png(W, H, 8, 6, rgba))
    save("png_rgba16.png", png(W, H, 16, 6, [[tuple(v * 257 for v in p) for p in r] for r in rgba]))
    for depth, n in ((1, 2), (2, 4), (4, 16), (8, 16)):
        plte = b"".join(bytes(c[:3]) for c in COLOURS[:n])
        rows = [[(i,) for i in r] for r in indices(n)]
        save("png_pal%d.png" % depth, png(W, H, depth, 3, rows, extra=[(b"PLTE", plte)]))
    plte = b"".join(bytes(c[:3]) for c in COLOURS)
    rows = [[(i,) for i in r] for r in indices(16)]
    # Alphas for the first 15 entries only: the last is opaque.
    save("png_pal8_trns.png", png(W, H, 8, 3, rows, extra=[(b"PLTE", plte),
                                                          (b"tRNS", bytes(c[3] for c in COLOURS[:15]))]))
    save("png_rgb8_interlaced.png", png(W, H, 8, 2, rgb, interlace=True))
    save("png_pal4_interlaced.png", png(W, H, 4, 3, rows, extra=[(b"PLTE", plte)], interlace=True))


# ---- GIF ---------------------------------------------------------------------

def lzw(pixels):
    """Image data whose codes are all literals, 9 bits each: a clear code
    every 254 pixels keeps the table (and the code size) from growing."""
    codes = []
    for i, p in enumerate(pixels):
        if i % 254 == 0:
            codes.append(256)
        codes.append(p)
    codes.append(257)
    acc = nbits = 0
    out = bytearray()
    for c in codes:
        acc |= c << nbits
        nbits += 9
        while nbits >= 8:
            out.append(acc & 255)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc)
    blocks = bytearray((8,))
    for i in range(0, len(out), 255):
        part = out[i:i + 255]
        blocks += bytes((len(part),)) + part
    return bytes(blocks + b"\0")


def colour_table(colours):
    table = b"".join(bytes(c[:3]) for c in colours)
    return table + b"\0" * (768 - len(table))


def gif(rows, screen=None, at=(0, 0), interlace=False, transparent=None, global_colours=COLOURS,
        local_colours=None):
    h, w = len(rows), len(rows[0])
    sw, sh = screen or (w, h)
    out = b"GIF89a" + struct.pack("<HHBBB", sw, sh, 0xF7 if global_colours else 0x70, 0, 0)
    if global_colours:
        out += colour_table(global_colours)
    if transparent is not None:
        out += b"\x21\xF9\x04\x01\x00\x00" + bytes((transparent,)) + b"\0"
    flags = (0x40 if interlace else 0) | (0x87 if local_colours else 0)
    out += b"\x2C" + struct.pack("<HHHHB", at[0], at[1], w, h, flags)
    if local_colours:
        out += colour_table(local_colours)
    order = list(range(h))
    if interlace:
        order = list(range(0, h, 8)) + list(range(4, h, 8)) + list(range(2, h, 4)) + list(range(1, h, 2))
    out += lzw([p for y in order for p in rows[y]])
    # A second frame, which the decoder must not show.
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + lzw([0])
    return out + b";"


def write_gifs():
    rows = indices(16)
    save("gif.gif", gif(rows))
    save("gif_interlaced.gif", gif(rows, interlace=True))
    save("gif_trns.gif", gif(rows, transparent=10))
    # The screen's own table is all black: the frame's table must win.
    save("gif_offset.gif", gif(rows, screen=(W + 4, H + 5), at=(3, 2), global_colours=[(0, 0, 0, 0)] * 16,
                               local_colours=COLOURS))


# ---- JPEG ---------------------------------------------------------------------

def blocks_image(mode):
    im = Image.new("RGB", (JW, JH))
    px = im.load()
    for y in range(JH):
        for x in range(JW):
            i = index(x // 8, y // 8, 16)
            px[x, y] = (GREYS[i],) * 3 if mode == "L" else COLOURS[i][:3]
    return im.convert("L") if mode == "L" else im


def jpeg(im, **opts):
    buf = io.BytesIO()
    im.save(buf, format="JPEG", quality=95, **opts)
    return buf.getvalue()


def write_jpegs():
    save("jpeg_grey.jpg", jpeg(blocks_image("L")))
    save("jpeg_444.jpg", jpeg(blocks_image("RGB"), subsampling=0))
    save("jpeg_progressive.jpg", jpeg(blocks_image("RGB"), subsampling=0, progressive=True))
    save("jpeg_cmyk.jpg", jpeg(blocks_image("RGB").convert("CMYK")))


# ---- Pictures too large to decode ------------------------------------------------

def sof_patch(blob, width, height):
    """Sets the size in a JPEG's frame header."""
    b = bytearray(blob)
    i = 2
    while True:
        assert b[i] == 0xFF
        marker, length = b[i + 1], struct.unpack(">H", b[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            struct.pack_into(">HH", b, i + 5, height, width)
            return bytes(b)
        i += 2 + length


def write_huge():
    tiny = zlib.compress(b"\0\0\0\0")
    # Beyond the pixel limit: refused from the header.
    save("huge.png", png(100000, 100000, 8, 2, [], idat=tiny))
    save("huge.jpg", sof_patch(jpeg(blocks_image("RGB")), 65500, 65500))
    save("huge.gif", gif([[0]], screen=(65535, 65535)))
    save("huge.bmp", bmp(1 << 20, 1 << 20, 24, b"\0" * 64))
    # Within the pixel limit, but held whole beyond the held-bytes limit.
    save("held_interlaced.png", png(8000, 8000, 8, 6, [], interlace=True, idat=tiny))
    save("held_progressive.jpg", sof_patch(jpeg(blocks_image("RGB"), progressive=True), 12000, 12000))
    save("held_interlaced.gif", held_gif())
    save("held_rle.bmp", bmp(12000, 12000, 8, b"\0\1", COLOURS, compression=1))


def held_gif():
    """An interlaced frame of 12000 x 12000 (held whole to be read)."""
    out = b"GIF89a" + struct.pack("<HHBBB", 12000, 12000, 0xF7, 0, 0) + colour_table(COLOURS)
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, 12000, 12000, 0x40) + lzw([0])
    return out + b";"


def main():
    write_bmps()
    write_pngs()
    write_gifs()
    write_jpegs()
    write_huge()


if __name__ == "__main__":
    main()
