"""The page's picture as the program defines it, for the web tests and the browser benchmark: the
canvas's size, the pause the pointer at each of its pixels sets, computed as the program computes
it, and the rows that tell its frames apart."""

import struct

CANVAS_WIDTH = 1018
CANVAS_HEIGHT = 736

# Rows of the picture that together tell every frame from every other; reading only these keeps
# a watch from slowing the page it watches.
WATCH_ROWS = (180, 220, 260, 300, 340, 380)

# The pointer's scale over the picture area (1018 x 768 pixels), and one count of a pause.
AREA_WIDTH, AREA_HEIGHT = 1018, 768
SCALE_WIDTH, SCALE_HEIGHT = 14.882802, 29.84375
COUNT_MS = 0.005


def f32(value):
    return struct.unpack('f', struct.pack('f', value))[0]


def pause_counts(px, py):
    """k for a pointer at picture pixel (px, py) in speed mode, as the program computes it."""
    x = f32(px * f32(SCALE_WIDTH) / AREA_WIDTH)
    y = f32(py * f32(SCALE_HEIGHT) / AREA_HEIGHT)
    return f32(x * 30.0 * y)


def pause_ms(k):
    return (int(k) + 1) * COUNT_MS if k >= 0 else 0.0


def pointer_for(k, rows=CANVAS_HEIGHT):
    """A picture pixel whose k has the integer part `k`, nearest the top first, within the first
    `rows` rows (more than the canvas has for a pointer dragged below it)."""
    if k == 0:
        return 0, 0
    for py in range(1, rows):
        px = round(k / pause_counts(1, py))
        for candidate in (px - 1, px, px + 1):
            if 0 < candidate < CANVAS_WIDTH and int(pause_counts(candidate, py)) == k:
                return candidate, py
    raise ValueError(f'no place on the picture gives k = {k}')
