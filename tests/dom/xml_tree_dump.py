#!/usr/bin/python3
"""Dumps the tree of an XML file with lxml, in the format of the DOM tests'
tree dump, so that the engine's parse can be compared with an independent
parser. One line per node, in document order, two blanks of indent per level:
  E {uri}local          element
  N prefix=uri          a namespace declared on the element (sorted)
  A {uri}local="value"  an attribute (sorted)
  T "text"              text (CDATA joined with the text around it)
  C "text"              comment
  P target "data"       processing instruction
Strings escape backslash, double quote, newline, carriage return and tab.
"""
import sys

from lxml import etree


def quote(text):
    text = text or ""
    for a, b in (("\\", "\\\\"), ('"', '\\"'), ("\n", "\\n"), ("\r", "\\r"), ("\t", "\\t")):
        text = text.replace(a, b)
    return '"' + text + '"'


def name(tag):
    q = etree.QName(tag)
    return "{%s}%s" % (q.namespace or "", q.localname)


def dump(node, depth, out):
    pad = "  " * depth
    if isinstance(node, etree._Comment):
        out.append(pad + "C " + quote(node.text))
    elif isinstance(node, etree._ProcessingInstruction):
        out.append(pad + "P " + node.target + " " + quote(node.text))
    elif isinstance(node, etree._Entity):
        raise SystemExit("unexpanded entity " + node.text)
    else:
        out.append(pad + "E " + name(node.tag))
        parent = node.getparent()
        inherited = parent.nsmap if parent is not None else {}
        declared = [(p or "", u) for p, u in node.nsmap.items() if inherited.get(p) != u]
        for prefix, uri in sorted(declared):
            out.append(pad + "  N " + prefix + "=" + uri)
        for key, value in sorted((name(k), v) for k, v in node.attrib.items()):
            out.append(pad + "  A " + key + "=" + quote(value))
        if node.text:
            out.append(pad + "  T " + quote(node.text))
        for child in node:
            dump(child, depth + 1, out)
    if node.tail and depth > 0:
        out.append(pad + "T " + quote(node.tail))


def tree_dump(source):
    """The dump of the XML document in file `source` (a path or a file object)."""
    parser = etree.XMLParser(resolve_entities=True, load_dtd=False, no_network=True,
                             remove_blank_text=False, strip_cdata=True)
    tree = etree.parse(source, parser)
    root = tree.getroot()
    out = []
    before = list(root.itersiblings(preceding=True))
    for node in reversed(before):
        dump(node, 0, out)
    dump(root, 0, out)
    for node in root.itersiblings():
        dump(node, 0, out)
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    sys.stdout.write(tree_dump(sys.argv[1]))
