#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dom/node.h"
#include "foundation/value.h"
#include "layout/page_master.h"
#include "layout/page_masters.h"

namespace layout {

class FlowProcessor;
class LayoutContext;

// Turns one page set of a paginated document into pages. Made over a
// layout context whose only element is the formatting root; start reads
// the page masters and begins the first page sequence.
class Paginator {
 public:
  explicit Paginator(LayoutContext* context);
  Paginator(const Paginator&) = delete;
  Paginator& operator=(const Paginator&) = delete;
  ~Paginator();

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
  // Makes pages until pageCount reaches max(target, 1), each flow going on
  // where it stopped: 1 when the page set is finished (no master, a page
  // without content to come, or no page sequence), 0 when more may follow.
  int32_t layoutPages(int32_t target);
  // Between two calls of layoutPages: lets go of the formatting root and of
  // the nodes of every flow's context, so that a waiting page set holds no
  // node of the document.
  void suspend();
  // Binds the formatting root and every flow's context again to root, the
  // same document on this or another instance of its DOM.
  void resume(const mdom::Node& root);

  [[nodiscard]] MasterSelector* selector() const { return m_selector.get(); }
  [[nodiscard]] const uft::Value& root() const { return m_root; }
  [[nodiscard]] const uft::Value& sequenceBackground() const { return m_sequenceBackground; }
  [[nodiscard]] int32_t pageCount() const { return m_pageCount; }
  [[nodiscard]] const PageMasters& masters() const { return m_masters; }
  [[nodiscard]] float pageWidth() const { return m_pageWidth; }
  [[nodiscard]] float pageHeight() const { return m_pageHeight; }

 private:
  // The flow states of a page sequence (or of one page's static content),
  // by interned flow name.
  using FlowStates = std::vector<std::pair<uft::Value, std::unique_ptr<FlowProcessor>>>;

  // Lays out the flows inside the xda:container on top of the context;
  // whether any has content still to come.
  bool layoutContainer(const PageMaster& master);
  // The flows and static contents among the children of the top element.
  bool layoutChildren(const PageMaster& master);
  // Fills the regions of one flow (or static content) on the current page
  // and places the sub-flows it met; true when the flow has content still
  // to come.
  bool flowIntoRegions(const uft::Value& name, FlowStates& statics, const PageMaster& master, bool isStatic);
  // Lays out one column of a region: its box, exclusions and position;
  // continuing: the flow comes from an earlier page. True when the flow
  // is finished.
  bool fillColumn(FlowProcessor& state, const uft::Value& region, int32_t column, bool isStatic, bool continuing,
                  int32_t* areas);
  // Places the waiting sub-flows of state in regions of their own names.
  void placeSubflows(FlowProcessor& state, FlowStates& statics, const PageMaster& master, int32_t* areas);
  // The writing mode a new flow state of the element on top takes.
  [[nodiscard]] uint32_t flowWritingMode() const;
  // Without a mode of its own, a flow follows the top frame in an unpaged
  // document and the document's writing mode in a paged one.
  [[nodiscard]] uint32_t documentWritingMode() const;
  // The pages are vertical: the root asks for vertical writing, or the
  // document's writing mode is vertical.
  [[nodiscard]] bool verticalPages() const;
  // The document's root element with its style applied, percentages of
  // inlineBase, when the formatting root is a child of it (the body of a
  // chapter, whose html element is outside the area tree); else null.
  [[nodiscard]] std::unique_ptr<LayoutContext> rootElementContext(float inlineBase) const;
  // Gives the new flow on top of flow's context the root element's box:
  // margins, borders, paddings and widths for its bottom block, which
  // keeps its margins apart from its children's. Its background is the
  // page's (m_rootBackground).
  void adoptRootBox(FlowProcessor& flow, float inlineBase) const;

  LayoutContext* m_context;
  mdom::Node m_rootNode;
  PageMasters m_masters;
  std::unique_ptr<MasterSelector> m_selector;
  FlowStates m_flows;  // the flows of the page sequence
  uft::Value m_root;   // the page set's area node
  uft::Value m_sequenceBackground;
  uft::Value m_rootBackground;  // the root element's background colour, which fills its pages; or null
  int32_t m_pageCount = 0;
  int32_t m_languageGroup = -1;  // of the flow locale, read once; -1 until then
  float m_pageWidth = 0;
  float m_pageHeight = 0;
  bool m_boundedPages = false;
  uft::Value m_waitingFlows;  // Set of the sub-flow names still waiting; null for none
  int32_t m_level = 0;        // the depth of the flow element being laid out
};

}  // namespace layout
