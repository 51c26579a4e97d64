#!/usr/bin/env python3
"""Writes a 600 x 600 point page of COUNT stroked three-point paths in one
Flate content stream, the kind of page where the paths past the engine's
limit of recorded points are painted by reference to their content place.

Usage: many_paths_page.py COUNT OUT.pdf
"""
import random
import sys
import zlib

sys.path.insert(0, __file__.rsplit("/", 2)[0] + "/tests/pdf/paint")
from pdf_writer import pdf_bytes, stream  # noqa: E402


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(7)
    lines = ["0.2 w"]
    for _ in range(count):
        x, y = rng.uniform(10, 590), rng.uniform(10, 590)
        lines.append(f"{x:.2f} {y:.2f} m {x + 5:.2f} {y + 3:.2f} l {x + 2:.2f} {y + 6:.2f} l S")
    content = zlib.compress("\n".join(lines).encode("latin-1"))
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents 4 0 R >>",
        stream("/Filter /FlateDecode", content),
    ]
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects))


if __name__ == "__main__":
    main()
