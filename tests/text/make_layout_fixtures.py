#!/usr/bin/python3
"""Builds the small OpenType layout fixture fonts of the text tests with
fontTools (fontBuilder + feaLib). Run from anywhere; writes into
tests/data/text/. Glyph ids follow GLYPHS below."""
import os
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.ttLib.tables import otTables as ot

GLYPHS = [".notdef", "f", "i", "l", "a", "b", "c", "x", "d",
          "f_i", "f_f_i", "f_f", "a.sc", "a.alt", "lam", "alef", "mark", "lam_alef",
          "mark2", "e", "e.sc", "g", "A", "V", "T", "o", "c1", "c2", "c3", "top", "bot", "top2"]
MARK_GLYPHS = ["mark", "mark2", "top", "bot", "top2"]

FEATURES = """
languagesystem DFLT dflt;
languagesystem latn dflt;
languagesystem latn TRK;

@MARKS = [mark mark2 top bot top2];
table GDEF {
  GlyphClassDef [f i l a b c x d a.sc a.alt lam alef e e.sc g A V T o c1 c2 c3], [f_i f_f_i f_f lam_alef], @MARKS, ;
  LigatureCaretByPos f_f_i 300 600;
  LigatureCaretByPos f_i 250;
} GDEF;

lookup SMCP { sub a by a.sc; sub e by e.sc; } SMCP;
feature smcp { lookup SMCP; } smcp;

feature liga {
  sub f f i by f_f_i;
  sub f i by f_i;
} liga;

feature dlig {
  sub f by f_f;
  sub f f by f_f;
} dlig;

feature ccmp { sub x by a b c; } ccmp;
feature aalt { sub a from [a.alt a.sc]; } aalt;

lookup LAMALEF { lookupflag IgnoreMarks; sub lam alef by lam_alef; } LAMALEF;
feature rlig { lookup LAMALEF; } rlig;

lookup EXTSINGLE useExtension { sub d by g; } EXTSINGLE;
lookup EXTLIGA useExtension { sub l b by f_f; } EXTLIGA;
feature salt { lookup EXTSINGLE; lookup EXTLIGA; } salt;

lookup REV { rsub a b' c by d; } REV;
lookup REVTAIL { sub b by e; } REVTAIL;
feature ss01 { lookup REV; lookup REVTAIL; } ss01;

feature calt { sub [a d] b' [c x] by e; } calt;

lookup TOE { sub b by e; } TOE;
lookup TOG { sub c by g; } TOG;
lookup TOX { sub b by x; } TOX;
# Chained format 1; rules for b in stored order.
lookup CHAIN1 {
  lookupflag IgnoreMarks;
  sub a b' lookup TOE c' lookup TOG d;
  sub a b' lookup TOX;
  sub d b' lookup TOE c;
} CHAIN1;
feature ss02 { lookup CHAIN1; } ss02;
# Rewritten below as context format 1, context format 2 and chained format 2.
lookup CONTEXT1 { sub b' lookup TOE c' lookup TOG; } CONTEXT1;
feature ss03 { lookup CONTEXT1; } ss03;
lookup CONTEXT2 { sub b' lookup TOE c; } CONTEXT2;
feature ss04 { lookup CONTEXT2; } ss04;
lookup CHAIN2 { sub a b' lookup TOE c; } CHAIN2;
feature ss05 { lookup CHAIN2; } ss05;
"""

