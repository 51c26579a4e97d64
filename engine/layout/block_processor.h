#pragma once

#include <cstdint>
#include <memory>

#include "foundation/value.h"
#include "layout/block_geometry.h"
#include "layout/context_checkpoint.h"
#include "layout/layout_context.h"
#include "layout/processor.h"

namespace layout {

struct AreaTreeNode;
struct BoxNode;

// Lays out one block-level box over the flow: its margins (collapsing
// through the flow's pending pair), borders and paddings, its width between
// its bounds (measured first when it shrinks to fit), its height, its
// children (inline runs, nested blocks, tables, or a placeholder for
// foreign content), and its page breaks, one box piece per page. The
// content of a table cell is a block too: it writes its box, alignment,
// borders and paddings into the cell's record and takes the width the
// table gives it.
class BlockProcessor final : public Processor {
 public:
  // cell: the CellRecord of the table cell laid out, or null.
  explicit BlockProcessor(uft::Value cell = uft::Value());
  ~BlockProcessor() override;

  void process() override;
  void unwindContext() override;
  void saveState() override;
  void restoreState() override;
  void closeAtBreak() override;
  void resume() override;

  // The break test at the flow's block position: true when the flow must
  // rewind now (the position overflows a page with a break behind it, or
  // a break is forced here).
  bool offerBreakBefore();

 private:
  enum State : int32_t {
    kSetUp = 0,
    kLookAhead = 1,
    kDispatch = 2,
    kAfterInline = 3,
    kAfterBlock = 4,
    kAfterTable = 5,
    kForeignObject = 6,
    kFinish = 7,
  };

  void setUp();
  // The intrinsic inline and block sizes of replaced content.
  void intrinsicSizes(uft::Value* inlineSize, uft::Value* blockSize) const;
  // Reads the used width into minWidth and maxWidth.
  void readWidth();
  void dispatch();
  void afterInline();
  // After a child block or a table.
  void afterChild();
  // Turns the pending margins into space inside the box, or into its top
  // margin while none is applied.
  void takePendingMargins();
  // The shape a table block's table draws its collapsed borders into.
  [[nodiscard]] uft::Value tableBorderArea() const;
  // Hands the cell's alignment, borders and paddings to its record.
  void describeCell();
  void foreignObject();
  void finish();

  // Opens the box's first piece, or with m_continued the next one.
  void openBox();
  // Opens the shapes of the box's background and borders, under its content.
  void openDecorationShapes();
  // Paints them around the padding box (-left padding, -top, width, height)
  // of the piece that closes (the last one, or one that goes on).
  void paintDecorations(bool last, float top, float width, float height);
  // Makes the list item's marker (its node, first-baseline estimate and
  // minimum height) when the item's box opens.
  void buildListMarker();
  // The marker of a loaded list-style-image, for a first line of
  // lineHeight in a font of size.
  void imageMarker(const uft::Value& image, float lineHeight, float size, bool vertical, bool cjk);
  // Turns the pending margins (or amount) into the box's top margin.
  void applyPendingMargins();
  void applyPendingMargins(float amount);
  void adoptBaselines();
  // Closes the box piece of this page: the last one (the box ends here),
  // or one that continues on the next page.
  void closePiece(bool last);
  // The break test at a position p; true when the step must return.
  bool breakAt(float p);
  // Whether the flow is paginated and this block may break at all now.
  [[nodiscard]] bool mayBreak() const;
  // Applies the measuring and overflow checks after a child of height h;
  // true when the flow rewound.
  bool afterChildExtent();
  // Closes the areas of the content that just finished.
  void closeChildAreas();
  [[nodiscard]] bool measuring() const;
  [[nodiscard]] bool isForeignObject() const;
  [[nodiscard]] bool topEdgeVisible() const;
  [[nodiscard]] bool clipsContent() const;

  int32_t m_state = kSetUp;
  uft::Value m_cell;
  uint32_t m_elementName = 0;
  BoxNode* m_box = nullptr;
  float m_maxContentWidth = 0;
  float m_minContentWidth = 0;
  float m_contentHeight = 0;
  float m_specifiedHeight = -1;
  float m_boxTop = 0;
  uft::Value m_firstBaselineName;
  float m_firstBaseline = 0;
  uft::Value m_lastBaselineName;
  float m_lastBaseline = 0;
  std::unique_ptr<ContextCheckpoint> m_measureCheckpoint;
  MeasuringPass m_measuringPass;     // while this block's own measuring pass runs
  float m_measureBases[2] = {0, 0};  // the percentage bases the block was measured under
  uint32_t m_percentagesBefore = 0;  // the context's count of them before the element
  uft::Value m_margins;
  uft::Value m_borders;
  uft::Value m_background;
  // The shapes the background and the borders are painted into when the
  // piece closes; null when there is nothing to paint.
  AreaTreeNode* m_backgroundShape = nullptr;
  AreaTreeNode* m_borderShape = nullptr;
  // The list item's marker until the piece closes and moves it to the
  // first line.
  AreaTreeNode* m_markerNode = nullptr;
  // With hidden overflow beside borders or a marker, the container the
  // content goes into, which carries the clip so the box's own borders and
  // marker are not cut.
  AreaTreeNode* m_clipContainer = nullptr;
  uft::Value m_paddings;
  uft::Value m_textAlign;
  uft::Value m_pageBreakBefore;
  uft::Value m_pageBreakAfter;
  float m_maxWidth;
  float m_minWidth = 0;
  double m_minHeight = 0;
  float m_textIndent = 0;
  int32_t m_lineIncrementKind = 0;
  float m_lineIncrement = 0;
  float m_minFlowWidth = 0;
  float m_lineSnapPosition;
  int32_t m_pieceCount = 0;
  int32_t m_level = 0;
  int32_t m_childLevel = 0;
  int32_t m_orphans = 2;
  int32_t m_widows = 2;
  bool m_topMarginApplied = false;
  bool m_parentMarginOpen = false;
  bool m_hadChild = false;
  bool m_continued = false;
  bool m_measuredHere = false;
  bool m_startedMeasuring = false;
  // Started its passes while an enclosing flow measures: the pass after the
  // measurement only sizes the box and leaves its content out.
  bool m_widthsOnly = false;
  // The measuring pass found the box with a height: its margins count.
  bool m_countedWhenMeasured = false;
  bool m_collapseBorders = false;
  bool m_firstLinePending = true;
  bool m_hasMarker = false;
  bool m_overflowHidden = false;
  bool m_rootBox = false;  // the document's root box: its margins never collapse
  int32_t m_childMode = 0;
  int32_t m_savedState = 0;
  float m_savedContentHeight = 0;
  bool m_savedFirstLinePending = false;
  bool m_savedTopMarginApplied = false;
  // The margins between siblings taken before the inline content under
  // way: they go back to the flow when the content makes no line.
  PendingMargins m_inlineMargins;
  PendingMargins m_savedInlineMargins;
  uint32_t m_writingMode = 0;
};

}  // namespace layout
