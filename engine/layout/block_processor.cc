#include "layout/block_processor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dom/traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/area_tree_dom.h"
#include "layout/area_tree_node.h"
#include "layout/background_painter.h"
#include "layout/block_geometry.h"
#include "layout/border_painter.h"
#include "layout/box_records.h"
#include "layout/flow_processor.h"
#include "layout/inline_processor.h"
#include "layout/layout_context.h"
#include "layout/lookahead_processor.h"
#include "layout/property_ordinals.h"
#include "layout/table_processor.h"
#include "layout/table_records.h"
#include "layout/value_access.h"
#include "style/css_length.h"
#include "style/svg_matrix.h"
#include "style/svg_path.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

bool isLengthValue(const uft::Value& value) { return value.isNumber() || css::Length::isLength(value); }

bool isPercentage(const uft::Value& value) {
  const css::Length* length = css::Length::fromValue(value);
  return length != nullptr && length->unit.atomIndex() == uft::atoms::kPercent;
}

uft::Value property(const LayoutContext& context, int32_t ordinal) {
  return context.elements().getProperty(config(ordinal));
}

// The visible width of a border side, 0 for an invisible one.
float visibleWidth(const Borders* borders, int side) {
  return borders != nullptr && borders->visible(side) ? borders->sides[side].width : 0;
}

const Insets kNoInsets{0, 0, 0, 0};

const Insets& insetsOf(const uft::Value& value) {
  const Insets* insets = Insets::fromValue(value);
  return insets != nullptr ? *insets : kNoInsets;
}

uft::Value atom(uft::AtomIndex index) { return uft::predefinedAtom(index); }

// Box insets as the block uses them: a side that is no finite number
// counts 0, and so does an auto padding (the largest float); an auto
// margin stays auto.
uft::Value usableInsets(const uft::Value& value, bool padding) {
  const Insets* insets = Insets::fromValue(value);
  if (insets == nullptr) return value;
  float sides[4] = {insets->top, insets->right, insets->bottom, insets->left};
  bool changed = false;
  for (float& side : sides) {
    if (!std::isfinite(side) || (padding && side == kLargest) || side == -kLargest) {
      side = 0;
      changed = true;
    }
  }
  return changed ? internInsets(sides[0], sides[1], sides[2], sides[3]) : value;
}

}  // namespace

BlockProcessor::BlockProcessor(uft::Value cell)
    : m_cell(std::move(cell)),
      m_textAlign(atom(uft::atoms::kEmptyString)),
      m_maxWidth(kLargest),
      m_lineSnapPosition(-kLargest) {}

BlockProcessor::~BlockProcessor() = default;

bool BlockProcessor::measuring() const { return owner()->mode == 1; }

bool BlockProcessor::isForeignObject() const {
  return m_elementName == xda::nameIdOf(xda::kAtfForeignObjectBlock) ||
         m_elementName == xda::nameIdOf(xda::kAtfForeignObjectInline);
}

bool BlockProcessor::topEdgeVisible() const {
  return insetsOf(m_paddings).top > 0 || visibleWidth(Borders::fromValue(m_borders), 0) > 0;
}

bool BlockProcessor::mayBreak() const {
  const FlowProcessor& flow = *owner();
  return flow.maxBlockPosition < kLargest && !measuring() && context()->elements().depth() < context()->tableMark() &&
         !flow.regionStart && flow.blockPosition > 0;
}

void BlockProcessor::process() {
  switch (m_state) {
    case kSetUp:
      setUp();
      return;
    case kLookAhead:
      owner()->containerDepth = m_level;
      owner()->push(std::make_unique<LookaheadProcessor>(static_cast<LookaheadProcessor::State>(m_childMode)));
      m_state = kDispatch;
      return;
    case kDispatch:
      dispatch();
      return;
    case kAfterInline:
      afterInline();
      return;
    case kAfterBlock:
      afterChild();
      return;
    case kAfterTable:
      afterChild();
      return;
    case kForeignObject:
      foreignObject();
      return;
    default:
      finish();
      return;
  }
}

