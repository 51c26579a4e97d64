#!/usr/bin/env python3
"""Writes small vector-only PDF test pages, one file each, into a folder.

Usage: vector_pages.py OUT_DIR

Pages: fills by both rules, strokes with every join, cap and dash and a miter
limit, rectangular, curved, nested and even-odd clips, clips saved and
restored under a curved clip, constant alpha, the
blend modes, transparency groups (plain, isolated, knockout, under a blend
mode, knockout groups of blended objects), and every colour-space family the
engine paints. Each page is 200 x 200 points;
the files are plain uncompressed PDF so that a test can read them as text.
"""
import os
import sys

from pdf_writer import pdf_bytes

CIRCLE_K = 0.5523


def circle(cx, cy, r):
    k = CIRCLE_K * r
    return (f"{cx + r} {cy} m {cx + r} {cy + k} {cx + k} {cy + r} {cx} {cy + r} c "
            f"{cx - k} {cy + r} {cx - r} {cy + k} {cx - r} {cy} c "
            f"{cx - r} {cy - k} {cx - k} {cy - r} {cx} {cy - r} c "
            f"{cx + k} {cy - r} {cx + r} {cy - k} {cx + r} {cy} c h")


STAR = "100 190 m 153 28 l 15 128 l 185 128 l 47 28 l h"

BLEND_MODES = ["Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten", "ColorDodge", "ColorBurn",
               "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color", "Luminosity"]


