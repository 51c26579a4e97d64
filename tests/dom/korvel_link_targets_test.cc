#include "dom/korvel_links.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dom/attr_config.h"
#include "dom/xpath/expression_builders.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/url.h"
#include "foundation/value_parsers.h"
#include "korvel_edit_test_util.h"

namespace mdom {
namespace {

// Selector values: "e@a=v" and "e@a~v" make the style sheets' simple paths
// (element e whose attribute a equals v, or has the word v), which the
// selector index answers; any other text is an XPath path, evaluated.
class SelectorParser : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext* context, const uft::Value& text) const override {
    std::string source = textOf(text.toString());
    size_t at = source.find('@');
    size_t op = source.find_first_of("=~", at);
    if (at == std::string::npos || op == std::string::npos)
      return xpath::expressionParser()->parse(context, text);
    uft::Value step, condition, filtered, path;
    uft::Value element =
        uft::QName::create(atomOf(""), atomOf(""), atomOf(source.substr(0, at).c_str()));
    xpath::makeDescendantOrSelfStep(&step, element);
    uft::Value attribute = atomOf(source.substr(at + 1, op - at - 1).c_str());
    uft::Value value = str(source.substr(op + 1).c_str());
    if (source[op] == '=') {
      xpath::makeAttributeEqualsStep(&condition, attribute, value);
    } else {
      xpath::makeAttributeWordStep(&condition, attribute, value);
    }
    xpath::addCondition(&filtered, step, condition);
    xpath::anchorAtRoot(&path, filtered);
    return path;
  }
  const char* firstChars() const override { return nullptr; }
};

uft::Value selectorConfig() {
  static SelectorParser parser;
  static const uft::Value kConfig =
      AttrConfig::make(str("sel"), &parser, kAttrConfigLink, 1 | 2, uft::Value(), 2);
  return kConfig;
}

// Elements p and q type id, ref and sel while the document is parsed.
// p2's and q2's selectors are filed in the selector index, q1's is evaluated.
struct LinkTargetsFixture : ::testing::Test {
  static ElementClassEntry classOf(int code, const char* name) {
    uft::Value configs = uft::Dict::create(3);
    *uft::Dict::lookup(configs, atomOf("id"), uft::kLookupFindOrInsert) = AttrConfig::plainId();
    *uft::Dict::lookup(configs, atomOf("ref"), uft::kLookupFindOrInsert) = idLinkConfig();
    *uft::Dict::lookup(configs, atomOf("sel"), uft::kLookupFindOrInsert) = selectorConfig();
    return {code * 256 + 1, uft::QName::create(atomOf(""), atomOf(""), atomOf(name)), configs,
            uft::Value()};
  }
  const ElementClassEntry classes[2] = {classOf(5, "p"), classOf(6, "q")};
  Parsed parsed = parseXML(
      "<r xml:lang='en'><p id='a' ref='#b' class='v w'/><p id='b' sel='q@n=x'/>"
      "<q xml:id='c' n='x' sel='../p'/><q n='y' sel='p@class~w'/></r>",
      0, 0, nullptr, nullptr, classes, 2);
  Node r = childAt(parsed.root, {0});
  Node p1 = childAt(r, {0}), p2 = childAt(r, {1}), q1 = childAt(r, {2}), q2 = childAt(r, {3});
  Traversal* t = r.traversal();
  KorvelStore& store = korvelOf(r)->store();

  // (owner index, configuration name) of each link target, in order.
  std::vector<std::pair<int32_t, std::string>> targets(const Node& node, int mask) {
    std::vector<std::pair<int32_t, std::string>> out;
    Node target;
    const uft::Value* config = nullptr;
    for (intptr_t state = t->nextLinkTarget(node, mask, 0, &target, &config); state != 0;
         state = t->nextLinkTarget(node, mask, state, &target, &config)) {
      out.emplace_back(indexOf(target), textOf(AttrConfig::fromValue(*config)->name));
    }
    return out;
  }
  Node attributeNode(const Node& element, const char* name) {
    return Node(korvelAttributeHandle(store.findAttribute(indexOf(element), str(name))), t);
  }
};

