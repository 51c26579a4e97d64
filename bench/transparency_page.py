#!/usr/bin/env python3
"""Writes a 1152 x 1536 point page (2400 x 3200 pixels at 150 dpi) of COUNT
small translucent objects: knockout groups (a form of two overlapping
squares painted at half opacity) or squares under a luminosity soft mask
(a form of a gray square over a black backdrop). Each one covers some 20
x 20 pixels of the page.

Usage: transparency_page.py COUNT groups|masks OUT.pdf
"""
import random
import sys
import zlib

sys.path.insert(0, __file__.rsplit("/", 2)[0] + "/tests/pdf/paint")
from pdf_writer import pdf_bytes, stream  # noqa: E402

WIDTH, HEIGHT = 1152, 1536


def main():
    count, kind, path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    rng = random.Random(5)
    paint = "/G Do" if kind == "groups" else "/M gs 0 0 10 10 re f"
    lines = ["/H gs"]
    for _ in range(count):
        x, y = rng.uniform(0, WIDTH - 10), rng.uniform(0, HEIGHT - 10)
        lines.append(f"q {rng.random():.3f} 0.4 0.6 rg 1 0 0 1 {x:.2f} {y:.2f} cm {paint} Q")
    content = zlib.compress("\n".join(lines).encode("latin-1"))
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {WIDTH} {HEIGHT}] /Contents 4 0 R "
        "/Resources << /XObject << /G 5 0 R >> /ExtGState << /H << /ca 0.5 >> "
        "/M << /SMask << /S /Luminosity /G 6 0 R >> >> >> >> >>",
        stream("/Filter /FlateDecode", content),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
               "/Group << /S /Transparency /I true /K true >>", b"0 0 7 7 re f 3 3 7 7 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
               "/Group << /S /Transparency /CS /DeviceGray >>", b"0.7 g 2 2 6 6 re f"),
    ]
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects))


if __name__ == "__main__":
    main()
