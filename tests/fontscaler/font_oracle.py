"""Prints what fonttools reads from a font, for the font scaler's oracle tests.

Usage: font_oracle.py <font file> <face index>
Lines: G <glyph count>, E <units per em>, M <code> <glyph> (the character map
the font scaler prefers), A <glyph> <advance> <lsb> (hmtx), V <glyph> <advance>
<tsb> (vmtx), K <left> <right> <value> (summed horizontal kern pairs),
N <name id> <UTF-16 units in hex>.
"""
import sys

from fontTools.ttLib import TTFont

PREFERENCE = [(3, 10), (0, 4), (3, 1), (0, 3), (0, 2), (0, 1), (0, 0), (3, 0)]


def main():
    font = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]), lazy=True)
    order = font.getGlyphOrder()
    ids = {name: i for i, name in enumerate(order)}
    out = [f"G {font['maxp'].numGlyphs}", f"E {font['head'].unitsPerEm}"]
    cmap = font['cmap']
    for platform, encoding in PREFERENCE:
        chosen = [t for t in cmap.tables if (t.platformID, t.platEncID) == (platform, encoding)]
        if chosen:
            for code, name in sorted(chosen[-1].cmap.items()):
                out.append(f"M {code} {ids[name]}")
            break
    for table, tag in (('hmtx', 'A'), ('vmtx', 'V')):
        if table in font:
            metrics = font[table].metrics
            for i, name in enumerate(order):
                advance, bearing = metrics[name]
                out.append(f"{tag} {i} {advance} {bearing}")
    if 'kern' in font:
        pairs = {}
        for sub in font['kern'].kernTables:
            if getattr(sub, 'format', None) != 0 or (sub.coverage & 7) != 1:
                continue
            for (left, right), value in sub.kernTable.items():
                key = (ids[left], ids[right])
                pairs[key] = pairs.get(key, 0) + value
        for (left, right), value in sorted(pairs.items()):
            out.append(f"K {left} {right} {value}")
    names = font['name']
    for name_id in range(1, 7):
        record = names.getName(name_id, 3, 1, 0x409) or names.getName(name_id, 3, 0, 0x409)
        if record is None:
            record = names.getName(name_id, 1, 0, 0)
        if record is not None:
            text = record.toUnicode().encode('utf-16-be')
            units = [text[i] << 8 | text[i + 1] for i in range(0, len(text), 2)]
            out.append(f"N {name_id} " + " ".join(f"{u:x}" for u in units))
    sys.stdout.write("\n".join(out) + "\n")


main()
