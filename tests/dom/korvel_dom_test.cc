/*
 * Exercises a document object from creation through parsing, lookup by URL and element classes,
 * and then the listener list on its own. Text goes in through write, one call with the bytes and a
 * last call with a null buffer to finish, after which nodes are reached by child paths from the
 * root. Registered classes show up in the number nodeType returns. RecordingListener turns
 * callbacks into a string of words, so one comparison checks which events came, how often and in
 * what order.
 */
#include "dom/korvel_dom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/korvel_traversal.h"
#include "dom/mutation_listener.h"
#include "foundation/qname.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

// Packs the class code above the low byte, which holds 1, the kind of an element. Code 3 gives 3 *
// 256 + 1 = 769, and an element without a class reads as plain 1.
ElementClassEntry classEntry(int code, const char* uri, const char* local) {
  return ElementClassEntry{code * 256 + 1,
                           uft::QName::create(atomOf(uri), atomOf(""), atomOf(local)), uft::Value(),
                           uft::Value()};
}

// Records the events it receives as short words.
class RecordingListener : public MutationListener {
 public:
  void willCreate(const Node&) override { events += "create "; }
  void willInsert(const Node&, const Node&) override { events += "will-insert "; }
  void inserted(const Node&, const Node&) override { events += "inserted "; }
  void classWillChange(const Node&, int typeWord) override {
    events += "class(" + std::to_string(typeWord) + ") ";
  }
  void classChanged(const Node&) override { events += "classed "; }
  // The answer is a switch the tests set. attributeChanged does not consult it, so a recorded
  // event shows that the caller chose to deliver it.
  bool wantsAttributeChange(const Node&, const uft::Value&) override { return wants; }
  void attributeChanged(const Node&, const uft::Value&, const uft::Value&,
                        const uft::Value&) override {
    events += "attribute ";
  }
  std::string events;
  bool wants = false;
};

TEST(KorvelDOMTest, AFreshDocumentHasAnEmptyDocumentRecord) {
  std::unique_ptr<KorvelDOM> dom(KorvelDOM::create(7, kDropComments));
  Node root;
  dom->getRootNode(&root);
  EXPECT_EQ(root.handle(), kKorvelDocumentHandle);
  EXPECT_EQ(root.traversal()->nodeType(root), kDocumentNode);
  EXPECT_EQ(root.traversal()->childCount(root, false), 0);
  EXPECT_EQ(dom->getContext(), 7u);
  EXPECT_EQ(dom->getCapabilities(), 65599);
  uft::Value type;
  dom->getTypeName(&type);
  EXPECT_EQ(textOf(type), "Korvel");
  void* facet = nullptr;
  EXPECT_FALSE(dom->queryInterface(atomOf("mdom::Node"), &facet));
  EXPECT_EQ(facet, nullptr);
}

TEST(KorvelDOMTest, DocumentsAreFoundByURLWithoutFragment) {
  Parsed parsed = parseXML("<r/>", 0, 0, nullptr, "http://example.com/a.xml");
  Node found;
  uft::Value url = str("http://example.com/a.xml#frag");
  parsed.dom->getRootNodeFor(&found, &url);
  EXPECT_TRUE(found.sameNode(parsed.root));
  uft::Value other = str("http://example.com/b.xml");
  // found still holds the root from the first lookup, so this also shows that a miss resets both
  // the node and its traversal.
  parsed.dom->getRootNodeFor(&found, &other);
  EXPECT_TRUE(found.isNull());
  EXPECT_EQ(found.traversal(), nullptr);
}

