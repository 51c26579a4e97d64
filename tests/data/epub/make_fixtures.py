#!/usr/bin/env python3
"""Writes the small EPUB fixtures of the package tests (made here):
minimal.epub, an EPUB 2 package with an NCX, three chapters, a page map and
an obfuscated font; rtl.epub, without NCX, read right to left;
unreadable-chapter.epub, whose only chapter is not well-formed;
nav-only.epub, an EPUB 3 package whose only contents list is its navigation
document (nested lists, a heading without link, a page list);
unlinked-ncx.epub, an EPUB 3 package with an NCX that the spine does not
name; utf16-package.epub, whose package document is UTF-16 with a
byte-order mark but declares UTF-8; fixed-layout.epub, a pre-paginated
book whose SVG page and XHTML page (1200 x 1600, the XHTML page's size set
by its viewport meta element) are larger than a reader's view;
long-chapters.epub, eight chapters of about 30,000 bytes each whose page
counts differ (2, 5, 1, 7, 3, 4, 6, 2 pages): a book too long to count at
once; uneven-chapters.epub, a first chapter of one line and 40,000 bytes
of comment, then two chapters dense with text: the pages per byte of the
first make the others' estimates far too few; shared-font.epub, three
chapters whose one sheet names a TrueType font (tests/data/text's
layout_fixture.ttf, 3,692 bytes) in an @font-face rule."""
import os
import hashlib
import zipfile

UID = " urn:uuid:0f1e2d3c-aaaa-bbbb-cccc-000000000001\n"
FONT = bytes((i * 7 + 3) % 251 for i in range(2000))


def obfuscate(data, uid):
    key = hashlib.sha1("".join(uid.split()).encode()).digest()
    head = bytes(b ^ key[i % 20] for i, b in enumerate(data[:1040]))
    return head + data[1040:]


CONTAINER = """<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="OEBPS/book.pdf" media-type="application/pdf"/>
    <rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>
  </rootfiles>
</container>"""

OPF = """<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="bookid">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:opf="http://www.idpf.org/2007/opf">
    <dc:title>The Lantern &amp; the Ledger</dc:title>
    <dc:creator opf:role="aut">Ada Quill</dc:creator>
    <dc:identifier id="isbn">978-0-00-000000-0</dc:identifier>
    <dc:identifier id="bookid">%s</dc:identifier>
    <dc:language>en</dc:language>
    <meta name="cover" content="cover-image"/>
  </metadata>
  <manifest>
    <item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
    <item id="c1" href="text/chapter%%201.xhtml" media-type="application/xhtml+xml"/>
    <item id="c2" href="text/ch2.xhtml" media-type="application/xhtml+xml"/>
    <item id="c3" href="text/ch3.xhtml" media-type="application/xhtml+xml"/>
    <item id="css" href="style.css" media-type="text/css"/>
    <item id="font" href="fonts/f.otf" media-type="application/vnd.ms-opentype"/>
    <item id="pm" href="page-map.xml" media-type="application/oebps-page-map+xml"/>
    <item id="nohref" media-type="text/plain"/>
  </manifest>
  <spine toc="ncx" page-map="pm">
    <itemref idref="c1"/>
    <itemref idref="c2"/>
    <itemref idref="missing"/>
    <itemref idref="c3" linear="no"/>
  </spine>
</package>""" % UID.replace("\n", "&#10;")

NCX = """<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <head><meta name="dtb:uid" content="bookid"/></head>
  <docTitle><text>The Lantern</text></docTitle>
  <navMap>
    <navPoint id="n1" playOrder="1"><navLabel><text>One</text></navLabel><content src="text/chapter%201.xhtml"/>
      <navPoint id="n11" playOrder="2"><navLabel><text>One, part two</text></navLabel><content src="text/chapter%201.xhtml#p2"/></navPoint>
    </navPoint>
    <navPoint id="n2" playOrder="3"><navLabel><text>Two</text></navLabel><content src="text/ch2.xhtml"/></navPoint>
    <navPoint id="n3" playOrder="4"><navLabel><text>Three</text></navLabel><content src="text/ch3.xhtml#end"/></navPoint>
  </navMap>
</ncx>"""

