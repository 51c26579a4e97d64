"""Prints glyph outlines and advances of a CFF-flavoured font from fonttools and
FreeType coverage bitmaps, for the font scaler's oracle tests.

Usage: cff_oracle.py outlines <font> <face> <glyph>...
  per glyph: G <glyph> <advance>, then M x y / L x y / C x1 y1 x2 y2 x3 y3 / Z
  (font units; lines to the current point dropped).
Usage: cff_oracle.py coverage <font> <face> <ppem> <glyph>...
  per glyph: B <glyph> <left> <top> <width> <rows>, then one row of hex bytes per line
  (FreeType, unhinted, smooth rendering).
"""
import sys


def outlines(path, face, glyphs):
    from fontTools.ttLib import TTFont
    from fontTools.pens.recordingPen import RecordingPen
    font = TTFont(path, fontNumber=face, lazy=True)
    order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    hmtx = font['hmtx'].metrics
    out = []
    for gid in glyphs:
        name = order[gid]
        pen = RecordingPen()
        glyph_set[name].draw(pen)
        out.append(f"G {gid} {hmtx[name][0]}")
        current = None
        for op, args in pen.value:
            if op == 'moveTo':
                current = args[0]
                out.append("M %r %r" % current)
            elif op == 'lineTo':
                if args[0] == current:
                    continue
                current = args[0]
                out.append("L %r %r" % current)
            elif op == 'curveTo':
                current = args[2]
                out.append("C " + " ".join("%r %r" % p for p in args))
            elif op in ('closePath', 'endPath'):
                out.append("Z")
    print("\n".join(out))


def coverage(path, face, ppem, glyphs):
    import freetype
    ft = freetype.Face(path, index=face)
    ft.set_char_size(ppem * 64, ppem * 64, 72, 72)
    out = []
    for gid in glyphs:
        ft.load_glyph(gid, freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP | freetype.FT_LOAD_RENDER)
        bitmap = ft.glyph.bitmap
        out.append(f"B {gid} {ft.glyph.bitmap_left} {ft.glyph.bitmap_top} {bitmap.width} {bitmap.rows}")
        data = bitmap.buffer
        for r in range(bitmap.rows):
            row = data[r * bitmap.pitch: r * bitmap.pitch + bitmap.width]
            out.append("".join("%02x" % v for v in row) or "-")
    print("\n".join(out))


if __name__ == '__main__':
    mode, path, face = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if mode == 'outlines':
        outlines(path, face, [int(g) for g in sys.argv[4:]])
    else:
        coverage(path, face, int(sys.argv[4]), [int(g) for g in sys.argv[5:]])
