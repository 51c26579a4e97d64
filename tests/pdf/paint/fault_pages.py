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

Pages of faults real files showed, each beside a page of the same content
without the fault in text_pages.py, vector_pages.py or image_pages.py: text
whose font program cannot map its codes (an embedded TrueType program whose
only code table is Unicode (0, 3) or (3, 10), a symbolic TrueType font
without a program, a CID TrueType font without a program and an Identity
ordering (under Identity-H and under an embedded CMap), a TrueType
collection as a CID font's program); optional content
that the default configuration hides (by the OFF list, by BaseState, by
membership dictionaries with P and VE) in the page, a form and an
annotation; an ASCII85 inline image whose data holds "EI"; unfiltered
inline images whose data holds "EI" and content words, or is longer than
its size; a CMap codespace of every four-byte code over text
of one byte a character; an ICCBased
space without N; a strike-out replying to a caret in a group; a Type 3
glyph described with d1 that sets its own colour; vertical CJK text under
horizontal scaling; tiling cells that paint with Multiply and Darken over
a magenta square; pictures of 9000 x 9000
and 4982 x 4003 samples; a luminosity soft mask whose CMYK group paints
nothing over an image with its own soft mask; a CID-keyed CFF font whose
Top DICT's FontMatrix is [1/2048 0 0 1/2048 0 0] and whose Font DICT has
none.
"""
import os
import struct
import sys
import zlib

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


def sfnt_tables(program):
    """{tag: (offset, length)} of an sfnt."""
    count = struct.unpack(">H", program[4:6])[0]
    tables = {}
    for i in range(count):
        entry = 12 + 16 * i
        offset, length = struct.unpack(">II", program[entry + 8:entry + 16])
        tables[bytes(program[entry:entry + 4])] = (offset, length)
    return tables


def only_code_table(platform, encoding):
    """The program with one code table left, the first of (platform,
    encoding): the others are dropped from the table's directory."""
    def cut(program):
        out = bytearray(program)
        start = sfnt_tables(program)[b"cmap"][0]
        count = struct.unpack(">H", program[start + 2:start + 4])[0]
        for i in range(count):
            record = start + 4 + 8 * i
            if struct.unpack(">HH", program[record:record + 4]) == (platform, encoding):
                out[start + 2:start + 4] = struct.pack(">H", 1)
                out[start + 4:start + 12] = program[record:record + 8]
                return bytes(out)
        raise ValueError("no such code table")
    return cut


def glyph_of(program, character):
    """The glyph of `character` in the program's (3, 1) format 4 table."""
    start = sfnt_tables(program)[b"cmap"][0]
    count = struct.unpack(">H", program[start + 2:start + 4])[0]
    for i in range(count):
        record = start + 4 + 8 * i
        platform, encoding, offset = struct.unpack(">HHI", program[record:record + 8])
        if (platform, encoding) != (3, 1):
            continue
        at = start + offset
        segments = struct.unpack(">H", program[at + 6:at + 8])[0] // 2
        field = lambda k, j: struct.unpack(">H", program[at + 14 + k * (2 * segments) + (2 if k else 0) + 2 * j:
                                                      at + 16 + k * (2 * segments) + (2 if k else 0) + 2 * j])[0]
        for j in range(segments):
            end, begin, delta, range_offset = field(0, j), field(1, j), field(2, j), field(3, j)
            if begin <= character <= end:
                if range_offset == 0:
                    return (character + delta) & 0xFFFF
                where = at + 16 + 6 * segments + 2 * j + range_offset + 2 * (character - begin)
                glyph = struct.unpack(">H", program[where:where + 2])[0]
                return (glyph + delta) & 0xFFFF if glyph else 0
    return 0


def collection_of(program):
    """A TrueType collection holding `program` as its one font."""
    header = b"ttcf" + struct.pack(">HHII", 1, 0, 1, 16)
    out = bytearray(program)
    for tag, (offset, length) in sfnt_tables(program).items():
        entry = 12 + 16 * list(sfnt_tables(program)).index(tag)
        out[entry + 8:entry + 12] = struct.pack(">I", offset + 16)
    return header + bytes(out)


def to_unicode(pairs):
    """A ToUnicode CMap of two-byte codes: {code: text}."""
    lines = "".join(f"<{code:04X}> <{''.join(f'{ord(c):04X}' for c in text)}>\n" for code, text in pairs.items())
    return stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                      f"{len(pairs)} beginbfchar\n{lines}endbfchar endcmap CMapName currentdict /CMap "
                      "defineresource pop end end")


