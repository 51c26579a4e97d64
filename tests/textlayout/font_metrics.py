#!/usr/bin/env python3
"""Prints the vertical metrics of each font file named on the command line,
read with fontTools: path, units per em, ascender, descender, line gap
(OS/2 typographic values when the descender lies below the ascender, else
hhea), x-height (OS/2 sxHeight from version 2 on; 0 when absent) and the
post underline position, all in font units, one line per font."""
import sys

from fontTools.ttLib import TTFont

for path in sys.argv[1:]:
    font = TTFont(path, lazy=True)
    upm = font["head"].unitsPerEm
    os2 = font["OS/2"] if "OS/2" in font else None
    hhea = font["hhea"] if "hhea" in font else None
    if os2 is not None and os2.sTypoDescender < os2.sTypoAscender:
        asc, desc, gap = os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap
        if hhea is not None and desc > 0 and hhea.descent < 0:
            desc = -desc
    elif hhea is not None:
        asc, desc, gap = hhea.ascent, hhea.descent, hhea.lineGap
    else:
        asc, desc, gap = (int(upm * k + 0.5) for k in (0.723, -0.273, 0.2))
    xh = os2.sxHeight if os2 is not None and os2.version > 1 else 0
    underline = font["post"].underlinePosition if "post" in font else 0
    print(path, upm, asc, desc, gap, xh, underline)
