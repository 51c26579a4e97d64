#!/usr/bin/env python3
"""Prints structure figures of a source tree, read from its C++ syntax trees.

  scripts/structure_counts.py [--build build/dev] [--root .] [-j 4] [--list]

Needs a compile_commands.json in the build folder (configure with
-DCMAKE_EXPORT_COMPILE_COMMANDS=ON) and the libclang Python bindings
(Debian package python3-clang-14). Every translation unit of engine/ and
tests/ in the compile database is parsed.

Figures:
  - members of PXFDocument, Store, TextRun and KorvelTraversal: the data
    members (static ones too) and the member functions (constructors,
    destructors, operators and member templates too) declared in the body of
    the class definition;
  - functions defined in engine/ that nothing calls, and those called only
    from tests/. A function counts as called when any expression names it
    (a call, an address taken, a member pointer), other than its own body.
    A virtual function counts as called when it or a function it overrides
    is named, or when it overrides a function of a class outside the tree.
    Constructors, destructors and operators are left out of these two
    figures: the compiler calls them implicitly, also inside library
    templates that the syntax tree does not show. Functions named in
    engine/exports.map are entry points and count as called.
  --list prints the functions of both lists (virtual ones marked).
"""

import argparse
import ctypes
import json
import multiprocessing
import os
import shlex
import sys

try:
    import clang.cindex as ci
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    import clang.cindex as ci

CLASSES = ("PXFDocument", "Store", "TextRun", "KorvelTraversal")
LIBCLANG = "/usr/lib/llvm-14/lib/libclang.so.1"

K = ci.CursorKind
FUNCTION_KINDS = {K.FUNCTION_DECL, K.CXX_METHOD, K.FUNCTION_TEMPLATE, K.CONSTRUCTOR,
                  K.DESTRUCTOR, K.CONVERSION_FUNCTION}
SPECIAL_KINDS = {K.CONSTRUCTOR, K.DESTRUCTOR, K.CONVERSION_FUNCTION}
DATA_KINDS = {K.FIELD_DECL, K.VAR_DECL}
RECORD_KINDS = {K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE}
SCOPE_KINDS = {K.NAMESPACE, K.LINKAGE_SPEC, K.UNEXPOSED_DECL}
REFERENCE_KINDS = {K.DECL_REF_EXPR, K.MEMBER_REF_EXPR, K.CALL_EXPR, K.OVERLOADED_DECL_REF}


def setup_libclang():
    if not ci.Config.loaded and os.path.exists(LIBCLANG):
        ci.Config.set_library_file(LIBCLANG)
    lib = ci.conf.lib
    lib.clang_getOverriddenCursors.argtypes = [
        ci.Cursor, ctypes.POINTER(ctypes.POINTER(ci.Cursor)), ctypes.POINTER(ctypes.c_uint)]
    lib.clang_getOverriddenCursors.restype = None
    lib.clang_disposeOverriddenCursors.argtypes = [ctypes.POINTER(ci.Cursor)]
    lib.clang_disposeOverriddenCursors.restype = None


def overridden(cursor):
    """The functions that a virtual member function overrides directly."""
    lib = ci.conf.lib
    found = ctypes.POINTER(ci.Cursor)()
    count = ctypes.c_uint(0)
    lib.clang_getOverriddenCursors(cursor, ctypes.byref(found), ctypes.byref(count))
    result = []
    for i in range(count.value):
        c = ci.Cursor.from_buffer_copy(found[i])
        c._tu = cursor._tu
        result.append(c)
    if count.value:
        lib.clang_disposeOverriddenCursors(found)
    return result


def template_of(cursor):
    t = ci.conf.lib.clang_getSpecializedCursorTemplate(cursor)
    if t is None or t == ci.conf.lib.clang_getNullCursor():
        return cursor
    t._tu = cursor._tu
    return t


def precompiled_includes(header):
    """The headers that a precompiled header brings in, each to be included
    on its own: clang would otherwise take the header's .pch, which fails
    when the defines differ."""
    out = []
    for line in open(header):
        line = line.strip()
        if line.startswith("#include"):
            out += ["-include", line.split(None, 1)[1].strip("<>\"")]
    return out


