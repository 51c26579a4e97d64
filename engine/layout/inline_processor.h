#pragma once

#include <cstdint>
#include <limits>

#include "foundation/value.h"
#include "layout/context_checkpoint.h"
#include "layout/inline_items.h"
#include "layout/processor.h"
#include "textlayout/text_engine.h"

namespace layout {

// Lays out one inline formatting context: the inline content of the
// element at the owner flow's containerDepth. It works in two phases over
// one run list: collection walks the inline elements and text one event
// per step and appends their items; composition then makes one line per
// step through the text engine's paragraphs, so that the flow can check
// the region's end and take checkpoints between lines. Collection stops at
// the end of the container or at a block-level child (the flow's
// contentKind then says block), and composition takes over.
//
// The block processor makes one for each run of inline content of a block
// and pushes it on its flow: the lines are laid out into the flow's
// inlineSize from its blockPosition, which advances by each line's height;
// when the content is finished the flow's consumedExtent holds the block
// extent of the lines, firstBaseline and lastBaseline the baselines of the
// first and last line, measuredMaxWidth and measuredLineWidth the widest
// line (in a measuring pass, the max-content and min-content widths).
class InlineProcessor final : public Processor {
 public:
  enum State : int32_t {
    kBeginAtElement = 0,
    kBeginAfterElement = 1,
    kDescend = 2,
    kLeave = 3,
    kCompose = 4,
  };

  // startsAfterEdge: the content begins after the top element (whose end
  // edge is still pending). lineSnapPosition -3.4028235e38: no grid.
  InlineProcessor(int32_t widows, int32_t orphans, float textIndent, bool firstLine,
                  int32_t lineIncrementKind, float lineIncrement, float minFlowWidth,
                  float lineSnapPosition, bool startsAfterEdge, uft::AtomIndex writingMode);
  ~InlineProcessor() override;

  void process() override;
  void unwindContext() override;
  void saveState() override;
  void restoreState() override;
  void closeAtBreak() override;
  // Hands the flow the preparation of the chunk being composed, for that
  // chunk when it is collected again.
  void leaveAtRewind() override;
  // Goes on in the new region with the line the region left behind did not
  // take. Content broken before a line (keepRunsOnResume: its first item
  // reaches past the region's end) keeps its run list and paragraph, its
  // items given areas in the new region, so that a paragraph over many
  // pages is collected once; other content, and a line that overflows only
  // once placed (taller than its first item), is collected again and what
  // the lines placed before held is skipped.
  void resume() override;

  // A new paragraph of the top frame's engine for the current alignment.
  [[nodiscard]] mtext::Ref<mtext::ListOfGlyphRuns> newParagraph() const;
  // Appends the runs of the chunk that starts at base index feedIndex to
  // paragraph and advances feedIndex past it.
  void feedChunk();
  // Opens in this region the areas of the base items before index end that
  // still hold areas of an earlier region: a region resumed keeping the
  // runs opens them as its lines need them.
  void openAreasTo(int32_t end);

  int32_t state;
  InlineItems items;  // the run list with its item makers
  mtext::Ref<mtext::ListOfGlyphRuns> paragraph;  // of the chunk being broken, or null
  int32_t lineStart = 0;   // base index of the next line's first item
  int32_t feedIndex = 0;   // base index of the next item to feed
  int32_t chunksDone = 0;  // chunks fed completely
  // Characters of text collected since collection began: a paragraph shows
  // at most its engine's paragraphCharacterLimit, so text past them is not
  // read (the chunks of one processor share the count).
  int64_t collectedCharacters = 0;
  uft::Value breakPosition = uft::Value::fromInt(0);  // the engine's split point; null: chunk done
  // The preparation of the chunk whose lines are composed (held past its
  // last line: a rewind after that line still moves it), or null, and the
  // base index of the chunk's first item.
  uft::Value chunkPreparation;
  int32_t chunkStart = 0;
  // The explicit x, y, dx, dy and rotate values of the characters of the
  // SVG text node being collected: Vectors, or null.
  uft::Value positionX;
  uft::Value positionY;
  uft::Value positionDx;
  uft::Value positionDy;
  uft::Value positionRotate;
  // The dx and dy the runs of the current SVG text chunk built up: the text
  // engine moves the characters of one run by their offsets, and every later
  // run of the chunk moves with them.
  float carriedDx = 0;
  float carriedDy = 0;
  float startExtent = 0;
  float maxLineWidth = 0;
  float usedLineWidth = 0;
  float lineX = 0;
  uft::Value textAlign;
  int32_t orphans;
  int32_t linesPlaced = 0;
  int32_t widows;
  float tabInterval = 0;
  bool firstLineInRegion = true;
  float lineIncrement;
  float minFlowWidth;
  float previousDescent = 0;
  float lineSnapPosition;
  uint8_t pendingSpace = 1;
  bool firstLine;
  bool contentSeen = false;
  bool hasVisibleText = false;
  int32_t leadingFloats = 0;
  int32_t rubyLevel = 0;    // depth of the innermost ruby container
  bool rubyClosed = false;  // leaving an element closed a ruby pair
  bool keepRunsOnResume = false;
  // Whether the items can be given their areas again in a new region
  // (InlineItems::reopenArea), so that a line found not to fit before it
  // is placed lets the content go on there with its runs kept: text, line
  // breaks and the edges of inline elements. Content whose items depend on
  // the region or on state that collection builds beside the items clears
  // it: ruby, page numbers, text-combine runs, inline boxes and floats,
  // subflows laid out in place, SVG text, a frame between the container
  // and the first content that is no inline element, content that begins
  // after an element's pending end edge, and a block after the content.
  bool canKeepRuns = true;
  int32_t lastCheckpointLine = -1;
  ContextCheckpoint contextCheckpoint;
  // A group (ruby, emphasis marks) whose base a line end divided goes on
  // at the next line's start: there it places only the annotation runs
  // the engine left for that line, however many the group holds. Kept
  // with the flow's checkpoints, as the line position is.
  struct AnnotationCarry {
    bool goesOn = false;  // the last group of the line placed goes on
    int32_t runs = 0;     // its annotation runs still to place
  };
  AnnotationCarry annotationCarry;

 private:
  void resumeKeepingRuns();
  // Unlinks the area of an item placed in the region left behind, with the
  // areas of its elements inside the container that it leaves empty:
  // collected again, every element of the content opened an area in this
  // region, and one that shows nothing here must not stand in it.
  void dropPlacedArea(const RunListItem& item);
  // The same for the annotations of the groups whose bases stand before
  // lineStart, and for the annotation runs that a group divided there
  // placed before (those it does not carry).
  void dropPlacedAnnotations();

  int32_t m_savedChunksDone = 0;
  AnnotationCarry m_savedAnnotationCarry;
  uft::Value m_savedBreakPosition;
  // The first base item whose area is not yet opened in this region.
  int32_t m_unopenedArea = std::numeric_limits<int32_t>::max();
};

}  // namespace layout
