// Expressions over small documents whose answer is XPath 1.0's, checked
// against lxml (libxml2) through tests/dom/xpath/xpath_oracle.py: the character
// counting string functions (substring() with its rounding rules,
// string-length(), translate()), the attribute axis (namespaced names with a
// bound prefix, wildcards) and the node-type tests on the child, descendant
// and sibling axes (text(), node(), comment(), processing-instruction()),
// and the union of node sets.
// The dialect's known differences (see xmllint_differential_test.cc) are
// left out.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "foundation/runtime.h"
#include "foundation/value_parsers.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using testing::textOf;

// A parse context binding the prefixes of "p=uri q=uri".
class Bindings final : public uft::ParseContext {
 public:
  // The text is cut at single spaces and each piece at its first '=', so a URI may hold further
  // '=' signs. A piece without '=' is skipped, a prefix given twice keeps the later URI, and an
  // empty string binds nothing.
  explicit Bindings(const std::string& pairs) {
    size_t at = 0;
    while (at < pairs.size()) {
      size_t end = pairs.find(' ', at);
      if (end == std::string::npos) end = pairs.size();
      std::string pair = pairs.substr(at, end - at);
      size_t equals = pair.find('=');
      if (equals != std::string::npos) m_uris[pair.substr(0, equals)] = pair.substr(equals + 1);
      // For the last pair end is pairs.size(), so at moves one past it and the loop stops.
      at = end + 1;
    }
  }
  // An unbound prefix gives a null Value, not an empty string, so the two cases stay distinct for
  // the parser.
  uft::Value resolvePrefix(const uft::Value& prefix) override {
    auto found = m_uris.find(textOf(prefix));
    if (found == m_uris.end()) return uft::Value();
    return uft::Runtime::instance()->intern(testing::str(found->second.c_str()));
  }

 private:
  std::map<std::string, std::string> m_uris;
};

// A node as xpath_oracle.py writes it.
std::string describe(const mdom::Node& node) {
  mdom::Traversal* t = node.traversal();
  uft::Value name;
  uft::Value text;
  t->nodeName(&name, node);
  // The range 0 to -1 asks for the whole text. It is read for every kind up front, although the
  // element case leaves it unused.
  t->textValue(&text, node, 0, -1);
  switch (mdom::nodeKind(t->nodeType(node))) {
    case mdom::kElementNode:
      // Names are written without their prefix or namespace, so a step through epub:type and one
      // through e:type both read "@type=chapter". A case about namespaces therefore has to show
      // the difference by which nodes it selects.
      return textOf(uft::QName::localName(name));
    case mdom::kAttributeNode:
      return "@" + textOf(uft::QName::localName(name)) + "=" + textOf(text);
    case mdom::kCommentNode:
      return "<!--" + textOf(text) + "-->";
    case mdom::kProcessingInstructionNode:
      return "<?" + textOf(uft::QName::localName(name)) + "?>";
    // Text nodes end up here, and so does any other kind without a case of its own, such as a
    // document node: its text is written in quotes.
    default:
      return "'" + textOf(text) + "'";
  }
}

// One row of a table. The first three fields are sent to the script as one line with tabs between
// them, so none of them may contain a tab or a line break. The want field is what both the engine
// and lxml must answer. The pointers own nothing; the tables fill them from literals and
// constants.
struct Case {
  const char* document;
  const char* expression;
  const char* bindings;
  const char* want;
};

// The engine's answer in the oracle's form.
std::string ours(const Case& c) {
  // Declared before the parser, which is given its address, so that it is still there for as long
  // as the parser is.
  Bindings bindings(c.bindings);
  Parser parser(c.expression, &bindings);
  // No table expects this text, so an expression that fails to parse shows up as a mismatch for
  // its own case and the rest still run.
  if (!parser.parse()) return "<no parse>";
  testing::Document document = testing::parseXML(c.document);
  const mdom::Node& root = document.root;
  Context context(root, 1, nullptr);
  uft::AtomIndex kind = valueKind(parser.result());
  // Expressions of these two kinds are walked node by node, and all others are converted to a
  // string. So "//p/text()" gives a list of nodes, while "count(//p/text())" gives "3".
  if (kind != uft::atoms::k_nodeset && kind != uft::atoms::k_attribute) {
    return testing::valueOf(parser.result(), root, &context, uft::atoms::k_string);
  }
  std::string nodes;
  // The null cursor makes nextValueNode() start at the first node; after that each call moves the
  // same cursor on.
  mdom::Node cursor;
  // The limit of 100 ends a walk that would otherwise go round for ever. A case must select fewer
  // nodes than that, or its list is cut there.
  for (int n = 0; n < 100 && root.traversal()->nextValueNode(parser.result(), &context, &cursor);
       ++n) {
    if (!nodes.empty()) nodes += '|';
    nodes += describe(cursor);
  }
  // An empty node set gives "", the same as an empty string value. Where that difference matters,
  // a table asks with boolean() or count() instead.
  return nodes;
}

