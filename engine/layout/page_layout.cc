// The pages of a page sequence: each page's master, its area, and the
// flows, static contents and sub-flows poured into the master's regions.

#include <algorithm>
#include <memory>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/predefined_atoms.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout/flow_processor.h"
#include "layout/layout_context.h"
#include "layout/paginator.h"
#include "layout/property_ordinals.h"
#include "layout/region_columns.h"
#include "layout/value_access.h"
#include "style/svg_matrix.h"
#include "style/svg_path.h"
#include "style/svg_rect.h"
#include "textlayout/locale.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

// Page extents above this are unbounded: the page grows with its content.
constexpr float kLargestBoundedExtent = 32765;

uft::Value atom(uft::AtomIndex index) { return uft::predefinedAtom(index); }

bool isKind(const LayoutContext& context, xda::KnownName name) {
  return static_cast<uint32_t>(context.elements().top().nodeType) == xda::nameIdOf(name);
}

uint32_t kindOf(xda::KnownName name) { return xda::nameIdOf(name); }

// The state of a flow name, or a new empty slot for it.
std::unique_ptr<FlowProcessor>& stateOf(std::vector<std::pair<uft::Value, std::unique_ptr<FlowProcessor>>>& states,
                                        const uft::Value& name) {
  // Linear search by name. The returned reference points into the vector and lasts only until the
  // next new name is appended.
  for (auto& entry : states) {
    if (uft::String::equals(entry.first, name)) return entry.second;
  }
  states.emplace_back(name, nullptr);
  return states.back().second;
}

// Walks the element children of the top element, each pushed with its
// ordinal while visit runs and popped again.
template <typename Visit>
void forEachChild(LayoutContext& context, Visit visit) {
  mdom::Node child = context.elements().top().node;
  if (child.isNull()) return;
  child.traversal()->moveToChild(child, 0, false);
  for (int32_t ordinal = 0; !child.isNull(); ++ordinal) {
    // The ordinal counts text and other nodes too, although only elements are visited: an element
    // after one text node gets ordinal 1.
    if (mdom::nodeKind(child.traversal()->nodeType(child)) == mdom::kElementNode) {
      context.pushElement(child, ordinal);
      visit();
      context.popElement();
    }
    child.traversal()->moveToSibling(child, 1, false);
  }
}

}  // namespace

// Defined where FlowProcessor is a complete type, which destroying the unique_ptrs in m_flows
// requires.
Paginator::~Paginator() = default;

// Returns 1 when the sequence has no further page to make, and 0 when the target is reached or the
// environment asks to pause. The page count and the flow states live in members, so a later call
// with a higher target goes on with the next page.
int32_t Paginator::layoutPages(int32_t target) {
  const int32_t t = std::max(target, 1);
  const bool unpaged = keyword(m_context->pageLayout()) == atoms::k_none;
  while (m_pageCount < t) {
    if (m_selector == nullptr) return 1;
    // Later page sets never see a first page.
    const int32_t n = m_pageCount + 1 + (m_context->pageSet() > 0 ? 2 : 0);
    ++m_pageCount;
    const PageMaster* master = m_selector->select(n, m_waitingFlows);
    if (master == nullptr) return 1;
    // The selector has just used the names left waiting by the previous page; placeSubflows()
    // collects this page's names afresh for the next selection.
    m_waitingFlows = uft::Value();
    AreaTreeNode* page = m_context->areas().openSubContainerArea(kindOf(unpaged ? xda::kRvtGroup : xda::kRvtPage),
                                                                 m_context->elements().depth(), m_pageCount - 1);
    // The master's own colour wins, then the root's, then the page sequence's.
    uft::Value fill = master->entry(config(kBackgroundColorOrdinal));
    if (fill.isNull()) fill = m_rootBackground;
    if (fill.isNull()) fill = m_sequenceBackground;
    // Under its property's configuration, as the renderer reads paint
    // properties: the page is filled before its content.
    if (!fill.isNull()) setAttribute(page, config(kViewportFillOrdinal), fill);
    const Region* pageRegion = Region::fromValue(master->region(uft::Value()));
    // Becomes true when some flow is still unfinished after this page, which is what calls for
    // another page.
    bool content = false;
    if (pageRegion != nullptr) {
      m_boundedPages = pageRegion->height <= kLargestBoundedExtent;
      m_pageWidth = pageRegion->width;
      m_pageHeight = pageRegion->height;
      content = layoutChildren(*master);
      // Written after the children are laid out, because fillColumn() replaces the width or height
      // of an unbounded page with the extent used.
      setAttribute(page, atom(atoms::k_width), uft::Value::fromFloat(m_pageWidth));
      setAttribute(page, atom(atoms::k_height), uft::Value::fromFloat(m_pageHeight));
      setAttribute(page, atom(atoms::k_d), svg::Path::rectPath(0, 0, m_pageWidth, m_pageHeight));
      m_context->breakAreasAbove(m_context->elements().depth(), true);
    }
    if (!content) return 1;
    // Pauses between pages only, when this page is complete and more are due.
    if (m_context->environment() != nullptr && m_context->environment()->canContinueProcessing(0, 0) == 0) {
      return 0;
    }
  }
  return 0;
}

