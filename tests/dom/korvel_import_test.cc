// Importing large subtrees into a Korvel document: the copy equals the
// source, however deep or wide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/link_value.h"
#include "dom/mutation_listener.h"
#include "korvel_edit_test_util.h"

namespace mdom {
namespace {

// Nests one element per level and puts a text and a comment into the innermost one. With levels =
// 2, the element numbered 0 holds the one numbered 1, which holds leaf and the comment; the second
// loop then closes as many elements as the first one opened.
std::string deepXML(int levels) {
  std::string xml;
  for (int i = 0; i < levels; ++i) xml += "<e n=\"" + std::to_string(i) + "\">";
  xml += "leaf<!--c-->";
  for (int i = 0; i < levels; ++i) xml += "</e>";
  return xml;
}

// Gives the parent an attribute and each child a number of its own in both attribute and text, so
// a child that is lost, doubled or out of place shows in the written form. With children = 2 the
// texts are t0 and t1.
std::string wideXML(int children) {
  std::string xml = "<w k=\"v\">";
  for (int i = 0; i < children; ++i)
    xml += "<c i=\"" + std::to_string(i) + "\">t" + std::to_string(i) + "</c>";
  return xml + "</w>";
}

// Used both as the depth of one tree and as the child count of the other, so the same size strains
// nesting in one pass and sibling handling in the next.
constexpr int kLevels = 20000;

TEST(KorvelImportTest, DeepAndWideSubtreesCopyWhole) {
  for (const std::string& subtree : {deepXML(kLevels), wideXML(kLevels)}) {
    Parsed source = parseXML(subtree);
    ASSERT_TRUE(source.ok) << source.error;
    Parsed target = parseXML("<d/>");
    ASSERT_TRUE(target.ok);
    Node copy = childAt(source.root, {0});
    // The first argument goes in naming the source node and comes back naming its copy in the
    // target's store. The copy is not yet attached to anything there.
    ASSERT_TRUE(target.root.traversal()->importNode(copy, target.root, true));
    // The store is checked here with the copy still detached, and again once it hangs below d, so
    // a fault can be pinned to the import or to the insertion.
    EXPECT_TRUE(storeProblems(korvelOf(copy)->store()).empty());
    Node d = childAt(target.root, {0});
    d.traversal()->insertChild(d, copy, nullptr);
    EXPECT_TRUE(storeProblems(korvelOf(d)->store()).empty());
    const std::string prolog = "<?xml version=\"1.0\"?>";
    // The written source starts with its own XML declaration. Cutting off prolog.size() characters
    // leaves the bare subtree, which must stand unchanged between the tags of d.
    EXPECT_EQ(writeXML(target.root),
              prolog + "<d>" + writeXML(source.root).substr(prolog.size()) + "</d>");
  }
}

// Hears every event an import can cause, with the record indices.
class ImportListener : public MutationListener {
 public:
  void willCreate(const Node& node) override { add("create", node); }
  void willInsert(const Node& node, const Node&) override { add("will-insert", node); }
  void inserted(const Node& node, const Node&) override { add("inserted", node); }
  void willSetAttribute(const Node& node, const uft::Value&, const uft::Value&) override {
    add("will-set", node);
  }
  // Agrees to every attribute, so this listener filters none out ahead of attributeChanged.
  bool wantsAttributeChange(const Node&, const uft::Value&) override { return true; }
  void attributeChanged(const Node& node, const uft::Value&, const uft::Value&,
                        const uft::Value&) override {
    add("attribute", node);
  }
  // Logs two entries, the referring record and then the new target. Two imports whose links end at
  // different elements therefore differ in their events even if the same elements refer.
  void linkTargetChanged(const Node& referring, const uft::Value&, const Node& now,
                         const Node&) override {
    add("link", referring);
    add("to", now);
  }
  std::vector<std::string> events;

