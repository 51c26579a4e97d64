"""The oracle text of FreeType glyph outlines shared by the font engine's
outline scripts (hinted_oracle.py, outline_oracle.py).

Per glyph: "glyph <index> <contours> <third>" and one line per contour:
"<points> x y tag ..." with coordinates in em units (pixels / ppem), tag 1 for
on-curve points and otherwise the point's tag bits under `tag_mask` (0 for
quadratic, 2 for cubic control points with mask 3).
"""


def outline_lines(face, first, count, flags, ppem, tag_mask, third=lambda glyph: 0):
    """Loads glyphs first .. first + count - 1 that the face has with `flags`
    (its character size already set to `ppem`) and answers their lines."""
    out = []
    for glyph in range(first, min(first + count, face.num_glyphs)):
        face.load_glyph(glyph, flags)
        outline = face.glyph.outline
        out.append("glyph %d %d %d" % (glyph, len(outline.contours), third(glyph)))
        start = 0
        for end in outline.contours:
            cells = []
            for i in range(start, end + 1):
                x, y = outline.points[i]
                tag = outline.tags[i] & tag_mask
                cells.append("%.9g %.9g %d" % (x / 64.0 / ppem, y / 64.0 / ppem, 1 if tag & 1 else tag))
            out.append("%d %s" % (end + 1 - start, " ".join(cells)))
            start = end + 1
    return out
