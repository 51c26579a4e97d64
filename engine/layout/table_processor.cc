/*
 * Walks the elements of one table as a state machine, one step per process() call, and gives each
 * cell it places to a BlockProcessor. A flow in mode 0 makes the table run the walk twice: in mode
 * 1 to build the grid and measure the cells, then in mode 2, from a restored checkpoint, to lay
 * them out at their final widths. The record in m_info joins the passes; it is also stored on a
 * node, where a later mode 2 pass finds it. A row's end stays pending until the next row, cell or
 * block, or the table's end, and endRow then weighs a page break. After a break, restoreState and
 * resume continue the walk with the next piece.
 */
#include "layout/table_processor.h"

#include <algorithm>
#include <limits>

#include "dom/traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/block_geometry.h"
#include "layout/block_processor.h"
#include "layout/flow_processor.h"
#include "layout/layout_context.h"
#include "layout/lookahead_processor.h"
#include "layout/property_ordinals.h"
#include "layout/table_records.h"
#include "layout/table_rows.h"
#include "layout/table_widths.h"
#include "layout/value_access.h"
#include "style/css_length.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

// Stands for no limit: measuring sets it as the inline size, and endRow compares maxBlockPosition
// with it exactly to see that there is no page end to break at.
constexpr float kLargest = std::numeric_limits<float>::max();

uint32_t kindOf(xda::KnownName name) { return xda::nameIdOf(name); }

// The node property under which the measuring pass leaves the table's record for the layout pass.
const uft::Value& layoutKey() {
  static const uft::Value key = uft::predefinedAtom(uft::atoms::k_layout);
  return key;
}

// An integer property above 1, else 1.
int32_t spanOf(const uft::Value& value) { return value.isInt() && value.asInt() > 1 ? value.asInt() : 1; }

// Whether text has a character above U+0020.
bool hasInk(const uft::Value& text) {
  // The bytes are compared as unsigned: where char is signed, a byte from 0x80 up would be
  // negative and a non-ASCII letter would pass for blank.
  const uft::Value s = text.toString();
  const char* data = uft::String::data(s);
  const size_t n = uft::String::length(s);
  return std::any_of(data, data + n, [](char c) { return static_cast<unsigned char>(c) > 0x20; });
}

}  // namespace

TableProcessor::TableProcessor(bool anonymous, int32_t tableLevel, float specifiedHeight)
    : m_tableLevel(tableLevel), m_anonymous(anonymous), m_specifiedHeight(specifiedHeight) {}

TableProcessor::~TableProcessor() = default;

bool TableProcessor::measuring() const { return owner()->mode == 1; }

TableLayoutInfo* TableProcessor::info() const { return TableLayoutInfo::fromValue(m_info); }

// Reads at the table's own level, because during the walk the top of the stack is an element
// inside the table.
uft::Value TableProcessor::tableProperty(int32_t ordinal) const {
  return context()->elements().getPropertyAtLevel(m_tableLevel, config(ordinal));
}

void TableProcessor::process() {
  // A step may rewind the flow, which can delete this processor: nothing
  // of it is read after the step.
  FlowProcessor& flow = *owner();
  // Turns false when the table is done or has no record. A step cut short by a rewind leaves it
  // true, so that the flow goes on from its checkpoint.
  bool keep = true;
  switch (m_state) {
    case kStart:
      keep = start();
      break;
    case kNextSibling:
      nextSibling();
      break;
    case kAtElement:
      atElement();
      break;
    case kCellStart:
      cellStart();
      break;
    case kCellDone:
      cellDone();
      break;
    default:
      keep = finish();
      break;
  }
  if (keep) flow.keepRunning();
}

