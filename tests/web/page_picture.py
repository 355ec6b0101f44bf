"""The page's picture as the program defines it, for the web tests and the browser benchmark: the
canvas's size, the pause the pointer at each of its pixels sets, asked of the program's own pace
rule, and the rows that tell its frames apart."""

import atexit
import functools
import os
import pathlib
import shlex
import subprocess
import tempfile

CANVAS_WIDTH = 1018
CANVAS_HEIGHT = 736

# Rows of the picture that together tell every frame from every other; reading only these keeps
# a watch from slowing the page it watches.
WATCH_ROWS = (180, 220, 260, 300, 340, 380)

ROOT = pathlib.Path(__file__).resolve().parents[2]
# pause_rule.cpp and the program's sources it asks: its input handler, pacing rule and picture
# area, compiled for this machine.
PAUSE_RULE_SOURCES = ('tests/web/pause_rule.cpp', 'src/core/pause.cpp', 'src/input/pointer.cpp',
                      'src/ui/picture_area.cpp')


@functools.cache
def _pause_rule():
    """The pace rule's program, compiled on first use and running until this process ends."""
    folder = tempfile.TemporaryDirectory(prefix='morvane-pause-rule-')
    program = os.path.join(folder.name, 'pause_rule')
    sources = [str(ROOT / source) for source in PAUSE_RULE_SOURCES]
    subprocess.run([*shlex.split(os.environ.get('CXX', 'c++')), '-std=c++20', '-O2', '-Wall',
                    '-Wextra', '-Werror', f'-I{ROOT / "src"}', *sources, '-o', program],
                   check=True)
    process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               text=True, bufsize=1)

    def end():
        process.stdin.close()
        process.wait()
        folder.cleanup()
    atexit.register(end)
    return process


def _ask(question):
    process = _pause_rule()
    process.stdin.write(question + '\n')
    answer = process.stdout.readline().split()
    if not answer:
        raise RuntimeError(f'the pace rule did not answer "{question}"')
    return answer


@functools.cache
def pause_counts(px, py):
    """k for a pointer at (px, py) in picture pixels, fractions kept, in speed mode, as the
    program computes it."""
    return float(_ask(f'at {float(px)!r} {float(py)!r}')[0])


@functools.cache
def pause_ms(k):
    """The pause k gives, as the program's pacing rule sets it (ms)."""
    return int(_ask(f'pause {k!r}')[0]) / 1000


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
