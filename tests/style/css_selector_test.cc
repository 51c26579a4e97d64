#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../dom/xpath/xpath_test_util.h"
#include "dom/xpath/expression_builders.h"
#include "dom/xpath/selector_match.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "style/css_selector.h"
#include "style/style_sheet.h"
#include "style_test_util.h"

namespace css {
namespace {

using uft::Value;
using testing::lines;
using testing::readFile;
using testing::runCommand;

// A selector quoted for the shell.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Every element of the document in document order.
std::vector<mdom::Node> elementsOf(const xpath::testing::Document& document) {
  std::vector<mdom::Node> elements;
  Value all = xpath::testing::compile("//*");
  xpath::Context context(document.root, 1, nullptr);
  mdom::Node cursor;
  while (elements.size() < 100000 &&
         document.root.traversal()->nextValueNode(all, &context, &cursor)) {
    elements.push_back(cursor);
  }
  return elements;
}

// The nodes a path answers from node, in the order and as often as it
// answers them; with distinct, evaluated as the style pass evaluates a
// selector's path (each node wanted once).
std::vector<mdom::Node> answeredNodes(const Value& path, const mdom::Node& node, bool distinct) {
  xpath::Context context(node, 1, nullptr);
  if (distinct) context.setDistinctPath(path);
  std::vector<mdom::Node> answered;
  mdom::Node cursor;
  while (answered.size() < 100000 && node.traversal()->nextValueNode(path, &context, &cursor)) {
    answered.push_back(cursor);
  }
  return answered;
}

// The nodes a compiled selector's path answers over the document.
std::vector<mdom::Node> answeredNodes(const Value& selector, const xpath::testing::Document& document, bool distinct) {
  return answeredNodes(Selector::fromValue(selector)->path, document.root, distinct);
}

// The document-order indexes (among elements) of nodes, in the oracle's form.
std::string indexesOf(const std::vector<mdom::Node>& nodes, const std::vector<mdom::Node>& elements) {
  std::set<size_t> indexes;
  for (const mdom::Node& node : nodes) {
    auto found = std::find(elements.begin(), elements.end(), node);
    indexes.insert(static_cast<size_t>(found - elements.begin()));
  }
  std::string text;
  for (size_t index : indexes) text += (text.empty() ? "" : " ") + std::to_string(index);
  return text;
}

// The indexes of the nodes a compiled selector matches.
std::string matchedIndexes(const Value& selector, const xpath::testing::Document& document,
                           const std::vector<mdom::Node>& elements) {
  return indexesOf(answeredNodes(selector, document, false), elements);
}

// Compares the node sets of the selectors that compile with the oracle's.
// Returns how many were compared.
int compareWithOracle(const std::string& path, const std::vector<std::string>& selectors) {
  SCOPED_TRACE(path);
  xpath::testing::Document document = xpath::testing::parseXML(readFile(path));
  if (document.root.isNull()) return 0;
  std::vector<std::string> compiled;
  std::vector<Value> values;
  for (const std::string& text : selectors) {
    // "[epub\\:type]" names an attribute "epub:type" in no namespace, which
    // no XML document has; the oracle reads the colon as an XPath prefix.
    if (text.find("\\:") != std::string::npos) continue;
    Value selector = compileSelector(text.c_str());
    if (selector.isNull()) continue;
    compiled.push_back(text);
    values.push_back(selector);
  }
  std::string arguments = "select " + shellQuoted(path);
  for (const std::string& text : compiled) arguments += " " + shellQuoted(text);
  std::vector<std::string> theirs = lines(testing::oracle(arguments), true);
  std::vector<mdom::Node> elements = elementsOf(document);
  EXPECT_EQ(theirs.size(), compiled.size());
  for (size_t i = 0; i < compiled.size() && i < theirs.size(); ++i) {
    SCOPED_TRACE(compiled[i]);
    if (theirs[i] == "error") continue;
    EXPECT_EQ(matchedIndexes(values[i], document, elements), theirs[i]);
  }
  return static_cast<int>(compiled.size());
}

TEST(CssSelectorTest, NodeSetsMatchOracle) {
  const std::vector<std::string> kSelectors = {
      "p", "*", "div p", "div > p", "h1 + p", "h1 ~ p", "p em", "body > div > p > em",
      ".lead", "p.lead", ".lead.x", "#c2", "div#c2 p", "[lang]", "[lang=en]", "[lang|=en]",
      "[class~=y]", "span.x.y", "a[href^='#']", "[title*='b t']",
      "[class^=chap]", "li:first-child", "li:last-child", "p:first-child", "span:only-child",
      "em:only-child", ":root", "p:empty", "span:empty", "td + td", "tr:first-child td",
      "blockquote p em.x", "div p, li", "ul li + li", "html|p", "*.y", "[title=\"Sub title\"]",
      "p:first-of-type", "p:last-of-type", "span:only-of-type", "li:only-of-type",
      "li:nth-child(2)", "li:nth-child(odd)", "li:nth-child(even)", "*:nth-child(2n+1)",
      "p:nth-child(-n+3)", "li:nth-last-child(1)", "p:nth-of-type(2)", "td:nth-last-of-type(2)",
      "*:nth-child(3n - 1)", "*:nth-child(n)", "*:nth-child(0n+2)", "p:lang(en)", "a:lang(en-GB)",
      "*:lang(fr)",
      "[|lang=en]", "[title$=title]", "[class$=y]", "a[href$='.html']", "[lang$=n]",
  };
  int compared =
      compareWithOracle(std::string(BOOKENGINE_TEST_DATA) + "/style/selectors.xhtml", kSelectors);
  EXPECT_GE(compared, 30);
}

#ifdef BOOKENGINE_CORPUS_DIR
// The selectors of the corpus style sheets over the chapters of the same
// books.
TEST(CssSelectorTest, CorpusChaptersMatchOracle) {
  char folder[] = "/tmp/css_selector_testXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  int compared = 0;
  for (const char* book : {"moby-dick.epub", "wasteland.epub", "childrens-literature.epub",
                           "epub2-metamorphosis.epub", "georgia-cfi.epub"}) {
    std::string listing = testing::oracle(std::string("extract '") + BOOKENGINE_CORPUS_DIR +
                                          "/epub/" + book + "' " + folder);
    std::vector<std::string> selectors;
    std::vector<std::string> chapters;
    for (const std::string& path : lines(listing, false)) {
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ".css") == 0) {
        std::string text = readFile(path);
        Value sheet = parseStyleSheet(text.data(), text.data() + text.size(),
                                      defaultPropertyTable());
        const StyleSheet* parsed = StyleSheet::fromValue(sheet);
        for (uint32_t i = 0; i < uft::Vector::length(parsed->rules); ++i) {
          const StyleRule* rule = StyleRule::fromValue(*uft::Vector::at(parsed->rules, i));
          if (rule == nullptr) continue;
          for (uint32_t j = 0; j < uft::Vector::length(rule->selectors); ++j) {
            selectors.push_back(
                testing::textOf(Selector::fromValue(*uft::Vector::at(rule->selectors, j))->text));
          }
        }
      } else if (chapters.size() < 3 && !path.empty()) {
        chapters.push_back(path);
      }
    }
    for (const std::string& chapter : chapters) compared += compareWithOracle(chapter, selectors);
  }
  EXPECT_GT(compared, 50);
  runCommand(std::string("rm -rf ") + folder);
}
#endif

