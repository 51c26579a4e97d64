#!/usr/bin/env python3
"""Writes a 1152 x 1536 point page (2400 x 3200 pixels at 150 dpi) that
draws one form XObject COUNT times, each some 20 x 20 pixels: a small
drawing of forty filled and stroked curves.

Usage: form_page.py COUNT OUT.pdf
"""
import random
import sys
import zlib

sys.path.insert(0, __file__.rsplit("/", 2)[0] + "/tests/pdf/paint")
from pdf_writer import pdf_bytes, stream  # noqa: E402

WIDTH, HEIGHT = 1152, 1536


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(7)
    lines = []
    for _ in range(count):
        x, y = rng.uniform(0, WIDTH - 10), rng.uniform(0, HEIGHT - 10)
        lines.append(f"q 1 0 0 1 {x:.2f} {y:.2f} cm /F Do Q")
    content = zlib.compress("\n".join(lines).encode("latin-1"))
    form = []
    for i in range(40):
        a, b = i % 10, i // 10 * 2.5
        form.append(f"{i / 40:.3f} 0.3 0.6 rg {a} {b} m {a + 3} {b + 4} {a + 5} {b - 2} {a + 1} {b + 1} c b")
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {WIDTH} {HEIGHT}] /Contents 4 0 R "
        "/Resources << /XObject << /F 5 0 R >> >> >>",
        stream("/Filter /FlateDecode", content),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << >>",
               "\n".join(form).encode("latin-1")),
    ]
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects))


if __name__ == "__main__":
    main()
