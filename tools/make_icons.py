#!/usr/bin/python3
"""Draws Tarsel's interface icons and writes them as PNG files.

    /usr/bin/python3 tools/make_icons.py [output-folder]   (default: resources/icons)

Run it with Debian's python3 (python3-numpy). Every icon is drawn from a few shapes given as signed distance
functions on a 24 x 24 grid, so edges are smoothed analytically and the output is byte for byte the same on every
run; the committed files under resources/icons/ are exactly what this script writes, and a test holds the two
together. The PNG files are written here with zlib, without an image library.

Icons are white on transparent (the screens tint them), drawn at twice the size at which the screens show them at
a UI scale of 1, so that they stay sharp up to a scale of 2:

    id   file                    shown at   drawn at   what
    114  114_window.png          -          128        the window's icon: a portrait on the accent blue
    115  115_pan_zoom.png        20         40         pan-and-zoom tool: arrows in four directions
    116  116_brush.png           20         40         brush tool
    117  117_eraser.png          20         40         eraser tool
    118  118_invert_mask.png     20         40         invert mask: a half-filled disc
    119  119_delete.png          20         40         delete a batch card: a waste bin
    121  121_close_up.png        20         40         close-up portrait: head and shoulders
    122  122_half_length.png     20         40         half-length portrait
    123  123_full_length.png     20         40         full-length portrait
    125  125_automatic.png       20         40         automatic portrait scale, nothing detected
    130  130_hand_open.png       24         48         pan cursor (outlined in black: it lies on the photo)
    131  131_hand_closed.png     24         48         panning cursor (outlined likewise)
    141  141_settings.png        20         40         settings: a gear
    142  142_drop_zone.png       60         120        drop zone: an arrow into a tray
    143  143_compare.png         20         40         hold to compare with the unprocessed photo
    144  144_view_mask.png       20         40         hold to view the mask
    145  145_save_as.png         20         40         save as: a disk
    148  148_close.png           20         40         close a dialog: a cross
    149  149_zoom_in.png         20         40         zoom in: a magnifier with a plus
    150  150_zoom_out.png        20         40         zoom out: a magnifier with a minus
    151  151_start.png           60         120        start or resume processing: play in a ring
    152  152_error.png           12         24         error toast: a cross cut out of a disc
    153  153_warning.png         12         24         warning and info toasts: an exclamation mark
    154  154_success.png         12         24         success toast: a check mark
"""

import os
import struct
import sys
import zlib

import numpy as np

GRID = 24.0  # every shape is given on a GRID x GRID square
ACCENT_BLUE = (10, 122, 255)


# ---- Shapes: signed distances in grid units, negative inside ----

class Canvas:
    """Pixel centres of a size x size image, in grid units."""

    def __init__(self, size):
        self.size = size
        self.unit = size / GRID  # pixels per grid unit
        centres = (np.arange(size, dtype=np.float64) + 0.5) / self.unit
        self.x, self.y = np.meshgrid(centres, centres)

    def coverage(self, distance):
        """Share of each pixel inside the shape: an edge one pixel wide, centred on the outline."""
        return np.clip(0.5 - distance * self.unit, 0.0, 1.0)


def circle(c, cx, cy, r):
    return np.hypot(c.x - cx, c.y - cy) - r


def ring(c, cx, cy, r, width):
    return np.abs(np.hypot(c.x - cx, c.y - cy) - r) - width / 2


def box(c, cx, cy, half_w, half_h, radius=0.0):
    qx = np.abs(c.x - cx) - (half_w - radius)
    qy = np.abs(c.y - cy) - (half_h - radius)
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    return outside + np.minimum(np.maximum(qx, qy), 0) - radius


