#!/usr/bin/env python3
"""Compares the objects and pages the engine read from a PDF with qpdf and pdfinfo.

Usage: compare_with_qpdf.py <pdf> <engine dump.json> <manifest> [password]
The dump holds {"objects": {"N G": value}, "trailer": value, "pages": [...],
"encrypted": bool}; "encrypted" is false for an encrypted file the engine decrypted. Values: null, true/false, numbers, "N G R" for references,
{"n": hex} names, {"s": hex} strings, lists, {"d": {hex key: value}} dictionaries,
{"error": code} for objects the engine could not read.
Prints one line per difference; exit status 1 when there is any.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile

# PDFDocEncoding bytes that differ from Latin-1 (ISO 32000-1, Annex D).
PDFDOC = {0x18: 0x02D8, 0x19: 0x02C7, 0x1A: 0x02C6, 0x1B: 0x02D9, 0x1C: 0x02DD, 0x1D: 0x02DB,
          0x1E: 0x02DA, 0x1F: 0x02DC, 0x80: 0x2022, 0x81: 0x2020, 0x82: 0x2021, 0x83: 0x2026,
          0x84: 0x2014, 0x85: 0x2013, 0x86: 0x0192, 0x87: 0x2044, 0x88: 0x2039, 0x89: 0x203A,
          0x8A: 0x2212, 0x8B: 0x2030, 0x8C: 0x201E, 0x8D: 0x201C, 0x8E: 0x201D, 0x8F: 0x2018,
          0x90: 0x2019, 0x91: 0x201A, 0x92: 0x2122, 0x93: 0xFB01, 0x94: 0xFB02, 0x95: 0x0141,
          0x96: 0x0152, 0x97: 0x0160, 0x98: 0x0178, 0x99: 0x017D, 0x9A: 0x0131, 0x9B: 0x0142,
          0x9C: 0x0153, 0x9D: 0x0161, 0x9E: 0x017E, 0xA0: 0x20AC}
UNDEFINED = {0x7F, 0x9F, 0xAD}


def text_of(data):
    """The text qpdf's JSON shows for a PDF string's bytes."""
    if data[:2] == b"\xfe\xff":
        return data[2:].decode("utf-16-be", "replace")
    if data[:2] == b"\xff\xfe":
        return data[2:].decode("utf-16-le", "replace")
    if data[:3] == b"\xef\xbb\xbf":
        return data[3:].decode("utf-8", "replace")
    return "".join(chr(PDFDOC.get(b, 0xFFFD if b in UNDEFINED else b)) for b in data)


def name_bytes(name):
    """Bytes of a name as qpdf writes it ("/A#20B")."""
    raw = name[1:].encode("utf-8")
    return re.sub(rb"#([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), raw)


KNOWN = set()  # references qpdf lists with a value; others read as null


def same(ours, theirs, skip_strings, path, out):
    if isinstance(ours, str) and ours not in KNOWN:
        ours = None
    if isinstance(ours, dict) and "error" in ours:
        out.append(f"{path}: engine error {ours['error']}")
        return
    if ours is None or isinstance(ours, bool):
        if ours is not theirs:
            out.append(f"{path}: {ours!r} != {theirs!r}")
        return
    if isinstance(ours, (int, float)):
        if isinstance(theirs, bool) or not isinstance(theirs, (int, float)):
            out.append(f"{path}: {ours!r} != {theirs!r}")
        elif ours == 2147483647 and theirs > ours or ours == -2147483648 and theirs < ours:
            pass  # clamped on reading
        elif not math.isclose(ours, theirs, rel_tol=2e-6, abs_tol=1e-6):
            out.append(f"{path}: {ours!r} != {theirs!r}")
        return
    if isinstance(ours, str):  # reference
        if ours != theirs:
            out.append(f"{path}: {ours!r} != {theirs!r}")
        return
    if isinstance(ours, list):
        if not isinstance(theirs, list) or len(ours) != len(theirs):
            out.append(f"{path}: array {ours!r} != {theirs!r}")
            return
        for i, (a, b) in enumerate(zip(ours, theirs)):
            same(a, b, skip_strings, f"{path}[{i}]", out)
        return
    if "n" in ours:
        mine = bytes.fromhex(ours["n"])
        if not isinstance(theirs, str) or not theirs.startswith("/") or name_bytes(theirs) != mine:
            out.append(f"{path}: name {mine!r} != {theirs!r}")
        return
    if "s" in ours:
        if skip_strings:
            return
        mine = text_of(bytes.fromhex(ours["s"]))
        if mine != theirs:
            out.append(f"{path}: string {mine!r} != {theirs!r}")
        return
    mine = ours["d"]
    if not isinstance(theirs, dict):
        out.append(f"{path}: dictionary != {theirs!r}")
        return
    theirs_by_hex = {name_bytes(k).hex(): v for k, v in theirs.items()}
    # qpdf leaves out keys whose value is null.
    mine = {k: v for k, v in mine.items() if v is not None and not (isinstance(v, str) and v not in KNOWN)}
    if set(mine) != set(theirs_by_hex):
        out.append(f"{path}: keys {sorted(bytes.fromhex(k) for k in mine)} != "
                   f"{sorted(bytes.fromhex(k) for k in theirs_by_hex)}")
        return
    for key, value in mine.items():
        same(value, theirs_by_hex[key], skip_strings, f"{path}/{bytes.fromhex(key).decode('latin-1')}", out)


def fnv(data):
    value = 14695981039346656037
    for byte in data:
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return f"{value:016x}:{len(data)}"


def compare_streams(pdf, dump, problems, password):
    """Decoded data of every stream qpdf decodes fully (JPEG images too), against the engine's."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.json")
        run = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=file",
                              "--json-stream-prefix=" + os.path.join(folder, "s"),
                              "--decode-level=all"] + (["--password=" + password] if password else []) +
                             [pdf, out], capture_output=True)
        if run.returncode not in (0, 3):
            return
        objects = json.load(open(out))["qpdf"][1]
        for key, value in objects.items():
            if not key.startswith("obj:") or not isinstance(value, dict) or "stream" not in value:
                continue
            stream = value["stream"]
            number = key[4:-2]
            if "/Filter" in stream["dict"] or "datafile" not in stream or number not in dump["streams"]:
                continue
            theirs = fnv(open(stream["datafile"], "rb").read())
            if dump["streams"][number] != theirs:
                problems.append(f"{number} R: stream data {dump['streams'][number]} != qpdf {theirs}")