bool TableProcessor::start() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  // The table's position is copied here because cellStart resets the flow's offsets to 0 for each
  // cell. The two values add up to the block position at which the piece begins.
  m_pieceOrigin = flow.leadOffset;
  m_pieceOffset = flow.blockPosition - flow.leadOffset;
  m_rowEnded = m_implicitRow = false;
  flow.pendingBreak = uft::Value();
  const mdom::Node& node = context.elements().top().node;
  if (flow.mode == 2) {
    // The layout pass: the record of this table's measuring pass, or of the
    // pass of the table it is nested in.
    if (m_info.isNull() && !node.isNull()) node.traversal()->getNodeProperty(&m_info, node, layoutKey());
    if (info() == nullptr) {
      // No record: the table produces nothing.
      flow.consumedExtent = flow.contentExtent = 0;
      context.popElement();
      return false;
    }
    const bool useFullWidth = m_anonymous || !tableProperty(kWidthOrdinal).isNull();
    // A null area leaves the one that readTable put into the record in place.
    if (info()->collapse && !flow.tableBorderArea.isNull()) info()->borderArea = flow.tableBorderArea;
    finalWidths(*info(), flow.inlineSize, useFullWidth);
    m_state = kAtElement;
    return true;
  }
  // No pass is under way, so this table runs both. The flow's values are put aside because
  // measuring overwrites them; finish() puts them back.
  if (flow.mode == 0) {
    flow.mode = 1;
    m_ownsMeasure = true;
    flow.measureSave[0] = flow.pendingPositiveMargin;
    flow.measureSave[1] = flow.pendingNegativeMargin;
    flow.measureSave[2] = flow.leadOffset;
    flow.measureSave[3] = flow.blockPosition;
    flow.measureSave[4] = flow.inlineSize;
    flow.inlineSize = kLargest;
    m_savedContext = std::make_unique<ContextCheckpoint>();
    // Saved before the measuring pass begins and restored after it has ended, so that the layout
    // pass starts from the same element with the same context.
    context.saveCheckpoint(m_savedContext.get());
    m_measuringPass.begin(&context);
  }
  readTable();
  if (!node.isNull()) node.traversal()->setNodeProperty(node, layoutKey(), m_info);
  m_state = kAtElement;
  return true;
}

// Builds the record from the table's own properties, in the measuring pass alone; the layout pass
// works with what is stored here.
void TableProcessor::readTable() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  if (m_anonymous) {
    m_info = newTableRecord(0, 0);
    return;
  }
  const uft::Value collapse = tableProperty(kBorderCollapseOrdinal);
  const uft::Value rules = tableProperty(kRulesOrdinal);
  const uft::AtomIndex rule = keyword(rules);
  // A declared border-collapse decides. Without one, any rules value other than none turns
  // collapsing on.
  const bool collapsing =
      collapse.isNull() ? !rules.isNull() && rule != uft::atoms::k_none : keyword(collapse) == uft::atoms::k_collapse;
  if (collapsing) {
    m_info = newCollapsingTableRecord(context.borders(m_tableLevel), flow.tableBorderArea);
  } else {
    const uft::Value spacing = tableProperty(kBorderSpacingOrdinal);
    // Spacing counts only as a pair; any other value gives 0 in both directions.
    const bool pair = uft::Tuple::isTuple(spacing) && uft::Tuple::length(spacing) == 2;
    m_info = newTableRecord(pair ? static_cast<float>(uft::Tuple::at(spacing, 0).toDouble()) : 0,
                            pair ? static_cast<float>(uft::Tuple::at(spacing, 1).toDouble()) : 0);
  }
  // Cleared once read, so that a table nested in a cell does not take this table's area for its
  // own.
  flow.tableBorderArea = uft::Value();
  TableLayoutInfo& table = *info();
  table.fixedLayout = keyword(tableProperty(kTableLayoutOrdinal)) == uft::atoms::k_fixed;
  const uft::Value border = tableProperty(kHtmlBorderOrdinal);
  // A border of 1 or more gives 1, and 0.5 gives 0. Rules without any border property also give 1,
  // further down.
  if (border.isFloat()) table.htmlBorder = border.asFloat() >= 1 ? 1 : 0;
  const uft::Value padding = tableProperty(kCellpaddingOrdinal);
  if (padding.isFloat()) table.cellPadding = padding.asFloat();
  if (rules.isString() && uft::String::length(rules) > 0) {
    table.rules = rules.atomize();
    if (border.isNull()) table.htmlBorder = 1;
  }
}

