#include "layout/rewound_paragraph.h"

#include <utility>
#include <vector>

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
  const std::vector<int32_t> path = sourceOrdinals(first.sourcePath);
  const std::vector<int32_t> keptPath = sourceOrdinals(m_sourcePath);
  // Source paths in one flow hold the ordinals of the same frames: the
  // first ordinal that differs orders the two starts in the document.
  for (size_t level = 0; level < path.size() && level < keptPath.size(); ++level) {
    if (path[level] == keptPath[level]) continue;
    if (path[level] > keptPath[level]) clear();
    return {};
  }
  if (path.size() != keptPath.size() || first.areaBranch != m_areaBranch || first.boxEdge != m_boxEdge) return {};
  uft::Value preparation = std::move(m_preparation);
  clear();
  return preparation;
}

void RewoundParagraph::clear() {
  m_preparation = uft::Value();
  m_sourcePath = uft::Value();
}

}  // namespace layout
