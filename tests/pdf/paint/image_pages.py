#!/usr/bin/env python3
"""Writes small PDF test pages that paint images, one file each, into a folder.

Usage: image_pages.py OUT_DIR

Pages: 8-bit gray, RGB and CMYK samples; 1, 2 and 4 bits per component;
16-bit samples; Indexed images; Decode arrays (inverted and narrowed);
image masks painted in the fill colour; stencil masks (Mask stream),
colour-key masks (Mask array) and soft masks (SMask); inline images;
rotated, sheared, magnified and shrunk images; constant alpha; soft masks
of the graphics state (luminosity with a backdrop, alpha, a transfer
function, None); JPEG (DCT)
and JPEG 2000 (JPX) data made with cjpeg and opj_compress when they are
installed, among them 4-bit JPX indexes of an Indexed colour space. Each page is 200 x 200 points and prints its name.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

from pdf_writer import pdf_bytes


def gradient(width, height, channels, bits=8):
    """Smooth ramps along both axes, one direction per channel, packed at
    `bits` bits."""
    top = (1 << bits) - 1
    values = []
    for y in range(height):
        for x in range(width):
            u = x / (width - 1)
            v = y / (height - 1)
            ramps = [u, v, (u + v) / 2, 1 - u]
            for c in range(channels):
                values.append(round(ramps[c % 4] * top))
    return pack(values, bits, width * channels)


def pack(values, bits, per_row):
    """Rows of `per_row` samples of `bits` bits, each row padded to a byte."""
    out = bytearray()
    for start in range(0, len(values), per_row):
        row = values[start:start + per_row]
        if bits == 16:
            for v in row:
                out += bytes([v >> 8, v & 255])
            continue
        acc = 0
        used = 0
        for v in row:
            acc = (acc << bits) | v
            used += bits
            if used == 8:
                out.append(acc)
                acc = used = 0
        if used:
            out.append(acc << (8 - used))
    return bytes(out)


def checker(width, height, cell):
    """A 1-bit checkerboard."""
    values = [((x // cell) + (y // cell)) % 2 for y in range(height) for x in range(width)]
    return pack(values, 1, width)


def blocks(width, height, cell, bits):
    """Palette indexes 0 to 15 in square cells."""
    values = [((x // cell) + 4 * (y // cell)) % 16 for y in range(height) for x in range(width)]
    return pack(values, bits, width)


def disc(width, height):
    """An 8-bit soft disc: opaque in the middle, fading to the edges."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            dx = (x + 0.5) / width - 0.5
            dy = (y + 0.5) / height - 0.5
            out.append(max(0, min(255, round(255 * (1 - 2.2 * (dx * dx + dy * dy) ** 0.5)))))
    return bytes(out)


def image(width, height, space, bits, data, extra=""):
    return (f"<< /Type /XObject /Subtype /Image /Width {width} /Height {height} /ColorSpace {space} "
            f"/BitsPerComponent {bits} {extra} /Filter /FlateDecode", zlib.compress(data))


def codec_image(tool, suffix, width, height, channels, extra=""):
    """An image compressed by an installed encoder, or None without it."""
    if shutil.which(tool) is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in." + ("pgm" if channels == 1 else "ppm"))
        with open(source, "wb") as f:
            f.write(f"P{5 if channels == 1 else 6}\n{width} {height}\n255\n".encode())
            f.write(gradient(width, height, channels))
        target = os.path.join(folder, "out." + suffix)
        if tool == "cjpeg":
            command = ["cjpeg", "-quality", "95", "-outfile", target, source]
        else:
            command = ["opj_compress", "-i", source, "-o", target, "-n", "3"]
        if subprocess.run(command, capture_output=True).returncode != 0:
            return None
        with open(target, "rb") as f:
            data = f.read()
    space = "/DeviceGray" if channels == 1 else "/DeviceRGB"
    name = "/DCTDecode" if tool == "cjpeg" else "/JPXDecode"
    spaced = f"/ColorSpace {space} /BitsPerComponent 8" if tool == "cjpeg" else ""
    return (f"<< /Type /XObject /Subtype /Image /Width {width} /Height {height} {spaced} {extra} /Filter {name}",
            data)