void TableProcessor::nextSibling() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  // Must come before the pop, while the element being left can still be asked for its break value.
  flow.pendingBreak =
      mergeBreakValues(flow.pendingBreak, context.elements().getProperty(config(kPageBreakAfterOrdinal)));
  mdom::Node node = context.elements().top().node;
  const int32_t level = context.elements().depth();
  context.popElement();
  if (!node.isNull()) node.traversal()->moveToSibling(node, 1, false);
  if (!node.isNull()) {
    context.pushElement(node, -1);
    m_state = kAtElement;
    return;
  }
  // The last child of the table has been left. For deeper levels the state stays as it is, so the
  // next step goes on from the parent.
  if (level == m_tableLevel + 1) {
    flow.contentKind = kNoContent;
    m_state = kFinish;
  } else if (level <= m_rowLevel) {
    // With the table at level 3 and a row at 4, m_rowLevel is 5: running out of siblings at 5 ends
    // the row, while at 6, in a container inside the row, it does not.
    m_rowEnded = true;
    m_rowLevel = -1;
  }
}

// Goes down to the first child. The state stays kAtElement, so the next step looks at that child;
// without children the element is passed over.
void TableProcessor::enter() {
  mdom::Node child = context()->elements().top().node;
  if (!child.isNull()) child.traversal()->moveToChild(child, 0, false);
  if (child.isNull()) {
    m_state = kNextSibling;
  } else {
    context()->pushElement(child, -1);
  }
}

void TableProcessor::openImplicitRow() {
  if (m_rowLevel < 0) {
    // The table's level lies above all its children, so the end of a group does not end an
    // implicit row. It runs on until a real row or the end of the table.
    m_rowLevel = m_tableLevel;
    m_implicitRow = true;
  }
  m_state = kCellStart;
}

void TableProcessor::atElement() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  if (context.elements().depth() == m_tableLevel) {
    flow.contentKind = kNoContent;
    m_state = kFinish;
    return;
  }
  const auto type = static_cast<uint32_t>(context.elements().top().nodeType);
  flow.pendingBreak =
      mergeBreakValues(flow.pendingBreak, context.elements().getProperty(config(kPageBreakBeforeOrdinal)));
  // The pending row end is settled here, after this element's break-before value was merged, so
  // that endRow sees the break values from both sides of the gap.
  if (m_rowEnded &&
      (type == kindOf(xda::kAtfTableRow) || type == kindOf(xda::kAtfTableCell) || type == kindOf(xda::kAtfBlock))) {
    // After false the flow has been rewound and this processor may be gone, so no member may be
    // touched.
    if (!endRow()) return;
    m_rowEnded = false;
  }
  if (type == kindOf(xda::kAtfTableHeader) || type == kindOf(xda::kAtfTableFooter) ||
      type == kindOf(xda::kAtfTableBody) || type == kindOf(xda::kAtfTableColumnGroup) ||
      type == kindOf(xda::kXdaContainer)) {
    enter();
  } else if (type == kindOf(xda::kAtfTableRow)) {
    if (m_rowLevel >= 0 && !m_implicitRow) {
      // A row inside a row is skipped with its content.
      m_state = kNextSibling;
      return;
    }
    // A real row closes the implicit one before it, which has no end of its own in the tree.
    if (m_implicitRow && !endRow()) return;
    m_implicitRow = false;
    m_rowLevel = context.elements().depth() + 1;
    enter();
  } else if (type == kindOf(xda::kAtfTableCell)) {
    openImplicitRow();
  } else if (type == kindOf(xda::kAtfTableColumn)) {
    // Columns are entered into the record once, while measuring; in the layout pass they are
    // already there.
    if (measuring()) {
      uft::Value width = context.elements().getProperty(config(kColumnWidthOrdinal));
      // Lengths are resolved now, while the column's element is on the stack. Percentages stay as
      // they are, since the inline size is unlimited during measuring.
      if (const css::Length* length = css::Length::fromValue(width);
          length != nullptr && length->unit.atomIndex() != uft::atoms::kPercent) {
        width = uft::Value::fromFloat(context.resolveLength(width, false));
      }
      const uft::Value repeated = context.elements().getProperty(config(kNumberColumnsRepeatedOrdinal));
      newColumn(*info(), width, repeated.isInt() ? repeated.asInt() : 1, context);
    }
    m_state = kNextSibling;
  } else if (type == kindOf(xda::kXdaNoop)) {
    m_state = kNextSibling;
  } else if (m_anonymous && (m_rowLevel < 0 || m_implicitRow)) {
    // Content that is no table part ends an anonymous table; blank text
    // between its parts is passed over.
    m_state = kNextSibling;
    const int kind = mdom::nodeKind(static_cast<int>(type));
    if (kind == mdom::kElementNode) {
      // The element is not popped: what ended the table is still on top of the stack when the
      // processor finishes.
      flow.contentKind = kUnclassified;
      m_state = kFinish;
    } else if ((kind == mdom::kTextNode || kind == mdom::kCDATASectionNode || kind == mdom::kEntityReferenceNode) &&
               hasInk(context.elements().nodeText())) {
      flow.contentKind = kInlineContent;
      m_state = kFinish;
    }
  } else if (type == kindOf(xda::kAtfBlock) || type == kindOf(xda::kAtfInline)) {
    // A block or inline outside any cell is treated as a cell itself, with both spans 1.
    openImplicitRow();
  } else {
    m_state = kNextSibling;
  }
}