def parse_arguments(entry):
    args = entry.get("arguments") or shlex.split(entry["command"])
    out = []
    i = 1
    source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    while i < len(args):
        a = args[i]
        if a == "-o":
            i += 2
            continue
        if a == "-c" or a == "-Winvalid-pch":
            i += 1
            continue
        if a == "-Xclang" and i + 1 < len(args):
            b = args[i + 1]
            if b == "-include-pch":
                i += 4
                continue
            if b == "-include" and i + 3 < len(args):
                out += precompiled_includes(args[i + 3])
                i += 4
                continue
            if b == "-fno-pch-timestamp":
                i += 2
                continue
        if os.path.realpath(os.path.join(entry["directory"], a)) == source:
            i += 1
            continue
        out.append(a)
        i += 1
    return source, out + ["-Wno-everything"]


class Walker:
    """Collects definitions, references and class members of one worker's units."""

    def __init__(self, root):
        self.root = root
        self.engine = os.path.join(root, "engine") + os.sep
        self.tests = os.path.join(root, "tests") + os.sep
        self.seen = set()
        self.defs = {}      # usr -> [name, file:line, special, ancestors, external]
        self.refs = {}      # usr -> set of areas
        self.names = {}     # name -> set of areas, for calls not resolved
        self.classes = {}   # (name, file) -> (data, functions)
        self.failed = []

    def area(self, path):
        if path.startswith(self.engine):
            return "engine"
        if path.startswith(self.tests):
            return "tests"
        return "other"

    def unit(self, source, args):
        index = ci.Index.create()
        try:
            tu = index.parse(source, args=args)
        except ci.TranslationUnitLoadError:
            self.failed.append(source)
            return
        if any(d.severity >= ci.Diagnostic.Fatal for d in tu.diagnostics):
            self.failed.append(source)
        self.main = source
        self.walk(tu.cursor, None)

    def walk(self, cursor, caller):
        for c in cursor.get_children():
            f = c.location.file
            path = f.name if f is not None else None
            if path is not None and not path.startswith(self.root):
                continue
            kind = c.kind
            if path is not None and path != self.main and kind.is_declaration() \
                    and kind not in SCOPE_KINDS:
                key = (path, c.location.offset, kind.value)
                if key in self.seen:
                    continue
                self.seen.add(key)
            here = caller
            if kind in FUNCTION_KINDS:
                usr = c.canonical.get_usr()
                if c.is_definition():
                    here = usr
                    if path is not None and path.startswith(self.engine):
                        self.define(c, usr, path)
            elif kind in RECORD_KINDS and c.is_definition() and c.spelling in CLASSES \
                    and path is not None and path.startswith(self.engine):
                self.count_members(c, path)
            if kind in REFERENCE_KINDS and path is not None:
                self.reference(c, caller, self.area(path))
            self.walk(c, here)

    def reference(self, c, caller, area):
        r = c.referenced
        if r is None:
            # A call in a template that depends on its parameters names its
            # function only by name: every function of that name counts.
            if c.kind in (K.MEMBER_REF_EXPR, K.DECL_REF_EXPR):
                name = c.spelling
                if not name:
                    tokens = [t for t in c.get_tokens() if t.kind == ci.TokenKind.IDENTIFIER]
                    name = tokens[-1].spelling if tokens else ""
                if name:
                    self.names.setdefault(name, set()).add(area)
            return
        if r.kind == K.OVERLOADED_DECL_REF:
            # Argument-dependent lookup may add functions declared later.
            if r.spelling:
                self.names.setdefault(r.spelling, set()).add(area)
            lib = ci.conf.lib
            candidates = [lib.clang_getOverloadedDecl(r, i) for i in range(lib.clang_getNumOverloadedDecls(r))]
        elif r.kind in FUNCTION_KINDS:
            candidates = [r]
        else:
            return
        for f in candidates:
            if f is None or f.kind not in FUNCTION_KINDS:
                continue
            target = template_of(f).canonical.get_usr()
            if target and target != caller:
                self.refs.setdefault(target, set()).add(area)

    def define(self, c, usr, path):
        if usr in self.defs:
            return
        name = c.spelling
        parent = c.semantic_parent
        while parent is not None and parent.kind != K.TRANSLATION_UNIT:
            if parent.spelling:
                name = parent.spelling + "::" + name
            parent = parent.semantic_parent
        kind = c.kind
        if kind == K.FUNCTION_TEMPLATE:
            kind = K.from_id(ci.conf.lib.clang_getTemplateCursorKind(c))
        special = kind in SPECIAL_KINDS or c.spelling.startswith("operator")
        virtual = c.kind == K.CXX_METHOD and c.is_virtual_method()
        ancestors, external = set(), False
        if virtual:
            todo = overridden(c)
            while todo:
                o = todo.pop()
                of = o.location.file
                if of is None or not of.name.startswith(self.root):
                    external = True
                    continue
                u = o.get_usr()
                if u not in ancestors:
                    ancestors.add(u)
                    todo += overridden(o)
        where = "%s:%d" % (os.path.relpath(path, self.root), c.location.line)
        self.defs[usr] = [name, where, special, sorted(ancestors), external, virtual]

    def count_members(self, c, path):
        key = (c.spelling, os.path.relpath(path, self.root))
        if key in self.classes:
            return
        data = functions = 0
        for m in c.get_children():
            if m.kind in DATA_KINDS:
                data += 1
            elif m.kind in FUNCTION_KINDS:
                functions += 1
        self.classes[key] = (data, functions)