GPOS_FEATURES = """
feature size { parameters 10.0 3 8.0 13.9; sizemenuname "Fixture Text"; } size;
markClass top <anchor 100 500> @TOP;
markClass bot <anchor 100 -10> @BOT;
markClass top2 <anchor 50 0> @TOP2;

lookup SINGLE1 { pos A <5 10 -50 0>; pos V <5 10 -50 0>; } SINGLE1;
feature ss06 { lookup SINGLE1; } ss06;
lookup SINGLE2 { pos A <0 -3 -50 0>; pos o <0 -7 20 0>; } SINGLE2;
feature ss07 { lookup SINGLE2; } ss07;
feature kern { pos A V -80; pos T o -40; pos V <0 0 -20 0> A <5 0 0 0>; } kern;
lookup PAIRCLASS { pos [A V] [o T] -30; } PAIRCLASS;
feature ss08 { lookup PAIRCLASS; } ss08;
lookup PAIRMARKS { lookupflag IgnoreMarks; pos A V -80; } PAIRMARKS;
feature ss09 { lookup PAIRMARKS; } ss09;
feature curs {
  pos cursive c1 <anchor NULL> <anchor 500 100>;
  pos cursive c2 <anchor 0 0> <anchor 450 -50>;
  pos cursive c3 <anchor 10 20> <anchor NULL>;
} curs;
feature mark {
  pos base [a A] <anchor 250 700> mark @TOP <anchor 250 -20> mark @BOT;
  pos ligature f_f_i <anchor 100 700> mark @TOP ligComponent <anchor 300 700> mark @TOP
      ligComponent <anchor 500 700> mark @TOP;
  pos ligature lam_alef <anchor 120 600> mark @TOP ligComponent <anchor 380 600> mark @TOP;
} mark;
feature mkmk { pos mark top <anchor 100 800> mark @TOP2; } mkmk;
lookup MOVEV { pos V <0 0 -100 0>; } MOVEV;
lookup POSCHAIN { pos A V' lookup MOVEV o; } POSCHAIN;
feature ss10 { lookup POSCHAIN; } ss10;
# Rewritten below as context positioning format 1: A' V' moves V.
lookup POSCONTEXT { pos A V' lookup MOVEV; } POSCONTEXT;
feature ss11 { lookup POSCONTEXT; } ss11;
# Rewritten below as an extension lookup.
lookup EXTKERN { pos A T -15; } EXTKERN;
feature ss12 { lookup EXTKERN; } ss12;
"""


def wrapInExtension(font):
    # Lookup 7 becomes an extension lookup holding the single substitution of
    # lookup 7 and the ligature substitution of lookup 8.
    lookups = font["GSUB"].table.LookupList.Lookup
    wrapped = []
    for source in (lookups[7], lookups[8]):
        for subtable in source.SubTable:
            ext = ot.ExtensionSubst()
            ext.Format = 1
            ext.ExtensionLookupType = source.LookupType
            ext.ExtSubTable = subtable
            wrapped.append(ext)
    lookups[7].LookupType = 7
    lookups[7].SubTable = wrapped
    lookups[7].SubTableCount = len(wrapped)


def featureLookup(font, tag, table="GSUB"):
    for record in font[table].table.FeatureList.FeatureRecord:
        if record.FeatureTag == tag:
            return font[table].table.LookupList.Lookup[record.Feature.LookupListIndex[0]]
    raise KeyError(tag)


def rewritePositionContext(font):
    # The chained rule A V' of ss11 (backtrack A) becomes the context rule
    # A V with the record on V (sequence index 1).
    lookup = featureLookup(font, "ss11", "GPOS")
    move = lookup.SubTable[0].PosLookupRecord[0].LookupListIndex
    coverage = ot.Coverage()
    coverage.glyphs = ["A"]
    record = ot.PosLookupRecord()
    record.SequenceIndex = 1
    record.LookupListIndex = move
    rule = ot.PosRule()
    rule.Input = ["V"]
    rule.GlyphCount = 2
    rule.PosLookupRecord = [record]
    rule.PosCount = 1
    ruleSet = ot.PosRuleSet()
    ruleSet.PosRule = [rule]
    ruleSet.PosRuleCount = 1
    context = ot.ContextPos()
    context.Format = 1
    context.Coverage = coverage
    context.PosRuleSet = [ruleSet]
    context.PosRuleSetCount = 1
    lookup.LookupType = 7
    lookup.SubTable = [context]

    # The pair adjustment of ss12 goes inside an extension lookup (type 9).
    lookup = featureLookup(font, "ss12", "GPOS")
    wrapped = []
    for subtable in lookup.SubTable:
        ext = ot.ExtensionPos()
        ext.Format = 1
        ext.ExtensionLookupType = lookup.LookupType
        ext.ExtSubTable = subtable
        wrapped.append(ext)
    lookup.LookupType = 9
    lookup.SubTable = wrapped
    lookup.SubTableCount = len(wrapped)


def classDef(classes):
    cd = ot.ClassDef()
    cd.classDefs = dict(classes)
    return cd


def records(pairs):
    out = []
    for sequence, lookup in pairs:
        r = ot.SubstLookupRecord()
        r.SequenceIndex = sequence
        r.LookupListIndex = lookup
        out.append(r)
    return out


