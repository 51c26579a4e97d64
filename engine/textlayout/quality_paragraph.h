#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/value.h"
#include "text/line_composition.h"
#include "textlayout/quality_internal.h"

// A paragraph of the quality engine, and after a split one line of it: its
// items over the shared shaping run, the state of line composition and the
// annotations set over its text.
namespace mtext::cts {

class QualityParagraph;
class QualityAnnotation;

// The hyphenation callbacks the composer gets for the paragraph: they find
// a word's run through the list's chain of run records.
struct ParagraphHyphenator {
  Hyphenator base;
  QualityParagraph* list;
};
[[nodiscard]] Hyphenator hyphenationCallbacks();

struct ListEntry {
  std::shared_ptr<InlineItem> record;
  // The interface object of a run's tail made by a split, which nothing
  // but the list holds; null for items the caller created.
  Ref<LineItem> ownedItem;
};

// The items of a list: the back of a vector that a split hands on whole to
// the rest, so that a line costs its own items, not the paragraph's. No two
// items carry the same shaping key: each appended item has its own, and a
// cut run's tail takes the run's key to the rest only.
class ListItems {
 public:
  [[nodiscard]] size_t size() const { return m_all.size() - m_first; }
  [[nodiscard]] bool empty() const { return size() == 0; }
  ListEntry& operator[](size_t i) { return m_all[m_first + i]; }
  const ListEntry& operator[](size_t i) const { return m_all[m_first + i]; }
  [[nodiscard]] std::vector<ListEntry>::const_iterator begin() const { return m_all.begin() + std::ptrdiff_t(m_first); }
  [[nodiscard]] std::vector<ListEntry>::const_iterator end() const { return m_all.end(); }
  void push_back(ListEntry entry) { m_all.push_back(std::move(entry)); }
  // Gives `rest` (empty) the items from `count` on, the first of them
  // replaced by `tail` when it has a record; keeps the first `count`.
  void splitInto(ListItems& rest, size_t count, ListEntry tail);

 private:
  std::vector<ListEntry> m_all;  // those before m_first moved out
  size_t m_first = 0;
};

// A new paragraph list of the engine whose count of prepared paragraphs
// is preparedCount (it outlives the list); null when no shaping run could
// be made.
[[nodiscard]] Ref<ListOfGlyphRuns> makeParagraphList(std::atomic<uint64_t>* preparedCount,
                                                     const uft::Value& justification, const uft::Value& textContext,
                                                     const uft::Value& writingMode, const uft::Value& lineBreak,
                                                     const uft::Value& locale);

class QualityParagraph final : public ListOfGlyphRuns {
 public:
  // preparedCount (not null, outlives the list): counts each shaping run
  // the list prepares.
  QualityParagraph(std::atomic<uint64_t>* preparedCount, std::shared_ptr<ParagraphRun> paragraph,
                   const uft::Value& justification, const uft::Value& textContext, const uft::Value& writingMode,
                   const uft::Value& lineBreak, const uft::Value& locale);
  ~QualityParagraph() override;

  void appendItem(LineItem* item) override;
  [[nodiscard]] uft::Value takeWarning() override;
  float getNaturalWidth() override;
  bool composeLine(float width, float* lineWidth, int32_t* auxiliary, float* widestWord,
                   uft::Value* splitPoint, float tabStart, float tabInterval) override;
  int32_t getItemCount() override { return static_cast<int32_t>(m_items.size()); }
  Ref<LineItem> getItem(int32_t index) override;
  Ref<ListOfGlyphRuns> split(const uft::Value& splitPoint, int32_t useAbsoluteIndex,
                             int32_t* firstMovedItem, bool* itemWasCut, int32_t offset) override;
  bool reorderRightToLeft() override { return false; }
  void composeWithoutPrograms(bool without) override { m_withoutPrograms = without; }
  bool wasReordered() override { return m_reordered; }
  bool cutInsideWord() override { return m_cutInsideWord; }
  bool isWiderThan(uint32_t n, float w) override;
  Ref<Annotation> beginAnnotation() override;
  void finishAnnotations() override;
  void prepareAnnotationGlyphSets(float x) override;
  int32_t getAnnotationCount() override { return static_cast<int32_t>(m_annotations.size()); }
  Ref<Annotation> getAnnotation(int32_t index) override;
  int32_t getCharacterCount() override;
  [[nodiscard]] uft::Value preparation() override;
  void takePreparation(const uft::Value& preparation) override;