def passwords(manifest):
    found = {}
    for line in open(manifest, encoding="utf-8"):
        match = re.match(r"\| pdf/(\S+) \| \d \| [^|]+\| `([^`]*)`", line)
        if match:
            found[match.group(1)] = match.group(2)
    found["enc-pdfjs-saslprep-r6.pdf"] = "SaSLprep"
    return found


def pdfinfo_pages(pdf, password):
    args = ["pdfinfo", "-box", "-f", "1", "-l", "100000"]
    if password:
        args += ["-upw", password]
    text = subprocess.run(args + [pdf], capture_output=True, text=True).stdout
    pages = {}
    for line in text.splitlines():
        match = re.match(r"Page\s+(\d+) (MediaBox|CropBox|rot):\s+(.*)", line)
        if match:
            pages.setdefault(int(match.group(1)), {})[match.group(2)] = [float(v) for v in match.group(3).split()]
    return [pages[k] for k in sorted(pages)]


def main():
    pdf, dump_path, manifest = sys.argv[1:4]
    dump = json.load(open(dump_path))
    name = pdf.rsplit("/", 1)[-1]
    password = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else passwords(manifest).get(name)
    problems = []
    args = ["qpdf", "--json=1", "--json-key=objects"]
    if password:
        args.append("--password=" + password)
    run = subprocess.run(args + [pdf], capture_output=True)
    if run.returncode in (0, 3):
        theirs = json.loads(run.stdout)["objects"]
        KNOWN.update(k for k, v in theirs.items() if k != "trailer" and v is not None)
        for key, value in theirs.items():
            if key == "trailer":
                continue
            number = key[:-2]
            if number not in dump["objects"]:
                # One generation per object number: an older generation that
                # qpdf still keeps reads as null here.
                if not any(k.split()[0] == number.split()[0] for k in dump["objects"]):
                    problems.append(f"{key}: missing in the engine")
                continue
            ours = dump["objects"][number]
            if dump["encrypted"] and (ours is None or isinstance(ours, dict) and "error" in ours):
                continue  # objects in encrypted object streams come with decryption
            same(ours, value, dump["encrypted"], key, problems)
        extra = set(dump["objects"]) - {k[:-2] for k in KNOWN}
        for number in sorted(extra):
            if dump["objects"][number] is not None:
                problems.append(f"{number} R: only in the engine")
        npages = subprocess.run(["qpdf", "--show-npages"] + (["--password=" + password] if password else []) + [pdf],
                                capture_output=True, text=True).stdout.strip()
        if npages and int(npages) != len(dump["pages"]) and not dump["encrypted"]:
            problems.append(f"page count {len(dump['pages'])} != qpdf {npages}")
    if not dump["encrypted"]:
        compare_streams(pdf, dump, problems, password)
    info = pdfinfo_pages(pdf, password)
    if info and not (dump["encrypted"] and not dump["pages"]):
        if len(info) != len(dump["pages"]):
            problems.append(f"page count {len(dump['pages'])} != pdfinfo {len(info)}")
        for index, (ours, theirs) in enumerate(zip(dump["pages"], info)):
            if ours["rotate"] != int(theirs["rot"][0]):
                problems.append(f"page {index + 1}: rotation {ours['rotate']} != {theirs['rot']}")
            for key, box in (("media", "MediaBox"), ("crop", "CropBox")):
                if any(abs(a - b) > 0.006 for a, b in zip(ours[key], theirs[box])):
                    problems.append(f"page {index + 1}: {box} {ours[key]} != {theirs[box]}")
    for line in problems[:40]:
        print(name + ": " + line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
