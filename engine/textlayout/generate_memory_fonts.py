#!/usr/bin/env python3
"""Generates memory_fonts.inc: the two fonts the library holds itself,
built with fontTools' fontBuilder (python3-fonttools).

- The zero-width font: TrueType, 1024 units per em, mapping U+0020,
  U+200B to U+200D, U+2060 and U+FEFF to empty glyphs of zero advance, so
  that these characters never fall to a face that draws them.
- The emphasis-mark font: OpenType with CFF outlines, 1000 units per em,
  with vertical metrics, drawing the marks of text-emphasis: bullet,
  triangles, circles (filled, open, double, fisheye), white bullet and the
  sesame dots, each centred on the em box. Marks are set at half the text's
  size, so all but the two bullets span at least 0.4 em to stay legible
  beside body text.

Run: /usr/bin/python3 engine/textlayout/generate_memory_fonts.py
"""
import io
import math
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen

ZERO_WIDTH = [0x0020, 0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF]


def zero_width_font():
    fb = FontBuilder(1024, isTTF=True)
    names = [".notdef"] + ["zw%04X" % c for c in ZERO_WIDTH]
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: "zw%04X" % c for c in ZERO_WIDTH})
    empty = TTGlyphPen(None).glyph()
    fb.setupGlyf({name: empty for name in names})
    fb.setupHorizontalMetrics({name: (0, 0) for name in names})
    fb.setupHorizontalHeader(ascent=819, descent=-205)
    fb.setupNameTable({"familyName": "ZeroWidth", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=819, sTypoDescender=-205, usWinAscent=819, usWinDescent=205,
                xAvgCharWidth=0)
    fb.setupPost()
    return fb


def circle(pen, cx, cy, r, clockwise=False):
    """A circle of four cubic arcs, counter-clockwise (filled) or clockwise
    (a hole)."""
    k = 0.5523 * r
    arcs = [((cx + r, cy + k), (cx + k, cy + r), (cx, cy + r)),
            ((cx - k, cy + r), (cx - r, cy + k), (cx - r, cy)),
            ((cx - r, cy - k), (cx - k, cy - r), (cx, cy - r)),
            ((cx + k, cy - r), (cx + r, cy - k), (cx + r, cy))]
    if clockwise:
        ends = [(cx + r, cy)] + [arc[2] for arc in arcs[:3]]
        arcs = [(c2, c1, start) for (c1, c2, _), start in zip(reversed(arcs), reversed(ends))]
    pen.moveTo((cx + r, cy))
    for c1, c2, end in arcs:
        pen.curveTo(c1, c2, end)
    pen.closePath()


def triangle(pen, cx, cy, r, clockwise=False):
    points = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
              for a in (90, 210, 330)]
    if clockwise:
        points.reverse()
    pen.moveTo(points[0])
    pen.lineTo(points[1])
    pen.lineTo(points[2])
    pen.closePath()


# The outline of the sesame dot: a comma-like stroke from a thin tail at the
# upper left to a round head at the lower right, as the mark is drawn in CJK
# typesetting, about half an em tall so that it reads at the half size marks
# are set in. Cubic segments from the tail round the head and back.
SESAME_START = (300, 680)
SESAME = [((460, 640), (730, 430), (730, 260)),
          ((730, 160), (660, 100), (590, 100)),
          ((500, 100), (450, 170), (465, 250)),
          ((480, 380), (420, 540), (300, 680))]


def sesame(pen, filled):
    def draw(points, start):
        pen.moveTo(start)
        for c1, c2, end in points:
            pen.curveTo(c1, c2, end)
        pen.closePath()

    draw(SESAME, SESAME_START)
    if not filled:
        # The hole: the outline shrunk towards the head's middle, drawn the
        # other way round.
        cx, cy, k = 590, 250, 0.55

        def inner(p):
            return (cx + (p[0] - cx) * k, cy + (p[1] - cy) * k)

        ends = [SESAME_START] + [segment[2] for segment in SESAME[:-1]]
        back = [(inner(c2), inner(c1), inner(start)) for (c1, c2, _), start in zip(reversed(SESAME), reversed(ends))]
        draw(back, inner(SESAME_START))


MARKS = {
    0x2022: lambda p: circle(p, 500, 380, 120),                                 # bullet
    0x25B2: lambda p: triangle(p, 500, 318, 250),                               # black up-pointing triangle
    0x25B3: lambda p: (triangle(p, 500, 318, 250), triangle(p, 500, 318, 150, True)),
    0x25C9: lambda p: (circle(p, 500, 380, 200), circle(p, 500, 380, 145, True),
                       circle(p, 500, 380, 85)),                                # fisheye
    0x25CB: lambda p: (circle(p, 500, 380, 200), circle(p, 500, 380, 145, True)),
    0x25CE: lambda p: (circle(p, 500, 380, 200), circle(p, 500, 380, 155, True),
                       circle(p, 500, 380, 110), circle(p, 500, 380, 60, True)),  # bullseye
    0x25CF: lambda p: circle(p, 500, 380, 200),                                 # black circle
    0x25E6: lambda p: (circle(p, 500, 380, 120), circle(p, 500, 380, 70, True)),  # white bullet
    0xFE45: lambda p: sesame(p, True),
    0xFE46: lambda p: sesame(p, False),
}


def emphasis_font():
    fb = FontBuilder(1000, isTTF=False)
    names = [".notdef"] + ["uni%04X" % c for c in MARKS]
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: "uni%04X" % c for c in MARKS})
    charstrings = {".notdef": T2CharStringPen(1000, None).getCharString()}
    for code, draw in MARKS.items():
        pen = T2CharStringPen(1000, None)
        draw(pen)
        charstrings["uni%04X" % code] = pen.getCharString()
    fb.setupCFF("EmphasisMarks", {"FullName": "EmphasisMarks"}, charstrings, {})
    fb.setupHorizontalMetrics({name: (1000, 0) for name in names})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupVerticalMetrics({name: (1000, 0) for name in names})
    fb.setupVerticalHeader(ascent=500, descent=-500)
    fb.setupNameTable({"familyName": "EmphasisMarks", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120)
    fb.setupPost()
    return fb


# The fonts' creation time, fixed so that the output depends on the outlines
# alone.
STAMP = 3880450179


def as_array(name, fb):
    fb.updateHead(created=STAMP, modified=STAMP)
    out = io.BytesIO()
    fb.save(out)
    data = out.getvalue()
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    return "constexpr uint8_t %s[%d] = {\n%s\n};\n" % (name, len(data), "\n".join(lines))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    text = ("// Generated by generate_memory_fonts.py; do not edit.\n"
            "// The fonts the library holds itself (see memory_fonts.h).\n\n"
            + as_array("kZeroWidthFont", zero_width_font()) + "\n"
            + as_array("kEmphasisFont", emphasis_font()))
    with open(os.path.join(here, "memory_fonts.inc"), "w") as out:
        out.write(text)


main()
