#pragma once

#include <cstdint>
#include <memory>

#include "foundation/value.h"
#include "layout/context_checkpoint.h"
#include "layout/layout_context.h"
#include "layout/processor.h"

namespace layout {

struct TableLayoutInfo;

// Lays out one table: the children of an atf:table-block, or the table
// parts standing in a block without one (an anonymous table). Two passes
// over the same elements: the measuring pass places every cell on the grid
// and lays its content out at unlimited width to learn the column widths;
// the layout pass, from the same place of the context, lays every cell out
// at its final width and emits the rows piece by piece, offering a page
// break after each row. The table record stays on the node of the table's
// first element, where a table measured inside another table's measuring
// pass finds it again when it is laid out.
class TableProcessor final : public Processor {
 public:
  // anonymous: the element at tableLevel is no atf:table-block;
  // specifiedHeight: the table's height, negative when none.
  TableProcessor(bool anonymous, int32_t tableLevel, float specifiedHeight);
  ~TableProcessor() override;

  void process() override;
  void unwindContext() override {}
  void saveState() override;
  void restoreState() override;
  void closeAtBreak() override;
  void resume() override;

 private:
  enum State : int32_t { kStart = 0, kNextSibling = 1, kAtElement = 2, kCellStart = 3, kCellDone = 4, kFinish = 5 };

  // The steps; false when the processor is done.
  bool start();
  void readTable();
  void nextSibling();
  void atElement();
  void cellStart();
  void cellDone();
  bool finish();
  // Ends the open row; false when the flow went back to a checkpoint.
  bool endRow();
  // Enters the element on top: its first child is pushed.
  void enter();
  void openImplicitRow();
  [[nodiscard]] bool measuring() const;
  [[nodiscard]] TableLayoutInfo* info() const;
  [[nodiscard]] uft::Value tableProperty(int32_t ordinal) const;

  int32_t m_state = kStart;
  float m_pieceOrigin = 0;
  float m_pieceOffset = 0;
  std::unique_ptr<ContextCheckpoint> m_savedContext;
  MeasuringPass m_measuringPass;  // while this table's own measuring pass runs
  uft::Value m_info;
  int32_t m_tableLevel;
  int32_t m_rowLevel = -1;
  int32_t m_row = 0;
  int32_t m_column = 0;
  int32_t m_rowSpan = 0;
  int32_t m_columnSpan = 0;
  uft::Value m_cell;
  bool m_ownsMeasure = false;
  bool m_anonymous;
  bool m_implicitRow = false;
  bool m_rowEnded = false;
  int32_t m_savedRow = 0;
  int32_t m_savedRowLevel = -1;
  bool m_savedRowEnded = false;
  bool m_savedImplicitRow = false;
  float m_specifiedHeight;
};

}  // namespace layout
