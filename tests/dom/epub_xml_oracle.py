#!/usr/bin/env python3
"""Writes every XML member of an EPUB (package, navigation, content documents,
SVG, SMIL, container) to a folder, with xmllint's well-formedness verdict and,
for well-formed ones, lxml's tree dump (xml_tree_dump.py), for the DOM parser's
corpus test.

Usage: epub_xml_oracle.py <book.epub> <folder>
Writes <folder>/<n>.xml and <folder>/<n>.dump; prints per member
"member <n> <ok|bad> <name>", or "unreadable" when the archive cannot be read.
A member whose stored checksum does not match is read all the same (the
broken-*.epub samples hold garbled data that must still parse or fail alike).
"""
import os
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xml_tree_dump import tree_dump  # noqa: E402

SUFFIXES = (".xhtml", ".html", ".htm", ".xml", ".opf", ".ncx", ".svg", ".smil")


def main():
    book, folder = sys.argv[1:3]
    try:
        archive = zipfile.ZipFile(book)
    except zipfile.BadZipFile:
        print("unreadable")
        return
    n = 0
    for info in archive.infolist():
        if not info.filename.lower().endswith(SUFFIXES):
            continue
        try:
            with archive.open(info) as member:
                member._expected_crc = None  # no checksum test
                data = member.read()
        except (zipfile.BadZipFile, OSError, EOFError):
            continue
        path = os.path.join(folder, f"{n}.xml")
        with open(path, "wb") as out:
            out.write(data)
        lint = subprocess.run(["xmllint", "--noout", "--nonet", path], capture_output=True)
        verdict = "ok" if lint.returncode == 0 else "bad"
        if verdict == "ok":
            with open(os.path.join(folder, f"{n}.dump"), "w", encoding="utf-8") as out:
                out.write(tree_dump(path))
        print(f"member {n} {verdict} {info.filename}")
        n += 1


main()
