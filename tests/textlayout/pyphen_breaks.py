#!/usr/bin/env python3
"""Prints the hyphenation of each word read from standard input (one a
line) with python3-pyphen over the dictionary file given as argument, with
the dictionary's own LEFTHYPHENMIN and RIGHTHYPHENMIN (2 when absent, as
the hyphen library takes them): the word, a tab, then every break as
"first|second" in text order, separated by spaces."""
import sys

import pyphen

minimum = {"LEFTHYPHENMIN": 2, "RIGHTHYPHENMIN": 2}
with open(sys.argv[1], "rb") as lines:
    for line in lines:
        parts = line.split()
        if len(parts) == 2 and parts[0].decode("ascii", "replace") in minimum:
            minimum[parts[0].decode("ascii")] = int(parts[1])
dictionary = pyphen.Pyphen(filename=sys.argv[1], left=minimum["LEFTHYPHENMIN"],
                           right=minimum["RIGHTHYPHENMIN"])
for line in sys.stdin:
    word = line.strip()
    if not word:
        continue
    pairs = list(dictionary.iterate(word))
    pairs.reverse()
    print(word + "\t" + " ".join(a + "|" + b for a, b in pairs))
