#!/usr/bin/env python3
"""The operators of every page of a corpus PDF as qpdf's content tokenizer
reads them (through pikepdf), reduced to what a content replay delivers, for
the content parser's corpus test.

Usage: content_oracle.py <corpus folder> <folder/name.pdf>
Prints "password <user password or ->" (from the manifest), then per page
"page <n>" followed by one line per event, or "unreadable" when pikepdf
cannot open the file. The reduction, which the test's logging consumer
mirrors:
- numbers are single-precision values printed with %.6g;
- a path is one event at its painting operator: its points (m, l and c as
  they are; re as m l l l h; v and y as c; b, b* and s close first) and the
  fill, stroke and clip of the painting;
- ' and " are their parts (Tw, Tc, T*, then the show); MP and DP are a
  begin and an end of marked content;
- Q ends the text object open inside its q group first; a Q or ET without
  its opener is dropped; groups still open at the end of the page end there;
- BX, EX, d0 and d1 leave nothing.
"""
import os
import struct
import sys

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "store"))
from compare_with_qpdf import passwords  # noqa: E402

PAINT = {"S": (1, 2, False), "s": (1, 2, True), "f": (0, 0, False), "F": (0, 0, False), "f*": (0, 1, False),
         "B": (1, 0, False), "B*": (1, 1, False), "b": (1, 0, True), "b*": (1, 1, True), "n": (0, 2, False)}
INTENTS = {"Perceptual": 0, "RelativeColorimetric": 1, "Saturation": 2, "AbsoluteColorimetric": 3}
PLAIN = {"cm", "w", "M", "i", "Tc", "Tw", "TL", "Ts", "Td", "TD", "Tm", "T*"}


def f32(value):
    return struct.unpack("f", struct.pack("f", float(value)))[0]


def num(value):
    return format(f32(value), ".6g")


def nums(values):
    return " ".join(num(v) for v in values)


class Page:
    def __init__(self):
        self.events = []
        self.groups = []  # "q" or "BT", outermost first
        self.points = []
        self.in_path = False
        self.clip = 2
        self.last = None

    def put(self, text):
        self.events.append(text)

    def end_group(self):
        self.put("Q" if self.groups.pop() == "q" else "ET")

    def point(self, kind, x, y):
        self.points.append(f"{kind}:{num(x)},{num(y)}")
        if kind != 3:
            self.last = (x, y)

    def start_path(self):
        if not self.in_path:
            self.points = []
            self.in_path = True

    def operator(self, op, operands):
        if op in PLAIN:
            self.put(f"{op} {nums(operands)}".rstrip())
        elif op == "q":
            self.groups.append("q")
            self.put("q")
        elif op == "Q":
            if "q" in self.groups:
                while self.groups[-1] != "q":
                    self.end_group()
                self.end_group()
        elif op == "BT":
            self.groups.append("BT")
            self.put("BT")
        elif op == "ET":
            if self.groups and self.groups[-1] == "BT":
                self.end_group()
        elif op in ("J", "j", "Tr"):
            mode = int(operands[0])
            if op != "Tr" or 0 <= mode <= 7:
                self.put(f"{op} {mode & 255}")
        elif op == "d":
            lengths = [float(v) for v in operands[0]]
            if all(v >= 0 for v in lengths) and (not lengths or sum(lengths) != 0):
                self.put(f"d [{nums(lengths)}] {num(operands[1])}")
        elif op == "ri":
            self.put(f"ri {INTENTS.get(str(operands[0])[1:], 1)}")
        elif op in ("gs", "sh", "cs", "CS", "Tf"):
            name = str(operands[0])[1:]
            if op == "CS":
                op, name = "cs", "1 " + name
            elif op == "cs":
                name = "0 " + name
            self.put(f"{op} {name}" + (f" {num(operands[1])}" if op == "Tf" else ""))
        elif op in ("g", "G", "rg", "RG", "k", "K"):
            family = "gGrRkK".index(op[0]) // 2
            self.put(f"color {family} {int(op[-1].isupper())} {nums(operands)}")
        elif op in ("sc", "scn", "SC", "SCN"):
            pattern = ""
            if operands and isinstance(operands[-1], pikepdf.Name):
                pattern = " /" + str(operands[-1])[1:]
                operands = operands[:-1]
            self.put(f"sc {int(op[0] == 'S')} {nums(operands)}{pattern}".replace("  ", " "))
        elif op == "Tz":
            self.put(f"Tz {num(float(operands[0]) / 100)}")
        elif op in ("Tj", "'", '"'):
            if op == '"':
                self.put(f"Tw {num(operands[0])}")
                self.put(f"Tc {num(operands[1])}")
            if op != "Tj":
                self.put("T*")
            self.put(f"Tj {bytes(operands[-1]).hex()}")
        elif op == "TJ":
            parts = [bytes(e).hex() if isinstance(e, pikepdf.String) else num(e) for e in operands[0]]
            self.put("TJ " + " ".join(parts))
        elif op in ("BMC", "BDC"):
            self.put("BMC")
        elif op == "EMC":
            self.put("EMC")
        elif op in ("MP", "DP"):
            self.put("BMC")
            self.put("EMC")
        elif op == "Do":
            self.put(f"Do {str(operands[0])[1:]}")
        elif op == "INLINE IMAGE":
            self.put("BI")
        else:
            self.path_operator(op, operands)

    def path_operator(self, op, operands):
        if op == "m":
            self.start_path()
            self.point(0, *operands)
        elif op == "re":
            self.start_path()
            # Corners summed in single precision, as the recording does.
            x, y, w, h = (f32(v) for v in operands)
            right, top = f32(x + w), f32(y + h)
            for kind, px, py in ((0, x, y), (1, right, y), (1, right, top), (1, x, top), (3, 0, 0)):
                self.point(kind, px, py)
            self.last = (x, y)
        elif op == "l":
            self.point(1, *operands)
        elif op in ("c", "v", "y"):
            if op == "v":
                operands = [*self.last, *operands]
            elif op == "y":
                operands = [*operands, *operands[2:]]
            for i in range(0, 6, 2):
                self.point(2, operands[i], operands[i + 1])
        elif op == "h":
            self.point(3, 0, 0)
        elif op in ("W", "W*"):
            self.clip = int(op == "W*")
        elif op in PAINT:
            stroke, fill, close = PAINT[op]
            if close:
                self.point(3, 0, 0)
            self.put(f"path {' '.join(self.points)} clip{self.clip} fill{fill} stroke{stroke}".replace("  ", " "))
            self.points = []
            self.in_path = False
            self.clip = 2

    def finish(self):
        while self.groups:
            self.end_group()
        return self.events


def main():
    corpus, name = sys.argv[1:3]
    password = passwords(os.path.join(corpus, "MANIFEST.md")).get(os.path.basename(name), "")
    print(f"password {password or '-'}")
    try:
        pdf = pikepdf.open(os.path.join(corpus, name), password=password)
    except pikepdf.PdfError:
        print("unreadable")
        return
    for number, page in enumerate(pdf.pages, 1):
        print(f"page {number}")
        events = Page()
        for operands, operator in pikepdf.parse_content_stream(page):
            events.operator(str(operator), list(operands))
        for event in events.finish():
            print(event)


main()
