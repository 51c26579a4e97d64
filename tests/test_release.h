#pragma once

// Engine objects that are given back by their release() (documents,
// renderers, locations, contents items, iterators), held so that they are
// released at the end of a scope.

#include <memory>

namespace testrelease {

struct Release {
  template <typename T>
  void operator()(T* object) const {
    object->release();
  }
};

template <typename T>
using Held = std::unique_ptr<T, Release>;

}  // namespace testrelease
