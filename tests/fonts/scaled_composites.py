"""Makes a small hinted TrueType font whose composite glyphs place hinted
glyphs under scaling and rotating component transforms, as a fixture for the
font engine's hinting of such components.

Usage: scaled_composites.py SOURCE OUT
SOURCE is a hinted TrueType font with glyphs 'o', 'H', 'n' and 'e' (DejaVu
Sans, Liberation Sans); it is cut down to those glyphs (its programs, control values and
instructions kept) and these composites are appended, in this order:
  half     'o' scaled by 0.5 (one scale), offset (100, 200)
  xyscale  'H' scaled by 0.75 in x and 0.5 in y
  matrix   'n' under the 2x2 matrix [0.5 0; 0 0.75] (written as a matrix)
  rotated  'H' turned by 90 degrees
  mixed    'e' unscaled beside 'o' scaled by 0.5 at (1300, 0)
Prints the index of the first composite.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent
from fontTools.ttLib.tables import ttProgram

source, out = sys.argv[1], sys.argv[2]
font = TTFont(source)
options = subset.Options()
options.hinting = True
options.notdef_outline = True
options.glyph_names = True
options.drop_tables += ["GSUB", "GPOS", "GDEF", "kern"]
subsetter = subset.Subsetter(options)
subsetter.populate(glyphs=["o", "H", "n", "e"])
subsetter.subset(font)

glyf = font["glyf"]
hmtx = font["hmtx"]


def component(name, x, y, transform=None):
    c = GlyphComponent()
    c.glyphName = name
    c.x, c.y = x, y
    c.flags = 0x4  # ROUND_XY_TO_GRID
    if transform is not None:
        c.transform = transform
    return c


composites = [
    ("half", [component("o", 100, 200, [[0.5, 0], [0, 0.5]])], 700),
    ("xyscale", [component("H", 50, 0, [[0.75, 0], [0, 0.5]])], 1000),
    ("matrix", [component("n", 0, 100, [[0.5, 0], [0, 0.75]])], 700),
    ("rotated", [component("H", 1400, 0, [[0, 1], [-1, 0]])], 1500),
    ("mixed", [component("e", 0, 0), component("o", 1300, 0, [[0.5, 0], [0, 0.5]])], 2000),
]
order = font.getGlyphOrder()
first = len(order)
for name, parts, advance in composites:
    g = Glyph()
    g.numberOfContours = -1
    g.components = parts
    g.program = ttProgram.Program()
    g.program.fromBytecode(b"")
    glyf.glyphs[name] = g
    order.append(name)
    hmtx.metrics[name] = (advance, 0)
font.setGlyphOrder(order)
glyf.glyphOrder = order
# A 2x2 written as a matrix even where a pair of scales would do.
glyf["matrix"].components[0].flags |= 0x80
for name, _, _ in composites:
    glyf[name].recalcBounds(glyf)
    lsb = glyf[name].xMin
    hmtx.metrics[name] = (hmtx.metrics[name][0], lsb)
font["maxp"].numGlyphs = len(order)
font.save(out)
print(first)