ENCRYPTION = """<?xml version="1.0"?>
<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container"
            xmlns:enc="http://www.w3.org/2001/04/xmlenc#">
  <enc:EncryptedData>
    <enc:EncryptionMethod Algorithm="http://www.idpf.org/2008/embedding"/>
    <enc:CipherData><enc:CipherReference URI="OEBPS/fonts/f.otf"/></enc:CipherData>
  </enc:EncryptedData>
</encryption>"""


def chapter(pages):
    body = "".join('<p id="p%d">page %d</p>' % (i + 1, i + 1) for i in range(pages))
    return ('<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>c</title>'
            "</head><body>%s</body></html>" % body)


def write(name, files):
    with zipfile.ZipFile(name, "w") as z:
        for path, data, method in files:
            info = zipfile.ZipInfo(path, (2020, 1, 1, 0, 0, 0))
            z.writestr(info, data, method)


STORED, DEFLATED = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
write("minimal.epub", [
    ("mimetype", "application/epub+zip", STORED),
    ("META-INF/container.xml", CONTAINER, DEFLATED),
    ("META-INF/encryption.xml", ENCRYPTION, DEFLATED),
    ("OEBPS/content.opf", OPF, DEFLATED),
    ("OEBPS/toc.ncx", NCX, DEFLATED),
    ("OEBPS/text/chapter 1.xhtml", chapter(3), DEFLATED),
    ("OEBPS/text/ch2.xhtml", chapter(2), STORED),
    ("OEBPS/text/ch3.xhtml", chapter(4), DEFLATED),
    ("OEBPS/style.css", "p { margin: 0 }", DEFLATED),
    ("OEBPS/fonts/f.otf", obfuscate(FONT, UID), STORED),
    ("OEBPS/page-map.xml", "<page-map/>", DEFLATED),
])

RTL_OPF = """<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:identifier id="id">urn:x:rtl</dc:identifier>
  </metadata>
  <manifest><item id="a" href="a.xhtml" media-type="application/xhtml+xml"/></manifest>
  <spine page-progression-direction="rtl"><itemref idref="a"/></spine>
</package>"""
write("rtl.epub", [
    ("mimetype", "application/epub+zip", STORED),
    ("META-INF/container.xml", CONTAINER.replace("OEBPS/content.opf", "p.opf"), DEFLATED),
    ("p.opf", RTL_OPF, DEFLATED),
    ("a.xhtml", chapter(1), DEFLATED),
])
write("unreadable-chapter.epub", [
    ("mimetype", "application/epub+zip", STORED),
    ("META-INF/container.xml", CONTAINER.replace("OEBPS/content.opf", "p.opf"), DEFLATED),
    ("p.opf", RTL_OPF.replace(' page-progression-direction="rtl"', ""), DEFLATED),
    ("a.xhtml", chapter(1).replace("</p>", ""), DEFLATED),
])
NAV_OPF = """<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:identifier id="id">urn:x:nav</dc:identifier><dc:title>Nav</dc:title>
  </metadata>
  <manifest>
    <item id="c1" href="text/c1.xhtml" media-type="application/xhtml+xml"/>
    <item id="toc" href="nav/toc.xhtml" media-type="application/xhtml+xml" properties="scripted nav"/>
    <item id="c2" href="text/c2.xhtml" media-type="application/xhtml+xml"/>
  </manifest>
  <spine><itemref idref="c1"/><itemref idref="c2"/></spine>
</package>"""

