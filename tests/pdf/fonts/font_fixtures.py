"""Writes small PDF files of the font kinds the tests compare with pdffonts
into a folder, and prints the glyph each shown code must select:

    font_fixtures.py DEST   -> "<file> <font object> <code> <glyph>" lines

The programs are subsets of DejaVu Sans (Bitstream Vera licence) and Nimbus
Sans (URW, AGPL with font exception) made with fontTools; glyphs are looked
up by fontTools in the same subsets.
"""
import io
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NIMBUS = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"


def subset_font(path, text, keep_names=True):
    options = subset.Options()
    options.glyph_names = keep_names
    options.notdef_outline = True
    options.name_IDs = []
    options.layout_features = []
    font = TTFont(path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    return font


def font_bytes(font):
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


class Pdf:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body if isinstance(body, bytes) else body.encode("latin-1"))
        return len(self.objects)

    def stream(self, head, data):
        return self.add(b"<< " + head.encode("latin-1") + b" /Length %d >>\nstream\n" % len(data) +
                        data + b"\nendstream")

    def page(self, fonts, content):
        resources = " ".join("/F%d %d 0 R" % (i, n) for i, n in enumerate(fonts))
        contents = self.stream("", content.encode("latin-1"))
        self.pages = self.add("<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % (len(self.objects) + 2))
        self.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 300 300] /Contents %d 0 R "
                 "/Resources << /Font << %s >> >> >>" % (self.pages, contents, resources))

    def write(self, path):
        catalog = self.add("<< /Type /Catalog /Pages %d 0 R >>" % self.pages)
        out = bytearray(b"%PDF-1.6\n")
        offsets = []
        for number, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
        start = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(self.objects) + 1, catalog, start)
        open(path, "wb").write(out)


def simple_differences(dest, expect):
    """Type 1 font with an embedded CFF program and Differences."""
    font = subset_font(NIMBUS, "ABCabc\u00df")
    cff = font["CFF "].compile(font)
    order = font.getGlyphOrder()
    pdf = Pdf()
    program = pdf.stream("/Subtype /Type1C", cff)
    descriptor = pdf.add("<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags 32 "
                         "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                         "/CapHeight 700 /StemV 80 /FontFile3 %d 0 R >>" % program)
    differences = [(65, "B"), (66, "C"), (97, "germandbls")]
    number = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular "
                     "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /B /C 97 "
                     "/germandbls] >> /FirstChar 65 /LastChar 99 /Widths [%s] "
                     "/FontDescriptor %d 0 R >>" % (" ".join(["600"] * 35), descriptor))
    pdf.page([number], "BT /F0 12 Tf 10 10 Td (ABabc) Tj ET")
    pdf.write(os.path.join(dest, "simple-differences.pdf"))
    for code, name in differences + [(98, "b"), (99, "c")]:
        expect.append(("simple-differences.pdf", number, code, order.index(name)))


def truetype_symbolic(dest, expect):
    """Symbolic TrueType font whose only cmap is (3,0) over U+F020 on."""
    font = subset_font(DEJAVU, "ABC")
    cmap = font["cmap"]
    table = cmap_format_4(4)
    table.platformID, table.platEncID, table.language = 3, 0, 0
    table.cmap = {0xF000 + ord(c): font.getBestCmap()[ord(c)] for c in "ABC"}
    cmap.tables = [table]
    order = font.getGlyphOrder()
    pdf = Pdf()
    program = pdf.stream("", font_bytes(font))
    descriptor = pdf.add("<< /Type /FontDescriptor /FontName /GHIJKL+DejaVuSymbolic /Flags 4 "
                         "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                         "/CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>" % program)
    number = pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont /GHIJKL+DejaVuSymbolic "
                     "/FirstChar 65 /LastChar 67 /Widths [684 686 698] /FontDescriptor %d 0 R >>"
                     % descriptor)
    pdf.page([number], "BT /F0 12 Tf 10 10 Td (ABC) Tj ET")
    pdf.write(os.path.join(dest, "truetype-symbolic.pdf"))
    for c in "ABC":
        expect.append(("truetype-symbolic.pdf", number, ord(c), order.index(table.cmap[0xF000 + ord(c)])))


