"""What fonttools reads from an sfnt, as an oracle for the text-engine font
files.

Usage: font_file_oracle.py SOURCE FACE OUT [groups]
Writes the font (face FACE of a collection, or the file itself when FACE is
-1) to OUT; with "groups", first adds a (3,10) format-12 subtable of 70000
one-character groups. Prints "upem", "bbox" (xMin yMax xMax yMin), "typo"
(ascender descender lineGap), "xheight" (OS/2 version and sxHeight),
"panose" (10 bytes), "advances" (numberOfHMetrics, then the advance of every
glyph id up to the glyph count + 2 as the file gives it) and "map" with
"code glyph" lines from the subtable the engine chooses: (3,10), (0,4),
(3,1), (0,3), (0,2), format 4 or 12 of language 0.
"""
import sys

from fontTools.ttLib import TTCollection, TTFont
from fontTools.ttLib.tables._c_m_a_p import cmap_classes

source, face, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
font = TTCollection(source).fonts[face] if face >= 0 else TTFont(source)
if len(sys.argv) > 4 and sys.argv[4] == "groups":
    order = font.getGlyphOrder()
    table = cmap_classes[12](12)
    table.platformID, table.platEncID, table.language = 3, 10, 0
    table.format, table.reserved, table.length = 12, 0, 0
    table.cmap = {0x10000 + 2 * i: order[1 + i % (len(order) - 1)] for i in range(70000)}
    font["cmap"].tables = [t for t in font["cmap"].tables if (t.platformID, t.platEncID) != (3, 10)]
    font["cmap"].tables.insert(0, table)
font.save(out)
font = TTFont(out)

head = font["head"]
print("upem", head.unitsPerEm)
print("bbox", head.xMin, head.yMax, head.xMax, head.yMin)
os2 = font["OS/2"]
print("typo", os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap)
print("xheight", os2.version, getattr(os2, "sxHeight", 0))
p = os2.panose
print("panose", p.bFamilyType, p.bSerifStyle, p.bWeight, p.bProportion, p.bContrast,
      p.bStrokeVariation, p.bArmStyle, p.bLetterForm, p.bMidline, p.bXHeight)
order = font.getGlyphOrder()
metrics = font["hmtx"].metrics
count = font["hhea"].numberOfHMetrics
last = metrics[order[count - 1]][0]
advances = [metrics[name][0] if i < count else last for i, name in enumerate(order)]
print("advances", count, " ".join(str(a) for a in advances + [last, last]))
chosen = None
for kind in ((3, 10), (0, 4), (3, 1), (0, 3), (0, 2)):
    for table in font["cmap"].tables:
        if (table.platformID, table.platEncID) == kind and table.format in (4, 12) \
                and table.language == 0:
            chosen = table
    if chosen is not None:
        break
ids = {name: i for i, name in enumerate(order)}
print("map", len(chosen.cmap))
for code, name in sorted(chosen.cmap.items()):
    print(code, ids[name])
