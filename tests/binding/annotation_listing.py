#!/usr/bin/env python3
"""Lists the annotations of a PDF file's first page as pikepdf reads them,
one a line: subtype, contents and colour (components to three places),
separated by "|". An oracle of the annotation tests: it never feeds the
engine."""
import sys

import pikepdf


def text(value):
    return str(value) if value is not None else ""


def colour(value):
    if value is None:
        return ""
    return " ".join(f"{float(c):.3f}" for c in value)


with pikepdf.open(sys.argv[1]) as pdf:
    for annot in pdf.pages[0].obj.get("/Annots", []):
        subtype = str(annot.get("/Subtype", ""))[1:]
        print(f"{subtype}|{text(annot.get('/Contents'))}|{colour(annot.get('/C'))}")