def type3(dest, expect):
    pdf = Pdf()
    square = pdf.stream("", b"1000 0 0 0 750 750 d1 0 0 750 750 re f")
    triangle = pdf.stream("", b"1000 0 0 0 750 750 d1 0 0 m 750 0 l 375 750 l f")
    number = pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 "
                     "0.001 0 0] /CharProcs << /square %d 0 R /triangle %d 0 R >> /Encoding << /Type "
                     "/Encoding /Differences [97 /square /triangle] >> /FirstChar 97 /LastChar 98 "
                     "/Widths [1000 1000] >>" % (square, triangle))
    pdf.page([number], "BT /F0 12 Tf 10 10 Td (ab) Tj ET")
    pdf.write(os.path.join(dest, "type3.pdf"))
    expect += [("type3.pdf", number, 97, 1), ("type3.pdf", number, 98, 2)]


def cid_fonts(dest, expect):
    """Identity-H over an embedded TrueType, a predefined vertical CMap
    without a program, and an embedded CMap stream."""
    font = subset_font(DEJAVU, "ABC")
    order = font.getGlyphOrder()
    pdf = Pdf()
    program = pdf.stream("", font_bytes(font))
    descriptor = pdf.add("<< /Type /FontDescriptor /FontName /MNOPQR+DejaVuSans /Flags 4 "
                         "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                         "/CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>" % program)
    descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MNOPQR+DejaVuSans "
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                         "/FontDescriptor %d 0 R /DW 1000 /W [1 [684 686 698]] /CIDToGIDMap "
                         "/Identity >>" % descriptor)
    identity = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /MNOPQR+DejaVuSans /Encoding "
                       "/Identity-H /DescendantFonts [%d 0 R] >>" % descendant)
    japanese = pdf.add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light "
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> "
                       "/FontDescriptor %d 0 R /DW 1000 >>" % pdf.add(
                           "<< /Type /FontDescriptor /FontName /Ryumin-Light /Flags 6 /FontBBox "
                           "[0 -141 1000 859] /ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight "
                           "700 /StemV 80 >>"))
    vertical = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding "
                       "/90ms-RKSJ-V /DescendantFonts [%d 0 R] >>" % japanese)
    cmap = pdf.stream("/Type /CMap /CMapName /Custom-Two /CIDSystemInfo << /Registry (Adobe) "
                      "/Ordering (Identity) /Supplement 0 >>",
                      b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                      b"/CMapName /Custom-Two def 1 begincodespacerange <00> <ff> "
                      b"endcodespacerange 1 begincidrange <41> <43> 1 endcidrange endcmap "
                      b"CMapName currentdict /CMap defineresource pop end end")
    embedded = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /MNOPQR+DejaVuSans /Encoding %d 0 R "
                       "/DescendantFonts [%d 0 R] >>" % (cmap, descendant))
    pdf.page([identity, vertical, embedded],
             "BT /F0 12 Tf 10 10 Td <000100020003> Tj /F1 12 Tf <8260> Tj /F2 12 Tf (ABC) Tj ET")
    pdf.write(os.path.join(dest, "cid-fonts.pdf"))
    for cid, c in enumerate("ABC", 1):
        expect.append(("cid-fonts.pdf", identity, cid, cid))
        expect.append(("cid-fonts.pdf", embedded, ord(c), cid))


def main():
    dest = sys.argv[1]
    os.makedirs(dest, exist_ok=True)
    expect = []
    for make in (simple_differences, truetype_symbolic, type3, cid_fonts):
        make(dest, expect)
    for line in expect:
        print(*line)


if __name__ == "__main__":
    main()