// lxml's answers to the cases, in order; empty when lxml is missing.
std::vector<std::string> oracle(const std::vector<Case>& cases) {
  std::vector<std::string> answers;
  // The probe runs the same interpreter as the script below. A non-zero status means lxml cannot
  // be imported, and the empty list tells check() to go by the table alone.
  if (std::system("/usr/bin/python3 -c 'import lxml' > /dev/null 2>&1") != 0) return answers;
  // One file per test: ctest runs the tests of this file side by side.
  std::string input = testio::scratchPath(std::string("xpath_oracle_") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
  {
    // The inner block closes the stream, which flushes the file before the script reads it.
    std::ofstream file(input);
    for (const Case& c : cases) file << c.document << '\t' << c.expression << '\t' << c.bindings << '\n';
  }
  // The macro has to be a string literal, since it is joined to its neighbours by adjacency.
  std::string command = "/usr/bin/python3 " BOOKENGINE_TEST_DATA "/../dom/xpath/xpath_oracle.py < " + input;
  const std::string output = testio::runCommand(command).output;
  size_t at = 0;
  // An empty line counts as an answer, because many cases expect "": the output "bc\n\n" gives
  // "bc" and "". Text after the last line break is dropped.
  for (size_t end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
    answers.push_back(output.substr(at, end - at));
  }
  return answers;
}

// The engine is compared with the table in every run, and the table with lxml when there are
// answers. A failure thus tells whether the engine or the expected value is off. EXPECT is used
// throughout, so one bad case does not hide those after it.
void check(const std::vector<Case>& cases) {
  std::vector<std::string> lxml = oracle(cases);
  if (lxml.empty()) std::printf("lxml missing: cases checked against the table only\n");
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.document) + "  " + c.expression);
    EXPECT_EQ(ours(c), c.want);
    // Answers are matched by position, so a lost line shifts the later ones. The bound avoids
    // reading past a short list, and the size check after the loop reports it.
    if (i < lxml.size()) {
      EXPECT_EQ(lxml[i], c.want) << "the table disagrees with lxml";
    }
  }
  if (!lxml.empty()) {
    EXPECT_EQ(lxml.size(), cases.size());
  }
}

// For expressions that use no nodes; ours() still needs a document to parse and a root to evaluate
// from.
const char kNone[] = "<r/>";

// A character at position p is kept if p >= round(start) and p < round(start) + round(length). For
// 1.5 and 2.6 that is 2 <= p < 5, so "234"; for 0 and 3 it is p < 3, so "12". Literals are split
// after a hex escape where a following b would be read as another hex digit.
TEST(XPathOracleTest, SubstringCountsCharactersFromOneAndRounds) {
  check({
      {kNone, "substring('abc', 2)", "", "bc"},
      {kNone, "substring('12345', 2, 3)", "", "234"},
      {kNone, "substring('12345', 1.5, 2.6)", "", "234"},
      {kNone, "substring('12345', 0, 3)", "", "12"},
      {kNone, "substring('12345', 1.5)", "", "2345"},
      {kNone, "substring('12345', 2.5, 1)", "", "3"},
      {kNone, "substring('12345', -0.5, 2)", "", "1"},
      {kNone, "substring('12345', -1, 3)", "", "1"},
      {kNone, "substring('12345', 5)", "", "5"},
      {kNone, "substring('12345', 6)", "", ""},
      {kNone, "substring('12345', 2, -1)", "", ""},
      {kNone, "substring('12345', 0 div 0, 3)", "", ""},
      {kNone, "substring('12345', 1, 0 div 0)", "", ""},
      // The dialect has no NaN: 0 div 0 is null, and substring() reads it as
      // NaN, which selects nothing.
      {kNone, "substring('', 1)", "", ""},
      {kNone, "substring('a\xC3\xA9" "b', 2, 1)", "", "\xC3\xA9"},
      {kNone, "substring('\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E', 2)", "", "\xE6\x9C\xAC\xE8\xAA\x9E"},
      // The suffix test of a CSS [a$=v] selector.
      {"<r><s c='chapter-end'/></r>", "boolean(//s[substring(@c, string-length(@c) - 2) = 'end'])", "",
       "true"},
      {"<r><s c='fin-\xC3\xA9t\xC3\xA9'/></r>", "substring(//s/@c, string-length(//s/@c) - 2)", "",
       "\xC3\xA9t\xC3\xA9"},
  });
}

