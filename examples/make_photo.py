#!/usr/bin/python3
"""Writes examples/photo.jpg, the sample receipt's photo: a sky gradient,
a sun and two hills, 384 x 192 pixels (the width it is printed at), drawn
from fixed numbers so that every run writes the same file.

  make_photo.py [OUT]
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "photo.jpg")
W, H = 384, 192
img = Image.new("RGB", (W, H))
px = img.load()
for y in range(H):
    for x in range(W):
        t = y / (H - 1)
        px[x, y] = (int(40 + 170 * t), int(90 + 120 * t), int(200 - 30 * t + 20 * x / W))
d = ImageDraw.Draw(img)
d.ellipse((262, 26, 326, 90), fill=(255, 236, 150))
d.polygon([(0, 150), (70, 104), (150, 138), (230, 96), (320, 142), (384, 120), (384, 192), (0, 192)], fill=(52, 110, 60))
d.polygon([(0, 176), (110, 140), (210, 170), (300, 150), (384, 172), (384, 192), (0, 192)], fill=(26, 70, 34))
img = img.filter(ImageFilter.GaussianBlur(1.2))
img.save(out, "JPEG", quality=88, optimize=False, progressive=False, subsampling=0)
print("wrote", out)
