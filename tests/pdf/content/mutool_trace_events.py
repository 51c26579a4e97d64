#!/usr/bin/env python3
"""The painting events of every page of a PDF as `mutool trace` (mupdf-tools)
reports them, reduced to what the content replay test's logging consumer
writes, for the content parser's corpus test.

Usage: mutool_trace_events.py <corpus folder> <folder/name.pdf>
Prints "password <user password or ->" (from the manifest), then "page <n>"
per page, then one line per event: "fill", "stroke", "clip" or
"image" and the six numbers of its device matrix. The reduction:
- fill_path, stroke_path and clip_path are "fill", "stroke" and "clip";
  fill_image and fill_image_mask are "image"; a fill with a pattern is a
  clip_path followed by the pattern's painting, and every form clips to its
  BBox first;
- what is drawn inside a soft mask (clip_mask, mask) or a pattern cell
  (tile) is left out: the page's replay does not run those contents;
- stroke and text clips, shadings, text and groups are left out.
Annotations come after the page's content: the test compares the page's
events with the first events of the page here.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "store"))
from compare_with_qpdf import passwords  # noqa: E402

EVENTS = {"fill_path": "fill", "stroke_path": "stroke", "clip_path": "clip", "fill_image": "image",
          "fill_image_mask": "image"}
HIDDEN = {"clip_mask", "mask", "tile"}
TAG = re.compile(r"^\s*<(/?)([a-z_]+)([^>]*?)(/?)>")
TRANSFORM = re.compile(r'transform="([^"]*)"')


def main():
    corpus, name = sys.argv[1], sys.argv[2]
    command = ["mutool", "trace"]
    password = passwords(os.path.join(corpus, "MANIFEST.md")).get(os.path.basename(name))
    print("password", password or "-")
    if password:
        command += ["-p", password]
    trace = subprocess.run(command + [os.path.join(corpus, name)], capture_output=True, text=True,
                           errors="replace").stdout
    hidden = 0
    open_tags = []
    for line in trace.splitlines():
        match = TAG.match(line)
        if match is None:
            continue
        closing, name, attributes, empty = match.groups()
        if closing:
            while open_tags:
                top = open_tags.pop()
                if top in HIDDEN:
                    hidden -= 1
                if top == name:
                    break
            continue
        if name == "page":
            print("page", re.search(r'number="(\d+)"', attributes).group(1))
        if name in EVENTS and hidden == 0:
            transform = TRANSFORM.search(attributes)
            print(EVENTS[name], transform.group(1) if transform else "1 0 0 1 0 0")
        if not empty:
            open_tags.append(name)
            if name in HIDDEN:
                hidden += 1


if __name__ == "__main__":
    main()
