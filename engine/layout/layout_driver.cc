// The layout driver: lays a formatting root out on demand, page set by page
// set for a document, in one pass for SVG text.

#include <algorithm>
#include <memory>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/predefined_atoms.h"
#include "layout/area_tree_dom.h"
#include "layout/area_tree_node.h"
#include "layout/area_tree_record.h"
#include "layout/flow_processor.h"
#include "layout/layout_context.h"
#include "layout/paginator.h"
#include "layout/property_ordinals.h"
#include "layout/text_engine_adapter.h"
#include "layout/value_access.h"
#include "style/css_length.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

bool isKind(const mdom::Node& node, xda::KnownName name) {
  return static_cast<uint32_t>(node.traversal()->nodeType(node)) == xda::nameIdOf(name);
}

// A document whose page-layout is none is one page set without pages.
bool unpaged(const mdom::Node& source) {
  uft::Value layout;
  source.traversal()->getAttribute(&layout, source, config(kPageLayoutOrdinal));
  return keyword(layout) == atoms::k_none;
}

class DocumentLayout {
 public:
  DocumentLayout(AreaTreeRecord& record, const mdom::Node& source, xda::Processor* environment)
      : m_record(record), m_source(source), m_environment(environment), m_unpaged(unpaged(source)) {}

  // Lays the document out afresh from the page set shown.
  void layOut() {
    emptyRoot();
    m_record.resetChunks(m_unpaged ? 1 : std::max(m_environment->pageSetCount(), 1));
    const int32_t chunk = shownChunk();
    start(chunk, target(chunk));
  }

  // Goes on with the page set shown: continues a suspended one, starts one
  // never laid out, and lets the page sets away from it go.
  void resume() {
    const int32_t chunk = shownChunk();
    const int32_t bound = m_unpaged ? 1 : m_environment->pageSetCount();
    ChunkLayoutState* state = m_record.stateOf(chunk);
    // The document's page sets changed since it was laid out.
    if (state == nullptr || m_record.chunkCount() != std::max(bound, 1)) {
      layOut();
      return;
    }
    if (state->finished) return;
    m_record.keepWindow(chunk, bound, m_source);
    if (state->context != nullptr && state->paginator != nullptr) {
      state->context->elements().rebindNodes(m_source);
      state->paginator->resume(m_source);
      proceed(*state, state->paginator->layoutPages(target(chunk)) != 0);
    } else {
      start(chunk, target(chunk));
    }
  }

 private:
  [[nodiscard]] int32_t shownChunk() const { return m_unpaged ? 0 : std::max(m_environment->currentPageSet(), 0); }
  [[nodiscard]] int32_t target(int32_t chunk) const {
    return m_unpaged ? 0 : m_environment->pageCountOfSet(chunk);
  }

  // The old tree's nodes let go of their children and entries.
  void emptyRoot() {
    if (AreaTreeNode* node = nodeOf(rootPieceOf(m_source, m_record.space()))) detachNode(node, true);
  }

  void start(int32_t chunk, int32_t pages) {
    ChunkLayoutState& state = m_record.chunk(std::max(chunk, 0));
    state.context = std::make_unique<LayoutContext>(m_environment, documentTextEngines(), false, chunk,
                                                    reporter());
    state.context->setCountOnly(m_record.countOnly);
    state.context->pushElement(m_source, 0);
    state.context->areas().setRootSpace(m_record.space());
    state.context->areas().openContainerArea(xda::nameIdOf(xda::kXdaContainer), -1, -1);
    state.paginator = std::make_unique<Paginator>(state.context.get());
    state.paginator->start();
    // The page set carries its number, by which its pages are told from
    // those of the page sets kept beside it. A page set released and started
    // again keeps its node: it is not finished yet.
    if (AreaTreeNode* set = nodeOf(state.paginator->root())) {
      setAttribute(set, config(kChunksOrdinal), uft::Value::fromInt(chunk));
      setAttribute(set, atomValue(atoms::k_finished), uft::Value());
    }
    proceed(state, state.paginator->layoutPages(pages) != 0);
  }

