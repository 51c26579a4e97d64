#!/usr/bin/env python3
"""Independent oracles of the style-sheet tests (tinycss2, cssselect, lxml).

  css_oracle.py extract EPUB DIR      writes the CSS and XHTML entries of an
                                      EPUB into DIR and prints their paths
  css_oracle.py sheet FILE            prints the rules of a style sheet as
                                      tinycss2 reads them (format below)
  css_oracle.py select XHTML [--sheet CSS]... SEL...
                                      prints, per selector, the document-order
                                      indexes of the elements it matches; the
                                      sheets' @namespace prefixes name
                                      attribute namespaces ("[epub|type]")
  css_oracle.py colors                prints the named colours of CSS 3 as
                                      "name r g b" (0 to 255)

Sheet dump, one item per line:
  rule <prelude>            a qualified rule
  at <name> <prelude>       an at-rule (media, page and font-face blocks are
                            read and closed by "end")
  decl <name> <0|1> <value> a declaration (1: !important)
  end
Token runs are written canonically: blanks collapsed to one, numbers with
%g, strings in double quotes, url(x), functions as name(args)."""
import os
import re
import sys
import zipfile

import tinycss2
import tinycss2.color3
from lxml import etree
from lxml.cssselect import CSSSelector


def number(value):
    return '%g' % value


def canonical(tokens):
    # ASCII blanks only: a no-break space inside a string is kept.
    return re.sub(r'[ \t\n\r\f\v]+', ' ', raw(tokens)).strip(' ')


def raw(tokens):
    out = []
    for t in tokens:
        kind = t.type
        if kind == 'comment':
            continue
        if kind == 'whitespace':
            out.append(' ')
        elif kind == 'ident':
            out.append(t.value)
        elif kind == 'at-keyword':
            out.append('@' + t.value)
        elif kind == 'hash':
            out.append('#' + t.value)
        elif kind == 'string':
            out.append('"' + t.value + '"')
        elif kind == 'number':
            out.append(number(t.value))
        elif kind == 'percentage':
            out.append(number(t.value) + '%')
        elif kind == 'dimension':
            out.append(number(t.value) + t.unit)
        elif kind == 'url':
            out.append('url(' + t.value + ')')
        elif kind == 'function':
            args = [a for a in t.arguments if a.type not in ('whitespace', 'comment')]
            if t.lower_name == 'url' and len(args) == 1 and args[0].type == 'string':
                out.append('url(' + args[0].value + ')')
            else:
                out.append(t.name + '(' + raw(t.arguments) + ')')
        elif kind in ('() block', '[] block', '{} block'):
            out.append(kind[0] + raw(t.content) + kind[1])
        elif kind == 'literal':
            out.append(t.value)
        elif kind == 'error' and t.kind in ('}', ')', ']'):
            out.append(t.kind)  # an unmatched closer is an ordinary token
        elif kind == 'unicode-range':
            out.append('U+%x-%x' % (t.start, t.end))
        else:
            out.append('<bad>')
    return ''.join(out)


def declarations(content, out):
    for d in tinycss2.parse_declaration_list(content, skip_comments=True, skip_whitespace=True):
        if d.type == 'declaration':
            out.append('decl %s %d %s' % (d.lower_name, 1 if d.important else 0, canonical(d.value)))


def rules(nodes, out):
    for r in nodes:
        if r.type == 'qualified-rule':
            out.append('rule ' + canonical(r.prelude))
            declarations(r.content, out)
            out.append('end')
        elif r.type == 'at-rule':
            out.append('at %s %s' % (r.lower_at_keyword, canonical(r.prelude)))
            if r.content is None:
                continue
            if r.lower_at_keyword == 'media':
                rules(tinycss2.parse_rule_list(r.content, skip_comments=True,
                                               skip_whitespace=True), out)
                out.append('end')
            elif r.lower_at_keyword in ('page', 'font-face'):
                declarations(r.content, out)
                out.append('end')


def sheet(path):
    with open(path, 'rb') as f:
        text = f.read().decode('utf-8', 'replace')
    out = []
    rules(tinycss2.parse_stylesheet(text, skip_comments=True, skip_whitespace=True), out)
    print('\n'.join(out))


def extract(epub, folder):
    with zipfile.ZipFile(epub) as z:
        for i, name in enumerate(z.namelist()):
            low = name.lower()
            if low.endswith(('.css', '.xhtml', '.html', '.htm')):
                target = os.path.join(folder, '%03d_%s' % (i, os.path.basename(name)))
                with open(target, 'wb') as f:
                    f.write(z.read(name))
                print(target)


def prefixes(sheets):
    """The prefixed @namespace declarations of the sheets: prefix -> URI."""
    found = {}
    for path in sheets:
        with open(path, 'rb') as f:
            text = f.read().decode('utf-8', 'replace')
        for r in tinycss2.parse_stylesheet(text, skip_comments=True, skip_whitespace=True):
            if r.type != 'at-rule' or r.lower_at_keyword != 'namespace':
                continue
            terms = [t for t in r.prelude if t.type not in ('whitespace', 'comment')]
            if len(terms) == 2 and terms[0].type == 'ident' and terms[1].type in ('string', 'url'):
                found[terms[0].value] = terms[1].value
            elif (len(terms) == 2 and terms[0].type == 'ident' and terms[1].type == 'function'
                  and terms[1].lower_name == 'url'):
                found[terms[0].value] = ''.join(
                    a.value for a in terms[1].arguments if a.type == 'string')
    return found


def select(path, arguments):
    sheets = []
    while len(arguments) > 1 and arguments[0] == '--sheet':
        sheets.append(arguments[1])
        arguments = arguments[2:]
    selectors = arguments
    namespaces = prefixes(sheets)
    tree = etree.parse(path, etree.XMLParser(resolve_entities=False, load_dtd=False))
    root = tree.getroot()
    # cssselect matches names without namespaces: strip them.
    for e in root.iter():
        if isinstance(e.tag, str) and '}' in e.tag:
            e.tag = e.tag.split('}', 1)[1]
    order = {e: i for i, e in enumerate(x for x in root.iter() if isinstance(x.tag, str))}
    for s in selectors:
        try:
            found = CSSSelector(s, translator='xml', namespaces=namespaces)(root)
        except Exception:
            print('error')
            continue
        print(' '.join(str(order[e]) for e in found))


def colors():
    for name in sorted(tinycss2.color3._COLOR_KEYWORDS):
        color = tinycss2.color3.parse_color(name)
        if name in ('currentcolor', 'transparent'):
            continue
        print('%s %d %d %d' % (name, round(color.red * 255), round(color.green * 255),
                               round(color.blue * 255)))


if __name__ == '__main__':
    mode = sys.argv[1]
    if mode == 'extract':
        extract(sys.argv[2], sys.argv[3])
    elif mode == 'sheet':
        sheet(sys.argv[2])
    elif mode == 'colors':
        colors()
    elif mode == 'select':
        select(sys.argv[2], sys.argv[3:])