bool Paginator::layoutChildren(const PageMaster& master) {
  // Static contents get fresh states on every page and in every container.
  FlowStates statics;
  bool content = false;
  forEachChild(*m_context, [&] {
    if (isKind(*m_context, xda::kXdaContainer)) {
      m_context->areas().openContainerArea(kindOf(xda::kRvtGroup), m_context->elements().depth(), 0);
      // The compound assignment does not short-circuit, so the later flows are still laid out on
      // this page once one has reported more content.
      content |= layoutContainer(master);
      return;
    }
    const bool isStatic = isKind(*m_context, xda::kAtfStaticContent);
    if (!isStatic && !isKind(*m_context, xda::kAtfFlow)) return;
    const uft::Value name = m_context->elements().getProperty(config(kFlowNameOrdinal));
    if (!name.isNull()) content |= flowIntoRegions(name.toString().atomize(), statics, master, isStatic);
  });
  return content;
}

bool Paginator::layoutContainer(const PageMaster& master) { return layoutChildren(master); }

uint32_t Paginator::flowWritingMode() const {
  uft::AtomIndex w = keyword(m_context->elements().getProperty(config(kInternalWritingModeOrdinal)));
  xda::Processor* environment = m_context->environment();
  if (environment != nullptr && keyword(environment->textLayout()) == atoms::k_optimizeSpeed) {
    // Set before the test below, so the fast text layout is horizontal whatever the flow asks for.
    w = atoms::k_horizontal_tb;
  }
  if (w == atoms::k_vertical_rl || w == atoms::k_horizontal_tb) return w;
  return documentWritingMode();
}

uint32_t Paginator::documentWritingMode() const {
  // Without pages the mode comes from the element on top; otherwise the environment decides, and
  // anything but vertical-rl is horizontal.
  if (keyword(m_context->pageLayout()) == atoms::k_none) return m_context->elements().top().writingMode;
  xda::Processor* environment = m_context->environment();
  return environment != nullptr && keyword(environment->writingMode()) == atoms::k_vertical_rl ? atoms::k_vertical_rl
                                                                                               : atoms::k_horizontal_tb;
}