  // Keeps the root laid out; a page set not finished waits without the
  // document's nodes, a finished one lets go of its layout state.
  void proceed(ChunkLayoutState& state, bool finished) {
    state.root = state.paginator->root();
    if (!finished) {
      state.paginator->suspend();
      state.context->releaseNodes();
      return;
    }
    if (AreaTreeNode* root = nodeOf(state.root)) {
      setAttribute(root, atomValue(atoms::k_finished), atomValue(atoms::k_true));
    }
    state.finished = true;
    state.paginator.reset();
    state.context.reset();
  }

  [[nodiscard]] ProblemReporter* reporter() const {
    return m_record.host != nullptr ? m_record.host->reporter() : nullptr;
  }

  AreaTreeRecord& m_record;
  const mdom::Node& m_source;
  xda::Processor* m_environment;
  bool m_unpaged;
};

// SVG text: one flow of inline content on lines that keep their positions.
void layOutText(const mdom::Node& source, const uft::Value& space, xda::Processor* environment,
                ProblemReporter* reporter) {
  LayoutContext context(environment, documentTextEngines(), true, -1, reporter);
  context.pushElement(source, 0);
  context.areas().setRootSpace(space);
  context.areas().openContainerArea(xda::nameIdOf(xda::kRvtGroup), -1, -1);
  FlowProcessor flow(context);
  flow.inlineSize = FlowProcessor::kUnbounded;
  flow.runInline();
  context.popElement();
}

// A length of the top element, or fallback when it is neither a number nor
// a length.
float lengthOr(const LayoutContext& context, int32_t ordinal, float fallback) {
  const uft::Value value = context.elements().getProperty(config(ordinal));
  const bool given = value.isNumber() || css::Length::isLength(value);
  return given ? context.resolvePropertyLength(config(ordinal), value, false) : fallback;
}

// An SVG text area: a block in a box of its width and height, aligned in
// the height by display-align.
void layOutTextArea(const mdom::Node& source, const uft::Value& space, xda::Processor* environment,
                    ProblemReporter* reporter) {
  LayoutContext context(environment, documentTextEngines(), true, -1, reporter);
  context.pushElement(source, 0);
  context.areas().setRootSpace(space);
  BoxNode* box = asBox(context.areas().openBoxArea(xda::nameIdOf(xda::kRvtGroup), -1, -1));
  const uft::AtomIndex align = keyword(context.elements().getProperty(config(kDisplayAlignOrdinal)));
  FlowProcessor flow(context);
  flow.writingMode = atoms::k_horizontal_tb;
  flow.inlineSize = lengthOr(context, kWidthOrdinal, FlowProcessor::kUnbounded);
  flow.maxBlockPosition = lengthOr(context, kHeightOrdinal, FlowProcessor::kUnbounded);
  const float x = lengthOr(context, kXOrdinal, 0);
  float y = lengthOr(context, kYOrdinal, 0);
  flow.startBlock();
  flow.run();
  const float free = flow.maxBlockPosition - flow.blockPosition;
  if (flow.maxBlockPosition < FlowProcessor::kUnbounded && free > 0) {
    if (align == atoms::k_after) y += free;
    if (align == atoms::k_center) y += free * 0.5f;
  }
  if (box != nullptr) {
    box->x += x;
    box->y += y;
  }
  context.popElement();
}

}  // namespace

mdom::Node AreaTreeDOM::rootFor(const mdom::Node& source, xda::Processor* environment, bool force,
                                bool countOnly) {
  AreaTreeRecord* record = AreaTreeRecord::of(source, true, environment);
  if (record == nullptr) return mdom::Node();
  // Warnings go to the document that owns the processor, when it takes
  // them.
  if (record->host == nullptr) {
    record->host = new AreaTreeDOM(source, dynamic_cast<ProblemReporter*>(environment->owner()), record->space());
  }
  if (!force) force = rootPieceOf(source, record->space()).isNull();
  if (force) record->countOnly = countOnly;
  if (isKind(source, xda::kSvgText)) {
    if (force) layOutText(source, record->space(), environment, record->host->reporter());
  } else if (isKind(source, xda::kSvgTextArea)) {
    if (force) layOutTextArea(source, record->space(), environment, record->host->reporter());
  } else if (isKind(source, xda::kAtfRoot)) {
    DocumentLayout document(*record, source, environment);
    if (force) {
      document.layOut();
    } else {
      document.resume();
    }
  }
  record->host->setSourceChanged(source.traversal()->changeFlags(source) != 0);
  mdom::Node root;
  record->host->getRootNode(&root);
  return root;
}

}  // namespace layout
