#!/usr/bin/env python3
"""Compares what the engine read of a PDF document with pdfinfo and qpdf.

Usage: document_oracle.py <pdf> <engine dump> [password]
The dump has one fact a line, fields separated by tabs:
  pages <count>
  page <n from 1> <media x0 y0 x1 y1> <crop x0 y0 x1 y1> <rotation>
  info <key> <text>            (Title, Author, Subject, Keywords, Creator, Producer)
  date <key> <PDF date string> (CreationDate, ModDate)
  outline <path such as 1.2> <title> <page from 1, or 0 when none>
  label <n from 1> <label>     (only for files with page labels)
pdfinfo gives the page boxes, rotation, text entries and dates; qpdf --json
gives the outline and the page label ranges, whose labels are written here
(both left unchecked for a file qpdf cannot read).
Prints one line per difference; exit status 1 when there is any.
"""
import json
import re
import subprocess
import sys

INFO_KEYS = ["Title", "Author", "Subject", "Keywords", "Creator", "Producer"]
DATE_KEYS = ["CreationDate", "ModDate"]


def run(args):
    return subprocess.run(args, capture_output=True)


def pdfinfo(pdf, password, extra):
    args = ["pdfinfo", "-enc", "UTF-8"] + extra
    if password:
        args += ["-upw", password]
    return run(args + [pdf]).stdout.decode("utf-8", "replace")


def pdfinfo_facts(pdf, password):
    facts = []
    text = pdfinfo(pdf, password, ["-isodates"])
    pages = 0
    for line in text.splitlines():
        key, _, value = line.partition(":")
        if key == "Pages":
            pages = int(value)
        elif key in INFO_KEYS:
            facts.append(f"info\t{key}\t{value.strip()}")
        elif key in DATE_KEYS:
            facts.append(f"date\t{key}\t{value.strip()}")
    facts.append(f"pages\t{pages}")
    boxes = {}
    for line in pdfinfo(pdf, password, ["-box", "-f", "1", "-l", str(max(pages, 1))]).splitlines():
        match = re.match(r"Page\s+(\d+) (MediaBox|CropBox|rot):\s+(.*)", line)
        if match:
            boxes.setdefault(int(match.group(1)), {})[match.group(2)] = match.group(3).split()
    for number in sorted(boxes):
        box = boxes[number]
        values = [f"{float(v):.2f}" for v in box["MediaBox"] + box["CropBox"]]
        facts.append("\t".join(["page", str(number)] + values + [str(int(box["rot"][0]) % 360)]))
    return facts


def iso_date(raw):
    """A PDF date string in pdfinfo's -isodates form."""
    match = re.match(r"(?:D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?([Z+-])?(\d{2})?'?(\d{2})?", raw)
    if not match:
        return raw
    year, month, day, hour, minute, second, zone, zh, zm = match.groups()
    text = f"{year}-{month or '01'}-{day or '01'}T{hour or '00'}:{minute or '00'}:{second or '00'}"
    if zone in ("Z", None):  # a date without zone reads as UTC
        text += "Z"
    elif zone in "+-":
        text += f"{zone}{zh or '00'}"
        if zm and zm != "00":
            text += f":{zm}"
    return text


def roman(n):
    if n < 0 or n > 3888:
        return "?"
    out = ""
    for value, letters in [(1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"), (50, "l"),
                           (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")]:
        while n >= value:
            out += letters
            n -= value
    return out


def letters(n):
    if n < 1:
        return ""
    if n > 390:
        return "?"
    return chr(ord("a") + (n - 1) % 26) * ((n - 1) // 26 + 1)


def label_text(label, number):
    style = label.get("/S", "")[1:2]
    numeral = {"D": lambda: str(number), "r": lambda: roman(number), "R": lambda: roman(number).upper(),
               "a": lambda: letters(number), "A": lambda: letters(number).upper(), "": lambda: ""}
    prefix = label.get("/P", "")
    if prefix.startswith("u:"):
        prefix = prefix[2:]
    return prefix + (numeral[style]() if style in numeral else "?")


def qpdf_facts(pdf, password, pages):
    args = ["qpdf", "--json", "--json-key=outlines", "--json-key=pagelabels"]
    if password:
        args.append("--password=" + password)
    result = run(args + [pdf])
    if result.returncode not in (0, 3):
        return None
    data = json.loads(result.stdout)
    facts = []

    def walk(items, path):
        for i, item in enumerate(items, 1):
            here = f"{path}.{i}" if path else str(i)
            title = item.get("title", "")
            if title.startswith("u:"):
                title = title[2:]
            facts.append(f"outline\t{here}\t{title}\t{item.get('destpageposfrom1') or 0}")
            walk(item.get("kids", []), here)

    walk(data.get("outlines", []), "")
    ranges = sorted(data.get("pagelabels", []), key=lambda r: r["index"])
    if ranges:
        for page in range(pages):
            current = [r for r in ranges if r["index"] <= page]
            if not current:
                facts.append(f"label\t{page + 1}\t{page + 1}")
                continue
            start = current[-1]
            number = start["label"].get("/St", 1) + page - start["index"]
            facts.append(f"label\t{page + 1}\t{label_text(start['label'], number)}")
    return facts


def main():
    pdf, dump = sys.argv[1], sys.argv[2]
    password = sys.argv[3] if len(sys.argv) > 3 else ""
    ours = []
    for line in open(dump, encoding="utf-8", errors="replace").read().splitlines():
        fields = line.split("\t")
        if fields[0] == "date":
            fields[2] = iso_date(fields[2])
        elif fields[0] == "info":
            fields[2] = fields[2].strip()  # as pdfinfo prints it
        ours.append("\t".join(fields))
    theirs = pdfinfo_facts(pdf, password)
    pages = int(next(f for f in theirs if f.startswith("pages\t")).split("\t")[1])
    from_qpdf = qpdf_facts(pdf, password, pages)
    if from_qpdf is None:
        # A file qpdf cannot read: its outline and labels go unchecked.
        ours = [f for f in ours if not f.startswith(("outline\t", "label\t"))]
    else:
        theirs += from_qpdf
    problems = [f"engine only: {f}" for f in ours if f not in theirs]
    problems += [f"oracle only: {f}" for f in theirs if f not in ours]
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


main()
