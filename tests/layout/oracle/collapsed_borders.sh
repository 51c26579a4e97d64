#!/bin/sh
# Writes chromium's winners of the collapsed-border conflicts of
# collapsed_borders.html to the test data as "case colour" lines, the
# colour read from a screenshot at the middle of the line between the cells:
#   sh collapsed_borders.sh > ../../data/layout/chromium_collapsed_borders.txt
cd "$(dirname "$0")" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page="file://$(pwd)/collapsed_borders.html"
flags="--headless --no-sandbox --allow-file-access-from-files --virtual-time-budget=10000 --hide-scrollbars"
chromium $flags --dump-dom "$page" 2>/dev/null |
  sed -n '/<pre id="out"/,/<\/pre>/p' | sed -e 's/.*<pre[^>]*>//' -e 's/<\/pre>.*//' | grep -v '^$' > "$work/points"
chromium $flags --window-size=600,300 --screenshot="$work/shot.png" "$page" > /dev/null 2>&1
python3 - "$work/shot.png" "$work/points" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
pos, idat, width, height, kind = 8, b'', 0, 0, 0
while pos < len(data):
    length, tag = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if tag == b'IHDR':
        width, height, depth, kind = struct.unpack('>IIBB', body[:10])
    elif tag == b'IDAT':
        idat += body
    pos += 12 + length
channels = {2: 3, 6: 4}[kind]
raw = zlib.decompress(idat)
stride = width * channels
rows, prev = [], bytearray(stride)
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b, c = prev[i], prev[i - channels] if i >= channels else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
names = {'red': (255, 0, 0), 'blue': (0, 0, 255), 'none': (255, 255, 255)}
for text in open(sys.argv[2]):
    name, x, y = text.split()
    px = rows[int(y)][int(x) * channels:int(x) * channels + 3]
    colour = min(names, key=lambda n: sum((px[k] - names[n][k]) ** 2 for k in range(3)))
    print(name, colour)
PY