def rewriteContexts(font):
    # Context format 1 from the single chained rule b' c' of ss03 (no
    # backtrack or lookahead); its records give the indices of TOE and TOG.
    lookup = featureLookup(font, "ss03")
    toe, tog = [r.LookupListIndex for r in lookup.SubTable[0].SubstLookupRecord]
    coverage = ot.Coverage()
    coverage.glyphs = ["b"]
    context = ot.ContextSubst()
    context.Format = 1
    context.Coverage = coverage
    rule = ot.SubRule()
    rule.Input = ["c"]
    rule.GlyphCount = 2
    rule.SubstLookupRecord = records([(0, toe), (1, tog)])
    rule.SubstCount = 2
    ruleSet = ot.SubRuleSet()
    ruleSet.SubRule = [rule]
    ruleSet.SubRuleCount = 1
    context.SubRuleSet = [ruleSet]
    context.SubRuleSetCount = 1
    lookup.LookupType = 5
    lookup.SubTable = [context]

    # Context format 2 over classes {a d}=1 {b e}=2 {c x}=3: class 2 then 3
    # makes the first e; class 0 (unlisted) then 3 makes the second g.
    lookup = featureLookup(font, "ss04")
    coverage = ot.Coverage()
    coverage.glyphs = ["f", "i", "l", "b", "e", "g"]
    context = ot.ContextSubst()
    context.Format = 2
    context.Coverage = coverage
    context.ClassDef = classDef({"a": 1, "d": 1, "b": 2, "e": 2, "c": 3, "x": 3})
    sets = []
    for cls, classes, pairs in ((0, [3], [(1, tog)]), (1, None, None), (2, [3], [(0, toe)])):
        classSet = ot.SubClassSet()
        if classes is None:
            classSet = None
        else:
            rule = ot.SubClassRule()
            rule.Class = classes
            rule.GlyphCount = len(classes) + 1
            rule.SubstLookupRecord = records(pairs)
            rule.SubstCount = len(pairs)
            classSet.SubClassRule = [rule]
            classSet.SubClassRuleCount = 1
        sets.append(classSet)
    context.SubClassSet = sets
    context.SubClassSetCount = len(sets)
    lookup.LookupType = 5
    lookup.SubTable = [context]

    # Chained format 2: backtrack class {a d}=1, input class {b}=1,
    # lookahead class {c x}=1; rule 1 | 1 | 1 makes e.
    lookup = featureLookup(font, "ss05")
    coverage = ot.Coverage()
    coverage.glyphs = ["b"]
    chain = ot.ChainContextSubst()
    chain.Format = 2
    chain.Coverage = coverage
    chain.BacktrackClassDef = classDef({"a": 1, "d": 1})
    chain.InputClassDef = classDef({"b": 1})
    chain.LookAheadClassDef = classDef({"c": 1, "x": 1})
    rule = ot.ChainSubClassRule()
    rule.Backtrack = [1]
    rule.BacktrackGlyphCount = 1
    rule.Input = []
    rule.InputGlyphCount = 1
    rule.LookAhead = [1]
    rule.LookAheadGlyphCount = 1
    rule.SubstLookupRecord = records([(0, toe)])
    rule.SubstCount = 1
    classSet = ot.ChainSubClassSet()
    classSet.ChainSubClassRule = [rule]
    classSet.ChainSubClassRuleCount = 1
    chain.ChainSubClassSet = [None, classSet]
    chain.ChainSubClassSetCount = 2
    lookup.SubTable = [chain]


def build(path, features):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap({0x66: "f", 0x69: "i", 0x6C: "l", 0x61: "a", 0x62: "b", 0x63: "c", 0x78: "x",
                          0x64: "d", 0x65: "e", 0x67: "g", 0x41: "A", 0x56: "V", 0x54: "T", 0x6F: "o",
                          0x31: "c1", 0x32: "c2", 0x33: "c3", 0x301: "top", 0x323: "bot", 0x302: "top2"})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 100)); pen.lineTo((100, 100)); pen.closePath()
    glyph = pen.glyph()
    fb.setupGlyf({g: glyph for g in GLYPHS})
    fb.setupHorizontalMetrics({g: (0 if g in MARK_GLYPHS else 500, 0) for g in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "LayoutFixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    addOpenTypeFeaturesFromString(fb.font, features)
    wrapInExtension(fb.font)
    rewriteContexts(fb.font)
    rewritePositionContext(fb.font)
    fb.save(path)


# The shaping fixture: a space, e and its precomposed accented form (no
# combining acute), a variant of e for U+FE00, parentheses, digit zero and a
# full stop, without the spaces U+00A0 and U+2000-U+3000.
SHAPING_GLYPHS = [".notdef", "space", "e", "eacute", "e.var", "parenleft", "parenright", "zero",
                  "period"]


def buildShaping(path):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(SHAPING_GLYPHS)
    fb.setupCharacterMap({0x20: "space", 0x65: "e", 0xE9: "eacute", 0x28: "parenleft",
                          0x29: "parenright", 0x30: "zero", 0x2E: "period"},
                         uvs=[(0x65, 0xFE00, "e.var")])
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 100)); pen.lineTo((100, 100)); pen.closePath()
    glyph = pen.glyph()
    fb.setupGlyf({g: glyph for g in SHAPING_GLYPHS})
    widths = {"space": 250, "zero": 600, "period": 200, "parenleft": 300, "parenright": 300}
    fb.setupHorizontalMetrics({g: (widths.get(g, 500), 0) for g in SHAPING_GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "ShapingFixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(path)


def buildPlain(path, glyphs, characters, family, symbolMap=False):
    """A font of square glyphs 500 wide, without layout tables."""
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap(characters)
    if symbolMap:
        cmap = fb.font["cmap"]
        cmap.tables = [t for t in cmap.tables if t.platformID == 3]
        cmap.tables[0].platEncID = 0
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 100)); pen.lineTo((100, 100)); pen.closePath()
    glyph = pen.glyph()
    fb.setupGlyf({g: glyph for g in glyphs})
    fb.setupHorizontalMetrics({g: (500, 0) for g in glyphs})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(path)