// The sibling selectors over siblings of every kind (text, comments,
// processing instructions, other elements between), evaluated as a plain
// path and as the style pass evaluates it (each node wanted once). Element
// indexes in document order: r 0; its element children a 1, b 2, a 3, b 4,
// a 5, c 6, b 8; a 7 alone in c.
TEST(CssSelectorTest, SiblingSelectorsOverMixedSiblings) {
  xpath::testing::Document document =
      xpath::testing::parseXML("<r><!--x--><a/>t<b/><?pi x?><a/><!--x--> <b/>u<a/><c> <a/> </c><b/>v</r>");
  std::vector<mdom::Node> elements = elementsOf(document);
  ASSERT_EQ(elements.size(), 9u);
  struct Case {
    const char* text;
    const char* matched;
  } const kCases[] = {
      {"a ~ b", "2 4 8"},
      {"a ~ a", "3 5"},
      {"b ~ *", "3 4 5 6 8"},
      {"a ~ b ~ a", "3 5"},
      {"a ~ c", "6"},
      {"c ~ a", ""},
      {"b ~ c ~ b", "8"},
      {"a + b", "2 4"},
      {"r > a:nth-child(odd) ~ b", "2 4 8"},
      {"a ~ b:nth-of-type(2)", "4"},
      {"c ~ b:last-child", "8"},
      {"*:nth-child(2n+1)", "0 1 3 5 7 8"},
      {"a:nth-child(3)", "3"},
      {"*:nth-child(-n+2)", "0 1 2 7"},
      {"b:nth-last-child(1)", "8"},
      {"*:nth-last-child(2)", "6"},
      {"a:nth-of-type(2)", "3"},
      {"a:nth-of-type(odd)", "1 5 7"},
      {"b:nth-last-of-type(2)", "4"},
      {"a:first-child", "1 7"},
      {"b:last-child", "8"},
      {"a:only-child", "7"},
      {"a:first-of-type", "1 7"},
      {"a:last-of-type", "5 7"},
      {"c:only-of-type", "6"},
  };
  // The style pass's evaluation answers the nodes of the plain one, each once.
  auto expectOnceEach = [&](const Value& path, const mdom::Node& from, const char* matched) {
    std::vector<mdom::Node> once = answeredNodes(path, from, true);
    EXPECT_EQ(indexesOf(once, elements), matched);
    for (const mdom::Node& node : once) {
      EXPECT_EQ(std::count(once.begin(), once.end(), node), 1) << "answered twice";
    }
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value selector = compileSelector(c.text);
    ASSERT_FALSE(selector.isNull());
    EXPECT_EQ(matchedIndexes(selector, document, elements), c.matched);
    expectOnceEach(Selector::fromValue(selector)->path, document.root, c.matched);
  }
  // Paths whose following-sibling step takes its input out of document
  // order, or the same sibling list more than once: a sibling taken as
  // input before a walk from an earlier sibling reaches it is still one of
  // that walk's nodes. from is the element the path starts at.
  struct PathCase {
    size_t from;
    const char* path;
    const char* matched;
  } const kPaths[] = {
      {8, "preceding-sibling::a/following-sibling::a", "3 5"},
      {8, "preceding-sibling::*/following-sibling::*", "2 3 4 5 6 8"},
      {8, "preceding-sibling::node()/following-sibling::a", "1 3 5"},
      {1, "../*[last()]/preceding-sibling::*/following-sibling::*", "2 3 4 5 6 8"},
      {0, "//c/preceding::*/following-sibling::*", "2 3 4 5 6 8"},
      {1, "following-sibling::*/preceding-sibling::*/following-sibling::b", "2 4 8"},
      {0, "a/following-sibling::b", "2 4 8"},
  };
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(c.path);
    Value path = xpath::testing::compile(c.path);
    ASSERT_FALSE(path.isNull());
    EXPECT_EQ(indexesOf(answeredNodes(path, elements[c.from], false), elements), c.matched);
    expectOnceEach(path, elements[c.from], c.matched);
  }
  // A plain evaluation keeps a path's duplicates: b 4 comes from a 1 and
  // a 3, b 8 from all three a.
  EXPECT_EQ(answeredNodes(compileSelector("a ~ b"), document, false).size(), 6u);
}

