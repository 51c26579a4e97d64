/*
 * Builds DOM events as reference-held struct Values and answers the questions other code asks of
 * them. Each kind gets one descriptor, made from its KindTraits, whose query function maps an
 * interface atom to the event's payload or to a stateless accessor object. A caller first queries
 * an event for an accessor, then hands the same event back to that accessor's methods, which find
 * the payload again through Event::of or kindOf. Dispatch state lives in the payload's flags,
 * phase and node fields, so creation, retyping, dispatch and reset all work on the same struct.
 */
#include "expansion/event.h"

#include <type_traits>

#include "dom/attr_config.h"
#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/expander_dom.h"
#include "expansion/node_steps_internal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"

namespace events {
namespace {

// The accessor objects hold no fields; only their addresses matter. Those addresses leave this
// translation unit through queries, so the objects need static lifetime, and one object serves
// every event of its kind.
const EventAccessor kEventAccessor;
const CustomEventAccessor kCustomEventAccessor;
const UIEventAccessor kUIEventAccessor;
const MouseEventAccessor kMouseEventAccessor;
const KeyboardEventAccessor kKeyboardEventAccessor;
const TextEventAccessor kTextEventAccessor;
const UpdateEventAccessor kUpdateEventAccessor;
const MutationEventAccessor kMutationEventAccessor;

// Writes an accessor object's address into a query's out word.
bool answer(void* out, const void* object) {
  // A null out turns the query into a plain yes or no test. Otherwise out must point to one
  // pointer-sized word, whatever pointer type the caller declared it with.
  if (out != nullptr) *static_cast<const void**>(out) = object;
  return true;
}

// The interfaces every kind but the update event answers besides its own.
bool queryBase(Event* event, uft::AtomIndex iface, void* out, bool userInterface) {
  // Where userInterface is false, the && stops before answer runs, so a refused interface also
  // leaves the caller's out word untouched.
  switch (iface) {
    case uft::atoms::k_events__Event__struct:
      return answer(out, event);
    case uft::atoms::k_events__Event__accessor:
      return answer(out, &kEventAccessor);
    case uft::atoms::k_events__CustomEvent__accessor:
      return userInterface && answer(out, &kCustomEventAccessor);
    case uft::atoms::k_events__UIEvent__accessor:
      return userInterface && answer(out, &kUIEventAccessor);
    default:
      return false;
  }
}

// Which interfaces a kind answers: its struct and accessor atoms, and whether
// it is a user-interface event.
template <typename Kind>
struct KindTraits;

// The base kind names no atoms of its own because queryBase already answers its struct and
// accessor. The kNoAtom entries are placeholders that queryKind never matches, so the null
// accessor here is never given out.
template <>
struct KindTraits<Event> {
  static constexpr const char* kDescriptorName = "events::EventStruct";
  static constexpr const char* kText = "events::Event";
  static constexpr uft::AtomIndex kStruct = uft::atoms::kNoAtom;
  static constexpr uft::AtomIndex kAccessor = uft::atoms::kNoAtom;
  static constexpr const void* accessor() { return nullptr; }
  static constexpr bool kUserInterface = true;
};

template <>
struct KindTraits<MouseEvent> {
  static constexpr const char* kDescriptorName = "events::MouseEventStruct";
  static constexpr const char* kText = "events::MouseEvent";
  static constexpr uft::AtomIndex kStruct = uft::atoms::k_events__MouseEvent__struct;
  static constexpr uft::AtomIndex kAccessor = uft::atoms::k_events__MouseEvent__accessor;
  static const void* accessor() { return &kMouseEventAccessor; }
  static constexpr bool kUserInterface = true;
};

template <>
struct KindTraits<KeyboardEvent> {
  static constexpr const char* kDescriptorName = "events::KeyboardEventStruct";
  static constexpr const char* kText = "events::KeyboardEvent";
  static constexpr uft::AtomIndex kStruct = uft::atoms::k_events__KeyboardEvent__struct;
  static constexpr uft::AtomIndex kAccessor = uft::atoms::k_events__KeyboardEvent__accessor;
  static const void* accessor() { return &kKeyboardEventAccessor; }
  static constexpr bool kUserInterface = true;
};

template <>
struct KindTraits<TextEvent> {
  static constexpr const char* kDescriptorName = "events::TextEventStruct";
  static constexpr const char* kText = "events::TextEvent";
  static constexpr uft::AtomIndex kStruct = uft::atoms::k_events__TextEvent__struct;
  static constexpr uft::AtomIndex kAccessor = uft::atoms::k_events__TextEvent__accessor;
  static const void* accessor() { return &kTextEventAccessor; }
  static constexpr bool kUserInterface = true;
};

// With kUserInterface false, an update event refuses the CustomEvent and UIEvent accessors, so
// setDispatchState cannot be reached by querying one. Its base struct and EventAccessor are still
// answered.
template <>
struct KindTraits<UpdateEvent> {
  static constexpr const char* kDescriptorName = "events::UpdateEventStruct";
  static constexpr const char* kText = "events::UpdateEvent";
  static constexpr uft::AtomIndex kStruct = uft::atoms::k_events__UpdateEvent__struct;
  static constexpr uft::AtomIndex kAccessor = uft::atoms::k_events__UpdateEvent__accessor;
  static const void* accessor() { return &kUpdateEventAccessor; }
  static constexpr bool kUserInterface = false;
};

// Here kUserInterface only opens the CustomEvent and UIEvent accessors; mutation events need the
// former for their node and phase to be set through a query.
template <>
struct KindTraits<MutationEvent> {
  static constexpr const char* kDescriptorName = "events::MutationEventStruct";
  static constexpr const char* kText = "events::MutationEvent";
  static constexpr uft::AtomIndex kStruct = uft::atoms::k_events__MutationEvent__struct;
  static constexpr uft::AtomIndex kAccessor = uft::atoms::k_events__MutationEvent__accessor;
  static const void* accessor() { return &kMutationEventAccessor; }
  static constexpr bool kUserInterface = true;
};

// Answers for one kind: its own struct and accessor first, then the mouse-only position, then what
// all kinds share. A mouse event asked for the Event struct therefore falls through to queryBase
// and yields the same payload seen as its base.
template <typename Kind>
bool queryKind(const uft::StructDescriptor*, void* payload, const uft::Value& iface, void* out) {
  using Traits = KindTraits<Kind>;
  auto* kind = static_cast<Kind*>(payload);
  uft::AtomIndex id = iface.atomIndex();
  // This test has to precede the comparisons: the base kind's traits hold kNoAtom, so without it a
  // query with no atom would match kStruct and be answered with the payload.
  if (id == uft::atoms::kNoAtom) return false;
  if (id == Traits::kStruct) return answer(out, kind);
  if (id == Traits::kAccessor) return answer(out, Traits::accessor());
  if constexpr (std::is_same_v<Kind, MouseEvent>) {
    // Unlike the other answers, this one copies two floats by value, so out must point to an
    // EmbedPosition and not to a pointer. For embedX 12.5 and embedY 3 the caller receives {12.5,
    // 3}, which later changes to the event do not alter.
    if (id == uft::atoms::k_embed) {
      if (out != nullptr) *static_cast<EmbedPosition*>(out) = {kind->embedX, kind->embedY};
      return true;
    }
  }
  return queryBase(static_cast<Event*>(kind), id, out, Traits::kUserInterface);
}

// The text depends on the kind alone, never on the payload: a mouse event reads
// "events::MouseEvent", while its descriptor is named "events::MouseEventStruct".
template <typename Kind>
uft::Value kindText(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString(KindTraits<Kind>::kText);
}

// The descriptor of a kind: its destructor releases the kind's fields last
// first, then the base fields (trigger, type, target, current target); its
// copy keeps references of its own.
template <typename Kind>
const uft::StructDescriptor* kindDescriptor() {
  // Built once, on the first call for the kind, and then shared. The descriptor's address
  // identifies the kind: makeStruct stamps it on new events and kindOf compares with it, so there
  // must be exactly one per kind.
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record =
        uft::StructTypeOps<Kind>::make(KindTraits<Kind>::kDescriptorName);
    record.toString = kindText<Kind>;
    record.query = queryKind<Kind>;
    return record;
  }();
  return &kDescriptor;
}

// The kind's payload when value is an event of that kind, else null.
template <typename Kind>
Kind* kindOf(const uft::Value& value) {
  // Matches the exact kind only. kindOf<Event> would not find a mouse event, which carries a
  // descriptor of its own; Event::of is the way to the base fields of any kind.
  return uft::structPayload<Kind>(value, kindDescriptor<Kind>());
}

// A node seen one layer down when it belongs to the expanding layer.
mdom::Node belowExpandingLayer(const mdom::Node& node) {
  return xda::inExpandingLayer(node) ? xda::ExpanderDOM::sourceNodeOf(node) : node;
}


bool hasLocalName(const uft::Value& type, uft::AtomIndex name) {
  // Compares the local name only, so a type matches whatever its namespace, and a plain atom
  // matches as well as a QName.
  return uft::QName::localName(type).atomIndex() == name;
}

// The string form of a mutation value, the empty string for null.
uft::Value stringOrEmpty(const uft::Value& value) {
  if (value.isNull()) return uft::predefinedAtom(uft::atoms::kEmptyString);
  return value.toString();
}

}  // namespace

