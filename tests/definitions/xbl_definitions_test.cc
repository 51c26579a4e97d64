// XBL definitions bound with the document: each defines an element kind of
// the document, whose elements take its id, its presentation attributes as
// their built-in style and the binding events.

#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "../dom/korvel_test_util.h"
#include "definitions_test_util.h"
#include "expansion/event.h"
#include "expansion/event_listener_record.h"
#include "foundation/dict.h"
#include "foundation/struct_type.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/vocabulary_namespaces.h"
#include "expansion/xbl_shadow.h"

namespace xda {
namespace {

// A listener that logs the local names of the events it hears.
struct LogListener {
  // The vector is borrowed from the test, so it must outlive every value that holds this listener.
  std::vector<std::string>* log;
  static const uft::StructDescriptor* descriptor();
};

// Holds no state of its own: the log to write to arrives inside the listener value, so one shared
// instance serves every LogListener.
class LogAccessor final : public events::ExtEventListener {
 public:
  void handleEvent(const uft::Value& listener, Processor*, const mdom::Node&, uint32_t,
                   const uft::Value& event) const override {
    // The payload is used without a null check because this accessor is handed out by queryLog,
    // the query hook of LogListener's own descriptor.
    auto* self = uft::structPayload<LogListener>(listener, LogListener::descriptor());
    std::string entry = test::text(uft::QName::localName(events::Event::of(event)->type));
    // An event without a mutation payload logs its bare name, such as "bound"; a mutation also
    // logs its values, such as "DOMAttrModified a -> b".
    if (const auto* mutation = uft::structPayload<events::MutationEvent>(
            event, events::MutationEvent::descriptor())) {
      entry += " " + test::text(mutation->prevValue) + " -> " + test::text(mutation->newValue);
    }
    self->log->push_back(entry);
  }
};

// Answers one interface, recognised by its atom; for any other it returns false and leaves out
// untouched. The accessor is converted to its interface type before it becomes a void pointer,
// since a cast back from void must name that same type.
bool queryLog(const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
  static const LogAccessor accessor;
  if (iface.atomIndex() != uft::atoms::k_events__ExtEventListener__accessor) return false;
  *static_cast<const void**>(out) = static_cast<const events::ExtEventListener*>(&accessor);
  return true;
}

const uft::StructDescriptor* LogListener::descriptor() {
  // Built once, on the first call, so each later call returns the same address. The generic record
  // from make gets its query hook before it is stored as const.
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<LogListener>::make("test::LogListener");
    record.query = queryLog;
    return record;
  }();
  return &kDescriptor;
}

// Ordinals of the attribute configurations by which test::attribute reads a node.
constexpr int32_t kFontStyle = 60;
constexpr int32_t kFontSize = 57;

TEST(XblDefinitionsTest, ADefinitionGivesItsElementsAKindAndAPresentation) {
  test::Book book(
      "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:xbl='http://www.w3.org/2004/xbl'"
      " xmlns:dpdf='http://ns.trelvik.com/2004/dpdf/' xmlns:my='urn:my'><head>"
      "<xbl:xbl><xbl:definition element='my:note'><xbl:template><p>shadow</p></xbl:template>"
      "<dpdf:presentation font-style='italic' font-size='20px'/></xbl:definition>"
      "<xbl:definition element='my:plain'/></xbl:xbl></head>"
      "<body><my:note>a</my:note><my:plain>b</my:plain><my:other>c</my:other></body></html>");
  mdom::Node root;
  book.dom->getRootNode(&root);
  book.processor->documentLoad().attachUserStyleSheet(root);
  // my:note and my:plain are defined, my:other is not, which leaves two kinds.
  ASSERT_EQ(book.processor->ownNames().count(), 2);
  // The middle case separates being defined from being styled: my:plain has a record, but its
  // definition carries no presentation, so its font style stays null.
  const struct {
    int child;
    bool defined;
    const char* fontStyle;
  } kCases[] = {{0, true, "italic"}, {1, true, "<null>"}, {2, false, "<null>"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.child);
    // The path runs from the root through html (0) and body (1, after head) to the element under
    // test.
    mdom::Node element = mdom::elementAt(root, {0, 1, c.child});
    // The node type of an element doubles as its NameId, which is how an element leads to the
    // record of its kind.
    NameId id = static_cast<NameId>(element.traversal()->nodeType(element));
    EXPECT_EQ(book.processor->ownNames().record(id) != nullptr, c.defined);
    // The presentation is read from the expanded node, not from the source element, whose markup
    // has no style.
    mdom::Node expanded = book.processor->expandedNodeOf(element);
    EXPECT_EQ(test::text(test::attribute(expanded, kFontStyle)), c.fontStyle);
  }
  mdom::Node note = book.processor->expandedNodeOf(mdom::elementAt(root, {0, 1, 0}));
  EXPECT_EQ(test::text(test::attribute(note, kFontSize)), "20px");
  // The kind keeps its template.
  const OwnNameRecord* record = book.processor->ownNames().record(
      static_cast<NameId>(mdom::elementAt(root, {0, 1, 0}).traversal()->nodeType(mdom::elementAt(root, {0, 1, 0}))));
  // Stops the test here on a missing record, as the next line dereferences it.
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->value2.isNull());
}

