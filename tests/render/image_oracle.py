#!/usr/bin/python3
"""Decodes an image with an independent decoder and prints it as RGBA.

Usage: image_oracle.py jpeg|jpeg-half|pillow|magick FILE...
       image_oracle.py makejpeg OUT WIDTH HEIGHT
       image_oracle.py affine FILE WIDTH HEIGHT A B C D E F
       image_oracle.py shrink FILE WIDTH HEIGHT
Output, for each file: "WIDTH HEIGHT HASALPHA\n" and WIDTH*HEIGHT*4 bytes
R, G, B, A; "-1 -1 0\n" for a file the decoder refuses.
jpeg runs djpeg (jpeg-half: djpeg -scale 1/2), pillow uses Pillow (PNG, BMP, GIF), magick ImageMagick.
16-bit samples keep their high byte; samples of fewer bits are scaled to 8.
"""
import os
import subprocess
import sys


def read_pnm(data):
    """Parses one binary PNM image: (width, height, channels, samples 0..255)."""
    fields, pos = [], 2
    magic = data[:2]
    wanted = 2 if magic == b"P4" else 3
    while len(fields) < wanted:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(int(data[start:pos]))
    pos += 1
    width, height = fields[0], fields[1]
    if magic == b"P4":
        stride = (width + 7) // 8
        out = bytearray()
        for y in range(height):
            row = data[pos + y * stride:pos + (y + 1) * stride]
            out += bytes(0 if (row[x >> 3] >> (7 - (x & 7))) & 1 else 255 for x in range(width))
        return width, height, 1, out
    maxval = fields[2]
    channels = 3 if magic == b"P6" else 1
    count = width * height * channels
    if maxval > 255:
        raw = data[pos:pos + count * 2]
        samples = bytes(raw[i * 2] for i in range(count))
    else:
        raw = data[pos:pos + count]
        samples = raw if maxval == 255 else bytes(v * 255 // maxval for v in raw)
    return width, height, channels, samples


def to_rgba(width, height, channels, samples, alpha=None):
    out = bytearray(width * height * 4)
    for i in range(width * height):
        if channels == 3:
            out[i * 4:i * 4 + 3] = samples[i * 3:i * 3 + 3]
        else:
            out[i * 4:i * 4 + 3] = bytes([samples[i]] * 3)
        out[i * 4 + 3] = alpha[i] if alpha is not None else 255
    return out


def run(command):
    # djpeg exits with 2 after a warning (such as extraneous bytes) and still
    # writes the image.
    result = subprocess.run(command, capture_output=True)
    if result.returncode not in (0, 2) or not result.stdout:
        raise ValueError(command)
    return result.stdout


# ImageMagick's own tools, not a stand-in earlier on the PATH.
os.environ["PATH"] = "/usr/bin:" + os.environ.get("PATH", "")


def decode(kind, path):
    has_alpha = 0
    if kind in ("jpeg", "jpeg-half"):
        scale = ["-scale", "1/2"] if kind == "jpeg-half" else []
        width, height, channels, samples = read_pnm(run(["djpeg", "-pnm"] + scale + [path]))
        rgba = to_rgba(width, height, channels, samples)
    elif kind == "magick":
        size = run(["identify", "-format", "%w %h", path + "[0]"]).split()
        width, height = int(size[0]), int(size[1])
        rgba = run(["convert", path + "[0]", "-depth", "8", "rgba:-"])
        has_alpha = 1
    else:
        from PIL import Image
        image = Image.open(path)
        image.seek(0)
        has_alpha = 1 if ("transparency" in image.info or image.mode in ("RGBA", "LA", "PA")) else 0
        width, height = image.size
        if image.mode in ("I", "I;16", "I;16B"):
            # 16-bit grey: the high byte; transparency compares all 16 bits.
            key = image.info.get("transparency")
            values = list(image.getdata())
            grey = bytes(v >> 8 for v in values)
            alpha = bytes(0 if v == key else 255 for v in values)
            rgba = to_rgba(width, height, 1, grey, alpha)
        elif image.mode == "L" and image.format == "PNG" and "transparency" in image.info:
            # The transparent grey is given in the file's bit depth.
            depth = open(path, "rb").read()[24]
            key = image.info["transparency"] * 255 // ((1 << depth) - 1)
            values = list(image.getdata())
            alpha = bytes(0 if v == key else 255 for v in values)
            rgba = to_rgba(width, height, 1, bytes(values), alpha)
        else:
            rgba = image.convert("RGBA").tobytes()
    return b"%d %d %d\n" % (width, height, has_alpha) + bytes(rgba)


def affine(path, width, height, coefficients):
    """Pillow's nearest-pixel affine resample of the picture into width x
    height; coefficients map output pixel centres to picture coordinates.
    Alpha is 255 where the output pixel and its 8 neighbours fall inside the
    picture (interior pixels), else 0."""
    from PIL import Image
    image = Image.open(path).convert("RGB")
    out = image.transform((width, height), Image.AFFINE, coefficients, resample=Image.NEAREST)
    inside = Image.new("L", image.size, 255).transform((width, height), Image.AFFINE, coefficients,
                                                        resample=Image.NEAREST)
    mask = inside.load()
    rgba = bytearray(out.convert("RGBA").tobytes())
    for y in range(height):
        for x in range(width):
            interior = all(0 <= x + dx < width and 0 <= y + dy < height and mask[x + dx, y + dy] == 255
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1))
            rgba[(y * width + x) * 4 + 3] = 255 if interior else 0
    return b"%d %d 1\n" % (width, height) + bytes(rgba)


def shrink(path, width, height):
    """The picture in grey (ITU-R 601 weights), box-filtered to WIDTH x HEIGHT."""
    from PIL import Image
    out = Image.open(path).convert("L").resize((width, height), Image.BOX)
    return b"%d %d 0\n" % (width, height) + out.convert("RGBA").tobytes()


def make_jpeg(path, width, height):
    """Writes a photo-like JPEG: smooth gradients with a fixed-seed noise."""
    import random
    from PIL import Image
    noise = random.Random(7)
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 255 // width + noise.randrange(24)) % 256, (y * 255 // height) % 256,
                    ((x + y) // 8 + noise.randrange(24)) % 256)
                   for y in range(height) for x in range(width)])
    image.save(path, quality=90)


def main():
    kind = sys.argv[1]
    if kind == "makejpeg":
        make_jpeg(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
        return
    if kind == "shrink":
        sys.stdout.buffer.write(shrink(sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
        return
    if kind == "affine":
        numbers = [float(v) for v in sys.argv[5:11]]
        sys.stdout.buffer.write(affine(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), numbers))
        return
    for path in sys.argv[2:]:
        try:
            result = decode(kind, path)
        except Exception:  # the oracle refuses the file
            result = b"-1 -1 0\n"
        sys.stdout.buffer.write(result)


main()
