#pragma once

#include <cstdint>

namespace dp {

// addRef and release for an interface that declares them: the count starts
// at 0, every hand-out adds the receiver's reference, and the release that
// takes the count to 0 (or below) deletes the object.
template <class Base>
class Counted : public Base {
 public:
  void addRef() final { ++m_references; }
  void release() final {
    if (--m_references <= 0) delete this;
  }

 private:
  int32_t m_references = 0;
};

}  // namespace dp