# The symbol fixture: a Windows symbol character map (platform 3, encoding
# 0) holding U+F041 ("A" moved to the private-use range) and U+0042 itself.
def buildSymbol(path):
    buildPlain(path, [".notdef", "A", "B"], {0xF041: "A", 0x42: "B"}, "SymbolFixture", True)


# The Thai fixture, without GSUB: PO PLA, KO KAI, YO YING, SARA I, SARA U,
# MAI EK and the private-use alternates that older Thai fonts carry.
THAI_CHARACTERS = {0x0E01: "kokai", 0x0E1B: "popla", 0x0E0D: "yoying", 0x0E34: "sarai",
                   0x0E38: "sarau", 0x0E48: "maiek", 0xF701: "sarai.alt", 0xF713: "maiek.high",
                   0xF705: "maiek.left", 0xF70A: "maiek.low", 0xF70F: "yoying.short"}


def buildThai(path):
    buildPlain(path, [".notdef"] + sorted(THAI_CHARACTERS.values()), THAI_CHARACTERS,
               "ThaiFixture")


# The word fixtures: f and i ligate, A V and T o kern, and so do Hebrew bet
# and alef, and o after T becomes n (a context of Coverages); in the second
# face a space after T kerns too, in the third the context also takes o
# after a space, so that their space glyphs do not keep words apart.
WORD_GLYPHS = [".notdef", "space", "f", "i", "f_i", "A", "V", "T", "o", "n", "period", "alef", "bet"]
WORD_FEATURES = """
languagesystem DFLT dflt;
languagesystem latn dflt;
languagesystem hebr dflt;
feature liga { sub f i by f_i; } liga;
lookup TON { sub o by n; } TON;
feature clig { sub %s o' lookup TON; } clig;
feature kern { pos A V -80; pos T o -40; pos bet alef -60; %s } kern;
"""


def buildWords(path, family, backtrack="T", extraKerning=""):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(WORD_GLYPHS)
    fb.setupCharacterMap({0x20: "space", 0x66: "f", 0x69: "i", 0x41: "A", 0x56: "V", 0x54: "T", 0x6F: "o",
                          0x6E: "n", 0x2E: "period", 0x05D0: "alef", 0x05D1: "bet"})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 100)); pen.lineTo((100, 100)); pen.closePath()
    glyph = pen.glyph()
    fb.setupGlyf({g: glyph for g in WORD_GLYPHS})
    widths = {"space": 250, "period": 200, "f_i": 900}
    fb.setupHorizontalMetrics({g: (widths.get(g, 500), 0) for g in WORD_GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    addOpenTypeFeaturesFromString(fb.font, WORD_FEATURES % (backtrack, extraKerning))
    fb.save(path)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "data", "text")
    build(os.path.join(out, "layout_fixture.ttf"), FEATURES + GPOS_FEATURES)
    buildShaping(os.path.join(out, "shaping_fixture.ttf"))
    buildSymbol(os.path.join(out, "symbol_fixture.ttf"))
    buildThai(os.path.join(out, "thai_fixture.ttf"))
    buildWords(os.path.join(out, "word_fixture.ttf"), "WordFixture")
    buildWords(os.path.join(out, "word_space_fixture.ttf"), "WordSpaceFixture", extraKerning="pos T space -30;")
    buildWords(os.path.join(out, "word_context_fixture.ttf"), "WordContextFixture", backtrack="[T space]")