TEST(KorvelDOMTest, ElementClassesTypeElementsWhileParsingAndAfterwards) {
  std::unique_ptr<KorvelDOM> dom(KorvelDOM::create(0, 0));
  ElementClassEntry entries[] = {classEntry(3, "urn:x", "a")};
  dom->registerElementClasses(Node(), entries, 1);
  ParseError error;
  const char xml[] = "<a xmlns='urn:x'><b/><a/></a>";
  // sizeof counts the terminating zero of the literal, which is not part of the document.
  ASSERT_TRUE(dom->write(nullptr, xml, sizeof xml - 1, &error, nullptr));
  ASSERT_TRUE(dom->write(nullptr, nullptr, 0, &error, nullptr));
  Node root;
  dom->getRootNode(&root);
  Node a = elementAt(root, {0});
  EXPECT_EQ(a.traversal()->nodeType(a), 769);
  // nodeKind strips the class code, so a check for an element still works on a classed one.
  EXPECT_EQ(nodeKind(a.traversal()->nodeType(a)), kElementNode);
  // A second registration without a root keeps the first class.
  ElementClassEntry later[] = {classEntry(4, "urn:x", "a"), classEntry(5, "urn:x", "b")};
  RecordingListener listener;
  dom->setListener(&listener, kListenClassWillChange | kListenClassChanged);
  dom->registerElementClasses(Node(), later, 2);
  // The element a already has class 3 and keeps it, while b had none and now takes class 5, read
  // as 1281.
  EXPECT_EQ(a.traversal()->nodeType(a), 769);
  Node b = elementAt(a, {0});
  EXPECT_EQ(b.traversal()->nodeType(b), 5 * 256 + 1);
  // With a root the classes of that document are replaced and re-applied.
  listener.events.clear();
  // Only the first entry is passed, so b brings no event. The two pairs of events belong to the
  // outer and the inner a, each moving to 4 * 256 + 1 = 1025.
  dom->registerElementClasses(root, later, 1);
  EXPECT_EQ(a.traversal()->nodeType(a), 4 * 256 + 1);
  EXPECT_EQ(listener.events, "class(1025) classed class(1025) classed ");
  dom->setListener(&listener, 0);
  // A new document shares the classes.
  std::unique_ptr<DOM> sibling(dom->newDocument());
  ElementClassEntry shared[] = {classEntry(6, "urn:x", "c")};
  sibling->registerElementClasses(Node(), shared, 1);
  // The three are a, b and c: the class added through the sibling is visible here, and registering
  // a again replaced its entry instead of adding one.
  EXPECT_EQ(dom->elementClasses().size(), 3u);
}

// Unrelated documents registered with equal tables share the classes built
// the first time; one that registers more changes only its own family.
TEST(KorvelDOMTest, EqualClassTablesAreSharedUntilOneFamilyAddsClasses) {
  ElementClassEntry entries[] = {classEntry(7, "urn:shared", "a"), classEntry(8, "urn:shared", "b")};
  std::unique_ptr<KorvelDOM> first(KorvelDOM::create(0, 0));
  std::unique_ptr<KorvelDOM> second(KorvelDOM::create(0, 0));
  first->registerElementClasses(Node(), entries, 2);
  second->registerElementClasses(Node(), entries, 2);
  // Compares addresses, not contents: both documents must hold the very same table.
  EXPECT_EQ(&first->elementClasses(), &second->elementClasses());
  ElementClassEntry more[] = {classEntry(9, "urn:shared", "c")};
  // Adding classes has to separate second from the shared table; otherwise first would grow to 3
  // as well and would type c below.
  second->registerElementClasses(Node(), more, 1);
  EXPECT_EQ(first->elementClasses().size(), 2u);
  EXPECT_EQ(second->elementClasses().size(), 3u);
  ParseError error;
  const char xml[] = "<a xmlns='urn:shared'><b/><c/></a>";
  for (KorvelDOM* dom : {first.get(), second.get()}) {
    ASSERT_TRUE(dom->write(nullptr, xml, sizeof xml - 1, &error, nullptr));
    ASSERT_TRUE(dom->write(nullptr, nullptr, 0, &error, nullptr));
  }
  Node firstRoot, secondRoot;
  first->getRootNode(&firstRoot);
  second->getRootNode(&secondRoot);
  const Node firstC = elementAt(firstRoot, {0, 1}), secondC = elementAt(secondRoot, {0, 1});
  // In first, c has no class and shows the bare kind, while second gives it 9 * 256 + 1 = 2305.
  EXPECT_EQ(firstC.traversal()->nodeType(firstC), 1);
  EXPECT_EQ(secondC.traversal()->nodeType(secondC), 9 * 256 + 1);
  const Node b = elementAt(firstRoot, {0, 0});
  EXPECT_EQ(b.traversal()->nodeType(b), 8 * 256 + 1);
}