TEST(CssSelectorTest, Specificity) {
  struct Case {
    const char* text;
    int ids, classes, names;
  } const kCases[] = {
      {"*", 0, 0, 0},
      {"li", 0, 0, 1},
      {"ul li", 0, 0, 2},
      {"ul ol+li", 0, 0, 3},
      {"h1 + *[rel=up]", 0, 1, 1},
      {"ul ol li.red", 0, 1, 3},
      {"li.red.level", 0, 2, 1},
      {"#x34y", 1, 0, 0},
      {"p:first-child", 0, 1, 1},
      {"a:link", 0, 1, 1},
      {"div#c2 p.lead[lang]", 1, 2, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value selector = compileSelector(c.text);
    const Selector* compiled = Selector::fromValue(selector);
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->priority, Selector::specificity(c.ids, c.classes, c.names));
    EXPECT_EQ(xpath::testing::textOf(compiled->text), c.text);
  }
  EXPECT_EQ(Selector::specificity(1, 2, 3), 0x010203);
  EXPECT_EQ(Selector::specificity(300, 0, 0), 0xFF0000);
}

// :link matches what chromium's querySelectorAll matches on this document:
// a and area elements with an address (href, or SVG's xlink:href), never
// an anchor without one or a link element; no link is visited. Element
// indexes in document order (0 is the root).
TEST(CssSelectorTest, LinkPseudoClassesMatchHyperlinks) {
  xpath::testing::Document document = xpath::testing::parseXML(
      "<html xmlns='http://www.w3.org/1999/xhtml'><body><p><a href='#n'>x</a><a name='n'>y</a>"
      "<a href=''>z</a><a id='m' href='#n'>w</a></p><map><area href='c.xhtml'/></map>"
      "<link href='s.css'/><svg xmlns='http://www.w3.org/2000/svg' "
      "xmlns:xlink='http://www.w3.org/1999/xlink'><a xlink:href='#n'/></svg><span href='#n'/>"
      "</body></html>");
  std::vector<mdom::Node> elements = elementsOf(document);
  struct Case {
    const char* text;
    const char* matched;
  } const kCases[] = {
      {"a:link", "3 5 6 11"},
      {":link", "3 5 6 8 11"},
      {"p > :link", "3 5 6"},
      {"a:visited", ""},
      {":visited", ""},
      {"a:active", ""},
      {"a:hover", ""},
      {"p :focus", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value selector = compileSelector(c.text);
    ASSERT_FALSE(selector.isNull());
    EXPECT_EQ(matchedIndexes(selector, document, elements), c.matched);
  }
}

TEST(CssSelectorTest, UnsupportedOrMalformed) {
  for (const char* text : {"", "p::before", "a:hovered", "p:nth-child(x)", "p >",
                           "*:nth-of-type(2)", "p:nth-child(2n+)", "p:nth-child(1234567n)", "> p", "p..x",
                           "[", "[a=]", "p:not(.x)", "foo|p", "ns|*", "p $ q", "#", "p.", "[*|lang=a b]x", "*:first-of-type",
                           "[a^=\"x'y\\\"z\"]"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(compileSelector(text).isNull());
  }
}

TEST(CssSelectorTest, AnswersAsAnXPathExpression) {
  Value selector = compileSelector("div > p.lead");
  Value expression;
  xpath::XPathExpression::fromValue(&expression, selector);
  ASSERT_FALSE(expression.isNull());
  EXPECT_EQ(expression, Selector::fromValue(selector)->path);
  // The selector index understands the simple shapes.
  xpath::SelectorKey key;
  Value simple = compileSelector("div p");
  EXPECT_TRUE(xpath::analyzeSelectorPath(Selector::fromValue(simple)->path, &key));
}

TEST(CssSelectorTest, TargetExpressions) {
  xpath::testing::Document document =
      xpath::testing::parseXML("<r><a id='x'/><b><a/></b></r>");
  auto count = [&](const char* text) {
    Value expression = targetExpressionParser()->parse(nullptr, uft::String::fromCString(text));
    if (expression.isNull()) return -1;
    xpath::Context context(document.root, 1, nullptr);
    return static_cast<int>(xpath::testing::nodesOf(expression, document.root, &context).size());
  };
  EXPECT_EQ(count("css(a)"), 2);
  EXPECT_EQ(count("css(b > a)"), 1);
  EXPECT_EQ(count("xpath(//a[@id='x'])"), 1);
  EXPECT_EQ(count("/r/b"), 1);
  EXPECT_EQ(count("a"), -1);
  EXPECT_EQ(count("css(::x)"), -1);
}

}  // namespace
}  // namespace css

