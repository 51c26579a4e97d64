#!/usr/bin/env python3
"""Generates memory_fonts.inc: the two fonts the library holds itself,
built with fontTools' fontBuilder (python3-fonttools).

- The zero-width font: TrueType, 1024 units per em, mapping U+0020,
  U+200B to U+200D, U+2060 and U+FEFF to empty glyphs of zero advance, so
  that these characters never fall to a face that draws them.
- The emphasis-mark font: OpenType with CFF outlines, 1000 units per em,
  with vertical metrics, drawing the marks of text-emphasis: bullet,
  triangles, circles (filled, open, double, fisheye), white bullet and the
  sesame dots.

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


def sesame(pen, filled):
    # A tear-drop dot leaning to the right, as in CJK typesetting.
    pen.moveTo((500, 650))
    pen.curveTo((600, 560), (620, 400), (500, 330))
    pen.curveTo((420, 380), (420, 560), (500, 650))
    pen.closePath()
    if not filled:
        pen.moveTo((500, 580))
        pen.curveTo((470, 520), (470, 430), (500, 390))
        pen.curveTo((560, 440), (550, 520), (500, 580))
        pen.closePath()


MARKS = {
    0x2022: lambda p: circle(p, 500, 380, 120),                                 # bullet
    0x25B2: lambda p: triangle(p, 500, 380, 170),                               # black up-pointing triangle
    0x25B3: lambda p: (triangle(p, 500, 380, 170), triangle(p, 500, 380, 100, True)),
    0x25C9: lambda p: (circle(p, 500, 380, 170), circle(p, 500, 380, 120, True),
                       circle(p, 500, 380, 70)),                                # fisheye
    0x25CB: lambda p: (circle(p, 500, 380, 170), circle(p, 500, 380, 120, True)),
    0x25CE: lambda p: (circle(p, 500, 380, 170), circle(p, 500, 380, 130, True),
                       circle(p, 500, 380, 90), circle(p, 500, 380, 50, True)),  # bullseye
    0x25CF: lambda p: circle(p, 500, 380, 170),                                 # black circle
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


def as_array(name, fb):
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
