"""The bytes of a small classic PDF file, for the page generators here."""


def stream(dictionary, data):
    """A stream object of the dictionary entries `dictionary` and `data`
    (bytes, or text in Latin-1)."""
    if isinstance(data, str):
        data = data.encode("latin-1")
    return (f"<< {dictionary} /Length {len(data)} >>\nstream\n".encode("latin-1") + data + b"\nendstream")


def pdf_bytes(objects):
    """The file of `objects` (text in Latin-1, or bytes) numbered from 1,
    object 1 the catalog, with its cross-reference table and trailer."""
    out = b"%PDF-1.4\n"
    offsets = []
    for number, text in enumerate(objects, start=1):
        offsets.append(len(out))
        data = text if isinstance(text, bytes) else text.encode("latin-1")
        out += f"{number} 0 obj\n".encode("latin-1") + data + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode("latin-1")
    out += "".join(f"{o:010d} 00000 n \n" for o in offsets).encode("latin-1")
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode("latin-1")
    return out
