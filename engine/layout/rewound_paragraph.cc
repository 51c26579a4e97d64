#include "layout/rewound_paragraph.h"

#include <utility>

#include "foundation/tuple.h"
#include "layout/run_list.h"

namespace layout {

void RewoundParagraph::keep(const RunListItem& first, uft::Value preparation) {
  m_preparation = std::move(preparation);
  m_sourcePath = first.sourcePath;
  m_areaBranch = first.areaBranch;
  m_boxEdge = first.boxEdge;
}

uft::Value RewoundParagraph::takeFor(const RunListItem& first) {
  if (m_preparation.isNull()) return {};
  const size_t length = uft::Tuple::length(first.sourcePath);
  const size_t keptLength = uft::Tuple::length(m_sourcePath);
  // Source paths in one flow hold the ordinals of the same frames: the
  // first ordinal that differs orders the two starts in the document.
  for (size_t level = 0; level < length && level < keptLength; ++level) {
    const int32_t ordinal = uft::Tuple::at(first.sourcePath, level).asInt();
    const int32_t kept = uft::Tuple::at(m_sourcePath, level).asInt();
    if (ordinal == kept) continue;
    if (ordinal > kept) clear();
    return {};
  }
  if (length != keptLength || first.areaBranch != m_areaBranch || first.boxEdge != m_boxEdge) return {};
  uft::Value preparation = std::move(m_preparation);
  clear();
  return preparation;
}

void RewoundParagraph::clear() {
  m_preparation = uft::Value();
  m_sourcePath = uft::Value();
}

}  // namespace layout
