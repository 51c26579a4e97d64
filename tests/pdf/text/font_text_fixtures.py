"""Writes small PDF files whose page text comes from fonts of the kinds
that once gave none, and prints their names, one a line:

    font_text_fixtures.py DEST

- type1-custom-beside-truetype.pdf: a Type 1 font without a program whose
  Encoding's Differences name glyphs of its own (/g1, /g2, ...) and whose
  ToUnicode gives their text, beside a TrueType font without a program.
- japanese-identity-cid.pdf: an embedded CIDFontType2 of Japan1 under
  Identity-H whose CIDs are its glyphs, without a ToUnicode.
- type1c-ligatures.pdf: an embedded Type1C with a ToUnicode that gives its
  ff, fi and ffl ligature glyphs their letters.
- arabic-cid.pdf: an embedded CIDFontType2 under Identity-H whose glyphs
  are Arabic contextual forms in visual order, with a ToUnicode.

The programs are subsets of DejaVu Sans, Droid Sans Fallback (both
Bitstream Vera / Apache licences) and Nimbus Sans (URW, AGPL with font
exception), made with fontTools.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fonts"))
from font_fixtures import DEJAVU, NIMBUS, Pdf, font_bytes, subset_font  # noqa: E402

DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"


def to_unicode(pairs, code_bytes):
    """A ToUnicode CMap of (code, text) pairs over codes of `code_bytes` bytes."""
    width = 2 * code_bytes
    entries = "".join("<%0*X> <%s>\n" % (width, code, "".join("%04X" % ord(c) for c in text))
                      for code, text in pairs)
    return ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
            "1 begincodespacerange <%s> <%s> endcodespacerange\n"
            "%d beginbfchar\n%sendbfchar\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end\n"
            % ("00" * code_bytes, "FF" * code_bytes, len(pairs), entries)).encode("latin-1")


def descriptor(pdf, name, flags, program=None, key="FontFile2"):
    embedded = " /%s %d 0 R" % (key, program) if program else ""
    return pdf.add("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [-200 -300 1200 1000] "
                   "/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80%s >>"
                   % (name, flags, embedded))


def hex_codes(codes, code_bytes):
    return "<" + "".join("%0*X" % (2 * code_bytes, c) for c in codes) + ">"


def type1_custom_beside_truetype(dest):
    """Each line's words in its own codes: the Type 1 font's codes count
    from 1 in the order its letters first appear."""
    words = "THE COURT: Proceed, counsel."
    letters = []
    for c in words:
        if c not in letters:
            letters.append(c)
    codes = [letters.index(c) + 1 for c in words]
    pdf = Pdf()
    cmap = pdf.stream("", to_unicode([(i + 1, c) for i, c in enumerate(letters)], 2))
    names = " ".join("/g%d" % (i + 1) for i in range(len(letters)))
    type1 = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /TimesNewRomanPSMT /Encoding << /Type /Encoding "
                    "/Differences [1 %s] >> /FirstChar 1 /LastChar %d /Widths [%s] /FontDescriptor %d 0 R "
                    "/ToUnicode %d 0 R >>" % (names, len(letters), " ".join(["500"] * len(letters)),
                                              descriptor(pdf, "TimesNewRomanPSMT", 34), cmap))
    truetype = pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont /CourierNewPSMT /Encoding /WinAnsiEncoding "
                       "/FirstChar 32 /LastChar 126 /Widths [%s] /FontDescriptor %d 0 R >>"
                       % (" ".join(["600"] * 95), descriptor(pdf, "CourierNewPSMT", 34)))
    pdf.page([type1, truetype], "BT /F0 12 Tf 20 250 Td %s Tj ET BT /F1 12 Tf 20 230 Td (1 Q. Were you there?) Tj "
             "ET" % hex_codes(codes, 1))
    pdf.write(os.path.join(dest, "type1-custom-beside-truetype.pdf"))


def japanese_identity_cid(dest):
    text = "\u65e5\u672c\u8a9e\u306e\u6587\u66f8"
    font = subset_font(DROID, text)
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    pdf = Pdf()
    program = pdf.stream("", font_bytes(font))
    descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+MS-Mincho /CIDSystemInfo "
                         "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> /FontDescriptor %d 0 R "
                         "/DW 1000 /CIDToGIDMap /Identity >>" % descriptor(pdf, "ABCDEF+MS-Mincho", 6, program))
    number = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+MS-Mincho /Encoding /Identity-H "
                     "/DescendantFonts [%d 0 R] >>" % descendant)
    glyphs = [order.index(cmap[ord(c)]) for c in text]
    pdf.page([number], "BT /F0 16 Tf 20 200 Td %s Tj ET" % hex_codes(glyphs, 2))
    pdf.write(os.path.join(dest, "japanese-identity-cid.pdf"))


def type1c_ligatures(dest):
    """The program's glyphs renamed privately but for its ligatures, the
    content's codes counted from 1 in the order the glyphs first appear,
    and a ToUnicode that keys those one-byte codes in two bytes."""
    ligatures = {"ffi": "f_f_i", "ffl": "f_f_l", "ff": "f_f", "fi": "fi", "fl": "fl"}
    words = ["Office", "efforts", "flows", "unruffled", "fields"]
    font = subset_font(NIMBUS, " ".join(words) + "\ufb00\ufb01\ufb02\ufb03\ufb04")
    cmap = font.getBestCmap()
    names = {"ff": cmap[0xFB00], "fi": cmap[0xFB01], "fl": cmap[0xFB02], "ffi": cmap[0xFB03], "ffl": cmap[0xFB04]}
    order = font.getGlyphOrder()
    rename = {n: n if n in names.values() or n == ".notdef" else "g%d" % i for i, n in enumerate(order)}
    rename.update({names[k]: v for k, v in ligatures.items()})
    top = font["CFF "].cff.topDictIndex[0]
    top.CharStrings.charStrings = {rename[n]: g for n, g in top.CharStrings.charStrings.items()}
    top.charset = [rename[n] for n in top.charset]
    font.setGlyphOrder([rename[n] for n in order])
    cff = font["CFF "].compile(font)
    shown, glyphs = [], [" "]  # the codes of the words; the text of each code's glyph
    for word in words:
        i = 0
        while i < len(word):
            text = next((k for k in ("ffi", "ffl", "ff", "fi", "fl") if word.startswith(k, i)), word[i])
            if text not in glyphs:
                glyphs.append(text)
            shown.append(glyphs.index(text) + 1)
            i += len(text)
        shown.append(1)
    widths = {rename[n]: font["hmtx"][n][0] for n in order}
    glyph_names = [rename[names[t]] if t in names else rename[cmap[ord(t)]] for t in glyphs]
    pdf = Pdf()
    program = pdf.stream("/Subtype /Type1C", cff)
    unicode = pdf.stream("", to_unicode(list(enumerate(glyphs, 1)), 2))
    number = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular /Encoding << /Type "
                     "/Encoding /Differences [1 %s] >> /FirstChar 1 /LastChar %d /Widths [%s] /FontDescriptor %d "
                     "0 R /ToUnicode %d 0 R >>" % (" ".join("/" + n for n in glyph_names), len(glyphs),
                                                   " ".join(str(widths[n]) for n in glyph_names),
                                                   descriptor(pdf, "ABCDEF+NimbusSans-Regular", 4, program,
                                                              "FontFile3"), unicode))
    pdf.page([number], "BT /F0 14 Tf 20 200 Td %s Tj ET" % hex_codes(shown, 1))
    pdf.write(os.path.join(dest, "type1c-ligatures.pdf"))


def arabic_cid(dest):
    """"Arabic text" in contextual forms, drawn right to left as its
    glyphs' visual order; the ToUnicode gives each glyph its letter."""
    # (presentation form, letter) of each glyph in logical order: نص عربي
    logical = [("\ufee7", "\u0646"), ("\ufeba", "\u0635"), (" ", " "), ("\ufecb", "\u0639"), ("\ufeae", "\u0631"),
               ("\ufe91", "\u0628"), ("\ufef2", "\u064a")]
    font = subset_font(DEJAVU, "".join(form for form, _ in logical))
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    glyph = {form: order.index(cmap[ord(form)]) for form, _ in logical}
    pdf = Pdf()
    program = pdf.stream("", font_bytes(font))
    descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+DejaVuSans /CIDSystemInfo "
                         "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R "
                         "/DW 600 /CIDToGIDMap /Identity >>" % descriptor(pdf, "ABCDEF+DejaVuSans", 4, program))
    unicode = pdf.stream("", to_unicode(sorted({(glyph[f], c) for f, c in logical}), 1))
    number = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSans /Encoding /Identity-H "
                     "/DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (descendant, unicode))
    visual = [glyph[form] for form, _ in reversed(logical)]
    pdf.page([number], "BT /F0 18 Tf 40 200 Td %s Tj ET" % hex_codes(visual, 2))
    pdf.write(os.path.join(dest, "arabic-cid.pdf"))


def main():
    dest = sys.argv[1]
    os.makedirs(dest, exist_ok=True)
    for make in (type1_custom_beside_truetype, japanese_identity_cid, type1c_ligatures, arabic_cid):
        make(dest)
        print(make.__name__.replace("_", "-") + ".pdf")


if __name__ == "__main__":
    main()