void BlockProcessor::setUp() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  context.clearAlignedSubtreeId();
  m_writingMode = flow.writingMode;
  m_pageBreakBefore = property(context, kPageBreakBeforeOrdinal);
  m_pageBreakAfter = property(context, kPageBreakAfterOrdinal);
  m_overflowHidden = keyword(property(context, kOverflowOrdinal)) == uft::atoms::k_hidden;
  flow.pendingBreak = mergeBreakValues(flow.pendingBreak, m_pageBreakBefore);
  m_elementName = static_cast<uint32_t>(context.elements().top().nodeType);
  if (m_elementName == xda::nameIdOf(xda::kAtfTableBlock)) {
    const uft::Value collapse = property(context, kBorderCollapseOrdinal);
    if (collapse.isNull()) {
      const uft::AtomIndex rules = keyword(property(context, kRulesOrdinal));
      m_collapseBorders = rules != 0 && rules != uft::atoms::k_none;
    } else {
      m_collapseBorders = keyword(collapse) == uft::atoms::k_collapse;
    }
  }
  const uft::Value indent = property(context, kTextIndentOrdinal);
  if (!indent.isNull()) m_textIndent = context.resolveLength(indent, false);
  const uft::Value increment = property(context, kLineIncrementOrdinal);
  if (isLengthValue(increment)) {
    m_lineIncrementKind = 1;
    m_lineIncrement = context.resolvePropertyLength(config(kLineIncrementOrdinal), increment, false);
  } else if (keyword(increment) == uft::atoms::k_auto) {
    m_lineIncrementKind = 2;
  }
  const uft::Value flowWidth = property(context, kMinFlowWidthOrdinal);
  m_minFlowWidth = isLengthValue(flowWidth)
                       ? context.resolvePropertyLength(config(kLineIncrementOrdinal), flowWidth, false)
                       : defaultMinFlowWidth(context.currentFontSize());
  const uft::Value snap = property(context, kLineSnapPositionOrdinal);
  if (isLengthValue(snap)) {
    m_lineSnapPosition = context.resolvePropertyLength(config(kLineSnapPositionOrdinal), snap, false);
  }
  const uft::Value widows = property(context, kWidowsOrdinal);
  if (widows.isNumber()) m_widows = static_cast<int32_t>(std::clamp(widows.toDouble(), 0.0, 1e6));
  const uft::Value orphans = property(context, kOrphansOrdinal);
  if (orphans.isNumber()) m_orphans = static_cast<int32_t>(std::clamp(orphans.toDouble(), 0.0, 1e6));
  // A box that clips its content is a formatting context of its own: floats
  // outside do not reach into it.
  if (m_overflowHidden || !m_cell.isNull()) flow.pushFloatArea();
  m_level = context.elements().depth();
  // The backgrounds and borders of inline elements around the block do
  // not reach into it; their text decorations do.
  context.decorations().isolateTextDecorations(m_level);
  m_box = asBox(context.areas().openBoxArea(0, m_level, 0));
  describeCell();
  m_parentMarginOpen = flow.boxFlags[1] != 0;
  // The bottom block of a flow that stands for the document's root box.
  m_rootBox = flow.rootBox && next() == nullptr;
  const uft::Value align = property(context, kTextAlignOrdinal);
  m_textAlign = align.isNull() ? align : align.toString();
  m_minContentWidth = 0;
  m_boxTop = flow.blockPosition - flow.leadOffset;
  if (m_cell.isNull()) m_margins = usableInsets(context.margins(), false);
  const Insets& margins = insetsOf(m_margins);
  // A block that starts a page other than the first loses its top margin.
  if (flow.regionStart && flow.pageNumber > 1 && margins.top > 0) {
    m_margins = internInsets(0, margins.right, margins.bottom, margins.left);
  }
  if (!m_collapseBorders && m_cell.isNull()) {
    m_borders = context.borders();
    m_paddings = usableInsets(context.paddings(), true);
  }
  m_background = context.background();
  const uft::Value minHeight = property(context, kMinHeightOrdinal);
  if (isLengthValue(minHeight)) {
    m_minHeight = context.resolvePropertyLength(config(kHeightOrdinal), minHeight, false);
    if (!std::isfinite(m_minHeight)) m_minHeight = 0;
  }
  if (m_cell.isNull()) {
    readWidth();
  } else if (!measuring() && flow.inlineSize >= 0) {
    // A cell is as wide as its table makes it.
    clampWidth(flow.inlineSize, &m_minWidth, &m_maxWidth);
  }
  if (measuring()) m_minContentWidth = m_minWidth;
  const uft::Value height = property(context, kHeightOrdinal);
  if (isLengthValue(height) && (m_elementName != xda::nameIdOf(xda::kAtfTableBlock) || !isPercentage(height))) {
    m_specifiedHeight = context.resolvePropertyLength(config(kHeightOrdinal), height, false);
    if (!std::isfinite(m_specifiedHeight)) m_specifiedHeight = -1;
  } else if (isForeignObject() || m_elementName == xda::nameIdOf(xda::kAtfFloatContainer)) {
    uft::Value i;
    uft::Value k;
    intrinsicSizes(&i, &k);
    if (k.isNumber()) {
      const double inlineSize = i.toDouble();
      // Without an inline size there is no ratio to scale by.
      m_specifiedHeight =
          i.isNumber() && inlineSize > 0 ? static_cast<float>(m_minWidth * k.toDouble() / inlineSize) : 0;
    }
  }
  if (m_elementName == xda::nameIdOf(xda::kAtfListItem)) {
    if (keyword(property(context, kListStyleTypeOrdinal)) != uft::atoms::k_none) {
      m_hasMarker = true;
    } else if (!property(context, kListStyleImageOrdinal).isNull()) {
      m_hasMarker = true;
    } else {
      context.listMarkerPending = false;
    }
  }
  if (mayBreak() && (topEdgeVisible() || m_hasMarker || isForeignObject()) && offerBreakBefore()) {
    flow.rewind();
    return;
  }
  if (!measuring()) {
    const uft::AtomIndex clear = keyword(property(context, kClearOrdinal));
    if (clear == uft::atoms::k_left || clear == uft::atoms::k_right || clear == uft::atoms::k_both) {
      flow.pendingPositiveMargin += flow.clearancePosition(clear) - flow.blockPosition;
    }
    if (clear == uft::atoms::k_fit || m_overflowHidden) {
      // Beside the floats: the box is narrowed to the free band where its
      // top edge lands after the margins collapse.
      PendingMargins pending{flow.pendingPositiveMargin, flow.pendingNegativeMargin};
      pending.join(margins.top);
      float start = 0;
      float end = flow.inlineSize;
      flow.floatArea().lineBoxAt(m_box, flow.blockPosition + pending.total(), 0, m_minFlowWidth, m_lineIncrement,
                                 &start, &end);
      const Insets& m = insetsOf(m_margins);
      m_margins = internInsets(m.top, m.right + (flow.inlineSize - end), m.bottom, m.left + start);
    }
  }
  openBox();
  if (CellRecord* cell = CellRecord::fromValue(m_cell)) {
    // The table paints the cell's background and borders once it knows
    // the row's height.
    if (m_backgroundShape != nullptr) {
      cell->boxArea = valueOf(m_backgroundShape);
      cell->boxBackground = m_background;
    }
    cell->borderArea = m_borderShape != nullptr ? valueOf(m_borderShape) : uft::Value();
    cell->clipArea = m_overflowHidden ? valueOf(m_clipContainer != nullptr ? m_clipContainer : m_box) : uft::Value();
    m_backgroundShape = m_borderShape = nullptr;
    m_background = uft::Value();
    flow.regionStart = false;
    m_topMarginApplied = true;
  }
  if (!measuring()) {
    ElementStack& elements = context.elements();
    elements.setBases(elements.depth(), m_maxContentWidth,
                      m_specifiedHeight >= 0 ? m_specifiedHeight : elements.top().blockBase());
  }
  if (m_widthsOnly && flow.mode == 2) {
    // The box is sized from its measurement; its content goes only into
    // the layout that the enclosing measuring pass throws away.
    m_state = kFinish;
    flow.keepRunning();
    return;
  }
  mdom::Node child = context.elements().top().node;
  if (!child.isNull()) child.traversal()->moveToChild(child, 0, false);
  m_childLevel = m_level;
  if (child.isNull() || isForeignObject()) {
    m_childMode = LookaheadProcessor::kDescend;
    m_state = isForeignObject() ? kForeignObject : kLookAhead;
  } else {
    m_childMode = LookaheadProcessor::kClassify;
    context.pushElement(child, 0);
    mdom::Node sibling = child;
    if (static_cast<uint32_t>(context.elements().top().nodeType) == xda::nameIdOf(xda::kXdaContainer) &&
        !sibling.traversal()->moveToSibling(sibling, 1, false)) {
      // A lone container counts as part of the block.
      ++m_childLevel;
    }
    m_state = kLookAhead;
  }
  flow.keepRunning();
}

