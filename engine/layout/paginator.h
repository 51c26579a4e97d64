#pragma once

#include <cstdint>
#include <memory>

#include "dom/node.h"
#include "foundation/value.h"
#include "layout/page_master.h"
#include "layout/page_masters.h"

namespace layout {

class LayoutContext;

// Turns one page set of a paginated document into pages. Made over a
// layout context whose only element is the formatting root; start reads
// the page masters and begins the first page sequence.
class Paginator {
 public:
  explicit Paginator(LayoutContext* context);
  Paginator(const Paginator&) = delete;
  Paginator& operator=(const Paginator&) = delete;

  // Reads the masters among the root's children (the least page margins
  // from the root's page-margin) and begins the first page sequence.
  void start();
  // Finds the first page sequence below the top element, walking through
  // containers and the binding of the page set, and begins it, leaving it
  // and the elements above it pushed; false when there is none.
  bool nextPageSequence();
  // The selector of the page sequence on top of the context; without a
  // master of its name (nor one named ""), a warning and no selector.
  void beginPageSequence();

  [[nodiscard]] MasterSelector* selector() const { return m_selector.get(); }
  [[nodiscard]] const uft::Value& root() const { return m_root; }
  [[nodiscard]] const uft::Value& sequenceBackground() const { return m_sequenceBackground; }
  [[nodiscard]] int32_t pageCount() const { return m_pageCount; }
  [[nodiscard]] const PageMasters& masters() const { return m_masters; }

 private:
  LayoutContext* m_context;
  mdom::Node m_rootNode;
  PageMasters m_masters;
  std::unique_ptr<MasterSelector> m_selector;
  uft::Value m_flows;  // Dict of the flows of the page sequence; null before one begins
  uft::Value m_root;   // the page set's area node
  uft::Value m_sequenceBackground;
  int32_t m_pageCount = 0;
};

}  // namespace layout
