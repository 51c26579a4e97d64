"""Mixed-direction lines of EPUB chapters with fribidi's visual order.

Usage: fribidi_lines.py BOOK.epub CHAPTER-FILE...

Cuts the text of every <p> into lines of at most 60 characters at spaces,
keeps the lines that hold a right-to-left letter and a Latin letter or a
digit, and prints one line each: the code points in decimal, a tab, then
fribidi's visual-to-logical map (visual position 0 at the left) for a
right-to-left base direction. fribidi (libfribidi-bin) is an independent
oracle for the engine's line order. Exits 2 when fribidi is missing.
"""

import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from unibreak_paragraphs import Paragraphs  # noqa: E402


def is_rtl(c):
    return 0x0590 <= ord(c) <= 0x06FF


def is_ltr_or_digit(c):
    return c.isascii() and c.isalnum()


def lines_of(text, width=60):
    line = ""
    for word in text.split(" "):
        if line and len(line) + 1 + len(word) > width:
            yield line
            line = word
        else:
            line = line + " " + word if line else word
    if line:
        yield line


def main():
    if shutil.which("fribidi") is None:
        sys.exit(2)
    book = zipfile.ZipFile(sys.argv[1])
    lines = []
    for chapter in sys.argv[2:]:
        parser = Paragraphs()
        parser.feed(book.read(chapter).decode("utf-8"))
        for text in parser.paragraphs:
            for line in lines_of(text):
                if any(map(is_rtl, line)) and any(map(is_ltr_or_digit, line)):
                    lines.append(line)
    result = subprocess.run(["fribidi", "--rtl", "--nopad", "--nobreak", "--novisual", "--vtol"],
                            input="\n".join(lines) + "\n", capture_output=True, text=True,
                            check=True)
    for line, order in zip(lines, result.stdout.splitlines()):
        print(" ".join(str(ord(c)) for c in line) + "\t" + order.strip())


if __name__ == "__main__":
    main()
