// The evaluation context, node-set iteration through step iterators, and
// the value protocol's defaults.

#include "dom/xpath/context.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dom/value_coercion.h"
#include "dom/xpath/step.h"
#include "dom/xpath/step_context.h"
#include "foundation/qname.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using Nodes = std::vector<std::string>;
namespace atoms = uft::atoms;

const char kDocument[] =
    "<r><a><b>1</b><b>2</b></a><a><b>3</b><b>4</b></a><c> 12 </c><d>12px</d></r>";

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_document = testing::parseXML(kDocument);
    m_element = testing::elementAt(m_document.root, {0});
  }

  testing::Document m_document;
  mdom::Node m_element;  // r
};

TEST_F(ContextTest, PathsYieldInOrderEndOnceAndRestart) {
  Context context(m_element, 1, nullptr);
  uft::Value path = testing::compile("a/b");
  EXPECT_EQ(testing::nodesOf(path, m_element, &context), (Nodes{"b", "b", "b", "b"}));
  // The iteration ended once; the next one starts over.
  EXPECT_EQ(testing::nodesOf(path, m_element, &context), (Nodes{"b", "b", "b", "b"}));
  // Nothing is deduplicated: the parent comes once per input node.
  EXPECT_EQ(testing::nodesOf("a/..", m_element), (Nodes{"r", "r"}));
}

TEST_F(ContextTest, Filters) {
  EXPECT_EQ(testing::nodesOf("x[1]", m_element), Nodes{});
  EXPECT_EQ(testing::nodesOf("a[false()]", m_element), Nodes{});
  // last() reads the rest of the input sequence ahead; the read-ahead nodes
  // are delivered next, each with its own position.
  EXPECT_EQ(testing::nodesOf("a/b[last()]", m_element), (Nodes{"b", "b"}));
  EXPECT_EQ(testing::nodesOf("a/b[position() = last() - 1]", m_element), (Nodes{"b", "b"}));
  EXPECT_EQ(testing::valueOf("string(a/b[last()])", m_element), "2");
  EXPECT_EQ(testing::valueOf("count(a/b[position() < last()])", m_element, atoms::k_number),
            "2");
  EXPECT_EQ(testing::valueOf("count(//b[. > 1])", m_element, atoms::k_number), "3");
}

TEST_F(ContextTest, FilterWithoutInputDeliversItsNodeOnce) {
  // A filter step applied to the context node itself.
  uft::Value filter = StepPayload::makeFilterStep(testing::compile("true()"));
  Context context(m_element, 1, nullptr);
  EXPECT_EQ(testing::nodesOf(filter, m_element, &context), Nodes{"r"});
  EXPECT_EQ(testing::nodesOf(filter, m_element, &context), Nodes{"r"});
  uft::Value rejecting = StepPayload::makeFilterStep(testing::compile("false()"));
  EXPECT_EQ(testing::nodesOf(rejecting, m_element, &context), Nodes{});
}

