#!/usr/bin/env python3
"""Checks that the engine's areas use each other only as scripts/layers.txt allows.

Reads every `#include "area/..."` under engine/ and the DEPENDS list of every
area's bookengine_area() call, and fails (status 1, one line per fault) on a
use the layer list does not allow, on an area the list does not name, and on
a cycle in the list itself.
"""
import os
import re
import sys

root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
engine = os.path.join(root, "engine")


def read_layers(path):
    allowed, folded = {}, {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if "=" in line:
                folder, area = (part.strip() for part in line.split("=", 1))
                folded[folder] = area
            elif ":" in line:
                area, uses = line.split(":", 1)
                allowed[area.strip()] = uses.split()
            else:
                sys.exit(f"layers.txt:{number}: neither 'area: uses' nor 'folder = area'")
    return allowed, folded


def reachable(allowed, area):
    seen, todo = set(), list(allowed.get(area, []))
    while todo:
        other = todo.pop()
        if other not in seen:
            seen.add(other)
            todo.extend(allowed.get(other, []))
    return seen


def find_cycle(allowed):
    state = {}

    def visit(area, path):
        state[area] = 1
        for other in allowed.get(area, []):
            if state.get(other) == 1:
                return path + [area, other]
            if other not in state:
                found = visit(other, path + [area])
                if found:
                    return found
        state[area] = 2
        return None

    for area in allowed:
        if area not in state:
            found = visit(area, [])
            if found:
                return found
    return None


def engine_folders():
    """Folders of engine/ that hold sources, relative to engine/."""
    for dirpath, _, files in os.walk(engine):
        if any(f.endswith((".h", ".cc")) for f in files) or "CMakeLists.txt" in files:
            rel = os.path.relpath(dirpath, engine)
            if rel != ".":
                yield rel, files


def main():
    allowed, folded = read_layers(os.path.join(root, "scripts", "layers.txt"))
    faults = []
    for area, uses in allowed.items():
        for other in uses:
            if other not in allowed:
                faults.append(f"layers.txt: {area} uses {other}, which is not an area of the list")
    cycle = find_cycle(allowed)
    if cycle:
        faults.append("layers.txt: cycle " + " -> ".join(cycle))

    folders = {rel: files for rel, files in engine_folders()}
    # The library target each folder's bookengine_area() makes, and what it depends on.
    targets, depends = {}, {}
    for rel, files in folders.items():
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(engine, rel, "CMakeLists.txt")) as f:
            text = f.read()
        for call in re.finditer(r"bookengine_area\(\s*(\w+)([^)]*)\)", text):
            targets["be_" + call.group(1)] = rel
            listed = re.search(r"DEPENDS((?:\s+be_\w+)+)", call.group(2))
            depends[rel] = listed.group(1).split() if listed else []
    names = set(allowed) | set(folded)

    def area_of(path):
        best = None
        for name in names:
            if path == name or path.startswith(name + "/"):
                if best is None or len(name) > len(best):
                    best = name
        return folded.get(best, best)

    for rel, files in sorted(folders.items()):
        area = area_of(rel)
        if area is None or (rel not in names and "CMakeLists.txt" in files):
            faults.append(f"engine/{rel}: not in scripts/layers.txt")
            continue
        may = reachable(allowed, area)
        for name in sorted(files):
            path = os.path.join(engine, rel, name)
            if name.endswith((".h", ".cc")):
                with open(path, errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                        if not match:
                            continue
                        target = area_of(os.path.dirname(match.group(1)))
                        if target and target != area and target not in may:
                            faults.append(f"engine/{rel}/{name}:{number}: {area} includes "
                                          f"{match.group(1)} of {target}")
            elif name == "CMakeLists.txt":
                for target in depends.get(rel, []):
                    target_area = area_of(targets[target]) if target in targets else None
                    if target_area is None:
                        faults.append(f"engine/{rel}/CMakeLists.txt: DEPENDS {target}, not an engine area")
                    elif target_area != area and target_area not in may:
                        faults.append(f"engine/{rel}/CMakeLists.txt: {area} links {target} of {target_area}")
    for fault in faults:
        print("layers:", fault)
    if faults:
        return 1
    print(f"layers: {len(folders)} folders, every include and link runs down the list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
