#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mdom {

// Payload of "mdom::TextChangeRecord": one text replacement of a node.
struct TextChangeRecord {
  int32_t start;           // byte offset where the replacement began
  int32_t end;             // start + inserted length
  int32_t removed;         // bytes removed
  uft::Value removedText;  // the removed bytes when 1 to 3, else null

  // A new record Value; the caller owns it.
  [[nodiscard]] static uft::Value make(int32_t start, int32_t end, int32_t removed,
                                       const uft::Value& removedText);
  [[nodiscard]] static TextChangeRecord* fromValue(const uft::Value& value);
};

// Payload of "mdom::RemovedChildRecord": a child removed from a node.
struct RemovedChildRecord {
  int32_t cacheID;
  int32_t nodeType;

  [[nodiscard]] static uft::Value make(int32_t cacheID, int32_t nodeType);
};

}  // namespace mdom
