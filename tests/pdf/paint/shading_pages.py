#!/usr/bin/env python3
"""Writes small PDF test pages of shadings and patterns into a folder.

Usage: shading_pages.py OUT_DIR

Pages: axial and radial shadings with and without Extend, by "sh" and as
shading patterns, radial shadings whose circles contain one another or not,
function-based shadings with a Matrix, a Domain and a Background, and a
BBox. Each page is 200 x 200 points, written by vector_pages.write_pdf.
"""
import os
import sys

from vector_pages import write_pdf

RED_BLUE = "<< /FunctionType 2 /Domain [0 1] /C0 [0.9 0.1 0.1] /C1 [0.1 0.2 0.9] /N 1 >>"
STITCHED = ("<< /FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 0 1] /Functions ["
            "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.6 0.2] /N 1 >> "
            "<< /FunctionType 2 /Domain [0 1] /C0 [0 0.3 0.8] /C1 [0.9 0.9 0.9] /N 2 >> ] >>")


def calculator(domain, code):
    return (f"<< /FunctionType 4 /Domain [{domain}] /Range [0 1 0 1 0 1] /Length {len(code)} >>\n"
            f"stream\n{code}\nendstream")


# Objects 7 on: the shadings the pages name.
SHADINGS = [
    # 7: axial, extended both ways
    f"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 160 0] /Function {RED_BLUE} "
    "/Extend [true true] >>",
    # 8: axial, not extended, a stitched function, along a slant
    f"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 20 120 90] /Function {STITCHED} >>",
    # 9: radial, one circle inside the other, extended
    f"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [90 110 10 100 100 80] /Function {RED_BLUE} "
    "/Extend [true true] >>",
    # 10: radial, circles apart (a cone), not extended
    f"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 10 150 140 40] /Function {STITCHED} >>",
    # 11: function-based, a calculator of (x, y), under a Matrix
    "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [120 0 0 120 40 40] /Function 13 0 R >>",
    # 12: function-based pattern shading with a Background and a Domain
    "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0.2 0.8 0.2 0.8] /Matrix [150 0 0 150 25 25] "
    "/Background [0.9 0.9 0.3] /Function 13 0 R >>",
    # 13: the calculator (x, y) -> (x, y, 1 - x)
    calculator("0 1 0 1", "{ 1 index 1 exch sub }"),
    # 14: gray axial with a BBox
    "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 0 200] /BBox [30 30 170 120] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> /Extend [true true] >>",
]

SHADING_RESOURCES = ("/Shading << /Ax 7 0 R /AxS 8 0 R /RaIn 9 0 R /RaOut 10 0 R /Fn 11 0 R /Gray 14 0 R >> "
                     "/Pattern << /PAx << /PatternType 2 /Shading 8 0 R >> "
                     "/PRa << /PatternType 2 /Shading 10 0 R /Matrix [1 0 0 1 10 -20] >> "
                     "/PFn << /PatternType 2 /Shading 12 0 R >> >>")

PAGES = {
    "axial": [
        "q 0 100 200 100 re W n /Ax sh Q",
        "/Pattern cs /PAx scn 10 10 180 80 re f",
    ],
    "radial": [
        "q 0 0 200 200 re W n /RaIn sh Q",
    ],
    "cone": [
        "0.9 g 0 0 200 200 re f /RaOut sh",
        "/Pattern cs /PRa scn 0 0 m 60 0 l 0 60 l h f",
    ],
    "function": [
        "/Fn sh",
        "q 0.5 0 0 0.5 100 0 cm /Pattern cs /PFn scn 40 40 120 120 re f Q",
    ],
    "bbox": [
        "1 0 0 rg 0 0 200 200 re f q 1 0 0 1 0 20 cm /Gray sh Q",
    ],
}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, content in PAGES.items():
        write_pdf(os.path.join(folder, name + ".pdf"), SHADING_RESOURCES, content, SHADINGS)
    print("\n".join(sorted(PAGES)))


if __name__ == "__main__":
    main()
