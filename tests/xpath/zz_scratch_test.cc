/*
 * Prints what a table of small documents and expressions evaluates to, one line per case, with no
 * expectations to pass or fail. Each case is parsed and compiled, then evaluated once as a string
 * and once as a boolean, so the two conversions can be read side by side.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "xpath_test_util.h"
namespace xpath { namespace {
TEST(Scratch, Probe) {
  struct C { const char* doc; const char* expr; };
  const C cases[] = {
    {"<r><q class='k'/><q/></r>", "boolean(//q[@class])"},
    {"<r><q class='k'/><q/></r>", "boolean(/r/q)"},
    {"<r><q class='k'/><q/></r>", "not(//q[@class])"},
    {"<r><q class='k'/><q/></r>", "count(//q[@class])"},
    {"<r><q class='k'/><q/></r>", "boolean(//q[@class='k'])"},
    {"<r><q class='k'/><q/></r>", "count(//*)"},
    {"<r>a<!--c--><q/>b<?p d?></r>", "count(//*)"},
    {"<r>a<!--c--><q/>b<?p d?></r>", "count(/r/*)"},
    {"<r>a<!--c--><q/>b<?p d?></r>", "count(/r/q/following::*)"},
    {"<r>a<!--c--><q/>b<?p d?></r>", "count(/r/q/preceding::*)"},
    {"<r>a<!--c--><q/>b<?p d?></r>", "count(/r/q/ancestor::*)"},
    {"<r>a<!--c--><q/>b<?p d?></r>", "count(/r/q/ancestor-or-self::*)"},
    {"<r>a<!--c--><q/>b<?p d?></r>", "string(/r)"},
    {"<r>Moby<!-- draft --> Dick</r>", "string(/r)"},
    {"<r xml:lang='en' lang='de'/>", "string(/r/@xml:lang)"},
    {"<r xml:lang='en' lang='de'/>", "string(/r/@lang)"},
    {"<r><title>x</title></r>", "count(//foo:title)"},
    {"<r><title>x</title></r>", "count(//title)"},
    {"<r><q/><q/></r>", "count(/r/q[1])"},
    {"<r><q/><q/></r>", "boolean(/r/q[3])"},
    {"<r><q/><q/></r>", "count(//q[not(@x)])"},
    {"<r><q a='1'/><q/></r>", "count(/r[q[@a]])"},
    {"<r><q a='1'/><q/></r>", "count(/r/q[@a][1])"},
  };
  for (const C& c : cases) {
    testing::Document d = testing::parseXML(c.doc);
    // The expression is compiled once and used for both evaluations, so it must give a fresh
    // result when run again.
    uft::Value e = testing::compile(c.expr);
    Context ctx(d.root, 1, nullptr);
    std::string s = testing::valueOf(e, d.root, &ctx, uft::atoms::k_string);
    // A second context keeps the boolean evaluation apart from whatever the first one left in its
    // own.
    Context ctx2(d.root, 1, nullptr);
    std::string b = testing::valueOf(e, d.root, &ctx2, uft::atoms::k_boolean);
    // The kind is taken from the compiled expression, not from either result.
    printf("%-40s %-28s kind=%s str=[%s] bool=[%s]\n", c.doc, c.expr, testing::textOf(uft::predefinedAtom(valueKind(e))).c_str(), s.c_str(), b.c_str());
  }
}
}}
