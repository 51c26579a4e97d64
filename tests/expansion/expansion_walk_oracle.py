#!/usr/bin/env python3
"""Counts, for every XHTML, SVG and DTBook document of an EPUB, the elements
that the expansion processor's top layer shows: an independent walk (Python's
ElementTree) that applies the expansion rules of the published name lists
(tests/data/vocabulary/name_lists.txt) by processing mode, from mode 1 at the
root. A rule whose target is xda:noop hides the element with its subtree;
one whose target is xda:container flattens it; every other element shows.
Elements without a rule of their own are classified as css:inline when they
have no known name, or in the display modes 9 to 12 when their record allows
it (no style sheets apply, so display is always the initial inline). A rule
whose definition carries a template (tests/data/definitions/
reference_definitions.txt) shows the template's elements in place of its
target, its placeholder bringing the children in; the elements each template
shows are in TEMPLATE_ELEMENTS, and a template missing there stops the walk.

Output: one line "file total noop-hidden containers shown" per document, in
member name order, each written to DIR as file for the engine and xmllint to
read.

Usage: expansion_walk_oracle.py NAME_LISTS REFERENCE_DEFINITIONS EPUB DIR
"""
import os
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

NOOP = 0xD01
CONTAINER = 0xE01
CSS_INLINE_INDEX = 200
# (record, mode) of a templated rule: the elements its template shows.
TEMPLATE_ELEMENTS = {
    (217, 1): 3,  # svg:svg at the root: rvt:pageset > rvt:page > rvt:group
    (243, 5): 1,  # svg:image: its xda:embed inside a flattened container
}
NAMESPACES = {
    "http://www.w3.org/1999/xhtml",
    "http://www.w3.org/2000/svg",
    "http://www.daisy.org/z3986/2005/dtbook/",
}


def read_lists(path):
    records, flags, rules = {}, {}, {}
    for line in open(path):
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "record" and fields[3] != "-":
            ns = "" if fields[4] == "-" else fields[4]
            records["{%s}%s" % (ns, fields[3])] = int(fields[1])
            flags[int(fields[1])] = int(fields[5], 16)
        elif fields[0] == "rule":
            index, mode, content, target = (int(f) for f in fields[1:5])
            rules.setdefault(index, []).append((mode, content, target))
    return records, flags, rules


def read_templates(path, rules):
    """(record, mode) of every rule whose definition carries a template."""
    templated, record = set(), None
    for line in open(path):
        fields = line.split()
        if fields and fields[0] == "record":
            record = int(fields[1])
        elif fields and fields[0] == "template":
            templated.add((record, rules[record][int(fields[1]) - 1][0]))
    return templated


def count(root, lists, templated):
    records, flags, rules = lists
    totals = {"total": 0, "hidden": 0, "containers": 0, "shown": 0}

    def walk(element, mode, hidden):
        totals["total"] += 1
        if hidden:
            totals["hidden"] += 1
            for child in element:
                walk(child, mode, True)
            return
        tag = element.tag if element.tag.startswith("{") else "{}" + element.tag
        index = records.get(tag, 0)
        own = rules.get(index, [])
        if not own and (index == 0 or (9 <= mode <= 12 and flags.get(index, 0) & 0x2)):
            index = CSS_INLINE_INDEX
            own = rules.get(index, [])
        rule = next((r for r in own if r[0] == mode), None)
        target = rule[2] if rule else None
        content = rule[1] if rule else mode
        if target == NOOP:
            totals["hidden"] += 1
            for child in element:
                walk(child, mode, True)
            return
        if (index, mode) in templated:
            if (index, mode) not in TEMPLATE_ELEMENTS:
                sys.exit("no element count for the template of record %d in mode %d" % (index, mode))
            totals["shown"] += TEMPLATE_ELEMENTS[(index, mode)]
        elif target == CONTAINER:
            totals["containers"] += 1
        else:
            totals["shown"] += 1
        for child in element:
            walk(child, content, False)

    walk(root, 1, False)
    return totals


def main():
    lists = read_lists(sys.argv[1])
    templated = read_templates(sys.argv[2], lists[2])
    book = zipfile.ZipFile(sys.argv[3])
    folder = sys.argv[4]
    written = 0
    for member in sorted(book.namelist()):
        if member.endswith("/") or member.startswith("META-INF/"):
            continue
        try:
            data = book.read(member)
            parser = ElementTree.XMLParser()
            parser.entity.update({"nbsp": "\u00a0"})
            root = ElementTree.fromstring(data, parser=parser)
        except Exception:  # a damaged member or no XML: not a document to walk
            continue
        if not root.tag.startswith("{") or root.tag[1:].split("}")[0] not in NAMESPACES:
            continue
        t = count(root, lists, templated)
        path = os.path.join(folder, "%d.xml" % written)
        open(path, "wb").write(data)
        written += 1
        print(path, t["total"], t["hidden"], t["containers"], t["shown"])


if __name__ == "__main__":
    main()
