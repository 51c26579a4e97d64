#!/usr/bin/env python3
"""Writes PDF pages of large pictures, one file each, into a folder.

Usage: large_image_pages.py OUT_DIR [NAME...]

Pages (612 x 792 points, the picture over most of the page or, for the
tiled one, over all of it and past its foot):
  flate-9000: a 9000 x 9000 RGB picture, Flate-coded, of coloured blocks
    and thin bars (it compresses to under 2 MB);
  jpx-1400x2100, jpx-1500x2250: RGB JPEG 2000 pictures as opj_compress
    codes them by default;
  jpx-tiled-2717x3701: an RGB JP2 of 1024 x 1024 tiles, six resolutions
    and six quality layers, RPCL progression, SOP and EPH markers, 256 x 256 precincts, the 9/7
    wavelet and segmentation symbols.
The JPEG 2000 pages need opj_compress; without it they are left out. Prints
the names of the pages written, one a line.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

from pdf_writer import pdf_bytes, stream

PAGE = (612, 792)
# Where a picture is drawn on the page: x, y, width, height (points).
INSIDE = (36, 36, 540, 720)
# Over the whole page and past its foot, as a scanned sheet is drawn.
BLEEDING = (0, -96, 612, 834)


def picture_rows(width, height):
    """The rows of an RGB picture: blocks of a colour per cell (an eighth
    of each side), bars of a darker shade along the top and left of every
    cell, and a ramp of blue along each row; no colour comes near white.
    Yields bytes, one row at a time."""
    cell_w = max(1, width // 8)
    cell_h = max(1, height // 8)
    ramp = bytes(x * 200 // max(1, width - 1) for x in range(width))
    cache = {}
    for y in range(height):
        cy = min(7, y // cell_h)
        bar = (y % cell_h) < cell_h // 10
        key = (cy, bar)
        if key not in cache:
            row = bytearray(3 * width)
            for cx in range(8):
                x0 = cx * cell_w
                x1 = width if cx == 7 else x0 + cell_w
                r = 30 + 25 * cx
                g = 210 - 25 * cy
                if bar:
                    r, g = r // 2, g // 2
                row[3 * x0:3 * x1:3] = bytes([r]) * (x1 - x0)
                row[3 * x0 + 1:3 * x1:3] = bytes([g]) * (x1 - x0)
                # A vertical bar at the left of each cell.
                bw = max(1, cell_w // 10)
                row[3 * x0:3 * (x0 + bw):3] = bytes([r // 2]) * bw
                row[3 * x0 + 1:3 * (x0 + bw):3] = bytes([g // 2]) * bw
            row[2::3] = ramp
            cache[key] = bytes(row)
        yield cache[key]


def flate_picture(width, height):
    """The picture of picture_rows, Flate-coded, and its dictionary."""
    coder = zlib.compressobj(6)
    parts = [coder.compress(row) for row in picture_rows(width, height)]
    parts.append(coder.flush())
    data = b"".join(parts)
    return (f"/Type /XObject /Subtype /Image /Width {width} /Height {height} /ColorSpace /DeviceRGB "
            f"/BitsPerComponent 8 /Filter /FlateDecode", data)


def jpx_picture(width, height, options):
    """The picture of picture_rows coded by opj_compress with `options`, or
    None without the encoder."""
    if shutil.which("opj_compress") is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.ppm")
        with open(source, "wb") as f:
            f.write(f"P6\n{width} {height}\n255\n".encode())
            for row in picture_rows(width, height):
                f.write(row)
        target = os.path.join(folder, "out.jp2")
        done = subprocess.run(["opj_compress", "-i", source, "-o", target] + options, capture_output=True)
        if done.returncode != 0:
            sys.stderr.write(done.stderr.decode(errors="replace"))
            return None
        with open(target, "rb") as f:
            data = f.read()
    return f"/Type /XObject /Subtype /Image /Width {width} /Height {height} /Filter /JPXDecode", data


TILED = ["-t", "1024,1024", "-n", "6", "-r", "160,80,40,20,10,1", "-p", "RPCL", "-SOP", "-EPH",
         "-c", "[256,256]", "-I", "-M", "32"]

# name -> (where the picture is drawn, the picture).
PAGES = {
    "flate-9000": (INSIDE, lambda: flate_picture(9000, 9000)),
    "jpx-1400x2100": (INSIDE, lambda: jpx_picture(1400, 2100, [])),
    "jpx-1500x2250": (INSIDE, lambda: jpx_picture(1500, 2250, [])),
    "jpx-tiled-2717x3701": (BLEEDING, lambda: jpx_picture(2717, 3701, TILED)),
}


def write_page(path, place, picture):
    dictionary, data = picture
    x, y, w, h = place
    content = f"q {w} 0 0 {h} {x} {y} cm /P Do Q"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {PAGE[0]} {PAGE[1]}] /Contents 4 0 R "
        "/Resources << /XObject << /P 5 0 R >> >> >>",
        stream("", content),
        stream(dictionary, data),
    ]
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects))


def main():
    folder = sys.argv[1]
    names = sys.argv[2:] or sorted(PAGES)
    os.makedirs(folder, exist_ok=True)
    for name in names:
        place, make = PAGES[name]
        picture = make()
        if picture is None:
            continue
        write_page(os.path.join(folder, name + ".pdf"), place, picture)
        print(name)


if __name__ == "__main__":
    main()