// --- Event ---

const uft::StructDescriptor* Event::descriptor() { return kindDescriptor<Event>(); }
const uft::StructDescriptor* MouseEvent::descriptor() { return kindDescriptor<MouseEvent>(); }
const uft::StructDescriptor* KeyboardEvent::descriptor() {
  return kindDescriptor<KeyboardEvent>();
}
const uft::StructDescriptor* TextEvent::descriptor() { return kindDescriptor<TextEvent>(); }
const uft::StructDescriptor* UpdateEvent::descriptor() { return kindDescriptor<UpdateEvent>(); }
const uft::StructDescriptor* MutationEvent::descriptor() {
  return kindDescriptor<MutationEvent>();
}

uft::Value Event::create(const uft::Value& type, bool bubbles, bool cancelable) {
  // Both true gives 0x01 | 0x02 = 0x03. The stop, prevented and dispatch-started bits start clear.
  uint8_t flags = (bubbles ? kBubbles : 0) | (cancelable ? kCancelable : 0);
  return uft::makeStruct<Event>(descriptor(), type, flags, uint16_t{0});
}

// Goes through the query interface because each kind has its own descriptor, and every kind
// answers the Event struct atom. The result points into the event's payload and owns nothing, so
// the caller must keep the Value alive while using it.
Event* Event::of(const uft::Value& value) {
  Event* event = nullptr;
  return value.query(uft::predefinedAtom(uft::atoms::k_events__Event__struct), &event) ? event
                                                                                        : nullptr;
}

