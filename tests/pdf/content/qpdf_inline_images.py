#!/usr/bin/env python3
"""Prints the decoded data of every inline image of a PDF as qpdf sees it.

qpdf turns the inline images into image XObjects named /IIm<n>; this script
walks each page's contents in order and prints, per image, one line
"<page> <length> <fnv1a-64 hex>" of the image's decoded data.
Usage: qpdf_inline_images.py FILE.pdf WORK_FOLDER
"""
import base64
import json
import os
import re
import subprocess
import sys


def fnv64(data):
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def main():
    source, work = sys.argv[1], sys.argv[2]
    external = os.path.join(work, "external.pdf")
    subprocess.run(["qpdf", "--externalize-inline-images", "--ii-min-bytes=0", "--object-streams=disable",
                    source, external], check=False, capture_output=True)
    dump = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                           "--decode-level=generalized", external], check=True, capture_output=True).stdout
    objects = json.loads(dump)["qpdf"][1]

    def entry(item):
        return objects.get("obj:" + item) if isinstance(item, str) and item.endswith(" R") else None

    def value(item):
        found = entry(item)
        if found is None:
            return item
        return found["value"] if "value" in found else found["stream"]["dict"]

    def data(item):
        return base64.b64decode(entry(item)["stream"].get("data", ""))

    def pages(node):
        node = value(node)
        if node.get("/Type") == "/Pages":
            for kid in node["/Kids"]:
                yield from pages(kid)
        else:
            yield node

    root = value(objects["trailer"]["value"]["/Root"])
    for number, page in enumerate(pages(root["/Pages"]), start=1):
        contents = page.get("/Contents")
        streams = contents if isinstance(contents, list) else ([contents] if contents else [])
        text = b" ".join(data(s) for s in streams)
        xobjects = value(value(page.get("/Resources", {})).get("/XObject", {})) or {}
        for name in re.findall(rb"/(IIm\d+)\s+Do", text):
            image = data(xobjects["/" + name.decode()])
            print(number, len(image), format(fnv64(image), "016x"))


if __name__ == "__main__":
    main()