TEST_F(ContextTest, NodeSetConversions) {
  const struct {
    const char* expression;
    uft::AtomIndex type;
    const char* value;
  } kCases[] = {
      {"x", atoms::k_boolean, "false"},
      {"x", atoms::k_string, "<null>"},
      {"x", atoms::k_number, "<null>"},
      {"a", atoms::k_nodeset, "<null>"},
      {"a", atoms::k_string, "12"},  // the first node's string-value
      {"c", atoms::k_number, "12"},
      {"d", atoms::k_number, "<null>"},
      {"a/b", atoms::k_string, "1"},
      {"a[b = '3']", atoms::k_string, "34"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(testing::valueOf(c.expression, m_element, c.type), c.value);
  }
}

TEST_F(ContextTest, DynamicContextsAreKeyedByTheExpressionValue) {
  Context context(m_element, 1, nullptr);
  uft::Value one = testing::compile("1");
  uft::Value sameText = testing::compile("1 + 1");
  uft::Value otherText = testing::compile("1 + 1");
  DynamicContext* first = context.dynamicContext(sameText, true);
  EXPECT_EQ(context.dynamicContext(sameText, false), first);
  EXPECT_NE(context.dynamicContext(otherText, true), first);
  EXPECT_EQ(context.dynamicContext(one, false), nullptr);
  // Discarding a key without an entry changes nothing; with one, drops it.
  context.discard(one);
  context.discard(sameText);
  EXPECT_EQ(context.dynamicContext(sameText, false), nullptr);
  EXPECT_NE(context.dynamicContext(otherText, false), nullptr);
}

// Filters take their input nodes in batches: every input sequence (one per
// input node of the path before) keeps its positions and its size across
// batch ends, whatever the predicates ask and however far a caller iterates.
TEST(ContextFilterTest, PositionsAndSizesHoldAcrossInputBatches) {
  const int kCounts[] = {0, 1, 2, 3, 5, 15, 16, 17, 33, 1, 0, 2, 40};
  std::string xml = "<r>";
  for (size_t a = 0; a < std::size(kCounts); ++a) {
    xml += "<a>";
    for (int b = 1; b <= kCounts[a]; ++b) {
      xml += "<b>" + std::to_string(a) + "." + std::to_string(b) + "</b>";
    }
    xml += "</a>";
  }
  testing::Document document = testing::parseXML(xml + "</r>");
  mdom::Node r = testing::elementAt(document.root, {0});
  // Each b's text, in document order; the position and size of its
  // sequence under a, and under the whole document.
  struct B {
    std::string text;
    int position;
    int size;
    int documentPosition;
  };
  std::vector<B> all;
  for (size_t a = 0; a < std::size(kCounts); ++a) {
    for (int b = 1; b <= kCounts[a]; ++b) {
      all.push_back({std::to_string(a) + "." + std::to_string(b), b, kCounts[a],
                     static_cast<int>(all.size()) + 1});
    }
  }
  int total = static_cast<int>(all.size());
  struct Case {
    const char* path;
    bool (*keep)(int position, int size);
    bool wholeDocument;
  };
  const Case kCases[] = {
      {"a/b[position() = 1]", [](int p, int) { return p == 1; }, false},
      {"a/b[position() = last()]", [](int p, int n) { return p == n; }, false},
      {"a/b[position() mod 2 = 0]", [](int p, int) { return p % 2 == 0; }, false},
      {"a/b[position() > 1 and position() < last()]",
       [](int p, int n) { return p > 1 && p < n; }, false},
      {"a/b[last() - position() = 2]", [](int p, int n) { return n - p == 2; }, false},
      {"a/b[position() = 16 or position() = 17]", [](int p, int) { return p == 16 || p == 17; },
       false},
      {"a/b[contains(., '.1') and true()]", nullptr, false},
      {"//b[position() > 30 and position() < last() - 3]", nullptr, true},
      {"//b[position() = last()]", nullptr, true},
  };
  auto textsOf = [&](const uft::Value& expression, Context* context, size_t limit) {
    std::vector<std::string> texts;
    mdom::Node cursor;
    while (texts.size() < limit && r.traversal()->nextValueNode(expression, context, &cursor)) {
      uft::Value text;
      mdom::nodeValue(&text, cursor, nullptr);
      texts.push_back(testing::textOf(text));
    }
    return texts;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> expected;
    for (const B& b : all) {
      bool keep;
      if (c.wholeDocument) {
        int p = b.documentPosition;
        keep = std::string(c.path) == "//b[position() = last()]" ? p == total
                                                                 : p > 30 && p < total - 3;
      } else if (c.keep == nullptr) {
        keep = b.text.find(".1") != std::string::npos;
      } else {
        keep = c.keep(b.position, b.size);
      }
      if (keep) expected.push_back(b.text);
    }
    uft::Value expression = testing::compile(c.path);
    Context context(r, 1, nullptr);
    EXPECT_EQ(textsOf(expression, &context, 1000), expected);
    // Again in the same context (it starts over), then a few nodes only and
    // the rest after them.
    EXPECT_EQ(textsOf(expression, &context, 1000), expected);
    Context partial(r, 1, nullptr);
    std::vector<std::string> first = textsOf(expression, &partial, 3);
    if (first.size() == 3) {  // stopped before the end: the rest follows
      std::vector<std::string> rest = textsOf(expression, &partial, 1000);
      first.insert(first.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(first, expected);
    std::string count = "count(" + std::string(c.path) + ")";
    EXPECT_EQ(testing::valueOf(count.c_str(), r, atoms::k_number), std::to_string(expected.size()));
  }
  // Two filters in a row: the second counts within what the first kept.
  std::vector<std::string> expected;
  for (size_t a = 0; a < std::size(kCounts); ++a) {
    int even = kCounts[a] / 2;
    if (even > 0) expected.push_back(std::to_string(a) + "." + std::to_string(2 * even));
  }
  EXPECT_EQ(textsOf(testing::compile("a/b[position() mod 2 = 0][position() = last()]"),
                    std::make_unique<Context>(r, 1, nullptr).get(), 1000),
            expected);
}

// Many keys mapped, then half of them taken in turns with new ones put:
// every mapped key is found (by look-up, take and discard) and no other.
TEST_F(ContextTest, MappedKeysAreFoundAfterPutsAndTakes) {
  Context context(m_element, 1, nullptr);
  std::vector<uft::Value> keys;
  for (int i = 0; i < 200; ++i) keys.push_back(testing::compile("1 + 1"));
  // Literal keys too: strings and numbers of either form.
  keys.push_back(testing::str("x"));
  keys.push_back(uft::Value::fromInt(7));
  std::vector<bool> mapped(keys.size(), false);
  auto check = [&] {
    for (size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(context.dynamicContext(keys[i], false) != nullptr, mapped[i]);
    }
  };
  for (size_t i = 0; i < keys.size(); i += 2) {
    context.putDynamicContext(keys[i], std::make_unique<DynamicContext>(keys[i], false));
    mapped[i] = true;
  }
  check();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i % 4 == 0) {
      EXPECT_NE(context.takeDynamicContext(keys[i]), nullptr);
      mapped[i] = false;
    } else if (i % 4 == 2) {
      context.discard(keys[i]);
      mapped[i] = false;
    } else {
      EXPECT_EQ(context.takeDynamicContext(keys[i]), nullptr);
      context.putDynamicContext(keys[i], std::make_unique<DynamicContext>(keys[i], false));
      mapped[i] = true;
    }
    if (i % 50 == 0) check();
  }
  check();
}

// Keys order by their raw words compared unsigned: a strict weak order even
// where the signed difference of two words would overflow.
TEST(ContextKeyOrderTest, WordsCompareUnsigned) {
  const uft::Value kKeys[] = {uft::Value::fromInt(uft::Value::kMinInt), uft::Value::fromInt(-1),
                              uft::Value::fromInt(0), uft::Value::fromInt(1),
                              uft::Value::fromInt(uft::Value::kMaxInt)};
  Context::ValueCompare less;
  for (const uft::Value& a : kKeys) {
    EXPECT_FALSE(less(a, a));
    for (const uft::Value& b : kKeys) {
      if (a == b) continue;
      EXPECT_NE(less(a, b), less(b, a));
      for (const uft::Value& c : kKeys) {
        if (less(a, b) && less(b, c)) {
          EXPECT_TRUE(less(a, c));
        }
      }
    }
  }
}

// The input's iterator made earlier (mapped in the context) is taken over
// by the iterator of the step it feeds, and deleted once.
TEST_F(ContextTest, AnInputIteratorMadeEarlierIsDeletedOnce) {
  uft::Value path = testing::compile("a/b");
  const uft::Value& input = StepPayload::fromValue(path)->input;
  Context context(m_element, 1, nullptr);
  mdom::Node cursor;
  ASSERT_TRUE(m_element.traversal()->nextValueNode(input, &context, &cursor));
  // The taken-over iterator goes on from the first a, where it stood.
  EXPECT_EQ(testing::nodesOf(path, m_element, &context), (Nodes{"b", "b"}));
}

TEST_F(ContextTest, DiscardingAStepDropsItsChain) {
  Context context(m_element, 1, nullptr);
  uft::Value path = testing::compile("a/b");
  mdom::Node cursor;
  ASSERT_TRUE(m_element.traversal()->nextValueNode(path, &context, &cursor));
  const StepPayload* step = StepPayload::fromValue(path);
  EXPECT_NE(context.dynamicContext(step->expression, false), nullptr);
  context.discard(path);
  EXPECT_EQ(context.dynamicContext(step->expression, false), nullptr);
  // A fresh iteration starts from the first node again.
  cursor = mdom::Node();
  ASSERT_TRUE(m_element.traversal()->nextValueNode(path, &context, &cursor));
  mdom::Node text = cursor;
  text.traversal()->moveToChild(text, 0, false);
  EXPECT_EQ(testing::describe(text), "'1'");
}

TEST_F(ContextTest, ScopesRestoreNodeAndCurrent) {
  Context context(m_element, 1, nullptr);
  mdom::Node child = testing::elementAt(m_element, {0});
  DynamicContext* top = context.setPositionAndSize(1, 1);
  {
    EvaluationScope scope(&context, nullptr, mdom::Node());
    EXPECT_EQ(context.current(), nullptr);
    EXPECT_TRUE(context.node().sameNode(m_element));
    scope.setNode(child);
    scope.setNode(m_document.root);
    EXPECT_TRUE(context.node().sameNode(m_document.root));
  }
  EXPECT_EQ(context.current(), top);
  EXPECT_TRUE(context.node().sameNode(m_element));
}

// A dynamic context destroyed while current and the focus, discarded or
// overwritten, stays neither: position() then answers no place.
TEST_F(ContextTest, ADestroyedContextStopsBeingCurrentAndTheFocus) {
  for (bool overwritten : {false, true}) {
    SCOPED_TRACE(overwritten);
    Context context(m_element, 1, nullptr);
    uft::Value key = testing::str("k");
    DynamicContext* stored = context.putDynamicContext(key, std::make_unique<DynamicContext>(key, false));
    FocusScope scope(&context, stored, mdom::Node());
    ASSERT_EQ(context.focus(), stored);
    if (overwritten) {
      context.putDynamicContext(key, std::make_unique<DynamicContext>(key, false));
    } else {
      context.discard(key);
    }
    EXPECT_EQ(context.current(), nullptr);
    EXPECT_EQ(context.focus(), nullptr);
    EXPECT_EQ(testing::valueOf(testing::compile("position()"), m_element, &context, atoms::k_number), "<null>");
  }
}

TEST_F(ContextTest, ValueProtocolDefaults) {
  EXPECT_EQ(valueKind(uft::predefinedAtom(atoms::k_true)), atoms::k_string);
  EXPECT_EQ(valueKind(uft::Value()), atoms::k_boolean);
  EXPECT_EQ(valueKind(uft::Value::fromInt(3)), atoms::k_number);
  uft::Value qname =
      uft::QName::create(testing::str("urn:x"), testing::str("x"), testing::str("y"));
  EXPECT_EQ(valueKind(qname), atoms::k_unknown);
  Context context(m_element, 1, nullptr);
  uft::Value out;
  convertValue(&out, testing::str(" 12 "), m_element, &context,
               uft::predefinedAtom(atoms::k_number));
  EXPECT_EQ(testing::textOf(out), "12");
  convertValue(&out, qname, m_element, &context, uft::predefinedAtom(atoms::k_string));
  EXPECT_TRUE(out.isNull());
  mdom::Node node = m_element;
  matchValue(&out, testing::str("a"), &context, &node);
  EXPECT_EQ(testing::textOf(out), "false");
  stableValue(&out, qname, uft::Value());
  EXPECT_EQ(out, qname);
}

// A node set whose match entry gives no answer is searched for the node.
TEST_F(ContextTest, MatchFallsBackToMembership) {
  // Absolute paths match when their root step reaches the context node.
  Context context(m_document.root, 1, nullptr);
  uft::Value path = testing::compile("/r/c | /r/d");
  uft::Value anyNode = testing::compile("id('z')");
  mdom::Node c = testing::elementAt(m_element, {2});
  uft::Value out;
  matchValue(&out, path, &context, &c);
  EXPECT_EQ(testing::textOf(out), "true");  // a union matches the nodes it holds
  mdom::Node a = testing::elementAt(m_element, {0});
  matchValue(&out, path, &context, &a);
  EXPECT_EQ(testing::textOf(out), "<null>");  // not a member: no answer
  mdom::Node d = testing::elementAt(m_element, {3});
  matchValue(&out, path, &context, &d);
  EXPECT_EQ(testing::textOf(out), "true");
  matchValue(&out, path, &context, &c);
  EXPECT_EQ(testing::textOf(out), "true");  // each match starts the union afresh
  matchValue(&out, testing::compile("/r/c"), &context, &c);
  EXPECT_EQ(testing::textOf(out), "true");
  matchValue(&out, testing::compile("/r/d"), &context, &c);
  EXPECT_EQ(testing::textOf(out), "false");
}

// A step whose expression is a path cannot tell from which input node it
// reaches a node (the path's match leaves the node where the path's last
// step started from): it matches the nodes it selects from the context node.
TEST_F(ContextTest, StepsOverPathsMatchWhatTheySelect) {
  const struct {
    const char* key;
    const char* input;
  } kSteps[] = {
      {"self::a", "/c"},   // nothing
      {"self::a", "/r/*"}, // both a
      {"a/b", "/r"},       // every b
      {"b[2]", "/r/a"},    // the second b of each a
      {"../b", "/r/a/b"},  // every b, from each b
  };
  std::vector<mdom::Node> candidates = {m_element};
  for (int a : {0, 1}) {
    candidates.push_back(testing::elementAt(m_element, {a}));
    for (int b : {0, 1}) candidates.push_back(testing::elementAt(m_element, {a, b}));
  }
  candidates.push_back(testing::elementAt(m_element, {2}));
  mdom::Node from = testing::elementAt(m_element, {0});
  for (const auto& s : kSteps) {
    uft::Value step = StepPayload::makeFilterStep(testing::compile(s.key));
    StepPayload::fromValue(step)->input = testing::compile(s.input);
    Context selecting(from, 1, nullptr);
    std::vector<mdom::Node> selected;
    mdom::Node cursor;
    while (selected.size() < 20 && mdom::Node::nextValueNode(&cursor, step, &selecting)) {
      selected.push_back(cursor);
    }
    Context context(from, 1, nullptr);
    for (size_t i = 0; i < candidates.size(); ++i) {
      SCOPED_TRACE(std::string(s.input) + " then " + s.key + ", node " + std::to_string(i));
      bool isSelected = std::any_of(selected.begin(), selected.end(), [&](const mdom::Node& n) {
        return n.sameNode(candidates[i]);
      });
      mdom::Node node = candidates[i];
      uft::Value out;
      matchValue(&out, step, &context, &node);
      EXPECT_EQ(testing::textOf(out), isSelected ? "true" : "false");
    }
  }
}

// A path whose nodes are wanted each once skips the siblings an earlier
// following-sibling walk passed only when no predicate on the step reads
// the place of a node, also through the head of a path inside it
// (id(position())): the places differ from one input node to the next.
TEST(DistinctPathTest, SiblingsAreSkippedOnlyUnderPlaceFreePredicates) {
  // Four p, then q whose ids name places among the siblings after a p.
  testing::Document document = testing::parseXML(
      "<r><p id='p1'/><p id='p2'/><p id='p3'/><p id='p4'/><q id='i2'/><q id='i4'/><q id='3'/><q id='4'/></r>");
  const struct {
    const char* path;
    std::set<std::string> ids;
  } kCases[] = {
      {"/r/p/following-sibling::*[id(position())/self::q]/@id",
       {"@id=p4", "@id=i2", "@id=i4", "@id=3", "@id=4"}},
      {"/r/p/following-sibling::*[id(last())/self::q]/@id", {"@id=i2", "@id=i4", "@id=3", "@id=4"}},
      {"/r/p/following-sibling::*[id(@id)/self::q]/@id", {"@id=i2", "@id=i4", "@id=3", "@id=4"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    uft::Value path = testing::compile(c.path);
    Context context(document.root, 1, nullptr);
    context.setDistinctPath(path);
    Nodes answered = testing::nodesOf(path, document.root, &context);
    EXPECT_EQ(std::set<std::string>(answered.begin(), answered.end()), c.ids);
  }
}

}  // namespace
}  // namespace xpath
