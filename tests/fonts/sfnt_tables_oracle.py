"""sfnt tables read by fonttools, as an oracle for the font engine tests.

Usage: sfnt_tables_oracle.py FONT
Prints "names" and the glyph names in glyph order, one a line, then "codes"
and 256 lines: the glyph of each WinAnsiEncoding code through the (3,1)
'cmap' subtable (0 when it maps nothing).
"""
import sys

from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
order = font.getGlyphOrder()
print("names")
for name in order:
    print(name)
print("codes")
table = font["cmap"].getcmap(3, 1).cmap
ids = {name: i for i, name in enumerate(order)}
for code in range(256):
    if code < 32:
        u = 0
    elif code < 127:
        u = code
    elif code in (127, 129, 141, 143, 144, 157):
        u = 0x2022
    elif code < 160:
        u = ord(bytes([code]).decode("cp1252"))
    elif code == 160:
        u = 0x20
    elif code == 173:
        u = 0x2D
    else:
        u = code
    print(ids.get(table.get(u), 0))
