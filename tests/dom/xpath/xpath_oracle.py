#!/usr/bin/env python3
"""XPath 1.0 answers of lxml (libxml2), the independent oracle of the XPath
table tests.

Reads cases from standard input, one a line, three fields separated by tabs:
  document    the XML text
  expression  the XPath expression
  bindings    prefix=uri pairs separated by spaces (may be empty)
and prints one answer a line, in the order of the cases:
  - a node set as its nodes joined by "|": an element by its local name, an
    attribute as @local-name=value, a text node as 'text', a comment as
    <!--text--> and a processing instruction as <?target?>;
  - a boolean as true or false;
  - a number as XPath's string() writes it (NaN, Infinity, -Infinity,
    integers without a fraction);
  - a string as itself.
Line feeds in answers are written as \\n. An expression lxml refuses gives
"<error>"."""
import math
import sys

from lxml import etree


def describe(node):
    if isinstance(node, etree._Comment):
        return '<!--%s-->' % node.text
    if isinstance(node, etree._ProcessingInstruction):
        return '<?%s?>' % node.target
    if isinstance(node, etree._Element):
        return etree.QName(node).localname
    if getattr(node, 'is_attribute', False):
        return '@%s=%s' % (etree.QName(node.attrname).localname, node)
    if getattr(node, 'is_text', False) or getattr(node, 'is_tail', False):
        return "'%s'" % node
    return str(node)


def number(value):
    if math.isnan(value):
        return 'NaN'
    if math.isinf(value):
        return 'Infinity' if value > 0 else '-Infinity'
    if value == int(value):
        return '%d' % value
    return repr(value)


def answer(result):
    if isinstance(result, list):
        return '|'.join(describe(node) for node in result)
    if isinstance(result, bool):
        return 'true' if result else 'false'
    if isinstance(result, float):
        return number(result)
    return str(result)


def main():
    for line in sys.stdin.read().split('\n'):
        if not line:
            continue
        document, expression, bindings = line.split('\t')
        namespaces = dict(pair.split('=', 1) for pair in bindings.split())
        root = etree.fromstring(document.encode('utf-8'))
        try:
            result = answer(root.getroottree().xpath(expression, namespaces=namespaces))
        except etree.XPathError:
            result = '<error>'
        print(result.replace('\n', '\\n'))


main()
