#!/usr/bin/env python3
"""Writes case_tables.inc, the case-mapping tables of the text core, from
UnicodeData, SpecialCasing and CaseFolding of Unicode 5.1.0.

Usage: generate_case_tables.py UCD_DIR OUTPUT

Case table entries: bits 0-20 the first code point of a range, bits 21-28 a
parameter d, bits 29-31 the kind (0 none, 1 and 2 alternating pairs, 3 one form
of a three-form character, 4 and 5 letters at a common distance delta[d], 6 the
special record special[d]).
"""
import os
import sys

from ucd_tables import lines, windows

N = 0x110000
IOTA = ([0x0345] + list(range(0x1F80, 0x1FB0)) + [0x1FB2, 0x1FB3, 0x1FB4, 0x1FB7, 0x1FBC,
        0x1FC2, 0x1FC3, 0x1FC4, 0x1FC7, 0x1FCC, 0x1FF2, 0x1FF3, 0x1FF4, 0x1FF7, 0x1FFC])


def codes(field):
    return tuple(int(x, 16) for x in field.split())


def load(ucd):
    simple = {}
    for f in lines(os.path.join(ucd, 'UnicodeData.txt')):
        cp = int(f[0], 16)
        upper = int(f[12], 16) if f[12] else cp
        lower = int(f[13], 16) if f[13] else cp
        title = int(f[14], 16) if f[14] else upper
        if (upper, lower, title) != (cp, cp, cp):
            simple[cp] = [upper, title, lower, cp]
    fold_full = {}
    for f in lines(os.path.join(ucd, 'CaseFolding.txt')):
        cp = int(f[0], 16)
        if f[1] in ('C', 'S'):
            simple.setdefault(cp, [cp, cp, cp, cp])[3] = int(f[2], 16)
        if f[1] in ('C', 'F'):
            fold_full[cp] = codes(f[2])
    special = {}
    turkic = {}
    for f in lines(os.path.join(ucd, 'SpecialCasing.txt')):
        cp = int(f[0], 16)
        lower, title, upper = codes(f[1]), codes(f[2]), codes(f[3])
        condition = f[4] if len(f) > 4 else ''
        if not condition:
            special[cp] = (upper, title, lower)
        elif condition.split()[0] == 'tr' and cp != 0x0307:
            # Turkic dotted and dotless i; the mappings that depend on context are
            # not applied.
            turkic[cp] = (upper, title, lower)
    return simple, fold_full, special, turkic


def mapping(cp, simple, fold_full, special, option=0, turkic=None):
    """(full upper, title, lower, fold; simple upper, title, lower, fold)."""
    s = simple.get(cp, [cp, cp, cp, cp])
    upper, title, lower = special.get(cp, ((s[0],), (s[1],), (s[2],)))
    fold = fold_full.get(cp, (s[3],))
    if option == 1:
        upper, title, lower = turkic[cp]
    elif option == 2:
        upper = title = (0x1E9E,)
    elif option == 4:
        upper = title = (cp if cp == 0x0345 else s[0],)
    if option:
        # The options' one-to-one mappings hold for the simple mappings too.
        s = [f[0] if len(f) == 1 else v for f, v in zip((upper, title, lower), s[:3])] + [s[3]]
    return (upper, title, lower, fold, s[0], s[1], s[2], s[3])


def identity(cp):
    return ((cp,), (cp,), (cp,), (cp,), cp, cp, cp, cp)


def shifted(cp, up, low):
    return ((up,), (up,), (low,), (low,), up, up, low, low)