TEST(KorvelDOMTest, ListenersHearTheParserBuildTheTree) {
  std::unique_ptr<KorvelDOM> dom(KorvelDOM::create(0, 0));
  RecordingListener listener;
  dom->setListener(&listener, kListenWillCreate | kListenInserted);
  ParseError error;
  const char xml[] = "<a>t<b/></a>";
  ASSERT_TRUE(dom->write(nullptr, xml, sizeof xml - 1, &error, nullptr));
  ASSERT_TRUE(dom->write(nullptr, nullptr, 0, &error, nullptr));
  // Three nodes, a, the text t and b, bring one pair each. The listener would also note
  // will-insert, but its flags do not ask for that event.
  EXPECT_EQ(listener.events, "create inserted create inserted create inserted ");
}

TEST(KorvelDOMTest, ClearChangesResetsTheMarks) {
  Parsed parsed = parseXML("<r><a/></r>");
  EXPECT_NE(parsed.root.traversal()->changeFlags(parsed.root), 0);
  parsed.dom->clearChanges();
  EXPECT_EQ(parsed.root.traversal()->changeFlags(parsed.root), 0);
  Node a = elementAt(parsed.root, {0, 0});
  a.traversal()->markChanged(a, 2);
  // The 2 is joined by the general mark 1, giving 3 at the node, while the document gets only the
  // 1.
  EXPECT_EQ(a.traversal()->changeFlags(a), 3);
  EXPECT_EQ(parsed.root.traversal()->changeFlags(parsed.root), 1);
}

TEST(ListenerListTest, SetKeepsOneEntryPerListenerAndTheUnion) {
  ListenerList list;
  RecordingListener one, two;
  // Zero flags for a listener that was never added leave the list empty.
  list.set(&one, 0);
  EXPECT_EQ(list.count(), 0);
  list.set(&one, kListenInserted);
  list.set(&two, kListenWillCreate);
  // Setting a listener again replaces its flags, so kListenInserted drops out of the union instead
  // of staying beside kListenRemoved.
  list.set(&one, kListenRemoved);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.flags(), kListenRemoved | kListenWillCreate);
  // Removal must recompute the union, or kListenWillCreate would linger with nobody listening for
  // it.
  list.set(&two, 0);
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.flags(), kListenRemoved);
}

TEST(ListenerListTest, FilteredEventsAskEachListenerUnlessItIsAlone) {
  ListenerList list;
  RecordingListener alone;
  list.set(&alone, kListenAttributeChanged);
  uft::Value name = atomOf("k");
  // Asking does reach the sole listener. The shortcut applies to the delivery below, which takes
  // it for granted that the caller asked first.
  EXPECT_FALSE(list.wantsAttributeChange(Node(), name));
  alone.wants = false;
  list.attributeChanged(Node(), name, uft::Value(), uft::Value());
  EXPECT_EQ(alone.events, "attribute ");  // the only listener is not asked again
  RecordingListener second;
  list.set(&second, kListenAttributeChanged);
  second.wants = true;
  // One willing listener is enough for a yes. Delivery then asks each of them, so alone, still
  // unwilling, is skipped.
  EXPECT_TRUE(list.wantsAttributeChange(Node(), name));
  alone.events.clear();
  list.attributeChanged(Node(), name, uft::Value(), uft::Value());
  EXPECT_EQ(alone.events, "");
  EXPECT_EQ(second.events, "attribute ");
}

// Registers another listener while it is being told.
class RegisteringListener : public MutationListener {
 public:
  // Keeps both pointers without owning them. The test declares this object last, so the list and
  // the next listener outlive it.
  RegisteringListener(ListenerList* list, MutationListener* next) : m_list(list), m_next(next) {}
  // Changes the list while it is dispatching this very event, so the loop there must cope with
  // entries being added.
  void willCreate(const Node&) override { m_list->set(m_next, kListenWillCreate); }

 private:
  ListenerList* m_list;
  MutationListener* m_next;
};

TEST(ListenerListTest, ListenersAddedDuringADispatchAreCalledToo) {
  ListenerList list;
  RecordingListener late;
  RegisteringListener early(&list, &late);
  list.set(&early, kListenWillCreate);
  // The list gains late while early is being called. A loop that fixed its count at 1 before
  // starting would never reach it.
  list.willCreate(Node());
  EXPECT_EQ(late.events, "create ");
}

}  // namespace
}  // namespace mdom
