#!/usr/bin/python3
"""Oracle for the CCITTFax filter tests: reads a single-strip CCITT TIFF made
by libtiff's tiffcp, optionally flips one byte of its coded data, decodes the
pixels with Pillow (libtiff) and prints

  K EndOfLine EncodedByteAlign Columns Rows
  <coded data in hex>
  <decoded rows in hex, one bit per pixel, CCITT white = 1, rows padded with 0>

Usage: ccitt_oracle.py FILE.tif [FLIP_OFFSET | mh]

With "mh" a one-dimensional Group 3 file's rows are rewritten without their
EOLs, each starting on a byte boundary (K 0, EncodedByteAlign, no EndOfLine).
"""
import io
import sys

from PIL import Image, TiffImagePlugin

path = sys.argv[1]
mode = sys.argv[2] if len(sys.argv) > 2 else ''
flip = int(mode) if mode not in ('', 'mh') else -1
raw = bytearray(open(path, 'rb').read())
image = Image.open(io.BytesIO(bytes(raw)))
tags = image.tag_v2
compression = tags[259]
offset = tags[273][0] if isinstance(tags[273], tuple) else tags[273]
count = tags[279][0] if isinstance(tags[279], tuple) else tags[279]
photometric = tags.get(262, 0)
if compression == 4:
    k, eol, align = -1, 1, 0
    eol = 0
elif compression == 3:
    options = tags.get(292, 0)
    k = 1 if options & 1 else 0
    eol = 1
    align = 1 if options & 4 else 0
else:
    sys.exit('unsupported compression %d' % compression)
if flip >= 0:
    raw[offset + flip] ^= 0xFF
data = bytes(raw[offset:offset + count])
if mode == 'mh':
    if k != 0 or not eol:
        sys.exit('mh needs one-dimensional Group 3 data with EOLs')
    bits = ''.join(format(byte, '08b') for byte in data)
    aligned = ''
    for row in bits.split('000000000001')[1:]:
        row = row.rstrip('0') if row.strip('0') == '' else row
        aligned += row + '0' * (-len(row) % 8)
    data = int(aligned, 2).to_bytes(len(aligned) // 8, 'big') if aligned else b''
    k, eol, align = 0, 0, 1
try:
    image = Image.open(io.BytesIO(bytes(raw)))
    image.load()
except Exception as error:  # the oracle could not decode the damaged data
    print('ORACLE-FAILED', error)
    sys.exit(0)
width, height = image.size
pixels = image.convert('L').load()
rows = bytearray()
for y in range(height):
    row = bytearray((width + 7) // 8)
    for x in range(width):
        # CCITT white runs code sample 0, which is white only for min-is-white.
        ccitt_white = (pixels[x, y] == 0) if photometric == 1 else (pixels[x, y] != 0)
        if ccitt_white:
            row[x // 8] |= 0x80 >> (x % 8)
    rows += row
print(k, eol, align, width, height)
print(data.hex())
print(rows.hex())