// The two accented letters in the third-from-first group of translate() cases share their lead
// byte, so mapping bytes instead of characters would damage the one not listed. A character
// without a counterpart is removed, and the first of repeated entries wins: 'aa' to 'xy' turns
// 'aaa' into "xxx". The no-break space is not XPath white space and survives normalize-space().
TEST(XPathOracleTest, StringLengthAndTranslateCountCharacters) {
  check({
      {kNone, "string-length('a\xC3\xA9" "b')", "", "3"},
      {kNone, "string-length('\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E')", "", "3"},
      {kNone, "string-length('')", "", "0"},
      {"<r>\xC3\xBC" "ber</r>", "string-length(/r)", "", "4"},
      {kNone, "translate('a\xC3\xA9" "b', '\xC3\xA9', 'e')", "", "aeb"},
      {kNone, "translate('\xC3\xBC" "ber', '\xC3\xBC', 'U')", "", "Uber"},
      {kNone, "translate('a\xC3\xBC" "b', '\xC3\xA9', 'E')", "", "a\xC3\xBC" "b"},
      {kNone, "translate('\xE6\x97\xA5\xE6\x9C\xAC', '\xE6\x9C\xAC\xE6\x97\xA5', 'x')", "", "x"},
      {kNone, "translate('abc', 'abc', '')", "", ""},
      {kNone, "translate('bar', 'abc', 'ABC')", "", "BAr"},
      {kNone, "translate('aaa', 'aa', 'xy')", "", "xxx"},
      {kNone, "substring-before('a\xC3\xA9" "b', 'b')", "", "a\xC3\xA9"},
      {kNone, "substring-after('a\xC3\xA9" "b', '\xC3\xA9')", "", "b"},
      {kNone, "normalize-space('  a\xC2\xA0 b  ')", "", "a\xC2\xA0 b"},
  });
}

// The p element has two attributes with the local name a, one in a namespace and one in none, so a
// lookup by local name alone would be noticed.
const char kNamespaced[] =
    "<r xmlns:epub='http://www.idpf.org/2007/ops' xmlns:x='urn:x'>"
    "<s epub:type='chapter' id='s1' class='c'><p x:a='1' a='2'/></s></r>";
// Two prefixes, epub and e, are bound to one URI, and e does not occur in the document: names have
// to match by URI, not by prefix.
const char kBound[] = "epub=http://www.idpf.org/2007/ops x=urn:x e=http://www.idpf.org/2007/ops";

// An unprefixed name means no namespace, so @type misses epub:type. The xmlns declarations on r
// are not attributes, so /r[@*] is false and //@* leaves them out. An attribute has a parent but
// no children.
TEST(XPathOracleTest, AttributeStepsFindNamespacedNamesAndWildcards) {
  check({
      {kNamespaced, "//s/@epub:type", kBound, "@type=chapter"},
      {kNamespaced, "string(//s/@epub:type)", kBound, "chapter"},
      {kNamespaced, "string(//s/@e:type)", kBound, "chapter"},
      {kNamespaced, "boolean(//s[@epub:type = 'chapter'])", kBound, "true"},
      {kNamespaced, "boolean(//s/@x:type)", kBound, "false"},
      {kNamespaced, "boolean(//s/@type)", kBound, "false"},
      {kNamespaced, "//p/@x:a", kBound, "@a=1"},
      {kNamespaced, "//p/@a", kBound, "@a=2"},
      {kNamespaced, "local-name(//p/@x:a)", kBound, "a"},
      {kNamespaced, "namespace-uri(//p/@x:a)", kBound, "urn:x"},
      {kNamespaced, "//s/@*", kBound, "@type=chapter|@id=s1|@class=c"},
      {kNamespaced, "//s/attribute::node()", kBound, "@type=chapter|@id=s1|@class=c"},
      {kNamespaced, "//p/@x:*", kBound, "@a=1"},
      {kNamespaced, "//s/@epub:*", kBound, "@type=chapter"},
      {kNamespaced, "//@*", kBound, "@type=chapter|@id=s1|@class=c|@a=1|@a=2"},
      {kNamespaced, "boolean(//s[@*])", kBound, "true"},
      {kNamespaced, "boolean(/r[@*])", kBound, "false"},
      {kNamespaced, "string(//p/@*[2])", kBound, "2"},
      {kNamespaced, "//p/@a/..", kBound, "p"},
      {kNamespaced, "//p/@a/node()", kBound, ""},
  });
}

const char kMixed[] = "<r><p>one<b>two</b>three</p><p>four<!--c--><?pi x?></p></r>";

