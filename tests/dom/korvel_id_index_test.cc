#include "dom/korvel_id_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dom/attr_config.h"
#include "dom/korvel_links.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "dom/xpath/parser.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "korvel_edit_test_util.h"

namespace mdom {
namespace {

// The element that carries an id as seen from a node (0: none, -1: no entry).
int32_t ownerOfId(KorvelIdIndex& ids, const Node& from, const char* id) {
  const KRIdAttrValue* value = KRIdAttrValue::fromValue(ids.lookupId(indexOf(from), atomOf(id)));
  return value == nullptr ? -1 : value->owner;
}

TEST(KorvelIdIndexTest, DocumentAndDetachedTreesKeepTheirOwnIndexes) {
  Parsed parsed = parseXML("<r><a/></r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0});
  Traversal* t = r.traversal();
  KorvelIdIndex& ids = korvelOf(r)->ids();
  t->setAttribute(a, AttrConfig::plainId(), str("x"));
  EXPECT_EQ(ownerOfId(ids, r, "x"), indexOf(a));
  uft::Value documentIndex = ids.idIndexFor(indexOf(r), false);
  ASSERT_FALSE(documentIndex.isNull());

  // A detached tree files the ids of what joins it in an index of its own;
  // the document sees them once the tree joins it.
  Node c(0, t), d(0, t);
  uft::Value name = str("c");
  t->createNode(c, kElementNode, &name);
  t->createNode(d, kElementNode, &name);
  t->setAttribute(d, AttrConfig::plainId(), str("y"));
  EXPECT_TRUE(ids.idIndexFor(indexOf(c), false).isNull());
  t->insertChild(c, d, nullptr);
  uft::Value treeIndex = ids.idIndexFor(indexOf(c), false);
  ASSERT_FALSE(treeIndex.isNull());
  EXPECT_NE(treeIndex, documentIndex);
  EXPECT_EQ(ownerOfId(ids, d, "y"), indexOf(d));
  EXPECT_EQ(ownerOfId(ids, r, "y"), -1);
  EXPECT_EQ(ownerOfId(ids, d, "x"), indexOf(a));  // the document's ids are seen from any tree
  t->insertChild(r, c, nullptr);
  EXPECT_EQ(ownerOfId(ids, r, "y"), indexOf(d));
}

// A subtree holding no id makes no index where it joins a detached tree,
// nor does asking that tree for an id; the first id does.
TEST(KorvelIdIndexTest, ATreeGetsAnIndexWithItsFirstId) {
  Parsed parsed = parseXML("<r/>");
  Node r = childAt(parsed.root, {0});
  Traversal* t = r.traversal();
  KorvelIdIndex& ids = korvelOf(r)->ids();
  const KorvelStore& store = korvelOf(r)->store();
  Node c(0, t), plain(0, t), named(0, t);
  uft::Value name = str("c");
  for (Node* node : {&c, &plain, &named}) t->createNode(*node, kElementNode, &name);
  t->setAttribute(plain, atomOf("class"), str("k"));
  t->insertChild(c, plain, nullptr);
  EXPECT_EQ(ownerOfId(ids, plain, "y"), -1);
  EXPECT_TRUE(ids.idIndexFor(indexOf(c), false).isNull());
  EXPECT_EQ(store.nodeProperties.count(indexOf(c)), 0u);
  t->setAttribute(named, AttrConfig::plainId(), str("y"));
  t->insertChild(c, named, nullptr);
  EXPECT_FALSE(ids.idIndexFor(indexOf(c), false).isNull());
  EXPECT_EQ(ownerOfId(ids, plain, "y"), indexOf(named));
}

// A link into another document asks that document's index before the
// document has any record (it has not loaded, or never will).
TEST(KorvelIdIndexTest, ADocumentWithoutRecordsAnswersNoIdAndTakesPlaceholders) {
  Parsed parsed = parseXML("<r/>");
  KorvelTraversal* other = korvelOf(parsed.root)->dom()->referencedDocument(str("other.svg"));
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->store().nodeCount(), 0);
  EXPECT_TRUE(other->ids().lookupId(0, atomOf("x")).isNull());
  EXPECT_FALSE(other->ids().idIndexFor(0, true).isNull());
  EXPECT_TRUE(other->ids().lookupId(0, atomOf("x")).isNull());
}

TEST(KorvelIdIndexTest, AReleasedIdKeepsItsEntryForTheLinksThatWait) {
  Parsed parsed = parseXML("<r><a/><b/></r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0}), b = childAt(r, {1});
  Traversal* t = r.traversal();
  KorvelIdIndex& ids = korvelOf(r)->ids();
  t->setAttribute(a, AttrConfig::plainId(), str("x"));
  t->setAttribute(b, idLinkConfig(), str("#x"));
  t->removeNode(a);
  EXPECT_EQ(ownerOfId(ids, r, "x"), 0);
  const KRIdAttrValue* entry = KRIdAttrValue::fromValue(ids.lookupId(indexOf(r), atomOf("x")));
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->waiting.isNull());
  // A link to an id nobody has yet makes a placeholder entry.
  t->setAttribute(b, idLinkConfig(), str("#later"));
  EXPECT_EQ(ownerOfId(ids, r, "later"), 0);
}

// The reserved per-node link dictionaries are made on demand, once per node,
// under the traversal property "#nodeLinkMap".
TEST(KorvelIdIndexTest, NodeLinkMapsAreMadeOnDemand) {
  Parsed parsed = parseXML("<r><a/></r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0});
  KorvelIdIndex& ids = korvelOf(r)->ids();
  uft::Value property;
  r.traversal()->getTraversalProperty(&property, atomOf("#nodeLinkMap"));
  EXPECT_TRUE(property.isNull());
  uft::Value ofA = ids.nodeLinkMap(indexOf(a));
  ASSERT_TRUE(uft::Dict::isDict(ofA));
  EXPECT_EQ(ids.nodeLinkMap(indexOf(a)), ofA);
  EXPECT_NE(ids.nodeLinkMap(indexOf(r)), ofA);
  r.traversal()->getTraversalProperty(&property, atomOf("#nodeLinkMap"));
  ASSERT_TRUE(uft::Dict::isDict(property));
  const uft::Value* entry = uft::Dict::find(property, uft::Value::fromInt(indexOf(a)));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(*entry, ofA);
}

// What id() answers for a token through the XPath function (the document's
// index) and what a walk of the tree finds (the id match step id() used to
// run for every token).
Node idThroughXPath(const Node& from, const std::string& token, uint8_t textFlag) {
  std::string text = "id('" + token + "')";  // the parser reads it as it goes
  xpath::Parser parser(text.c_str(), nullptr);
  EXPECT_TRUE(parser.parse());
  xpath::Context context(from, 1, nullptr);
  context.setTextFlag(textFlag);
  Node cursor;
  if (!from.traversal()->nextValueNode(parser.result(), &context, &cursor)) cursor = Node();
  return cursor;
}

Node idByWalking(const Node& from, const std::string& token, uint8_t textFlag) {
  Node root = from;
  root.traversal()->moveToRoot(root);
  uft::Value step;
  xpath::makeIdMatchStep(&step, uft::predefinedAtom(uft::atoms::k_descendant_or_self),
                         str(token.c_str()));
  xpath::Context context(root, 1, nullptr);
  context.setTextFlag(textFlag);
  Node found = root;
  if (!root.traversal()->nextValueNode(step, &context, &found)) found = Node();
  return found;
}

// The elements of the document and of the detached trees made so far.
std::vector<Node> elementsBelow(const Node& root) {
  std::vector<Node> found;
  Node current = root;
  for (int flags = root.traversal()->step(root, &current, kStepStart | kStepReportEntries);
       !(flags & (kStepDone | kStepLost));
       flags = root.traversal()->step(root, &current, kStepReportEntries)) {
    if (!current.isNull() && nodeKind(current.traversal()->nodeType(current)) == kElementNode)
      found.push_back(current);
  }
  return found;
}

// Random edits of a document (ids set, replaced and removed under xml:id,
// the typed id and a plain "id" name; subtrees moved, removed, cloned with
// their ids and made anew; classes that type ids registered): after each
// one, id() of every token answers what a walk finds, from the document and
// from inside a detached tree (which id() walks).
TEST(KorvelIdIndexTest, IdLookupAgreesWithAWalkAfterRandomEdits) {
  Parsed parsed = parseXML(
      "<r xml:id='r'><a id='x'><b xml:id='y' id='x'/><c id='y'/></a>"
      "<d id='z'>t<e xml:id='x'/></d><f/><g id='w'><h/></g></r>");
  ASSERT_TRUE(parsed.ok);
  Traversal* t = parsed.root.traversal();
  // Many tokens, so that most ids are rare and a change shows in the answer.
  const std::vector<std::string> tokens = {"r", "x", "y", "z", "w", "v", "u",
                                           "t", "s", "q", "p", ""};
  const uft::Value idNames[] = {AttrConfig::xmlId(), AttrConfig::plainId(), atomOf("id"),
                                atomOf("class")};
  std::vector<Node> detached;
  std::mt19937 random(17);
  auto pick = [&random](const std::vector<Node>& nodes) {
    return nodes[random() % nodes.size()];
  };
  auto check = [&](int step) {
    std::vector<Node> starts = {parsed.root};
    if (!detached.empty()) starts.push_back(pick(detached));
    for (const Node& from : starts) {
      for (uint8_t textFlag : {uint8_t{0}, uint8_t{0x80}}) {
        for (const std::string& token : tokens) {
          Node indexed = idThroughXPath(from, token, textFlag);
          Node walked = idByWalking(from, token, textFlag);
          ASSERT_TRUE(indexed.sameNode(walked))
              << "step " << step << " token '" << token << "' flag " << int(textFlag);
        }
      }
    }
  };
  check(-1);
  for (int step = 0; step < 200; ++step) {
    std::vector<Node> elements = elementsBelow(parsed.root);
    Node element = pick(elements);
    switch (random() % 9) {
      case 0:
      case 1:
      case 2: {  // an id set, replaced or removed
        const uft::Value& name = idNames[random() % std::size(idNames)];
        uft::Value value;
        if (random() % 4 != 0) value = str(tokens[random() % tokens.size()].c_str());
        t->setAttribute(element, name, value);
        break;
      }
      case 3: {  // a subtree moved before another element or to the end
        Node parent = pick(elements);
        Node before = pick(elements);
        bool append = random() % 2 == 0;
        t->insertChild(parent, element, append ? nullptr : &before);
        break;
      }
      case 4:  // removed (kept as a detached tree)
        if (element.sameNode(childAt(parsed.root, {0}))) break;
        t->removeNode(element);
        detached.push_back(element);
        break;
      case 5: {  // a deep copy inserted with its ids
        Node copy = element;
        t->cloneNode(copy, true);
        t->insertChild(pick(elements), copy, nullptr);
        break;
      }
      case 6: {  // a new element with an id, into the document or a detached tree
        Node made(0, t);
        uft::Value name = str("n");
        t->createNode(made, kElementNode, &name);
        t->setAttribute(made, AttrConfig::xmlId(), str(tokens[random() % tokens.size()].c_str()));
        Node parent = detached.empty() || random() % 2 ? element : pick(detached);
        t->insertChild(parent, made, nullptr);
        break;
      }
      default:
        if (!detached.empty()) {  // a detached tree joins the document again
          size_t which = random() % detached.size();
          t->insertChild(element, detached[which], nullptr);
          detached.erase(detached.begin() + static_cast<long>(which));
        }
        break;
    }
    ASSERT_EQ(storeProblems(korvelOf(parsed.root)->store()), "") << "step " << step;
    check(step);
  }
}

}  // namespace
}  // namespace mdom
