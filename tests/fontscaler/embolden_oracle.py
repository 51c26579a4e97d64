# Emboldened outlines from FreeType: each glyph loaded unhinted at a pixel
# size, then FT_Outline_EmboldenXY with the given strengths (26.6 pixels).
# One line per glyph: glyph contours end... points x y onCurve ... (26.6).
# Arguments: font path, pixels per em, x strength, y strength, glyphs...
import ctypes
import sys

import freetype
import freetype.raw

path, ppem, xstr, ystr = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
face = freetype.Face(path)
face.set_pixel_sizes(0, ppem)
out = []
for g in (int(a) for a in sys.argv[5:]):
    face.load_glyph(g, freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP)
    outline = face.glyph.outline
    if freetype.raw.FT_Outline_EmboldenXY(ctypes.byref(outline._FT_Outline), xstr, ystr) != 0:
        sys.exit(1)
    words = [str(g), str(len(outline.contours))] + [str(c) for c in outline.contours]
    for (x, y), t in zip(outline.points, outline.tags):
        words += [str(x), str(y), str(t & 1)]
    out.append(" ".join(words))
sys.stdout.write("\n".join(out) + "\n")
