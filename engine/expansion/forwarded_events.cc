/*
 * Turns a DOM event into a record on the stack and hands it to an embedded document's renderer.
 * The event's type name selects the record class, and its position in a list of names becomes the
 * sub-kind. Mouse, keyboard and text events must also carry the matching payload struct, from
 * which the record copies its fields before the renderer runs. The renderer can answer through the
 * record: passOn on a focus record prevents the DOM event's default, while the other records
 * ignore it.
 */
#include "expansion/forwarded_events.h"

#include <cmath>
#include <cstring>

#include "expansion/event.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "platform/event_records.h"
#include "platform/renderer.h"

namespace xda {
namespace {

// Modifier bits outside these three are dropped before a renderer sees them.
constexpr int kModifierMask = dpdoc::kModifierShift | dpdoc::kModifierControl | dpdoc::kModifierAlt;

// The sub-kind of a type among names (index), or -1.
int indexOf(const std::string& type, std::initializer_list<const char*> names) {
  // The position is the value the renderer receives, so reordering a caller's list changes the
  // meaning of its records.
  int i = 0;
  for (const char* name : names) {
    if (type == name) return i;
    ++i;
  }
  return -1;
}

// What every record holds: the DOM event (one reference) and its sub-kind.
template <typename Interface, int kId, int kKind>
class Record : public Interface {
 public:
  // Holding the event by Value keeps it referenced while the renderer works, which passOn of a
  // focus record relies on.
  Record(const uft::Value& event, int subKind) : m_event(event), m_subKind(subKind) {}
  [[nodiscard]] int interfaceId() const final { return kId; }
  [[nodiscard]] int kind() final { return kKind; }
  [[nodiscard]] int subKind() final { return m_subKind; }
  void passOn() override {}

 protected:
  uft::Value m_event;
  int m_subKind;
};

class FocusRecord final : public Record<dpdoc::EventRecord, 41, dpdoc::EventRecord::kFocus> {
 public:
  using Record::Record;
  // The renderer took the focus change: the event's default is prevented.
  void passOn() override { events::EventAccessor().preventDefault(m_event); }
};

class MouseRecord final : public Record<dpdoc::MouseEventRecord, 44, dpdoc::EventRecord::kMouse> {
 public:
  // Coordinates are rounded to the nearest integer with halves going up, also below zero: 2.5
  // gives 3, -2.5 gives -2 and -1.2 gives -1.
  MouseRecord(const uft::Value& event, int subKind, const events::MouseEvent& mouse)
      : Record(event, subKind),
        m_x(static_cast<int>(std::floor(mouse.embedX + 0.5f))),
        m_y(static_cast<int>(std::floor(mouse.embedY + 0.5f))),
        m_button(mouse.button),
        m_modifiers(mouse.modifiers & kModifierMask) {}
  [[nodiscard]] int button() override { return m_button; }
  [[nodiscard]] int modifiers() override { return m_modifiers; }
  [[nodiscard]] int x() override { return m_x; }
  [[nodiscard]] int y() override { return m_y; }

 private:
  int m_x, m_y, m_button, m_modifiers;
};

class TextRecord final : public Record<dpdoc::TextEventRecord, 45, dpdoc::EventRecord::kText> {
 public:
  // Text input has a single form, so the sub-kind is fixed at 0.
  TextRecord(const uft::Value& event, const uft::Value& text) : Record(event, 0), m_text(text) {}
  [[nodiscard]] dp::String text() override { return dp::String::fromUftString(m_text.toString()); }

 private:
  uft::Value m_text;
};

class KeyboardRecord final : public Record<dpdoc::KeyboardEventRecord, 46, dpdoc::EventRecord::kKeyboard> {
 public:
  KeyboardRecord(const uft::Value& event, int subKind, const events::KeyboardEvent& key)
      : Record(event, subKind),
        m_identifier(key.keyIdentifier),
        m_modifiers(key.modifiers & kModifierMask),
        m_location(key.keyLocation) {}
  [[nodiscard]] dp::String keyIdentifier() override { return dp::String::fromUftString(m_identifier.toString()); }
  [[nodiscard]] int modifiers() override { return m_modifiers; }
  // The DOM event carries no key code; the key's location stands in for it.
  [[nodiscard]] int keyCode() override { return m_location; }

 private:
  uft::Value m_identifier;
  int m_modifiers;
  int m_location;
};

// Hands record to renderer in an event of type 0 (no key, no pointer).
void handOver(dpdoc::Renderer& renderer, dpdoc::EventRecord& record) {
  // Both the event and the record it points to are locals of the callers' frames, so a renderer
  // must not keep either pointer after handleEvent returns.
  dpdoc::Event event;
  event.record = &record;
  renderer.handleEvent(&event);
}

}  // namespace

std::string eventTypeName(const uft::Value& event) {
  const events::Event* payload = events::Event::of(event);
  if (payload == nullptr) return std::string();
  // When the type yields no local name, the type itself is converted to text; if that is no string
  // either, the result is empty and forwardEvent matches nothing.
  uft::Value local = uft::QName::localName(payload->type);
  uft::Value text = local.isNull() ? payload->type.toString() : local.toString();
  return text.isString() ? std::string(uft::String::data(text), uft::String::length(text)) : std::string();
}

bool forwardEvent(dpdoc::Renderer& renderer, const uft::Value& event) {
  const std::string type = eventTypeName(event);
  // No payload check is needed here: the record uses only the event itself, and a non-empty type
  // name already shows that it is one.
  if (int sub = indexOf(type, {"DOMFocusIn", "DOMFocusOut"}); sub >= 0) {
    FocusRecord record(event, sub);
    handOver(renderer, record);
    return true;
  }
  // The empty entry holds index 3 open, so that mouseover is 4 and mouseout is 5. The test for an
  // empty type keeps a value that is no event, whose name is also empty, from matching that entry.
  if (int sub = indexOf(type, {"mousemove", "mouseup", "mousedown", "", "mouseover", "mouseout"});
      sub >= 0 && !type.empty()) {
    const auto* mouse = uft::structPayload<events::MouseEvent>(event, events::MouseEvent::descriptor());
    // A matching name does not prove the payload: an event named mousemove but built as another
    // struct is refused here, before anything is handed over.
    if (mouse == nullptr) return false;
    MouseRecord record(event, sub, *mouse);
    handOver(renderer, record);
    return true;
  }
  if (int sub = indexOf(type, {"keydown", "keyup"}); sub >= 0) {
    const auto* key = uft::structPayload<events::KeyboardEvent>(event, events::KeyboardEvent::descriptor());
    if (key == nullptr) return false;
    KeyboardRecord record(event, sub, *key);
    handOver(renderer, record);
    return true;
  }
  if (type == "textInput") {
    const auto* text = uft::structPayload<events::TextEvent>(event, events::TextEvent::descriptor());
    if (text == nullptr) return false;
    TextRecord record(event, text->data);
    handOver(renderer, record);
    return true;
  }
  return false;
}

}  // namespace xda
