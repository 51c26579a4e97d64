#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dom/node.h"
#include "foundation/value.h"
#include "layout/area_cursor.h"
#include "layout/context_checkpoint.h"
#include "layout/counter_scope.h"
#include "layout/decoration_stack.h"
#include "layout/element_stack.h"
#include "textlayout/text_engine.h"

namespace xda {
class Processor;
}

namespace layout {

struct AreaTreeNode;

// Receives the warnings of style application ("W_LYT_BAD_PROPERTY ...").
class ProblemReporter {
 public:
  virtual ~ProblemReporter() = default;
  virtual void report(const uft::Value& warning) = 0;
};

// Reports "W_LYT_BAD_PROPERTY " + what + the percent-encoded value (nothing
// without a reporter);
// reserved: reserved URL characters are encoded too.
void reportBadProperty(ProblemReporter* reporter, const char* what, const uft::Value& value,
                       bool reserved = true);

// What layout asks a text engine about a font entry at its size.
class TextEngine {
 public:
  virtual ~TextEngine() = default;
  // The ascent as a negative offset above the baseline, the descent below
  // it, and the extra leading a normal line height adds to the font size.
  virtual void fontVerticalMetrics(const uft::Value& font, float* ascent, float* descent,
                                   float* leading) = 0;
  virtual float fontXHeight(const uft::Value& font) = 0;
  // A shaped run of text with the document's text context; the caller owns
  // the reference.
  virtual mtext::Ref<mtext::GlyphRun> createTextRun(const uft::Value& textContext,
                                                    const mtext::GlyphRunSettings& settings) = 0;
  // A run without glyphs that takes advance on a line. kind: 1 the start
  // side and 2 the end side of a box edge; for an inline box 3 when the
  // element does not wrap, else 0.
  virtual mtext::Ref<mtext::ExternalObject> createInlineBox(float advance, int32_t kind,
                                                            uft::AtomIndex writingMode,
                                                            const uft::Value& locale, bool flag,
                                                            bool pre) = 0;
  // An empty paragraph that runs are appended to and lines composed from
  // (justify: the engine stretches its lines); the caller owns the reference.
  virtual mtext::Ref<mtext::ListOfGlyphRuns> createParagraph(const uft::Value& textContext,
                                                             bool justify,
                                                             uft::AtomIndex writingMode,
                                                             uft::AtomIndex lineBreak,
                                                             const uft::Value& locale) = 0;
  // The most characters a paragraph shows (text past them is not read).
  [[nodiscard]] virtual int64_t paragraphCharacterLimit() const { return INT64_MAX; }
};

// The two engines a document lays text out with: the quality engine by
// default, the word-based one where a block asks for speed and in SVG text.
struct TextEngines {
  TextEngine* quality = nullptr;
  TextEngine* wordBased = nullptr;
};

// The state all processors of one layout run share while they walk the
// expanded, styled tree. It owns the parts that keep an entry per element
// frame (the element stack with the running inherited values and their undo
// logs, the area node that stands for each element, the counters in scope,
// the decoration records in force) and pushes and pops them together;
// besides them it keeps a few marks and the checkpoints registered with it.
// One thread uses it.
class LayoutContext {
 public:
  // environment (the document's processor) and reporter are borrowed.
  LayoutContext(xda::Processor* environment, const TextEngines& engines, bool singleFlow,
                int32_t pageSet, ProblemReporter* reporter);
  // A deep copy: frames, dictionaries and counters are the copy's own; no
  // checkpoints and no table marks travel.
  LayoutContext(const LayoutContext& other);
  LayoutContext& operator=(const LayoutContext&) = delete;
  ~LayoutContext();
  [[nodiscard]] std::unique_ptr<LayoutContext> clone() const;

  // --- The element stack ---
  // Pushes node (ordinal -1: the ordinal after the last popped frame) and
  // applies its declared values.
  void pushElement(const mdom::Node& node, int32_t ordinal);
  // Pops the top frame and undoes what it changed. The stack must not be empty.
  void popElement();
  // The frames and the running values.
  [[nodiscard]] ElementStack& elements() { return m_elements; }
  [[nodiscard]] const ElementStack& elements() const { return m_elements; }