def truetype_without_program():
    """A symbolic TrueType font whose program is not embedded, its codes the
    standard ones."""
    # The widths of a sans face for the codes shown.
    own = {32: 278, 44: 278, 72: 722, 101: 556, 108: 222, 111: 556}
    widths = " ".join(str(own.get(code, 556)) for code in range(32, 127))
    return [
        "<< /Type /Font /Subtype /TrueType /BaseFont /BookAntiqua /FirstChar 32 /LastChar 126 "
        f"/Widths [{widths}] /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /BookAntiqua /Flags 4 /FontBBox [-250 -250 1200 950] "
        "/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 >>",
    ]


HELLO = "Hello"


def cid_truetype(program, identity_map):
    """A Type 0 font over a CID TrueType font: the program embedded (None:
    not), its CIDs the glyphs of "Hello" (by CIDToGIDMap /Identity) or, for
    the font without a program, Arial's glyph numbers read back through the
    ToUnicode."""
    codes = {}
    if program is None:
        # The glyph numbers of Arial Bold for A to D.
        codes = {36 + i: c for i, c in enumerate("ABCD")}
    else:
        with open(FONT_FILE, "rb") as f:
            plain = f.read()
        codes = {glyph_of(plain, ord(c)): c for c in HELLO}
    descriptor_file = " /FontFile2 9 0 R" if program is not None else ""
    objects = [
        "<< /Type /Font /Subtype /Type0 /BaseFont /Arial-BoldMT /Encoding /Identity-H "
        "/DescendantFonts [6 0 R] /ToUnicode 8 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial-BoldMT /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 700 "
        f"{'/CIDToGIDMap /Identity ' if identity_map else ''}>>",
        "<< /Type /FontDescriptor /FontName /Arial-BoldMT /Flags 32 /FontBBox [-628 -376 2000 1010] "
        f"/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 165{descriptor_file} >>",
        to_unicode(codes),
    ]
    if program is not None:
        objects.append(stream("", program))
    return objects, "".join(f"{code:04X}" for code in codes)


def cid_truetype_embedded_cmap():
    """The CID TrueType font without a program of cid_truetype under an
    embedded CMap of two-byte codes, each its CID (pdftoppm reads the
    ToUnicode by CIDs)."""
    objects, codes = cid_truetype(None, False)
    cmap = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
            "/CMapName /Letters-H def /CMapType 1 def\n"
            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
            "1 begincidrange <0024> <0027> 36 endcidrange\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end")
    objects[0] = objects[0].replace("/Identity-H", "9 0 R")
    return objects + [stream("/Type /CMap /CMapName /Letters-H", cmap)], codes


def cid_text(hexcodes):
    return f"0 g BT /F 16 Tf 20 100 Td <{hexcodes}> Tj ET"


def optional_content(base_state):
    """Groups A (off in the default configuration), B and C; memberships
    over them in the page's Properties; a form and an annotation in A. With
    BaseState OFF, B is listed ON and C is off by the base state."""
    if base_state == "OFF":
        configuration = "<< /BaseState /OFF /ON [6 0 R] >>"
    else:
        configuration = "<< /OFF [5 0 R] >>"
    objects = [
        "<< /Type /OCG /Name (A) >>",
        "<< /Type /OCG /Name (B) >>",
        "<< /Type /OCG /Name (C) >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /OC 5 0 R", "1 0 1 rg 20 150 30 30 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 30 30]", "0 1 1 rg 0 0 30 30 re f"),
        "<< /Type /Annot /Subtype /Square /Rect [150 20 180 50] /OC 5 0 R /AP << /N 9 0 R >> >>",
    ]
    properties = ("/Properties << /A 5 0 R /B 6 0 R /C 7 0 R "
                  "/AllOn << /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AllOn >> "
                  "/AnyOn << /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AnyOn >> "
                  "/NotA << /Type /OCMD /OCGs [6 0 R] /VE [/Not 5 0 R] >> "
                  "/Both << /Type /OCMD /VE [/And 5 0 R 6 0 R] >> >> /XObject << /Fm 8 0 R >>")
    content = [BEFORE,
               "/OC /A BDC 1 0 0 rg 80 80 40 40 re f EMC",
               "/OC /B BDC 0 0.6 0 rg 80 20 20 20 re f EMC",
               "/OC /C BDC 0 0.6 0 rg 110 20 20 20 re f EMC",
               "/OC /AllOn BDC 1 0.5 0 rg 80 130 20 20 re f EMC",
               "/OC /AnyOn BDC 0 0.6 0 rg 20 80 20 20 re f EMC",
               "/OC /NotA BDC 0 0.6 0 rg 50 80 20 20 re f EMC",
               "/OC /Both BDC /Span <</MCID 0>> BDC 1 1 0 rg 130 80 20 20 re f EMC EMC",
               "/Fm Do", AFTER]
    return page(content, properties, objects), configuration


