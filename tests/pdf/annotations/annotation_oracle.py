#!/usr/bin/env python3
"""What independent tools read of a PDF's annotations, links and destinations.

Usage:
  annotation_oracle.py corpus <pdf>
      qpdf --json's view of every page's "Annots", one fact a line, fields
      separated by tabs (pages counted from 0, rectangles normalised, %.1f;
      annotations without a "Rect" left out):
        annot <page> <Subtype> <x0 y0 x1 y1> <Contents>   (Text, Highlight, Ink, FreeText)
        link <page> <x0 y0 x1 y1> <target>                (page:<n> or uri:<address>)
      A link is an annotation with a "Dest" or a GoTo or URI action. A file
      qpdf cannot read (damaged, or encrypted with a password) gives the one
      line "unreadable".
  annotation_oracle.py fixtures <folder>
      Writes small files made with pikepdf into the folder and prints what
      each should give:
        open <file> <page or none>
        link <file> <index> <target or none>
"""
import json
import subprocess
import sys


def text_of(value):
    if isinstance(value, str) and value.startswith("u:"):
        return value[2:]
    if isinstance(value, str) and value.startswith("b:"):
        return bytes.fromhex(value[2:]).decode("latin-1")
    return ""


def corpus(pdf):
    result = subprocess.run(["qpdf", "--json", pdf], capture_output=True)
    try:
        data = json.loads(result.stdout)
    except ValueError:
        print("unreadable")
        return
    objects = {}
    for key, entry in data["qpdf"][1].items():
        if key.startswith("obj:"):
            objects[key[4:]] = entry.get("value", entry.get("stream", {}).get("dict"))

    def resolve(value):
        seen = 0
        while isinstance(value, str) and value.endswith(" R") and seen < 32:
            value = objects.get(value)
            seen += 1
        return value

    pages = [page["object"] for page in data["pages"]]
    index_of = {ref: i for i, ref in enumerate(pages)}
    root = resolve(data["qpdf"][1]["trailer"]["value"]["/Root"])

    def name_tree(node, key, depth=0):
        node = resolve(node)
        if not isinstance(node, dict) or depth > 32:
            return None
        names = resolve(node.get("/Names")) or []
        for i in range(0, len(names) - 1, 2):
            if text_of(names[i]) == key:
                return names[i + 1]
        for kid in resolve(node.get("/Kids")) or []:
            found = name_tree(kid, key, depth + 1)
            if found is not None:
                return found
        return None

    def target(dest):
        dest = resolve(dest) if not (isinstance(dest, str) and dest.startswith("/")) else dest
        if isinstance(dest, str) and dest.startswith("/"):
            dest = resolve((resolve(root.get("/Dests")) or {}).get(dest))
        elif isinstance(dest, str):
            names = resolve(root.get("/Names")) or {}
            dest = resolve(name_tree(names.get("/Dests"), text_of(dest)))
        if isinstance(dest, dict):
            dest = resolve(dest.get("/D"))
        if not isinstance(dest, list) or not dest:
            return None
        first = dest[0]
        if isinstance(first, int):
            return f"page:{first}" if 0 <= first < len(pages) else None
        return f"page:{index_of[first]}" if first in index_of else None

    for page_index, ref in enumerate(pages):
        page = resolve(ref)
        for annot_ref in resolve(page.get("/Annots")) or []:
            annot = resolve(annot_ref)
            if not isinstance(annot, dict):
                continue
            if not isinstance(resolve(annot.get("/Rect")), list):
                continue
            rect = [float(v) for v in resolve(annot["/Rect"])]
            x0, x1 = sorted(rect[0::2][:2])
            y0, y1 = sorted(rect[1::2][:2])
            box = f"{x0:.1f} {y0:.1f} {x1:.1f} {y1:.1f}"
            subtype = annot.get("/Subtype")
            if subtype in ("/Text", "/Highlight", "/Ink", "/FreeText"):
                print(f"annot\t{page_index}\t{subtype[1:]}\t{box}\t{text_of(resolve(annot.get('/Contents')))}")
            goal = None
            if "/Dest" in annot:
                goal = target(annot["/Dest"])
            elif isinstance(resolve(annot.get("/A")), dict):
                action = resolve(annot["/A"])
                if action.get("/S") == "/GoTo":
                    goal = target(action.get("/D"))
                elif action.get("/S") == "/URI":
                    uri = text_of(resolve(action.get("/URI")))
                    if uri.split(":", 1)[0].lower() in ("http", "https", "mailto"):
                        goal = "uri:" + uri
            if goal is not None:
                print(f"link\t{page_index}\t{box}\t{goal}")