void BlockProcessor::intrinsicSizes(uft::Value* inlineSize, uft::Value* blockSize) const {
  const bool vertical = m_writingMode == uft::atoms::k_vertical_rl;
  // Sizes given as lengths count in pixels.
  auto pixels = [this](int32_t ordinal) {
    const uft::Value given = property(*context(), ordinal);
    return css::Length::isLength(given) ? uft::Value::fromFloat(context()->resolveLength(given, false)) : given;
  };
  *inlineSize = pixels(vertical ? kIntrinsicHeightOrdinal : kIntrinsicWidthOrdinal);
  *blockSize = pixels(vertical ? kIntrinsicWidthOrdinal : kIntrinsicHeightOrdinal);
}

void BlockProcessor::readWidth() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  const uft::Value minWidth = property(context, kMinWidthOrdinal);
  if (isLengthValue(minWidth)) m_minWidth = context.resolveLength(minWidth, false);
  if (!std::isfinite(m_minWidth)) m_minWidth = 0;
  const uft::Value maxWidth = property(context, kMaxWidthOrdinal);
  if (isLengthValue(maxWidth)) m_maxWidth = context.resolveLength(maxWidth, false);
  if (std::isnan(m_maxWidth)) m_maxWidth = kLargest;
  const uft::Value width = property(context, kWidthOrdinal);
  const bool shrinks = width.isNull() ? (m_elementName == xda::nameIdOf(xda::kAtfInlineContainer) ||
                                         m_elementName == xda::nameIdOf(xda::kAtfFloatContainer) ||
                                         m_elementName == xda::nameIdOf(xda::kAtfTableAndCaption))
                                      : keyword(width) == uft::atoms::k_shrink_to_fit;
  if (shrinks && m_minWidth < m_maxWidth) {
    const ElementFrame& top = context.elements().top();
    m_measureBases[0] = top.inlineBase();
    m_measureBases[1] = top.blockBase();
    float measuredMin = 0;
    float measuredMax = 0;
    bool measured = false;
    if (flow.mode == 0) m_widthsOnly = context.measuring();
    if (flow.mode == 0 && context.findMeasurement(m_measureBases, &measuredMin, &measuredMax, &m_countedWhenMeasured)) {
      // Measured before in this place: lay the block out with those widths
      // as after its own measuring pass.
      flow.mode = 2;
      m_startedMeasuring = true;
      measured = true;
    } else if (flow.mode == 0) {
      flow.mode = 1;
      m_startedMeasuring = true;
      m_percentagesBefore = top.percentagesBefore;
      m_measureCheckpoint = std::make_unique<ContextCheckpoint>();
      context.saveCheckpoint(m_measureCheckpoint.get());
      m_measuringPass.begin(&context);
      flow.measureSave[0] = flow.pendingPositiveMargin;
      flow.measureSave[1] = flow.pendingNegativeMargin;
      flow.measureSave[2] = flow.leadOffset;
      flow.measureSave[3] = flow.blockPosition;
      flow.measureSave[4] = flow.inlineSize;
      flow.measureSaveValue = flow.pendingBreak;
    } else if (flow.mode == 2) {
      measured = context.readMeasurement(&measuredMin, &measuredMax);
    }
    if (measured) {
      m_maxWidth = std::min(m_maxWidth, measuredMax);
      m_minWidth = std::max(m_minWidth, measuredMin);
    }
    m_measuredHere = flow.mode == 1;
  }
  float w = -1;
  if (isLengthValue(width)) {
    w = context.resolveLength(width, false);
  } else if (isForeignObject() || m_elementName == xda::nameIdOf(xda::kAtfFloatContainer)) {
    uft::Value i;
    uft::Value k;
    intrinsicSizes(&i, &k);
    const uft::Value height = property(context, kHeightOrdinal);
    const uft::Value maxHeight = property(context, kMaxHeightOrdinal);
    const float given =
        isLengthValue(height) ? context.resolvePropertyLength(config(kHeightOrdinal), height, false) : -1;
    const float most =
        isLengthValue(maxHeight) ? context.resolvePropertyLength(config(kHeightOrdinal), maxHeight, false) : -1;
    w = intrinsicWidth(i, k, given, most);
  }
  if (w >= 0) clampWidth(w, &m_minWidth, &m_maxWidth);
}