def ascii85_inline_image():
    """A 2 x 2 grey inline image whose ASCII85 data is "LEI(s": "EI" after a
    letter and before a delimiter."""
    return [BEFORE, "q 40 0 0 40 80 80 cm BI /W 2 /H 2 /CS /G /BPC 8 /F /A85 ID LEI(s~> EI Q",
            "q 0 0.6 0 rg 140 20 40 40 re f Q", AFTER]


def unfiltered_inline_image(data):
    """A 4 x 2 grey inline image of unfiltered `data` (8 bytes for its
    size; more are read by no peer), and a green square after it."""
    return [BEFORE, b"q 40 0 0 40 80 80 cm BI /W 4 /H 2 /CS /G /BPC 8 ID " + data + b" EI Q",
            "q 0 0.6 0 rg 140 20 40 40 re f Q", AFTER]


def four_byte_codespace_ascii():
    """A Type 0 font over DejaVu Sans whose embedded CMap's codespace holds
    every four-byte code and maps one-byte codes, shown in a string of one
    byte a character with a code it leaves out (0xE9): a glyph a byte."""
    with open(FONT_FILE, "rb") as f:
        program = f.read()
    glyphs = bytearray(2 * 128)
    for c in range(32, 127):
        glyphs[2 * c:2 * c + 2] = struct.pack(">H", glyph_of(program, c))
    cmap = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
            "/CMapName /Wide-H def /CMapType 1 def\n"
            "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n"
            "1 begincidrange <20> <7E> 32 endcidrange\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end")
    return [
        "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding 6 0 R /DescendantFonts [7 0 R] >>",
        stream("/Type /CMap /CMapName /Wide-H", cmap),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 600 /CIDToGIDMap 10 0 R >>",
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
        "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 9 0 R >>",
        stream("", program),
        stream("", bytes(glyphs)),
    ]


def icc_without_n():
    """A fill in an ICCBased space whose stream has no N, its Alternate
    DeviceRGB."""
    header = bytearray(128)
    header[0:4] = struct.pack(">I", 128)
    header[12:16] = b"mntr"
    header[16:20] = b"RGB "
    header[20:24] = b"XYZ "
    header[36:40] = b"acsp"
    return page([BEFORE, "/CS0 cs 0 0.6 0 sc 70 70 60 60 re f", AFTER],
                "/ColorSpace << /CS0 [/ICCBased 5 0 R] >>", [stream("/Alternate /DeviceRGB", bytes(header))])


def strike_out_reply():
    """A caret and the strike-out that replies to it as a group (the
    replace-text mark): both are painted."""
    return page([BEFORE, AFTER], "", [
        "<< /Type /Annot /Subtype /Caret /Rect [20 90 40 110] /AP << /N 7 0 R >> >>",
        "<< /Type /Annot /Subtype /StrikeOut /Rect [60 90 130 110] /QuadPoints [60 110 130 110 60 90 130 90] "
        "/IRT 5 0 R /RT /Group /AP << /N 8 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 1 RG 2 w 2 2 m 10 18 l 18 2 l S"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 70 20]", "1 0 0 RG 3 w 0 10 m 70 10 l S"),
    ])


TYPE3_D1_COLOUR = ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                   "/CharProcs << /sq 6 0 R /free 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /sq /free] >> "
                   "/FirstChar 97 /LastChar 98 /Widths [1100 1100] >>")