namespace css {
namespace {

// Namespace prefixes that a sheet declares reach element and attribute
// names; "*|" takes a name in any namespace or none, "|" in none, and
// "ns|*" any element of a declared namespace.
TEST(CssSelectorTest, DeclaredNamespaces) {
  xpath::testing::Document document = xpath::testing::parseXML(
      "<r xmlns='urn:a' xmlns:e='urn:e'><p e:type='note x'/><p type='note'/><e:p/></r>");
  const char sheet[] =
      "@namespace url(urn:a); @namespace ev url(urn:e);"
      "p[ev|type~=note] {a: 1} [|type=note] {a: 2} ev|p {a: 3} p {a: 4} [*|type] {a: 5}"
      "*|p {a: 6} *|* {a: 7} r > *|p[ev|type] {a: 8} ev|* {a: 9} |* {a: 10} [*|type~=x] {a: 11}"
      "[*|type|=note] {a: 12} [*|type^=no] {a: 13} [*|type='note'] {a: 14} un|* {a: 15}";
  Value parsed = parseStyleSheet(sheet, sheet + sizeof sheet - 1, defaultPropertyTable());
  const StyleSheet* rules = StyleSheet::fromValue(parsed);
  ASSERT_EQ(uft::Vector::length(rules->rules), 14u);
  std::vector<size_t> counts;
  for (uint32_t i = 0; i < uft::Vector::length(rules->rules); ++i) {
    const StyleRule* rule = StyleRule::fromValue(*uft::Vector::at(rules->rules, i));
    const Selector* selector = Selector::fromValue(*uft::Vector::at(rule->selectors, 0));
    xpath::Context context(document.root, 1, nullptr);
    counts.push_back(xpath::testing::nodesOf(selector->path, document.root, &context).size());
  }
  EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 1, 2, 2, 3, 4, 1, 1, 0, 1, 1, 2, 1}));
}

}  // namespace
}  // namespace css