bool BlockProcessor::offerBreakBefore() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  const float p = flow.blockPosition;
  const bool overflow = p > flow.maxBlockPosition;
  if (overflow && flow.hasCheckpoint()) return true;
  bool allowed = false;
  if (flow.breakInsideLevel >= 0 && flow.breakInsideLevel <= context.elements().depth()) {
    allowed = keyword(context.elements().getPropertyAtLevel(flow.breakInsideLevel, config(kPageBreakInsideOrdinal))) !=
              uft::atoms::k_avoid;
  }
  bool forced = false;
  switch (keyword(flow.pendingBreak)) {
    case uft::atoms::k_always:
    case uft::atoms::k_left:
    case uft::atoms::k_right:
      forced = allowed = true;
      break;
    case uft::atoms::k_avoid:
      allowed = false;
      break;
    default:
      break;
  }
  const float score = flow.evaluateBreak(allowed, true, false, flow.boxFlags[3] != 0, p);
  if (!flow.hasCheckpoint() || score > flow.checkpointScore() || overflow || forced) {
    flow.checkpoint(score, nullptr);
  }
  return overflow || forced;
}

bool BlockProcessor::breakAt(float p) {
  FlowProcessor& flow = *owner();
  const float saved = flow.blockPosition;
  flow.blockPosition = p;
  const bool rewind = offerBreakBefore();
  flow.blockPosition = saved;
  if (rewind) flow.rewind();
  return rewind;
}

void BlockProcessor::dispatch() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  const int32_t kind = flow.contentKind;
  if (kind == kNoContent) {
    m_state = kFinish;
    flow.keepRunning();
    return;
  }
  if (mayBreak() && !flow.lastLineArea.isNull() && kind != kBlockContent &&
      (m_hadChild || !(topEdgeVisible() || m_hasMarker)) && breakAt(m_boxTop + m_contentHeight)) {
    return;
  }
  if (kind == kInlineContent || kind == kInlineEndEdge) {
    const bool first = m_firstLinePending;
    m_firstLinePending = false;
    m_inlineMargins =
        m_topMarginApplied ? PendingMargins{flow.pendingPositiveMargin, flow.pendingNegativeMargin} : PendingMargins{};
    takePendingMargins();
    flow.containerDepth = m_level;
    if (measuring()) {
      flow.inlineSize = kLargest;
    } else {
      const uft::AtomIndex space = keyword(property(context, kWhiteSpaceOrdinal));
      if (space != uft::atoms::k_nowrap && space != uft::atoms::k_pre) flow.inlineSize = m_maxContentWidth;
    }
    flow.leadOffset = m_contentHeight;
    flow.blockPosition = m_boxTop + m_contentHeight;
    flow.textAlign = m_textAlign;
    flow.firstBaselineName = uft::Value();
    flow.lastBaselineName = uft::Value();
    flow.firstBaseline = flow.lastBaseline = 0;
    m_state = kAfterInline;
    flow.push(std::make_unique<InlineProcessor>(m_widows, m_orphans, m_textIndent, first, m_lineIncrementKind,
                                                m_lineIncrement, m_minFlowWidth, m_lineSnapPosition,
                                                kind == kInlineEndEdge, flow.writingMode));
    return;
  }
  // A block child, or a table: table parts, or whatever a table block holds.
  const int32_t depth = context.elements().depth();
  if (m_childLevel + 1 < depth && m_clipContainer == nullptr) {
    context.areas().openSubContainerArea(0, kind == kBlockContent ? depth : m_childLevel, m_pieceCount++);
  }
  m_contentHeight = std::ceil(m_contentHeight);
  flow.inlineSize = measuring() ? kLargest : m_maxContentWidth;
  const bool tableBlock = m_elementName == xda::nameIdOf(xda::kAtfTableBlock);
  if (kind == kTablePart || tableBlock) {
    takePendingMargins();
    flow.blockPosition = m_boxTop + m_contentHeight;
    flow.pendingPositiveMargin = flow.pendingNegativeMargin = 0;
    flow.leadOffset = m_contentHeight;
    flow.pendingBreak = uft::Value();
    flow.tableBorderArea = tableBorderArea();
    m_state = kAfterTable;
    flow.push(std::make_unique<TableProcessor>(!tableBlock, m_level, m_specifiedHeight));
    return;
  }
  flow.blockPosition = m_boxTop + m_contentHeight;
  flow.leadOffset = m_contentHeight;
  flow.boxFlags[1] = m_topMarginApplied ? 0 : 1;
  flow.boxFlags[3] = context.elements().frame(m_level).borderedInside ? 1 : 0;
  if (m_hadChild) flow.breakInsideLevel = depth - 1;
  flow.push(std::make_unique<BlockProcessor>());
  m_state = kAfterBlock;
}

bool BlockProcessor::afterChildExtent() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  flow.blockPosition = m_boxTop + m_contentHeight;
  adoptBaselines();
  if (measuring()) {
    m_maxContentWidth = std::max(m_maxContentWidth, flow.measuredMaxWidth);
  } else if (flow.maxBlockPosition < kLargest && context.elements().depth() < context.tableMark() &&
             flow.blockPosition > flow.maxBlockPosition && flow.hasCheckpoint()) {
    flow.rewind();
    return true;
  }
  m_minContentWidth = std::max(m_minContentWidth, flow.measuredLineWidth);
  return false;
}

void BlockProcessor::closeChildAreas() {
  LayoutContext& context = *this->context();
  // The clip container stays open for the content that follows.
  if (m_childLevel <= context.elements().depth()) {
    context.breakAreasAbove(m_childLevel, m_childLevel > m_level || m_clipContainer == nullptr);
  }
}