void TableProcessor::cellStart() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  TableLayoutInfo& table = *info();
  m_rowSpan = m_columnSpan = 1;
  if (static_cast<uint32_t>(context.elements().top().nodeType) == kindOf(xda::kAtfTableCell)) {
    m_columnSpan = spanOf(context.elements().getProperty(config(kNumberColumnsSpannedOrdinal)));
    m_rowSpan = spanOf(context.elements().getProperty(config(kNumberRowsSpannedOrdinal)));
  }
  const int32_t declared = m_column;
  // Both passes must arrive at the same slot here: the layout pass looks the cell's record up by
  // row and column alone.
  m_column = firstFreeColumn(table, m_row, declared, m_columnSpan);
  if (!clampCellToGrid(table, m_row, m_column, &m_rowSpan, &m_columnSpan, context)) {
    // Past the caps of the grid: the cell is left out in both passes.
    m_column = declared;
    m_state = kNextSibling;
    return;
  }
  if (measuring()) {
    m_cell = newCell(table, m_row, m_column, declared, m_rowSpan, m_columnSpan);
    CellRecord::fromValue(m_cell)->hideEmpty =
        keyword(context.elements().getProperty(config(kEmptyCellsOrdinal))) == uft::atoms::k_hide;
    flow.inlineSize = kLargest;
  } else {
    m_cell = table.cellValueAt(m_row, m_column);
    if (m_cell.isNull()) {
      m_row += m_rowSpan;
      m_state = kFinish;
      return;
    }
    flow.inlineSize = cellContentWidth(table, *CellRecord::fromValue(m_cell));
  }
  // Keeps the smallest depth at which a cell began. Rows that end at that depth or deeper, such as
  // those of a table nested in the cell, are not considered for page breaks in endRow.
  if (context.elements().depth() < context.tableMark()) context.setTableMark(context.elements().depth());
  // The cell's content starts at its own zero, and margins pending outside do not reach into it.
  flow.leadOffset = flow.blockPosition = 0;
  flow.pendingPositiveMargin = flow.pendingNegativeMargin = 0;
  flow.boxFlags[0] = 0;
  flow.boxFlags[1] = 1;
  // The record outlives a pass, and a rewind can lay the same cell out again, so content from an
  // earlier run is dropped first.
  CellRecord::fromValue(m_cell)->contentArea = uft::Value();
  // Set before the push: the block processor runs next, and cellDone then reads its results from
  // the flow.
  m_state = kCellDone;
  flow.push(std::make_unique<BlockProcessor>(m_cell));
}