def work(job):
    root, entries = job
    setup_libclang()
    w = Walker(root)
    for entry in entries:
        source, args = parse_arguments(entry)
        w.unit(source, args)
    return w.defs, w.refs, w.names, w.classes, w.failed


def exported_names(root):
    names = set()
    path = os.path.join(root, "engine", "exports.map")
    if os.path.exists(path):
        for line in open(path):
            line = line.strip().rstrip(";")
            if line and not line.endswith(":") and line not in "{}" and "*" not in line:
                names.add(line)
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--build", default="build/dev")
    parser.add_argument("-j", type=int, default=4)
    parser.add_argument("--list", action="store_true")
    a = parser.parse_args()
    root = os.path.realpath(a.root)
    build = a.build if os.path.isabs(a.build) else os.path.join(root, a.build)
    database = json.load(open(os.path.join(build, "compile_commands.json")))
    entries = [e for e in database
               if os.path.realpath(os.path.join(e["directory"], e["file"])).startswith(
                   (os.path.join(root, "engine") + os.sep, os.path.join(root, "tests") + os.sep))]
    # Units of one folder share headers: keep them on one worker.
    entries.sort(key=lambda e: e["file"])
    chunks = max(1, a.j * 4)
    size = (len(entries) + chunks - 1) // chunks
    jobs = [(root, entries[i:i + size]) for i in range(0, len(entries), size)]

    defs, refs, names, classes, failed = {}, {}, {}, {}, []
    with multiprocessing.Pool(a.j) as pool:
        for done, (d, r, n, c, f) in enumerate(pool.imap_unordered(work, jobs), 1):
            print("parsed %d of %d groups of units" % (done, len(jobs)), file=sys.stderr)
            for u, info in d.items():
                defs.setdefault(u, info)
            for u, areas in r.items():
                refs.setdefault(u, set()).update(areas)
            for u, areas in n.items():
                names.setdefault(u, set()).update(areas)
            classes.update(c)
            failed += f
    if failed:
        print("units that did not parse cleanly: %d (%s)" % (len(failed), ", ".join(
            os.path.relpath(p, root) for p in failed[:5])), file=sys.stderr)

    print("tree: %s (%d units)" % (root, len(entries)))
    for name in CLASSES:
        for (n, path), (data, functions) in sorted(classes.items()):
            if n == name:
                print("%-16s data members %3d  member functions %3d  total %3d  (%s)" % (
                    name, data, functions, data + functions, path))

    entry_points = exported_names(root)
    uncalled, tests_only = [], []
    for usr, (name, where, special, ancestors, external, virtual) in defs.items():
        if special or external or name.split("::")[-1] in entry_points:
            continue
        areas = set(names.get(name.split("::")[-1], ()))
        for u in [usr] + ancestors:
            areas |= refs.get(u, set())
        shown = name + ("  (virtual)" if virtual else "")
        if not areas:
            uncalled.append((where, shown))
        elif areas == {"tests"}:
            tests_only.append((where, shown))
    counted = sum(1 for info in defs.values() if not info[2])
    print("functions defined in engine/ (without constructors, destructors, operators): %d" % counted)
    print("functions in engine/ that nothing calls: %d" % len(uncalled))
    print("functions in engine/ called only by tests: %d" % len(tests_only))
    if a.list:
        for title, rows in (("nothing calls", uncalled), ("called only by tests", tests_only)):
            print("\n-- %s" % title)
            for where, name in sorted(rows):
                print("%s  %s" % (where, name))


if __name__ == "__main__":
    main()
