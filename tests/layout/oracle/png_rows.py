"""Reads the pixel rows of an 8-bit RGB or RGBA PNG without libraries, for
the oracle scripts that measure what a renderer painted."""
import struct
import zlib


def read_png(path):
    """Returns (width, height, bytes per pixel, rows of bytes)."""
    data = open(path, 'rb').read()
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    assert depth == 8 and colour in (2, 6)
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def ink_boxes(left, top, right, bottom, inked, diagonal=False):
    """The bounding boxes [x0, y0, x1, y1] of the connected pixels inside
    left..right, top..bottom for which inked(x, y) holds, in the order their
    first pixels come row by row; neighbours across corners join only when
    diagonal is true."""
    steps = [(1, 0), (-1, 0), (0, 1), (0, -1)]
    if diagonal:
        steps += [(1, 1), (-1, -1), (1, -1), (-1, 1)]
    seen, boxes = set(), []
    for y in range(top, bottom):
        for x in range(left, right):
            if (x, y) in seen or not inked(x, y):
                continue
            stack, box = [(x, y)], [x, y, x + 1, y + 1]
            seen.add((x, y))
            while stack:
                a, b = stack.pop()
                box = [min(box[0], a), min(box[1], b), max(box[2], a + 1), max(box[3], b + 1)]
                for dx, dy in steps:
                    c, d = a + dx, b + dy
                    if left <= c < right and top <= d < bottom and (c, d) not in seen and inked(c, d):
                        seen.add((c, d))
                        stack.append((c, d))
            boxes.append(box)
    return boxes