// Pours one flow or static content into its region, column by column, then along the chain of
// nextRegion names. The result is true only for a flow with content left over; static content
// never calls for another page, even when it does not fit.
bool Paginator::flowIntoRegions(const uft::Value& name, FlowStates& statics, const PageMaster& master, bool isStatic) {
  uft::Value region = master.region(name);
  if (Region::fromValue(region) == nullptr) return false;
  std::unique_ptr<FlowProcessor>& state = stateOf(isStatic ? statics : m_flows, name);
  bool finished = false;
  bool continuing = false;
  // A second static content of the same name in this container reuses the processor of the first,
  // provided that one has finished; otherwise it is dropped.
  if (state != nullptr && isStatic) {
    if (!state->finished()) return false;
    state->restart(m_context->clone());
  } else if (state != nullptr) {
    // A flow resumes where the previous page stopped. If it had already finished, the loop below
    // is skipped, but its waiting sub-flows are still placed.
    finished = state->finished();
    continuing = true;
  } else {
    state = std::make_unique<FlowProcessor>(m_context->clone());
    state->writingMode = flowWritingMode();
    if (!isStatic) {
      const Region* own = Region::fromValue(region);
      // In vertical writing the lines run down the page, so the region's height is the line
      // length.
      adoptRootBox(*state, state->writingMode == atoms::k_vertical_rl ? own->height : own->width);
    }
    state->startBlock();
  }
  // Bound to the processor and not to its slot: placeSubflows() may append to statics and so move
  // the slots, while the processor stays where it is.
  FlowProcessor& flow = *state;
  flow.pageMaster = &master;
  flow.context()->elements().top().writingMode = flow.writingMode;
  // Negative means not yet known. The first flow's locale settles the group, which RegionColumns
  // then uses for the later flows as well.
  if (m_languageGroup < 0) {
    m_languageGroup = static_cast<int32_t>(mtext::localeLanguageGroup(flow.context()->currentLocale()));
  }
  // The depth at which this flow's boxes are opened; fillColumn() and placeSubflows() use it to
  // clear areas and to find the box again.
  m_level = m_context->elements().depth();
  // Numbers the boxes opened at m_level on this page; columns and sub-flows share the count, so no
  // two get the same index.
  int32_t areas = 0;
  uft::Value regionName = name;
  while (!finished) {
    const Region* own = Region::fromValue(region);
    flow.regionName = regionName;
    const RegionColumns columns(*own, flow.writingMode == atoms::k_vertical_rl, m_languageGroup);
    for (int32_t i = 0; i < columns.count && !finished; ++i) {
      finished = fillColumn(flow, region, i, isStatic, continuing, &areas);
    }
    // The chain ends at a region without a successor, or at a name the master does not hold.
    if (finished || own->nextRegion.isNull()) break;
    regionName = own->nextRegion.toString().atomize();
    region = master.region(regionName);
    if (Region::fromValue(region) == nullptr) break;
  }
  placeSubflows(flow, statics, master, &areas);
  return !finished && !isStatic;
}

