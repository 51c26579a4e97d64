#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mdom {

class KorvelTraversal;

// Payload of "KRNodeReference": a Value that keeps designating one node of a
// Korvel traversal. When the traversal dies it clears every reference it
// handed out, which then answers only "mdom::Reference::check".
struct KorvelNodeReference {
  uint8_t weak;                // 1 weak, 0 strong
  int32_t slot;                // index in the traversal's reference table, or -1
  uint32_t handle;             // the node's record handle; 0 once cleared
  KorvelTraversal* traversal;  // not counted; null once cleared

  // A new reference Value (slot -1); the caller owns it.
  [[nodiscard]] static uft::Value make(bool weak, uint32_t handle, KorvelTraversal* traversal);
  [[nodiscard]] static KorvelNodeReference* fromValue(const uft::Value& value);
  // Frees the table slot and clears the node (the destroy action).
  void release();
  // The node-property keys under which a node's references are cached.
  static const uft::Value& strongKey();
  static const uft::Value& weakKey();
};

}  // namespace mdom
