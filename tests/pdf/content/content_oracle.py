#!/usr/bin/env python3
"""Counts, per page of every PDF of the corpus, what the page content shows, as
pikepdf (qpdf's content tokenizer) reads it, for the content parser's corpus test.

Usage: content_oracle.py <corpus folder> <folder/name.pdf>
Prints "password <user password or ->" (from the manifest), then per page "page <n> show=<Tj ' \"> showarr=<TJ> textbytes=<bytes
shown> inline=<BI> do=<Do> sh=<sh> paint=<path painting operators> bt=<BT>", or
"unreadable" when pikepdf cannot open the file.
"""
import os
import sys

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "store"))
from compare_with_qpdf import passwords  # noqa: E402

SHOW = {"Tj", "'", '"'}
PAINT = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"}


def page_counts(page):
    counts = dict.fromkeys(("show", "showarr", "textbytes", "inline", "do", "sh", "paint", "bt"), 0)
    for operands, operator in pikepdf.parse_content_stream(page):
        op = str(operator)
        if op == "INLINE IMAGE":
            counts["inline"] += 1
        elif op in SHOW:
            counts["show"] += 1
            counts["textbytes"] += len(bytes(operands[-1]))
        elif op == "TJ":
            counts["showarr"] += 1
            counts["textbytes"] += sum(len(bytes(e)) for e in operands[0] if isinstance(e, pikepdf.String))
        elif op == "Do":
            counts["do"] += 1
        elif op == "sh":
            counts["sh"] += 1
        elif op in PAINT:
            counts["paint"] += 1
        elif op == "BT":
            counts["bt"] += 1
    return " ".join(f"{k}={v}" for k, v in counts.items())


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
        print(f"page {number} {page_counts(page)}")


main()
