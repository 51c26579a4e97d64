/*
 * Checks listener records and the two places they are looked up from: the Dict on a node, keyed by
 * event type with a Vector of records under each key, and the Set of registered types on the
 * document root. Records are added and removed by value, then the match predicates are tried
 * against phase, group, key mask, code and name. The last test covers registration, how it is seen
 * from the expanding layer, and the presence checks.
 */
#include "expansion/event_listener_record.h"

#include <gtest/gtest.h>

#include "event_test_util.h"
#include "foundation/dict.h"
#include "foundation/set.h"
#include "foundation/vector.h"

namespace xda {
namespace {

using events::EventListenerRecord;
using test::evName;

// Gives 0 for a value that is not a Dict, for a missing key and for an entry that is not a Vector,
// so a count of 0 does not tell these apart.
uint32_t countUnder(const uft::Value& dict, const uft::Value& key) {
  const uft::Value* vector = uft::Dict::isDict(dict) ? uft::Dict::find(dict, key) : nullptr;
  return vector != nullptr && uft::Vector::isVector(*vector) ? uft::Vector::length(*vector) : 0;
}

TEST(EventListenerRecordTest, DuplicatesAndRemoval) {
  std::vector<std::string> log;
  uft::Value listener = test::LoggingListener::make("l", 0, &log);
  EventListenerRecord base(evName("click"), listener, 0);
  // The group is not part of a record's identity: adding the same listener under another group
  // returns false and leaves one record.
  EventListenerRecord otherGroup = base;
  otherGroup.group = test::atom("g");
  struct Case {
    const char* name;
    EventListenerRecord second;
    bool added;
  };
  const Case cases[] = {
      {"equal record", base, false},
      {"only the group differs", otherGroup, false},
      {"phase differs", EventListenerRecord(evName("click"), listener, 2), true},
      {"mask differs", EventListenerRecord(evName("click"), listener, 0, 0x1, 0), true},
      {"code differs", EventListenerRecord(evName("click"), listener, 0, 0xFFFF, 7), true},
      {"name filter differs", EventListenerRecord(evName("click"), listener, 0, evName("a")),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uft::Value dict;
    EXPECT_TRUE(events::addListenerRecord(dict, base));
    EXPECT_EQ(events::addListenerRecord(dict, c.second), c.added);
    // A qualified type is stored under its prefixed name as a plain atom, here ev:click.
    EXPECT_EQ(countUnder(dict, test::atom("ev:click")), c.added ? 2u : 1u);
  }

  // Removing the first of two leaves the second at index 0; the last one
  // takes the key with it.
  uft::Value dict;
  EventListenerRecord second(evName("click"), listener, 2);
  events::addListenerRecord(dict, base);
  events::addListenerRecord(dict, second);
  EXPECT_TRUE(events::removeListenerRecord(dict, base));
  EXPECT_FALSE(events::removeListenerRecord(dict, base));
  const uft::Value* left = uft::Dict::find(dict, test::atom("ev:click"));
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(EventListenerRecord::fromValue(*uft::Vector::at(*left, 0))->phase, 2);
  EXPECT_TRUE(events::removeListenerRecord(dict, second));
  EXPECT_EQ(uft::Dict::find(dict, test::atom("ev:click")), nullptr);
}

TEST(EventListenerRecordTest, Predicates) {
  uft::Value stopped = uft::Set::single(test::atom("g"));
  EventListenerRecord any(evName("click"), uft::Value(), 0);
  EventListenerRecord bubbling(evName("click"), uft::Value(), 2);
  EventListenerRecord grouped = any;
  grouped.group = test::atom("g");
  // Filter for mask 0x4 and code 7: a key passes with 0x4 and 7, fails on code 8, and fails on
  // mask 0x1, which has no bit in common with 0x4.
  EventListenerRecord coded(evName("click"), uft::Value(), 0, 0x4, 7);
  struct Case {
    const char* name;
    bool got;
    bool want;
  };
  // The predicates are called while this array is built, so a crash in one of them happens before
  // a SCOPED_TRACE name is set.
  const Case cases[] = {
      {"phase 0 never captures", EventListenerRecord::matches(any, uft::Value(), 1), false},
      {"phase 0 at target", EventListenerRecord::matches(any, uft::Value(), 2), true},
      {"phase 2 not while bubbling", EventListenerRecord::matches(bubbling, uft::Value(), 3),
       false},
      {"a stopped group", EventListenerRecord::matches(grouped, stopped, 2), false},
      {"the default group is not stopped", EventListenerRecord::matches(any, stopped, 2), true},
      {"mask 0", EventListenerRecord::matchesKey(any, uft::Value(), 2, 0, 0), false},
      {"code filter 0 takes any code", EventListenerRecord::matchesKey(any, uft::Value(), 2, 1, 7),
       true},
      {"same code", EventListenerRecord::matchesKey(coded, uft::Value(), 2, 0x4, 7), true},
      {"other code", EventListenerRecord::matchesKey(coded, uft::Value(), 2, 0x4, 8), false},
      {"mask outside the filter", EventListenerRecord::matchesKey(coded, uft::Value(), 2, 0x1, 7),
       false},
      {"no name filter", EventListenerRecord::matchesName(any, uft::Value(), 2, evName("a")),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(EventListenerRecordTest, RegisteredTypesAndListenerPresence) {
  test::Expanded doc("<html xmlns='http://www.w3.org/1999/xhtml'><body/></html>");
  const mdom::Node& root = doc.source.root;
  // Registering a Dict without entries leaves the root without a property, not with an empty Set.
  events::registerEventTypes(root, uft::Dict::create(2));
  uft::Value none;
  root.traversal()->getNodeProperty(&none, root, events::registeredTypesKey());
  EXPECT_TRUE(none.isNull());

  uft::Value dict;
  events::addListenerRecord(dict, EventListenerRecord(evName("load"), uft::Value(), 0));
  events::addListenerRecord(
      dict, EventListenerRecord(evName("DOMNodeInsertedIntoDocument"), uft::Value(), 0));
  events::registerEventTypes(root, dict);
  // Same local name, other namespace: it is unknown while only ev:load is registered, and becomes
  // known once plain load is, since a plain name matches the local name of a qualified type.
  uft::Value otherNs = uft::QName::create(test::atom("http://example.org/x"), test::atom("x"),
                                          test::atom("load"));
  struct Case {
    const char* name;
    uft::Value type;
    bool want;
  };
  const Case before[] = {
      {"ev:load", evName("load"), true},
      {"ev:DOMNodeInsertedIntoDocument", evName("DOMNodeInsertedIntoDocument"), true},
      {"load of another namespace", otherNs, false},
      {"plain load", test::atom("load"), false},
  };
  for (const Case& c : before) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(events::isEventTypeRegistered(root, c.type), c.want);
    // The expanding layer reads the Set of the layer below.
    EXPECT_EQ(events::isEventTypeRegistered(doc.expandedRoot(), c.type), c.want);
  }
  events::registerEventType(root, test::atom("load"));
  EXPECT_TRUE(events::isEventTypeRegistered(root, otherNs));
  EXPECT_TRUE(events::isEventTypeRegistered(root, test::atom("load")));

  // An empty Vector is no record, yet counts as a listener entry.
  mdom::Node body = test::at(root, {0, 0});
  uft::Value emptied;
  EventListenerRecord click(evName("click"), uft::Value(), 0);
  // Adding a record first creates the key, so that the lookup below finds an entry to overwrite
  // with an empty Vector.
  events::addListenerRecord(emptied, click);
  *uft::Dict::lookup(emptied, test::atom("ev:click"), uft::kLookupFind) = uft::Vector::create(0, 1);
  EXPECT_FALSE(events::hasListenerRecords(emptied, evName("click")));
  body.traversal()->setNodeProperty(body, events::listenersKey(), emptied);
  // hasListenersAt goes by the entry for the type, unlike hasListenerRecords, so it can be true
  // where no listener would run.
  EXPECT_TRUE(events::hasListenersAt(body, evName("click"), doc.processor.get(), false));
  EXPECT_FALSE(events::hasListenersAt(body, evName("load"), doc.processor.get(), false));
  // Ids past every table have no kind Dict.
  EXPECT_TRUE(events::kindListeners(doc.processor.get(), 476u << 8 | 1).isNull());
  // 476u << 8 | 1 is 0x1dc01, as the shift binds tighter than the or. This much larger id has the
  // same low byte and must give null too.
  EXPECT_TRUE(events::kindListeners(doc.processor.get(), 0x7fffff01u).isNull());
}

}  // namespace
}  // namespace xda
