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
          "mark2", "e", "e.sc", "g"]

FEATURES = """
languagesystem DFLT dflt;
languagesystem latn dflt;
languagesystem latn TRK;

@MARKS = [mark mark2];
table GDEF {
  GlyphClassDef [f i l a b c x d a.sc a.alt lam alef e e.sc g], [f_i f_f_i f_f lam_alef], @MARKS, ;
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


def build(path, features):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap({0x66: "f", 0x69: "i", 0x6C: "l", 0x61: "a", 0x62: "b", 0x63: "c", 0x78: "x",
                          0x64: "d", 0x65: "e", 0x67: "g"})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 100)); pen.lineTo((100, 100)); pen.closePath()
    glyph = pen.glyph()
    fb.setupGlyf({g: glyph for g in GLYPHS})
    fb.setupHorizontalMetrics({g: (500, 0) for g in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "LayoutFixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    addOpenTypeFeaturesFromString(fb.font, features)
    wrapInExtension(fb.font)
    fb.save(path)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "data", "text")
    build(os.path.join(out, "layout_gsub.ttf"), FEATURES)
