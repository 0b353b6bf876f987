#!/usr/bin/python3
"""Draws the program's icon, a small receipt printer, and writes it as a
Windows .ico file with 16, 32 and 48 pixel images (32-bit, alpha).

  make_icon.py OUTPUT.ico
"""
import struct
import sys

SAMPLES = 4  # supersampling per axis for smooth edges

# Shapes in a 48-unit square: (left, top, right, bottom, corner radius, BGRA).
PAPER = (255, 255, 255, 255)
SHAPES = [
    (8, 3, 40, 30, 1, (170, 170, 170, 255)),     # paper edge
    (9, 4, 39, 30, 1, PAPER),                    # paper leaving the printer
    (4, 20, 44, 42, 5, (84, 62, 44, 255)),       # printer body, dark slate blue
    (8, 24, 40, 28, 1, (40, 28, 20, 255)),       # paper slot
    (34, 33, 39, 37, 2, (80, 200, 60, 255)),     # power light, green
]
LINES = [(13, y, 35, y + 2) for y in (8, 12, 16)]  # printed lines on the paper
LINE_COLOUR = (150, 150, 150, 255)


def inside(x, y, left, top, right, bottom, radius):
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    found = (0, 0, 0, 0)
    for left, top, right, bottom, radius, colour in SHAPES:
        if inside(x, y, left, top, right, bottom, radius):
            found = colour
            if colour == PAPER:
                for l, t, r, b in LINES:
                    if l <= x < r and t <= y < b:
                        found = LINE_COLOUR
    return found


def render(size):
    """Rows of BGRA pixels, top row first, premultiplied for the averaging."""
    rows = []
    scale = 48.0 / size
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * scale
                    y = (py + (sy + 0.5) / SAMPLES) * scale
                    b, g, r, a = colour_at(x, y)
                    acc[0] += b * a
                    acc[1] += g * a
                    acc[2] += r * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(c / acc[3])) for c in acc[:3]) + (int(round(alpha)),))
        rows.append(row)
    return rows


def icon_image(size):
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(c for p in row for c in p) for row in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def main():
    sizes = [16, 32, 48]
    images = [icon_image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
