#!/usr/bin/env python3
"""Writes small PDF test pages of shadings and patterns into a folder.

Usage: shading_pages.py OUT_DIR

Pages: axial and radial shadings with and without Extend, by "sh" and as
shading patterns, radial shadings whose circles contain one another or not,
function-based shadings with a Matrix, a Domain and a Background, a BBox,
free-form and lattice triangle meshes, Coons and tensor-product patch meshes
(one folding over itself), coloured and uncoloured tiling patterns, with a
negative XStep, a rotating Matrix, gaps between cells and cells overlapping
their neighbours. Each page is 200 x 200 points, written by
vector_pages.write_pdf; mesh data is hex-encoded.
"""
import os
import sys

from vector_pages import write_pdf

RED_BLUE = "<< /FunctionType 2 /Domain [0 1] /C0 [0.9 0.1 0.1] /C1 [0.1 0.2 0.9] /N 1 >>"
STITCHED = ("<< /FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 0 1] /Functions ["
            "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.6 0.2] /N 1 >> "
            "<< /FunctionType 2 /Domain [0 1] /C0 [0 0.3 0.8] /C1 [0.9 0.9 0.9] /N 2 >> ] >>")


def pack(records):
    """Mesh data: each record a list of (value, bits) fields, packed most
    significant bit first and padded to a byte."""
    out = bytearray()
    for record in records:
        bits = "".join(format(value, f"0{width}b") for value, width in record)
        bits += "0" * (-len(bits) % 8)
        out += int(bits, 2).to_bytes(len(bits) // 8, "big")
    return out.hex()


def mesh(entries, records):
    data = pack(records) + ">"
    return f"<< {entries} /Filter /ASCIIHexDecode /Length {len(data)} >>\nstream\n{data}\nendstream"


def coord(v):
    """A page coordinate in [0, 200] as 16 bits over Decode [0 200]."""
    return (round(v / 200 * 65535), 16)


def colour(*c):
    return [(round(v * 255), 8) for v in c]


def vertex(flag, x, y, *c):
    return ([(flag, 8)] if flag is not None else []) + [coord(x), coord(y)] + colour(*c)


def patch(flag, points, colours):
    return [(flag, 8)] + [f for x, y in points for f in (coord(x), coord(y))] + [f for c in colours
                                                                                 for f in colour(*c)]


RGB_DECODE = "/Decode [0 200 0 200 0 1 0 1 0 1]"
MESH_BITS = "/BitsPerCoordinate 16 /BitsPerComponent 8"
# A Coons patch over (20, 20) to (180, 100) with bowed edges, and one
# sharing its top edge (flag 2: the previous p33 .. p30).
COONS = [(20, 20), (60, 10), (140, 30), (180, 20), (190, 50), (170, 80), (180, 100), (140, 110), (60, 90),
         (20, 100), (30, 70), (10, 40)]
COONS_ON_TOP = [(10, 130), (30, 160), (20, 190), (70, 180), (130, 195), (180, 185), (190, 150), (170, 120)]
# A tensor patch whose rows rise and fall back, shifted right as they go:
# it lies twice over a band, and there the part with the larger t shows,
# though the part with the smaller t is drawn later.
FOLDED = [(20 + 25 * (k // 4 + k % 4), (35, 198, 198, 88)[k // 4])
          for k in (0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 5, 6, 10, 9)]


def tiling(entries, content):
    return f"<< /PatternType 1 {entries} /Resources << >> /Length {len(content)} >>\nstream\n{content}\nendstream"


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
    # 15: free-form triangles: one of three new vertices, then flags 1 and 2
    mesh(f"/ShadingType 4 /ColorSpace /DeviceRGB {MESH_BITS} /BitsPerFlag 8 {RGB_DECODE}", [
        vertex(0, 20, 20, 1, 0, 0), vertex(0, 100, 30, 0, 1, 0), vertex(0, 40, 120, 0, 0, 1),
        vertex(1, 140, 110, 1, 1, 0), vertex(2, 180, 180, 1, 0, 1), vertex(1, 30, 190, 0, 1, 1)]),
    # 16: a lattice of 3 x 3 vertices carrying t, through a Function
    mesh(f"/ShadingType 5 /ColorSpace /DeviceRGB {MESH_BITS} /VerticesPerRow 3 /Decode [0 200 0 200 0 1] "
         f"/Function {STITCHED}",
         [vertex(None, x, y, t) for x, y, t in [(20, 20, 0), (100, 30, 0.3), (180, 20, 0.1),
                                                (30, 100, 0.5), (100, 110, 1), (170, 90, 0.6),
                                                (20, 180, 0.2), (110, 170, 0.7), (180, 185, 0.9)]]),
    # 17: Coons patches, the second sharing the first one's top edge
    mesh(f"/ShadingType 6 /ColorSpace /DeviceRGB {MESH_BITS} /BitsPerFlag 8 {RGB_DECODE}", [
        patch(0, COONS, [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0)]),
        patch(2, COONS_ON_TOP, [(0, 1, 1), (1, 0, 1)])]),
    # 18: a tensor patch folding over itself
    mesh(f"/ShadingType 7 /ColorSpace /DeviceRGB {MESH_BITS} /BitsPerFlag 8 {RGB_DECODE}", [
        patch(0, FOLDED, [(1, 0, 0), (0, 0, 1), (0, 1, 0), (1, 1, 0)])]),
    # 19: coloured cell: a red diamond and a blue bar, 24 x 24 steps (whole
    # pixels at 72 and 150 dpi: the oracles round steps to pixels)
    tiling("/PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24",
           "1 0 0 rg 12 2.4 m 21.6 12 l 12 21.6 l 2.4 12 l h f 0 0 1 rg 0 0 24 4.8 re f"),
    # 20: uncoloured cell with gaps (BBox smaller than the steps), negative
    # XStep, rotated and scaled
    tiling("/PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep -16 /YStep 14 /Matrix [0.866 0.5 -0.5 0.866 3 7]",
           "0 0 m 10 0 l 5 10 l h f"),
    # 21: a cell larger than its steps: its triangles overlap the
    # neighbours' (painted in the order of the negative steps)
    tiling("/PaintType 1 /TilingType 2 /BBox [0 0 36 36] /XStep -24 /YStep -24",
           "0 0.6 0 rg 0 0 m 36 0 l 0 36 l h f 0.9 0.5 0 rg 4.8 4.8 9.6 9.6 re f 0 G 1.44 w 0 0 m 36 36 l S"),
]

SHADING_RESOURCES = ("/Shading << /Ax 7 0 R /AxS 8 0 R /RaIn 9 0 R /RaOut 10 0 R /Fn 11 0 R /Gray 14 0 R "
                     "/Free 15 0 R /Lattice 16 0 R /Coons 17 0 R /Folded 18 0 R >> "
                     "/Pattern << /PAx << /PatternType 2 /Shading 8 0 R >> "
                     "/PRa << /PatternType 2 /Shading 10 0 R /Matrix [1 0 0 1 10 -20] >> "
                     "/PFn << /PatternType 2 /Shading 12 0 R >> /T 19 0 R /U 20 0 R /O 21 0 R >> "
                     "/ColorSpace << /UP [/Pattern /DeviceRGB] >>")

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
    "triangles": ["/Free sh"],
    "lattice": ["/Lattice sh"],
    "coons": ["/Coons sh"],
    "folded": ["/Folded sh"],
    "tiles": [
        "/Pattern cs /T scn 9.6 9.6 180 76.8 re f",
        "q 1 0 0 1 0 100.8 cm 0.5 0 0 0.5 0 0 cm /Pattern cs /T scn 19.2 19.2 340 153.6 re f Q",
    ],
    "uncoloured": [
        "/UP cs 0.2 0.5 0.9 /U scn 10 10 180 180 re f",
        "/UP CS 0.9 0.1 0.1 /U SCN 8 w 30 30 m 170 170 l S",
    ],
    "overlapping": [
        "/Pattern cs /O scn 0 0 200 200 re f",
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
