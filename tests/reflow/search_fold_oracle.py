#!/usr/bin/env python3
"""Reference folds of the Latin letters for the search tests.

Reads UnicodeData.txt and CaseFolding.txt of a Unicode data folder and prints,
for every code point from U+0041 to U+1EFF, one line
    <code point> <case fold> <accent fold>
in hexadecimal, each fold a '+'-joined list of code points.

Case fold: the full case folding (statuses C and F) of the Latin letters
(characters whose name begins with LATIN); every other character folds to
itself.

Accent fold: for a Latin letter of U+00C0..U+024F or U+1E00..U+1EFF, the
letter its canonical decomposition starts with, followed to its end; without
a decomposition, the single letter its name is built on ("LATIN SMALL LETTER
O WITH STROKE" is o, "LATIN SMALL LETTER DOTLESS I" is i, "LATIN SMALL
LETTER TURNED E" is e); the letters of a ligature or digraph name ("LATIN
CAPITAL LETTER AE", "LATIN SMALL LETTER DZ"), written in the case of the
letter's own title-case, upper or lower form; every other character folds to
itself.
"""
import re
import sys

folder = sys.argv[1]
names = {}
decompositions = {}
with open(folder + "/UnicodeData.txt") as data:
    for line in data:
        fields = line.split(";")
        cp = int(fields[0], 16)
        names[cp] = fields[1]
        if fields[5] and not fields[5].startswith("<"):
            decompositions[cp] = [int(x, 16) for x in fields[5].split()]

folding = {}
with open(folder + "/CaseFolding.txt") as data:
    for line in data:
        line = line.split("#")[0].strip()
        if not line:
            continue
        code, status, mapping = [x.strip() for x in line.split(";")[:3]]
        if status in ("C", "F"):
            folding[int(code, 16)] = [int(x, 16) for x in mapping.split()]


def is_latin(cp):
    return names.get(cp, "").startswith("LATIN ")


def case_fold(cp):
    return folding.get(cp, [cp]) if is_latin(cp) else [cp]


# Name words that are modifiers or shapes, never the letter itself.
SHAPES = {"DOTLESS", "TURNED", "LONG", "SCRIPT", "REVERSED", "BROKEN", "SIDEWAYS", "CLOSED", "OPEN",
          "INSULAR", "BARRED", "HALF", "AFRICAN", "BAR", "SMALL"}
PAIRS = {"AE", "OE", "OI", "DZ", "LJ", "NJ"}


def name_letters(cp):
    match = re.match(r"LATIN (CAPITAL|SMALL) (?:LETTER|LIGATURE) (.*)", names.get(cp, ""))
    if not match:
        return None
    case, rest = match.groups()
    title = re.fullmatch(r"([A-Z]) WITH SMALL LETTER ([A-Z])( WITH .*)?", rest)
    if case == "CAPITAL" and title:
        letters = title.group(1) + title.group(2)
        return [ord(letters[0]), ord(letters[1].lower())] if letters in PAIRS else None
    words = [w for w in re.split(" WITH | PRECEDED BY ", rest)[0].split() if w not in SHAPES]
    if words == ["SHARP", "S"]:
        words = ["SS"]
    if len(words) != 1 or not re.fullmatch(r"[A-Z]|AE|OE|OI|DZ|LJ|NJ|SS", words[0]):
        return None
    letters = words[0]
    return [ord(c) for c in (letters.lower() if case == "SMALL" else letters)]


def accent_fold(cp):
    if not (0xC0 <= cp <= 0x24F or 0x1E00 <= cp <= 0x1EFF) or not is_latin(cp):
        return [cp]
    base = cp
    while base in decompositions:
        base = decompositions[base][0]
    if base != cp and base < 0x80:
        return [base]
    letters = name_letters(base)
    return letters if letters else [cp]


for cp in range(0x41, 0x1F00):
    print("%X %s %s" % (cp, "+".join("%X" % c for c in case_fold(cp)),
                        "+".join("%X" % c for c in accent_fold(cp))))
