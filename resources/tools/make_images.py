#!/usr/bin/python3
"""Draws Linquary's pictures and writes them into resources/images.

The node pictures form one 96x16, 4-bit BMP ("NetImages") on an olive background, which the
program cuts into six 16x16 images with olive transparent. The toolbar pictures and the program
icon are 16-colour pixel art written as PNG with a transparent background; the icon also as SVG.
Every picture is drawn again at 2x and 3x (name@2x.png, name@3x.png; the strip's as PNG) from the
same shapes, for high-density screens.
Run it again after changing a drawing: /usr/bin/python3 resources/tools/make_images.py
"""

import os
import struct
import zlib

# The 16 standard VGA colours, in the order of the Windows 16-colour palette.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
CLEAR = -1  # transparent in the PNG pictures

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "images")


class Canvas:
    """A picture drawn in design pixels and rasterised at a scale: every shape is drawn again at
    2x and 3x from the same coordinates, so lines, discs and edges stay sharp instead of blocky."""

    def __init__(self, width, height, background, scale=1):
        self.width, self.height = width, height
        self.scale = scale
        self.background = background
        self.px = [[background] * (width * scale) for _ in range(height * scale)]

    @property
    def dev_width(self):
        return self.width * self.scale

    @property
    def dev_height(self):
        return self.height * self.scale

    def dev_set(self, x, y, c):
        if 0 <= x < self.dev_width and 0 <= y < self.dev_height:
            self.px[y][x] = c

    def dev_get(self, x, y):
        return self.px[y][x]

    def centres(self):
        """Every device pixel with its centre in design coordinates."""
        s = self.scale
        for y in range(self.dev_height):
            for x in range(self.dev_width):
                yield x, y, (x + 0.5) / s, (y + 0.5) / s

    def set(self, x, y, c):
        x, y = int(x), int(y)
        self.fill(x, y, x, y, c)

    def fill(self, x0, y0, x1, y1, c):
        s = self.scale
        for y in range(y0 * s, (y1 + 1) * s):
            for x in range(x0 * s, (x1 + 1) * s):
                self.dev_set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c):
        if self.scale == 1:
            self._bresenham(x0, y0, x1, y1, c)
            return
        # One design pixel wide through the pixel centres, with round ends.
        ax, ay, bx, by = x0 + 0.5, y0 + 0.5, x1 + 0.5, y1 + 0.5
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        s = self.scale
        lo_x, hi_x = int(min(x0, x1) * s) - s, int((max(x0, x1) + 2) * s) + s
        lo_y, hi_y = int(min(y0, y1) * s) - s, int((max(y0, y1) + 2) * s) + s
        for y in range(max(lo_y, 0), min(hi_y, self.dev_height)):
            for x in range(max(lo_x, 0), min(hi_x, self.dev_width)):
                px, py = (x + 0.5) / s, (y + 0.5) / s
                t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
                qx, qy = ax + t * dx - px, ay + t * dy - py
                if abs(qx) <= 0.5 and abs(qy) <= 0.5 and qx * qx + qy * qy <= 0.5:
                    self.dev_set(x, y, c)

    def _bresenham(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dev_set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c, outline=None):
        for x, y, px, py in self.centres():
            d = (px - cx) ** 2 + (py - cy) ** 2
            if d <= r * r:
                edge = d > (r - 1) ** 2
                self.dev_set(x, y, outline if (edge and outline is not None) else c)

    def ring(self, cx, cy, r, c):
        for x, y, px, py in self.centres():
            d = ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5
            if r - 1 < d <= r:
                self.dev_set(x, y, c)

    def polygon(self, points, c):
        # Even-odd scanline fill at pixel centres.
        s = self.scale
        for y in range(self.dev_height):
            yc = (y + 0.5) / s
            xs = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay <= yc < by) or (by <= yc < ay):
                    xs.append(ax + (yc - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(self.dev_width):
                    if a <= (x + 0.5) / s <= b:
                        self.dev_set(x, y, c)

    def text(self, x, y, word, c):
        for ch in word:
            rows = FONT[ch]
            for j, row in enumerate(rows):
                for i, bit in enumerate(row):
                    if bit == "#":
                        self.set(x + i, y + j, c)
            x += len(rows[0]) + 1

    def blit(self, other, ox, oy):
        s = self.scale
        for y in range(other.dev_height):
            for x in range(other.dev_width):
                self.dev_set(ox * s + x, oy * s + y, other.dev_get(x, y))


# A 5-pixel-high font for the words on the pictures.
FONT = {
    "E": ["###", "#..", "##.", "#..", "###"],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "I": ["#", "#", "#", "#", "#"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "W": ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
}


# ---- the six node pictures ------------------------------------------------------------------

def folder(c, open_):
    c.fill(1, 3, 6, 4, YELLOW)
    c.frame(1, 3, 6, 4, BLACK)
    c.fill(1, 4, 14, 13, YELLOW)
    c.frame(1, 4, 14, 13, BLACK)
    c.line(2, 5, 13, 5, WHITE)
    if open_:
        c.polygon([(3, 7), (16, 7), (14, 14), (1, 14)], OLIVE)
        c.polygon([(4, 8), (15.5, 8), (13.5, 13.5), (1.5, 13.5)], YELLOW)
        c.line(4, 7, 15, 7, BLACK)
        c.line(15, 7, 13, 13, BLACK)
        c.line(1, 13, 13, 13, BLACK)
        c.line(4, 7, 1, 13, BLACK)
        c.fill(2, 5, 3, 11, YELLOW)
        c.line(1, 4, 1, 13, BLACK)
    else:
        c.line(2, 12, 13, 12, OLIVE)


def globe(c, cx, cy, r):
    c.disc(cx, cy, r, BLUE, NAVY)
    # continents
    land = [(-0.5, -0.4), (-0.2, -0.5), (0.1, -0.1), (-0.3, 0.2), (0.3, 0.4), (0.5, 0.1), (-0.6, 0.0)]
    for lx, ly in land:
        c.disc(cx + lx * r, cy + ly * r, max(1.0, r * 0.28), GREEN)
    # keep the rim
    c.ring(cx, cy, r, NAVY)
    c.set(int(cx - r * 0.45), int(cy - r * 0.55), AQUA)


def page(c, x0, y0, x1, y1):
    fold = 3
    c.fill(x0, y0, x1, y1, WHITE)
    c.line(x0, y0, x1 - fold, y0, BLACK)
    c.line(x1 - fold, y0, x1, y0 + fold, BLACK)
    c.line(x1, y0 + fold, x1, y1, BLACK)
    c.line(x0, y1, x1, y1, BLACK)
    c.line(x0, y0, x0, y1, BLACK)
    for i in range(1, fold + 1):
        for j in range(0, i):
            c.set(x1 - fold + i, y0 + j, c.background)
    c.line(x1 - fold, y0, x1 - fold, y0 + fold, BLACK)
    c.line(x1 - fold, y0 + fold, x1, y0 + fold, BLACK)


def node_images(scale=1, background=OLIVE):
    strip = Canvas(96, 16, background, scale)
    pics = []
    for k in range(6):
        pics.append(Canvas(16, 16, background, scale))
    folder(pics[0], False)
    folder(pics[1], True)
    page(pics[2], 2, 0, 12, 15)
    for y in (4, 6, 8):
        pics[2].line(4, y, 8, y, GREY)
    globe(pics[2], 11.0, 11.5, 4.5)
    globe(pics[3], 8.0, 8.0, 7.5)
    page(pics[5], 2, 0, 12, 15)
    for y in (4, 6, 8, 10):
        pics[5].line(4, y, 9, y, GREY)
    pencil = pics[5]
    pencil.line(7, 14, 14, 7, YELLOW)
    pencil.line(8, 14, 15, 7, MAROON)
    pencil.line(7, 13, 14, 6, BLACK)
    pencil.set(6, 15, BLACK)
    pencil.set(7, 14, BLACK)
    for k, p in enumerate(pics):
        strip.blit(p, 16 * k, 0)
    return strip


def write_bmp4(path, canvas):
    """An uncompressed bottom-up 4-bit BMP with the VGA palette."""
    row = ((canvas.width * 4 + 31) // 32) * 4
    pixels = bytearray()
    assert canvas.scale == 1
    for y in range(canvas.height - 1, -1, -1):
        line = bytearray(row)
        for x in range(canvas.width):
            v = canvas.dev_get(x, y)
            if x % 2 == 0:
                line[x // 2] |= v << 4
            else:
                line[x // 2] |= v
        pixels += line
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 4, 0, len(pixels), 3780, 3780,
                       16, 16)
    with open(path, "wb") as f:
        f.write(header + info + palette + bytes(pixels))


# ---- the toolbar pictures -----------------------------------------------------------------

def exit_picture(scale=1):
    c = Canvas(32, 32, CLEAR, scale)
    c.polygon([(2, 14), (14, 3), (14, 9), (29, 9), (29, 20), (14, 20), (14, 26)], RED)
    c.line(2, 14, 14, 3, MAROON)
    c.line(2, 15, 14, 26, MAROON)
    c.line(14, 26, 14, 20, MAROON)
    c.line(14, 20, 29, 20, MAROON)
    c.line(29, 20, 29, 9, MAROON)
    c.line(29, 9, 14, 9, MAROON)
    c.line(14, 9, 14, 3, MAROON)
    c.text(14, 12, "EXIT", WHITE)
    return c


def open_picture(scale=1):
    c = Canvas(32, 32, CLEAR, scale)
    c.fill(3, 7, 12, 9, YELLOW)
    c.frame(3, 7, 12, 9, BLACK)
    c.fill(3, 9, 25, 27, YELLOW)
    c.frame(3, 9, 25, 27, BLACK)
    page(c, 9, 3, 22, 20)
    for y in (8, 11, 14):
        c.line(11, y, 19, y, GREY)
    c.polygon([(8, 15), (30, 15), (26, 28), (3, 28)], OLIVE)
    c.polygon([(9, 16), (29, 16), (25.5, 27), (4.5, 27)], YELLOW)
    c.line(8, 15, 29, 15, BLACK)
    c.line(29, 15, 25, 27, BLACK)
    c.line(3, 27, 25, 27, BLACK)
    c.line(8, 15, 3, 27, BLACK)
    return c


def save_picture(scale=1):
    c = Canvas(32, 32, CLEAR, scale)
    page(c, 5, 2, 24, 29)
    for y in (7, 10, 13):
        c.line(8, y, 20, y, GREY)
    c.fill(10, 17, 21, 27, WHITE)
    c.frame(10, 17, 21, 27, BLACK)
    for lift, colour in ((0, GREEN), (1, GREEN), (2, LIME)):
        c.line(12, 22 - lift, 15, 25 - lift, colour)
        c.line(15, 25 - lift, 24, 16 - lift, colour)
    return c


def browse_picture(scale=1):
    c = Canvas(32, 32, CLEAR, scale)
    globe(c, 16.0, 16.0, 14.5)
    c.fill(5, 13, 26, 19, WHITE)
    c.frame(5, 13, 26, 19, NAVY)
    c.text(6, 14, "WWW", RED)
    return c


def delete_picture(scale=1):
    c = Canvas(21, 16, CLEAR, scale)
    c.fill(8, 0, 12, 1, GREY)
    c.frame(8, 0, 12, 1, BLACK)
    c.fill(3, 2, 17, 3, SILVER)
    c.frame(3, 2, 17, 3, BLACK)
    c.polygon([(4.5, 4), (16.5, 4), (15.5, 16), (5.5, 16)], SILVER)
    c.line(5, 4, 6, 15, BLACK)
    c.line(16, 4, 15, 15, BLACK)
    c.line(6, 15, 15, 15, BLACK)
    for x in (8, 10, 12):
        c.line(x, 6, x, 13, GREY)
    c.line(9, 6, 9, 13, WHITE)
    return c


def new_picture(scale=1):
    c = Canvas(20, 20, CLEAR, scale)
    page(c, 3, 1, 16, 18)
    return c


def edit_picture(scale=1):
    c = Canvas(16, 16, CLEAR, scale)
    c.line(3, 12, 13, 2, YELLOW)
    c.line(4, 12, 14, 2, YELLOW)
    c.line(3, 11, 13, 1, BLACK)
    c.line(5, 12, 15, 2, BLACK)
    c.line(4, 13, 14, 3, BLACK)
    c.set(13, 2, RED)
    c.set(14, 1, RED)
    c.set(14, 2, RED)
    c.set(13, 1, RED)
    c.fill(1, 13, 2, 14, BLACK)
    c.set(3, 12, SILVER)
    c.set(2, 13, GREY)
    return c


def disabled(c):
    """The embossed grey look of a disabled button: grey shape with a white shadow below right."""
    out = Canvas(c.width, c.height, CLEAR, c.scale)
    s = c.scale
    for y in range(c.dev_height):
        for x in range(c.dev_width):
            if c.dev_get(x, y) not in (CLEAR, WHITE, YELLOW, SILVER, LIME, AQUA):
                out.dev_set(x + s, y + s, WHITE)
    for y in range(c.dev_height):
        for x in range(c.dev_width):
            if c.dev_get(x, y) not in (CLEAR, WHITE, YELLOW, SILVER, LIME, AQUA):
                out.dev_set(x, y, GREY)
    return out


def icon_picture(scale=1):
    c = Canvas(32, 32, CLEAR, scale)
    # a notebook with a globe on its cover
    c.fill(5, 2, 27, 29, NAVY)
    c.frame(5, 2, 27, 29, BLACK)
    c.fill(3, 3, 6, 28, TEAL)
    for y in range(5, 28, 4):
        c.fill(2, y, 7, y + 1, SILVER)
        c.set(2, y, BLACK)
    globe(c, 17.0, 15.5, 8.5)
    c.fill(9, 25, 24, 27, WHITE)
    return c


def write_png(path, canvas):
    raw = bytearray()
    for y in range(canvas.dev_height):
        raw.append(0)
        for x in range(canvas.dev_width):
            v = canvas.dev_get(x, y)
            if v == CLEAR:
                raw += bytes((0, 0, 0, 0))
            else:
                raw += bytes(PALETTE[v]) + b"\xff"

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.dev_width, canvas.dev_height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_svg(path, canvas):
    assert canvas.scale == 1
    rects = []
    for y in range(canvas.height):
        x = 0
        while x < canvas.width:
            v = canvas.dev_get(x, y)
            run = 1
            while x + run < canvas.width and canvas.dev_get(x + run, y) == v:
                run += 1
            if v != CLEAR:
                r, g, b = PALETTE[v]
                rects.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>' % (x, y, run, r, g, b))
            x += run
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
                'shape-rendering="crispEdges">\n' % (canvas.width, canvas.height, canvas.width, canvas.height))
        f.write("\n".join(rects) + "\n</svg>\n")


# Every picture but the node strip's BMP is also written at these scales, as name@2x.png and so on.
SCALES = (1, 2, 3)
TOOLBAR = [("exit", exit_picture, False), ("open", open_picture, False), ("save", save_picture, False),
           ("browse", browse_picture, False), ("delete", delete_picture, False),
           ("new", new_picture, True), ("edit", edit_picture, True)]


def scaled_name(name, scale):
    return "%s.png" % name if scale == 1 else "%s@%dx.png" % (name, scale)


def main():
    os.makedirs(OUT, exist_ok=True)
    # The strip keeps its 1x BMP form; its larger sizes are PNGs with a transparent background.
    write_bmp4(os.path.join(OUT, "NetImages.bmp"), node_images())
    for scale in SCALES[1:]:
        write_png(os.path.join(OUT, scaled_name("NetImages", scale)), node_images(scale, CLEAR))
    for scale in SCALES:
        for name, draw, has_disabled in TOOLBAR:
            write_png(os.path.join(OUT, scaled_name(name, scale)), draw(scale))
            if has_disabled:
                write_png(os.path.join(OUT, scaled_name(name + "-disabled", scale)), disabled(draw(scale)))
        write_png(os.path.join(OUT, scaled_name("linquary", scale)), icon_picture(scale))
    write_svg(os.path.join(OUT, "linquary.svg"), icon_picture())


if __name__ == "__main__":
    main()