void BlockProcessor::afterInline() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  const float h = flow.consumedExtent;
  if (h > 0) {
    m_contentHeight += h;
    if (afterChildExtent()) return;
  }
  m_hadChild = true;
  closeChildAreas();
  // Content that made no line, as white space around a float between two
  // blocks, lets the margins around it collapse: those taken before it
  // are pending again.
  const PendingMargins around = h > 0 ? PendingMargins{} : m_inlineMargins;
  m_contentHeight -= around.total();
  flow.pendingPositiveMargin = around.positive;
  flow.pendingNegativeMargin = around.negative;
  flow.pendingBreak = uft::Value();
  if (context.elements().depth() != m_level) {
    flow.contentKind = kBlockContent;
    m_state = kDispatch;
  } else {
    m_state = kFinish;
  }
  flow.keepRunning();
}

uft::Value BlockProcessor::tableBorderArea() const {
  const bool table = m_elementName == xda::nameIdOf(xda::kAtfTableBlock);
  return table && m_borderShape != nullptr ? valueOf(m_borderShape) : uft::Value();
}

void BlockProcessor::takePendingMargins() {
  FlowProcessor& flow = *owner();
  if (m_topMarginApplied) {
    flow.regionStart = false;
    m_contentHeight += flow.pendingPositiveMargin + flow.pendingNegativeMargin;
  } else {
    applyPendingMargins();
    m_topMarginApplied = true;
  }
}

void BlockProcessor::describeCell() {
  CellRecord* cell = CellRecord::fromValue(m_cell);
  if (cell == nullptr || nodeOf(cell->contentArea) == m_box) return;
  const LayoutContext& context = *this->context();
  cell->contentArea = valueOf(m_box);
  const uft::Value align = property(context, kVerticalAlignOrdinal);
  cell->verticalAlign = align.isNull() ? property(context, kTableCellValignOrdinal) : align;
  cell->alignRight = keyword(property(context, kTableCellAlignOrdinal)) == uft::atoms::k_right;
  if (const Borders* borders = Borders::fromValue(context.borders())) {
    for (int side = 0; side < 4; ++side) cell->border[side] = borders->sides[side];
  }
  const Insets& paddings = insetsOf(usableInsets(context.paddings(), true));
  cell->padding[0] = paddings.top;
  cell->padding[1] = paddings.right;
  cell->padding[2] = paddings.bottom;
  cell->padding[3] = paddings.left;
}

void BlockProcessor::afterChild() {
  FlowProcessor& flow = *owner();
  const bool table = m_state == kAfterTable;
  if (flow.boxFlags[2] == 0 || table) m_firstLinePending = false;
  m_hadChild = true;
  closeChildAreas();
  const float h = flow.consumedExtent;
  if (h > 0) {
    m_contentHeight = std::ceil(h + m_contentHeight);
    if (!m_topMarginApplied) {
      applyPendingMargins(flow.childTopMargin);
      m_topMarginApplied = true;
    }
    if (afterChildExtent()) return;
  }
  if (table) {
    m_maxContentWidth = std::max(m_maxContentWidth, flow.measuredMaxWidth);
    // The table block is as tall as its table at least; a block that holds
    // table parts among other content adds them up as its children.
    if (m_elementName == xda::nameIdOf(xda::kAtfTableBlock)) {
      m_specifiedHeight = std::max(m_specifiedHeight, flow.consumedExtent);
    }
    // A table that stopped before content that is no table part leaves it
    // on top of the context to be classified.
    m_state = flow.contentKind == kUnclassified ? kLookAhead : kDispatch;
    m_childMode = LookaheadProcessor::kClassify;
  } else {
    m_state = kLookAhead;
    m_childMode = LookaheadProcessor::kAdvance;
  }
  flow.keepRunning();
}

void BlockProcessor::foreignObject() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  if (m_specifiedHeight >= 0) {
    m_minContentWidth = m_maxContentWidth;
  } else {
    m_specifiedHeight = 0;
  }
  const uft::Value given = property(context, kContextOrdinal);
  if (given.isInt()) {
    AreaTreeNode* n = context.areas().openSubLeafArea(xda::nameIdOf(xda::kXdaSizedContent), m_level, m_pieceCount++);
    float width = m_maxContentWidth;
    float height = m_specifiedHeight;
    if (m_writingMode == uft::atoms::k_vertical_rl) {
      // The content is turned a quarter turn.
      setAttribute(n, atom(uft::atoms::k_transform), svg::Matrix::make(svg::Matrix(0, -1, 1, 0, 0, m_specifiedHeight)));
      std::swap(width, height);
    }
    setAttribute(n, config(kSizedWidthOrdinal), uft::Value::fromFloat(width));
    setAttribute(n, config(kSizedHeightOrdinal), uft::Value::fromFloat(height));
    setAttribute(n, config(kRefOrdinal), AreaTreeContentLink::shared());
    setAttribute(n, config(kContextOrdinal), given);
  }
  m_contentHeight = m_specifiedHeight;
  flow.blockPosition = m_specifiedHeight + m_boxTop;
  flow.pendingPositiveMargin = flow.pendingNegativeMargin = 0;
  flow.pendingBreak = uft::Value();
  m_state = kFinish;
  flow.keepRunning();
}

