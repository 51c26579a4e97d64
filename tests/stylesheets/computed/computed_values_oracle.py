#!/usr/bin/env python3
"""Chromium's computed values of every element of an EPUB's content documents.

Usage: computed_values_oracle.py EPUB FOLDER

Unpacks EPUB into FOLDER, copies each content document (.xhtml, .html) to a
sibling "<name>.oracle.xhtml" so that chromium parses it as XML, as the
engine does, and loads the copies one after another into a 600px wide frame
of one headless chromium page (screen medium, 16px root font). For every
element from the body down, in document order, it prints one tab-separated
line: the document's path in the package, the element's local name, the
content width of its containing block in px, then NAME=VALUE for display,
font-size, font-weight, font-style, margin-* and padding-* (px), text-align,
text-indent (px), color and background-color (r,g,b,a), white-space and
list-style-type.
"""
import os
import subprocess
import sys
import zipfile

PROPERTIES = ["display", "font-size", "font-weight", "font-style", "margin-top", "margin-right",
              "margin-bottom", "margin-left", "padding-top", "padding-right", "padding-bottom",
              "padding-left", "text-align", "text-indent", "color", "background-color",
              "white-space", "list-style-type"]

DRIVER = """<!DOCTYPE html><html><body style="margin:0"><iframe id="f" style="width:600px;
height:400px;border:0"></iframe><pre id="out"></pre><script>
const documents = %(documents)s;
const properties = %(properties)s;
const out = [];
function px(text) { return String(Math.round(parseFloat(text) * 100) / 100); }
function rgba(text) {
  const m = text.match(/[\\d.]+/g) || [];
  return [m[0], m[1], m[2], m.length > 3 ? px(m[3]) : '1'].join(',');
}
function value(style, name) {
  const text = style.getPropertyValue(name);
  if (/^(font-size|margin|padding|text-indent)/.test(name)) return px(text);
  if (/color$/.test(name)) return rgba(text);
  return text;
}
function contentWidth(element) {
  const parent = element.parentElement;
  if (!parent) return 600;
  const s = parent.ownerDocument.defaultView.getComputedStyle(parent);
  return parent.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
}
function report(path, doc) {
  const body = doc.getElementsByTagNameNS('http://www.w3.org/1999/xhtml', 'body')[0];
  if (!body) return;
  const view = doc.defaultView;
  for (const element of [body, ...body.getElementsByTagName('*')]) {
    const style = view.getComputedStyle(element);
    const fields = [path, element.localName, px(contentWidth(element))];
    for (const name of properties) fields.push(name + '=' + value(style, name));
    out.push(fields.join('\\t'));
  }
}
const frame = document.getElementById('f');
let next = 0;
function load() {
  if (next == documents.length) {
    document.getElementById('out').textContent = out.join('\\n') + '\\nend\\n';
    return;
  }
  const [path, copy] = documents[next++];
  frame.onload = () => { report(path, frame.contentDocument); load(); };
  frame.src = copy;
}
load();
</script></body></html>
"""


def main():
    epub, folder = sys.argv[1], sys.argv[2]
    documents = []
    with zipfile.ZipFile(epub) as package:
        package.extractall(folder)
        for name in package.namelist():
            if name.endswith((".xhtml", ".html", ".htm")):
                copy = name + ".oracle.xhtml"
                with open(os.path.join(folder, copy), "wb") as f:
                    f.write(package.read(name))
                documents.append([name, copy])
    with open(os.path.join(folder, "oracle-driver.html"), "w", encoding="utf-8") as f:
        f.write(DRIVER % {"documents": repr(documents), "properties": repr(PROPERTIES)})
    run = subprocess.run(
        ["chromium", "--headless", "--no-sandbox", "--allow-file-access-from-files",
         "--virtual-time-budget=60000", "--dump-dom",
         "file://" + os.path.abspath(os.path.join(folder, "oracle-driver.html"))],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    text = run.stdout.decode("utf-8", "replace")
    start = text.find('<pre id="out">')
    end = text.find("</pre>", start)
    if start < 0 or end < 0:
        return 1
    body = text[start + len('<pre id="out">'):end]
    for entity, char in (("&lt;", "<"), ("&gt;", ">"), ("&quot;", '"'), ("&amp;", "&")):
        body = body.replace(entity, char)
    sys.stdout.write(body)
    return 0 if body.endswith("end\n") else 1


if __name__ == "__main__":
    sys.exit(main())
