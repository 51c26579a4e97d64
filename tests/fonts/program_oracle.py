"""Charsets and charstrings of a font program, read by fontTools (the
library behind ttx) or t1disasm, one glyph a line.

    program_oracle.py cff FILE   -> "<glyph> <name or cid> <charstring hex>"
    program_oracle.py t1 FILE    -> "<name> <charstring>" and "subr <i> <charstring>",
                                    each charstring as t1disasm writes it, one
                                    token after another
"""
import subprocess
import sys

from fontTools.cffLib import CFFFontSet
from fontTools.ttLib import TTFont


def cff(path):
    data = open(path, "rb").read()
    if data[:4] in (b"OTTO", b"\0\1\0\0", b"true", b"typ1"):
        fontset = TTFont(path)["CFF "].cff
    else:
        import io
        fontset = CFFFontSet()
        fontset.decompile(io.BytesIO(data), None)
    top = fontset[fontset.fontNames[0]]
    cid = hasattr(top, "ROS")
    strings = top.CharStrings
    for glyph, name in enumerate(top.charset):
        label = str(int(name[3:])) if cid and name.startswith("cid") else name
        if cid and name == ".notdef":
            label = "0"
        charstring = strings[name]
        print(glyph, label, charstring.bytecode.hex())


def t1(path):
    text = subprocess.run(["t1disasm", path], capture_output=True, text=True,
                          errors="replace").stdout
    current = None
    tokens = []
    section = None  # "/Subrs", then "/CharStrings": the procedures before are PostScript
    for line in text.splitlines():
        stripped = line.strip()
        if current is None:
            for key in ("/Subrs", "/CharStrings"):
                if key in stripped:
                    section = key
            parts = stripped.split()
            if not stripped.endswith("{") or not parts:
                continue
            if section == "/CharStrings" and parts[0].startswith("/"):
                current, tokens = parts[0][1:], []
            elif section == "/Subrs" and len(parts) >= 3 and parts[0] == "dup":
                current, tokens = "subr " + parts[1], []
            continue
        if stripped.startswith("}"):
            print(current, " ".join(tokens))
            current = None
        else:
            tokens.extend(stripped.split())


{"cff": cff, "t1": t1}[sys.argv[1]](sys.argv[2])
