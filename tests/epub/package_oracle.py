#!/usr/bin/env python3
"""What python's zipfile and lxml read from an EPUB, as lines the package
test compares with the engine's: the rootfile, the manifest, the spine,
the Dublin Core metadata, the table of contents (the NCX the spine names,
else the navigation document's toc nav, else an NCX of the manifest) and
the deobfuscated
SHA-1 of every obfuscated font (IDPF algorithm). With --open-font FILE it
opens a font with FreeType and prints its family name."""
import hashlib
import posixpath
import sys
import urllib.parse
import zipfile
import zlib

DC = "{http://purl.org/dc/elements/1.1/}"
NCX = "{http://www.daisy.org/z3986/2005/ncx/}"
ENC = "{http://www.w3.org/2001/04/xmlenc#}"
XHTML = "{http://www.w3.org/1999/xhtml}"
OPS = "{http://www.idpf.org/2007/ops}"


DC_NAMES = {"title", "creator", "subject", "description", "publisher", "contributor", "date",
            "type", "format", "identifier", "source", "language", "relation", "coverage", "rights"}


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")
            .replace("\r", "\\r"))


def local(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def resolve(base_file, href):
    """The entry name href (written in base_file) points to, and its fragment."""
    path, _, fragment = href.partition("#")
    path = urllib.parse.unquote(path)
    joined = posixpath.normpath(posixpath.join(posixpath.dirname(base_file), path))
    while joined.startswith("../"):
        joined = joined[3:]
    return joined.lstrip("/"), urllib.parse.unquote(fragment)


def children(element, name):
    return [c for c in element if local(c.tag) == name] if element is not None else []


def child(element, name):
    found = children(element, name)
    return found[0] if found else None


def read_entry(z, path):
    """The bytes of the entry named path; names without the UTF-8 flag are
    read as the UTF-8 that books write there."""
    for info in z.infolist():
        name = info.filename
        if not info.flag_bits & 0x800:
            name = name.encode("cp437").decode("utf-8", "replace")
        if name == path:
            return z.read(info)
    raise KeyError(path)


def main(epub):
    from lxml import etree
    try:
        z = zipfile.ZipFile(epub)
    except zipfile.BadZipFile:
        print("error\tzip")
        return
    if "META-INF/container.xml" not in z.namelist():
        print("error\tcontainer")
        return
    container = etree.fromstring(z.read("META-INF/container.xml"))
    rootfile = child(child(container, "rootfiles"), "rootfile")
    opf_path = resolve("", rootfile.get("full-path"))[0]
    print(f"rootfile\t{opf_path}")
    package = etree.fromstring(z.read(opf_path))
    items = {}
    for item in children(child(package, "manifest"), "item"):
        if item.get("href") is None or not item.get("id"):
            continue
        path = resolve(opf_path, item.get("href"))[0]
        items.setdefault(item.get("id"), path)
        print(f"manifest\t{item.get('id')}\t{path}\t{item.get('media-type') or ''}")
    spine = child(package, "spine")
    for ref in children(spine, "itemref"):
        if ref.get("idref") in items:
            linear = "no" if ref.get("linear") == "no" else "yes"
            print(f"spine\t{items[ref.get('idref')]}\t{linear}")
    metadata = child(package, "metadata")
    uid = ""
    if metadata is not None:
        for element in metadata.iter():
            if (isinstance(element.tag, str) and element.tag.startswith(DC)
                    and local(element.tag) in DC_NAMES):
                text = "".join(element.itertext())
                print(f"meta\tDC.{local(element.tag)}\t{escaped(text)}")
                if local(element.tag) == "identifier" and (
                        not uid or element.get("id") == package.get("unique-identifier")):
                    uid = text
    ppd = spine.get("page-progression-direction") if spine is not None else None
    print(f"direction\t{ppd if ppd in ('rtl', 'ltr') else ''}")
    spine_paths = [items[r.get("idref")] for r in children(spine, "itemref")
                   if r.get("idref") in items]
    def spine_index(path, href):
        target = None if href is None else resolve(path, href)[0]
        return spine_paths.index(target) if target in spine_paths else -1

    def walk_ncx(ncx_path, parent, depth):
        for point in children(parent, "navPoint"):
            label = child(child(point, "navLabel"), "text")
            title = "".join(label.itertext()) if label is not None else ""
            content = child(point, "content")
            print(f"toc\t{depth}\t{escaped(title)}\t{spine_index(ncx_path, None if content is None else content.get('src'))}")
            walk_ncx(ncx_path, point, depth + 1)

    def walk_nav(nav_path, parent, depth):
        for item in children(child(parent, "ol"), "li"):
            label = child(item, "a")
            label = child(item, "span") if label is None else label
            title = " ".join("".join(label.itertext()).split()) if label is not None else ""
            link = child(item, "a")
            print(f"toc\t{depth}\t{escaped(title)}\t{spine_index(nav_path, None if link is None else link.get('href'))}")
            walk_nav(nav_path, item, depth + 1)

    toc = spine.get("toc") if spine is not None else None
    nav_paths = [items[e.get("id")] for e in children(child(package, "manifest"), "item")
                 if "nav" in (e.get("properties") or "").split() and e.get("id") in items]
    toc_nav = None
    try:
        navigation = etree.fromstring(read_entry(z, nav_paths[0])) if nav_paths else None
    except (zipfile.BadZipFile, zlib.error, etree.XMLSyntaxError):
        navigation = None  # an unreadable navigation document is none
    if navigation is not None:
        toc_nav = next((n for n in navigation.iter(XHTML + "nav")
                        if "toc" in (n.get(OPS + "type") or "").split()), None)
    ncx_ids = [e.get("id") for e in children(child(package, "manifest"), "item")
               if e.get("media-type") == "application/x-dtbncx+xml"]
    if toc in items:
        walk_ncx(items[toc], child(etree.fromstring(read_entry(z, items[toc])), "navMap"), 0)
    elif toc_nav is not None:
        walk_nav(nav_paths[0], toc_nav, 0)
    elif not toc and ncx_ids and ncx_ids[0] in items:
        walk_ncx(items[ncx_ids[0]], child(etree.fromstring(read_entry(z, items[ncx_ids[0]])), "navMap"), 0)
    if "META-INF/encryption.xml" in z.namelist():
        key = hashlib.sha1("".join(uid.split()).encode()).digest()
        encryption = etree.fromstring(z.read("META-INF/encryption.xml"))
        for data in encryption.iter(ENC + "EncryptedData"):
            method = data.find(ENC + "EncryptionMethod")
            if method is None or method.get("Algorithm") != "http://www.idpf.org/2008/embedding":
                continue
            path = resolve("", data.find(f"{ENC}CipherData/{ENC}CipherReference").get("URI"))[0]
            raw = z.read(path)
            plain = bytes(b ^ key[i % 20] for i, b in enumerate(raw[:1040])) + raw[1040:]
            print(f"font\t{path}\t{hashlib.sha1(plain).hexdigest()}")


if __name__ == "__main__":
    if sys.argv[1] == "--open-font":
        import freetype
        print(freetype.Face(sys.argv[2]).family_name.decode())
    else:
        main(sys.argv[1])
