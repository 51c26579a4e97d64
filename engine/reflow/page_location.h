#pragma once

#include <cstdint>

#include "platform/data_string.h"
#include "platform/document.h"

namespace pxf {

// A place of a reflow document as a page position of its current layout:
// page n begins at n and its screen ends at n + kScreenEnd. Counted: it
// starts at 0 and the creator takes the first reference; the last release
// deletes it. It keeps its document only as an identity for compare (never
// used through it), so it may outlive the document.
class PageLocation final : public dpdoc::Location {
 public:
  static constexpr double kScreenEnd = 0.999;

  // A new location holding one reference for the caller.
  [[nodiscard]] static PageLocation* create(const void* document, double position);
  // location as a page location of document, or null.
  [[nodiscard]] static PageLocation* of(dpdoc::Location* location, const void* document);

  void addRef() override { ++m_references; }
  void release() override;
  // Bookmarks are not written yet: the empty string.
  [[nodiscard]] dp::String getBookmark() override { return dp::String(""); }
  // By position; a location of another kind or document compares after.
  [[nodiscard]] int compare(dpdoc::Location* other) override;
  [[nodiscard]] double getPagePosition() override { return m_position; }
  // The page the position lies on (positions below 0 on page 0).
  [[nodiscard]] int32_t page() const;

 private:
  PageLocation(const void* document, double position) : m_document(document), m_position(position) {}
  ~PageLocation() override = default;

  int32_t m_references = 0;
  const void* m_document;
  double m_position;
};

}  // namespace pxf
