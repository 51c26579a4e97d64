#!/usr/bin/python3
"""Writes the fixtures of the tests of cached results after edits and
passwords into tests/data/render/ (Debian's python3-fonttools and qpdf):

- box-left.ttf, box-right.ttf: TrueType fonts of one glyph "A" (U+0041),
  1000 units wide, that fills 0-500 (left) or 500-1000 (right) in x and
  0-700 in y of a 1000-unit em.
- encrypted-box-font.pdf: one 40 x 40 page that shows "A" at 40 points from
  (0, 5) in box-left.ttf (embedded as FontFile2, with a ToUnicode map that
  reads the code as "X"), encrypted by qpdf with AES-128, user password
  "user" and owner password "owner".
"""
import io
import os
import subprocess
import tempfile

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def box_font(x0, x1):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "A"])
    fb.setupCharacterMap({0x41: "A"})
    pen = TTGlyphPen(None)
    pen.moveTo((x0, 0)); pen.lineTo((x0, 700)); pen.lineTo((x1, 700)); pen.lineTo((x1, 0)); pen.closePath()
    fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "A": pen.glyph()})
    fb.setupHorizontalMetrics({".notdef": (1000, 0), "A": (1000, x0)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "BoxFixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    out = io.BytesIO()
    fb.save(out)
    return out.getvalue()


def stream(head, data):
    return b"<< " + head + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def plain_pdf(program):
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Box def "
            b"1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <0058> endbfchar "
            b"endcmap CMapName currentdict /CMap defineresource pop end end")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 40] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        stream(b"", b"BT /F1 40 Tf 0 5 Td (A) Tj ET"),
        b"<< /Type /Font /Subtype /TrueType /BaseFont /BoxFixture /FirstChar 65 /LastChar 65 /Widths [1000] "
        b"/Encoding /WinAnsiEncoding /FontDescriptor 6 0 R /ToUnicode 8 0 R >>",
        b"<< /Type /FontDescriptor /FontName /BoxFixture /Flags 32 /FontBBox [0 0 1000 700] /ItalicAngle 0 "
        b"/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
        stream(b"/Length1 %d" % len(program), program),
        stream(b"", cmap),
    ]
    out = b"%PDF-1.5\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    start = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <00>] >>\n" % (
        len(objects) + 1)
    return out + b"startxref\n%d\n%%%%EOF\n" % start


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "..", "data", "render")
    left = box_font(0, 500)
    for name, data in (("box-left.ttf", left), ("box-right.ttf", box_font(500, 1000))):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    with tempfile.TemporaryDirectory() as folder:
        plain = os.path.join(folder, "plain.pdf")
        with open(plain, "wb") as f:
            f.write(plain_pdf(left))
        subprocess.run(["qpdf", "--static-id", "--encrypt", "user", "owner", "128", "--use-aes=y", "--",
                        plain, os.path.join(out, "encrypted-box-font.pdf")], check=True)