  // --- Values of the top element ---
  [[nodiscard]] uft::Value currentFont() const;
  // The running font size, else the root font size.
  [[nodiscard]] float currentFontSize() const;
  [[nodiscard]] uft::Value currentLocale() const;
  [[nodiscard]] bool isCJKLocale() const;
  // Where the page set laid out lies against the top element's range of
  // page sets: 1 before it, -1 after it, 0 inside (or no range).
  [[nodiscard]] int32_t pageSetPosition() const;
  [[nodiscard]] uft::Value alignedSubtreeId() const;
  void clearAlignedSubtreeId();
  // The box records of the top frame (or of a level): null when absent.
  [[nodiscard]] uft::Value margins() const;
  [[nodiscard]] uft::Value paddings() const;
  [[nodiscard]] uft::Value borders(int32_t level = -1) const;
  [[nodiscard]] uft::Value background() const;
  // The emphasis mark a declared -epub-text-emphasis-style gives (a shape
  // and filled or open, in any order) becomes the running mark; "none"
  // clears it.
  void applyEmphasisStyle(const uft::Value& value);
  // A position of two keywords (over or below, then right or left) becomes
  // the running one; other values are ignored.
  void applyEmphasisPosition(const uft::Value& value);
  // The running emphasis mark text, null when none.
  [[nodiscard]] uft::Value emphasisMark() const;
  // 256 when emphasis marks go below the line (horizontal-tb) or to its
  // left (other modes), else 0.
  [[nodiscard]] int32_t emphasisBelow(uft::AtomIndex writingMode) const;
  // strict, normal or auto, from -epub-line-break of the top element.
  [[nodiscard]] uint32_t lineBreakStrictness() const;
  // The used line height and the font size it was computed for.
  void lineHeight(float* height, float* fontSize) const;
  [[nodiscard]] float xHeight() const;
  // Ascent (negative), descent and leading of the running font.
  void fontMetrics(float* ascent, float* descent, float* leading) const;

  // --- Decorations of inline content ---
  // The records every frame added when its style was applied, in order.
  [[nodiscard]] DecorationStack& decorations() { return m_decorations; }
  [[nodiscard]] const DecorationStack& decorations() const { return m_decorations; }
  // A text decoration for every decoration keyword of value (a keyword or
  // nested tuples of them), painted with the first of the paint values
  // found in paint (the top element's own) and then in the presentations
  // of the frames below.
  void recordTextDecorations(const uft::Value& value, const uft::Value& paint);
  // The border and background record of the top element, an inline box,
  // when it has a background or a visible border side.
  void addInlineBorderAndBackground();

  // --- Lengths of the top element ---
  [[nodiscard]] float unitScale(const uft::Value& unit) const;
  // Pixels of a declared length: null 0, "auto" the largest float, numbers
  // as they are; with round, relative units and percentages are rounded.
  [[nodiscard]] float resolveLength(const uft::Value& value, bool round) const;
  // The same with the percentage base of the property.
  [[nodiscard]] float resolvePropertyLength(const uft::Value& config, const uft::Value& value,
                                            bool round) const;
  // The parent's value of a property, taken from its box records where the
  // property is a component of one; null when there is none.
  [[nodiscard]] uft::Value inheritedComponent(const uft::Value& config) const;

  // --- Counters ---
  // The counters in scope, their resets undone as the frames pop.
  [[nodiscard]] CounterScope& counters() { return m_counters; }
  [[nodiscard]] const CounterScope& counters() const { return m_counters; }

  // --- Areas ---
  // The area node of every frame.
  [[nodiscard]] AreaCursor& areas() { return m_areas; }
  [[nodiscard]] const AreaCursor& areas() const { return m_areas; }
  // The content continues in a new line, column or page below level: a
  // sub-area at level is closed (with closeSubArea) or the child's area
  // breaks, and the frames above forget theirs. The checkpoints learn that
  // level was touched.
  void breakAreasAbove(int32_t level, bool closeSubArea);
  // Carries the area state of other's frames over (its depth and below).
  void takeAreaState(const LayoutContext& other);

  // --- Checkpoints ---
  void saveCheckpoint(ContextCheckpoint* checkpoint);
  // Returns to a saved position, re-pushing the levels popped since; false
  // when nothing was saved or the saved area left the tree.
  // Nothing changes when it returns false.
  bool restoreCheckpoint(ContextCheckpoint* checkpoint);
  [[nodiscard]] bool canRestoreCheckpoint(const ContextCheckpoint& checkpoint) const;

  // --- Shrink-to-fit measurements ---
  // The min- and max-content widths a measuring pass found for the top
  // element stay on its node (its private values "min-width" and
  // "max-width"): the layout pass of a box measured with its descendants
  // reads theirs there. A box's own measuring pass (a float's, an inline
  // box's) also notes on the node that this context measured it, and under
  // which percentage bases (inline, block): laid out again in the same
  // place (a float inside a float that is itself measured, then laid out),
  // the box takes the widths instead of being measured again, else nesting
  // would measure the innermost box 2^depth times. A measurement that
  // resolved percentages (the box's own, its content's, or those of a
  // measurement it took over) holds only under the bases it started with;
  // one that resolved none holds under any. Only an element's last
  // measurement counts: one made as part of another box's pass drops the
  // note. A clone finds none of this context's notes; checkpoints leave
  // them alone.
  // bases: null when the element was measured as part of another box's
  // pass; counted: the measuring pass found the box with a height, so that
  // a pass that takes the widths over without laying its content out
  // counts the box (and its margins) the same.
  void recordMeasurement(float minWidth, float maxWidth, const float* bases, bool usesBases, bool counted);
  // The widths last recorded for the top element; false when there are none.
  bool readMeasurement(float* minWidth, float* maxWidth) const;
  // The widths of the top element's own measurement by this context, when
  // it holds under these bases, and whether the box counted then.
  bool findMeasurement(const float bases[2], float* minWidth, float* maxWidth, bool* counted) const;
  // How many percentages were resolved so far (the count only grows).
  [[nodiscard]] uint32_t percentagesResolved() const { return m_percentagesResolved; }
  // Lets go of the document's nodes while the layout waits: all of them
  // are in the element stack (ElementStack::releaseNodes).
  void releaseNodes() { m_elements.releaseNodes(); }
  // Whether a flow over this context is in a measuring pass (a clone starts
  // outside one). Boxes laid out meanwhile in nested flows of their own
  // (floats, inline boxes) are measured only: what the pass throws away
  // needs their widths, not their content laid out.
  [[nodiscard]] bool measuring() const { return m_measuringPasses > 0; }

