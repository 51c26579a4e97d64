#pragma once

#include "platform/cfi_paths.h"
#include "platform/data_string.h"

namespace pxf {

class LocationHost;
class ReflowLocation;

// The path inside a content document of an EPUB canonical fragment
// identifier (EPUB CFI): steps "/N" from the root element (even N: the
// N/2-th element child; odd N: the text after the (N-1)/2-th element),
// each optionally with an assertion "[...]", and ":" with a character
// offset at the end. Offsets are counted in UTF-16 code units, as EPUB CFI
// counts them, and converted to and from the locations' UTF-8 byte offsets.

// The location of a path (one reference for the caller), or null when the
// path is malformed or names no node of the expanded tree. The offset is
// limited to the text's length (to 1 on an element).
[[nodiscard]] ReflowLocation* locationFromCFIPath(LocationHost* host, const dp::String& path);

// The path of a location; the empty string when it has no node, its node
// has no source node or lies at the root element or above.
[[nodiscard]] dp::String cfiPathOfLocation(const ReflowLocation& location);

// The paths of a document's locations for its package.
class DocumentCFIPaths final : public dpdoc::CFIPaths {
 public:
  explicit DocumentCFIPaths(LocationHost* host) : m_host(host) {}
  [[nodiscard]] dpdoc::Location* locationFromCFIPath(const dp::String& path) override;

 private:
  LocationHost* m_host;
};

}  // namespace pxf
