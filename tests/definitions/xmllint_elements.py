#!/usr/bin/env python3
"""Lists the elements of the package documents of EPUB books as xmllint
reads them: each OPF, NCX, META-INF/encryption.xml and DTBook member is
written to a file of its own in the scratch folder, and listed as a line
"F file", then one line "E {namespace}local" per element in document order,
as xmllint's XPath namespace-uri() and local-name() give them.

Usage: xmllint_elements.py SCRATCH-FOLDER BOOK.epub ...
"""
import os
import subprocess
import sys
import zipfile

DTBOOK = b"http://www.daisy.org/z3986/2005/dtbook/"


def wanted(name, data):
    return (name.endswith((".opf", ".ncx")) or name == "META-INF/encryption.xml"
            or (name.endswith(".xml") and DTBOOK in data[:2000]))


def xpath(data, expression):
    return subprocess.run(["xmllint", "--nonet", "--xpath", expression, "-"], input=data,
                          capture_output=True, check=True).stdout.decode("utf-8")


def expanded_names(data):
    """The expanded name of every element, in document order: xmllint
    evaluates one concat() over a batch of elements at a time."""
    count = int(float(xpath(data, "count(//*)")))
    names = []
    for first in range(1, count + 1, 400):
        parts = []
        for i in range(first, min(first + 400, count + 1)):
            parts.append("'{', namespace-uri((//*)[%d]), '}', local-name((//*)[%d]), '|'" % (i, i))
        names.extend(xpath(data, "concat(%s, '')" % ", ".join(parts)).split("|")[:-1])
    return names


def main():
    scratch, written = sys.argv[1], 0
    for path in sys.argv[2:]:
        book = zipfile.ZipFile(path)
        for member in book.namelist():
            data = book.read(member)
            if not wanted(member, data):
                continue
            written += 1
            name = os.path.join(scratch, "%d.xml" % written)
            with open(name, "wb") as out:
                out.write(data)
            sys.stdout.write("F %s\n" % name)
            for element in expanded_names(data):
                sys.stdout.write("E %s\n" % element)


if __name__ == "__main__":
    main()