def jpx_indexes(width, height, cell):
    """4-bit blocks of `cell` pixels (the indexes of PALETTE) coded by
    opj_compress from raw samples, as a JPX image over an Indexed colour
    space; None without the encoder."""
    if shutil.which("opj_compress") is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.raw")
        with open(source, "wb") as f:
            f.write(bytes(((x // cell) + (y // cell) * 3) % 16 for y in range(height) for x in range(width)))
        target = os.path.join(folder, "out.jp2")
        command = ["opj_compress", "-i", source, "-o", target, "-F", f"{width},{height},1,4,u", "-n", "3"]
        if subprocess.run(command, capture_output=True).returncode != 0:
            return None
        with open(target, "rb") as f:
            data = f.read()
    return (f"<< /Type /XObject /Subtype /Image /Width {width} /Height {height} "
            f"/ColorSpace [/Indexed /DeviceRGB 15 {PALETTE}] /BitsPerComponent 4 /Filter /JPXDecode", data)


PALETTE = "<FF0000 00C000 0000FF FFFF00 00FFFF FF00FF 808080 000000 FF8000 8000FF 0080FF 80FF00 " \
          "FFFFFF C0C0C0 400000 004000>"


def pages():
    """name -> (objects by resource name, content)."""
    inverted = "/Decode [1 0]"
    rgb = image(24, 16, "/DeviceRGB", 8, gradient(24, 16, 3))
    result = {
        "gray-rgb-cmyk": ({"/A": image(16, 12, "/DeviceGray", 8, gradient(16, 12, 1)),
                           "/B": rgb,
                           "/C": image(10, 10, "/DeviceCMYK", 8, gradient(10, 10, 4))},
                          "q 80 0 0 60 10 130 cm /A Do Q q 90 0 0 60 100 130 cm /B Do Q "
                          "q 80 0 0 80 60 20 cm /C Do Q"),
        "depths": ({"/A": image(20, 20, "/DeviceGray", 1, checker(20, 20, 3)),
                    "/B": image(20, 20, "/DeviceRGB", 2, gradient(20, 20, 3, 2)),
                    "/C": image(20, 20, "/DeviceGray", 4, gradient(20, 20, 1, 4)),
                    "/D": image(20, 20, "/DeviceRGB", 16, gradient(20, 20, 3, 16))},
                   "q 80 0 0 80 10 110 cm /A Do Q q 80 0 0 80 110 110 cm /B Do Q "
                   "q 80 0 0 80 10 10 cm /C Do Q q 80 0 0 80 110 10 cm /D Do Q"),
        "indexed": ({"/A": image(16, 16, f"[/Indexed /DeviceRGB 15 {PALETTE}]", 4, blocks(16, 16, 4, 4)),
                     "/B": image(16, 16, f"[/Indexed /DeviceRGB 15 {PALETTE}]", 8, blocks(16, 16, 4, 8)),
                     "/C": image(16, 16, f"[/Indexed /DeviceRGB 15 {PALETTE}]", 4, blocks(16, 16, 4, 4),
                                 "/Decode [15 0]")},
                    "q 90 0 0 90 5 105 cm /A Do Q q 90 0 0 90 105 105 cm /B Do Q q 90 0 0 90 55 5 cm /C Do Q"),
        "decode": ({"/A": image(20, 20, "/DeviceGray", 8, gradient(20, 20, 1), inverted),
                    "/B": image(20, 20, "/DeviceRGB", 8, gradient(20, 20, 3), "/Decode [0 0.5 1 0 0.2 0.8]"),
                    "/C": image(20, 20, "/DeviceGray", 1, checker(20, 20, 4), inverted)},
                   "q 80 0 0 80 10 110 cm /A Do Q q 80 0 0 80 110 110 cm /B Do Q q 80 0 0 80 60 10 cm /C Do Q"),
        "image-masks": ({"/M": ("<< /Type /XObject /Subtype /Image /Width 24 /Height 24 /ImageMask true "
                                "/Filter /FlateDecode", zlib.compress(checker(24, 24, 4))),
                         "/N": ("<< /Type /XObject /Subtype /Image /Width 24 /Height 24 /ImageMask true "
                                "/Decode [1 0] /Filter /FlateDecode", zlib.compress(checker(24, 24, 6)))},
                        "0 0.4 0.9 rg q 90 0 0 90 5 105 cm /M Do Q 0.9 0.2 0.1 rg q 90 0 0 90 105 105 cm /N Do Q "
                        "0.1 0.6 0.2 rg q 190 0 0 90 5 5 cm /M Do Q"),
        "masks": ({"/S": image(24, 16, "/DeviceRGB", 8, gradient(24, 16, 3), "/SMask 9 0 R"),
                   "/K": image(24, 16, "/DeviceRGB", 8, gradient(24, 16, 3), "/Mask [0 120 0 255 0 255]"),
                   "/T": image(24, 16, "/DeviceRGB", 8, gradient(24, 16, 3), "/Mask 10 0 R")},
                  "0.9 0.9 0.2 rg 0 0 200 200 re f q 90 0 0 90 5 105 cm /S Do Q q 90 0 0 90 105 105 cm /K Do Q "
                  "q 190 0 0 90 5 5 cm /T Do Q"),
        "transforms": ({"/B": rgb},
                       "q 60 40 -40 60 70 100 cm /B Do Q q 40 0 30 50 10 10 cm /B Do Q "
                       "q 3 0 0 2 150 20 cm /B Do Q q -60 0 0 -40 190 190 cm /B Do Q"),
        "alpha": ({"/B": rgb, "/G": "<< /ca 0.5 >>"},
                  "1 0 0 rg 20 20 160 60 re f q /G gs 180 0 0 120 10 40 cm /B Do Q"),
        "soft-masks": ({"/B": rgb, "/L": "<< /SMask << /S /Luminosity /G 5 0 R /BC [0.5] >> >>",
                        "/A": "<< /SMask << /S /Alpha /G 6 0 R >> >>",
                        "/T": "<< /SMask << /S /Luminosity /G 5 0 R /TR 7 0 R >> >>",
                        "/N": "<< /SMask /None >>"},
                       "q /L gs 1 0 0 rg 0 100 200 100 re f Q q /A gs 0 0 1 rg 0 0 100 100 re f "
                       "180 0 0 40 10 5 cm /B Do Q q /T gs /N gs 0 0.6 0 rg 100 0 100 100 re f Q "
                       "q /T gs 0.2 0.2 0.2 rg 110 60 80 30 re f Q"),
        "inline": ({},
                   "q 80 0 0 80 10 110 cm BI /W 8 /H 8 /CS /G /BPC 8 ID\n"
                   + "".join(chr(30 * ((x + y) % 8)) for y in range(8) for x in range(8))
                   + "\nEI Q q 80 0 0 80 110 110 cm BI /W 4 /H 4 /CS /RGB /BPC 8 /F /AHx ID\n"
                   + "".join(f"{(x * 60) % 256:02X}{(y * 60) % 256:02X}80" for y in range(4) for x in range(4))
                   + ">\nEI Q 0.8 0 0.4 rg q 180 0 0 80 10 10 cm BI /W 16 /H 8 /IM true ID\n"
                   + "".join(chr(b) for b in checker(16, 8, 2)) + "\nEI Q"),
    }
    jpeg = codec_image("cjpeg", "jpg", 32, 24, 3)
    jpx = codec_image("opj_compress", "jp2", 32, 24, 3)
    codecs = {}
    content = ""
    if jpeg:
        codecs["/J"] = jpeg
        content += "q 180 0 0 80 10 110 cm /J Do Q "
    if jpx:
        codecs["/X"] = jpx
        content += "q 180 0 0 80 10 10 cm /X Do Q"
    indexes = jpx_indexes(32, 32, 8)
    if indexes:
        result["jpx-indexed"] = ({"/I": indexes}, "q 180 0 0 180 10 10 cm /I Do Q")
    if codecs:
        result["codecs"] = (codecs, content)
    return result


# Objects 5 to 10: a luminosity group (gray levels), an alpha group (one
# opaque and one half-transparent shape), a transfer function inverting the
# mask, an unused slot, the soft mask of image /S and the stencil mask of
# image /T.
GROUPS = [
    ("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >>",
     b"0.2 g 20 110 70 80 re f 1 g 110 120 70 60 re f 0.7 g 20 20 160 40 re f"),
    ("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /ExtGState << /H << /ca 0.5 >> >> >>",
     b"0 g 10 50 50 40 re f /H gs 40 10 50 50 re f"),
    ("<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>", None),
    ("null", None),
]
SHARED = [
    ("<< /Type /XObject /Subtype /Image /Width 24 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8 "
     "/Filter /FlateDecode", zlib.compress(disc(24, 16))),
    ("<< /Type /XObject /Subtype /Image /Width 24 /Height 16 /ImageMask true /Filter /FlateDecode",
     zlib.compress(checker(24, 16, 4))),
]


def write_pdf(path, resources, content):
    names = sorted(resources)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    ]
    xobjects = " ".join(f"{n} {11 + i} 0 R" for i, n in enumerate(names) if isinstance(resources[n], tuple))
    states = " ".join(f"{n} {resources[n]}" for n in names if isinstance(resources[n], str))
    objects.append(("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << "
                    f"/XObject << {xobjects} >> /ExtGState << {states} >> >> >>").encode())
    body = content.encode("latin-1")
    objects.append(b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream")
    for dictionary, data in GROUPS:
        if data is None:
            objects.append(dictionary.encode())
        else:
            objects.append(dictionary.encode() + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
    for dictionary, data in SHARED:
        objects.append(dictionary.encode() + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
    for n in names:
        if isinstance(resources[n], tuple):
            dictionary, data = resources[n]
            objects.append(dictionary.encode() + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
        else:
            objects.append(b"null")
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects, version="1.5"))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    made = pages()
    for name, (resources, content) in made.items():
        write_pdf(os.path.join(folder, name + ".pdf"), resources, content)
    print("\n".join(sorted(made)))


if __name__ == "__main__":
    main()