void TableProcessor::cellDone() {
  FlowProcessor& flow = *owner();
  CellRecord& cell = *CellRecord::fromValue(m_cell);
  if (measuring()) {
    // Taking the smaller and the larger of the two measures keeps the minimum from exceeding the
    // maximum, whichever of them is larger.
    cell.minContentWidth = std::min(flow.measuredLineWidth, flow.measuredMaxWidth);
    cell.maxContentWidth = std::max(flow.measuredLineWidth, flow.measuredMaxWidth);
    cell.contentEmpty = flow.boxFlags[2] != 0;
  } else {
    // Margins still pending at the end of the content belong to the cell's height: with 10 and -4
    // pending, an extent of 50 becomes 56.
    const float margins = flow.pendingPositiveMargin + flow.pendingNegativeMargin;
    cell.baseline = flow.firstBaseline;
    cell.extent = flow.consumedExtent + margins;
    cell.contentExtent = flow.contentExtent + margins;
  }
  m_cell = uft::Value();
  m_column += m_columnSpan;
  m_state = kNextSibling;
}

bool TableProcessor::finish() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  // The last row may still be open: an implicit row shows by its nonzero column, a real one by
  // m_rowEnded. True is returned after a rewind because the flow has to run on.
  if ((m_column != 0 || m_rowEnded) && !endRow()) return true;
  m_column = 0;
  m_rowEnded = false;
  TableLayoutInfo* table = info();
  if (measuring()) {
    // Needs the whole grid, so it waits for the last row; the layout pass relies on the widths
    // computed here.
    makeBreakTable(*table);
    computeWidths(*table);
    if (m_ownsMeasure) {
      flow.pendingPositiveMargin = flow.measureSave[0];
      flow.pendingNegativeMargin = flow.measureSave[1];
      flow.leadOffset = flow.measureSave[2];
      flow.blockPosition = flow.measureSave[3];
      flow.inlineSize = flow.measureSave[4];
      flow.mode = 2;
      m_measuringPass.end();
      context.restoreCheckpoint(m_savedContext.get());
      m_savedContext.reset();
      // The layout pass counts the rows again from 0. start() finds mode 2 and m_info already set,
      // and so skips the node lookup.
      m_row = 0;
      m_state = kStart;
      return true;
    }
    flow.measuredMaxWidth = table->maxWidth;
    flow.consumedExtent = 1;
  } else {
    // The specified height is passed on for the last piece only; pieces closed at a break pass 0.
    layoutRows(*table, m_pieceOrigin, table->rowCount(), m_specifiedHeight, false);
    // Back to 0, so that the next table in this flow measures itself as well.
    if (m_ownsMeasure) flow.mode = 0;
    flow.measuredMaxWidth = table->columnX.back();
    flow.consumedExtent = table->rowY.back();
  }
  flow.measuredLineWidth = table->minWidth;
  flow.pendingPositiveMargin = flow.pendingNegativeMargin = 0;
  // A table has no baseline of its own to report.
  flow.firstBaselineName = flow.lastBaselineName = uft::Value();
  return false;
}

