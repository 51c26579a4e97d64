#pragma once

#include "platform/data_string.h"
#include "platform/document.h"

namespace dpdoc {

// What a content document of a package offers, as its optional interface
// kCFIPathsInterface, so that the package resolves EPUB CFIs into it: the
// path inside the document (the part after the "!" that ends the spine
// step).
class CFIPaths {
 public:
  // The location of a path (one reference for the caller), or null when the
  // path names no place of the document.
  [[nodiscard]] virtual Location* locationFromCFIPath(const dp::String& path) = 0;

 protected:
  ~CFIPaths() = default;
};

constexpr char kCFIPathsInterface[] = "dpdoc::CFIPaths";

}  // namespace dpdoc
