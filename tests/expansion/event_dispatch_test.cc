/*
 * Builds a small page for each case, hangs logging listeners on its elements, sends an event in
 * and compares the order of log entries with the expected one. A Page owns the document and the
 * log; listeners append to that log through a pointer, so the Page has to outlive the dispatch.
 * The tests cover phases and stop rules, the skip for unregistered types, qualified and local
 * names, listeners kept per element kind, handler nodes, input at text nodes and update scopes.
 * Listeners are registered in the source tree, while dispatch may start there or in the expanding
 * layer.
 */
#include "expansion/event_dispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "event_test_util.h"
#include "expansion/event.h"
#include "expansion/event_listener_record.h"
#include "foundation/set.h"

namespace xda {
namespace {

using events::Event;
using events::EventListenerRecord;
using test::evName;
using test::listen;
using test::LoggingListener;

constexpr const char* kPage =
    "<html xmlns='http://www.w3.org/1999/xhtml'><body><div><p><span>text</span></p>"
    "<div>handler</div></div></body></html>";

// The page with its source elements by name ("handler" is the second div).
struct Page {
  test::Expanded doc{kPage};
  std::vector<std::string> log;

  // Walks down from the document root by child index, so handler {0, 0, 0, 1} is html, body, div,
  // then the div's second child. A name that is not in the table makes at() throw.
  mdom::Node source(const std::string& name) {
    static const std::map<std::string, std::vector<int>> kPaths = {
        {"html", {0}},          {"body", {0, 0}},          {"div", {0, 0, 0}},
        {"p", {0, 0, 0, 0}},    {"span", {0, 0, 0, 0, 0}}, {"handler", {0, 0, 0, 1}},
    };
    mdom::Node node = doc.source.root;
    for (int index : kPaths.at(name)) node.traversal()->moveToChild(node, index, true);
    return node;
  }
  // The same element in the main view of the expanding layer.
  mdom::Node expanded(const std::string& name) {
    mdom::Node node = source(name);
    doc.processor->expanderDOM()->wrapIntoView(node, uft::Value(), mdom::Node());
    return node;
  }
  uft::Value logger(const char* tag, int action = test::kNothing) {
    return LoggingListener::make(tag, action, &log);
  }
  // Listeners go on the source node even when the test dispatches in the expanding layer. The type
  // is registered with the document in the same call, without which dispatch would skip the walk.
  void on(const std::string& name, const EventListenerRecord& record) {
    listen(source(name), doc.source.root, record);
  }
};

struct Listen {
  const char* at;
  const char* tag;
  uint8_t phase;
  const char* group;  // null: the default group
  int action;
};

// The order in which a browser runs listeners registered for the target and
// bubbling phases (capturing listeners left out), with the stop rules of
// event groups.
TEST(EventDispatchTest, OrderOfListenersAndTheStopRules) {
  struct Case {
    const char* name;
    std::vector<Listen> listeners;
    bool bubbles;
    bool cancelable;
    bool toNode;  // dispatchToNode instead of dispatchEvent
    std::vector<std::string> want;
    bool result;
  };
  // Traced for a bubbling event: t runs at the target in phase 2, a runs in phase 3, b wants phase
  // 2 but its div is above the target, c accepts phase 3, and d waits for phase 1, which is not
  // delivered. Without bubbling only t is left.
  const std::vector<Listen> kChain = {
      {"span", "t", 0, nullptr, 0}, {"p", "a", 0, nullptr, 0},   {"div", "b", 2, nullptr, 0},
      {"body", "c", 3, nullptr, 0}, {"html", "d", 1, nullptr, 0},
  };
  // The "browser" cases and the two preventDefault cases give the logs and
  // results that chromium gives for the same listeners registered with
  // addEventListener (oracle/lengths_and_events.mjs).
  const Case cases[] = {
      {"browser: at target, then every ancestor",
       {{"span", "t", 0, nullptr, 0},
        {"p", "a", 0, nullptr, 0},
        {"div", "b", 0, nullptr, 0},
        {"body", "c", 0, nullptr, 0}},
       true, false, false, {"t@span:2", "a@p:3", "b@div:3", "c@body:3"}, true},
      {"browser: stopPropagation lets the target's other listeners run",
       {{"span", "s1", 0, nullptr, test::kStop},
        {"span", "s2", 0, nullptr, 0},
        {"p", "p1", 0, nullptr, 0}},
       true, false, false, {"s1@span:2", "s2@span:2"}, true},
      {"browser: stopImmediatePropagation stops at once",
       {{"span", "s1", 0, nullptr, test::kStopImmediate},
        {"span", "s2", 0, nullptr, 0},
        {"p", "p1", 0, nullptr, 0}},
       true, false, false, {"s1@span:2"}, true},
      {"at target, then bubbling; phase 2 only at target, 3 only above, 1 never",
       kChain, true, false, false, {"t@span:2", "a@p:3", "c@body:3"}, true},
      {"an event that does not bubble stays at its target", kChain, false, false, false,
       {"t@span:2"}, true},
      {"input dispatch always bubbles", kChain, false, false, true,
       {"t@span:2", "a@p:3", "c@body:3"}, true},
      {"stopPropagation: the rest of this Dict runs, later nodes only for other groups",
       {{"span", "s1", 0, nullptr, test::kStop},
        {"span", "s2", 0, nullptr, 0},
        {"p", "p1", 0, nullptr, 0},
        {"p", "g", 0, "g", 0}},
       true, false, false, {"s1@span:2", "s2@span:2", "g@p:3"}, true},
      {"stopImmediatePropagation: the group stops at once",
       {{"span", "s1", 0, nullptr, test::kStopImmediate},
        {"span", "s2", 0, nullptr, 0},
        {"span", "g", 0, "g", 0},
        {"p", "p1", 0, nullptr, 0},
        {"p", "g2", 0, "g", 0}},
       true, false, false, {"s1@span:2", "g@span:2", "g2@p:3"}, true},
      {"preventDefault of a cancelable event", {{"span", "s", 0, nullptr, test::kPrevent}},
       true, true, false, {"s@span:2"}, false},
      {"preventDefault of an event that cannot be cancelled",
       {{"span", "s", 0, nullptr, test::kPrevent}}, true, false, false, {"s@span:2"}, true},
  };
  for (const Case& c : cases) {
    // Each case runs twice with one expected log, since listeners registered in the source must be
    // reached in the same order from the expanding layer.
    for (bool expandedLayer : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (expandedLayer ? " (expanding layer)" : " (source)"));
      Page page;
      for (const Listen& l : c.listeners) {
        EventListenerRecord record(evName("click"), page.logger(l.tag, l.action), l.phase);
        if (l.group != nullptr) record.group = test::atom(l.group);
        page.on(l.at, record);
      }
      uft::Value event = Event::create(evName("click"), c.bubbles, c.cancelable);
      mdom::Node start = expandedLayer ? page.expanded("span") : page.source("span");
      Processor* processor = page.doc.processor.get();
      bool result = c.toNode ? events::dispatchToNode(start, event, processor)
                             : events::dispatchEvent(start, event, processor, expandedLayer);
      EXPECT_EQ(page.log, c.want);
      EXPECT_EQ(result, c.result);
      // The target survives the end of the dispatch and is cleared by reset, so a caller can still
      // read it in between.
      EXPECT_TRUE(Event::of(event)->target.sameNode(start));
      Event::reset(event);
      EXPECT_TRUE(Event::of(event)->target.isNull());
    }
  }
}

TEST(EventDispatchTest, TypesNobodyRegisteredAreNotWalked) {
  Page page;
  page.on("span", EventListenerRecord(evName("click"), page.logger("s"), 0));
  // Only click is registered here, so load returns true as an event nobody prevented, and its
  // target is not set. The started flag is set all the same, which locks the event against later
  // retyping.
  uft::Value load = Event::create(evName("load"), true, false);
  EXPECT_TRUE(events::dispatchEvent(page.source("span"), load, nullptr, false));
  EXPECT_TRUE(Event::of(load)->target.isNull());
  EXPECT_NE(Event::of(load)->flags & events::kDispatchStarted, 0);

  // Update events always reach their listeners.
  uft::Value update = events::UpdateEvent::create(uft::predefinedAtom(uft::atoms::k_dpdf_update));
  // The Dict is set directly on the node instead of through on(), which would also register the
  // type and hide what is tested here.
  uft::Value dict;
  events::addListenerRecord(
      dict, EventListenerRecord(uft::predefinedAtom(uft::atoms::k_dpdf_update),
                                page.logger("u"), 0));
  page.source("p").traversal()->setNodeProperty(page.source("p"), events::listenersKey(), dict);
  events::dispatchEvent(page.source("p"), update, nullptr, false);
  EXPECT_EQ(page.log, std::vector<std::string>{"u@p:2/0"});

  // Not an event at all.
  EXPECT_FALSE(events::dispatchEvent(page.source("p"), test::atom("click"), nullptr, false));
  EXPECT_TRUE(events::dispatchToNode(page.source("p"), test::atom("click"), nullptr));
}

TEST(EventDispatchTest, QualifiedNameThenLocalName) {
  struct Case {
    const char* registered;  // "ev:x" registers the QName, else the plain atom
    const char* dispatched;
    bool reached;
  };
  const Case cases[] = {
      {"click", "ev:click", true},
      {"ev:click", "click", false},
      {"ev:click", "ev:click", true},
  };
  auto typeOf = [](const char* text) {
    std::string s = text;
    return s.rfind("ev:", 0) == 0 ? evName(s.c_str() + 3) : test::atom(text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.registered) + " <- " + c.dispatched);
    Page page;
    page.on("span", EventListenerRecord(typeOf(c.registered), page.logger("s"), 0));
    // The dispatched type is registered as well, so that a missing log entry comes from the
    // listener lookup and not from the early skip of unregistered types.
    events::registerEventType(page.doc.source.root, typeOf(c.dispatched));
    uft::Value event = Event::create(typeOf(c.dispatched), false, false);
    events::dispatchEvent(page.source("span"), event, nullptr, false);
    EXPECT_EQ(page.log.size(), c.reached ? 1u : 0u);
  }

