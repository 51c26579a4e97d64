#!/bin/sh
# Writes chromium's inline decorations of decorations.html to the test data:
#   sh decorations.sh > ../../data/layout/chromium_decorations.txt
# One line per band of rows of one colour in a case: "case colour left top
# right bottom" (red: text decorations, blue: inline borders), in pixels of
# the case's content box.
cd "$(dirname "$0")" &&
shot=$(mktemp -d) &&
chromium --headless --no-sandbox --allow-file-access-from-files --hide-scrollbars --force-device-scale-factor=1 \
  --window-size=200,840 --virtual-time-budget=10000 --screenshot="$shot/page.png" \
  "file://$(pwd)/decorations.html" >/dev/null 2>&1 &&
python3 - "$shot/page.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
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
        if f == 1: line[x] = (line[x] + a) & 255
        elif f == 2: line[x] = (line[x] + b) & 255
        elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
names = ['underline', 'underline-wrapped', 'overline', 'line-through', 'underline-span', 'border', 'border-wrapped']
for i, name in enumerate(names):
    for colour, test in (('red', lambda p: p[0] > 128 and p[1] < 100 and p[2] < 100),
                         ('blue', lambda p: p[2] > 128 and p[0] < 100 and p[1] < 100)):
        band = None
        for y in range(i * 120, (i + 1) * 120):
            xs = [x for x in range(width) if test(rows[y][x * bpp:x * bpp + 3])]
            if xs and band is None:
                band = [min(xs), y, max(xs) + 1, y + 1]
            elif xs:
                band = [min(band[0], min(xs)), band[1], max(band[2], max(xs) + 1), y + 1]
            if band is not None and (not xs or y == (i + 1) * 120 - 1):
                print(name, colour, band[0], band[1] - i * 120 - 20, band[2], band[3] - i * 120 - 20)
                band = None
PY
rm -rf "$shot"