def blend_grid():
    """A 4 x 4 grid of squares, one a blend mode, each over a backdrop of two
    colours and gray, half of it painted at constant alpha 0.6."""
    cells = ["0.2 0.6 0.9 rg 0 0 100 200 re f 0.9 0.8 0.2 rg 100 0 100 200 re f 0.45 g 0 90 200 20 re f"]
    for i, _ in enumerate(BLEND_MODES):
        x, y = 8 + 48 * (i % 4), 8 + 48 * (i // 4)
        cells.append(f"q /B{i} gs 0.9 0.4 0.3 rg {x} {y} 40 20 re f /A{i} gs 0.3 0.8 0.5 rg {x} {y + 20} 40 20 re f Q")
    resources = "/ExtGState << " + " ".join(
        f"/B{i} << /BM /{m} >> /A{i} << /BM /{m} /ca 0.6 >>" for i, m in enumerate(BLEND_MODES)) + " >>"
    return resources, cells

def group_form(entries, state):
    """Object of a 90 x 90 form with a transparency Group of `entries`:
    three overlapping discs painted in the ExtGState `state` sets."""
    body = (state + "0.9 0.1 0.1 rg " + circle(35, 55, 28) + " f 0.1 0.7 0.2 rg " + circle(55, 55, 28)
            + " f 0.1 0.2 0.9 rg " + circle(45, 35, 28) + " f")
    return (f"<< /Type /XObject /Subtype /Form /BBox [0 0 90 90] /Group << /S /Transparency {entries} >> "
            f"/Resources << /ExtGState << /H << /ca 0.5 >> /M << /BM /Multiply >> >> >> /Length {len(body)} >>\n"
            f"stream\n{body}\nendstream")


PAGES = {
    "fills": ("", [
        "0.9 0.2 0.1 rg " + STAR + " f",
        "0 0.4 0.8 rg 20 20 m 180 20 l 180 60 l 20 60 l h 60 30 m 140 30 l 140 50 l 60 50 l h f*",
        "0.2 0.7 0.3 rg 10 150 40 40 re 20 160 20 20 re f",
        "0.5 g " + circle(160, 170, 20) + " f",
    ]),
    "evenodd": ("", ["0.1 0.1 0.6 rg " + STAR + " f*", "0.8 0.6 0.1 rg " + circle(100, 100, 30) + " "
                     + circle(100, 100, 15) + " f*"]),
    "strokes": ("", [
        "0 0 0 RG 12 w 0 j 20 170 m 60 190 l 100 170 l S",
        "0.8 0 0 RG 12 w 1 j 110 170 m 150 190 l 190 170 l S",
        "0 0 0.8 RG 12 w 2 j 20 130 m 60 150 l 100 130 l S",
        "0 0.5 0 RG 8 w 0 J 120 140 m 180 140 l S 1 J 120 125 m 180 125 l S 2 J 120 110 m 180 110 l S",
        "0.3 g 0.3 G 3 w [9 4] 0 d 20 90 m 180 90 l S [2 3 6] 3 d 20 80 m 180 80 l S [] 0 d",
        "0 G 6 w 0 j 2 M 20 30 m 60 60 l 100 30 l S 10 M 110 30 m 150 60 l 190 30 l S",
        "0.6 0.2 0.6 RG 0 w 20 10 m 180 15 l S 0.5 w 20 20 m 180 25 l S",
        "0 G 0 w [6 3] 0 d 20 4.2 m 180 4.2 l S 20 100 m 20 60 l S [] 0 d",
        "0 G 2 w 1 j 1 J " + circle(100, 60, 12) + " S",
    ]),
    "clips": ("", [
        "q 20 20 80 80 re W n 0.9 0.3 0.1 rg 0 0 200 200 re f Q",
        "q " + circle(150, 60, 35) + " W n 0 0.5 0.9 rg 100 0 100 120 re f Q",
        "q 20 120 160 60 re W n " + circle(100, 150, 40) + " W n 0.2 0.7 0.2 rg 0 0 200 200 re f Q",
        "q 110 110 m 190 110 l 190 190 l 110 190 l h 130 130 m 170 130 l 170 170 l 130 170 l h W* n "
        "0.1 g 100 100 100 100 re f Q",
        "q 1 0 0 1 0 0 cm 30 110 m 90 110 l 60 190 l h W n 0.8 0.8 0.1 rg 0 100 100 100 re f Q",
    ]),
    # Clips saved and restored under a curved clip: a clip made inside a q
    # ends at its Q, a form's box clips only the form, and pairs that leave
    # the clip alone paint under the outer one.
    "clip-stack": ("/XObject << /Box 7 0 R >>", [
        circle(100, 100, 80) + " W n",
        "q " + circle(70, 120, 25) + " W n 0.1 0.3 0.9 rg 0 0 200 200 re f "
        "q 40 110 60 20 re W n 1 g 0 0 200 200 re f Q 0.2 g 60 100 10 40 re f Q",
        "0.9 0.3 0.1 rg 0 20 200 40 re f",
        "q 1 0 0 1 110 90 cm /Box Do Q",
        "0.9 0.8 0.2 rg 0 160 200 40 re f",
        " ".join(f"q 0.2 0.6 0.2 rg {8 * i} 97 6 6 re f Q" for i in range(25)),
    ], ["<< /Type /XObject /Subtype /Form /BBox [0 0 60 60] /Length 37 >>\n"
        "stream\n0.3 0.7 0.3 rg -200 -200 400 400 re f\nendstream"]),
    "alpha": ("/ExtGState << /A << /ca 0.5 /CA 0.5 >> /B << /ca 0.25 >> >>", [
        "1 0 0 rg 20 20 100 100 re f",
        "q /A gs 0 0 1 rg 80 80 100 100 re f 0 1 0 RG 10 w 30 170 m 170 30 l S Q",
        "q /B gs 0 g 60 10 20 180 re f Q",
    ]),
    "blendmodes": blend_grid(),
    "groups": ("/ExtGState << /H << /ca 0.5 >> /M << /BM /Multiply >> >> "
               "/XObject << /Plain 7 0 R /Isolated 8 0 R /Knockout 9 0 R /IsolatedKnockout 10 0 R >>", [
        "0.2 0.6 0.9 rg 0 0 200 100 re f 0.9 0.8 0.2 rg 0 100 200 100 re f",
        "q /H gs 1 0 0 1 5 105 cm /Plain Do Q",
        "q 1 0 0 1 105 105 cm /Isolated Do Q",
        "q 1 0 0 1 5 5 cm /Knockout Do Q",
        "q /M gs 1 0 0 1 105 5 cm /IsolatedKnockout Do Q",
    ], [group_form("", "/M gs "), group_form("/I true", "/M gs "), group_form("/K true", "/H gs "),
        group_form("/I true /K true", "/H gs ")]),
    "knockoutblend": ("/XObject << /Knockout 7 0 R /IsolatedKnockout 8 0 R >>", [
        "0.2 0.6 0.9 rg 0 0 200 100 re f 0.9 0.8 0.2 rg 0 100 200 100 re f 0.45 g 0 90 200 20 re f",
        "q 1 0 0 1 5 55 cm /Knockout Do Q",
        "q 1 0 0 1 105 55 cm /IsolatedKnockout Do Q",
    ], [group_form("/K true", "/M gs "), group_form("/I true /K true", "/M gs ")]),
    "colourspaces": ("/ColorSpace << /Cal [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] "
                     "/LabS [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] "
                     "/Icc [/ICCBased 5 0 R] /Ind [/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>] "
                     "/Sep [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 "
                     "/C0 [0 0 0 0] /C1 [0 0.6 1 0] >>] "
                     "/DevN [/DeviceN [/Cyan /Magenta] /DeviceCMYK 6 0 R] >>", [
        "0.25 g 10 150 40 40 re f 0.2 0.5 0.8 rg 60 150 40 40 re f 0.1 0.7 0.2 0.1 k 110 150 40 40 re f",
        "/Cal cs 0.8 0.3 0.2 sc 160 150 30 40 re f",
        "/LabS cs 60 40 -30 sc 10 100 40 40 re f",
        "/Icc cs 0.3 0.6 0.9 sc 60 100 40 40 re f",
        "/Ind cs 2 sc 110 100 40 40 re f",
        "/Sep cs 0.7 sc 160 100 30 40 re f",
        "/DevN cs 0.5 0.8 sc 10 50 80 40 re f",
        "/DeviceGray CS 0.5 SC 4 w 100 70 m 190 70 l S",
    ]),
}

# Objects 5 and 6 of every page file: an ICC stream whose profile is not
# read (N 3, no Alternate), so the space falls back on DeviceRGB, and the
# DeviceN tint transform (cyan and magenta tints to CMYK).
ICC_STREAM = "<< /N 3 /Length 4 >>\nstream\nnone\nendstream"
TINT_STREAM = ("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Length 7 >>\n"
               "stream\n{ 0 0 }\nendstream")


def write_pdf(path, resources, content, extra=()):
    """Objects 7 on of the file are `extra`, in order."""
    body = "\n".join(content)
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << "
        + resources + " >> >>",
        f"<< /Length {len(body)} >>\nstream\n{body}\nendstream",
        ICC_STREAM,
        TINT_STREAM,
        *extra,
    ]
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, (resources, content, *extra) in PAGES.items():
        write_pdf(os.path.join(folder, name + ".pdf"), resources, content, *extra)
    print("\n".join(sorted(PAGES)))


if __name__ == "__main__":
    main()
