#!/usr/bin/env python3
"""Generates parser_tables.h: the LALR(1) tables of the XPath grammar.

Run from this folder: python3 xpath_grammar.py > parser_tables.h
The rule numbers are the ones the grammar actions of parser.cc switch on.
Conflicts between the binary operators are resolved by precedence (all
left-associative); any other conflict stops the generator.
"""
import sys

TERMINALS = [
    "END", "SLASH", "LPAREN", "RPAREN", "LBRACKET", "RBRACKET", "DOT", "DOTDOT",
    "AT", "COMMA", "MULTIPLY", "SLASHSLASH", "PIPE", "PLUS", "MINUS", "EQ", "NE",
    "LT", "LE", "GT", "GE", "AND", "OR", "MOD", "DIV", "NUMBER", "FUNCTIONNAME",
    "VARIABLE", "STAR", "QNAME", "NCNAMESTAR", "COMMENT", "TEXT", "PI", "NODE",
    "AXIS", "LITERAL",
]

# Lowest precedence first; every level is left-associative.
PRECEDENCE = [["OR"], ["AND"], ["EQ", "NE"], ["LT", "LE", "GT", "GE"],
              ["PLUS", "MINUS"], ["MULTIPLY", "DIV", "MOD"]]

BINARY = ["MULTIPLY", "DIV", "MOD", "PLUS", "MINUS", "LT", "GT", "LE", "GE",
          "EQ", "NE", "AND", "OR"]

# (lhs, rhs); index = rule number. Rule 0 is the augmented start.
RULES = [("$accept", ["Start"]),
         ("Start", ["Expr"]),
         ("Expr", ["OpExpr"]),
         ("OpExpr", ["Unary"])]
RULES += [("OpExpr", ["OpExpr", op, "OpExpr"]) for op in BINARY]
RULES += [
    ("Unary", ["Union"]),                                   # 17
    ("Unary", ["MINUS", "Unary"]),                          # 18
    ("Union", ["Path"]),                                    # 19
    ("Union", ["Union", "PIPE", "Path"]),                   # 20
    ("Path", ["LocationPath"]),                             # 21
    ("Path", ["Primary", "Predicates", "PathTail"]),        # 22
    ("LocationPath", ["AbsolutePath"]),                     # 23
    ("LocationPath", ["RelativePath"]),                     # 24
    ("AbsolutePath", ["SLASH"]),                            # 25
    ("AbsolutePath", ["SlashPath"]),                        # 26
    ("PathTail", []),                                       # 27
    ("PathTail", ["SlashPath"]),                            # 28
    ("SlashPath", ["SLASH", "RelativePath"]),               # 29
    ("SlashPath", ["SLASHSLASH", "RelativePath"]),          # 30
    ("RelativePath", ["LocStep"]),                          # 31
    ("RelativePath", ["RelativePath", "SLASH", "LocStep"]),       # 32
    ("RelativePath", ["RelativePath", "SLASHSLASH", "LocStep"]),  # 33
    ("LocStep", ["AxisSpecifier", "TestSpec", "Predicates"]),     # 34
    ("LocStep", ["DOT"]),                                   # 35
    ("LocStep", ["DOTDOT"]),                                # 36
    ("Predicates", []),                                     # 37
    ("Predicates", ["Predicates", "LBRACKET", "Expr", "RBRACKET"]),  # 38
    ("TestSpec", ["QNAME"]),                                # 39
    ("TestSpec", ["NCNAMESTAR"]),                           # 40
    ("TestSpec", ["STAR"]),                                 # 41
    ("TestSpec", ["PI", "LPAREN", "PiLiteral", "RPAREN"]),  # 42
    ("TestSpec", ["COMMENT", "LPAREN", "RPAREN"]),          # 43
    ("TestSpec", ["TEXT", "LPAREN", "RPAREN"]),             # 44
    ("TestSpec", ["NODE", "LPAREN", "RPAREN"]),             # 45
    ("AxisSpecifier", []),                                  # 46
    ("AxisSpecifier", ["AXIS"]),                            # 47
    ("AxisSpecifier", ["AT"]),                              # 48
    ("Primary", ["VARIABLE"]),                              # 49
    ("Primary", ["LPAREN", "Expr", "RPAREN"]),              # 50
    ("Primary", ["LITERAL"]),                               # 51
    ("Primary", ["NUMBER"]),                                # 52
    ("Primary", ["FunctionCall"]),                          # 53
    ("FunctionCall", ["FUNCTIONNAME", "LPAREN", "Arguments", "RPAREN"]),  # 54
    ("Arguments", []),                                      # 55
    ("Arguments", ["ArgumentList"]),                        # 56
    ("ArgumentList", ["Expr"]),                             # 57
    ("ArgumentList", ["ArgumentList", "COMMA", "Expr"]),    # 58
    ("PiLiteral", []),                                      # 59
    ("PiLiteral", ["LITERAL"]),                             # 60
]
assert len(RULES) == 61

NONTERMINALS = []
for lhs, _ in RULES[1:]:
    if lhs not in NONTERMINALS:
        NONTERMINALS.append(lhs)


def first_sets():
    first = {t: {t} for t in TERMINALS}
    nullable = set()
    for n in NONTERMINALS + ["$accept"]:
        first[n] = set()
    changed = True
    while changed:
        changed = False
        for lhs, rhs in RULES:
            all_nullable = True
            for sym in rhs:
                before = len(first[lhs])
                first[lhs] |= first[sym]
                changed |= len(first[lhs]) != before
                if sym not in nullable:
                    all_nullable = False
                    break
            if all_nullable and lhs not in nullable:
                nullable.add(lhs)
                changed = True
    return first, nullable