// Elements of a kind hear their binding, and the attribute changes its
// handler group listens for.
TEST(XblDefinitionsTest, KindsHearTheirBindingAndTheMutationsTheyListenFor) {
  test::Book book(
      "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:xbl='http://www.w3.org/2004/xbl'"
      " xmlns:my='urn:my'><head><xbl:xbl><xbl:definition element='my:note'>"
      "<xbl:handlerGroup/></xbl:definition></xbl:xbl></head>"
      "<body><my:note title='a'>ABCPQ</my:note></body></html>");
  mdom::Node root;
  book.dom->getRootNode(&root);
  std::vector<std::string> log;
  uft::Value listener = uft::makeStruct<LogListener>(LogListener::descriptor(), LogListener{&log});
  // Down from the root: html, head, xbl:xbl, xbl:definition, xbl:handlerGroup.
  mdom::Node group = mdom::elementAt(root, {0, 0, 0, 0, 0});
  uft::Value listeners = uft::Dict::create(2);
  // "bound" is named in the XBL namespace, the two mutation events in the other one. One listener
  // takes all three, so a single log also records their order.
  for (const char* type : {"DOMAttrModified", "DOMCharacterDataModified", "bound"}) {
    VocabularyNamespace space =
        std::string(type) == "bound" ? VocabularyNamespace::kXbl : VocabularyNamespace::kEv;
    events::addListenerRecord(listeners,
                              events::EventListenerRecord(makeName(space, type), listener, 0));
  }
  // The listeners must be on the group before the definitions are bound below, or "bound" could
  // pass unheard.
  group.traversal()->setNodeProperty(group, events::listenersKey(), listeners);
  book.processor->documentLoad().attachUserStyleSheet(root);
  mdom::Node note = mdom::elementAt(root, {0, 1, 0});
  ASSERT_NE(book.processor->ownNames().record(static_cast<NameId>(note.traversal()->nodeType(note))), nullptr);
  // The markup gave title the value "a", which becomes the previous value in the log.
  note.traversal()->setAttribute(note, uft::String::atomFromCString("title"),
                                 uft::String::fromCString("b"));
  // A text change goes to the text node itself.
  mdom::Node text = note;
  // The last argument is false because the child wanted is a text node, not an element. Moving
  // this copy leaves note where it was.
  text.traversal()->moveToChild(text, 0, false);
  text.traversal()->setNodeProperty(text, events::listenersKey(), listeners);
  // The offsets are a start and an exclusive end: 3 to 5 in "ABCPQ" covers "PQ", so "XYZ" makes it
  // "ABCXYZ", one character longer.
  text.traversal()->replaceText(text, 3, 5, uft::String::fromCString("XYZ"));
  const std::vector<std::string> expected = {"bound", "DOMAttrModified a -> b",
                                             "DOMCharacterDataModified ABCPQ -> ABCXYZ"};
  // Comparing the whole log also catches repeated, additional or reordered events.
  EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace xda

namespace xda {
namespace {

// The flattened tree of a bound element: its shadow tree's content, the
// insertion points bringing its children in.
TEST(XblDefinitionsTest, BoundElementsShowTheirShadowTreesWithTheirChildrenDistributed) {
  test::Book book(
      "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:xbl='http://www.w3.org/2004/xbl'"
      " xmlns:my='urn:my'><head><xbl:xbl>"
      "<xbl:definition element='my:note'><xbl:template><div class='frame'><xbl:content/></div>"
      "</xbl:template></xbl:definition>"
      "<xbl:definition element='my:pair'><xbl:template><h1><xbl:content include='my:title'/></h1>"
      "<div><xbl:content/></div></xbl:template></xbl:definition></xbl:xbl></head>"
      "<body><my:note><p>kid</p></my:note>"
      "<my:pair><p>one</p><my:title>T</my:title><p>two</p></my:pair></body></html>");
  mdom::Node root;
  book.dom->getRootNode(&root);
  book.processor->documentLoad().attachUserStyleSheet(root);
  // The walk starts from the spliced root, because the source tree still has the children directly
  // under their bound elements.
  mdom::Node body = mdom::elementAt(book.splicedRoot(), {0, 1});
  // my:note > div > xbl:content, which shows the note's own child.
  mdom::Node note = mdom::elementAt(body, {0});
  // The template's single div stands in for the note's own children.
  ASSERT_EQ(note.traversal()->childCount(note, true), 1);
  mdom::Node frame = mdom::elementAt(note, {0});
  EXPECT_EQ(test::localName(frame), "div");
  mdom::Node point = mdom::elementAt(frame, {0});
  mdom::Node kid = mdom::elementAt(point, {0});
  EXPECT_EQ(test::localName(kid), "p");
  // my:pair: the title goes to the first insertion point, the rest to the
  // second.
  mdom::Node pair = mdom::elementAt(body, {1});
  // The pair has three children in the source, but its template shows two: h1 and div.
  ASSERT_EQ(pair.traversal()->childCount(pair, true), 2);
  // Each path passes through the template element to the xbl:content inside it.
  mdom::Node first = mdom::elementAt(pair, {0, 0});
  mdom::Node second = mdom::elementAt(pair, {1, 0});
  // The three source children split into one and two: the point with include takes my:title, and
  // the point without it takes both paragraphs.
  EXPECT_EQ(first.traversal()->childCount(first, true), 1);
  EXPECT_EQ(second.traversal()->childCount(second, true), 2);
}

}  // namespace
}  // namespace xda

namespace xda {
namespace {

// Walking up the flattened tree: distributed children climb through the
// insertion point that took them, shadow content out to its bound element.
TEST(XblDefinitionsTest, FlattenedParentsFollowInsertionPointsAndShadowRoots) {
  // The prefix h repeats the default namespace so that h:p can select the unprefixed paragraphs.
  // The span matches neither selector of my:pair, which leaves one child that no point takes.
  test::Book book(
      "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:xbl='http://www.w3.org/2004/xbl'"
      " xmlns:h='http://www.w3.org/1999/xhtml' xmlns:my='urn:my'><head><xbl:xbl>"
      "<xbl:definition element='my:note'><xbl:template><div><xbl:content/></div>"
      "</xbl:template></xbl:definition>"
      "<xbl:definition element='my:pair'><xbl:template><h1><xbl:content include='my:title'/></h1>"
      "<div><xbl:content include='h:p'/></div></xbl:template></xbl:definition></xbl:xbl></head>"
      "<body><my:note><p>kid</p></my:note>"
      "<my:pair><p>one</p><my:title>T</my:title><span>left</span></my:pair></body></html>");
  mdom::Node root;
  book.dom->getRootNode(&root);
  book.processor->documentLoad().attachUserStyleSheet(root);
  // Finds the shadow tree through the element's kind, so it gives a result only once the
  // definitions are bound.
  auto shadowOf = [&](const mdom::Node& element) {
    return shadowRootOf(*book.processor, element,
                        static_cast<NameId>(element.traversal()->nodeType(element)), true);
  };
  const mdom::Node note = mdom::elementAt(root, {0, 1, 0});
  const mdom::Node pair = mdom::elementAt(root, {0, 1, 1});
  const mdom::Node noteShadow = shadowOf(note), pairShadow = shadowOf(pair);
  ASSERT_FALSE(noteShadow.isNull());
  ASSERT_FALSE(pairShadow.isNull());
  const mdom::Node notePoint = mdom::elementAt(noteShadow, {0, 0});
  const mdom::Node titlePoint = mdom::elementAt(pairShadow, {0, 0});
  const mdom::Node paragraphPoint = mdom::elementAt(pairShadow, {1, 0});
  const mdom::Node title = mdom::elementAt(pair, {1});
  // Starts at the title and steps down to its text "T", the origin of a walk that has already
  // climbed one level.
  mdom::Node titleText = title;
  titleText.traversal()->moveToChild(titleText, 0, false);
  // Each case is one step up: from is where the cursor stands, origin the node where the whole
  // walk began, and parent where the step must end.
  const struct {
    const char* name;
    mdom::Node from;
    mdom::Node origin;
    mdom::Node parent;
  } kCases[] = {
      {"the lone point without a selection takes every child", mdom::elementAt(note, {0}),
       mdom::elementAt(note, {0}), notePoint},
      {"a selected child climbs to its point", title, title, titlePoint},
      {"the point that took the walk's origin", title, titleText, titlePoint},
      {"another point's selection", mdom::elementAt(pair, {0}), mdom::elementAt(pair, {0}),
       paragraphPoint},
      {"a child no point took climbs to the bound element", mdom::elementAt(pair, {2}),
       mdom::elementAt(pair, {2}), pair},
      {"a point climbs to its plain parent", titlePoint, titlePoint, mdom::elementAt(pairShadow, {0})},
      {"shadow content leaves through its root to the bound element",
       mdom::elementAt(pairShadow, {0}), mdom::elementAt(pairShadow, {0}), pair},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // flattenedParent moves the node it is given, so each case climbs with a copy.
    mdom::Node cursor = c.from;
    ASSERT_TRUE(flattenedParent(cursor, c.origin));
    EXPECT_TRUE(cursor.sameNode(c.parent));
  }
  // A subtree root that no element holds as its shadow tree has no parent.
  mdom::Node orphanRoot(0, root.traversal());
  uft::Value name = uft::String::atomFromCString("#shadow");
  (void)root.traversal()->createNode(orphanRoot, mdom::kSubtreeRootNode, &name);
  // A copy of the body serves as the content, so the document's own body need not leave its place.
  mdom::Node orphan = mdom::elementAt(root, {0, 1});
  (void)orphan.traversal()->cloneNode(orphan, false);
  orphanRoot.traversal()->insertChild(orphanRoot, orphan, nullptr);
  // Unlike the shadow content of my:pair above, this climb meets a root that leads to no bound
  // element, so it reports false.
  EXPECT_FALSE(flattenedParent(orphan, orphan));
}

}  // namespace
}  // namespace xda