def type3_d1_colour():
    """A Type 3 font whose glyphs run at every show (one is described with
    d0): the d1 glyph sets red and must paint in the text's blue, the d0 one
    paints its own green."""
    return page([BEFORE, "0 0 1 rg BT /F 30 Tf 20 90 Td (abaa) Tj ET", AFTER], "/Font << /F 5 0 R >>", [
        TYPE3_D1_COLOUR,
        stream("", "1000 0 0 0 1000 1000 d1 1 0 0 rg 0 0 1000 1000 re f"),
        stream("", "1000 0 d0 0 0.6 0 rg 0 0 1000 1000 re f"),
    ])


# The page of the picture drawn large: at 150 dpi its 4982 samples fall on
# more than half as many pixels, so that it is not reduced. The boxes lie
# where they lie on the 200-point pages: the page's top left corner is the
# same.
LARGE_PAGE = (1400, 1000)


def big_picture(width, height, box, page_size=(200, 200)):
    """A flate RGB picture of width x height samples, its left half green
    and its right half dark red, drawn over `box` (x, y, width, height) of
    a page of `page_size` points."""
    half = width // 2
    row = b"\x00\x99\x00" * half + b"\x80\x00\x00" * (width - half)
    compressor = zlib.compressobj(9)
    data = b"".join(compressor.compress(row) for _ in range(height)) + compressor.flush()
    x, y, w, h = box
    up = page_size[1] - 200
    return page([f"q 1 0 0 1 0 {up} cm {BEFORE} Q", f"q {w} 0 0 {h} {x} {y} cm /Im Do Q",
                 f"q 1 0 0 1 0 {up} cm {AFTER} Q"], "/XObject << /Im 5 0 R >>", [
        stream(f"/Type /XObject /Subtype /Image /Width {width} /Height {height} /ColorSpace /DeviceRGB "
               "/BitsPerComponent 8 /Filter /FlateDecode", data)])


def blending_pattern_cell(mode):
    """A tiling pattern whose cell paints cyan with blend mode `mode` over a
    magenta square: the cell blends with the page under it (blue)."""
    return page([BEFORE, "1 0 1 rg 70 70 60 60 re f", "/Pattern cs /P scn 70 70 60 60 re f", AFTER],
                "/Pattern << /P 5 0 R >>", [
                    stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                           f"/Resources << /ExtGState << /B << /BM /{mode} >> >> >>",
                           "/B gs 0 1 1 rg 0 0 10 20 re f")])


def vertical_scaled_text():
    """Vertical text in a Japan1 font without a program (90ms-RKSJ-V) under
    50 Tz: the glyphs' origins lie half an em across the line, unscaled."""
    return page([BEFORE, "q 1 0 0 1 100 185 cm BT /F 32 Tf 50 Tz <616282a082a2> Tj ET Q", AFTER],
                "/Font << /F 5 0 R >>", [
                    "<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /90ms-RKSJ-V "
                    "/DescendantFonts [6 0 R] >>",
                    "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Mincho /CIDSystemInfo << /Registry (Adobe) "
                    "/Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 0 R >>",
                    "<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 6 /FontBBox [0 -141 1000 859] "
                    "/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 709 /StemV 69 >>",
                ])


def luminosity_cmyk_group():
    """An image with a soft mask of its own (opaque) under a luminosity soft
    mask whose group, in DeviceCMYK and without BC, paints nothing: the
    image's own mask replaces the graphics state's."""
    return page([BEFORE, "q /M gs 60 0 0 60 70 70 cm /Im Do Q", AFTER],
                "/ExtGState << /M << /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 5 0 R >> >> >> "
                "/XObject << /Im 6 0 R >>", [
                    stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] "
                           "/Group << /S /Transparency /CS /DeviceCMYK >>", ""),
                    stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                           "/BitsPerComponent 8 /SMask 7 0 R",
                           b"\x00\x99\x00\x99\x00\x00\x00\x00\x99\x99\x99\x00"),
                    stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8", b"\xff\xff\xff\xff"),
                ])


def cff_index(items):
    """A CFF INDEX of byte strings, its offsets four bytes each."""
    if not items:
        return b"\x00\x00"
    offsets = [1]
    for item in items:
        offsets.append(offsets[-1] + len(item))
    return (struct.pack(">HB", len(items), 4) + b"".join(struct.pack(">I", o) for o in offsets) +
            b"".join(items))