  [[nodiscard]] ParagraphRun& paragraph() const { return *m_paragraph; }
  [[nodiscard]] RunRecord* runChain() const { return m_chainHead; }
  [[nodiscard]] const uft::Value& textContext() const { return m_textContext; }
  // Appends an item's record as appendItem does.
  void appendRecord(const std::shared_ptr<InlineItem>& record);
  // Prepares the paragraph's run once: breaker, passes, neutral baseline.
  void prepare();

 private:
  void linkRunRecord(RunRecord* record);
  // Appends the items appended since the last call to the shaping run.
  void appendPending();
  // Takes over the prepared run of an earlier paragraph of the same items
  // (the layout collects a paragraph again to go on in a new region, or to
  // start it there), before anything is appended; does nothing for other
  // items.
  void takeShapingOf(const std::shared_ptr<ParagraphRun>& earlier);
  void composeEmptyRest(float* lineWidth, int32_t* auxiliary, float* widestWord,
                        uft::Value* splitPoint);
  int32_t composeRange(int32_t end, float width, TabStopQuery* tabs, LineResult* result);
  int32_t protectPreservedStretch(float width, TabStopQuery* tabs, LineResult* result);
  void positionLine(int32_t end, float lastRecord[8]);
  std::vector<int32_t> protectionBoundaries() const;
  // The index of the item whose shaping items include shapingItem; the
  // item count when none does. Found from the front: what a line asks for
  // lies among its own first items.
  [[nodiscard]] size_t itemHolding(int32_t shapingItem) const;
  // itemHolding of the line's start, searched from the item that held the
  // start of the line before: lines go forward through the items.
  [[nodiscard]] size_t lineStartItem();
  // Gives the first count items the glyph sets of the line [lineStartTag,
  // lineEndTag) drawn by program.
  void giveItemsGlyphSets(const ProgramHolder& program, int32_t lineStartTag, int32_t lineEndTag, float lineWidth,
                          size_t count);
  std::shared_ptr<GlyphRunRecord> cutRun(GlyphRunRecord& run, int32_t w, int32_t x);

  std::atomic<uint64_t>* m_preparedCount;
  std::shared_ptr<ParagraphRun> m_paragraph;
  ListItems m_items;
  // Appended items that the shaping run does not hold yet.
  std::vector<std::shared_ptr<InlineItem>> m_pending;
  int32_t m_lineStart = 0;
  int32_t m_paragraphEnd = 0;
  int32_t m_firstItem = 0;
  int32_t m_preparedItems = 0;
  float m_lastLineWidth = 0;
  float m_naturalWidth = -1.0f;
  uft::Value m_justification;
  uft::Value m_lineBreak;
  uft::Value m_textContext;
  ParagraphHyphenator m_hyphenator;
  RunRecord* m_chainHead = nullptr;
  RunRecord* m_chainTail = nullptr;
  int32_t m_shapedCount = 0;
  uft::Value m_writingMode;
  std::vector<Ref<QualityAnnotation>> m_annotations;
  uft::Value m_locale;
  bool m_cjk = false;
  bool m_reordered = false;
  bool m_withoutPrograms = false;
  bool m_cutInsideWord = false;  // of the last composed line
  size_t m_lineStartItem = 0;    // where lineStartItem found the last start
  // Some item's estimated width is negative (or not a number): the
  // estimate of the items may shrink as it is summed. A split's rest takes
  // the flag of the list it comes from.
  bool m_mayNarrow = false;

  friend class QualityAnnotation;
  friend void moveAnnotations(QualityParagraph& from, QualityParagraph& rest, int32_t firstItem, int32_t boundary);
};

}  // namespace mtext::cts
