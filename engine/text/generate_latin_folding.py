#!/usr/bin/env python3
"""Writes latin_folding.inc, the table of foldLatinToAscii: for every code
point of U+00C0..U+024F and U+1E00..U+1EFF two ASCII letters ("\\0\\0" when the
code point stays unchanged, a second "\\0" when it folds to one letter).

A letter folds to the letters left of its compatibility decomposition once
the combining marks are dropped; the letters without a decomposition that
read as one or two base letters (AE, sharp s, OE, the stroked and barred
letters, dotless i, middle-dot L) are listed here.

Usage: generate_latin_folding.py OUTPUT
"""
import sys
import unicodedata

RANGES = ((0x00C0, 0x024F), (0x1E00, 0x1EFF))
OWN = {0xC6: "AE", 0xE6: "ae", 0xDF: "ss", 0x152: "OE", 0x153: "oe", 0xD8: "O", 0xF8: "o",
       0x110: "D", 0x111: "d", 0x141: "L", 0x142: "l", 0x126: "H", 0x127: "h", 0x131: "i",
       0x13F: "L", 0x140: "l", 0x1E9E: "SS"}


def fold(c):
    if c in OWN:
        return OWN[c]
    base = "".join(ch for ch in unicodedata.normalize("NFKD", chr(c)) if not unicodedata.combining(ch))
    if 1 <= len(base) <= 2 and all(ch.isascii() and ch.isalpha() for ch in base):
        return base
    return ""


def entry(letters):
    return "".join(letters[i] if i < len(letters) else "\\0" for i in range(2))


def main():
    out = ["// Made by generate_latin_folding.py; do not edit."]
    for index, (low, high) in enumerate(RANGES):
        out.append("constexpr char kLatinFold%d[] =" % index)
        for start in range(low, high + 1, 16):
            row = "".join(entry(fold(c)) for c in range(start, min(start + 16, high + 1)))
            out.append('    "%s"' % row)
        out[-1] += ";"
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
