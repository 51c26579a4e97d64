#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "textlayout/engine_object.h"

// The text-engine interface through which the reflow layout sets its
// paragraphs. The contract, for one paragraph:
//
//  1. createListOfGlyphRuns with the block's justification, the document's
//     text context, writing mode, line-break strictness and locale.
//  2. In document order, for each stretch of text of one font, locale and
//     orientation createGlyphRun, for each inline box createExternalObject,
//     then appendItem. Ruby and emphasis marks go through beginAnnotation,
//     setKind, setPlacement, appendBase (base items), appendAnnotationText
//     and finish; after the last item, finishAnnotations.
//  3. Line loop: composeLine with the width left and the tab settings; read
//     the line width, wasReordered and the items of the line (getItemCount,
//     getItem, each item's extent, a run's getRenderingGlyphSets and
//     getUnderlineOffset); then split with the split point, which keeps the
//     line's items in the receiver and returns the rest; go on with the
//     rest until composeLine returned true.
//  4. Painting reads the runs' glyph-set lists (textlayout/glyph_set.h);
//     annotation texts are read after prepareAnnotationGlyphSets.
//
// Objects are counted (textlayout/engine_object.h): every operation that
// hands one out returns a Ref the caller owns. A list holds its items' data,
// but an item reaches its own interface object without a count (getItem
// hands that object out), so the caller keeps every item's object alive for
// as long as the item is in a list. A list returned by split shares the
// shaped text of the list it came from; all lines of a paragraph stay valid
// while any of them is referenced. Objects of one engine are only ever
// passed back to the same engine.
//
// Geometry is line-local: x along the line from the line's pen origin, y
// downward, in the units of the font size. Text offsets handed out are
// offsets in the run's source, through its source map.
//
// Nothing here raises or reports an error: bad input falls back to
// defaults, unusable fonts are skipped, and a paragraph the shaping core
// fails on composes as one empty line. Everything runs on the layout thread.
namespace mtext {

struct FontInfo;
class TextEngine;

// Values of the writing mode, text orientation, justification and
// line-break strictness arguments are atoms: "horizontal-tb" or
// "vertical-rl" (anything but "vertical-rl" is horizontal); "mixed",
// "upright", "sideways", "sideways-right"; "justify" or "off"; "normal",
// "strict" or "auto".

// A font instance: one engine's faces for one font entry. Metrics are in
// ems; ascent and descent carry the sign of a downward y axis.
class FontInstance : public EngineObject {
 public:
  virtual void verticalMetrics(float* ascent, float* descent, float* lineGap,
                               const uft::Value& textContext) const = 0;
  [[nodiscard]] virtual float xHeight(const uft::Value& textContext) const = 0;
};

// An item of a paragraph: a glyph run or an inline object.
class LineItem : public EngineObject {
 public:
  // Start and end x of the item on the line it was last composed into, and
  // the width of its trailing white space (the quality engine gives 0). All
  // 0 before the first composition.
  virtual void extent(float* start, float* end, float* trailing) = 0;
  [[nodiscard]] virtual bool isGlyphRun() const = 0;
};

class GlyphRun : public LineItem {
 public:
  [[nodiscard]] bool isGlyphRun() const final { return true; }
  // The run's glyph-set list of the last composed line (a Value answering
  // "mtext::GlyphSetList::accessor"); null before the first composition.
  [[nodiscard]] virtual uft::Value getRenderingGlyphSets() = 0;
  // x0, y0, x1, y1; the quality engine answers the empty box
  // {1000, 1000, -1000, -1000}.
  virtual void getInkBounds(float bounds[4]) = 0;
  // Distance of the underline below the baseline for the run's font and size.
  [[nodiscard]] virtual float getUnderlineOffset() = 0;
  [[nodiscard]] virtual uft::Value getText() = 0;
};

class ExternalObject : public LineItem {
 public:
  [[nodiscard]] bool isGlyphRun() const final { return false; }
};

// Ruby (kind 0: one annotation text over the whole base) or emphasis marks
// (kind 1: one mark per base character) set over or beside a base text.
class Annotation : public EngineObject {
 public:
  virtual void setKind(int32_t kind) = 0;
  // Placement and alignment: 0x0 / 0x100 side, 0x200 to 0xE00 alignment,
  // 0x1000 / 0x2000 span, 0x10000 half-size text; other codes do nothing.
  virtual void setPlacement(int32_t code) = 0;
  // Appends a base item to the paragraph as appendItem does (a base run is
  // never hyphenated); the first non-zero group is kept.
  virtual void appendBase(LineItem* item, int32_t group) = 0;
  // Records a run of annotation text with a value of the caller's; items
  // that are no glyph runs are ignored.
  virtual void appendAnnotationText(GlyphRun* run, const uft::Value& value) = 0;
  // Lays the annotation text out against the base.
  virtual void finish() = 0;
  [[nodiscard]] virtual int32_t getTextCount() = 0;
  [[nodiscard]] virtual Ref<GlyphRun> getTextRun(int32_t index) = 0;
  [[nodiscard]] virtual uft::Value getTextValue(int32_t index) = 0;
  // The text's x and y offsets relative to the base.
  virtual void getTextPosition(int32_t index, float* x, float* y) = 0;
  [[nodiscard]] virtual int32_t getGroup() = 0;
};

// A paragraph, and after a split one line of it.
class ListOfGlyphRuns : public EngineObject {
 public:
  // The item becomes the paragraph's last item.
  virtual void appendItem(LineItem* item) = 0;
  // A warning for the document's errors that the paragraph met once it was
  // composed, handed out once per paragraph, or null: "W_LYT_PARAGRAPH_TOO_LONG
  // kMaxItems" when its text passed the most characters a paragraph holds.
  [[nodiscard]] virtual uft::Value takeWarning() { return {}; }
  // The width of the whole paragraph on one unbounded line.
  [[nodiscard]] virtual float getNaturalWidth() = 0;
  // Composes the next line at `width`. tabStart is the distance from the
  // line start to the first tab stop, tabInterval the distance between
  // stops (both 0: no tab stops). *splitPoint receives the value to hand to
  // split. auxiliary and widestWord may be null. True when the line ends the
  // paragraph.
  virtual bool composeLine(float width, float* lineWidth, int32_t* auxiliary, float* widestWord,
                           uft::Value* splitPoint, float tabStart, float tabInterval) = 0;
  [[nodiscard]] virtual int32_t getItemCount() = 0;
  [[nodiscard]] virtual Ref<LineItem> getItem(int32_t index) = 0;
  // Keeps exactly the items of the composed line in this list (their count
  // goes to *firstMovedItem; *itemWasCut is set when a run was cut in two)
  // and returns the rest. The layout passes 0 for useAbsoluteIndex and
  // offset.
  [[nodiscard]] virtual Ref<ListOfGlyphRuns> split(const uft::Value& splitPoint,
                                                   int32_t useAbsoluteIndex,
                                                   int32_t* firstMovedItem, bool* itemWasCut,
                                                   int32_t offset) = 0;
  // Reorders right-to-left items for display; true when anything moved.
  virtual bool reorderRightToLeft() = 0;
  // With `without` set, the lines composed next get no drawing programs: only
  // their breaks and widths are composed, their runs keep no glyph-set lists
  // and their inline objects no places, and wasReordered answers false (a
  // layout that only counts its pages).
  virtual void composeWithoutPrograms(bool /*without*/) {}
  // The last composed line needed visual reordering.
  [[nodiscard]] virtual bool wasReordered() = 0;
  // The last composed line's first word did not fit: no break opportunity
  // left room, so the line was cut inside the word where the width ran out
  // (not hyphenated), or holds the word whole and is wider than the width.
  [[nodiscard]] virtual bool cutInsideWord() = 0;
  // An estimate of the paragraph's width exceeds n x w.
  [[nodiscard]] virtual bool isWiderThan(uint32_t n, float w) = 0;
  [[nodiscard]] virtual Ref<Annotation> beginAnnotation() = 0;
  virtual void finishAnnotations() = 0;
  virtual void prepareAnnotationGlyphSets(float x) = 0;
  [[nodiscard]] virtual int32_t getAnnotationCount() = 0;
  [[nodiscard]] virtual Ref<Annotation> getAnnotation(int32_t index) = 0;
  // Shaping items of the whole paragraph (characters, objects, nested runs).
  [[nodiscard]] virtual int32_t getCharacterCount() = 0;
  // The paragraph's preparation for composing, once it is prepared (null
  // before, or when the engine keeps none): a list collected again from the
  // same content, once no list of this paragraph is left, may take it over.
  [[nodiscard]] virtual uft::Value preparation() { return {}; }
  // Takes over a preparation that preparation() gave, when the items
  // appended are the same content with the same settings and no other list
  // composes from it; else the list prepares itself. Called after the
  // items are appended, before anything is measured or composed.
  virtual void takePreparation(const uft::Value& /*preparation*/) {}
};

// What createGlyphRun takes besides the text context.
struct GlyphRunSettings {
  uft::Value locale;  // a LocaleInternal (textlayout/locale.h)
  uft::Value font;    // the element's resolved font (CSSFontInternal)
  uft::Value text;    // converted to UTF-8 when it is another string kind
  // 0 "none", 1 "explicit" (soft hyphens only), 2 automatic.
  int32_t hyphenationMode = 0;
  // Null or a tuple of integers: the source offset of the first byte, then
  // alternating lengths taken from the source and lengths skipped.
  uft::Value sourceMap;
  int32_t extraInteger = 0;
  uft::Value glyphOffsets;  // null, or the per-character x and y offset lists
  uint8_t extraFlag = 0;
  uft::Value dominantBaseline;  // "alphabetic"; not read
  int32_t noWrap = 0;           // white-space is "nowrap" or "pre"
  // A word wider than its line may break inside itself (overflow-wrap or
  // word-break ask for it); else it overflows the line whole.
  int32_t breakInsideWords = 0;
  uft::Value writingMode;
  // 0 not combined; 1 text of a text-combine "horizontal" element; 2 the
  // first such run of the element (a new group starts).
  int32_t combineMode = 0;
  int32_t preserveWhiteSpace = 0;  // white-space is "pre"
  uft::Value textOrientation;
  // Pixels added after each character (CSS letter-spacing); 0 for none.
  float letterSpacing = 0;
  // CSS text-transform as a mode of cts::applyCaseTransform: 0 none, 1 upper
  // case, 2 lower case.
  int32_t textTransform = 0;
};

// A run's text as UTF-8 (other string kinds converted, "" for a Value that
// is no string).
[[nodiscard]] uft::Value utf8RunText(const uft::Value& text);
// A run's source map when it is a tuple of an odd number (at least one) of
// elements, else null.
[[nodiscard]] uft::Value keptSourceMap(const uft::Value& map);

class TextEngine {
 public:
  [[nodiscard]] virtual Ref<GlyphRun> createGlyphRun(const uft::Value& textContext,
                                                     const GlyphRunSettings& settings) = 0;
  // breakMode: bit value 2 forbids a break before the object, 1 after it.
  // itemKindFlag non-zero makes it the shaping core's second object kind.
  [[nodiscard]] virtual Ref<ExternalObject> createExternalObject(
      float width, int32_t breakMode, const uft::Value& writingMode, const uft::Value& locale,
      int32_t itemKindFlag, int32_t preserveWhiteSpace) = 0;
  [[nodiscard]] virtual Ref<ListOfGlyphRuns> createListOfGlyphRuns(
      const uft::Value& justification, const uft::Value& textContext,
      const uft::Value& writingMode, const uft::Value& lineBreak, const uft::Value& locale) = 0;
  // Creates the engine's instance for the entry, replacing one it had.
  virtual void loadFontInstance(FontInfo& entry) = 0;
  [[nodiscard]] virtual bool hasFontInstance(const FontInfo& entry) = 0;
  // The engine's instance of the entry, or null.
  [[nodiscard]] virtual Ref<FontInstance> getFontInstance(const FontInfo& entry) = 0;
  // The most characters a paragraph of the engine shows: text past them is
  // left out, and the paragraph's warning says so. Unlimited by default.
  [[nodiscard]] virtual int64_t paragraphCharacterLimit() const { return INT64_MAX; }
  // Paragraphs the engine prepared for composing so far (one that takes
  // over another's preparation adds none): benchmarks and tests read it to
  // see that a paragraph is not prepared twice. 0 for an engine that keeps
  // no preparation.
  [[nodiscard]] virtual uint64_t preparedParagraphCount() const { return 0; }

 protected:
  TextEngine() = default;
  ~TextEngine() = default;  // engines live as long as the process
};

namespace cts {
// The quality engine (shaping, hyphenation, ruby, Japanese line breaking):
// one process-wide object made on first use.
[[nodiscard]] TextEngine* getTextEngine();
}  // namespace cts

namespace min {
// The speed engine (one glyph per character, word-based greedy lines,
// simple bidi for Hebrew): one process-wide object made on first use.
[[nodiscard]] TextEngine* getTextEngine();
}  // namespace min

// A resolved font's three vertical metrics through an engine, scaled by the
// font size. The instance loaded for this stays in the font's entry.
void getFontVerticalMetrics(const uft::Value& font, TextEngine* engine, float* ascent,
                            float* descent, float* lineGap);
// A resolved font's x-height through an engine, scaled by the font size;
// the entry keeps no instance from this call.
[[nodiscard]] float getFontXHeight(const uft::Value& font, TextEngine* engine);

}  // namespace mtext