// Counts the row and decides whether the page breaks after it. Returns false when the flow was
// rewound; the caller must then return without touching the processor.
bool TableProcessor::endRow() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  ++m_row;
  m_column = 0;
  // Taken out before the early return, so that a break value is spent on this gap and not carried
  // to the next row.
  const uft::Value brk = flow.pendingBreak;
  flow.pendingBreak = uft::Value();
  if (flow.maxBlockPosition == kLargest || measuring() || context.elements().depth() >= context.tableMark())
    return true;
  TableLayoutInfo& table = *info();
  // The room from the piece's start to the page's end: with a limit of 700 and a piece starting at
  // 100, rows up to 600 high fit.
  const float space = flow.maxBlockPosition - m_pieceOffset - m_pieceOrigin;
  const float h = layoutRows(table, m_pieceOrigin, m_row, 0, true);
  // A row that ends right at the page's end still fits.
  bool forced = !(h <= space);
  // The row does not fit, so the flow returns to the best earlier break. Without a checkpoint the
  // row stays, and the break after it, if there can be one, is forced.
  if (forced && flow.hasCheckpoint()) {
    flow.rewind();
    return false;
  }
  // No break comes before the piece's first row, which would leave an empty piece, nor after the
  // table's last. In a table of 3 rows m_row can be 1 or 2 here.
  if (m_row != table.firstRow && m_row < table.rowCount() && table.breakAfterRow[static_cast<size_t>(m_row - 1)] != 0) {
    bool allowed = keyword(context.elements().getProperty(config(kPageBreakInsideOrdinal))) != uft::atoms::k_avoid;
    switch (keyword(brk)) {
      case uft::atoms::k_avoid:
        allowed = false;
        break;
      case uft::atoms::k_always:
      case uft::atoms::k_left:
      case uft::atoms::k_right:
        // A forced value outweighs page-break-inside: avoid, since it is looked at afterwards.
        allowed = forced = true;
        break;
      default:
        break;
    }
    const float score = flow.evaluateBreak(allowed, true, true, context.elements().top().borderedInside,
                                           m_pieceOffset + m_pieceOrigin + h);
    // Without a checkpoint any usual score wins. An equal score does not replace the earlier
    // checkpoint.
    const float best = flow.hasCheckpoint() ? flow.checkpointScore() : -kLargest;
    if (score > best || forced) {
      flow.checkpoint(score, nullptr);
      if (forced) {
        flow.rewind();
        return false;
      }
    }
  }
  return true;
}

// The column is not saved: endRow sets it to 0 before it asks for a checkpoint, and restoreState
// does the same. m_rowEnded or m_implicitRow is still set at that point, so the row end is saved
// as pending.
void TableProcessor::saveState() {
  m_savedRow = m_row;
  m_savedRowLevel = m_rowLevel;
  m_savedRowEnded = m_rowEnded;
  m_savedImplicitRow = m_implicitRow;
}

void TableProcessor::restoreState() {
  m_row = m_savedRow;
  m_rowLevel = m_savedRowLevel;
  m_rowEnded = m_savedRowEnded;
  m_implicitRow = m_savedImplicitRow;
  m_column = 0;
  m_state = kAtElement;
}

// Finishes the piece before the break with the rows up to m_row and reports its size. Without a
// record or column positions there is nothing to lay out.
void TableProcessor::closeAtBreak() {
  FlowProcessor& flow = *owner();
  TableLayoutInfo* table = info();
  if (table == nullptr || table->columnX.empty()) return;
  const float h = layoutRows(*table, m_pieceOrigin, m_row, 0, false);
  flow.consumedExtent = flow.contentExtent = h;
  flow.measuredMaxWidth = table->columnX.back();
  flow.measuredLineWidth = table->minWidth;
  flow.pendingPositiveMargin = flow.pendingNegativeMargin = 0;
}

void TableProcessor::resume() {
  FlowProcessor& flow = *owner();
  m_pieceOrigin = flow.leadOffset;
  m_pieceOffset = flow.blockPosition - flow.leadOffset;
  TableLayoutInfo* table = info();
  if (table == nullptr) return;
  // Set before m_row is lowered. After a break behind three rows firstRow is 3 and m_row goes to
  // 2; endRow counts it back to 3, equal to firstRow, and so does not break at the same place
  // again.
  table->firstRow = m_row;
  // The pending row end is taken again at the next row, which counts it
  // back.
  --m_row;
  // Each piece draws its collapsed borders into its own area, so the previous piece's area is
  // replaced, even by null.
  if (table->collapse) table->borderArea = flow.tableBorderArea;
}

}  // namespace layout