bool Paginator::fillColumn(FlowProcessor& flow, const uft::Value& region, int32_t column, bool isStatic,
                           bool continuing, int32_t* areas) {
  const Region& own = *Region::fromValue(region);
  const bool vertical = flow.writingMode == atoms::k_vertical_rl;
  const RegionColumns columns(own, vertical, m_languageGroup);
  // Only the block direction matters: the page's width for vertical writing, its height for
  // horizontal.
  const bool unbounded = (vertical ? m_pageWidth : m_pageHeight) > kLargestBoundedExtent;
  LayoutContext& context = *flow.context();
  flow.inlineSize = columns.width;
  if (column == 0) {
    // An unbounded region has no usable block extent, so the host region serves as the base for
    // relative lengths, and maxBlockPosition is left alone. The later columns of a region keep
    // what column 0 set.
    const Region* host = unbounded ? Region::fromValue(flow.pageMaster->region(atom(atoms::k_host))) : &own;
    if (host == nullptr) host = &own;
    const float extent = vertical ? host->width : host->height;
    context.elements().setBases(context.elements().depth(), columns.width, extent);
    if (!unbounded) flow.maxBlockPosition = extent;
  }
  AreaTreeNode* box;
  // The first box of a new flow needs no reset. For a further column, region or page, the old
  // areas are cleared, the new box is opened and only then is the flow told of its new region.
  if (continuing || *areas > 0) {
    m_context->areas().clearAreasFrom(m_level);
    box = m_context->areas().openBoxArea(kindOf(xda::kRvtGroup), m_level, *areas);
    flow.newRegion(*m_context);
    flow.lastLineArea = uft::Value();
  } else {
    box = m_context->areas().openBoxArea(kindOf(xda::kRvtGroup), m_level, 0);
  }
  ++*areas;
  const float across = vertical ? own.width : own.height;
  if (m_boundedPages) {
    // In the flow's own coordinates: line length first, then block extent, hence own.width for
    // vertical writing.
    setAttribute(box, atom(atoms::k_column_dimensions), svg::RealRect::make(0, 0, columns.width, across));
  }
  flow.pageNumber = m_pageCount;
  const float offset = columns.offset(column);
  // Entered before the run, because lines must already flow around the regions that overlap this
  // one.
  addRegionExclusions(*flow.pageMaster, region, offset, columns.width, vertical, flow.floatArea());
  const bool finished = flow.run();
  if (isStatic) {
    flow.leadOffset = flow.blockPosition;
    flow.boxFlags[0] = 1;
  }
  // Vertical lines run from the region's right edge to the left. On an
  // unbounded page the page is as wide as the flow used, the region's
  // right margin kept at its block start.
  float blockStart = own.x + own.width;
  if (unbounded && vertical) {
    // With a page 40000 wide and a region ending at 39936, startMargin is 64. If the flow uses 500
    // with no margins pending, the page becomes 564 wide and blockStart 500.
    const Region* page = Region::fromValue(flow.pageMaster->region(uft::Value()));
    const float startMargin = page != nullptr ? std::max(0.0f, page->width - blockStart) : 0;
    m_pageWidth = startMargin + flow.consumedExtent + flow.pendingPositiveMargin + flow.pendingNegativeMargin;
    blockStart = m_pageWidth - startMargin;
  }
  if (AreaTreeNode* area = context.areas().elementAreaAt(m_level)) {
    if (vertical) {
      // Turns the flow by a quarter: x runs down the page and y runs leftwards. With blockStart
      // 500, own.y 36 and offset 0, the point (10, 20) lands at (480, 46).
      setAttribute(area, atom(atoms::k_transform),
                   svg::Matrix::make(svg::Matrix(0, 1, -1, 0, blockStart, own.y + offset)));
    } else {
      area->x += own.x + offset;
      area->y += own.y;
    }
    setAttribute(
        area, atom(atoms::k_region_info),
        uft::Tuple::quad(flow.regionName, uft::Value::fromInt(column),
                         uft::Value::fromInt(isStatic ? 0 : m_pageCount - 1), uft::Value::fromBool(!isStatic)));
  }
  if (unbounded && !vertical) {
    // With the region at y 36, 500 consumed and a margin of 12 pending, the page becomes 548 high.
    m_pageHeight = own.y + flow.consumedExtent + flow.pendingPositiveMargin + flow.pendingNegativeMargin;
  }
  return finished;
}

