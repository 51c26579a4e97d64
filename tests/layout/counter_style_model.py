#!/usr/bin/env python3
"""A model of the counter styles of CSS Counter Styles Level 3 for the
numbering systems of list markers, written from that CSS module's
algorithms (numeric, alphabetic, additive; pad; negative sign), with the
engine's two choices where CSS leaves the range to the user agent: roman
numerals cover 0 (the empty text) to 9999, and a value outside a style's
range has no text ("-") instead of falling back to decimal.

Writes tests/data/layout/counter_styles.txt: one line "style value text",
the text in UTF-8 or "-" for none.

  python3 tests/layout/counter_style_model.py > tests/data/layout/counter_styles.txt
"""

LOWER_LATIN = [chr(c) for c in range(ord("a"), ord("z") + 1)]
UPPER_LATIN = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
# CSS lower-greek: alpha to omega without final sigma.
LOWER_GREEK = list("αβγδεζηθικλμνξοπρστυφχψω")
# The engine's lower-cyrillic letters: U+0430 to U+0449 without U+0439.
LOWER_CYRILLIC = [chr(c) for c in range(0x430, 0x44A) if c != 0x439]
ROMAN = [(1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"),
         (50, "l"), (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")]


def numeric(value, symbols):
    n = len(symbols)
    if value == 0:
        return symbols[0]
    s = ""
    while value != 0:
        s = symbols[value % n] + s
        value //= n
    return s


def alphabetic(value, symbols):
    n = len(symbols)
    s = ""
    while value != 0:
        value -= 1
        s = symbols[value % n] + s
        value //= n
    return s


def additive(value, tuples):
    s = ""
    for weight, symbol in tuples:
        if weight == 0 or weight > value:
            continue
        s += symbol * (value // weight)
        value -= weight * (value // weight)
    return s if value == 0 else None


def represent(style, value):
    """The marker text or None, by the CSS generation algorithm."""
    if style in ("decimal", "decimal-leading-zero"):
        text = numeric(abs(value), "0123456789")
        pad = 2 if style == "decimal-leading-zero" else 0
        # The negative sign counts toward the pad length.
        missing = pad - len(text) - (1 if value < 0 else 0)
        if missing > 0:
            text = "0" * missing + text
        return "-" + text if value < 0 else text
    alphabets = {"lower-alpha": LOWER_LATIN, "lower-latin": LOWER_LATIN,
                 "upper-alpha": UPPER_LATIN, "upper-latin": UPPER_LATIN,
                 "lower-greek": LOWER_GREEK, "lower-cyrillic": LOWER_CYRILLIC}
    if style in alphabets:
        return alphabetic(value, alphabets[style]) if value >= 1 else None
    if style in ("lower-roman", "upper-roman"):
        if not 0 <= value <= 9999:
            return None
        text = additive(value, ROMAN)
        return text.upper() if style == "upper-roman" else text
    return None


STYLES = ["decimal", "decimal-leading-zero", "lower-alpha", "upper-latin", "lower-roman",
          "upper-roman", "lower-greek", "lower-cyrillic", "disc", "none"]
VALUES = [-536870912, -1000, -10, -3, -1, 0, 1, 2, 7, 9, 10, 17, 18, 19, 24, 25, 26, 27, 28, 48,
          49, 50, 51, 52, 53, 600, 625, 650, 651, 676, 677, 702, 703, 1994, 3999, 4000, 9999,
          10000, 18278, 18279, 536870911]

if __name__ == "__main__":
    for style in STYLES:
        for value in VALUES:
            text = represent(style, value)
            print(style, value, "-" if text is None else text)