void Event::setTriggerEvent(const uft::Value& event, const uft::Value& trigger) {
  if (Event* payload = of(event)) payload->triggerEvent = trigger;
}

// Clears the fields of the derived kind, if it is one of the two tested, and then the base fields.
// Since flags stay, an event that was dispatched still has kDispatchStarted set and initEventNS
// keeps refusing it after a reset.
void Event::reset(const uft::Value& event) {
  Event* payload = of(event);
  if (payload == nullptr) return;
  if (MouseEvent* mouse = kindOf<MouseEvent>(event)) mouse->relatedTarget.clear();
  if (MutationEvent* mutation = kindOf<MutationEvent>(event)) {
    mutation->attrName.release();
    mutation->prevValue.release();
    mutation->newValue.release();
  }
  payload->currentTarget.clear();
  payload->target.clear();
  payload->triggerEvent.release();
}

uft::Value UpdateEvent::create(const uft::Value& type) {
  return uft::makeStruct<UpdateEvent>(descriptor(), type, uint8_t{0}, uint16_t{0});
}

// Replaces the stored flags and does not merge them: setting 0x1 and then 0x4 leaves 0x4. A caller
// that gathers several changes must combine the bits first.
bool UpdateEvent::setChangeFlags(const uft::Value& event, uint32_t flags) {
  UpdateEvent* update = kindOf<UpdateEvent>(event);
  if (update == nullptr) return false;
  update->changeFlags = flags;
  return true;
}

uft::Value MutationEvent::create(const uft::Value& type, const uft::Value& attrName,
                                 const uft::Value& prevValue, const uft::Value& newValue) {
  // The inherited constructor takes base fields only, so the three mutation values are filled in
  // afterwards. kindOf cannot fail here, as the struct was just made with this kind's descriptor.
  // Null values are kept as null, because attrChange tells additions and removals apart by them.
  uft::Value result = uft::makeStruct<MutationEvent>(descriptor(), type, uint8_t{0}, uint16_t{0});
  MutationEvent* mutation = kindOf<MutationEvent>(result);
  mutation->attrName = attrName;
  mutation->prevValue = prevValue;
  mutation->newValue = newValue;
  return result;
}

