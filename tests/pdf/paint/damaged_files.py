#!/usr/bin/env python3
"""Writes small PDF files damaged in their structure, or hostile, one each.

Usage: damaged_files.py OUT_DIR

Every file has one 200 x 200 point page that paints a blue box at (10, 10)
and a red box at (140, 140), as the pages of fault_pages.py do, and between
them what the damage touches. pdftoppm recovers each of them.

Damage: a content stream whose /Length is too short, one whose /Length is
a reference that leads back to itself through a second object, and one
whose /Length refers to itself; a cross-reference subsection numbered from
1 instead of 0 (every entry one object off, the content stream object 1);
a form whose /Type value lacks its slash (/Type XObject); a page below a
chain of 100,000 /Pages nodes (which mutool refuses). Hostile:
a soft mask whose group sets the same graphics state (its mask) again,
which the peers paint as hiding everything; a Type 3 glyph that shows two
copies of itself in its own font (which mutool refuses), with a box and
without.
"""

from pdf_writer import pdf_bytes, stream, write_files

BEFORE = "0 0 1 rg 10 10 50 50 re f"
AFTER = "1 0 0 rg 140 140 50 50 re f"
CONTENT = f"{BEFORE} 0 1 0 rg 80 80 40 40 re f {AFTER}"
PAGE = "<< /Type /Page /Parent {parent} /MediaBox [0 0 200 200] /Contents {contents} /Resources << {resources} >> >>"


def page_file(content_object, resources="", extra=()):
    """Catalog 1, pages 2, page 3, its content object 4, objects 5 on."""
    return pdf_bytes(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                PAGE.format(parent="2 0 R", contents="4 0 R", resources=resources), content_object, *extra], "1 0 R")


def length_stream(length):
    return f"<< /Length {length} >>\nstream\n{CONTENT}\nendstream"


def shifted_table():
    # The content stream is object 1: read through the shifted table it is
    # free, the objects after it one number off.
    return pdf_bytes([stream("", CONTENT), "<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                PAGE.format(parent="3 0 R", contents="1 0 R", resources="")], "2 0 R", start=1)


def bare_word_form():
    form = stream("/Type XObject /Subtype /Form /BBox [0 0 200 200]", "0 1 0 rg 80 80 40 40 re f")
    return page_file(stream("", f"{BEFORE} /X Do {AFTER}"), "/XObject << /X 5 0 R >>", [form])


def pages_chain(depth):
    # Catalog 1, the chain's nodes 2 to depth + 1, the page and its content after them.
    page, content = depth + 2, depth + 3
    nodes = [f"<< /Type /Pages /Kids [{n + 1} 0 R] /Count 1{f' /Parent {n - 1} 0 R' if n > 2 else ''} >>"
             for n in range(2, depth + 2)]
    return pdf_bytes(["<< /Type /Catalog /Pages 2 0 R >>", *nodes,
                PAGE.format(parent=f"{depth + 1} 0 R", contents=f"{content} 0 R", resources=""), stream("", CONTENT)],
               "1 0 R")


def soft_mask_loop():
    state = "<< /Type /ExtGState /SMask << /S /Luminosity /G 6 0 R >> >>"
    group = stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >> "
                   "/Resources << /ExtGState << /G 5 0 R >> >>", "/G gs 1 g 0 0 200 200 re f")
    return page_file(stream("", f"{BEFORE} q /G gs 0 1 0 rg 80 80 40 40 re f Q {AFTER}"), "/ExtGState << /G 5 0 R >>",
                     [state, group])


def type3_doubling(box):
    font = ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
            "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
            "/LastChar 97 /Widths [1000] /Resources << /Font << /F 5 0 R >> >> >>")
    glyph = stream("", f"{box} 0 0 500 500 re f BT /F 500 Tf 0 0 Td (aa) Tj ET")
    return page_file(stream("", f"{BEFORE} 0 g BT /F 16 Tf 20 100 Td (a) Tj ET {AFTER}"), "/Font << /F 5 0 R >>",
                     [font, glyph])


FILES = {
    "damaged-length-short": lambda: page_file(length_stream(10)),
    "damaged-length-loop": lambda: page_file(length_stream("5 0 R"), extra=["6 0 R", "5 0 R"]),
    "damaged-length-self": lambda: page_file(length_stream("5 0 R"), extra=["5 0 R"]),
    "damaged-xref-from-one": shifted_table,
    "damaged-bare-word-value": bare_word_form,
    "damaged-pages-chain": lambda: pages_chain(100000),
    "hostile-soft-mask-loop": soft_mask_loop,
    "hostile-type3-doubling": lambda: type3_doubling("1000 0 d0"),
    "hostile-type3-doubling-boxed": lambda: type3_doubling("1000 0 0 0 1000 1000 d1"),
}


if __name__ == "__main__":
    write_files(FILES)
