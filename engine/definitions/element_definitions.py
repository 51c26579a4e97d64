#!/usr/bin/env python3
"""Generates element_definitions.inc from element_definitions.txt.

The text file is the one list of the built-in element definitions: the shared
forwarders and derived-value rules that expansion rules hand values through,
and for every record of the known-name table that has a definition of its
own, the attributes it accepts, its built-in style, its listeners and the
Dicts of its expansion rules. Record numbers and names are checked against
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
TRANSFORMERS = {"content": "kContent"}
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
        self.shared = []        # (name, kind, ordinal, parser, text, rule)
        self.attributes = []    # ordinals, all records one after another
        self.styles = []        # value specs of the built-in styles
        self.pairs = []         # value specs of the rule maps
        self.maps = []          # (rule mask, environment, first pair, end pair)
        self.definitions = []   # record rows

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
        if which not in ("attributes", "environment"):
            raise TableError("a rule line names attributes or environment")
        if selector == "*":
            mask = (1 << MAX_RULES) - 1
        else:
            mask = sum(1 << (int(n) - 1) for n in selector.split(","))
        for other_mask, other_environment, _, _ in self.maps[record["map"]:]:
            if other_environment == ("true" if which == "environment" else "false") and other_mask & mask:
                raise TableError("two %s lines name one rule" % which)
        first = len(self.pairs)
        for pair in fields[2:]:
            key, _, text = pair.partition("=")
            self.pairs.append(self.shared_value(self.key(key), text))
        self.maps.append((mask, "true" if which == "environment" else "false", first,
                          len(self.pairs)))

    def read(self):
        current = None
        for number, line in enumerate(open(SOURCE, encoding="utf-8"), 1):
            fields = TOKEN.findall(line)
            if not fields or fields[0].startswith("#"):
                continue
            try:
                if fields[0] == "shared":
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
                               mapEnd=len(self.maps))

    def start_record(self, index, name):
        if self.records.get(index) != name:
            raise TableError("record %d is not %s" % (index, name))
        if self.definitions and self.definitions[-1]["index"] >= index:
            raise TableError("records must be listed in ascending order")
        row = {"index": index, "name": name, "attr": len(self.attributes), "style": len(self.styles),
               "map": len(self.maps), "listeners": "ListenerSet::kNone",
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
        out.append("constexpr RecordSpec kRecordSpecs[] = {")
        for row in self.definitions:
            out.append("    {%d, %d, %d, %d, %d, %d, %d, %s, %s},  // %s" % (
                row["index"], row["attr"], row["attrEnd"], row["style"], row["styleEnd"], row["map"],
                row["mapEnd"], row["listeners"], row["transformer"], row["name"]))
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
