"""Checks a vector picture, rasterised by another program, against the
picture the drawing made: every coloured pixel of the drawing lies within
one pixel of a stroke of its colour in the vector picture, and every
stroke pixel of the vector picture within one pixel of a drawn pixel of
its colour.

    compare_vector.py [--at-pixel] [--allow=N] DRAWN.ppm VECTOR.(png|ppm)

--at-pixel asks more of the one-pixel mesh lines, for their dashes: every
mesh pixel away from other colours lies under a mesh stroke at that very
pixel, so that a dash pattern shifted by one step fails.  --allow=N lets
up to N pixels part in the one-pixel comparison (the hidden-line views
decide a pen line's visibility pixel by pixel in the raster, step by step
in the vector, so where the outline or a border turns hidden they may
differ by a pixel more); the --at-pixel check allows none.

A rasteriser blends a stroke with what lies under it where it covers a
pixel in part; a pixel counts as a stroke of colour c where it is a blend
of c over white or over a colour drawn before it, with at least
MIN_COVER of c, or a blend of white, c and one other colour where two
strokes meet, with at least MIN_COVER of c.  Where a later colour covers an earlier one in the
drawing (the borders are drawn over the mesh, in their order), a stroke
of the earlier colour may show in the vector picture beside a pixel that
the drawing gave the later one.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pictures  # noqa: E402

MIN_COVER = 0.3
PURE_COVER = 0.6
WHITE = (255, 255, 255)
# The drawing's colours in the order it draws them: the mesh (its hidden
# stretches in a lighter tone, drawn with it), the borders, then the outline
# of the hidden-line views.
ORDER = [(228, 128, 128), (200, 0, 0), (255, 0, 0), (0, 128, 0), (96, 0, 64), (160, 160, 0), (0, 0, 0)]
MESH = [(200, 0, 0), (228, 128, 128)]






def rgb(picture):
    w, h, data = picture
    return w, h, [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def cover_over(pixel, colour, ground):
    """How much of `colour` over `ground` the pixel holds, or 0 if it is no such blend."""
    d = [c - g for c, g in zip(colour, ground)]
    norm = sum(v * v for v in d)
    if norm == 0:
        return 0
    p = [v - g for v, g in zip(pixel, ground)]
    a = sum(x * y for x, y in zip(p, d)) / norm
    residual = sum((x - a * y) ** 2 for x, y in zip(p, d)) ** 0.5
    return a if residual < 24 else 0


def cover_with(pixel, colour, other):
    """How much of `colour` the pixel holds as a blend of white, `colour`
    and `other` (two strokes meeting at an edge), or 0 if it is no such blend."""
    u = [c - 255 for c in colour]
    v = [o - 255 for o in other]
    p = [x - 255 for x in pixel]
    uu = sum(x * x for x in u)
    vv = sum(x * x for x in v)
    uv = sum(x * y for x, y in zip(u, v))
    det = uu * vv - uv * uv
    if det == 0:
        return 0
    pu = sum(x * y for x, y in zip(p, u))
    pv = sum(x * y for x, y in zip(p, v))
    a = (pu * vv - pv * uv) / det
    b = (pv * uu - pu * uv) / det
    if a < 0 or b < 0 or a + b > 1.05:
        return 0
    residual = sum((x - a * y - b * z) ** 2 for x, y, z in zip(p, u, v)) ** 0.5
    return a if residual < 24 else 0


def cover(pixel, colour, colours):
    """A stroke lies over white or over what was drawn before it."""
    earlier = [o for o in colours if o in ORDER and colour in ORDER and ORDER.index(o) < ORDER.index(colour)]
    return max(cover_over(pixel, colour, g) for g in [WHITE] + earlier)


def main():
    options = [a for a in sys.argv[1:] if a.startswith("--")]
    files = [a for a in sys.argv[1:] if not a.startswith("--")]
    allow = max([int(a.split("=", 1)[1]) for a in options if a.startswith("--allow=")] + [0])
    w, h, drawn = rgb(pictures.read_ppm(files[0]))
    path = files[1]
    vw, vh, vector = rgb(pictures.read_png(path) if path.endswith(".png") else pictures.read_ppm(path))
    if (vw, vh) != (w, h):
        print("FAIL: the vector picture is %d x %d, not %d x %d" % (vw, vh, w, h))
        return 1
    colours = sorted(set(drawn) - {WHITE})
    strokes = {c: set() for c in colours}
    pure = {c: set() for c in colours}
    # A pixel's reading depends on its value alone, and a rasterised line
    # drawing holds few distinct values: each is classified once.
    readings = {}

    def reading(px):
        pure_of, stroke_of = [], []
        for c in colours:
            a = cover(px, c, colours)
            if a >= PURE_COVER:
                pure_of.append(c)
            if a < MIN_COVER:
                a = max(cover_with(px, c, o) for o in colours if o != c)
            if a >= MIN_COVER:
                stroke_of.append(c)
        return pure_of, stroke_of

    for i, px in enumerate(vector):
        if px == WHITE:
            continue
        if px not in readings:
            readings[px] = reading(px)
        pure_of, stroke_of = readings[px]
        for c in pure_of:
            pure[c].add(i)
        for c in stroke_of:
            strokes[c].add(i)

    def near(i, pixels):
        x, y = i % w, i // w
        return any(0 <= x + dx < w and 0 <= y + dy < h and (y + dy) * w + x + dx in pixels
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1))

    drawn_at = {c: {i for i, px in enumerate(drawn) if px == c} for c in colours}
    # A colour the drawing covers with a later one may show in neither
    # picture there: only its visible pixels are asked for.
    missing = [(i, c) for c in colours for i in drawn_at[c] if not near(i, strokes[c])]
    def later(c):
        return [o for o in colours if o in ORDER and c in ORDER and ORDER.index(o) > ORDER.index(c)]

    def drawn_near(i, c):
        return near(i, drawn_at[c]) or any(near(i, drawn_at[o]) for o in later(c))

    stray = [(i, c) for c in colours for i in pure[c] if not drawn_near(i, c)]
    print("%d drawn pixels in %d colours; %d without a stroke near them, %d stroke pixels without a drawn one"
          % (sum(len(v) for v in drawn_at.values()), len(colours), len(missing), len(stray)))
    faults = missing + stray
    allowed = len(faults) <= allow
    uncovered = []
    if "--at-pixel" in options:
        # Dashes: a stroke within one pixel would let a dash pattern shifted
        # by a step pass; here each drawn pixel must be under a stroke of
        # its colour itself.  Where colours meet the blends are not told
        # apart: only pixels whose neighbours are all of their colour or
        # white are asked.  The pens' lines are three and two pixels wide,
        # and rasterisers thin their edges differently: the one-pixel
        # mesh is asked.
        def alone(i, c):
            x, y = i % w, i // w
            return all(drawn[(y + dy) * w + x + dx] in (c, WHITE)
                       for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                       if 0 <= x + dx < w and 0 <= y + dy < h)
        asked = [(i, mesh) for mesh in MESH for i in drawn_at.get(mesh, ()) if alone(i, mesh)]
        uncovered = [(i, mesh) for i, mesh in asked if i not in strokes[mesh]]
        print("%d mesh pixels away from other colours; %d without a mesh stroke over them"
              % (len(asked), len(uncovered)))
    if faults and allowed:
        print("  %d allowed (--allow=%d)" % (len(faults), allow))
    for i, c in (faults + uncovered)[:10]:
        print("  at %d, %d: colour %s" % (i % w, i // w, c))
    return 0 if allowed and not uncovered else 1


if __name__ == "__main__":
    sys.exit(main())