void BlockProcessor::finish() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  context.listMarkerPending = false;
  flow.blockPosition = m_boxTop + m_contentHeight;
  if (m_contentHeight < m_specifiedHeight && mayBreak() && breakAt(flow.blockPosition)) return;
  closePiece(true);
  if (m_measuredHere) {
    // Closing the piece found whether the box counts.
    context.recordMeasurement(std::ceil(m_minContentWidth), std::ceil(m_maxContentWidth),
                              m_startedMeasuring ? m_measureBases : nullptr,
                              context.percentagesResolved() != m_percentagesBefore, m_countedWhenMeasured);
  }
  if (flow.consumedExtent > 0) flow.regionStart = false;
  flow.boxFlags[2] = m_firstLinePending ? 1 : 0;
  if (!measuring()) flow.lastLineArea = valueOf(m_box);
  flow.firstBaselineName = m_firstBaselineName;
  flow.firstBaseline = m_boxTop + (m_firstBaselineName.isNull() ? m_contentHeight : m_firstBaseline);
  flow.lastBaselineName = m_lastBaselineName;
  flow.lastBaseline = m_boxTop + (m_lastBaselineName.isNull() ? m_contentHeight : m_lastBaseline);
  if (m_overflowHidden || !m_cell.isNull()) flow.popFloatArea();
  if (m_startedMeasuring) {
    if (flow.mode == 1) {
      // Lay the block out again, now with the measured widths; the areas
      // of the measuring pass leave the tree (a break in the second pass
      // may put the block on another page).
      unlink(m_box);
      flow.mode = 2;
      m_measuringPass.end();
      context.restoreCheckpoint(m_measureCheckpoint.get());
      m_measureCheckpoint.reset();
      // The widths are recorded; the next pass only reads them.
      m_measuredHere = false;
      m_state = kSetUp;
      m_pieceCount = 0;
      m_childMode = 0;
      m_topMarginApplied = m_hadChild = m_continued = false;
      m_contentHeight = 0;
      flow.pendingPositiveMargin = flow.measureSave[0];
      flow.pendingNegativeMargin = flow.measureSave[1];
      flow.leadOffset = flow.measureSave[2];
      flow.blockPosition = flow.measureSave[3];
      flow.inlineSize = flow.measureSave[4];
      flow.pendingBreak = flow.measureSaveValue;
      flow.boxFlags[1] = m_parentMarginOpen ? 1 : 0;
      flow.keepRunning();
      return;
    }
    flow.mode = 0;
  }
}

void BlockProcessor::openBox() {
  FlowProcessor& flow = *owner();
  flow.floatArea().setReferenceBox(m_box);
  const float available = flow.inlineSize;
  m_maxContentWidth = available;
  float y = flow.leadOffset;
  float x = 0;
  if (!m_margins.isNull()) {
    Insets m = insetsOf(m_margins);
    const Borders* borders = Borders::fromValue(m_borders);
    const Insets& p = insetsOf(m_paddings);
    const float edges = visibleWidth(borders, 1) + visibleWidth(borders, 3) + p.left + p.right;
    resolveHorizontalMargins(available, m_maxWidth, edges, &m.left, &m.right);
    if (m.top == kLargest) m.top = 0;
    if (m.bottom == kLargest) m.bottom = 0;
    m_margins = internInsets(m.top, m.right, m.bottom, m.left);
    m_maxContentWidth -= m.left + m.right;
    x = m.left;
    if (!m_rootBox) {
      PendingMargins pending{flow.pendingPositiveMargin, flow.pendingNegativeMargin};
      pending.join(m.top);
      flow.pendingPositiveMargin = pending.positive;
      flow.pendingNegativeMargin = pending.negative;
    }
  }
  // A later piece has its top border and padding entries, but neither
  // moves its content down.
  if (const Borders* borders = Borders::fromValue(m_borders)) {
    const float top = visibleWidth(borders, 0);
    const float right = visibleWidth(borders, 1);
    const float left = visibleWidth(borders, 3);
    m_maxContentWidth -= left + right;
    x += left;
    if (!m_continued) y += top;
    setBorder(m_box, top, right, visibleWidth(borders, 2), left);
  }
  if (!m_paddings.isNull()) {
    const Insets& p = insetsOf(m_paddings);
    m_maxContentWidth -= p.left + p.right;
    x += p.left;
    if (!m_continued) y += p.top;
    setPadding(m_box, p.top, p.right, p.bottom, p.left);
  }
  openDecorationShapes();
  if (measuring()) m_maxContentWidth = 0;
  // The maximum caps the available width and the minimum wins over both.
  m_maxContentWidth = std::max(std::min(m_maxContentWidth, m_maxWidth), m_minWidth);
  m_boxTop += y;
  m_box->x = x;
  m_box->y = y;
  if (m_rootBox && !m_topMarginApplied) {
    // The root's margins never collapse with its children's: its top
    // margin is space of its own at once, and the region still starts.
    applyPendingMargins(insetsOf(m_margins).top);
    m_topMarginApplied = true;
  }
  if (topEdgeVisible()) {
    if (!m_rootBox) applyPendingMargins();
    flow.regionStart = false;
    flow.pendingPositiveMargin = flow.pendingNegativeMargin = 0;
    flow.pendingBreak = atom(uft::atoms::kEmptyString);
    m_topMarginApplied = true;
  }
  if (m_hasMarker && !measuring() && !m_continued) buildListMarker();
  m_clipContainer = nullptr;
  if (clipsContent() && (m_borderShape != nullptr || m_markerNode != nullptr)) {
    m_clipContainer =
        this->context()->areas().openSubContainerArea(xda::nameIdOf(xda::kXdaContainer), m_level, m_pieceCount++);
  }
}

// Hidden overflow clips the content at the padding box; so does a
// background inside a table, which the content then stays within. A cell's
// background is its table's to paint, and its padding box is known only
// once the table places it: the table sets a cell's clip.
bool BlockProcessor::clipsContent() const {
  return m_overflowHidden || (m_cell.isNull() && m_backgroundShape != nullptr && context()->inTable());
}

