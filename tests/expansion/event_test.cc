/*
 * Checks event values by themselves: which interfaces each kind answers, and what the accessors
 * read from and write to the payload. An accessor is fetched with a query on one event and then
 * gets the event to work on as an argument in each call. State such as type, flags, phase and
 * targets lives in the event, where dispatch, retyping and reset change it. The last test calls
 * the element handler listener directly, without a dispatch.
 */
#include "expansion/event.h"

#include <gtest/gtest.h>

#include "event_test_util.h"
#include "expansion/element_handler.h"
#include "expansion/event_dispatch.h"
#include "foundation/string.h"

namespace xda {
namespace {

using events::Event;
using test::evName;

uft::Value iface(uft::AtomIndex id) { return uft::predefinedAtom(id); }

// For kinds made from a type and two zero integers; the plain, update and mutation events have
// create functions of their own.
template <typename Kind>
uft::Value makeKind() {
  return uft::makeStruct<Kind>(Kind::descriptor(), evName("click"), uint8_t{0}, uint16_t{0});
}

TEST(EventTest, KindsAnswerTheirInterfaces) {
  struct Case {
    const char* text;
    uft::Value event;
    uft::AtomIndex ownStruct;  // kNoAtom: none
    uft::AtomIndex ownAccessor;
    bool userInterface;  // CustomEvent and UIEvent accessors
    bool embed;
  };
  using namespace uft::atoms;
  // The order matters: the checks after the loop use entry 0 as a plain event and entry 4 as the
  // update event.
  const Case cases[] = {
      {"events::Event", Event::create(evName("click"), false, false), kNoAtom, kNoAtom, true,
       false},
      {"events::MouseEvent", makeKind<events::MouseEvent>(), k_events__MouseEvent__struct,
       k_events__MouseEvent__accessor, true, true},
      {"events::KeyboardEvent", makeKind<events::KeyboardEvent>(),
       k_events__KeyboardEvent__struct, k_events__KeyboardEvent__accessor, true, false},
      {"events::TextEvent", makeKind<events::TextEvent>(), k_events__TextEvent__struct,
       k_events__TextEvent__accessor, true, false},
      {"events::UpdateEvent", events::UpdateEvent::create(evName("update")),
       k_events__UpdateEvent__struct, k_events__UpdateEvent__accessor, false, false},
      {"events::MutationEvent",
       events::MutationEvent::create(evName("DOMAttrModified"), uft::Value(), uft::Value(),
                                     uft::Value()),
       k_events__MutationEvent__struct, k_events__MutationEvent__accessor, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(test::textOf(c.event.toString()), c.text);
    EXPECT_NE(Event::of(c.event), nullptr);
    EXPECT_TRUE(c.event.query(iface(k_events__Event__accessor), nullptr));
    EXPECT_EQ(c.event.query(iface(k_events__CustomEvent__accessor), nullptr), c.userInterface);
    EXPECT_EQ(c.event.query(iface(k_events__UIEvent__accessor), nullptr), c.userInterface);
    if (c.ownStruct != kNoAtom) {
      EXPECT_TRUE(c.event.query(iface(c.ownStruct), nullptr));
      EXPECT_TRUE(c.event.query(iface(c.ownAccessor), nullptr));
    }
    EXPECT_EQ(c.event.query(iface(k_embed), nullptr), c.embed);
    EXPECT_FALSE(c.event.query(iface(k_events__ExtEventListener__accessor), nullptr));
  }
  // setChangeFlags refuses an event of another kind by returning false; on the update event the 5
  // is read back through its accessor.
  EXPECT_FALSE(events::UpdateEvent::setChangeFlags(cases[0].event, 5));
  EXPECT_TRUE(events::UpdateEvent::setChangeFlags(cases[4].event, 5));
  EXPECT_EQ(events::accessorOf<events::UpdateEventAccessor>(
                cases[4].event, iface(k_events__UpdateEvent__accessor))
                ->changeFlags(cases[4].event),
            5u);
}

TEST(EventTest, BaseAccessorFlagsAndRetyping) {
  // The accessor comes from a temporary event that is gone after this statement, so it must not
  // depend on the event that supplied it.
  const auto& access = *events::accessorOf<events::EventAccessor>(
      Event::create(evName("x"), false, false), iface(uft::atoms::k_events__Event__accessor));
  uft::Value plain = Event::create(evName("click"), true, false);
  // The event was created with cancelable false, so the call leaves no trace.
  access.preventDefault(plain);
  EXPECT_FALSE(access.isDefaultPrevented(plain));
  EXPECT_EQ(test::textOf(access.type(plain)), "click");
  EXPECT_EQ(access.namespaceURI(plain), uft::predefinedAtom(uft::atoms::kNsXmlEvents));

  // Retyped with a namespace: a QName; a plain name: an atom.
  uft::Value ns = test::atom("http://example.org/events");
  // The last two arguments are bubbles and cancelable, so the same event now stops bubbling and
  // can be prevented.
  access.initEventNS(plain, ns, test::atom("ping"), false, true);
  EXPECT_EQ(uft::QName::localName(Event::of(plain)->type), test::atom("ping"));
  EXPECT_EQ(access.namespaceURI(plain), ns);
  EXPECT_FALSE(access.bubbles(plain));
  access.preventDefault(plain);
  EXPECT_TRUE(access.isDefaultPrevented(plain));
  // After this call the event no longer reads as prevented, and the null namespace gives a plain
  // atom as its type.
  access.initEventNS(plain, uft::Value(), test::atom("pong"), true, false);
  EXPECT_EQ(Event::of(plain)->type, test::atom("pong"));
  EXPECT_FALSE(access.isDefaultPrevented(plain));

  // After a dispatch started, retyping changes nothing.
  test::Expanded doc("<html xmlns='http://www.w3.org/1999/xhtml'/>");
  // Nobody registered pong, so no listener is walked, but the event is marked as started, and that
  // is enough to block retyping.
  events::dispatchEvent(test::at(doc.source.root, {0}), plain, nullptr, false);
  access.initEventNS(plain, uft::Value(), test::atom("other"), false, false);
  EXPECT_EQ(Event::of(plain)->type, test::atom("pong"));

  // The dispatcher interface: phases outside 1 to 3 leave the phase.
  const auto& custom = *events::accessorOf<events::CustomEventAccessor>(
      plain, iface(uft::atoms::k_events__CustomEvent__accessor));
  mdom::Node html = test::at(doc.source.root, {0});
  // Set to a value in range first, so that a phase left alone can be told from one overwritten
  // with 0 or 4; the current node is taken over in both cases.
  Event::of(plain)->eventPhase = events::kAtTarget;
  for (uint16_t phase : {0, 4}) {
    custom.setDispatchState(plain, html, phase);
    EXPECT_EQ(access.eventPhase(plain), events::kAtTarget);
    EXPECT_TRUE(Event::of(plain)->currentTarget.sameNode(html));
  }
  custom.setDispatchState(plain, html, 3);
  EXPECT_EQ(access.eventPhase(plain), events::kBubbling);
  Event::reset(plain);
  EXPECT_TRUE(Event::of(plain)->currentTarget.isNull());
}

TEST(EventTest, MouseAndMutationAccessors) {
  uft::Value mouse = makeKind<events::MouseEvent>();
  auto* payload = static_cast<events::MouseEvent*>(mouse.payload());
  payload->x = 7;
  payload->y = -3;
  // 0x300 sets two bits, 0x100 and 0x200, which together read as ctrl and shift held; alt and meta
  // stay clear.
  payload->modifiers = 0x300;
  payload->embedX = 1.5f;
  const auto& m = *events::accessorOf<events::MouseEventAccessor>(
      mouse, iface(uft::atoms::k_events__MouseEvent__accessor));
  EXPECT_EQ(m.screenX(mouse), m.clientX(mouse));
  EXPECT_EQ(m.screenY(mouse), -3);
  EXPECT_TRUE(m.ctrlKey(mouse));
  EXPECT_TRUE(m.shiftKey(mouse));
  EXPECT_FALSE(m.altKey(mouse));
  EXPECT_FALSE(m.metaKey(mouse));
  events::EmbedPosition embed{};
  ASSERT_TRUE(mouse.query(iface(uft::atoms::k_embed), &embed));
  EXPECT_EQ(embed.x, 1.5f);

  struct Case {
    const char* type;
    const char* prev;  // null: no value
    const char* next;
    int attrChange;
  };
  // attrChange follows from which values are present: no previous value is an addition, 2; no next
  // value is a removal, 3; both present is a modification, 1. With neither value the result is 1
  // as well, as the subtree case shows.
  const Case cases[] = {
      {"DOMCharacterDataModified", "a", "b", 1},
      {"DOMAttrModified", nullptr, "b", 2},
      {"DOMAttrModified", "a", nullptr, 3},
      {"DOMAttrModified", "a", "b", 1},
      {"DOMSubtreeModified", nullptr, nullptr, 1},
  };
  auto valueOf = [](const char* text) { return text ? test::atom(text) : uft::Value(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    uft::Value event = events::MutationEvent::create(evName(c.type), test::atom("class"),
                                                     valueOf(c.prev), valueOf(c.next));
    const auto& access = *events::accessorOf<events::MutationEventAccessor>(
        event, iface(uft::atoms::k_events__MutationEvent__accessor));
    EXPECT_EQ(access.attrChange(event), c.attrChange);
    EXPECT_EQ(test::textOf(access.prevValue(event)), c.prev ? c.prev : "");
    EXPECT_EQ(test::textOf(access.attrName(event)), "class");
    // A copy keeps its own values through a reset of the original.
    uft::Value copy = uft::Value::copyUnique(event);
    // Reset drops the values of the original; if the copy shared its payload, the class name
    // checked below would be gone too.
    Event::reset(event);
    EXPECT_TRUE(access.attrName(event).isNull());
    EXPECT_EQ(test::textOf(access.attrName(copy)), "class");
  }

  test::Expanded doc("<html xmlns='http://www.w3.org/1999/xhtml'><body/></html>");
  mdom::Node body = test::at(doc.source.root, {0, 0});
  for (const char* type : {"DOMNodeInserted", "DOMAttrModified"}) {
    uft::Value event =
        events::MutationEvent::create(evName(type), uft::Value(), uft::Value(), uft::Value());
    // The target is set by hand since no dispatch runs. For an insertion relatedNode is the
    // target's parent, html for body; for an attribute change it is null.
    Event::of(event)->target = body;
    const auto& access = *events::accessorOf<events::MutationEventAccessor>(
        event, iface(uft::atoms::k_events__MutationEvent__accessor));
    bool inserted = std::string(type) == "DOMNodeInserted";
    EXPECT_EQ(access.relatedNode(event).sameNode(test::at(doc.source.root, {0})), inserted);
    EXPECT_EQ(access.relatedNode(event).isNull(), !inserted);
  }
}

TEST(EventTest, ElementHandlerListenerWithoutHandlerDoesNothing) {
  const uft::Value& listener = ElementHandlerExtEventListener::handleEventListener();
  EXPECT_EQ(test::textOf(listener.toString()), "ElementHandlerExtEventListener");
  const auto* code = events::accessorOf<events::ExtEventListener>(
      listener, iface(uft::atoms::k_events__ExtEventListener__accessor));
  ASSERT_NE(code, nullptr);

  test::Expanded doc("<html xmlns='http://www.w3.org/1999/xhtml'><body/></html>");
  mdom::Node body = test::at(doc.source.root, {0, 0});
  uft::Value event = Event::create(evName("click"), false, false);
  // No handler for the kind: nothing happens.
  code->handleEvent(listener, doc.processor.get(), body, 0x1dc01, event);
  // This time the body's own kind id is passed. There is nothing to compare afterwards: the test
  // passes when both calls return.
  code->handleEvent(listener, doc.processor.get(), body,
                    static_cast<uint32_t>(body.traversal()->nodeType(body)), event);
}

}  // namespace
}  // namespace xda
