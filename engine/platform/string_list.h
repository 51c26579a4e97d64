#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "platform/data_string.h"
#include "platform/interface.h"

namespace dp {

// A reference-counted list of strings over a foundation Vector.
class StringList final : public Interface {
 public:
  // A list over the Vector (one reference kept), with one reference for the
  // caller.
  [[nodiscard]] static StringList* create(const uft::Value& vector);

  [[nodiscard]] int interfaceId() const override { return kInterfaceStringList; }
  void addRef() { ++m_references; }
  // Deletes the list when the count falls to 0.
  void release();
  [[nodiscard]] uint32_t count() const;
  // The string form of the element (any Value); the null string past the end.
  [[nodiscard]] String item(uint32_t index) const;

 private:
  explicit StringList(const uft::Value& vector) : m_vector(vector) {}
  ~StringList() override = default;

  int32_t m_references = 0;
  uft::Value m_vector;
};

}  // namespace dp
