"""The paragraphs of an EPUB's chapters, as an input for text layout tests.

Usage: epub_paragraphs.py EPUB
Prints the text of every <p> element of the XHTML documents, in the order
of their names, one paragraph a line, white space collapsed.
"""
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

with zipfile.ZipFile(sys.argv[1]) as book:
    for name in sorted(n for n in book.namelist() if n.endswith(".xhtml")):
        root = ET.fromstring(book.read(name))
        for element in root.iter("{http://www.w3.org/1999/xhtml}p"):
            text = re.sub(r"\s+", " ", "".join(element.itertext())).strip()
            if text:
                print(text)
