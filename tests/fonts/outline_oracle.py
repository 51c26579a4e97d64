"""Glyph outlines read by FreeType, as an oracle for the font engine tests.

Usage: outline_oracle.py FONT FACE FIRST COUNT [exact]
Loads glyphs FIRST .. FIRST + COUNT - 1 unhinted at 4096 pixels per em and
prints, per glyph, "glyph <index> <contours> <snapped>" (snapped counts the
levels of a TrueType composite whose component offsets are rounded to the
pixel grid, which FreeType does only when hinting) and one line per contour:
"<points> x y tag ..." with coordinates in em units and tag 1 for on-curve
points, 2 for cubic and 0 for quadratic control points. With "exact", the
charstrings of an OpenType CFF font are evaluated by fonttools instead, in
exact arithmetic (FreeType rounds fractional charstring operands).
"""
import sys

import freetype

from freetype_outlines import outline_lines

path, face_index, first, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])


def exact_outlines():
    from fontTools.pens.recordingPen import RecordingPen
    from fontTools.ttLib import TTFont

    font = TTFont(path)
    order = font.getGlyphOrder()
    scale = font["CFF "].cff.topDictIndex[0].FontMatrix[0]
    glyphs = font.getGlyphSet()
    out = []
    for glyph in range(first, min(first + count, len(order))):
        pen = RecordingPen()
        glyphs[order[glyph]].draw(pen)
        contours, current = [], []
        for op, points in pen.value:
            if op == "moveTo":
                current = [(points[0], 1)]
            elif op == "lineTo":
                current.append((points[0], 1))
            elif op == "curveTo":
                current += [(points[0], 2), (points[1], 2), (points[2], 1)]
            elif op in ("closePath", "endPath"):
                if len(current) > 1 and current[-1][0] == current[0][0]:
                    current.pop()
                contours.append(current)
                current = []
        out.append("glyph %d %d 0" % (glyph, len(contours)))
        for c in contours:
            out.append("%d %s" % (len(c), " ".join("%.9g %.9g %d" % (x * scale, y * scale, t) for (x, y), t in c)))
    print("\n".join(out))


if len(sys.argv) > 5 and sys.argv[5] == "exact":
    exact_outlines()
    sys.exit(0)
face = freetype.Face(path, face_index)
snapped = {}
try:
    from fontTools.ttLib import TTFont

    tt = TTFont(path, fontNumber=face_index, lazy=True)
    if "glyf" in tt:
        order = tt.getGlyphOrder()
        glyf = tt["glyf"]

        def levels(name, depth=0):
            g = glyf[name]
            if depth > 8 or not g.isComposite():
                return 0
            return max((c.flags & 4 != 0) + levels(c.glyphName, depth + 1) for c in g.components)

        for index in range(first, min(first + count, len(order))):
            snapped[index] = levels(order[index])
except Exception:
    pass
PPEM = 4096
face.set_char_size(PPEM * 64, PPEM * 64, 72, 72)
flags = freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP
print("\n".join(outline_lines(face, first, count, flags, PPEM, 3, lambda glyph: snapped.get(glyph, 0))))
