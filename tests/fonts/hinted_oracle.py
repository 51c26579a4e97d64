"""Hinted TrueType glyph outlines read by FreeType, as an oracle for the font
engine's bytecode interpreter.

Usage: hinted_oracle.py FONT PPEM FIRST COUNT VERSION
Loads glyphs FIRST .. FIRST + COUNT - 1 hinted by the font's own instructions
(never by an automatic hinter) at PPEM pixels per em with the TrueType
interpreter VERSION (35: classic, 40: subpixel compatibility) and prints,
per glyph, "glyph <index> <contours> 0" and one line per contour:
"<points> x y tag ..." with coordinates in em units (pixels / PPEM) and tag 1
for on-curve points, 0 for quadratic control points.
"""
import os
import sys

path, ppem, first, count, version = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
os.environ["FREETYPE_PROPERTIES"] = "truetype:interpreter-version=" + version

import freetype  # noqa: E402  (reads FREETYPE_PROPERTIES when it loads)

from freetype_outlines import outline_lines  # noqa: E402

face = freetype.Face(path)
face.set_char_size(ppem * 64, ppem * 64, 72, 72)
flags = freetype.FT_LOAD_NO_BITMAP | freetype.FT_LOAD_NO_AUTOHINT
print("\n".join(outline_lines(face, first, count, flags, ppem, 1)))