  // Both names registered: the qualified name's Vector runs first.
  Page page;
  // Registered in the opposite order to the expected log, so the order of registration cannot
  // explain the result.
  page.on("span", EventListenerRecord(test::atom("DOMAttrModified"), page.logger("local"), 0));
  page.on("span", EventListenerRecord(evName("DOMAttrModified"), page.logger("qualified"), 0));
  uft::Value event = Event::create(evName("DOMAttrModified"), false, false);
  events::dispatchEvent(page.source("span"), event, nullptr, false);
  EXPECT_EQ(page.log, (std::vector<std::string>{"qualified@span:2", "local@span:2"}));
}

TEST(EventDispatchTest, KindListenersRunAfterTheNodesAndObeyItsStops) {
  Page page;
  // The record is a reference to state shared outside this page, so its listeners are saved and
  // put back; otherwise later tests with a span would see them and log into a destroyed vector.
  KnownNameRecord& span = knownNameRecordAt(kXhtmlSpan);
  const uft::Value saved = span.listeners;
  uft::Value kindDict;
  events::addListenerRecord(kindDict, EventListenerRecord(evName("click"), page.logger("kind"), 0));
  events::addListenerRecord(
      kindDict, [&] {
        EventListenerRecord other(evName("click"), page.logger("kind-g"), 0);
        other.group = test::atom("g");
        return other;
      }());
  span.listeners = kindDict;
  // This listener stops propagation for the default group. The kind Dict counts as a later step,
  // so kind is dropped while kind-g still runs. The call also registers click with the document,
  // which filling the kind Dict does not do.
  page.on("span", EventListenerRecord(evName("click"), page.logger("node", test::kStop), 0));
  uft::Value event = Event::create(evName("click"), true, false);
  events::dispatchEvent(page.source("span"), event, page.doc.processor.get(), false);
  span.listeners = saved;
  EXPECT_EQ(page.log, (std::vector<std::string>{"node@span:2", "kind-g@span:2"}));
}

