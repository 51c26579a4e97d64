#!/usr/bin/env python3
"""Lays out the text resources in the folder that "res:///" maps to:
fonts/ with the built-in faces under the names the engine asks for,
hyphenDicts/ with the hyphenation dictionaries converted to UTF-8, and the
reader's style sheet userStyle.css (engine/stylesheets/userStyle.css).

    text_resources.py DEST [--dictionaries-only]

The faces are free fonts of Debian packages (fonts-urw-base35,
fonts-noto-cjk, the collection split into single OpenType files with
fontTools, and fonts-noto-core for the script and symbol faces); the dictionaries come from hyphen-en-us, hyphen-de and
hyphen-hu. The versions are pinned: a different installed version is
refused, since the faces' metrics and the break points would change.
Run with Debian's /usr/bin/python3 (python3-fonttools)."""
import os
import shutil
import subprocess
import sys

PINNED = {
    "fonts-urw-base35": "20200910-7",
    "fonts-noto-cjk": "1:20220127+repack1-1",
    "fonts-noto-core": "20201225-1",
    "hyphen-en-us": "2.8.8-7",
    "hyphen-de": "1:7.5.0-1",
    "hyphen-hu": "1:7.5.0-1",
}

URW = "/usr/share/fonts/opentype/urw-base35/"
NOTO = "/usr/share/fonts/opentype/noto/"
NOTO_CORE = "/usr/share/fonts/truetype/noto/"
HYPHEN = "/usr/share/hyphen/"

# Engine name: (source file, face number in a collection or None).
FONTS = {
    "Quillan-Regular.otf": (URW + "C059-Roman.otf", None),
    "Quillan-Bold.otf": (URW + "C059-Bold.otf", None),
    "Quillan-It.otf": (URW + "C059-Italic.otf", None),
    "Quillan-BoldIt.otf": (URW + "C059-BdIta.otf", None),
    "Veltro-Regular.otf": (URW + "NimbusSans-Regular.otf", None),
    "Veltro-Bold.otf": (URW + "NimbusSans-Bold.otf", None),
    "Veltro-It.otf": (URW + "NimbusSans-Italic.otf", None),
    "Veltro-BoldIt.otf": (URW + "NimbusSans-BoldItalic.otf", None),
    "Typrell.otf": (URW + "NimbusMonoPS-Regular.otf", None),
    "Typrell-Bold.otf": (URW + "NimbusMonoPS-Bold.otf", None),
    "Typrell-Oblique.otf": (URW + "NimbusMonoPS-Italic.otf", None),
    "Typrell-BoldOblique.otf": (URW + "NimbusMonoPS-BoldItalic.otf", None),
    "Glyphor.otf": (URW + "StandardSymbolsPS.otf", None),
    # The stand-ins of the standard fonts of PDF files that the faces above
    # do not cover.
    "Sertane-Regular.otf": (URW + "NimbusRoman-Regular.otf", None),
    "Sertane-Bold.otf": (URW + "NimbusRoman-Bold.otf", None),
    "Sertane-It.otf": (URW + "NimbusRoman-Italic.otf", None),
    "Sertane-BoldIt.otf": (URW + "NimbusRoman-BoldItalic.otf", None),
    "Dingrel.otf": (URW + "D050000L.otf", None),
    # Faces of the CJK collection: 0 JP, 1 KR, 2 SC, 3 TC.
    "Kaisel-Medium.otf": (NOTO + "NotoSansCJK-Regular.ttc", 0),
    "Korrum-Medium.otf": (NOTO + "NotoSansCJK-Regular.ttc", 1),
    "Hanvel-Regular.otf": (NOTO + "NotoSansCJK-Regular.ttc", 2),
    "Tainor-Light.otf": (NOTO + "NotoSansCJK-Regular.ttc", 3),
    # The script and symbol faces that text falls back on, by the blocks of
    # its characters.
    "Script-Hebrew.ttf": (NOTO_CORE + "NotoSansHebrew-Regular.ttf", None),
    "Script-Arabic.ttf": (NOTO_CORE + "NotoSansArabic-Regular.ttf", None),
    "Script-Devanagari.ttf": (NOTO_CORE + "NotoSansDevanagari-Regular.ttf", None),
    "Script-Bengali.ttf": (NOTO_CORE + "NotoSansBengali-Regular.ttf", None),
    "Script-Gurmukhi.ttf": (NOTO_CORE + "NotoSansGurmukhi-Regular.ttf", None),
    "Script-Gujarati.ttf": (NOTO_CORE + "NotoSansGujarati-Regular.ttf", None),
    "Script-Oriya.ttf": (NOTO_CORE + "NotoSansOriya-Regular.ttf", None),
    "Script-Tamil.ttf": (NOTO_CORE + "NotoSansTamil-Regular.ttf", None),
    "Script-Telugu.ttf": (NOTO_CORE + "NotoSansTelugu-Regular.ttf", None),
    "Script-Kannada.ttf": (NOTO_CORE + "NotoSansKannada-Regular.ttf", None),
    "Script-Malayalam.ttf": (NOTO_CORE + "NotoSansMalayalam-Regular.ttf", None),
    "Script-Sinhala.ttf": (NOTO_CORE + "NotoSansSinhala-Regular.ttf", None),
    "Script-Thai.ttf": (NOTO_CORE + "NotoSansThai-Regular.ttf", None),
    "Script-Lao.ttf": (NOTO_CORE + "NotoSansLao-Regular.ttf", None),
    "Script-Tibetan.ttf": (NOTO_CORE + "NotoSerifTibetan-Regular.ttf", None),
    "Script-Khmer.ttf": (NOTO_CORE + "NotoSansKhmer-Regular.ttf", None),
    "Symbols-Math.ttf": (NOTO_CORE + "NotoSansMath-Regular.ttf", None),
    "Symbols-Pictographs.ttf": (NOTO_CORE + "NotoSansSymbols2-Regular.ttf", None),
    "Symbols-Signs.ttf": (NOTO_CORE + "NotoSansSymbols-Regular.ttf", None),
    "Symbols-Phonetic.ttf": (NOTO_CORE + "NotoSans-Regular.ttf", None),
}