// Places the sub-flows that the flow has set aside into the master's regions of their names, and
// decides which ones stay for a later page. The vector is compacted only at the end, because s and
// the winner pointers refer to its elements throughout the loop.
void Paginator::placeSubflows(FlowProcessor& flow, FlowStates& statics, const PageMaster& master, int32_t* areas) {
  std::vector<SubflowInfo>& waiting = flow.subflows();
  if (waiting.empty()) return;
  auto has = [](const SubflowInfo& s, int32_t option) { return (s.options & option) != 0; };
  // For each name, the exclusive sub-flow of the highest priority wins; on
  // equal priority the later one.
  auto winnerOf = [&](const uft::Value& name) -> const SubflowInfo* {
    const SubflowInfo* winner = nullptr;
    for (const SubflowInfo& s : waiting) {
      if (has(s, SubflowInfo::kExclusive) && uft::String::equals(s.name, name) &&
          (winner == nullptr || s.priority >= winner->priority)) {
        winner = &s;
      }
    }
    return winner;
  };
  // A sub-flow that waits lets go of its nodes once.
  auto detach = [](SubflowInfo& s) {
    // Rebinding to m_rootNode below restores the nodes before such a context is laid out again.
    if (!s.detached) s.context->releaseNodes();
    s.detached = true;
  };
  std::vector<bool> keep(waiting.size(), false);
  for (size_t k = 0; k < waiting.size(); ++k) {
    SubflowInfo& s = waiting[k];
    // Counted down once per pass, placed or not. A carried sub-flow with linger 1 and no region
    // drops to 0 and is kept; on the next pass it reaches -1 and is given up unless that page's
    // master has its region.
    --s.linger;
    const bool carried = has(s, SubflowInfo::kCarryOver) || has(s, SubflowInfo::kStatic);
    if (has(s, SubflowInfo::kExclusive)) {
      // Not null here: s itself is exclusive and bears the name, so the search finds at least s.
      const SubflowInfo* winner = winnerOf(s.name);
      if (winner != &s) {
        // A loser waits only if the winner is not static, since a static winner may return on the
        // following pages.
        keep[k] = !has(*winner, SubflowInfo::kStatic) && carried && s.linger >= 0;
        if (keep[k]) detach(s);
        continue;
      }
    }
    const uft::Value placed = master.region(s.name);
    const Region* q = Region::fromValue(placed);
    if (q == nullptr) {
      keep[k] = carried && s.linger >= 0;
      if (keep[k]) detach(s);
      continue;
    }
    // Read before detach() below sets the flag.
    const bool wasDetached = s.detached;
    std::unique_ptr<LayoutContext> context;
    // A static sub-flow is shown now and again later, so it keeps its context and lays out a
    // clone, taken before detach() releases the nodes. Any other gives its context away and is not
    // kept.
    if (has(s, SubflowInfo::kStatic) && s.linger >= 0) {
      keep[k] = true;
      if (!wasDetached) context = s.context->clone();
      detach(s);
    } else {
      context = std::move(s.context);
    }
    m_context->areas().clearAreasFrom(m_level);
    if (wasDetached || context == nullptr) {
      if (context == nullptr) context = s.context->clone();
      // A context from an earlier page needs its nodes back and the current state of the areas
      // before a box can be opened in it.
      context->elements().rebindNodes(m_rootNode);
      context->takeAreaState(*m_context);
    }
    AreaTreeNode* box = context->areas().openBoxArea(kindOf(xda::kRvtGroup), m_level, (*areas)++);
    // Shares the states of the static contents: a sub-flow takes over the processor of a finished
    // one with the same name, and is passed over while that one is unfinished.
    std::unique_ptr<FlowProcessor>& state = stateOf(statics, s.name);
    if (state == nullptr) {
      state = std::make_unique<FlowProcessor>(std::move(context));
      state->startBlock();
    } else if (state->finished()) {
      state->restart(std::move(context));
    } else {
      continue;
    }
    FlowProcessor& sub = *state;
    sub.pageMaster = nullptr;
    sub.regionName = s.name;
    sub.inlineSize = q->width;
    sub.maxBlockPosition = flow.writingMode == atoms::k_vertical_rl ? q->width : q->height;
    ElementStack& subElements = sub.context()->elements();
    subElements.setBases(subElements.depth(), q->width, q->height);
    sub.pageNumber = m_pageCount;
    addRegionExclusions(master, placed, 0, q->width, sub.writingMode == atoms::k_vertical_rl, sub.floatArea());
    sub.run();
    sub.leadOffset = sub.blockPosition;
    sub.boxFlags[0] = 1;
    box->x += q->x;
    box->y += q->y;
    setAttribute(box, atom(atoms::k_column_dimensions), svg::RealRect::make(0, 0, q->width, q->height));
    // Carries the page recorded with the sub-flow, which may be earlier than the page it is placed
    // on.
    setAttribute(
        box, atom(atoms::k_region_info),
        uft::Tuple::quad(s.name, uft::Value::fromInt(0), uft::Value::fromInt(s.page - 1), uft::Value::fromBool(false)));
  }
  std::vector<SubflowInfo> left;
  for (size_t k = 0; k < waiting.size(); ++k) {
    if (!keep[k]) continue;
    // Created on first need and shared by the flows of this page. The next select() receives it,
    // so a master that requires one of these flows can be chosen.
    if (m_waitingFlows.isNull()) m_waitingFlows = uft::Set::fromArray(nullptr, 0, 4);
    uft::Set::lookup(m_waitingFlows, waiting[k].name, uft::kLookupFindOrInsert);
    left.push_back(std::move(waiting[k]));
  }
  waiting = std::move(left);
}

}  // namespace layout