TEST(EventDispatchTest, HandlerNodesReceiveActionEventsToABoundedDepth) {
  struct Case {
    const char* name;
    bool registerAction;
    bool handlerNamesItself;
    size_t actions;
  };
  const Case cases[] = {
      {"one action event", true, false, 1},
      {"action not registered in the document", false, false, 0},
      {"a handler naming itself ends at the depth limit", true, true, events::kMaxActionDepth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    mdom::Node handler = page.source("handler");
    uft::Value reference;
    // The listener value is a reference to a node instead of code; dispatch answers by sending an
    // action event to that node.
    handler.traversal()->getReference(&reference, handler, mdom::kStrongReference);
    page.on("span", EventListenerRecord(evName("click"), reference, 0));
    uft::Value dict;
    events::addListenerRecord(dict,
                              EventListenerRecord(evName("action"), page.logger("action"), 0));
    if (c.handlerNamesItself) {
      // With this record each action event at the handler causes another one there, and the
      // logger, which was added first, writes one entry per event until the depth limit ends the
      // chain.
      events::addListenerRecord(dict, EventListenerRecord(evName("action"), reference, 0));
    }
    // Set without registering, so that registerAction alone decides whether the document knows the
    // action type.
    handler.traversal()->setNodeProperty(handler, events::listenersKey(), dict);
    if (c.registerAction) events::registerEventTypes(page.doc.source.root, dict);
    uft::Value event = Event::create(evName("click"), false, false);
    EXPECT_TRUE(events::dispatchEvent(page.source("span"), event, nullptr, false));
    EXPECT_EQ(page.log.size(), c.actions);
    for (const std::string& entry : page.log) EXPECT_EQ(entry, "action@div:2");
  }
}

TEST(EventDispatchTest, InputAtATextNodeStartsAtItsElement) {
  Page page;
  page.on("span", EventListenerRecord(evName("click"), page.logger("s"), 0));
  mdom::Node text = test::at(page.doc.source.root, {0, 0, 0, 0, 0});
  text.traversal()->moveToChild(text, 0, false);
  uft::Value event = Event::create(evName("click"), false, false);
  EXPECT_TRUE(events::dispatchToNode(text, event, nullptr));
  EXPECT_TRUE(Event::of(event)->target.sameNode(page.source("span")));
  // dispatchToNode bubbles, so a target left at the text would have reached the span in phase 3;
  // the logged 2 confirms the move.
  EXPECT_EQ(page.log, std::vector<std::string>{"s@span:2"});
}

TEST(EventDispatchTest, UpdateScopes) {
  Page page;
  EXPECT_FALSE(events::isOutsideUpdateScope(page.source("span")));
  {
    // The scope lasts as long as this object; while it does, p and its descendants are in scope
    // and the sibling div is outside.
    events::UpdateScope scope(page.source("p"));
    EXPECT_FALSE(events::isOutsideUpdateScope(page.source("p")));
    EXPECT_FALSE(events::isOutsideUpdateScope(page.source("span")));
    EXPECT_TRUE(events::isOutsideUpdateScope(page.source("handler")));
    // A detached tree whose root is an element is not outside.
    mdom::Node detached = page.source("span");
    // The clone replaces the node passed in, so detached now stands for a copy of the span without
    // a parent.
    detached.traversal()->cloneNode(detached, true);
    EXPECT_FALSE(events::isOutsideUpdateScope(detached));
  }
  EXPECT_FALSE(events::isOutsideUpdateScope(page.source("handler")));
}

}  // namespace
}  // namespace xda
