#!/usr/bin/env python3
"""Writes a 1152 x 1536 point page (2400 x 3200 pixels at 150 dpi) of COUNT
`q ... Q` pairs, each filling a small square, under one clip set before
them: a circle (four curves) or a rectangle. Every pair saves and restores
the clip without changing it.

Usage: clip_pairs_page.py COUNT circle|rect OUT.pdf
"""
import random
import sys
import zlib

sys.path.insert(0, __file__.rsplit("/", 2)[0] + "/tests/pdf/paint")
from pdf_writer import pdf_bytes, stream  # noqa: E402

WIDTH, HEIGHT = 1152, 1536


def clip_path(shape):
    if shape == "rect":
        return f"40 40 {WIDTH - 80} {HEIGHT - 80} re W n"
    cx, cy, r = WIDTH / 2, HEIGHT / 2, WIDTH / 2 - 20
    k = 0.5523 * r
    return (f"{cx + r} {cy} m {cx + r} {cy + k} {cx + k} {cy + r} {cx} {cy + r} c "
            f"{cx - k} {cy + r} {cx - r} {cy + k} {cx - r} {cy} c "
            f"{cx - r} {cy - k} {cx - k} {cy - r} {cx} {cy - r} c "
            f"{cx + k} {cy - r} {cx + r} {cy - k} {cx + r} {cy} c h W n")


def main():
    count, shape, path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    rng = random.Random(11)
    lines = [clip_path(shape)]
    for _ in range(count):
        x, y = rng.uniform(0, WIDTH - 6), rng.uniform(0, HEIGHT - 6)
        lines.append(f"q {rng.random():.3f} 0.4 0.6 rg 1 0 0 1 {x:.2f} {y:.2f} cm 0 0 5 5 re f Q")
    content = zlib.compress("\n".join(lines).encode("latin-1"))
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {WIDTH} {HEIGHT}] /Contents 4 0 R >>",
        stream("/Filter /FlateDecode", content),
    ]
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects))


if __name__ == "__main__":
    main()
