#!/usr/bin/env python3
"""The SVG documents of an EPUB and the geometry attributes of their shapes
and viewports, read with Python's own XML parser.

Usage: svg_geometry_oracle.py BOOK [MEMBER]
Without MEMBER: one line per SVG document of BOOK, then for each of its svg,
circle and rect elements in document order a line "\tKIND NAME=VALUE ...".
With MEMBER: the member's bytes.
"""
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

SVG = "{http://www.w3.org/2000/svg}"
ATTRIBUTES = {
    "svg": ("x", "y", "width", "height", "viewBox", "preserveAspectRatio"),
    "circle": ("cx", "cy", "r"),
    "rect": ("x", "y", "width", "height", "rx", "ry"),
}


def main():
    book = zipfile.ZipFile(sys.argv[1])
    if len(sys.argv) > 2:
        sys.stdout.buffer.write(book.read(sys.argv[2]))
        return
    for name in book.namelist():
        if not name.endswith(".svg"):
            continue
        print(name)
        for element in ElementTree.fromstring(book.read(name)).iter():
            kind = element.tag[len(SVG):] if element.tag.startswith(SVG) else None
            if kind not in ATTRIBUTES:
                continue
            pairs = ["%s=%s" % (a, element.get(a).replace(" ", ","))
                     for a in ATTRIBUTES[kind] if element.get(a) is not None]
            print("\t" + " ".join([kind] + pairs))


main()