  // --- Marks and settings ---
  [[nodiscard]] xda::Processor* environment() const { return m_environment; }
  [[nodiscard]] ProblemReporter* reporter() const { return m_reporter; }
  [[nodiscard]] const TextEngines& textEngines() const { return m_engines; }
  [[nodiscard]] bool singleFlow() const { return m_singleFlow; }
  // A count-only layout finds the pages' breaks and nothing that only
  // painting or hit testing reads: its lines get no drawing programs (their
  // texts no glyphs, their objects no places along the line) and no
  // decorations.
  [[nodiscard]] bool countOnly() const { return m_countOnly; }
  void setCountOnly(bool countOnly) { m_countOnly = countOnly; }
  [[nodiscard]] int32_t pageSet() const { return m_pageSet; }
  [[nodiscard]] int32_t listDepth() const { return m_listDepth; }
  [[nodiscard]] bool inTable() const { return m_inTable; }
  // The level of the outermost table cell being laid out, below which page
  // breaks may be taken; the largest int32 outside one.
  [[nodiscard]] int32_t tableMark() const { return m_tableMark; }
  // Marks level until the frame at level pops.
  void setTableMark(int32_t level) { m_tableMark = level; }
  [[nodiscard]] uft::Value pageLayout() const { return m_pageLayout; }
  // The last page-layout value an element declared.
  void setPageLayout(const uft::Value& value) { m_pageLayout = value; }
  // Notes that the top element applies x-list-margin, which holds until
  // its frame pops; false (nothing noted) while an element below applies one.
  bool claimListMargin() {
    if (m_listMarginSeen) return false;
    m_listMarginLevel = m_elements.depth();
    m_listMarginSeen = true;
    return true;
  }
  bool listMarkerPending = false;
  bool combineEnded = true;
  // Reports "W_LYT_BAD_PROPERTY " + what + the percent-encoded value.
  void warn(const char* what, const uft::Value& value) const;
  [[nodiscard]] float rootFontSize() const;
  // The resource at url (a string), resolved against the base URL of the
  // top node when it has no scheme, as the document loads it: an embedded
  // object, or null when it cannot be loaded.
  [[nodiscard]] uft::Value loadResource(const uft::Value& url) const;

 private:
  friend class ContextCheckpoint;
  friend class MeasuringPass;

  // The depth the restore pops to, the level of the nearest area then, and
  // the saved area's chain of parents up to that area; false when the saved
  // area is no longer inside it.
  bool restorePlan(const ContextCheckpoint& checkpoint, int32_t* keptDepth, int32_t* areaLevel,
                   std::vector<AreaTreeNode*>* chain) const;
  // Registers checkpoint after previous (null: first).
  void link(ContextCheckpoint* checkpoint, ContextCheckpoint* previous);
  void unregister(ContextCheckpoint* checkpoint);

  xda::Processor* m_environment;
  TextEngines m_engines;
  ElementStack m_elements;
  AreaCursor m_areas;
  int32_t m_listDepth = 0;
  int32_t m_pageSet;
  CounterScope m_counters;
  DecorationStack m_decorations;
  int32_t m_listMarginLevel = 0;
  bool m_listMarginSeen = false;
  bool m_singleFlow;
  bool m_countOnly = false;
  uft::Value m_pageLayout;
  // The registered checkpoints, deepest saved depth first: those saved at
  // or below a level are never changed by a pop to it or a break above it.
  ContextCheckpoint* m_checkpoints = nullptr;
  ProblemReporter* m_reporter;
  bool m_inTable = false;
  int32_t m_tableLevel = 0;
  int32_t m_tableMark = 2147483647;
  // Tells this context's notes on nodes from those of others.
  uint64_t m_serial;
  int32_t m_measuringPasses = 0;
  mutable uint32_t m_percentagesResolved = 0;
};

// Counts one measuring pass on a context from begin to end, or until it is
// destroyed.
class MeasuringPass {
 public:
  MeasuringPass() = default;
  MeasuringPass(const MeasuringPass&) = delete;
  MeasuringPass& operator=(const MeasuringPass&) = delete;
  ~MeasuringPass() { end(); }
  void begin(LayoutContext* context) {
    end();
    m_context = context;
    ++m_context->m_measuringPasses;
  }
  void end() {
    if (m_context != nullptr) --m_context->m_measuringPasses;
    m_context = nullptr;
  }

 private:
  LayoutContext* m_context = nullptr;
};

}  // namespace layout
