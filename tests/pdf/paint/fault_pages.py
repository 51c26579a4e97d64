#!/usr/bin/env python3
"""Writes small PDF test pages that each hold one fault, one file each.

Usage: fault_pages.py OUT_DIR

Every page is 200 x 200 points: a blue box at (10, 10) painted before the
fault, a red box at (140, 140) painted after it, and, on the font pages,
a line of text between them. A reader that reports the fault and goes on
paints both boxes and the text it can draw.

Faults: a font whose /BaseFont is a string; a TrueType font without a
/BaseFont or a program, with /Widths for one code; SCN and scn without
operands; a tiling pattern whose cell draws an XObject its resources lack;
a damaged inline image after two good ones; an embedded TrueType program
(DejaVu Sans from fonts-dejavu-core) whose glyph table is cut to 64 bytes,
and one cut off after 2048 bytes; a Type 0 font with an embedded CMap whose codespace
runs to four bytes; Type 3 show strings with a code without a glyph
procedure (by name, and by a reference to a missing object in a font whose
procedures run at every show); q groups and text objects nested 200 deep (400 levels).
"""
import os
import struct
import sys

from pdf_writer import pdf_bytes, stream

FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

BEFORE = "0 0 1 rg 10 10 50 50 re f"
AFTER = "1 0 0 rg 140 140 50 50 re f"


def cut_glyph_table(program):
    """The TrueType program with its glyf table cut to 64 bytes: loca
    points past the end of the table for every glyph but the first."""
    tables = struct.unpack(">H", program[4:6])[0]
    out = bytearray(program)
    for i in range(tables):
        entry = 12 + 16 * i
        tag = bytes(program[entry:entry + 4])
        if tag == b"glyf":
            out[entry + 12:entry + 16] = struct.pack(">I", 64)
    return bytes(out)


def page(content, resources, objects=()):
    """The file of one page: content lines, a resource dictionary body
    and objects 5 on."""
    return (content, resources, list(objects))


def text_line(font, data):
    return f"0 g BT /{font} 16 Tf 20 100 Td ({data}) Tj ET"


HELVETICA_STRING = "<< /Type /Font /Subtype /Type1 /BaseFont (Helvetica) /Encoding /WinAnsiEncoding >>"
TRUETYPE_BARE = "<< /Type /Font /Subtype /TrueType /FirstChar 65 /LastChar 65 /Widths [722] >>"

TILING = stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                "/Resources << >>", "0 0.6 0 rg 0 0 10 10 re f /Missing Do 10 10 10 10 re f")


def inline_images():
    good = "BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\x80\x80\x00 EI"
    # Flate data whose header names no compression method.
    damaged = b"BI /W 2 /H 2 /CS /G /BPC 8 /F /Fl ID \xff\xfe\xfd\xfc EI"
    first = f"q 40 0 0 40 20 80 cm {good} Q q 40 0 0 40 80 80 cm {good} Q".encode("latin-1")
    return [BEFORE.encode("latin-1"), first, b"q 40 0 0 40 140 80 cm " + damaged + b" Q", AFTER.encode("latin-1")]


def embedded_truetype(cut):
    with open(FONT_FILE, "rb") as f:
        program = cut(f.read())
    widths = " ".join("600" for _ in range(32, 127))
    return [
        "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
        f"/Widths [{widths}] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
        "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>",
        stream("", program),
    ]


FOUR_BYTE_CMAP = """/CIDInit /ProcSet findresource begin 12 dict begin begincmap
/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> def
/CMapName /Wide-H def /CMapType 1 def
1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange
1 begincidrange <00000041> <0000005A> 36 endcidrange
endcmap CMapName currentdict /CMap defineresource pop end end"""