def segment(c, ax, ay, bx, by, width):
    """A stroke from a to b with round ends."""
    px, py = c.x - ax, c.y - ay
    dx, dy = bx - ax, by - ay
    t = np.clip((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0)
    return np.hypot(px - t * dx, py - t * dy) - width / 2


def polyline(c, points, width):
    return union(*[segment(c, *points[i], *points[i + 1], width) for i in range(len(points) - 1)])


def polygon(c, points):
    """A filled polygon (exact distance, any winding)."""
    d = None
    sign = np.ones_like(c.x)
    n = len(points)
    for i in range(n):
        ax, ay = points[i - 1]
        bx, by = points[i]
        edge = segment(c, ax, ay, bx, by, 0.0)
        d = edge if d is None else np.minimum(d, edge)
        crosses = ((ay <= c.y) & (c.y < by)) | ((by <= c.y) & (c.y < ay))
        x_at = ax + (c.y - ay) * (bx - ax) / ((by - ay) if by != ay else 1.0)
        sign = np.where(crosses & (c.x < x_at), -sign, sign)
    return d * sign


def half_plane(c, nx, ny, offset):
    """Inside where nx * x + ny * y < offset (n of unit length)."""
    return c.x * nx + c.y * ny - offset


def union(*shapes):
    return np.minimum.reduce(shapes)


def cut(shape, *holes):
    return np.maximum(shape, -union(*holes))


def intersect(*shapes):
    return np.maximum.reduce(shapes)


def outline(shape, width):
    return np.abs(shape) - width / 2


# ---- The icons ----

def pan_zoom(c):
    w = 1.9
    shaft = union(segment(c, 12, 4.5, 12, 19.5, w), segment(c, 4.5, 12, 19.5, 12, w))
    heads = union(polygon(c, [(12, 2), (15.2, 6), (8.8, 6)]), polygon(c, [(12, 22), (8.8, 18), (15.2, 18)]),
                  polygon(c, [(2, 12), (6, 8.8), (6, 15.2)]), polygon(c, [(22, 12), (18, 15.2), (18, 8.8)]))
    return union(shaft, heads)


def brush(c):
    handle = segment(c, 20.5, 3.5, 13.5, 10.5, 2.8)
    ferrule = segment(c, 13.2, 10.8, 11.2, 12.8, 4.4)
    tip = polygon(c, [(9.4, 11.6), (12.4, 14.6), (10.6, 18.2), (6.8, 20.6), (3.4, 20.6), (3.4, 17.2), (5.8, 13.4)])
    return union(handle, ferrule, tip)


def eraser(c):
    # A block tilted by 45 degrees, its front third split off by a gap, over a base line.
    s = 0.70710678
    along = (c.x - 12) * s - (c.y - 11) * s
    across = (c.x - 12) * s + (c.y - 11) * s
    block = np.maximum(np.abs(along) - 9.0, np.abs(across) - 4.6)
    gap = np.abs(along + 3.2) - 0.6
    base = segment(c, 11.5, 21, 21, 21, 1.6)
    return union(cut(block, gap), base)


def invert_mask(c):
    return union(ring(c, 12, 12, 8.5, 2.0), intersect(circle(c, 12, 12, 8.5), half_plane(c, 1, 0, 12)))


def delete(c):
    lid = segment(c, 4.5, 6.2, 19.5, 6.2, 2.0)
    handle = outline(box(c, 12, 4.2, 3.0, 1.6, 0.8), 1.6)
    handle = intersect(handle, half_plane(c, 0, 1, 5.2))
    body = polygon(c, [(6.2, 8.6), (17.8, 8.6), (16.8, 21), (7.2, 21)])
    slots = union(segment(c, 9.6, 11, 9.9, 18.6, 1.3), segment(c, 12, 11, 12, 18.6, 1.3),
                  segment(c, 14.4, 11, 14.1, 18.6, 1.3))
    return union(lid, handle, cut(body, slots))


def close_up(c):
    head = circle(c, 12, 9.5, 6.2)
    shoulders = cut(circle(c, 12, 28, 11.5), circle(c, 12, 9.5, 8.0))
    return union(head, shoulders)


def half_length(c):
    head = circle(c, 12, 6.0, 3.8)
    torso = cut(box(c, 12, 18.5, 6.6, 7.5, 3.6), circle(c, 12, 6.0, 5.4))
    arms = union(segment(c, 7.6, 16, 7.6, 26, 0.9), segment(c, 16.4, 16, 16.4, 26, 0.9))
    return union(head, cut(torso, arms))


def full_length(c):
    head = circle(c, 12, 3.6, 2.4)
    body = segment(c, 12, 8.2, 12, 13.6, 4.4)
    arms = union(segment(c, 9.6, 8.2, 8.0, 14.0, 1.8), segment(c, 14.4, 8.2, 16.0, 14.0, 1.8))
    legs = union(segment(c, 10.9, 15.0, 10.2, 22.2, 2.2), segment(c, 13.1, 15.0, 13.8, 22.2, 2.2))
    return union(head, body, arms, legs)


def automatic(c):
    w = 1.8
    brackets = union(polyline(c, [(3, 8), (3, 3), (8, 3)], w), polyline(c, [(16, 3), (21, 3), (21, 8)], w),
                     polyline(c, [(21, 16), (21, 21), (16, 21)], w), polyline(c, [(8, 21), (3, 21), (3, 16)], w))
    letter = union(polyline(c, [(8.2, 17), (12, 7), (15.8, 17)], 2.0), segment(c, 9.6, 13.6, 14.4, 13.6, 1.8))
    return union(brackets, letter)


def hand(c, palm, finger_tips, finger_base, thumb):
    """A hand seen from the back: a palm, four fingers from their bases to their tips, a thumb."""
    fingers = [segment(c, x, base, x, tip, 2.6) for x, base, tip in zip((8.7, 11.5, 14.3, 17.0), finger_base,
                                                                          finger_tips)]
    return union(box(c, *palm, 3.0), *fingers, segment(c, *thumb, 2.6))


def hand_open(c):
    return hand(c, (12.6, 15.8, 5.2, 5.0), (6.0, 3.8, 4.4, 6.6), (12.5, 11.5, 11.5, 12.5), (8.4, 16.6, 4.6, 12.0))


def hand_closed(c):
    return hand(c, (12.6, 15.2, 5.4, 5.2), (9.6, 8.6, 8.8, 9.8), (11.5, 11.0, 11.0, 11.5), (8.2, 15.6, 6.2, 12.8))


def settings(c):
    teeth = []
    for k in range(8):
        a = k * np.pi / 4
        s, co = np.sin(a), np.cos(a)
        # a tooth is a short bar pointing outwards, rotated into place
        along = (c.x - 12) * co + (c.y - 12) * s
        across = -(c.x - 12) * s + (c.y - 12) * co
        teeth.append(np.maximum(np.abs(along - 8.2) - 2.0, np.abs(across) - 1.7))
    wheel = union(circle(c, 12, 12, 7.4), *teeth)
    return cut(wheel, circle(c, 12, 12, 3.0))


def drop_zone(c):
    arrow = union(segment(c, 12, 2.5, 12, 13.0, 2.0), polygon(c, [(12, 16.2), (7.4, 11.2), (16.6, 11.2)]))
    tray = polyline(c, [(3.5, 14.5), (3.5, 20.5), (20.5, 20.5), (20.5, 14.5)], 2.0)
    return union(arrow, tray)


def compare(c):
    frame = outline(box(c, 12, 12, 8.8, 8.8, 2.0), 1.8)
    left = intersect(box(c, 12, 12, 8.8, 8.8, 2.0), half_plane(c, 1, 0, 12))
    divider = segment(c, 12, 1.6, 12, 22.4, 1.6)
    return union(frame, left, divider)


def view_mask(c):
    frame = outline(box(c, 12, 12, 8.8, 8.8, 2.0), 1.8)
    return union(frame, circle(c, 12, 12, 4.6))


def save_as(c):
    outer = [(3.5, 3.5), (16.8, 3.5), (20.5, 7.2), (20.5, 20.5), (3.5, 20.5)]
    inner = [(5.3, 5.3), (16.1, 5.3), (18.7, 7.9), (18.7, 18.7), (5.3, 18.7)]
    body = cut(polygon(c, outer), polygon(c, inner))
    shutter = box(c, 11.0, 7.6, 4.0, 2.3, 0.4)
    label = circle(c, 12, 14.2, 2.6)
    return union(body, shutter, label)


def close(c):
    return union(segment(c, 6, 6, 18, 18, 2.2), segment(c, 18, 6, 6, 18, 2.2))


def magnifier(c):
    return union(ring(c, 10, 10, 6.4, 2.0), segment(c, 14.8, 14.8, 20.5, 20.5, 2.8))


def zoom_in(c):
    return union(magnifier(c), segment(c, 7, 10, 13, 10, 1.8), segment(c, 10, 7, 10, 13, 1.8))


def zoom_out(c):
    return union(magnifier(c), segment(c, 7, 10, 13, 10, 1.8))


def start(c):
    return union(ring(c, 12, 12, 10.0, 1.4), polygon(c, [(9.4, 7.0), (17.4, 12.0), (9.4, 17.0)]))


def error(c):
    return cut(circle(c, 12, 12, 11), segment(c, 8, 8, 16, 16, 2.6), segment(c, 16, 8, 8, 16, 2.6))


def warning(c):
    return cut(circle(c, 12, 12, 11), segment(c, 12, 6.2, 12, 13.2, 2.8), circle(c, 12, 17.4, 1.7))


def success(c):
    return cut(circle(c, 12, 12, 11), polyline(c, [(6.8, 12.4), (10.4, 16.0), (17.4, 8.4)], 2.6))


# ---- Pixels and PNG files ----

def white_icon(shape, size):
    """RGBA bytes of a white icon."""
    c = Canvas(size)
    alpha = c.coverage(shape(c))
    rgba = np.empty((size, size, 4), dtype=np.float64)
    rgba[..., 0:3] = 1.0
    rgba[..., 3] = alpha
    return rgba


def outlined_icon(shape, size, outline_width=1.2):
    """A white icon with a black rim, readable on any photo."""
    c = Canvas(size)
    d = shape(c)
    outer = c.coverage(d - outline_width)
    inner = c.coverage(d)
    rgba = np.empty((size, size, 4), dtype=np.float64)
    white = np.divide(inner, outer, out=np.zeros_like(inner), where=outer > 0)
    rgba[..., 0:3] = white[..., None]
    rgba[..., 3] = outer
    return rgba


def window_icon(size):
    """The portrait in white on a rounded square of the accent blue."""
    c = Canvas(size)
    tile = c.coverage(box(c, 12, 12, 11.5, 11.5, 4.5))
    figure = c.coverage(intersect(union(circle(c, 12, 10.2, 4.6), cut(circle(c, 12, 25.5, 9.0),
                                                                         circle(c, 12, 10.2, 6.0))),
                                  box(c, 12, 12, 11.5, 11.5, 4.5)))
    rgba = np.empty((size, size, 4), dtype=np.float64)
    for i, level in enumerate(ACCENT_BLUE):
        rgba[..., i] = (level / 255.0) * (1 - figure) + figure
    rgba[..., 3] = tile
    return rgba


def png_bytes(rgba):
    """An 8-bit RGBA PNG of float pixels in 0..1 (rounded to the nearest level)."""
    height, width = rgba.shape[:2]
    levels = np.floor(np.clip(rgba, 0.0, 1.0) * 255.0 + 0.5).astype(np.uint8)
    raw = b"".join(b"\x00" + levels[row].tobytes() for row in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


ICONS = [
    (115, "pan_zoom", pan_zoom, 40), (116, "brush", brush, 40), (117, "eraser", eraser, 40),
    (118, "invert_mask", invert_mask, 40), (119, "delete", delete, 40), (121, "close_up", close_up, 40),
    (122, "half_length", half_length, 40), (123, "full_length", full_length, 40), (125, "automatic", automatic, 40),
    (141, "settings", settings, 40), (142, "drop_zone", drop_zone, 120), (143, "compare", compare, 40),
    (144, "view_mask", view_mask, 40), (145, "save_as", save_as, 40), (148, "close", close, 40),
    (149, "zoom_in", zoom_in, 40), (150, "zoom_out", zoom_out, 40), (151, "start", start, 120),
    (152, "error", error, 24), (153, "warning", warning, 24), (154, "success", success, 24),
]
CURSORS = [(130, "hand_open", hand_open, 48), (131, "hand_closed", hand_closed, 48)]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "icons")
    os.makedirs(folder, exist_ok=True)
    pictures = [(114, "window", window_icon(128))]
    pictures += [(i, name, white_icon(shape, size)) for i, name, shape, size in ICONS]
    pictures += [(i, name, outlined_icon(shape, size)) for i, name, shape, size in CURSORS]
    for resource, name, rgba in pictures:
        with open(os.path.join(folder, "%d_%s.png" % (resource, name)), "wb") as out:
            out.write(png_bytes(rgba))


if __name__ == "__main__":
    main()
