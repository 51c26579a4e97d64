#!/usr/bin/env python3
"""Writes small PDF files nested deeper than any sound file is, one each.

Usage: deep_files.py OUT_DIR

Every file has one 200 x 200 point page that paints a blue box at (10, 10)
before the nesting and a red box at (140, 140) after it, as the pages of
damaged_files.py do; the deep content streams are compressed, so each file
stays small. Printed: the files' names, one a line.

Nesting: a million q without and with their Q; arrays and dictionaries
nested 100,000 deep as content operands and as objects of the page; forms
drawing forms (a chain of 100, one that draws itself once and one three
times, and a chain of 40 each drawing the next three times), each one a
transparency group; Type 3 glyphs showing glyphs of the next font (a chain
of 100); soft masks whose groups set the next soft mask (a chain of 100);
outline items and page-label tree nodes nested 20,000 deep, and loops of
both; 4,000 updates chained by /Prev over 400 content streams of the
oldest section, and a /Prev that names its own section.
"""
import zlib

from pdf_writer import pdf_bytes, stream, write_files

BEFORE = "0 0 1 rg 10 10 50 50 re f"
AFTER = "1 0 0 rg 140 140 50 50 re f"
GREEN = "0 1 0 rg 80 80 40 40 re f"
PAGE = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << {resources} >>{extra} >>"
DEEP = 100000


def packed(dictionary, data):
    """A Flate-compressed stream of `data` (text)."""
    return stream(f"{dictionary} /Filter /FlateDecode", zlib.compress(data.encode("latin-1"), 9))