def four_byte_type0():
    return [
        "<< /Type /Font /Subtype /Type0 /BaseFont /MS-Gothic /Encoding 6 0 R /DescendantFonts [7 0 R] >>",
        stream("/Type /CMap /CMapName /Wide-H", FOUR_BYTE_CMAP),
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Gothic /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Japan1) /Supplement 2 >> /FontDescriptor 8 0 R /DW 600 >>",
        "<< /Type /FontDescriptor /FontName /MS-Gothic /Flags 4 /FontBBox [0 -141 1000 859] /ItalicAngle 0 "
        "/Ascent 859 /Descent -141 /CapHeight 709 /StemV 69 >>",
    ]


TYPE3 = ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
         "/CharProcs << /sq 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /sq /gone] >> "
         "/FirstChar 97 /LastChar 98 /Widths [1100 1100] >>")
SQUARE = stream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")
# The same glyph without its box: the procedures run every time they show,
# and the code without one refers to an object the file lacks.
TYPE3_UNCACHED = TYPE3.replace("/sq 6 0 R", "/sq 6 0 R /gone 99 0 R")
SQUARE_UNCACHED = stream("", "1000 0 d0 0 0 1000 1000 re f")


def nested(depth):
    """q groups and text objects `depth` deep inside a group that sets the
    red of the box after them: it is red only when every Q restores its
    own q's state."""
    opened = " ".join(["q BT"] * depth)
    closed = " ".join(["ET Q"] * depth)
    return [BEFORE, f"q 1 0 0 rg {opened} 0 0.6 0 rg 80 80 40 40 re f {closed} 140 140 50 50 re f Q"]


PAGES = {
    "fault-basefont-string": page([BEFORE, text_line("F", "Hello"), AFTER], "/Font << /F 5 0 R >>",
                                  [HELVETICA_STRING]),
    "fault-truetype-bare": page([BEFORE, text_line("F", "AAA"), AFTER], "/Font << /F 5 0 R >>", [TRUETYPE_BARE]),
    "fault-color-no-operands": page([BEFORE, "SCN scn", "0 1 0 rg 80 80 40 40 re f", AFTER], ""),
    "fault-pattern-missing-xobject": page([BEFORE, "/Pattern cs /P scn 70 70 60 60 re f", AFTER],
                                          "/Pattern << /P 5 0 R >>", [TILING]),
    "fault-inline-image": page(inline_images(), ""),
    "fault-truetype-cut": page([BEFORE, text_line("F", "Hello"), AFTER], "/Font << /F 5 0 R >>",
                               embedded_truetype(cut_glyph_table)),
    "fault-truetype-truncated": page([BEFORE, text_line("F", "Hello"), AFTER], "/Font << /F 5 0 R >>",
                                     embedded_truetype(lambda program: program[:2048])),
    "fault-cmap-four-bytes": page([BEFORE, "0 g BT /F 16 Tf 20 100 Td <000000410000004200000043> Tj ET", AFTER],
                                  "/Font << /F 5 0 R >>", four_byte_type0()),
    "fault-type3-missing-glyph": page([BEFORE, "0 g BT /F 16 Tf 20 100 Td (aba) Tj ET", AFTER],
                                      "/Font << /F 5 0 R >>", [TYPE3, SQUARE]),
    "fault-type3-missing-procedure": page([BEFORE, "0 g BT /F 16 Tf 20 100 Td (abaab) Tj ET", AFTER],
                                          "/Font << /F 5 0 R >>", [TYPE3_UNCACHED, SQUARE_UNCACHED]),
    "fault-nested-200": page(nested(200), ""),
}


def write_pdf(path, content, resources, extra):
    body = b"\n".join(line if isinstance(line, bytes) else line.encode("latin-1") for line in content)
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << {resources} >> >>",
        stream("", body),
        *extra,
    ]
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects))


def main():
    if not os.path.exists(FONT_FILE):
        sys.exit(f"{FONT_FILE} is missing (fonts-dejavu-core)")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, (content, resources, extra) in PAGES.items():
        write_pdf(os.path.join(folder, name + ".pdf"), content, resources, extra)
    print("\n".join(sorted(PAGES)))


if __name__ == "__main__":
    main()