// The count of 9 is made up of two p, one b, four text nodes, the comment and the instruction. A
// position counts just the nodes that pass the test: text()[2] in the first p is 'three', with b
// skipped.
TEST(XPathOracleTest, NodeTypeTestsSelectTextCommentsAndInstructions) {
  check({
      {kMixed, "//p/text()", "", "'one'|'three'|'four'"},
      {kMixed, "count(//p/text())", "", "3"},
      {kMixed, "//p/node()", "", "'one'|b|'three'|'four'|<!--c-->|<?pi?>"},
      {kMixed, "/r/p[1]/text()[2]", "", "'three'"},
      {kMixed, "string(/r/p[1]/text()[1])", "", "one"},
      {kMixed, "//p/comment()", "", "<!--c-->"},
      {kMixed, "//p/processing-instruction()", "", "<?pi?>"},
      {kMixed, "//p/processing-instruction('pi')", "", "<?pi?>"},
      {kMixed, "//text()", "", "'one'|'two'|'three'|'four'"},
      {kMixed, "count(/r/descendant::node())", "", "9"},
      {kMixed, "//@*", "", ""},
      {kMixed, "//p/*", "", "b"},
      {kMixed, "//b/following-sibling::text()", "", "'three'"},
      {kMixed, "//b/preceding-sibling::node()", "", "'one'"},
      {kMixed, "/r/p[1]/text()[1]/following-sibling::*", "", "b"},
      {kMixed, "//b/text()/ancestor::p", "", "p"},
      {kMixed, "count(//p/text()/node())", "", "0"},
      {kMixed, "//comment()/preceding-sibling::node()", "", "'four'"},
  });
}

// One c lies between the a elements and one inside the second, so appending one operand's nodes to
// the other's would give the wrong order.
const char kUnion[] = "<r><a n='1'><b/></a><c/><a n='2'>t<c/></a></r>";

// A union holds the nodes of both sides once each, in document order
// whatever the order of its operands, and serves every consumer of a node
// set: functions, predicates, further steps and other unions.
TEST(XPathOracleTest, UnionSelectsBothSidesInDocumentOrder) {
  // Duplicates are judged by node, not by name: "//a | //a" still has two. An attribute comes
  // after its element and before its children, hence "@n=1|b|@n=2". Parentheses make a position
  // count over the merged set, a, c, a, c, whose second node is a c.
  check({
      {kUnion, "//a | //c", "", "a|c|a|c"},
      {kUnion, "//c | //a", "", "a|c|a|c"},
      {kUnion, "//a | //a", "", "a|a"},
      {kUnion, "//a | /r/a[2]", "", "a|a"},
      {kUnion, "//b | //c | /r", "", "r|b|c|c"},
      {kUnion, "/r/a/@n | //b", "", "@n=1|b|@n=2"},
      {kUnion, "//a/@n | //a", "", "a|@n=1|a|@n=2"},
      {kUnion, "//text() | //b", "", "b|'t'"},
      {kUnion, "count(//a | //c)", "", "4"},
      {kUnion, "string(//c | //b)", "", ""},
      {kUnion, "//missing | //b", "", "b"},
      {kUnion, "//missing | //none", "", ""},
      {kUnion, "(//c | //a)/@n", "", "@n=1|@n=2"},
      {kUnion, "(//c | //a)[2]", "", "c"},
      {kUnion, "(//c | //a)[last()]", "", "c"},
      {kUnion, "/r/*[self::c | self::a]/@n", "", "@n=1|@n=2"},
      {kUnion, "//a[count(b | c) > 0]", "", "a|a"},
      {kUnion, "boolean(/r/a[1]/b | /r/c)", "", "true"},
      {kUnion, "boolean(//missing | //none)", "", "false"},
  });
}


// The a elements hold one, no and two b children, so a filter that repeats a node for each match
// would show.
const char kNested[] = "<r><a n='1'><b/></a><a n='2'/><a n='3'><b/>t<b/></a></r>";

// A predicate that is a path keeps the nodes for which it selects anything,
// and the filtered path is a node set like any other: counted, converted,
// stepped from and filtered again.
TEST(XPathOracleTest, PathPredicatesFilterByWhetherTheySelect) {
  // Each predicate renumbers what the one before it kept: a[b] leaves n=1 and n=3, so [2] picks
  // n=3, although the second a in the document is n=2.
  check({
      {kNested, "//a[b]", "", "a|a"},
      {kNested, "count(//a[b])", "", "2"},
      {kNested, "/r/*[b]", "", "a|a"},
      {kNested, "//a[b]/@n", "", "@n=1|@n=3"},
      {kNested, "string(//a[b][2]/@n)", "", "3"},
      {kNested, "//a[b][last()]", "", "a"},
      {kNested, "//a[text()]/@n", "", "@n=3"},
      {kNested, "//a[b][@n = '1']/b", "", "b"},
      {kNested, "count(//a[not(b)])", "", "1"},
      {kNested, "//a[b] | //a[@n = '2']", "", "a|a|a"},
      {kNested, "boolean(//a[b])", "", "true"},
      {kNested, "boolean(//b[a])", "", "false"},
  });
}

}  // namespace
}  // namespace xpath
