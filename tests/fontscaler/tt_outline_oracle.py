# Glyph outlines of a TrueType font from FreeType, one line per glyph:
#   glyph composite advance26.6 contours end... points x y onCurve ...
# Arguments: font path, pixels per em, glyph stride, "hinted" or "unhinted".
# Hinted outlines use the version 35 bytecode interpreter (set through
# FREETYPE_PROPERTIES before the library starts).
import os
import sys

if sys.argv[4] == "hinted":
    os.environ["FREETYPE_PROPERTIES"] = "truetype:interpreter-version=35"
import freetype  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402

path, ppem, stride, mode = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
face = freetype.Face(path)
face.set_pixel_sizes(0, ppem)
flags = freetype.FT_LOAD_NO_BITMAP
if mode == "unhinted":
    flags |= freetype.FT_LOAD_NO_HINTING
else:
    flags |= freetype.FT_LOAD_TARGET_MONO | freetype.FT_LOAD_NO_AUTOHINT
glyf = TTFont(path)["glyf"]
order = glyf.glyphOrder
out = []
for g in range(0, face.num_glyphs, stride):
    try:
        face.load_glyph(g, flags)
    except freetype.FT_Exception:
        out.append("%d error" % g)
        continue
    o = face.glyph.outline
    composite = 1 if glyf[order[g]].isComposite() else 0
    words = [str(g), str(composite), str(face.glyph.advance.x), str(len(o.contours))]
    words += [str(c) for c in o.contours]
    words.append(str(len(o.points)))
    for (x, y), t in zip(o.points, o.tags):
        words += [str(x), str(y), str(t & 1)]
    out.append(" ".join(words))
sys.stdout.write("\n".join(out) + "\n")
