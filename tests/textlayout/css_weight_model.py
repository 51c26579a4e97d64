#!/usr/bin/env python3
"""A model of CSS Fonts 3, 5.2 step 4c (font-weight matching) with the
engine's one departure: when neither 400 nor 500 is present, a desired 400
or 500 takes the nearest weight, lighter first (300, 600, 200, 700, 100,
800, 900) rather than every lighter weight before any heavier one. For
every non-empty set of the weights 100 to 900 (a 9-bit mask, bit i standing
for (i + 1) * 100) and every desired weight, prints "mask desired chosen"."""

WEIGHTS = [100 * (i + 1) for i in range(9)]


def choose(present, desired):
    if desired in present:
        return desired
    below = sorted((w for w in present if w < desired), reverse=True)
    above = sorted(w for w in present if w > desired)
    if desired == 400 and 500 in present:
        return 500
    if desired == 500 and 400 in present:
        return 400
    if desired in (400, 500):
        for weight in (300, 600, 200, 700, 100, 800, 900):
            if weight in present:
                return weight
    order = below + above if desired <= 500 else above + below
    return order[0]


for mask in range(1, 512):
    present = {w for i, w in enumerate(WEIGHTS) if mask >> i & 1}
    for desired in WEIGHTS:
        print(mask, desired, choose(present, desired))
