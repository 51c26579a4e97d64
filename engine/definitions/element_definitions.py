#!/usr/bin/env python3
"""Generates element_definitions.inc from element_definitions.txt.

The text file is the one list of the built-in element definitions: the shared
forwarders and derived-value rules that expansion rules hand values through,
and for every record of the known-name table that has a definition of its
own, the attributes it accepts, its built-in style, its listeners and the
Dicts and templates of its expansion rules. Record numbers and names are checked against
the known-name list (../vocabulary/vocabulary_names.txt), configuration
ordinals against its configurations.

Usage: element_definitions.py            rewrites element_definitions.inc
       element_definitions.py --check    exits 1 when the file is out of date
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "element_definitions.txt")
OUTPUT = os.path.join(HERE, "element_definitions.inc")
NAMES = os.path.join(HERE, "..", "vocabulary", "vocabulary_names.txt")

SHARED_KINDS = {"value": "kValue", "same": "kSame", "handler": "kHandler", "length": "kLength",
                "derived": "kDerived"}
DEFAULT_PARSERS = {"atom": "kAtom", "paint": "kPaint"}
LISTENERS = {"click": "kClick", "ui": "kUserInterface", "action": "kAction", "update": "kUpdate"}
TRANSFORMERS = {"content": "kContent", "xbl-content": "kXblContent", "switch": "kSwitch",
                "use": "kUse", "layout-root": "kLayoutRoot"}
ENVIRONMENT = {"width": "kWidth", "height": "kHeight", "page-width": "kPageWidth",
               "page-height": "kPageHeight", "page-layout": "kPageLayout",
               "page-margin": "kPageMargin"}
TOKEN = re.compile(r'"[^"]*"|\'[^\']*\'|\S+')
MAX_RULES = 15


class TableError(Exception):
    pass


def camel(text):
    return "".join(w[:1].upper() + w[1:] for w in re.split(r"[^A-Za-z0-9]+", text) if w)


def c_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def known_names():
    records, ordinals = {}, set()
    for line in open(NAMES, encoding="utf-8"):
        f = line.split()
        if f and f[0] == "record" and f[3] != "-":
            records[int(f[1])] = (f[2] + ":" if f[2] != "-" else "") + f[3]
        elif f and f[0] == "config" and f[1] != "0":
            ordinals.add(int(f[1]))
    return records, ordinals


class Generator:
    def __init__(self):
        self.records, self.ordinals = known_names()
        self.record_of = {name: index for index, name in self.records.items()}
        self.shared = []        # (name, kind, ordinal, parser, text, rule)
        self.attributes = []    # ordinals, all records one after another
        self.styles = []        # value specs of the built-in styles
        self.pairs = []         # value specs of the rule maps
        self.maps = []          # (rule mask, environment, first pair, end pair)
        self.definitions = []   # record rows
        self.templates = {}     # name to index in template_rows
        self.template_rows = [] # (first node, end node, first entry, end entry)
        self.nodes = []         # (type, parent, first child, child count, place, change, pairs)
        self.entries = []       # (context, node index)
        self.rule_templates = []  # (rule mask, template index)

    def ordinal(self, text):
        ordinal = int(text)
        if ordinal not in self.ordinals:
            raise TableError("no configuration %s" % text)
        return ordinal

    def value(self, key, text):
        """A value spec row: (key, kind, number, text, shared object)."""
        if text.startswith('"'):
            return (key, "kParsed", 0, text[1:-1], "kCount")
        if text.startswith("'"):
            return (key, "kString", 0, text[1:-1], "kCount")
        if text.startswith("#"):
            return (key, "kInteger", int(text[1:]), "", "kCount")
        if text.startswith("@"):
            return (key, "kKeyword", 0, text[1:], "kCount")
        return (key, "kKeyword", 0, text, "kCount")

    def shared_value(self, key, text):
        names = [s[0] for s in self.shared]
        if text in names:
            return (key, "kShared", 0, "", "k" + camel(text))
        if text[:1].islower() and not text.startswith("@") and re.fullmatch(r"[A-Za-z]+", text):
            raise TableError("unknown shared object %s" % text)
        return self.value(key, text)

    def key(self, text):
        if text.startswith("env:"):
            if text[4:] not in ENVIRONMENT:
                raise TableError("unknown environment key %s" % text)
            return "-1 - static_cast<int16_t>(EnvironmentKey::%s)" % ENVIRONMENT[text[4:]]
        return str(self.ordinal(text))

    def read_shared(self, fields):
        name, kind = fields[0], fields[1]
        if kind not in SHARED_KINDS:
            raise TableError("unknown shared kind %s" % kind)
        ordinal, parser, text, rule = 0, "kNone", "", "kCount"
        if kind in ("value", "length"):
            ordinal = self.ordinal(fields[2])
        if kind == "value" and len(fields) > 3:
            parser, text = DEFAULT_PARSERS[fields[3]], fields[4].strip('"')
        elif kind == "length":
            text = fields[3]
        elif kind == "handler":
            text = fields[2]
        elif kind == "derived":
            rule = "k" + fields[2]
        self.shared.append((name, SHARED_KINDS[kind], ordinal, parser, text, rule))

    def read_rule(self, record, fields):
        selector, which = fields[0], fields[1]
        if selector == "*":
            mask = (1 << MAX_RULES) - 1
        else:
            mask = sum(1 << (int(n) - 1) for n in selector.split(","))
        if which == "template":
            if fields[2] not in self.templates:
                raise TableError("unknown template %s" % fields[2])
            for other_mask, _ in self.rule_templates[record["template"]:]:
                if other_mask & mask:
                    raise TableError("two templates for one rule")
            self.rule_templates.append((mask, self.templates[fields[2]]))
            return
        if which not in ("attributes", "environment"):
            raise TableError("a rule line names attributes, environment or template")
        for other_mask, other_environment, _, _ in self.maps[record["map"]:]:
            if other_environment == ("true" if which == "environment" else "false") and other_mask & mask:
                raise TableError("two %s lines name one rule" % which)
        first = len(self.pairs)
        for pair in fields[2:]:
            key, _, text = pair.partition("=")
            self.pairs.append(self.shared_value(self.key(key), text))
        self.maps.append((mask, "true" if which == "environment" else "false", first,
                          len(self.pairs)))

    def read_template(self, name, lines):
        """Lays the nodes of an indented template out so that the children
        of a node are consecutive, the root (the document) first."""
        if name in self.templates:
            raise TableError("template %s defined twice" % name)
        root = {"type": 9, "fields": [], "children": []}
        stack = [(0, root)]
        for indent, fields in lines:
            while stack[-1][0] >= indent:
                stack.pop()
            if fields[0] not in self.record_of:
                raise TableError("no record %s" % fields[0])
            node = {"type": self.record_of[fields[0]] * 256 + 1, "fields": fields[1:],
                    "children": []}
            stack[-1][1]["children"].append(node)
            stack.append((indent, node))
        order, first = [root], len(self.nodes)
        for node in order:
            order.extend(node["children"])
        index = {id(node): first + i for i, node in enumerate(order)}
        first_entry = len(self.entries)
        parents = {id(c): index[id(n)] for n in order for c in n["children"]}
        for node in order:
            place, change, pair_first = 0, 0x11, len(self.pairs)
            for field in node["fields"]:
                key, _, text = field.partition("=")
                if key == "place":
                    place = int(text, 0)
                elif key == "change":
                    change = int(text, 0)
                elif key == "entry":
                    self.entries.append((int(text), index[id(node)]))
                else:
                    self.pairs.append(self.shared_value(self.key(key), text))
            children = node["children"]
            self.nodes.append((node["type"], parents.get(id(node), -1),
                               index[id(children[0])] if children else -1, len(children), place,
                               change, pair_first, len(self.pairs)))
        self.templates[name] = len(self.template_rows)
        self.template_rows.append((first, len(self.nodes), first_entry, len(self.entries), name))

    def read(self):
        current = None
        template = None  # (name, first line number, lines) while a template is read
        for number, line in enumerate(open(SOURCE, encoding="utf-8"), 1):
            fields = TOKEN.findall(line)
            if not fields or fields[0].startswith("#"):
                continue
            indent = len(line) - len(line.lstrip(" "))
            if template is not None and indent > 0:
                template[2].append((indent, fields))
                continue
            if template is not None:
                try:
                    self.read_template(template[0], template[2])
                except (TableError, KeyError, ValueError, IndexError) as error:
                    raise SystemExit("%s:%d: %s" % (SOURCE, template[1], error))
                template = None
            try:
                if fields[0] == "template":
                    if current is not None:
                        raise TableError("templates come before the definitions")
                    template = (fields[1], number, [])
                elif fields[0] == "shared":
                    self.read_shared(fields[1:])
                elif fields[0].isdigit():
                    current = self.start_record(int(fields[0]), fields[1])
                elif current is None:
                    raise TableError("a definition line outside a record")
                elif fields[0] == "attrs":
                    self.attributes.extend(self.ordinal(f) for f in fields[1:])
                elif fields[0] == "style":
                    pairs = fields[1:]
                    for i in range(0, len(pairs), 2):
                        self.styles.append(self.value(str(self.ordinal(pairs[i])), pairs[i + 1]))
                elif fields[0] == "listeners":
                    current["listeners"] = "ListenerSet::" + LISTENERS[fields[1]]
                elif fields[0] == "transformer":
                    current["transformer"] = "TransformerKind::" + TRANSFORMERS[fields[1]]
                elif fields[0] == "rule":
                    self.read_rule(current, fields[1:])
                else:
                    raise TableError("unknown line")
            except (TableError, KeyError, ValueError, IndexError) as error:
                raise SystemExit("%s:%d: %s" % (SOURCE, number, error))
            if current is not None:
                current.update(attrEnd=len(self.attributes), styleEnd=len(self.styles),
                               mapEnd=len(self.maps), templateEnd=len(self.rule_templates))

    def start_record(self, index, name):
        if self.records.get(index) != name:
            raise TableError("record %d is not %s" % (index, name))
        if self.definitions and self.definitions[-1]["index"] >= index:
            raise TableError("records must be listed in ascending order")
        row = {"index": index, "name": name, "attr": len(self.attributes), "style": len(self.styles),
               "map": len(self.maps), "template": len(self.rule_templates),
               "listeners": "ListenerSet::kNone",
               "transformer": "TransformerKind::kNone"}
        self.definitions.append(row)
        return row

    def emit(self):
        out = ["// Generated by element_definitions.py from element_definitions.txt: edit those,",
               "// not this.", ""]
        out.append("#ifdef ELEMENT_DEFINITION_NAMES")
        out.append("enum class SharedObject : uint8_t {")
        out.extend("  k%s," % camel(s[0]) for s in self.shared)
        out.append("  kCount")
        out.append("};")
        out.append("#endif")
        out.append("")
        out.append("#ifdef ELEMENT_DEFINITION_TABLES")
        out.append("constexpr SharedSpec kSharedSpecs[] = {")
        for name, kind, ordinal, parser, text, rule in self.shared:
            out.append("    {SharedKind::%s, %d, DefaultParser::%s, %s, DerivedRule::%s},  // %s" % (
                kind, ordinal, parser, c_string(text), rule, name))
        out.append("};")
        out.append("")
        out.append("constexpr int16_t kAttributeOrdinals[] = {")
        for i in range(0, len(self.attributes), 12):
            out.append("    " + " ".join("%d," % o for o in self.attributes[i:i + 12]))
        out.append("};")
        out.append("")
        for array, specs in (("kStyleSpecs", self.styles), ("kPairSpecs", self.pairs)):
            out.append("constexpr ValueSpec %s[] = {" % array)
            for key, kind, number, text, shared in specs:
                out.append("    {%s, ValueKind::%s, %d, %s, SharedObject::%s}," % (
                    key, kind, number, c_string(text), shared))
            out.append("};")
            out.append("")
        out.append("constexpr RuleMapSpec kRuleMapSpecs[] = {")
        for mask, environment, first, count in self.maps:
            out.append("    {0x%x, %s, %d, %d}," % (mask, environment, first, count))
        out.append("};")
        out.append("")
        out.append("constexpr TemplateNodeSpec kTemplateNodeSpecs[] = {")
        for node in self.nodes:
            out.append("    {0x%x, %d, %d, %d, 0x%x, 0x%x, %d, %d}," % node)
        out.append("};")
        out.append("")
        out.append("constexpr TemplateEntrySpec kTemplateEntrySpecs[] = {")
        for entry in self.entries:
            out.append("    {%d, %d}," % entry)
        out.append("};")
        out.append("")
        out.append("constexpr TemplateSpec kTemplateSpecs[] = {")
        for first, end, first_entry, end_entry, name in self.template_rows:
            out.append("    {%d, %d, %d, %d},  // %s" % (first, end, first_entry, end_entry, name))
        out.append("};")
        out.append("")
        out.append("constexpr RuleTemplateSpec kRuleTemplateSpecs[] = {")
        for mask, template in self.rule_templates:
            out.append("    {0x%x, %d}," % (mask, template))
        out.append("};")
        out.append("")
        out.append("constexpr RecordSpec kRecordSpecs[] = {")
        for row in self.definitions:
            out.append("    {%d, %d, %d, %d, %d, %d, %d, %d, %d, %s, %s},  // %s" % (
                row["index"], row["attr"], row["attrEnd"], row["style"], row["styleEnd"], row["map"],
                row["mapEnd"], row["template"], row["templateEnd"], row["listeners"],
                row["transformer"], row["name"]))
        out.append("};")
        out.append("#endif")
        return "\n".join(out) + "\n"


def main():
    generator = Generator()
    generator.read()
    text = generator.emit()
    if "--check" in sys.argv[1:]:
        current = open(OUTPUT, encoding="utf-8").read() if os.path.exists(OUTPUT) else ""
        if current != text:
            print("element_definitions.inc is out of date: run element_definitions.py")
            return 1
        return 0
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
