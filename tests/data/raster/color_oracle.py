#!/usr/bin/env python3
"""Reference colour conversions for the raster colour tests, computed
independently in double precision. Prints one line per input:
the input bytes, then the output bytes."""
import math
import sys

GRID = [0, 37, 100, 128, 200, 255]
LAB_L = list(range(0, 256, 17))
LAB_AB = [0, 40, 96, 128, 160, 220, 255]


def to_byte(v):
    if not v >= 0:
        return 0
    if v > 1:
        return 255
    return int(math.floor(255 * v + 0.5))


def cmyk_to_rgb(c, m, y, k):
    return [0 if 255 - k < v else 255 - k - v for v in (c, m, y)]


def gray_of_rgb(r, g, b):
    # Rounded divisions by 255: (85 B + 170 G) / 255, then (128 u + 127 R) / 255.
    u = round((85 * b + 170 * g) / 255)
    return round((128 * u + 127 * r) / 255)


def lab_to_rgb(l_byte, a_byte, b_byte):
    lum = min(max(l_byte / 255 * 100, 0), 100)
    fa = 0.232 * min(max(a_byte - 128, -128), 127)
    fb = 0.58 * min(max(b_byte - 128, -128), 127)

    def finv(v):
        return ((v + 16) / 116) ** 3 if v > 8 else v * 0.0011070565

    x = 0.95047 * finv(max(0.0, lum + fa))
    y = finv(lum)
    z = 1.08883 * finv(max(0.0, lum - fb))
    lin = [3.24071 * x - 1.53726 * y - 0.498571 * z,
           -0.969258 * x + 1.87599 * y + 0.0415557 * z,
           0.0556352 * x - 0.203996 * y + 1.05707 * z]
    out = []
    for c in lin:
        e = 1.055 * c ** (1 / 2.4) - 0.055 if c > 0.0031308 else 12.92 * c
        out.append(to_byte(min(max(e, 0.0), 1.0)))
    return out


def main():
    mode = sys.argv[1]
    if mode in ("cmyk-rgb", "cmyk-gray"):
        for c in GRID:
            for m in GRID:
                for y in GRID:
                    for k in GRID:
                        rgb = cmyk_to_rgb(c, m, y, k)
                        out = rgb if mode == "cmyk-rgb" else [gray_of_rgb(*rgb)]
                        print(c, m, y, k, *out)
    elif mode in ("lab-rgb", "lab-gray"):
        for l in LAB_L:
            for a in LAB_AB:
                for b in LAB_AB:
                    rgb = lab_to_rgb(l, a, b)
                    out = rgb if mode == "lab-rgb" else [gray_of_rgb(*rgb)]
                    print(l, a, b, *out)
    elif mode == "rgb-gray":
        for r in GRID:
            for g in GRID:
                for b in GRID:
                    print(r, g, b, to_byte(0.3 * r / 255 + 0.59 * g / 255 + 0.11 * b / 255))


main()