 private:
  void add(const char* what, const Node& node) {
    events.push_back(std::string(what) + ":" + std::to_string(indexOf(node)));
  }
};

// What an import leaves behind: the tree, the store, the change marks, the
// events heard and the targets of the copied links.
struct ImportOutcome {
  std::string xml, problems, marks;
  std::vector<std::string> events;
};

// Parses a fresh target for each call, so two calls with the same targetXML start from the same
// state and their record indices can be compared. The callable does the import itself and turns
// copy into the imported node.
template <typename Import>
ImportOutcome importInto(const Node& source, const std::string& targetXML, Import import) {
  Parsed target = parseXML(targetXML);
  EXPECT_TRUE(target.ok);
  // Drops the marks left from parsing, so that those read below stem from the import.
  target.dom->clearChanges();
  ImportListener listener;
  target.dom->setListener(&listener, 0x3fff);
  Node copy = source;
  EXPECT_TRUE(import(korvelOf(target.root), copy, target.root));
  ImportOutcome outcome;
  KorvelStore& store = korvelOf(copy)->store();
  // The marks are read before the copy is attached, since the insertion would add its own. The
  // listener stays on longer, so the events do include the insertion.
  for (int32_t r = 0; r < store.nodeCount(); ++r) {
    Node node = korvelOf(copy)->nodeOf(r);
    outcome.marks += std::to_string(node.traversal()->changeFlags(node)) + " ";
    // Each element adds the index of its link target, or a dash if it has none.
    if (store.record(r).isElement()) {
      Node target = targetOf(node);
      outcome.marks += target.isNull() ? "- " : std::to_string(indexOf(target)) + " ";
    }
  }
  Node d = childAt(target.root, {0});
  d.traversal()->insertChild(d, copy, nullptr);
  outcome.problems = storeProblems(store);
  outcome.xml = writeXML(target.root);
  // The listener is declared after target and so dies first; the document must let go of it before
  // that.
  target.dom->setListener(&listener, 0);
  outcome.events = listener.events;
  return outcome;
}

// The import appends in place; the base class's walk appends through
// insertChild. Both must leave the same document and be heard the same.
TEST(KorvelImportTest, AppendingInPlaceMatchesTheGenericWalk) {
  const char* sources[] = {
      ("<a xmlns:p='urn:p' id='top'><p:b p:k='1'>t<c id='c1'/><!--n--><?pi d?></p:b>"
       "<c>u<d>v</d>w</c><e/></a>"),
      "<a>x</a>",
      "<a/>",
  };
  for (const char* xml : sources) {
    SCOPED_TRACE(xml);
    Parsed source = parseXML(xml);
    ASSERT_TRUE(source.ok) << source.error;
    Node a = childAt(source.root, {0});
    // Typed links on the source travel with their elements.
    const char* refs[] = {"#c1", "#top"};
    // In the first source, element child 0 is p:b and gets the link to c1, and child 1 is c and
    // gets the link to top. The other sources have no element children, so the null check passes
    // them over.
    for (int i = 0; i < 2; ++i) {
      Node element = elementAt(a, {i});
      if (!element.isNull()) element.traversal()->setAttribute(element, idLinkConfig(), str(refs[i]));
    }
    for (bool deep : {true, false}) {
      auto korvel = [&](KorvelTraversal* t, Node& copy, const Node& document) {
        return t->importNode(copy, document, deep);
      };
      // The qualified name turns off virtual dispatch, so the base class's walk runs on the very
      // same kind of traversal.
      auto generic = [&](KorvelTraversal* t, Node& copy, const Node& document) {
        return t->Traversal::importNode(copy, document, deep);
      };
      // The second target already has elements with the ids c1 and top, so the copied ids and
      // links meet others of the same name.
      for (const char* target : {"<d/>", "<d id='c1'><x id='top'/></d>"}) {
        ImportOutcome fast = importInto(a, target, korvel);
        ImportOutcome slow = importInto(a, target, generic);
        EXPECT_EQ(fast.xml, slow.xml);
        // A shallow copy lacks the source's content, so there the two ways are just compared with
        // each other.
        if (deep) {
          const std::string prolog = "<?xml version=\"1.0\"?>";
          EXPECT_NE(fast.xml.find(writeXML(source.root).substr(prolog.size())), std::string::npos);
        }
        EXPECT_EQ(fast.problems, "");
        EXPECT_EQ(slow.problems, "");
        EXPECT_EQ(fast.marks, slow.marks);
        EXPECT_EQ(fast.events, slow.events);
      }
    }
  }
}

// A listener that appends the import's top to a tree made before it, once
// the top has a child: the copies that follow go on into the top's new
// place.
class AdoptingListener : public MutationListener {
 public:
  void willCreate(const Node&) override {
    // The holder has index h, the import's top h + 1 and the top's first child h + 2. With h = 2
    // that child is record 4, so the move waits until the store counts at least 5 records.
    if (adopted || korvelOf(holder)->store().nodeCount() <= indexOf(holder) + 2) return;
    adopted = true;
    Node top = korvelOf(holder)->nodeOf(indexOf(holder) + 1);
    holder.traversal()->insertChild(holder, top, nullptr);
  }
  Node holder;
  bool adopted = false;
};

TEST(KorvelImportTest, ImportGoesOnWhenAListenerMovesItsTop) {
  Parsed source = parseXML("<a><b>t</b><c>u<d/></c></a>");
  ASSERT_TRUE(source.ok) << source.error;
  Parsed target = parseXML("<r/>");
  ASSERT_TRUE(target.ok);
  Node r = childAt(target.root, {0});
  AdoptingListener listener;
  listener.holder = Node(0, r.traversal());
  uft::Value name = str("h");
  // The holder has to be made right before the import: the listener expects the import's top in
  // the record that follows it.
  r.traversal()->createNode(listener.holder, kElementNode, &name);
  target.dom->setListener(&listener, kListenWillCreate);
  Node copy = childAt(source.root, {0});
  ASSERT_TRUE(r.traversal()->importNode(copy, target.root, true));
  target.dom->setListener(&listener, 0);
  // Without this check the test could pass with the top never having moved.
  EXPECT_TRUE(listener.adopted);
  EXPECT_EQ(storeProblems(korvelOf(r)->store()), "");
  r.traversal()->insertChild(r, listener.holder, nullptr);
  EXPECT_EQ(writeXML(target.root), "<?xml version=\"1.0\"?><r><h><a><b>t</b><c>u<d></d></c></a></h></r>");
  EXPECT_EQ(storeProblems(korvelOf(r)->store()), "");
}

}  // namespace
}  // namespace mdom