// --- EventAccessor ---

uft::Value EventAccessor::type(const uft::Value& event) const {
  // Precondition shared by the accessor methods below: event must be of the kind the accessor
  // serves, since the payload pointer is used without a null test. Obtaining the accessor by
  // querying that same event ensures this.
  return uft::QName::localName(Event::of(event)->type);
}

mdom::Node EventAccessor::target(const uft::Value& event) const {
  return belowExpandingLayer(Event::of(event)->target);
}

mdom::Node EventAccessor::currentTarget(const uft::Value& event) const {
  return belowExpandingLayer(Event::of(event)->currentTarget);
}

uint8_t EventAccessor::eventPhase(const uft::Value& event) const {
  return Event::of(event)->eventPhase;
}

bool EventAccessor::bubbles(const uft::Value& event) const {
  return (Event::of(event)->flags & kBubbles) != 0;
}

bool EventAccessor::cancelable(const uft::Value& event) const {
  return (Event::of(event)->flags & kCancelable) != 0;
}

void EventAccessor::stopPropagation(const uft::Value& event) const {
  Event::of(event)->flags |= kStopPropagation;
}

void EventAccessor::preventDefault(const uft::Value& event) const {
  Event* payload = Event::of(event);
  // A cancelable event with flags 0x03 becomes 0x43; one with 0x01 stays 0x01, and the caller gets
  // no sign that the request was ignored.
  if ((payload->flags & kCancelable) != 0) payload->flags |= kDefaultPrevented;
}

uft::Value EventAccessor::namespaceURI(const uft::Value& event) const {
  return uft::QName::namespaceURI(Event::of(event)->type);
}

void EventAccessor::stopImmediatePropagation(const uft::Value& event) const {
  // Sets bit 0x20 alone; kStopPropagation, 0x10, stays as it was.
  Event::of(event)->flags |= kStopImmediate;
}

bool EventAccessor::isDefaultPrevented(const uft::Value& event) const {
  return (Event::of(event)->flags & kDefaultPrevented) != 0;
}

uft::Value EventAccessor::triggerEvent(const uft::Value& event) const {
  return Event::of(event)->triggerEvent;
}

void EventAccessor::initEventNS(const uft::Value& event, const uft::Value& namespaceURI,
                                const uft::Value& localName, bool canBubble,
                                bool cancelable) const {
  Event* payload = Event::of(event);
  // Once dispatch has begun, type and flags must hold still for the listeners, so the call returns
  // without changing either.
  if ((payload->flags & kDispatchStarted) != 0) return;
  // The "x" is a fixed filler: type() and namespaceURI() read back only the other two parts.
  // Without a namespace the name is made an atom, which hasLocalName needs for its comparison by
  // atom index.
  payload->type = namespaceURI.isNull()
                      ? localName.atomize()
                      : uft::QName::create(namespaceURI, uft::String::atomFromCString("x"),
                                           localName);
  // Assigned, not merged: an event at 0x43 retyped with canBubble false and cancelable true ends
  // at 0x02, so the prevented default is gone.
  payload->flags = (canBubble ? kBubbles : 0) | (cancelable ? kCancelable : 0);
}

// --- The other accessors ---

void CustomEventAccessor::setDispatchState(const uft::Value& event, const mdom::Node& node,
                                           uint16_t phase) const {
  Event* payload = Event::of(event);
  payload->currentTarget = node;
  // The node above is stored even when the phase is rejected: phase 0 or 4 keeps the old
  // eventPhase. The range is tested before narrowing to 8 bits, since 257 would otherwise turn
  // into 1 and pass for kCapturing.
  if (phase >= kCapturing && phase <= kBubbling) payload->eventPhase = static_cast<uint8_t>(phase);
}

uint16_t UIEventAccessor::detail(const uft::Value& event) const {
  return Event::of(event)->detail;
}

int32_t MouseEventAccessor::screenX(const uft::Value& event) const {
  return kindOf<MouseEvent>(event)->x;
}

int32_t MouseEventAccessor::screenY(const uft::Value& event) const {
  return kindOf<MouseEvent>(event)->y;
}

bool MouseEventAccessor::ctrlKey(const uft::Value& event) const {
  // Modifier bits combine: 0x300 reports both control and shift. The keyboard accessor uses the
  // same masks.
  return (kindOf<MouseEvent>(event)->modifiers & 0x200) != 0;
}

