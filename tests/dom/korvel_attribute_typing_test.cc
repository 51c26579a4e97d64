#include "dom/korvel_attribute_typing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/attr_config.h"
#include "dom/dom.h"
#include "dom/korvel_links.h"
#include "dom/korvel_parse_context.h"
#include "dom/mutation_listener.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/url.h"
#include "korvel_edit_test_util.h"

namespace mdom {
namespace {

// "name=value" of each attribute, in enumeration order.
std::vector<std::string> attributesOf(const Node& element) {
  std::vector<std::string> out;
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  Traversal* t = element.traversal();
  for (intptr_t p = t->nextAttribute(element, -1, 0, &name, &value); p != 0;
       p = t->nextAttribute(element, -1, p, &name, &value)) {
    const AttrConfig* config = AttrConfig::fromValue(*name);
    out.push_back(textOf(uft::QName::qualifiedName(config ? config->name : *name)) + "=" +
                  (value->isNull() ? "<null>" : textOf(value->toString())));
  }
  return out;
}

using Names = std::vector<std::string>;

TEST(KorvelAttributesTest, AddsAndRemovesRecordsKeepingTheirOrder) {
  Parsed parsed = parseXML("<r><a x='1' y='2' z='3'/><b k='0'/></r>");
  Node a = childAt(parsed.root, {0, 0});
  Traversal* t = a.traversal();
  // a's run is followed by b's: additions go to the overflow chain.
  t->setAttribute(a, str("p"), str("4"));
  t->setAttribute(a, str("q"), str("5"));
  EXPECT_EQ(attributesOf(a), (Names{"q=5", "p=4", "x=1", "y=2", "z=3"}));
  t->setAttribute(a, str("y"), uft::Value());  // the middle of the run
  EXPECT_EQ(attributesOf(a), (Names{"q=5", "p=4", "x=1", "z=3"}));
  t->setAttribute(a, str("p"), uft::Value());  // inside the chain
  t->setAttribute(a, str("q"), uft::Value());  // the head of the chain
  t->setAttribute(a, str("x"), uft::Value());  // the head of the run
  EXPECT_EQ(attributesOf(a), (Names{"z=3"}));
  // The free table record behind the run is taken again.
  t->setAttribute(a, str("w"), str("6"));
  EXPECT_EQ(attributesOf(a), (Names{"z=3", "w=6"}));
  t->setAttribute(a, str("n"), uft::Value());  // an absent name with null
  EXPECT_EQ(attributesOf(a), (Names{"n=<null>", "z=3", "w=6"}));
  Node b = childAt(parsed.root, {0, 1});
  EXPECT_EQ(attributesOf(b), (Names{"k=0"}));
}

// Removing the first attribute of a run frees its record: toggling an
// attribute on and off does not grow the table, and the run before it grows
// into the freed record.
TEST(KorvelAttributesTest, RemovingTheHeadOfARunFreesItsRecord) {
  Parsed parsed = parseXML("<r><a x='1'/><b k='0' m='1'/><c j='2'/></r>");
  Node a = childAt(parsed.root, {0, 0});
  Node b = childAt(parsed.root, {0, 1});
  Traversal* t = a.traversal();
  KorvelStore& store = korvelOf(a)->store();
  const int32_t tableSize = store.attributes.size();
  const int32_t freed = store.record(indexOf(b)).dataRef;
  t->setAttribute(b, str("k"), uft::Value());
  EXPECT_EQ(store.attributeOwner(freed), -1);
  t->setAttribute(a, str("w"), str("6"));
  EXPECT_EQ(store.attributeOwner(freed), indexOf(a));
  EXPECT_EQ(attributesOf(a), (Names{"x=1", "w=6"}));
  EXPECT_EQ(attributesOf(b), (Names{"m=1"}));
  EXPECT_EQ(store.attributes.size(), tableSize);
}

// The attribute table is kept in segments: a run that crosses from one to
// the next reads, shrinks and grows like any other.
TEST(KorvelAttributesTest, RunsAcrossTableSegmentsKeepTheirOrder) {
  const int count = KorvelSegmentTable<KorvelAttribute>::kSegmentSize + 100;
  std::string xml = "<r><a";
  Names expected;
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    xml += " a" + n + "='" + n + "'";
    expected.push_back("a" + n + "=" + n);
  }
  xml += "/><b k='0'/></r>";
  Parsed parsed = parseXML(xml);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  Node a = childAt(parsed.root, {0, 0});
  Node b = childAt(parsed.root, {0, 1});
  EXPECT_EQ(attributesOf(a), expected);
  Traversal* t = a.traversal();
  // The rest of the run moves down across the segment edge.
  t->setAttribute(a, str("a10"), uft::Value());
  expected.erase(expected.begin() + 10);
  EXPECT_EQ(attributesOf(a), expected);
  // The record freed at the end of the run (b's run follows) is taken again.
  t->setAttribute(a, str("w"), str("6"));
  expected.push_back("w=6");
  EXPECT_EQ(attributesOf(a), expected);
  EXPECT_EQ(attributesOf(b), (Names{"k=0"}));
  KorvelStore& store = korvelOf(a)->store();
  EXPECT_EQ(store.attributeOwner(store.attributes.size()), -1);
  EXPECT_EQ(store.attributeOwner(store.attributes.size() - 1), indexOf(b));
}

// The run that ends the table grows in place, one record per attribute
// (without walking the run: many attributes parse in linear time), until a
// record of another element is appended behind it.
TEST(KorvelAttributesTest, TheRunEndingTheTableGrowsUntilAnotherFollows) {
  Parsed parsed = parseXML("<r><a x='1'/><b k='0'/></r>");
  Node a = childAt(parsed.root, {0, 0});
  Node b = childAt(parsed.root, {0, 1});
  Traversal* t = b.traversal();
  KorvelStore& store = korvelOf(b)->store();
  t->setAttribute(b, str("p"), str("1"));
  t->setAttribute(b, str("q"), str("2"));
  t->setAttribute(a, str("y"), str("2"));  // behind a's run is b's: the chain
  t->setAttribute(b, str("p"), uft::Value());  // frees the table's last record
  t->setAttribute(b, str("s"), str("3"));      // and takes it again
  t->setAttribute(b, str("u"), str("4"));
  EXPECT_EQ(store.overflow.size(), 1u);
  Node c(0, t);
  uft::Value cName = str("c");
  t->createNode(c, kElementNode, &cName);
  ASSERT_FALSE(c.isNull());
  t->setAttribute(c, str("m"), str("5"));  // appended behind b's run
  t->setAttribute(b, str("w"), str("6"));  // so b's next goes to the chain
  EXPECT_EQ(attributesOf(b), (Names{"w=6", "k=0", "q=2", "s=3", "u=4"}));
  EXPECT_EQ(attributesOf(a), (Names{"y=2", "x=1"}));
  EXPECT_EQ(attributesOf(c), (Names{"m=5"}));
  EXPECT_EQ(storeProblems(store), "");
}

TEST(KorvelAttributesTest, NamespaceDeclarationsAreCounted) {
  Parsed parsed = parseXML("<r/>");
  Node r = childAt(parsed.root, {0});
  KorvelStore& store = korvelOf(r)->store();
  uft::Value declaration = uft::QName::create(uft::predefinedAtom(uft::atoms::kNsXmlns),
                                              uft::predefinedAtom(uft::atoms::k_xmlns),
                                              atomOf("p"));
  r.traversal()->setAttribute(r, declaration, str("urn:p"));
  EXPECT_EQ(store.record(indexOf(r)).dataLength, 1);
  uft::Value uri;
  r.traversal()->lookupNamespaceURI(&uri, r, atomOf("p"));
  EXPECT_EQ(textOf(uri), "urn:p");
  r.traversal()->setAttribute(r, declaration, uft::Value());
  EXPECT_EQ(store.record(indexOf(r)).dataLength, -1);
}

class AttributeListener : public MutationListener {
 public:
  bool wantsAttributeChange(const Node&, const uft::Value&) override { return true; }
  void attributeChanged(const Node&, const uft::Value& name, const uft::Value& newValue,
                        const uft::Value& oldValue) override {
    seen.push_back(textOf(name.toString()) + ":" + textOf(oldValue.toString()) + "->" +
                   textOf(newValue.toString()));
  }
  std::vector<std::string> seen;
};

TEST(KorvelAttributesTest, ChangesAreMarkedAndKeepTheFirstOldValue) {
  Parsed parsed = parseXML("<r a='1'/>");
  Node r = childAt(parsed.root, {0});
  Traversal* t = r.traversal();
  parsed.dom->clearChanges();
  AttributeListener listener;
  parsed.dom->setListener(&listener, kListenAttributeChanged);
  t->setAttribute(r, str("a"), str("2"));
  t->setAttribute(r, str("a"), str("3"));
  EXPECT_EQ(t->changeFlags(r), 9);
  EXPECT_EQ(listener.seen, (Names{"a:1->2", "a:2->3"}));
  uft::Value name, old;
  intptr_t position = t->nextChangedAttribute(r, 0, &name, &old);
  ASSERT_NE(position, 0);
  EXPECT_EQ(textOf(name), "a");
  EXPECT_EQ(textOf(old), "1");
  EXPECT_EQ(t->nextChangedAttribute(r, position, &name, &old), 0);
  parsed.dom->clearChanges();
  EXPECT_EQ(t->nextChangedAttribute(r, 0, &name, &old), 0);
  parsed.dom->setListener(&listener, 0);
}

TEST(KorvelAttributesTest, TypedAttributesHoldTheirParsedValues) {
  Parsed parsed = parseXML("<r/>");
  Node r = childAt(parsed.root, {0});
  Traversal* t = r.traversal();
  AttributeListener listener;
  parsed.dom->setListener(&listener, kListenAttributeChanged);
  // The XML namespace's attributes are typed by the built-in configurations.
  uft::Value lang = uft::QName::create(uft::predefinedAtom(uft::atoms::kNsXml),
                                       uft::predefinedAtom(uft::atoms::k_xml), atomOf("lang"));
  t->setAttribute(r, lang, str("en"));
  uft::Value value;
  t->getAttribute(&value, r, AttrConfig::xmlLang());
  EXPECT_EQ(value, atomOf("en"));
  t->setAttribute(r, AttrConfig::plainId(), str("main"));
  t->setAttribute(r, AttrConfig::plainId(), str("main"));  // the same id: no change
  t->setAttribute(r, AttrConfig::plainId(), str("not a name"));  // refused: kept
  t->getAttribute(&value, r, str("id"));
  ASSERT_NE(KRIdAttrValue::fromValue(value), nullptr);
  EXPECT_EQ(textOf(value.toString()), "main");
  EXPECT_EQ(listener.seen, Names{});
  t->setAttribute(r, AttrConfig::plainId(), str("other"));
  EXPECT_EQ(listener.seen, (Names{"id:main->other"}));
  parsed.dom->setListener(&listener, 0);
}

TEST(KorvelAttributesTest, ClassesRetypeTheAttributesTheyConfigure) {
  Parsed parsed = parseXML("<r><p id='x' n='1'/><q/></r>");
  Node p = childAt(parsed.root, {0, 0}), q = childAt(parsed.root, {0, 1});
  uft::Value configs = uft::Dict::create(1);
  *uft::Dict::lookup(configs, atomOf("id"), uft::kLookupFindOrInsert) = AttrConfig::plainId();
  ElementClassEntry entry{5 * 256 + 1, uft::QName::create(atomOf(""), atomOf(""), atomOf("p")),
                         configs, uft::Value()};
  parsed.dom->registerElementClasses(Node(), &entry, 1);
  EXPECT_EQ(p.traversal()->nodeType(p), 5 * 256 + 1);
  uft::Value id;
  p.traversal()->getAttribute(&id, p, str("id"));
  ASSERT_NE(KRIdAttrValue::fromValue(id), nullptr);
  EXPECT_EQ(KRIdAttrValue::fromValue(id)->owner, indexOf(p));
  EXPECT_EQ(attributesOf(p), (Names{"id=x", "n=1"}));
  // The id is registered: a link finds its element.
  uft::Value config = AttrConfig::make(str("ref"), uft::URL::valueParser(), kAttrConfigIdLink, 3,
                                       uft::Value(), 1);
  q.traversal()->setAttribute(q, config, str("#x"));
  uft::Value link;
  q.traversal()->getAttribute(&link, q, config);
  EXPECT_EQ(KRLinkAttrValue::fromValue(link)->targetNode, indexOf(p));
}

// The xml: attributes are configured everywhere; other names only by the
// element's class.
TEST(KorvelAttributesTest, ConfigurationsComeFromTheXmlTableOrTheClass) {
  Parsed parsed = parseXML("<r><a/></r>");
  Node a = childAt(parsed.root, {0, 0});
  KorvelAttributeTyping& typing = korvelOf(a)->attributeTyping();
  EXPECT_EQ(typing.classOf(indexOf(a)), nullptr);
  uft::Value xmlLang = uft::QName::create(uft::predefinedAtom(uft::atoms::kNsXml),
                                          uft::predefinedAtom(uft::atoms::k_xml), atomOf("lang"));
  EXPECT_EQ(typing.configFor(indexOf(a), xmlLang), AttrConfig::xmlLang());
  EXPECT_TRUE(typing.configFor(indexOf(a), str("lang")).isNull());
  EXPECT_TRUE(typing.configFor(indexOf(a), uft::Value()).isNull());
}

// A typed attribute holding an XPath expression resolves its prefixes where
// it stands: on its element and on its ancestors, when set and when parsed.
TEST(KorvelAttributesTest, ExpressionPrefixesResolveAtTheirElement) {
  static const uft::Value kSelect =
      AttrConfig::make(str("select"), xpath::expressionParser(), 0, 1, uft::Value(), 0);
  Parsed parsed = parseXML(
      "<r xmlns:a='urn:a' xml:lang='en' lang='de'><a:x/><q xmlns:b='urn:b'><b:y/><y/></q><b:y xmlns:b='urn:other'/></r>");
  Node q = childAt(parsed.root, {0, 1});
  Traversal* t = q.traversal();
  const struct {
    const char* expression;
    const char* count;
  } kCases[] = {
      {"count(//a:x)", "1"},  // bound on the ancestor
      {"count(//b:y)", "1"},  // bound on the element: urn:b, not urn:other
      {"count(//c:y)", "0"},  // bound nowhere: matches nothing
      {"string(/r/@xml:lang)", "en"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expression);
    t->setAttribute(q, kSelect, str(c.expression));
    uft::Value expression;
    t->getAttribute(&expression, q, kSelect);
    ASSERT_FALSE(expression.isNull());
    xpath::Context context(parsed.root, 1, nullptr);
    uft::Value out;
    t->convertValue(&out, expression, parsed.root, &context,
                    uft::predefinedAtom(uft::atoms::k_string));
    EXPECT_EQ(textOf(out), c.count);
  }
  // The parse context tells the parser the element's type word and the
  // document's host context word; the placeholder stands for "foo".
  Node y = childAt(q, {0});
  KorvelParseContext context(7, &y, 0x501);
  EXPECT_EQ(context.hostContext(), 7u);
  EXPECT_EQ(context.elementType(), 0x501);
  EXPECT_EQ(context.contextFlags(), 0);
  EXPECT_EQ(textOf(context.resolvePrefix(atomOf("b"))), "urn:b");
  EXPECT_EQ(textOf(context.resolvePrefix(atomOf("a"))), "urn:a");
  EXPECT_EQ(textOf(context.resolvePrefix(atomOf("c"))), "");
  EXPECT_EQ(textOf(context.resolvePrefix(atomOf("foo"))),
            KorvelParseContext::kFooPlaceholderNamespace);
}

// A parser that tells what it saw: the namespace the prefix "p" resolves
// to, and how many values it has parsed.
class CountingParser final : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext* context, const uft::Value&) const override {
    ++calls;
    std::string seen = textOf(context->resolvePrefix(atomOf("p"))) + "#" + std::to_string(calls);
    return str(seen.c_str());
  }
  const char* firstChars() const override { return nullptr; }
  mutable int calls = 0;
};