TEST_F(LinkTargetsFixture, ParsedAttributesAreTypedAndKeepTheirNames) {
  ASSERT_TRUE(parsed.ok) << parsed.error;
  uft::Value value;
  t->getAttribute(&value, p2, str("id"));
  ASSERT_NE(KRIdAttrValue::fromValue(value), nullptr);
  EXPECT_EQ(KRIdAttrValue::fromValue(value)->owner, indexOf(p2));
  t->getAttribute(&value, q1, AttrConfig::xmlId());
  ASSERT_NE(KRIdAttrValue::fromValue(value), nullptr);
  t->getAttribute(&value, r, AttrConfig::xmlLang());
  EXPECT_EQ(value, atomOf("en"));
  // Typed records answer their configuration's name; plain ones their own.
  struct Case {
    Node element;
    const char* name;
  } const kCases[] = {{r, "xml:lang"}, {p1, "id"}, {p2, "sel"}, {q1, "xml:id"}, {q1, "n"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    uft::Value name;
    t->nodeName(&name, attributeNode(c.element, c.name));
    EXPECT_EQ(textOf(uft::QName::qualifiedName(name)), c.name);
  }
  // The parsed ids are in the id index: a link made later finds its element.
  t->setAttribute(q2, idLinkConfig(), str("#c"));
  t->getAttribute(&value, q2, idLinkConfig());
  ASSERT_NE(KRLinkAttrValue::fromValue(value), nullptr);
  EXPECT_EQ(KRLinkAttrValue::fromValue(value)->targetNode, indexOf(q1));
  EXPECT_EQ(dumpTree(parsed.root),
            "E {}r\n"
            "  A {http://www.w3.org/XML/1998/namespace}lang=\"en\"\n"
            "  E {}p\n"
            "    A {}class=\"v w\"\n"
            "    A {}id=\"a\"\n"
            "    A {}ref=\"#b\"\n"
            "  E {}p\n"
            "    A {}id=\"b\"\n"
            "    A {}sel=\"absolute::/descendant-or-self::q[(attribute::n equal x)]\"\n"
            "  E {}q\n"
            "    A {http://www.w3.org/XML/1998/namespace}id=\"c\"\n"
            "    A {}n=\"x\"\n"
            "    A {}sel=\"parent::node()/child::p\"\n"
            "  E {}q\n"
            "    A {}n=\"y\"\n"
            "    A {}ref=\"#c\"\n"
            "    A {}sel=\"absolute::/descendant-or-self::p[match-whole-word( attribute::class, "
            "w)]\"\n");
}

TEST_F(LinkTargetsFixture, AnElementWhoseTypedAttributesAreAllDroppedHasNone) {
  Parsed other = parseXML("<r><p id='not a name'/><q n='1'/></r>", 0, 0, nullptr, nullptr,
                          classes, 2);
  ASSERT_TRUE(other.ok) << other.error;
  Node p = childAt(other.root, {0, 0});
  p.traversal()->setAttribute(p, str("k"), str("v"));
  EXPECT_EQ(dumpTree(other.root), "E {}r\n  E {}p\n    A {}k=\"v\"\n  E {}q\n    A {}n=\"1\"\n");
}

// A typed value that does not parse (an expression nested past the
// parser's limits, a syntax error, an id that is no name) is not stored:
// the document's error list says which attribute was refused, and nothing
// is printed.
TEST_F(LinkTargetsFixture, RefusedTypedValuesAreListedAsDocumentErrors) {
  std::string deep = std::string(300, '(') + "a" + std::string(300, ')');
  std::string nested;
  for (int i = 0; i < 250; ++i) nested += "f(";
  nested += std::string(250, ')');
  std::string xml = "<r><p id='not a name' sel='" + deep + "'/><q sel='a[' n='1'/></r>";
  ::testing::internal::CaptureStdout();
  Parsed other = parseXML(xml, 0, 0, nullptr, nullptr, classes, 2);
  Node q = childAt(other.root, {0, 1});
  q.traversal()->setAttribute(q, str("sel"), str(nested.c_str()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(other.ok) << other.error;
  EXPECT_EQ(dumpTree(other.root), "E {}r\n  E {}p\n  E {}q\n    A {}n=\"1\"\n");
  EXPECT_EQ(korvelOf(q)->errors(),
            (std::vector<std::string>{"E_XML_ATTRIBUTE_VALUE_REFUSED p id",
                                      "E_XML_ATTRIBUTE_VALUE_REFUSED p sel",
                                      "E_XML_ATTRIBUTE_VALUE_REFUSED q sel",
                                      "E_XML_ATTRIBUTE_VALUE_REFUSED q sel"}));
}

TEST_F(LinkTargetsFixture, EnumeratesTheNodesWhoseLinksReferToANode) {
  ASSERT_TRUE(parsed.ok) << parsed.error;
  using Targets = std::vector<std::pair<int32_t, std::string>>;
  // p2 is named by p1's id link and selected by q1's evaluated selector.
  EXPECT_EQ(targets(p2, kAttrConfigIdLink | kAttrConfigLink),
            (Targets{{indexOf(q1), "sel"}, {indexOf(p1), "ref"}}));
  EXPECT_EQ(targets(p2, kAttrConfigIdLink), (Targets{{indexOf(p1), "ref"}}));
  // p1 is selected by q1 and, through a word of its class, by q2's indexed
  // selector.
  EXPECT_EQ(targets(p1, kAttrConfigLink), (Targets{{indexOf(q1), "sel"}, {indexOf(q2), "sel"}}));
  // Indexed selectors leave no back-link list; q2's attribute does not match.
  EXPECT_EQ(store.findAttribute(indexOf(q1), uft::Value::fromInt(1)), -1);
  EXPECT_EQ(targets(q1, kAttrConfigLink), (Targets{{indexOf(p2), "sel"}}));
  EXPECT_EQ(targets(q1, kAttrConfigIdLink), Targets{});
  EXPECT_EQ(targets(q2, -1), Targets{});
  // Only elements take part.
  Node target;
  EXPECT_EQ(t->nextLinkTarget(attributeNode(p2, "id"), -1, 0, &target, nullptr), 0);
}

TEST_F(LinkTargetsFixture, EnumerationsEndedEarlyOrInterleavedReleaseTheirState) {
  ASSERT_TRUE(parsed.ok) << parsed.error;
  Node target;
  const uft::Value* config = nullptr;
  int mask = kAttrConfigIdLink | kAttrConfigLink;
  intptr_t first = t->nextLinkTarget(p2, mask, 0, &target, &config);
  ASSERT_NE(first, 0);
  EXPECT_TRUE(target.sameNode(q1));
  EXPECT_EQ(*config, selectorConfig());
  // A second enumeration while the first is open gets its own state.
  intptr_t second = t->nextLinkTarget(q1, mask, 0, &target, &config);
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_TRUE(target.sameNode(p2));
  t->endLinkTargets(p2, mask, first);
  t->endLinkTargets(q1, mask, second);
  t->endLinkTargets(q1, mask, 0);
  // Started again, the enumeration begins afresh.
  EXPECT_EQ(targets(p2, mask).size(), 2u);
}

}  // namespace
}  // namespace mdom