bool MouseEventAccessor::shiftKey(const uft::Value& event) const {
  return (kindOf<MouseEvent>(event)->modifiers & 0x100) != 0;
}

bool MouseEventAccessor::altKey(const uft::Value& event) const {
  return (kindOf<MouseEvent>(event)->modifiers & 0x400) != 0;
}

uint16_t MouseEventAccessor::button(const uft::Value& event) const {
  return kindOf<MouseEvent>(event)->button;
}

mdom::Node MouseEventAccessor::relatedTarget(const uft::Value& event) const {
  // Returned as stored; the mapping to the layer below that target() and currentTarget() apply is
  // not made here.
  return kindOf<MouseEvent>(event)->relatedTarget;
}

bool KeyboardEventAccessor::ctrlKey(const uft::Value& event) const {
  return (kindOf<KeyboardEvent>(event)->modifiers & 0x200) != 0;
}

bool KeyboardEventAccessor::shiftKey(const uft::Value& event) const {
  return (kindOf<KeyboardEvent>(event)->modifiers & 0x100) != 0;
}

bool KeyboardEventAccessor::altKey(const uft::Value& event) const {
  return (kindOf<KeyboardEvent>(event)->modifiers & 0x400) != 0;
}

uft::Value KeyboardEventAccessor::keyIdentifier(const uft::Value& event) const {
  return kindOf<KeyboardEvent>(event)->keyIdentifier;
}

uint16_t KeyboardEventAccessor::keyLocation(const uft::Value& event) const {
  return kindOf<KeyboardEvent>(event)->keyLocation;
}

uft::Value TextEventAccessor::data(const uft::Value& event) const {
  return kindOf<TextEvent>(event)->data;
}

uint32_t UpdateEventAccessor::changeFlags(const uft::Value& event) const {
  return kindOf<UpdateEvent>(event)->changeFlags;
}

// The parent is looked up when asked, not recorded in the event, so for a removal it can be found
// only while the target is still attached to it.
mdom::Node MutationEventAccessor::relatedNode(const uft::Value& event) const {
  const MutationEvent* mutation = kindOf<MutationEvent>(event);
  if (!hasLocalName(mutation->type, uft::atoms::k_DOMNodeInserted) &&
      !hasLocalName(mutation->type, uft::atoms::k_DOMNodeRemoved)) {
    return mdom::Node();
  }
  // toParent moves the node it is given, so it works on a copy and the event's target stays put.
  // An empty target, as after Event::reset, has no traversal and is caught before the move; a node
  // without a parent also yields the empty node.
  mdom::Node parent = mutation->target;
  if (parent.traversal() == nullptr || !xda::toParent(parent)) {
    return mdom::Node();
  }
  return parent;
}

uft::Value MutationEventAccessor::prevValue(const uft::Value& event) const {
  // Null and the empty string look alike in this answer; attrChange still tells an absent value
  // from an empty one.
  return stringOrEmpty(kindOf<MutationEvent>(event)->prevValue);
}

uft::Value MutationEventAccessor::newValue(const uft::Value& event) const {
  return stringOrEmpty(kindOf<MutationEvent>(event)->newValue);
}

uft::Value MutationEventAccessor::attrName(const uft::Value& event) const {
  const uft::Value& name = kindOf<MutationEvent>(event)->attrName;
  // Null is passed through here, unlike in prevValue and newValue, which turn it into the empty
  // string.
  if (name.isNull()) return name;
  // The record test must come before the plain conversion, so that a configuration record yields
  // the attribute's name and not the text of the record itself.
  if (const mdom::AttrConfig* config = mdom::AttrConfig::fromValue(name)) {
    return config->name.toString();
  }
  return name.toString();
}

int MutationEventAccessor::attrChange(const uft::Value& event) const {
  const MutationEvent* mutation = kindOf<MutationEvent>(event);
  if (!hasLocalName(mutation->type, uft::atoms::k_DOMAttrModified)) return 1;
  // For "DOMAttrModified", a null side means the attribute was absent then: null to "5" gives 2,
  // "5" to null gives 3, "5" to "6" gives 1. The new value is tested first, so two nulls count as
  // a removal.
  if (mutation->newValue.isNull()) return 3;
  return mutation->prevValue.isNull() ? 2 : 1;
}

}  // namespace events
