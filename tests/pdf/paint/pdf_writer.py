"""The bytes of a small classic PDF file, for the page generators here."""
import os
import sys


def stream(dictionary, data):
    """A stream object of the dictionary entries `dictionary` and `data`
    (bytes, or text in Latin-1)."""
    if isinstance(data, str):
        data = data.encode("latin-1")
    return (f"<< {dictionary} /Length {len(data)} >>\nstream\n".encode("latin-1") + data + b"\nendstream")


def pdf_bytes(objects, root="1 0 R", start=0, version="1.4"):
    """The file of `objects` (text in Latin-1, or bytes) numbered from 1, with
    its cross-reference table and trailer: the table's subsection numbered
    from `start` (0 for a sound table that lists the free object 0), the
    trailer's /Root `root` (by default object 1, the catalog), the header's
    PDF `version`."""
    out = bytearray(f"%PDF-{version}\n".encode("latin-1"))  # grows in place: a file of many objects is built in linear time
    offsets = []
    for number, text in enumerate(objects, start=1):
        offsets.append(len(out))
        data = text if isinstance(text, bytes) else text.encode("latin-1")
        out += f"{number} 0 obj\n".encode("latin-1") + data + b"\nendobj\n"
    xref = len(out)
    size = len(objects) + 1
    out += f"xref\n{start} {size}\n0000000000 65535 f \n".encode("latin-1")
    out += "".join(f"{o:010d} 00000 n \n" for o in offsets).encode("latin-1")
    out += f"trailer\n<< /Size {size} /Root {root} >>\nstartxref\n{xref}\n%%EOF\n".encode("latin-1")
    return bytes(out)


def write_files(files):
    """Writes each file of `files` (name -> function making its bytes) into
    the folder named on the command line as NAME.pdf, and prints the names
    in order, one a line."""
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make in files.items():
        with open(os.path.join(folder, name + ".pdf"), "wb") as f:
            f.write(make())
    print("\n".join(sorted(files)))