NAV = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><title>Contents</title></head><body>
  <nav epub:type="landmarks"><ol><li><a epub:type="bodymatter" href="../text/c2.xhtml">Landmark</a></li></ol></nav>
  <nav epub:type="toc" id="toc"><h1>Contents</h1>
    <ol>
      <li><a href="../text/c1.xhtml">One</a>
        <ol>
          <li><a href="../text/c1.xhtml#p2">One,
              <em>part</em> two</a></li>
        </ol>
      </li>
      <li><span>Part II</span>
        <ol><li><a href="../text/c2.xhtml#p2">Two</a></li></ol>
      </li>
    </ol>
  </nav>
  <nav epub:type="page-list" hidden=""><ol>
    <li><a href="../text/c1.xhtml#p1">i</a></li><li><a href="../text/c1.xhtml#p3">ii</a></li>
    <li><a href="../text/c2.xhtml#p1">1</a></li>
  </ol></nav>
</body></html>"""

UNLINKED_OPF = """<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:identifier id="id">urn:x:ncx</dc:identifier><dc:title>NCX</dc:title>
  </metadata>
  <manifest>
    <item id="c1" href="text/chapter%201.xhtml" media-type="application/xhtml+xml"/>
    <item id="c2" href="text/ch2.xhtml" media-type="application/xhtml+xml"/>
    <item id="c3" href="text/ch3.xhtml" media-type="application/xhtml+xml"/>
    <item id="n" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
  </manifest>
  <spine><itemref idref="c1"/><itemref idref="c2"/><itemref idref="c3"/></spine>
</package>"""

write("nav-only.epub", [
    ("mimetype", "application/epub+zip", STORED),
    ("META-INF/container.xml", CONTAINER.replace("OEBPS/content.opf", "OEBPS/p.opf"), DEFLATED),
    ("OEBPS/p.opf", NAV_OPF, DEFLATED),
    ("OEBPS/nav/toc.xhtml", NAV, DEFLATED),
    ("OEBPS/text/c1.xhtml", chapter(3), DEFLATED),
    ("OEBPS/text/c2.xhtml", chapter(2), DEFLATED),
])
write("unlinked-ncx.epub", [
    ("mimetype", "application/epub+zip", STORED),
    ("META-INF/container.xml", CONTAINER, DEFLATED),
    ("OEBPS/content.opf", UNLINKED_OPF, DEFLATED),
    ("OEBPS/toc.ncx", NCX, DEFLATED),
    ("OEBPS/text/chapter 1.xhtml", chapter(3), DEFLATED),
    ("OEBPS/text/ch2.xhtml", chapter(2), STORED),
    ("OEBPS/text/ch3.xhtml", chapter(4), DEFLATED),
])
write("utf16-package.epub", [
    ("mimetype", "application/epub+zip", STORED),
    ("META-INF/container.xml", CONTAINER.replace("OEBPS/content.opf", "p.opf"), DEFLATED),
    ("p.opf", ("\ufeff" + RTL_OPF.replace('<?xml version="1.0"?>', '<?xml version="1.0" encoding="UTF-8"?>')
               .replace('<dc:identifier', '<dc:title>Zweite Stra\u00dfe</dc:title><dc:identifier'))
     .encode("utf-16-le"), DEFLATED),
    ("a.xhtml", chapter(1), DEFLATED),
])
FXL_OPF = """<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id"
         prefix="rendition: http://www.idpf.org/vocab/rendition/#">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:identifier id="id">urn:x:fxl</dc:identifier><dc:title>FXL</dc:title>
    <meta property="rendition:layout">pre-paginated</meta>
  </metadata>
  <manifest><item id="p" href="page.svg" media-type="image/svg+xml"/>
    <item id="x" href="page.xhtml" media-type="application/xhtml+xml"/></manifest>
  <spine><itemref idref="p"/><itemref idref="x"/></spine>
</package>"""
FXL_PAGE = """<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="1600">
  <rect x="0" y="0" width="1200" height="1600" fill="#ffe0e0"/>
  <rect x="100" y="100" width="1000" height="600" fill="#2040c0"/>
  <rect x="300" y="900" width="600" height="600" fill="#c02020"/>
