#!/usr/bin/env python3
"""Turns the published name lists of the vocabulary (element names with their
numbers, flag words, handlers and expansion rules; attribute and property
configurations) into the plain fixture that the vocabulary tests compare the
engine's tables with.

Usage: extract_name_lists.py LISTS.md > tests/data/vocabulary/name_lists.txt

It is run by hand when the lists change; the tests read only its output.
"""
import re
import sys

VENDOR = "http://ns.trelvik.com"
NAMESPACES = {
    "": "",
    "rvt": VENDOR + "/2004/rvt",
    "xda": VENDOR + "/2004/xda",
    "kvq": VENDOR + "/2006/kvq",
    "atf": VENDOR + "/2004/atf",
    "dpdf": VENDOR + "/2004/dpdf/",
    "css": VENDOR + "/2004/css",
    "dp": VENDOR + "/digitalpublishing",
    "aq": VENDOR + "/ardenquill",
    "ops": "http://www.idpf.org/2007/ops",
    "dtbook": "http://www.daisy.org/z3986/2005/dtbook/",
    "xhtml": "http://www.w3.org/1999/xhtml",
    "fo": "http://www.w3.org/1999/XSL/Format",
    "svg": "http://www.w3.org/2000/svg",
    "xbl": "http://www.w3.org/2004/xbl",
    "oo": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "ooText": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "ooStyle": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "ooFo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "dc": "http://purl.org/dc/elements/1.1/",
    "dcterms": "http://purl.org/dc/terms/",
    "opf": "http://www.idpf.org/2007/opf",
    "kelvanemeta": "adobe:ns:meta/",
    "ncx": "http://www.daisy.org/z3986/2005/ncx/",
    "ocf": "urn:oasis:names:tc:opendocument:xmlns:container",
    "enc": "http://www.w3.org/2001/04/xmlenc#",
    "ds": "http://www.w3.org/2000/09/xmldsig#",
    "xlink": "http://www.w3.org/1999/xlink",
    "xsi": "http://www.w3.org/2001/XMLSchema-instance",
}
RECORD_COUNT = 476


def ranges(text):
    """'105, 121, 150 to 154 and 157' -> set of integers."""
    out = set()
    for part in re.split(r",\s*|\s+and\s+", text):
        part = part.strip().rstrip(".")
        if not part:
            continue
        m = re.fullmatch(r"(\d+) to (\d+)", part)
        if m:
            out.update(range(int(m.group(1)), int(m.group(2)) + 1))
        else:
            out.add(int(part))
    return out


def section(lines, start, stop):
    i = next(k for k, l in enumerate(lines) if l.startswith(start))
    j = next(k for k in range(i + 1, len(lines)) if lines[k].startswith(stop))
    return lines[i + 1:j]


def records(lines):
    names = {}
    flags = {}
    for line in section(lines, "The records, by index", "Expansion rules."):
        if not line.startswith("- "):
            continue
        body = line[2:]
        m = re.match(r"(\d+) to (\d+): ([a-z]+:[\w-]+(?:, [a-z]+:[\w-]+)*), in this order\.", body)
        if m:
            first = int(m.group(1))
            for k, name in enumerate(m.group(3).split(", ")):
                names[first + k] = name
            continue
        m = re.match(r"(\d+) to (\d+): the same fifteen local names in the same order in the `(\w+)`", body)
        if m:
            first, prefix = int(m.group(1)), m.group(3)
            for k in range(15):
                names[first + k] = prefix + ":" + names[first - 15 + k].split(":")[1]
            continue
        m = re.match(r"(\d+) to (\d+), all with flag word (0x[0-9a-f]+): ", body)
        if m:
            body = body[m.end():]
            for k in range(int(m.group(1)), int(m.group(2)) + 1):
                flags[k] = int(m.group(3), 16)
        body = re.sub(r"^\d+ to \d+: ", "", body)
        tail = re.search(r"\. Flag word (0x[0-9a-f]+) on (every record from (\d+) to (\d+) except )?(.*)\.$", body)
        if tail:
            word = int(tail.group(1), 16)
            if tail.group(2):
                chosen = set(range(int(tail.group(3)), int(tail.group(4)) + 1)) - ranges(tail.group(5))
            else:
                chosen = ranges(tail.group(5))
            for k in chosen:
                flags[k] = word
            body = body[:tail.start()]
        for item in re.split(r";\s*|,\s*", body.rstrip(".")):
            item = item.strip()
            if not item or item.startswith("Indices"):
                continue
            item = re.sub(r"^\d+ to \d+: ", "", item)
            m = re.fullmatch(r"(\d+) ([\w:-]+|\(reserved\))(?: \((0x[0-9a-f]+)\))?(?: \(no namespace\))?", item)
            if not m:
                raise SystemExit("unread record item: " + item)
            index = int(m.group(1))
            if m.group(2) != "(reserved)":
                names[index] = m.group(2)
            if m.group(3):
                flags[index] = int(m.group(3), 16)
    return names, flags


