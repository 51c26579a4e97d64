"""Paragraphs of chapters of an EPUB with libunibreak's line-break actions.

Usage: unibreak_paragraphs.py BOOK.epub CHAPTER-FILE...

Prints one line per <p> of each chapter: the paragraph's code points in
decimal, a tab, then one digit per code point from libunibreak (0 must
break, 1 break allowed, 2 no break, 3 inside a character) for the position
after it, by the default rules (its English tailoring takes curly quotes
as opening and closing punctuation, which UAX #14 does not). libunibreak is reached through ctypes: an independent oracle for
the engine's break opportunities. Exits 2 when libunibreak is missing.
"""

import ctypes
import ctypes.util
import html.parser
import sys
import zipfile


class Paragraphs(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth = 0
        self.text = []
        self.paragraphs = []

    def handle_starttag(self, tag, attrs):
        if tag == "p":
            self.depth += 1

    def handle_endtag(self, tag):
        if tag == "p" and self.depth > 0:
            self.depth -= 1
            if self.depth == 0:
                text = " ".join("".join(self.text).split())
                if text:
                    self.paragraphs.append(text)
                self.text = []

    def handle_data(self, data):
        if self.depth > 0:
            self.text.append(data)


def main():
    name = ctypes.util.find_library("unibreak") or "libunibreak.so.1"
    try:
        lib = ctypes.CDLL(name)
    except OSError:
        sys.exit(2)
    lib.init_linebreak()
    book = zipfile.ZipFile(sys.argv[1])
    for chapter in sys.argv[2:]:
        parser = Paragraphs()
        parser.feed(book.read(chapter).decode("utf-8"))
        for text in parser.paragraphs:
            codes = [ord(c) for c in text]
            units = (ctypes.c_uint32 * len(codes))(*codes)
            actions = ctypes.create_string_buffer(len(codes))
            lib.set_linebreaks_utf32(units, ctypes.c_size_t(len(codes)), None, actions)
            digits = "".join(str(b) for b in actions.raw)
            print(" ".join(map(str, codes)) + "\t" + digits)


if __name__ == "__main__":
    main()
