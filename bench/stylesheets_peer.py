#!/usr/bin/env python3
"""Peer of stylesheets_bench: for each chapter of the benchmark, the time
tinycss2 takes to parse its sheet plus the time cssselect (through lxml)
takes to match every selector of the sheet over the chapter, whose XML
parse is not timed. Prints milliseconds per chapter (best of 20 runs), and
the same for BM_TwoSheetsOf4000Rules (both sheets, best of 3 runs).

Usage: stylesheets_peer.py CORPUS_DIR"""
import sys
import time
import zipfile

import tinycss2
from lxml import etree
from lxml.cssselect import CSSSelector

CHAPTERS = [
    ("moby-dick.epub", "OPS/chapter_017.xhtml", "OPS/css/stylesheet.css"),
    ("wasteland.epub", "EPUB/wasteland-content.xhtml", "EPUB/wasteland.css"),
]


def once(xml_root, css):
    start = time.perf_counter()
    rules = tinycss2.parse_stylesheet(css, skip_comments=True, skip_whitespace=True)
    for rule in rules:
        if rule.type != "qualified-rule":
            continue
        tinycss2.parse_declaration_list(rule.content)
        for selector in tinycss2.serialize(rule.prelude).split(","):
            try:
                CSSSelector(selector.strip(), translator="xml")(xml_root)
            except Exception:
                pass
    return time.perf_counter() - start


def main():
    corpus = sys.argv[1]
    for book, chapter, sheet in CHAPTERS:
        with zipfile.ZipFile("%s/epub/%s" % (corpus, book)) as z:
            root = etree.fromstring(z.read(chapter))
            for e in root.iter():
                if isinstance(e.tag, str) and "}" in e.tag:
                    e.tag = e.tag.split("}", 1)[1]
            css = z.read(sheet).decode("utf-8")
        best = min(once(root, css) for _ in range(20))
        print("%s %.3f ms" % (book, best * 1000))
    sheet = "".join("p.c%d { color: red }\n" % i for i in range(4000))
    root = etree.fromstring("<html><head/><body><p class='c1'>a</p><p class='c2'>b</p></body></html>")
    best = min(once(root, sheet) + once(root, sheet) for _ in range(3))
    print("two sheets of 4000 rules %.3f ms" % (best * 1000))


if __name__ == "__main__":
    main()
