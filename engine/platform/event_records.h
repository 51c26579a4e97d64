#pragma once

#include <cstdint>

#include "platform/data_string.h"
#include "platform/interface.h"

namespace dpdoc {

// A DOM event of a document passed on to the renderer of a document it
// embeds, carried by a Renderer::handleEvent event (its `record`). The
// records live only for that call.
struct EventRecord : public dp::Interface {
  // Kinds answered by kind().
  enum Kind : int { kFocus = 0, kNavigation = 1, kMouse = 2, kText = 3, kKeyboard = 4 };

  // The record's kind.
  [[nodiscard]] virtual int kind() = 0;
  // The event within its kind (focus in 0 / out 1; navigation: first link 0,
  // last 1, next 2, previous 3, hide the focus 9, activate 10; mouse move 0, up 1,
  // down 2, over 4, out 5; key down 0 / up 1; text 0).
  [[nodiscard]] virtual int subKind() = 0;
  // Tells the event that the renderer consumed it.
  virtual void passOn() = 0;
};

// Modifier bits of the mouse and keyboard records.
enum EventModifier : int { kModifierShift = 0x100, kModifierControl = 0x200, kModifierAlt = 0x400 };

struct MouseEventRecord : public EventRecord {
  [[nodiscard]] virtual int button() = 0;
  [[nodiscard]] virtual int modifiers() = 0;
  [[nodiscard]] virtual int x() = 0;
  [[nodiscard]] virtual int y() = 0;
};

struct TextEventRecord : public EventRecord {
  [[nodiscard]] virtual dp::String text() = 0;
};

struct KeyboardEventRecord : public EventRecord {
  [[nodiscard]] virtual dp::String keyIdentifier() = 0;
  [[nodiscard]] virtual int modifiers() = 0;
  [[nodiscard]] virtual int keyCode() = 0;
};

}  // namespace dpdoc