void BlockProcessor::openDecorationShapes() {
  LayoutContext& context = *this->context();
  const uint32_t shape = xda::nameIdOf(xda::kRvtShape);
  m_backgroundShape = nullptr;
  const Background* background = Background::fromValue(m_background);
  if (background != nullptr && (keyword(background->color) != uft::atoms::k_none || !background->image.isNull())) {
    m_backgroundShape = context.areas().openSubLeafArea(shape, m_level, m_pieceCount++);
    context.breakAreasAbove(m_level, true);
  }
  m_borderShape = nullptr;
  // A cell's borders are its table's to draw: the table gets the shape.
  const Borders* borders = Borders::fromValue(m_cell.isNull() ? m_borders : context.borders());
  bool visible = false;
  for (int side = 0; side < 4 && borders != nullptr; ++side) visible = visible || borders->visible(side);
  if (visible || m_collapseBorders) {
    m_borderShape = context.areas().openSubLeafArea(shape, m_level, m_pieceCount++);
    // Hidden until the borders are drawn into it when the piece closes.
    setAttribute(m_borderShape, config(kVisibilityOrdinal), atom(uft::atoms::k_hidden));
    clearAttached(m_borderShape);
    context.breakAreasAbove(m_level, true);
  }
}

void BlockProcessor::paintDecorations(bool last, float top, float width, float height) {
  const Insets& paddings = insetsOf(m_paddings);
  const BorderRect box{-paddings.left, -top, width, height};
  if (m_backgroundShape != nullptr) {
    paintBackground(m_backgroundShape, m_writingMode == uft::atoms::k_vertical_rl, *Background::fromValue(m_background),
                    box.x, box.y, box.width, box.height);
  }
  const Borders* borders = Borders::fromValue(m_borders);
  if (m_borderShape == nullptr || borders == nullptr) return;
  // A piece that continues on the next page draws no bottom border, and a
  // continued piece no top border.
  Borders sides = *borders;
  if (m_continued) sides.sides[0].style = atom(uft::atoms::k_none);
  if (!last) sides.sides[2].style = atom(uft::atoms::k_none);
  setAttribute(m_borderShape, config(kVisibilityOrdinal), atom(uft::atoms::k_hidden));
  clearAttached(m_borderShape);
  paintBorderBox(m_borderShape, box, sides, nullptr);
}

void BlockProcessor::applyPendingMargins() {
  applyPendingMargins(owner()->pendingPositiveMargin + owner()->pendingNegativeMargin);
}

void BlockProcessor::applyPendingMargins(float amount) {
  const Insets& m = insetsOf(m_margins);
  if (amount == 0 && m.top == 0 && m.right == 0 && m.bottom == 0 && m.left == 0) return;
  if (!m_parentMarginOpen) m_box->y += amount;
  m_boxTop += amount;
  setMargin(m_box, amount, m.right, m.bottom, m.left);
  m_margins = internInsets(amount, m.right, m.bottom, m.left);
}

void BlockProcessor::adoptBaselines() {
  const FlowProcessor& flow = *owner();
  if (!flow.firstBaselineName.isNull() && m_firstBaselineName.isNull()) {
    m_firstBaselineName = flow.firstBaselineName;
    m_firstBaseline = flow.firstBaseline - m_boxTop;
  }
  if (!flow.lastBaselineName.isNull()) {
    m_lastBaselineName = flow.lastBaselineName;
    m_lastBaseline = flow.lastBaseline - m_boxTop;
  }
}

void BlockProcessor::closePiece(bool last) {
  FlowProcessor& flow = *owner();
  const Borders* borders = Borders::fromValue(m_borders);
  const Insets& paddings = insetsOf(m_paddings);
  // A piece that continues on the next page has no bottom edge on this one.
  const float bottomBorder = last ? visibleWidth(borders, 2) : 0;
  const float bottomPadding = last ? paddings.bottom : 0;
  // The root's bottom margin stays apart from its last child's too.
  const bool bottomEdge = bottomBorder > 0 || bottomPadding > 0 || (last && m_rootBox);
  // Until the top margin is applied, the pending pair holds it (collapsed
  // with the margins before the box): it is kept for the top, never taken
  // as space inside the box.
  const PendingMargins before{flow.pendingPositiveMargin, flow.pendingNegativeMargin};
  const float pending = before.total();
  if (bottomEdge && m_topMarginApplied) m_contentHeight += pending;
  flow.pendingPositiveMargin = flow.pendingNegativeMargin = 0;
  flow.pendingBreak = uft::Value();
  if (m_elementName == xda::nameIdOf(xda::kAtfFloatContainer) ||
      m_elementName == xda::nameIdOf(xda::kAtfInlineContainer) || !m_cell.isNull()) {
    // The box grows to hold its floats.
    const float d = flow.clearancePosition(uft::atoms::k_both) - flow.blockPosition;
    flow.blockPosition += d;
    flow.leadOffset += d;
    m_contentHeight += d;
  }
  float height;
  if (last) {
    height = usedHeight(m_specifiedHeight, static_cast<float>(m_minHeight), m_contentHeight);
  } else {
    // What is left of the given and minimum heights carries over.
    height = std::max(static_cast<float>(m_minHeight), std::ceil(m_contentHeight));
    if (m_specifiedHeight >= 0) m_specifiedHeight -= height;
    m_minHeight -= height;
  }
  float natural = std::ceil(m_contentHeight);
  float widest = measuring() ? std::min(m_maxContentWidth, m_maxWidth) : m_maxContentWidth;
  float narrowest = m_minContentWidth;
  m_box->width = widest;
  m_box->height = height;
  const float topPadding = m_continued ? 0 : paddings.top;
  height += topPadding + bottomPadding;
  natural += topPadding + bottomPadding;
  widest += paddings.left + paddings.right;
  narrowest += paddings.left + paddings.right;
  if (clipsContent() && m_cell.isNull()) {
    // The padding box clips the content; a clip container keeps the
    // borders and the marker outside the clip.
    setAttribute(m_clipContainer != nullptr ? m_clipContainer : m_box, config(kClipPathOrdinal),
                 svg::Path::rectPath(-paddings.left, -topPadding, widest, height));
  }
  paintDecorations(last, topPadding, widest, height);
  const float topBorder = m_continued ? 0 : visibleWidth(borders, 0);
  height += topBorder + bottomBorder;
  natural += topBorder + bottomBorder;
  widest += visibleWidth(borders, 1) + visibleWidth(borders, 3);
  narrowest += visibleWidth(borders, 1) + visibleWidth(borders, 3);
  // A box sized from its measurement lays out no content in this pass: it
  // counts (and takes its margins) as it did when measured.
  const bool counted = height > 0 || (m_widthsOnly && m_countedWhenMeasured);
  if (measuring()) m_countedWhenMeasured = counted;
  if (!m_topMarginApplied && counted) {
    applyPendingMargins(pending);
    m_topMarginApplied = true;
  }
  if (m_markerNode != nullptr) {
    // The marker goes to the first line made, or to the estimate.
    if (m_writingMode == uft::atoms::k_vertical_rl && nodeType(m_markerNode) == xda::nameIdOf(xda::kRvtText)) {
      m_markerNode->x -= m_firstBaseline;
    } else {
      m_markerNode->y += m_firstBaseline;
    }
    m_markerNode = nullptr;
  }
  flow.childTopMargin = 0;
  const Insets& m = insetsOf(m_margins);
  if (!m_margins.isNull() && counted) {
    widest += m.left + m.right;
    narrowest += m.left + m.right;
    // The top margin belongs to the outer height unless the enclosing box
    // carries it.
    if (!m_parentMarginOpen && !m_continued) {
      height += m.top;
      natural += m.top;
    }
    flow.childTopMargin = m.top;
  }
  if (last) {
    // A box without height lets the margins collapse through it; without a
    // bottom edge the last child's bottom margin collapses with the box's
    // own; a bottom edge keeps only the box's own.
    PendingMargins pending;
    if (!counted || (!bottomEdge && m_topMarginApplied)) pending = before;
    pending.join(m.bottom);
    flow.pendingPositiveMargin = pending.positive;
    flow.pendingNegativeMargin = pending.negative;
  }
  flow.consumedExtent = counted ? height : 0;
  flow.contentExtent = std::max(natural, 0.0f);
  flow.measuredMaxWidth = std::ceil(widest);
  flow.measuredLineWidth = std::ceil(narrowest);
  if (last) {
    flow.pendingBreak = mergeBreakValues(flow.pendingBreak, m_pageBreakAfter);
  } else {
    m_continued = true;
  }
}

