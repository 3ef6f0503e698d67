#!/usr/bin/env python3
"""Draws the front-end's pictures: the banner (474 x 48, 24-bit BMP) and the
product icon (32 x 32, 256 colours, ICO). Usage: make_pictures.py OUT_DIR"""
import struct
import sys
from pathlib import Path

# A 5 x 7 pixel font, just the letters of the banner.
GLYPHS = {
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    " ": ["00000"] * 7,
}

NAVY = (16, 38, 84)
TEAL = (0, 128, 160)
WHITE = (255, 255, 255)
PALE = (170, 210, 230)


def inside_shield(x, y, size):
    """A shield: straight shoulders, sides curving to a point at the bottom."""
    u, v = x / size, y / size
    if v < 0.08 or v > 0.95:
        return False
    half = 0.42 if v < 0.5 else 0.42 * (1 - ((v - 0.5) / 0.45) ** 1.6)
    return abs(u - 0.5) <= half


def on_check_mark(x, y, size):
    u, v = x / size, y / size
    def near(ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        return (u - ax - t * dx) ** 2 + (v - ay - t * dy) ** 2 <= 0.0045
    return near(0.30, 0.48, 0.45, 0.65) or near(0.45, 0.65, 0.72, 0.32)


def banner():
    width, height = 474, 48
    pixels = [[NAVY] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            t = x / (width - 1)
            pixels[y][x] = tuple(int(NAVY[i] + (TEAL[i] - NAVY[i]) * t * 0.8) for i in range(3))
    for y in range(height):  # a thin light rule along the bottom
        if y >= height - 3:
            for x in range(width):
                pixels[y][x] = PALE
    shield, left, top = 40, 10, 4
    for y in range(shield):
        for x in range(shield):
            if inside_shield(x, y, shield):
                pixels[top + y][left + x] = WHITE if on_check_mark(x, y, shield) else TEAL
    draw_text(pixels, "ORVANTA", 62, 10, 3, WHITE)
    draw_text(pixels, "SETUP", 62 + 7 * 6 * 3 + 12, 22, 2, PALE)
    return width, height, pixels


def draw_text(pixels, text, left, top, scale, colour):
    for index, letter in enumerate(text):
        for row, bits in enumerate(GLYPHS[letter]):
            for column, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            x = left + (index * 6 + column) * scale + dx
                            pixels[top + row * scale + dy][x] = colour


def bmp(width, height, pixels):
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(height)):
        row = b"".join(bytes((b, g, r)) for (r, g, b) in pixels[y])
        rows += row + b"\0" * (stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return header + info + rows


def icon():
    size = 32
    palette = [(0, 0, 0)] * 256
    palette[1], palette[2], palette[3] = NAVY, TEAL, WHITE
    indices, mask = [], []
    for y in range(size):
        row, bits = [], []
        for x in range(size):
            if inside_shield(x, y, size):
                border = not (inside_shield(x - 1, y, size) and inside_shield(x + 1, y, size)
                              and inside_shield(x, y - 1, size) and inside_shield(x, y + 1, size))
                row.append(3 if on_check_mark(x, y, size) else (1 if border else 2))
                bits.append(0)
            else:
                row.append(0)
                bits.append(1)  # transparent
        indices.append(row)
        mask.append(bits)
    xor = b"".join(bytes(indices[y]) for y in reversed(range(size)))
    and_mask = b""
    for y in reversed(range(size)):
        value = 0
        for bit in mask[y]:
            value = (value << 1) | bit
        and_mask += value.to_bytes(4, "big")
    colours = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, len(xor) + len(and_mask), 0, 0, 256, 0)
    image = info + colours + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "banner.bmp").write_bytes(bmp(*banner()))
    (out / "product.ico").write_bytes(icon())


if __name__ == "__main__":
    main()
