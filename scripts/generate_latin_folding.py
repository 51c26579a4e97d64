#!/usr/bin/env python3
"""Writes latin_folding.inc, the table of foldLatinToAscii: for every code
point of U+00C0..U+024F and U+1E00..U+1EFF two ASCII letters ("\\0\\0" when the
code point stays unchanged, a second "\\0" when it folds to one letter), from
UnicodeData.txt of the Unicode 5.1.0 database the text core uses.

A letter folds to the letters left of its full compatibility decomposition
once the combining marks (canonical combining class above 0) are dropped; the
letters without a decomposition that read as one or two base letters (AE,
sharp s, OE, the stroked and barred letters, dotless i, middle-dot L) are
listed here.

Usage: generate_latin_folding.py UCD_DIR OUTPUT
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'engine', 'text'))
from ucd_tables import lines  # noqa: E402

RANGES = ((0x00C0, 0x024F), (0x1E00, 0x1EFF))
OWN = {0xC6: "AE", 0xE6: "ae", 0xDF: "ss", 0x152: "OE", 0x153: "oe", 0xD8: "O", 0xF8: "o",
       0x110: "D", 0x111: "d", 0x141: "L", 0x142: "l", 0x126: "H", 0x127: "h", 0x131: "i",
       0x13F: "L", 0x140: "l", 0x1E9E: "SS"}


def load(ucd):
    """Each code point's decomposition (tags dropped) and combining class."""
    decomposition, combining = {}, {}
    for f in lines(os.path.join(ucd, 'UnicodeData.txt')):
        cp = int(f[0], 16)
        combining[cp] = int(f[3])
        parts = [p for p in f[5].split() if not p.startswith('<')]
        if parts:
            decomposition[cp] = [int(p, 16) for p in parts]
    return decomposition, combining


def decompose(cp, decomposition):
    if cp not in decomposition:
        return [cp]
    return [d for part in decomposition[cp] for d in decompose(part, decomposition)]


def fold(cp, decomposition, combining):
    if cp in OWN:
        return OWN[cp]
    base = "".join(chr(d) for d in decompose(cp, decomposition) if combining.get(d, 0) == 0)
    if 1 <= len(base) <= 2 and all(ch.isascii() and ch.isalpha() for ch in base):
        return base
    return ""


def entry(letters):
    return "".join(letters[i] if i < len(letters) else "\\0" for i in range(2))


def main():
    decomposition, combining = load(sys.argv[1])
    out = ["// Made by scripts/generate_latin_folding.py from UnicodeData.txt of Unicode 5.1.0;",
           "// do not edit."]
    for index, (low, high) in enumerate(RANGES):
        out.append("constexpr char kLatinFold%d[] =" % index)
        for start in range(low, high + 1, 16):
            row = "".join(entry(fold(c, decomposition, combining)) for c in range(start, min(start + 16, high + 1)))
            out.append('    "%s"' % row)
        out[-1] += ";"
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