void BlockProcessor::unwindContext() {
  while (context()->elements().depth() > m_level) context()->popElement();
}

void BlockProcessor::saveState() {
  m_savedState = m_state;
  m_savedContentHeight = m_contentHeight;
  m_savedFirstLinePending = m_firstLinePending;
  m_savedTopMarginApplied = m_topMarginApplied;
  m_savedInlineMargins = m_inlineMargins;
}

void BlockProcessor::restoreState() {
  m_state = m_savedState;
  m_contentHeight = m_savedContentHeight;
  m_firstLinePending = m_savedFirstLinePending;
  m_topMarginApplied = m_savedTopMarginApplied;
  m_inlineMargins = m_savedInlineMargins;
}

void BlockProcessor::closeAtBreak() {
  FlowProcessor& flow = *owner();
  switch (m_state) {
    case kSetUp:
      // The page ends before the block: the box its set-up opened, and
      // whatever went into it since, belong to the next page, where the
      // set-up runs again.
      if (m_box != nullptr) unlink(m_box);
      return;
    case kLookAhead:
    case kForeignObject:
      return;
    case kAfterInline:
      if (flow.consumedExtent > 0) m_contentHeight += flow.consumedExtent;
      break;
    case kAfterTable:
      m_maxContentWidth = std::max(m_maxContentWidth, flow.measuredMaxWidth);
      [[fallthrough]];
    case kAfterBlock:
      if (flow.consumedExtent > 0) {
        m_contentHeight = std::ceil(flow.consumedExtent + m_contentHeight);
        if (!m_topMarginApplied) {
          applyPendingMargins(flow.childTopMargin);
          m_topMarginApplied = true;
        }
      }
      break;
    default:
      break;
  }
  closePiece(false);
}

void BlockProcessor::resume() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  m_pieceCount = 0;
  m_contentHeight = 0;
  m_boxTop = 0;
  m_hadChild = false;
  if (m_state != kDispatch && m_state != kAfterInline && m_state != kAfterBlock && m_state != kAfterTable &&
      m_state != kFinish) {
    return;
  }
  // A page break may have rebuilt the context with a new frame for the
  // block, which the inline boxes around it must not reach into either.
  context.decorations().isolateTextDecorations(m_level);
  AreaTreeNode* area = context.areas().elementAreaAt(m_level);
  m_box = asBox(area != nullptr ? area : context.areas().openBoxArea(0, m_level, 0));
  // A positive top margin is dropped at the top of a page.
  const Insets& margins = insetsOf(m_margins);
  if (margins.top > 0) m_margins = internInsets(0, margins.right, margins.bottom, margins.left);
  flow.pendingBreak = atom(uft::atoms::kEmptyString);
  openBox();
  flow.applyPendingBases(m_level);
  flow.pendingWidthBase = m_maxContentWidth;
  flow.pendingHeightBase = m_specifiedHeight > 0 ? m_specifiedHeight : context.elements().frame(m_level).blockBase();
  flow.pendingBaseLevel = m_level;
  flow.inlineSize = m_maxContentWidth;
  if (m_state == kAfterInline) {
    flow.containerDepth = m_level;
    flow.textAlign = m_textAlign;
  }
  if (m_state == kAfterTable) flow.tableBorderArea = tableBorderArea();
}

}  // namespace layout