</svg>"""
FXL_XHTML = """<?xml version="1.0"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Page</title>
<meta name="viewport" content="width=1200, height=1600"/>
<style>html { background: #ffe0e0 } body { margin: 0 } div { height: 600px }
.top { margin: 100px 0 0 100px; width: 1000px; background: #2040c0 }
.low { margin: 200px 0 0 300px; width: 600px; background: #c02020; color: #c02020; font-size: 100px }</style>
</head><body><div class="top"></div><div class="low">word</div></body></html>"""
write("fixed-layout.epub", [
    ("mimetype", "application/epub+zip", STORED),
    ("META-INF/container.xml", CONTAINER.replace("OEBPS/content.opf", "p.opf"), DEFLATED),
    ("p.opf", FXL_OPF, DEFLATED),
    ("page.svg", FXL_PAGE, DEFLATED),
    ("page.xhtml", FXL_XHTML, DEFLATED),
])
LONG_PAGES = [2, 5, 1, 7, 3, 4, 6, 2]


def spine_opf(count):
    """A package of the chapters c0.xhtml to c<count - 1>.xhtml, in order."""
    return """<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="id">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">urn:x:long</dc:identifier></metadata>
  <manifest>%s</manifest>
  <spine>%s</spine>
</package>""" % ("".join('<item id="c%d" href="c%d.xhtml" media-type="application/xhtml+xml"/>' % (i, i)
                         for i in range(count)),
               "".join('<itemref idref="c%d"/>' % i for i in range(count)))


LONG_OPF = spine_opf(len(LONG_PAGES))


def long_chapter(pages):
    text = chapter(pages)
    return text.replace("</body>", "<!--%s--></body>" % ("x" * (30000 - len(text))))


write("long-chapters.epub", [
    ("mimetype", "application/epub+zip", STORED),
    ("META-INF/container.xml", CONTAINER.replace("OEBPS/content.opf", "p.opf"), DEFLATED),
    ("p.opf", LONG_OPF, DEFLATED),
] + [("c%d.xhtml" % i, long_chapter(pages), DEFLATED) for i, pages in enumerate(LONG_PAGES)])


def dense_chapter(index):
    body = "".join("<p>Line %d of chapter %d, dense with text that fills many pages.</p>" % (i, index)
                   for i in range(300))
    return ('<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>c</title>'
            "</head><body>%s</body></html>" % body)


write("uneven-chapters.epub", [
    ("mimetype", "application/epub+zip", STORED),
    ("META-INF/container.xml", CONTAINER.replace("OEBPS/content.opf", "p.opf"), DEFLATED),
    ("p.opf", spine_opf(3), DEFLATED),
    ("c0.xhtml", chapter(1).replace("</body>", "<!--%s--></body>" % ("x" * 40000)), DEFLATED),
] + [("c%d.xhtml" % i, dense_chapter(i), DEFLATED) for i in (1, 2)])

SHARED_SHEET = "@font-face { font-family: 'Shared'; src: url(f.ttf); } body { font-family: 'Shared', serif; }"


def styled_chapter(index):
    return ('<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>c</title>'
            '<link rel="stylesheet" type="text/css" href="s.css"/></head><body><p>Chapter %d</p></body></html>'
            % index)


with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "text", "layout_fixture.ttf"), "rb") as f:
    SHARED_FONT = f.read()
write("shared-font.epub", [
    ("mimetype", "application/epub+zip", STORED),
    ("META-INF/container.xml", CONTAINER.replace("OEBPS/content.opf", "p.opf"), DEFLATED),
    ("p.opf", spine_opf(3).replace("</manifest>", '<item id="s" href="s.css" media-type="text/css"/>'
                                   '<item id="f" href="f.ttf" media-type="font/ttf"/></manifest>'), DEFLATED),
    ("s.css", SHARED_SHEET, DEFLATED),
    ("f.ttf", SHARED_FONT, DEFLATED),
] + [("c%d.xhtml" % i, styled_chapter(i), DEFLATED) for i in range(3)])

print(hashlib.sha1(FONT).hexdigest())