def cff_number(value):
    """An integer as a DICT or charstring operand (up to 1131 from zero)."""
    if -107 <= value <= 107:
        return bytes([value + 139])
    if 108 <= value <= 1131:
        return bytes([(value - 108 >> 8) + 247, value - 108 & 0xFF])
    if -1131 <= value <= -108:
        return bytes([(-value - 108 >> 8) + 251, -value - 108 & 0xFF])
    raise ValueError(value)


def cff_real(text):
    """A decimal number (digits and a point) as a DICT real operand."""
    nibbles = [10 if c == "." else int(c) for c in text] + [15]
    if len(nibbles) % 2:
        nibbles.append(15)
    return b"\x1e" + bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def cff_offset(value):
    """An integer DICT operand of five bytes: a DICT's size does not depend on
    the offsets it holds."""
    return b"\x1d" + struct.pack(">i", value)


def cff_program(glyphs):
    """A CID-keyed CFF program of `glyphs` (Type 2 outlines in units of 2048
    to the em, CIDs 1 on) over one Font DICT without a FontMatrix, the Top
    DICT's [1/2048 0 0 1/2048 0 0]."""
    real = cff_real(".00048828125")
    zero = cff_number(0)
    matrix = real + zero + zero + real + zero + zero + b"\x0c\x07"
    strings = cff_index([b"Adobe", b"Identity"])
    char_strings = cff_index([b"\x0e"] + glyphs)
    charset = struct.pack(">BHH", 2, 1, len(glyphs) - 1)
    fd_select = struct.pack(">BHHBH", 3, 1, 0, 0, len(glyphs) + 1)
    private = zero + bytes([20]) + zero + bytes([21])

    def top_dict(char_strings_at):
        charset_at = char_strings_at + len(char_strings)
        fd_select_at = charset_at + len(charset)
        fd_array_at = fd_select_at + len(fd_select)
        private_at = fd_array_at + len(cff_index([font_dict(0)]))
        # ROS: the strings Adobe and Identity (the first after the 391
        # standard ones), supplement 0.
        return (b"\x1c\x01\x87\x1c\x01\x88" + zero + b"\x0c\x1e" + matrix + cff_offset(char_strings_at) +
                bytes([17]) + cff_offset(charset_at) + bytes([15]) + cff_offset(fd_select_at) +
                b"\x0c\x25" + cff_offset(fd_array_at) + b"\x0c\x24"), private_at

    def font_dict(private_at):
        return cff_number(len(private)) + cff_offset(private_at) + bytes([18])

    header = b"\x01\x00\x04\x04"
    names = cff_index([b"Boxes"])
    start = len(header) + len(names) + len(cff_index([top_dict(0)[0]])) + len(strings) + len(cff_index([]))
    top, private_at = top_dict(start)
    return (header + names + cff_index([top]) + strings + cff_index([]) + char_strings + charset + fd_select +
            cff_index([font_dict(private_at)]) + private)


def outline(moves):
    """A Type 2 charstring of one closed path: a move to the first point, then
    lines by the others (each relative to the one before)."""
    first, *rest = moves
    data = b"".join(cff_number(v) for v in first) + bytes([21])
    data += b"".join(cff_number(v) for point in rest for v in point) + bytes([5])
    return data + b"\x0e"


