#!/usr/bin/env python3
"""Draws the program icon (a rounded square with a white "T") into config/icons/.

Run by hand when the icon changes; the build reads the committed files.
"""
import os
import struct
import zlib

BACKGROUND = (0x4F, 0x52, 0xE0)
FOREGROUND = (0xFF, 0xFF, 0xFF)
OUT = os.path.join(os.path.dirname(__file__), "..", "config", "icons")


def coverage(size, x, y):
    """Anti-aliased coverage of the rounded square and the T at pixel (x, y), 4x4 supersampled."""
    shape = glyph = 0
    radius = size * 0.22
    for sx in range(4):
        for sy in range(4):
            px = (x + (sx + 0.5) / 4) / size
            py = (y + (sy + 0.5) / 4) / size
            cx = min(max(px * size, radius), size - radius)
            cy = min(max(py * size, radius), size - radius)
            if (px * size - cx) ** 2 + (py * size - cy) ** 2 <= radius ** 2:
                shape += 1
                bar = 0.24 <= px <= 0.76 and 0.24 <= py <= 0.38
                stem = 0.43 <= px <= 0.57 and 0.24 <= py <= 0.78
                if bar or stem:
                    glyph += 1
    return shape / 16, glyph / 16


def rgba(size):
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            shape, glyph = coverage(size, x, y)
            if shape == 0:
                row += bytes((0, 0, 0, 0))
                continue
            mix = glyph / shape
            colour = [round(b * (1 - mix) + f * mix) for b, f in zip(BACKGROUND, FOREGROUND)]
            row += bytes(colour + [round(shape * 255)])
        rows.append(bytes(row))
    return rows


def png(size):
    raw = b"".join(b"\x00" + row for row in rgba(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(sizes):
    images = [png(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def icns():
    entries = [(b"ic07", png(128)), (b"ic08", png(256)), (b"ic09", png(512))]
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, size in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png(size))
    with open(os.path.join(OUT, "icon.ico"), "wb") as f:
        f.write(ico([16, 24, 32, 48, 64, 256]))
    with open(os.path.join(OUT, "icon.icns"), "wb") as f:
        f.write(icns())


if __name__ == "__main__":
    main()