def main():
    ucd, output = sys.argv[1], sys.argv[2]
    simple, fold_full, special, turkic = load(ucd)
    options = {cp: 1 for cp in (0x0049, 0x0069, 0x0130)}
    options[0x00DF] = 2
    for cp in IOTA:
        options[cp] = 4
    values = [mapping(cp, simple, fold_full, special) for cp in range(N)]

    deltas = []
    records = []   # 32-bit special records
    strings = []   # 16-bit units

    def record_of(cp, m, condition):
        # An empty upper or lower string leaves cp unchanged; an empty title or
        # fold string means "as the upper or lower one", so those keep (cp,).
        parts = [() if m[0] == (cp,) else m[0], () if m[1] == m[0] else m[1],
                 () if m[2] == (cp,) else m[2], () if m[3] == m[2] else m[3]]
        base = len(strings)
        word = base | condition << 28
        for shift, p in zip((26, 24, 22, 20), parts):
            assert len(p) <= 3 and all(c <= 0xFFFF for c in p)
            word |= len(p) << shift
            strings.extend(p)
        title = parts[1] if parts[1] else parts[0]
        fold = parts[3] if parts[3] else parts[2]
        for bit, string, want in ((19, parts[0], m[4]), (18, title, m[5]), (17, parts[2], m[6]),
                                  (16, fold, m[7])):
            given = string[0] if len(string) == 1 else cp
            if given != want:
                word |= 1 << bit
                strings.append(want)
        assert base <= 0xFFFF
        return word

    def special_index(cp):
        index = len(records)
        option = options.get(cp, 0)
        records.append(record_of(cp, values[cp], option))
        if option:
            records.append(record_of(cp, mapping(cp, simple, fold_full, special, option, turkic), 0))
        assert index < 256
        return index

    def delta_index(delta):
        if delta not in deltas:
            deltas.append(delta)
        return deltas.index(delta)

    entries = []
    cp = 0
    while cp < N:
        m = values[cp]
        if cp in options or m[0] is None:
            kind, d, end = 6, special_index(cp), cp + 1
        else:
            candidates = [(0, 0, identity)]
            if cp in simple:
                up, low = m[4], m[6]
                if m == shifted(cp, up, cp) and cp != up:
                    candidates.append((4, delta_index(cp - up), lambda c, k=cp - up: shifted(c, c - k, c)))
                if m == shifted(cp, cp, low) and cp != low:
                    candidates.append((5, delta_index(low - cp), lambda c, k=low - cp: shifted(c, c, c + k)))
                candidates.append((1, 0, lambda c: shifted(c, c - 1, c) if c % 2 else shifted(c, c, c + 1)))
                candidates.append((2, 0, lambda c: shifted(c, c, c + 1) if c % 2 else shifted(c, c - 1, c)))
                for d in range(3):
                    if m == ((cp - d,), (cp + 1 - d,), (cp + 2 - d,), (cp + 2 - d,), cp - d, cp + 1 - d, cp + 2 - d, cp + 2 - d):
                        candidates.append((3, d, lambda c, d=d: values[c] if c == cp else None))
            best = None
            for kind, d, decode in candidates:
                end = cp
                while end < N and end not in options and decode(end) == values[end]:
                    end += 1
                if best is None or end - cp > best[2] - cp:
                    best = (kind, d, end)
            kind, d, end = best
            if end == cp:
                kind, d, end = 6, special_index(cp), cp + 1
        if not (entries and entries[-1][1:] == (kind, d) and kind in (0, 1, 2, 4, 5)):
            entries.append((cp, kind, d))
        cp = end
    table = [first | d << 21 | kind << 29 for first, kind, d in entries]
    assert len(deltas) <= 256
    end128, end256 = windows(table)

    with open(output, 'w') as out:
        out.write('// Generated by generate_case_tables.py from the Unicode 5.1.0 character\n'
                  '// database. Do not edit.\n\n')
        out.write('// %d ranges and the sentinel.\n' % len(table))
        out.write('constexpr int32_t kCaseEnd128 = %d;\n' % end128)
        out.write('constexpr int32_t kCaseEnd256 = %d;\n' % end256)
        out.write('constexpr int32_t kCaseEnd = %d;\n' % len(table))
        for kind, name, data, width in (('uint32_t', 'kCaseTable', table + [N], 8),
                                        ('int32_t', 'kCaseDeltas', deltas, 0),
                                        ('uint32_t', 'kCaseSpecials', records, 8),
                                        ('uint16_t', 'kCaseStrings', strings, 4)):
            out.write('constexpr %s %s[%d] = {\n' % (kind, name, len(data)))
            for i in range(0, len(data), 8):
                if width:
                    out.write('    ' + ' '.join('0x%0*X,' % (width, v) for v in data[i:i + 8]) + '\n')
                else:
                    out.write('    ' + ' '.join('%d,' % v for v in data[i:i + 8]) + '\n')
            out.write('};\n\n')


if __name__ == '__main__':
    main()