def cff_font_without_fd_matrix():
    """A Type 0 font over the CFF program: a square, a triangle and a bar, each
    within its em of 2048 units (1000 in the PDF's widths)."""
    glyphs = [outline([(200, 0), (1000, 0), (0, 1000), (-1000, 0)]),
              outline([(200, 0), (1000, 0), (-500, 1000)]),
              outline([(400, 0), (200, 0), (0, 1100), (-200, 0)])]
    return [
        "<< /Type /Font /Subtype /Type0 /BaseFont /Boxes /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Boxes /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 >>",
        "<< /Type /FontDescriptor /FontName /Boxes /Flags 4 /FontBBox [0 0 1200 1100] /ItalicAngle 0 "
        "/Ascent 1100 /Descent 0 /CapHeight 1000 /StemV 80 /FontFile3 8 0 R >>",
        stream("/Subtype /CIDFontType0C", cff_program(glyphs)),
    ]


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
    "fault-truetype-only-unicode-codes": page([BEFORE, text_line("F", "Hello"), AFTER], "/Font << /F 5 0 R >>",
                                              embedded_truetype(only_code_table(0, 3))),
    "fault-truetype-only-3-10-codes": page([BEFORE, text_line("F", "Hello"), AFTER], "/Font << /F 5 0 R >>",
                                           embedded_truetype(only_code_table(3, 10))),
    "fault-truetype-symbolic-no-program": page([BEFORE, text_line("F", "Hello, 864847"), AFTER],
                                               "/Font << /F 5 0 R >>", truetype_without_program()),
    "fault-cid-truetype-no-program": page([BEFORE, cid_text(cid_truetype(None, False)[1]), AFTER],
                                          "/Font << /F 5 0 R >>", cid_truetype(None, False)[0]),
    "fault-cid-truetype-collection": None,
    "fault-cid-truetype-no-program-embedded-cmap": page([BEFORE, cid_text(cid_truetype_embedded_cmap()[1]), AFTER],
                                                        "/Font << /F 5 0 R >>", cid_truetype_embedded_cmap()[0]),
    "fault-optional-content-off": None,
    "fault-optional-content-base-off": None,
    "fault-inline-image-ascii85-ei": page(ascii85_inline_image(), ""),
    "fault-inline-image-data-ei": page(unfiltered_inline_image(b"\x00EI 0 g\x00"), ""),
    "fault-inline-image-data-long": page(unfiltered_inline_image(b"\x00\x40\x80\xc0\x00\x40\x80\xc0\xff\xff"), ""),
    "fault-cmap-four-bytes-ascii": page([BEFORE, "0 g BT /F 16 Tf 20 100 Td (Caf\\351 ABCD) Tj ET", AFTER],
                                        "/Font << /F 5 0 R >>", four_byte_codespace_ascii()),
    "fault-icc-without-n": icc_without_n(),
    "fault-strike-out-reply-group": strike_out_reply(),
    "fault-type3-d1-colour": type3_d1_colour(),
    "fault-picture-9000": big_picture(9000, 9000, (70, 70, 60, 60)),
    "fault-picture-4982-drawn-large": big_picture(4982, 4003, (200, 20, 1196, 961), LARGE_PAGE),
    "fault-soft-mask-cmyk-group": luminosity_cmyk_group(),
    "fault-vertical-text-scaled": vertical_scaled_text(),
    "fault-pattern-cell-multiply": blending_pattern_cell("Multiply"),
    "fault-pattern-cell-darken": blending_pattern_cell("Darken"),
    "fault-cff-fd-without-matrix": page([BEFORE, "0 g BT /F 24 Tf 20 90 Td <000100020003000100020003> Tj ET", AFTER],
                                        "/Font << /F 5 0 R >>", cff_font_without_fd_matrix()),
}
CONFIGURATIONS = {}


def set_up_pages():
    with open(FONT_FILE, "rb") as f:
        plain = f.read()
    objects, codes = cid_truetype(collection_of(plain), True)
    PAGES["fault-cid-truetype-collection"] = page([BEFORE, cid_text(codes), AFTER], "/Font << /F 5 0 R >>", objects)
    for name, base in (("fault-optional-content-off", "ON"), ("fault-optional-content-base-off", "OFF")):
        PAGES[name], CONFIGURATIONS[name] = optional_content(base)


def write_pdf(path, content, resources, extra, configuration=None, size=(200, 200)):
    body = b"\n".join(line if isinstance(line, bytes) else line.encode("latin-1") for line in content)
    catalog = ("<< /Type /Catalog /Pages 2 0 R >>" if configuration is None else
               "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R 7 0 R] "
               f"/D {configuration} >> >>")
    annots = "".join(f"{5 + i} 0 R " for i, o in enumerate(extra) if isinstance(o, str) and "/Annot " in o)
    objects = [
        catalog,
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {size[0]} {size[1]}] /Contents 4 0 R "
        f"/Resources << {resources} >>"
        f"{' /Annots [' + annots + ']' if annots else ''} >>",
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
    set_up_pages()
    for name, (content, resources, extra) in PAGES.items():
        write_pdf(os.path.join(folder, name + ".pdf"), content, resources, extra, CONFIGURATIONS.get(name),
                  LARGE_PAGE if name == "fault-picture-4982-drawn-large" else (200, 200))
    print("\n".join(sorted(PAGES)))


if __name__ == "__main__":
    main()