// The rules of a style sheet are elements made apart from any tree and
// given the sheet's values, in each document that attaches it: a value is
// parsed there once for every document, with the same parser, while an
// element whose context can bind a prefix, or a value that can change,
// is parsed each time.
TEST(KorvelAttributesTest, ValuesAtElementsStandingAloneAreParsedOnce) {
  CountingParser counting, other;
  const uft::Value config = AttrConfig::make(str("v"), &counting, 0, 1, uft::Value(), 0);
  const uft::Value otherConfig = AttrConfig::make(str("v"), &other, 0, 1, uft::Value(), 0);
  const uft::Value value = uft::String::fromCString("1em");
  const uft::Value name = uft::QName::create(atomOf(""), atomOf(""), atomOf("rule"));
  Parsed first = parseXML("<r xmlns:p='urn:tree'/>");
  Parsed second = parseXML("<r/>");
  auto standingAlone = [&](const Parsed& parsed) {
    Node made(0, parsed.root.traversal());
    (void)made.traversal()->createNode(made, kElementNode, &name);
    return made;
  };
  auto typed = [](const Node& element, const uft::Value& with, const uft::Value& set) {
    element.traversal()->setAttribute(element, with, set);
    uft::Value stored;
    element.traversal()->getAttribute(&stored, element, with);
    return textOf(stored);
  };
  Node alone = standingAlone(first);
  EXPECT_EQ(typed(alone, config, value), "#1");
  EXPECT_EQ(typed(standingAlone(second), config, value), "#1");
  EXPECT_EQ(typed(standingAlone(second), otherConfig, value), "#1");
  EXPECT_EQ(counting.calls, 1);
  // Its own declaration binds the prefix; so does the tree it is in.
  Node declaring = standingAlone(second);
  declaring.traversal()->setAttribute(
      declaring,
      uft::QName::create(uft::predefinedAtom(uft::atoms::kNsXmlns), uft::predefinedAtom(uft::atoms::k_xmlns),
                         atomOf("p")),
      str("urn:own"));
  EXPECT_EQ(typed(declaring, config, value), "urn:own#2");
  first.root.traversal()->insertChild(childAt(first.root, {0}), alone, nullptr);
  EXPECT_EQ(typed(alone, config, value), "urn:tree#3");
  uft::Value declarations = uft::Dict::create(1);
  EXPECT_EQ(typed(standingAlone(second), config, declarations), "#4");
  EXPECT_EQ(typed(standingAlone(second), config, declarations), "#5");
}

}  // namespace
}  // namespace mdom