FIRST, NULLABLE = first_sets()


def first_of(symbols, lookahead):
    out = set()
    for sym in symbols:
        out |= FIRST[sym]
        if sym not in NULLABLE:
            return out
    out.add(lookahead)
    return out


def closure(items):
    items = set(items)
    work = list(items)
    while work:
        rule, dot, la = work.pop()
        rhs = RULES[rule][1]
        if dot < len(rhs) and rhs[dot] in NONTERMINALS:
            for la2 in first_of(rhs[dot + 1:], la):
                for r, (lhs, _) in enumerate(RULES):
                    if lhs == rhs[dot] and (r, 0, la2) not in items:
                        items.add((r, 0, la2))
                        work.append((r, 0, la2))
    return frozenset(items)


def goto(items, sym):
    moved = [(r, d + 1, la) for r, d, la in items
             if d < len(RULES[r][1]) and RULES[r][1][d] == sym]
    return closure(moved) if moved else None


def core(items):
    return frozenset((r, d) for r, d, _ in items)


def build_states():
    start = closure([(0, 0, "END")])
    cores = {core(start): 0}
    states = [set(start)]
    transitions = [{}]
    work = [start]
    while work:
        items = work.pop()
        index = cores[core(items)]
        for sym in TERMINALS + NONTERMINALS:
            target = goto(items, sym)
            if target is None:
                continue
            c = core(target)
            if c not in cores:
                cores[c] = len(states)
                states.append(set(target))
                transitions.append({})
                work.append(target)
            elif not target <= states[cores[c]]:
                states[cores[c]] |= target
                work.append(frozenset(states[cores[c]]))
            transitions[index][sym] = cores[c]
    return states, transitions


def precedence_of(terminal):
    for level, names in enumerate(PRECEDENCE):
        if terminal in names:
            return level
    return None


def rule_precedence(rule):
    for sym in reversed(RULES[rule][1]):
        if sym in TERMINALS:
            return precedence_of(sym)
    return None


ACCEPT = 32767


def build_tables(states, transitions):
    actions = []
    for index, items in enumerate(states):
        row = {}
        for sym, target in transitions[index].items():
            if sym in TERMINALS:
                row[sym] = target
        for r, d, la in items:
            if d != len(RULES[r][1]):
                continue
            if r == 0:
                row["END"] = ACCEPT
                continue
            if la not in row:
                row[la] = -r
                continue
            existing = row[la]
            if existing < 0 and existing != -r:
                sys.exit("reduce/reduce conflict in state %d on %s" % (index, la))
            if existing > 0 and existing != ACCEPT:
                rp, tp = rule_precedence(r), precedence_of(la)
                if rp is None or tp is None:
                    sys.exit("shift/reduce conflict in state %d on %s" % (index, la))
                if rp >= tp:  # equal levels are left-associative: reduce
                    row[la] = -r
        actions.append(row)
    return actions


def main():
    states, transitions = build_states()
    actions = build_tables(states, transitions)
    out = sys.stdout
    out.write("#pragma once\n\n// Generated by xpath_grammar.py: do not edit.\n\n")
    out.write("#include <cstdint>\n\nnamespace xpath {\nnamespace grammar {\n\n")
    out.write("enum Terminal : int16_t {\n")
    for i, t in enumerate(TERMINALS):
        out.write("  k%s = %d,\n" % (t.title().replace("_", ""), i))
    out.write("};\n\n")
    out.write("constexpr int kTerminalCount = %d;\n" % len(TERMINALS))
    out.write("constexpr int kNonterminalCount = %d;\n" % len(NONTERMINALS))
    out.write("constexpr int kStateCount = %d;\n" % len(states))
    out.write("constexpr int kRuleCount = %d;\n" % len(RULES))
    out.write("// Action entries: 0 error, kAccept accept, > 0 shift to that state,\n"
              "// < 0 reduce by rule -entry.\n")
    out.write("constexpr int16_t kAccept = %d;\n\n" % ACCEPT)
    out.write("struct Rule {\n  int8_t lhs;     // nonterminal index\n"
              "  int8_t length;  // symbols on the right-hand side\n};\n\n")
    out.write("constexpr Rule kRules[kRuleCount] = {\n")
    for r, (lhs, rhs) in enumerate(RULES):
        lhs_index = NONTERMINALS.index(lhs) if lhs in NONTERMINALS else -1
        out.write("    {%d, %d},  // %d %s: %s\n" % (lhs_index, len(rhs), r, lhs, " ".join(rhs)))
    out.write("};\n\n")
    out.write("constexpr int16_t kAction[kStateCount][kTerminalCount] = {\n")
    for row in actions:
        out.write("    {" + ", ".join(str(row.get(t, 0)) for t in TERMINALS) + "},\n")
    out.write("};\n\n")
    out.write("// Goto entries: the state after a nonterminal, -1 for none. Columns:\n// "
              + ", ".join(NONTERMINALS) + ".\n")
    out.write("constexpr int16_t kGoto[kStateCount][kNonterminalCount] = {\n")
    for t in transitions:
        out.write("    {" + ", ".join(str(t.get(n, -1)) for n in NONTERMINALS) + "},\n")
    out.write("};\n\n}  // namespace grammar\n}  // namespace xpath\n")


if __name__ == "__main__":
    main()