def handlers(lines):
    kinds = {
        "factory that returns a new link handler": "link",
        "factory that returns a new embedded-object handler": "embedded-object",
        "the shared page-layout handler": "page-layout",
        "the shared script handler": "script",
        "the shared style-sheet handler": "style-sheet",
        "the shared handler-element handler": "handler-element",
        "the shared XBL definition handler": "xbl-definition",
        "the shared XBL content handler": "xbl-content",
        "the shared font-face handler": "font-face",
    }
    out = {}
    for line in section(lines, "Handlers. Every record", "Each shared handler"):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not re.match(r"\d", cells[0]):
            continue
        kind = next(v for k, v in kinds.items() if cells[2].startswith(k))
        for index in re.findall(r"(\d+) [\w-]+:", cells[0]):
            out[int(index)] = kind
    return out


def rules(lines, index_of):
    out = {}
    for line in section(lines, "Expansion rules.", "The rule arrays"):
        m = re.match(r"- (\d+) [\w:-]+: (.*)$", line)
        if not m:
            continue
        index = int(m.group(1))
        list_ = []
        for rule in m.group(2).split("; "):
            r = re.fullmatch(r"(\d+)(?:-(\d+) same|->(\d+)) ([\w:-]+) (0x[0-9a-f]+)/(\d+)", rule.strip())
            if not r:
                raise SystemExit("unread rule: " + rule)
            target = index_of[r.group(4)]
            flags, result = int(r.group(5), 16), int(r.group(6))
            if r.group(2):
                for mode in range(int(r.group(1)), int(r.group(2)) + 1):
                    list_.append((mode, mode, target, flags, result))
            else:
                list_.append((int(r.group(1)), int(r.group(3)), target, flags, result))
        out[index] = list_
    return out


def initial(text):
    if text == "\u2014":
        return "-"
    m = re.fullmatch(r'"([^"]*)" \(atom\)', text)
    if m:
        return "atom:" + m.group(1)
    m = re.fullmatch(r'"([^"]*)"', text)
    if m:
        return "text:" + m.group(1)
    m = re.fullmatch(r"([\d.]+) \(float\)", text)
    if m:
        return "float:" + m.group(1)
    m = re.fullmatch(r"(\d+) \(integer\)", text)
    if m:
        return "integer:" + m.group(1)
    raise SystemExit("unread initial value: " + text)


def configs(lines):
    out = []
    for line in section(lines, "| Ord | Name | Parser", "Static storage."):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 6 or not cells[0].isdigit():
            continue
        ordinal, name, parser, flags, change, init = cells[:6]
        out.append((int(ordinal), name, parser.replace(" ", "-"), int(flags, 16), int(change, 16),
                    initial(init)))
    return out


def main():
    lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
    names, flags = records(lines)
    index_of = {name: index for index, name in names.items()}
    handler = handlers(lines)
    rule = rules(lines, index_of)
    print("# Element names: record index, prefix, local name, namespace, flag word, handler")
    for index in range(RECORD_COUNT):
        if index not in names:
            print("record %d - - - 0x0 -" % index)
            continue
        prefix, _, local = names[index].rpartition(":")
        print("record %d %s %s %s 0x%x %s" % (index, prefix or "-", local, NAMESPACES[prefix] or "-",
                                            flags.get(index, 0), handler.get(index, "-")))
    print("# Expansion rules: record index, mode, content mode, target name id, rule flags, result flags")
    for index in sorted(rule):
        for mode, content, target, rflags, result in rule[index]:
            print("rule %d %d %d %d 0x%x %d" % (index, mode, content, (target << 8) | 1, rflags, result))
    print("# Configurations: ordinal, prefix, name, namespace, parser, flags, change mask, initial value")
    for ordinal, name, parser, cflags, change, init in configs(lines):
        prefix, _, local = name.rpartition(":")
        print("config %d %s %s %s %s 0x%x 0x%x %s" % (ordinal, prefix or "-", local,
                                                     NAMESPACES[prefix] or "-", parser, cflags, change, init))


if __name__ == "__main__":
    main()