def fixtures(folder):
    import pikepdf
    from pikepdf import Array, Dictionary, Name, String

    def document(pages=3):
        pdf = pikepdf.new()
        for _ in range(pages):
            pdf.add_blank_page(page_size=(612, 792))
        return pdf

    def link(pdf, page, rect, **entries):
        annot = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array(rect), **entries))
        target = pdf.pages[page].obj
        if "/Annots" not in target:
            target.Annots = Array()
        target.Annots.append(annot)

    opens = [
        ("open-goto.pdf", lambda p: Dictionary(S=Name.GoTo, D=Array([p.pages[2].obj, Name.Fit])), "2"),
        ("open-array.pdf", lambda p: Array([p.pages[1].obj, Name.XYZ, 0, 700, 0]), "1"),
        ("open-integer-past-end.pdf", lambda p: Array([9, Name.Fit]), "2"),
        ("open-named.pdf", lambda p: Dictionary(S=Name.GoTo, D=String("second")), "1"),
        ("open-launch.pdf", lambda p: Dictionary(S=Name.Launch, F=String("x")), "none"),
        ("open-none.pdf", None, "none"),
    ]
    for name, make, expected in opens:
        pdf = document()
        names = pikepdf.NameTree.new(pdf)
        names["second"] = Array([pdf.pages[1].obj, Name.Fit])
        pdf.Root.Names = Dictionary(Dests=names.obj)
        if make is not None:
            pdf.Root.OpenAction = make(pdf)
        pdf.save(f"{folder}/{name}")
        print(f"open\t{name}\t{expected}")

    pdf = document()
    names = pikepdf.NameTree.new(pdf)
    names["chapter"] = Dictionary(D=Array([pdf.pages[2].obj, Name.FitH, 500]))
    pdf.Root.Names = Dictionary(Dests=names.obj)
    pdf.Root.Dests = pdf.make_indirect(Dictionary(old=Array([pdf.pages[1].obj, Name.Fit])))
    cases = [
        (dict(Dest=Array([pdf.pages[1].obj, Name.Fit])), "page:1"),
        (dict(Dest=String("chapter")), "page:2"),
        (dict(Dest=Name("/old")), "page:1"),
        (dict(A=Dictionary(S=Name.GoTo, D=String("chapter"))), "page:2"),
        (dict(A=Dictionary(S=Name.URI, URI=String("https://example.org/a?b=1"))), "uri:https://example.org/a?b=1"),
        (dict(A=Dictionary(S=Name.URI, URI=String("mailto:someone@example.org"))), "uri:mailto:someone@example.org"),
        (dict(A=Dictionary(S=Name.URI, URI=String("javascript:alert(1)"))), "none"),
        (dict(A=Dictionary(S=Name.URI, URI=String("file:///etc/passwd"))), "none"),
        # Without a scheme: beside the document, whose address the engine's test gives.
        (dict(A=Dictionary(S=Name.URI, URI=String("next.html"))), "uri:file:///test/next.html"),
        (dict(A=Dictionary(S=Name.Launch, F=String("x"))), "none"),
        (dict(Dest=Array([7, Name.Fit])), "none"),
        (dict(Dest=Array([pdf.pages[0].obj, Name.Fitt])), "none"),
    ]
    for i, (entries, expected) in enumerate(cases):
        link(pdf, 0, [10 * i, 10, 10 * i + 8, 18], **entries)
        print(f"link\tlinks.pdf\t{i}\t{expected}")
    pdf.save(f"{folder}/links.pdf")


if __name__ == "__main__":
    if sys.argv[1] == "corpus":
        corpus(sys.argv[2])
    else:
        fixtures(sys.argv[2])
