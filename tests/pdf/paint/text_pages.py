#!/usr/bin/env python3
"""Writes small PDF test pages of text and annotations, one file each.

Usage: text_pages.py OUT_DIR

Pages: every text rendering mode (the clipping modes clip a fill that
follows them), text spacing and scaling, a text clip, Type 3 glyphs, and
annotation appearances with the Hidden, NoView, NoZoom, NoRotate and
Invisible flags and an appearance state. Each page is 200 x 200 points; the text
is in DejaVu Sans (embedded from fonts-dejavu-core) and a Type 3 font.
"""
import os
import sys

from pdf_writer import pdf_bytes, stream

FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Objects 5 to 9 of every file: the TrueType font, its descriptor and
# program, the Type 3 font and its two glyph procedures.
WIDTHS = " ".join("600" for _ in range(32, 127))
TRUETYPE = ("<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
            f"/Widths [{WIDTHS}] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>")
DESCRIPTOR = ("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
              "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>")
TYPE3 = ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
         "/CharProcs << /sq 10 0 R /tri 11 0 R >> /Encoding << /Type /Encoding /Differences [97 /sq /tri] >> "
         "/FirstChar 97 /LastChar 98 /Widths [1100 1100] >>")
GLYPHS = ["1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f",
          "1000 0 0 0 1000 1000 d1 0 0 m 500 1000 l 1000 0 l f"]
FONTS = "/Font << /F 5 0 R /T 8 0 R >>"


def modes_content():
    lines = ["0 0 1 RG 1.5 w"]
    for mode in range(8):
        y = 180 - mode * 23
        lines.append(f"q BT /F 20 Tf 10 {y} Td {mode} Tr 1 0 0 rg (Mode {mode} Ag) Tj ET")
        if mode >= 4:
            lines.append(f"0 0.6 0 rg 60 {y - 6} 40 24 re f")
        lines.append("Q")
    return lines


PAGES = {
    "text-modes": modes_content(),
    "text-spacing": [
        "BT /F 12 Tf 10 180 Td (Plain text line) Tj 0 -20 Td 3 Tc (Char spacing 3) Tj 0 Tc",
        "0 -20 Td 6 Tw (Word spacing six here) Tj 0 Tw 0 -20 Td 150 Tz (Scaled 150) Tj 100 Tz",
        "0 -20 Td [(Kern) -500 (ed) 250 (TJ)] TJ 0 -20 Td 4 Ts (Rise) Tj 0 Ts ( back) Tj",
        "1 0 0 1 40 40 Tm 24 TL (Leading) Tj T* (next line) ' ET",
        "q 0.7 0.7 -0.7 0.7 150 30 cm BT /F 14 Tf 0 0 Td (Turned) Tj ET Q",
    ],
    "text-clip": [
        "q BT /F 72 Tf 7 Tr 10 110 Td (Clip) Tj 0 -90 Td /T 60 Tf (ab) Tj /F 72 Tf (X) Tj ET",
        "1 0 0 rg 0 0 200 100 re f 0 0 1 rg 0 100 200 100 re f 0 1 0 rg 0 90 200 20 re f Q",
        "0 g 180 180 10 10 re f",
    ],
    "type3": [
        "BT /T 20 Tf 10 160 Td 1 0 0 rg (abab) Tj 0 -40 Td 0 0 1 rg 150 Tz /T 30 Tf (ba) Tj ET",
        "q 0.5 0 0 0.5 100 20 cm BT /T 60 Tf 0 0 Td 0 0.5 0 rg (ab) Tj ET Q",
    ],
}

# Appearance forms (objects 12 and 13) and annotations (14 on).
RED_FORM = stream("/Type /XObject /Subtype /Form /BBox [0 0 40 20] /Resources << " + FONTS + " >>",
                  "1 0 0 rg 0 0 40 20 re f 0 g BT /F 12 Tf 2 5 Td (Ap) Tj ET")
BLUE_FORM = stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 1 0 0]",
                   "0 0 1 rg 0 0 10 10 re f")
ANNOTATIONS = [
    "<< /Type /Annot /Subtype /Square /Rect [10 150 60 190] /AP << /N 12 0 R >> >>",
    "<< /Type /Annot /Subtype /Square /F 2 /Rect [70 150 120 190] /AP << /N 12 0 R >> >>",
    "<< /Type /Annot /Subtype /Square /F 32 /Rect [130 150 180 190] /AP << /N 12 0 R >> >>",
    "<< /Type /Annot /Subtype /Stamp /F 8 /Rect [10 90 60 130] /AP << /N 13 0 R >> >>",
    "<< /Type /Annot /Subtype /Stamp /F 16 /Rect [70 90 120 130] /AP << /N 13 0 R >> >>",
    "<< /Type /Annot /Subtype /Square /AS /On /Rect [130 90 180 130] /AP << /N << /On 13 0 R /Off 12 0 R >> >> >>",
    "<< /Type /Annot /Subtype /Square /F 1 /Rect [10 20 90 60] /AP << /N 12 0 R >> >>",
]


def write_pdf(path, content, annotations=False):
    body = "\n".join(content)
    with open(FONT_FILE, "rb") as f:
        program = f.read()
    annots = (" /Annots [" + " ".join(f"{14 + i} 0 R" for i in range(len(ANNOTATIONS))) + "]"
              if annotations else "")
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R{annots} "
        f"/Resources << {FONTS} >> >>",
        stream("", body),
        TRUETYPE,
        DESCRIPTOR,
        stream("", program),
        TYPE3,
        "<< >>",
        stream("", GLYPHS[0]),
        stream("", GLYPHS[1]),
        RED_FORM,
        BLUE_FORM,
        *ANNOTATIONS,
    ]
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects))


def main():
    if not os.path.exists(FONT_FILE):
        sys.exit(f"{FONT_FILE} is missing (fonts-dejavu-core)")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, content in PAGES.items():
        write_pdf(os.path.join(folder, name + ".pdf"), content)
    write_pdf(os.path.join(folder, "annotations.pdf"), ["0.9 g 0 0 200 200 re f"], annotations=True)
    print("\n".join(sorted(list(PAGES) + ["annotations"])))


if __name__ == "__main__":
    main()
