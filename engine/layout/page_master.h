#pragma once

#include "foundation/value.h"

namespace layout {

// The master of a page: the regions its flows are poured into, by name.
class PageMaster {
 public:
  PageMaster() = default;
  PageMaster(const PageMaster&) = delete;
  PageMaster& operator=(const PageMaster&) = delete;
  virtual ~PageMaster() = default;

  // The region stored under the name, or null.
  [[nodiscard]] virtual uft::Value region(const uft::Value& name) const = 0;
};

}  // namespace layout