def page_file(content, resources="", objects=(), catalog="", page=""):
    """Catalog 1, pages 2, page 3, its content 4 (compressed), objects 5 on."""
    return pdf_bytes([f"<< /Type /Catalog /Pages 2 0 R{catalog} >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      PAGE.format(resources=resources, extra=page), packed("", content), *objects])


def nested_arrays(depth):
    return "[" * depth + "]" * depth


def nested_dicts(depth):
    return "<< /A " * depth + "1" + " >>" * depth


def form(body, resources=""):
    return packed("/Type /XObject /Subtype /Form /BBox [0 0 200 200] "
                  f"/Group << /S /Transparency >> /Resources << {resources} >>", body)


def forms_chain(count):
    # Form i (object 5 + i) draws form i + 1; the last paints the square.
    forms = [form("/X Do", f"/XObject << /X {6 + i} 0 R >>") for i in range(count - 1)] + [form(GREEN)]
    return page_file(f"{BEFORE} /X Do {AFTER}", "/XObject << /X 5 0 R >>", forms)


def forms_fan_out(count, draws):
    # Form i (object 5 + i) draws form i + 1 `draws` times; the last paints
    # the square: draws ** count drawings, were there no limit.
    forms = [form(" ".join(["/X Do"] * draws), f"/XObject << /X {6 + i} 0 R >>") for i in range(count - 1)]
    return page_file(f"{BEFORE} /X Do {AFTER}", "/XObject << /X 5 0 R >>", forms + [form(GREEN)])


def type3_font(glyph, resources):
    return (f"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
            f"/CharProcs << /a {glyph} 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
            f"/LastChar 97 /Widths [1000] /Resources << {resources} >> >>")


def type3_chain(count):
    # Font i is object 5 + 2i and its glyph 6 + 2i; the glyph shows "a" of font i + 1.
    objects = []
    for i in range(count):
        last = i == count - 1
        objects.append(type3_font(6 + 2 * i, "" if last else f"/Font << /F {7 + 2 * i} 0 R >>"))
        objects.append(stream("", "1000 0 d0 0 0 1000 1000 re f" if last else "1000 0 d0 BT /F 1000 Tf (a) Tj ET"))
    return page_file(f"{BEFORE} 0 1 0 rg BT /F 40 Tf 80 80 Td (a) Tj ET {AFTER}", "/Font << /F 5 0 R >>", objects)


def soft_mask_chain(count):
    # State i is object 5 + 2i, its mask's group 6 + 2i, which sets state i + 1.
    objects = []
    for i in range(count):
        last = i == count - 1
        objects.append(f"<< /Type /ExtGState /SMask << /S /Luminosity /G {6 + 2 * i} 0 R >> >>")
        resources = "" if last else f"/ExtGState << /G {7 + 2 * i} 0 R >>"
        objects.append(packed("/Type /XObject /Subtype /Form /BBox [0 0 200 200] "
                              f"/Group << /S /Transparency /CS /DeviceGray >> /Resources << {resources} >>",
                              ("" if last else "/G gs ") + "1 g 0 0 200 200 re f"))
    return page_file(f"{BEFORE} q /G gs {GREEN} Q {AFTER}", "/ExtGState << /G 5 0 R >>", objects)


def outline_chain(depth, loop):
    # Outline root 5, items 6 on, each the only child of the one before; the
    # loop's last item names the first as its child.
    items = []
    for n in range(6, 6 + depth):
        child = n + 1 if n + 1 < 6 + depth else (6 if loop else None)
        first = f" /First {child} 0 R /Last {child} 0 R /Count 1" if child else ""
        items.append(f"<< /Title (Level {n - 5}) /Parent {n - 1} 0 R{first} /Dest [3 0 R /Fit] >>")
    root = "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>"
    return page_file(f"{BEFORE} {AFTER}", objects=[root, *items], catalog=" /Outlines 5 0 R")


def label_tree_chain(depth, loop):
    # Number-tree node 5 on, each the only kid of the one before; the leaf
    # labels page 0 "A-1", the loop's last node names the first as its kid.
    nodes = [f"<< /Kids [{n + 1} 0 R] >>" for n in range(5, 5 + depth - 1)]
    nodes.append("<< /Kids [5 0 R] >>" if loop else "<< /Nums [0 << /S /D /P (A-) >>] >>")
    return page_file(f"{BEFORE} {AFTER}", objects=nodes, catalog=" /PageLabels 5 0 R")


def updates_chain(count, loop, contents=1):
    # The file (its page's content split over `contents` streams, objects
    # 6 on), then `count` updates each giving object 5 a new value, each
    # section naming the one before by /Prev; or one update whose /Prev
    # names its own section. Every content stream is found in the oldest
    # section, at the end of the chain.
    parts = [BEFORE] + [""] * (contents - 2) + [AFTER] if contents > 1 else [f"{BEFORE} {AFTER}"]
    page = PAGE.format(resources="", extra="").replace("/Contents 4 0 R",
                                                       f"/Contents [{' '.join(f'{6 + i} 0 R' for i in range(contents))}]")
    out = bytearray(pdf_bytes(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
                               "null", "(0)", *(stream("", part) for part in parts)]))
    previous = int(out[out.rindex(b"startxref") + 10:].split()[0])
    for n in range(1, count + 1):
        offset = len(out)
        out += f"5 0 obj\n({n})\nendobj\n".encode("latin-1")
        section = len(out)
        prev = section if loop else previous
        out += (f"xref\n5 1\n{offset:010d} 00000 n \ntrailer\n<< /Size {6 + contents} /Root 1 0 R /Prev {prev} >>\n"
                f"startxref\n{section}\n%%EOF\n").encode("latin-1")
        previous = section
    return bytes(out)


FILES = {
    "deep-q-million": lambda: page_file(f"{BEFORE} {'q ' * 10**6}{GREEN} {'Q ' * 10**6}{AFTER}"),
    "deep-q-million-unclosed": lambda: page_file(f"{BEFORE} {'q ' * 10**6}{AFTER}"),
    "deep-q-in-text": lambda: page_file(f"{BEFORE} {'q BT ' * 10**5}{'ET Q ' * 10**5}{AFTER}"),
    "deep-content-arrays": lambda: page_file(f"{BEFORE} {nested_arrays(DEEP)} 0 d {AFTER}"),
    "deep-content-dictionaries": lambda: page_file(f"{BEFORE} /P {nested_dicts(DEEP)} BDC EMC {AFTER}"),
    "deep-object-arrays": lambda: page_file(f"{BEFORE} {AFTER}", page=f" /Deep {nested_arrays(DEEP)}"),
    "deep-object-dictionaries": lambda: page_file(f"{BEFORE} {AFTER}", page=f" /Deep {nested_dicts(DEEP)}"),
    "deep-forms-chain": lambda: forms_chain(100),
    "deep-form-draws-itself": lambda: page_file(f"{BEFORE} /X Do {AFTER}", "/XObject << /X 5 0 R >>",
                                                [form(f"{GREEN} /X Do", "/XObject << /X 5 0 R >>")]),
    "deep-form-draws-itself-thrice": lambda: page_file(f"{BEFORE} /X Do {AFTER}", "/XObject << /X 5 0 R >>",
                                                       [form(f"{GREEN} /X Do /X Do /X Do", "/XObject << /X 5 0 R >>")]),
    "deep-forms-fan-out": lambda: forms_fan_out(40, 3),
    "deep-type3-chain": lambda: type3_chain(100),
    "deep-soft-mask-chain": lambda: soft_mask_chain(100),
    "deep-outline": lambda: outline_chain(20000, loop=False),
    "deep-outline-loop": lambda: outline_chain(1000, loop=True),
    "deep-page-labels": lambda: label_tree_chain(20000, loop=False),
    "deep-page-labels-loop": lambda: label_tree_chain(1000, loop=True),
    "deep-updates-chain": lambda: updates_chain(4000, loop=False, contents=400),
    "deep-updates-prev-loop": lambda: updates_chain(1, loop=True),
}


if __name__ == "__main__":
    write_files(FILES)
