#!/usr/bin/env python3
"""Lists the elements of an XML file in document order as an independent
parser reads them: one line "E {namespace}local" per element, followed by one
line "A {namespace}local" per attribute, sorted.

Usage: element_names.py FILE [ZIP-MEMBER]   (with a member, FILE is a zip)
"""
import sys
import xml.etree.ElementTree as ElementTree
import zipfile


def main():
    if len(sys.argv) > 2:
        data = zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])
    else:
        data = open(sys.argv[1], "rb").read()
    # Entities of an external DTD (&nbsp; in XHTML) are not resolved: the
    # names are what is compared, not the text.
    parser = ElementTree.XMLParser()
    parser.entity.update({"nbsp": "\u00a0"})
    root = ElementTree.fromstring(data, parser=parser)
    out = sys.stdout
    for element in root.iter():
        if not isinstance(element.tag, str):
            continue
        tag = element.tag if element.tag.startswith("{") else "{}" + element.tag
        out.write("E %s\n" % tag)
        for name in sorted(n if n.startswith("{") else "{}" + n for n in element.attrib):
            out.write("A %s\n" % name)


if __name__ == "__main__":
    main()