DICTIONARIES = {
    "hyph_en_US.dic": "hyph_en_US.dic",
    "hyph_en.dic": "hyph_en_US.dic",
    "hyph_de.dic": "hyph_de_DE.dic",
    "hyph_de_DE.dic": "hyph_de_DE.dic",
    "hyph_hu.dic": "hyph_hu_HU.dic",
    "hyph_hu_HU.dic": "hyph_hu_HU.dic",
}


def check_versions(packages):
    for package in packages:
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                 capture_output=True, text=True).stdout
        if version != PINNED[package]:
            sys.exit(f"text_resources: {package} is {version or 'missing'}, "
                     f"pinned {PINNED[package]}")


def partial(path):
    """A private name to write before renaming: runs in parallel (test
    processes) never write one file together."""
    return f"{path}.{os.getpid()}.part"


def write_if_changed(path, data):
    if os.path.exists(path) and open(path, "rb").read() == data:
        return
    with open(partial(path), "wb") as out:
        out.write(data)
    os.replace(partial(path), path)


def convert_dictionary(source):
    """The dictionary's bytes with its first line, the character set, as
    UTF-8 and the rest re-encoded from the named set."""
    raw = open(source, "rb").read()
    first, _, rest = raw.partition(b"\n")
    charset = first.strip().decode("ascii")
    if charset.upper() in ("UTF-8", "UTF8"):
        return raw
    return b"UTF-8\n" + rest.decode(charset).encode("utf-8")


def lay_out_dictionaries(dest):
    folder = os.path.join(dest, "hyphenDicts")
    os.makedirs(folder, exist_ok=True)
    for name, source in DICTIONARIES.items():
        write_if_changed(os.path.join(folder, name), convert_dictionary(HYPHEN + source))


def lay_out_fonts(dest):
    from fontTools.ttLib import TTCollection

    folder = os.path.join(dest, "fonts")
    os.makedirs(folder, exist_ok=True)
    collections = {}
    for name, (source, face) in FONTS.items():
        target = os.path.join(folder, name)
        if os.path.exists(target):
            continue
        if face is None:
            shutil.copyfile(source, partial(target))
        else:
            if source not in collections:
                collections[source] = TTCollection(source)
            collections[source].fonts[face].save(partial(target))
        os.replace(partial(target), target)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    dest = sys.argv[1]
    dictionaries_only = "--dictionaries-only" in sys.argv[2:]
    check_versions([p for p in PINNED if p.startswith("hyphen") or not dictionaries_only])
    lay_out_dictionaries(dest)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "engine", "stylesheets", "userStyle.css"), "rb") as sheet:
        write_if_changed(os.path.join(dest, "userStyle.css"), sheet.read())
    if not dictionaries_only:
        lay_out_fonts(dest)


main()
