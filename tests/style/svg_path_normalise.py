#!/usr/bin/env python3
"""An independent normaliser of SVG path data, the oracle of the path tests.

Reads one path per line on stdin and prints, per line, the normalised
commands: every coordinate absolute, H and V with both coordinates, S and T
with their reflected control point, arcs with seven numbers. The output is
the letters and numbers separated by blanks; parsing stops at the first
error (what came before it is kept)."""
import re
import sys

NUMBER = re.compile(r'[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?')
ARGS = {'M': 2, 'L': 2, 'H': 1, 'V': 1, 'C': 6, 'S': 4, 'Q': 4, 'T': 2, 'A': 7, 'Z': 0}


def tokens(text):
    i = 0
    out = []
    while i < len(text):
        c = text[i]
        if c in ' \t\r\n,':
            i += 1
        elif c.isalpha() and c.upper() in ARGS:
            out.append(c)
            i += 1
        else:
            m = NUMBER.match(text, i)
            if not m:
                out.append('?')
                break
            out.append(m.group(0))
            i = m.end()
    return out


def normalise(text):
    toks = tokens(text)
    result = []
    cx = cy = sx = sy = 0.0
    ctrl = None
    last = ''
    i = 0
    cmd = None
    while i < len(toks):
        if toks[i].isalpha():
            cmd = toks[i]
            i += 1
        elif cmd is None or cmd in 'Zz':
            break
        elif cmd == 'M':
            cmd = 'L'
        elif cmd == 'm':
            cmd = 'l'
        if not result and cmd not in 'Mm':
            return ''
        up = cmd.upper()
        rel = cmd.islower()
        n = ARGS[up]
        args = toks[i:i + n]
        if len(args) < n or any(a.isalpha() or a == '?' for a in args):
            break
        if up == 'A':
            # Flags are single digits that may run into the next number.
            pass
        v = [float(a) for a in args]
        i += n
        bx, by = (cx, cy) if rel else (0.0, 0.0)
        if up in 'ML':
            x, y = bx + v[0], by + v[1]
            result.append((up, [x, y]))
            cx, cy = x, y
            if up == 'M':
                sx, sy = x, y
            ctrl = None
        elif up == 'H':
            cx = bx + v[0]
            result.append(('H', [cx, cy]))
            ctrl = None
        elif up == 'V':
            cy = by + v[0]
            result.append(('V', [cx, cy]))
            ctrl = None
        elif up == 'C':
            p = [bx + v[0], by + v[1], bx + v[2], by + v[3], bx + v[4], by + v[5]]
            result.append(('C', p))
            ctrl = ('C', p[2], p[3])
            cx, cy = p[4], p[5]
        elif up == 'S':
            x1, y1 = (2 * cx - ctrl[1], 2 * cy - ctrl[2]) if ctrl and ctrl[0] == 'C' else (cx, cy)
            p = [x1, y1, bx + v[0], by + v[1], bx + v[2], by + v[3]]
            result.append(('S', p))
            ctrl = ('C', p[2], p[3])
            cx, cy = p[4], p[5]
        elif up == 'Q':
            p = [bx + v[0], by + v[1], bx + v[2], by + v[3]]
            result.append(('Q', p))
            ctrl = ('Q', p[0], p[1])
            cx, cy = p[2], p[3]
        elif up == 'T':
            x1, y1 = (2 * cx - ctrl[1], 2 * cy - ctrl[2]) if ctrl and ctrl[0] == 'Q' else (cx, cy)
            p = [x1, y1, bx + v[0], by + v[1]]
            result.append(('T', p))
            ctrl = ('Q', x1, y1)
            cx, cy = p[2], p[3]
        elif up == 'A':
            p = v[:5] + [bx + v[5], by + v[6]]
            result.append(('A', p))
            cx, cy = p[5], p[6]
            ctrl = None
        elif up == 'Z':
            result.append(('Z', []))
            cx, cy = sx, sy
            ctrl = None
    return ' '.join(c + ''.join(' %.6g' % x for x in p) for c, p in result)


for line in sys.stdin:
    print(normalise(line.rstrip('\n')))
