#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/value.h"
#include "textlayout/font_matching.h"
#include "textlayout/glyph_set_list.h"
#include "textlayout/text_engine.h"

// Records of the quality engine shared by its source files: the shaping run
// of a paragraph (shared by every line split from it) and the data behind
// the runs and inline objects of a paragraph.
namespace mtext::cts {

class Font;
class FontFallbackMap;
class TextRun;
struct LineBreaker;
struct LocaleRecord;
class GlyphRunRecord;
class InlineItem;

// The shaping run of one paragraph and what it owns. Lists split from the
// paragraph share it; the last one destroys it.
struct ParagraphRun {
  TextRun* run = nullptr;
  bool prepared = false;
  int32_t preparedCount = 0;  // item count when last appended to or prepared
  ProgramHolder lineProgram;  // of the last composed line
  // The paragraph's fallback maps, each with the faces it was made of: runs
  // of the same fallback faces share one map (a map is never changed once
  // made), so that a paragraph of many runs makes a map per face choice,
  // not per run.
  struct FallbackMapEntry {
    std::vector<uft::Value> faces;
    FontFallbackMap* map;
  };
  std::vector<FallbackMapEntry> fallbackMaps;
  // The font data (FontDict values) of every face the paragraph's items and
  // maps name: the shaping core keeps only their fonts, which live as long
  // as these records. Never changed once made (a new face makes a new
  // list), so that every glyph-set list of every line shares it.
  FaceList faces;
  uft::Value textContext;
  bool vertical = false;  // writing mode "vertical-rl"
  int32_t pendingGroupStart = -1;  // first item of an open combine group
  LineBreaker* breaker = nullptr;  // made at preparation
  // What preparation left: the item count and the end of the shaped items
  // (0 when the paragraph cannot be set).
  int32_t shapedCount = 0;
  int32_t shapedEnd = 0;
  bool warned = false;  // the paragraph's warning was handed out
  // A list with annotations composed on the run: placing them widened their
  // bases in it, which a list without them must not take over.
  bool annotated = false;
  // The alignment and line-break rule the breaker was made for.
  uft::Value justification;
  uft::Value lineBreak;
  // Every item appended, in order, with a copy of it as it was appended: a
  // paragraph made again from the same items (when the layout goes on in a
  // new region) takes over this run instead of shaping its text again. The
  // items are kept so that the keys the shaping items carry stay theirs.
  struct AppendedItem {
    std::shared_ptr<InlineItem> item;
    std::shared_ptr<InlineItem> asAppended;
  };
  std::vector<AppendedItem> appended;

  ParagraphRun() = default;
  ParagraphRun(const ParagraphRun&) = delete;
  ParagraphRun& operator=(const ParagraphRun&) = delete;
  ~ParagraphRun();

  // Nests the open combine group (horizontal-in-vertical text) into one
  // item; done before every other change of the run.
  void closeCombineGroup();
  // The paragraph's fallback map of the fonts of these faces (FontFaceInfo
  // values) in this order, made on first use and owned by the paragraph,
  // which then retains the faces; null when it cannot be made.
  FontFallbackMap* fallbackMapOf(const std::vector<uft::Value>& faces);
  // Keeps a face's font data for the paragraph's life (once per record).
  void retainFace(const uft::Value& face);
  // The same for `count` faces, in one new list when any is new.
  void retainFaces(const uft::Value* faces, size_t count);
  // The shaping core's record of a locale value's tag (parseLocaleTag).
  [[nodiscard]] const LocaleRecord* localeRecordOf(const uft::Value& locale);

 private:
  // The last locale value localeRecordOf was asked for (held, so that its
  // word names no other value) and its record: a paragraph's runs mostly
  // share one locale value, and locale values never change.
  uft::Value m_recordLocale;
  const LocaleRecord* m_localeRecord = nullptr;
};

// A glyph run's entry in the paragraph's chain of runs, through which the
// hyphenation callbacks find the run, font and language of a word.
struct RunRecord {
  RunRecord* next = nullptr;
  int32_t start = 0;  // byte offsets of the run's text in the paragraph
  int32_t end = 0;
  const Font* ctsFont = nullptr;
  float size = 0;
  const LocaleRecord* localeTag = nullptr;
  GlyphRunRecord* run = nullptr;
  int32_t hyphenation = 0;
  uft::Value localeCopy;
  const char* textBytes = nullptr;
  FontFallbackMap* fallbackMap = nullptr;
};

// The data of a paragraph item; `owner` is the interface object that holds
// it (not counted).
class InlineItem {
 public:
  virtual ~InlineItem() = default;
  // Appends the item's shaping items to the run; returns how many.
  virtual int32_t appendTo(ParagraphRun& paragraph) = 0;
  // About how many shaping items appendTo adds (a run its characters, an
  // object one), to make room for a batch of items at once.
  [[nodiscard]] virtual int64_t itemCountHint() const = 0;
  virtual RunRecord* runRecord() { return nullptr; }
  // No line may break inside the item's text nor between it and a
  // neighbour that keeps to one line too (white-space pre and nowrap).
  [[nodiscard]] virtual bool keepsOnOneLine() const = 0;
  // A word of the item wider than its line may break inside itself.
  [[nodiscard]] virtual bool breaksInsideWords() const { return false; }
  // A copy of the item, taken once it is appended.
  [[nodiscard]] virtual std::shared_ptr<InlineItem> appendedCopy() const = 0;
  // Whether the item appends what `appended` (an appendedCopy) appended:
  // the same kind, text and settings.
  [[nodiscard]] virtual bool appendsAs(const InlineItem& appended) const = 0;
  // Takes the state that appending gave `appended` (offsets, faces, key)
  // in place of appending itself.
  virtual void takeAppendedState(const InlineItem& appended) = 0;

  LineItem* owner = nullptr;
  // The user data the item's shaping items carry, set when it is appended:
  // its own record. The tail that a split cuts off a run keeps the run's
  // key, so that the shaping items are never rewritten for a line.
  const void* shapingKey = nullptr;
};

class GlyphRunRecord final : public InlineItem {
 public:
  int32_t appendTo(ParagraphRun& paragraph) override;
  [[nodiscard]] int64_t itemCountHint() const override;
  RunRecord* runRecord() override { return &record; }
  [[nodiscard]] bool keepsOnOneLine() const override { return preserveWhiteSpace != 0 || noWrap != 0; }
  [[nodiscard]] bool breaksInsideWords() const override { return breakInsideWords != 0; }
  [[nodiscard]] std::shared_ptr<InlineItem> appendedCopy() const override;
  [[nodiscard]] bool appendsAs(const InlineItem& appended) const override;
  void takeAppendedState(const InlineItem& appended) override;
  // The font entry of `font`, or null.
  [[nodiscard]] const FontInfo* entry() const;
  [[nodiscard]] float fontSize() const;

  uft::Value locale;
  uft::Value font;
  uft::Value resolvedFont;  // the FontDict of the primary face once appended
  // Small capitals were asked for and the primary face is not a small-caps
  // face: the run's lower-case letters are set as reduced capitals.
  bool syntheticSmallCaps = false;
  uft::Value text;
  uft::Value sourceMap;
  int32_t extraInteger = 0;
  uft::Value glyphOffsets;
  uint8_t extraFlag = 0;
  uint8_t noWrap = 0;
  uint8_t breakInsideWords = 0;
  uft::Value glyphSets;
  RunRecord record;
  int32_t startOffset = 0;
  int32_t endOffset = 0;
  int32_t hyphenationMode = 0;
  uft::Value writingMode;
  int32_t combineMode = 0;
  float underlineOffset = 0;
  int32_t preserveWhiteSpace = 0;
  uft::Value textOrientation;
  float letterSpacing = 0;  // pixels after each character
  int32_t textTransform = 0;  // a mode of cts::applyCaseTransform
};

class ObjectRecord final : public InlineItem {
 public:
  int32_t appendTo(ParagraphRun& paragraph) override;
  [[nodiscard]] int64_t itemCountHint() const override { return 1; }
  [[nodiscard]] bool keepsOnOneLine() const override { return preserveWhiteSpace != 0; }
  [[nodiscard]] std::shared_ptr<InlineItem> appendedCopy() const override;
  [[nodiscard]] bool appendsAs(const InlineItem& appended) const override;
  void takeAppendedState(const InlineItem& appended) override;

  float width = 0;
  int32_t breakMode = 0;
  ProgramHolder program;  // of the line it was last composed into
  uft::Value writingMode;
  uft::Value locale;
  uint8_t itemKindFlag = 0;
  int32_t preserveWhiteSpace = 0;
};

// The interface object of a glyph run over its record.
class QualityGlyphRun final : public GlyphRun {
 public:
  explicit QualityGlyphRun(std::shared_ptr<GlyphRunRecord> record);
  ~QualityGlyphRun() override;
  void extent(float* start, float* end, float* trailing) override;
  uft::Value getRenderingGlyphSets() override { return m_record->glyphSets; }
  void getInkBounds(float bounds[4]) override;
  float getUnderlineOffset() override { return m_record->underlineOffset; }
  uft::Value getText() override { return m_record->text; }
  [[nodiscard]] const std::shared_ptr<GlyphRunRecord>& record() const { return m_record; }

 private:
  std::shared_ptr<GlyphRunRecord> m_record;
};

class QualityExternalObject final : public ExternalObject {
 public:
  explicit QualityExternalObject(std::shared_ptr<ObjectRecord> record);
  ~QualityExternalObject() override;
  void extent(float* start, float* end, float* trailing) override;
  [[nodiscard]] const std::shared_ptr<ObjectRecord>& record() const { return m_record; }

 private:
  std::shared_ptr<ObjectRecord> m_record;
};

// The record behind an item interface object of this engine.
[[nodiscard]] std::shared_ptr<InlineItem> recordOf(LineItem* item);

// The quality engine's faces for a font entry.
class QualityFontInstance final : public FontInstance {
 public:
  explicit QualityFontInstance(const FontInfo& entry);
  void verticalMetrics(float* ascent, float* descent, float* lineGap,
                       const uft::Value& textContext) const override;
  [[nodiscard]] float xHeight(const uft::Value& textContext) const override;
  // The faces for text in the locale, with fallbacks, selected once per
  // language tag and per coverage of the text (selectFaces).
  [[nodiscard]] const FaceSelection& facesFor(const uft::Value& locale, TextCoverage coverage) const;

 private:
  const FontMetrics& metrics() const;

  std::unique_ptr<FontInfo> m_entry;  // a copy of the entry's description and faces
  // Found on first use: the entry's faces never change.
  mutable std::unique_ptr<FontMetrics> m_metrics;  // of the primary face
  struct Selection {
    std::string tag;  // the locale's language tag
    TextCoverage coverage;
    FaceSelection faces;
  };
  mutable std::vector<Selection> m_selections;
};

// What every character item of a run's text carries.
struct TextItemSettings {
  const LocaleRecord* localeTag;
  const Font* font;
  float size;
  void* userData;
  FontFallbackMap* fallbackMap;
  int32_t level;    // orientation code
  uint16_t codes;   // the two style bytes
  int32_t userValue;  // -1: each item's own index
  float letterSpacing = 0;  // ems after each item
};
// Appends text[0, length) tagged from `tag` on with the settings; returns
// the index of the first new item.
int32_t appendRunText(TextRun* run, const char* text, int32_t length, int32_t tag,
                      const TextItemSettings& settings);
// Item level of a run's text: in vertical text 0 sideways, 1 upright, 4
// otherwise; 4 in horizontal and in combined text.
[[nodiscard]] int32_t orientationCode(bool vertical, int32_t combineMode,
                                      const uft::Value& textOrientation);
// Style bytes: 1, 1 in vertical or East Asian text, else 3, 3.
[[nodiscard]] uint16_t styleCodes(bool vertical, const uft::Value& locale);
// Chooses the run's faces (the emphasis-mark face when `emphasis`): the
// primary face's data goes to resolvedFont, the further faces' fonts to
// record.fallbackMap (the paragraph's map of them, null when it cannot be
// made), all of them are retained by the paragraph, and syntheticSmallCaps
// is set; returns the primary face's font, or null.
const Font* selectRunFaces(ParagraphRun& paragraph, GlyphRunRecord& run, bool emphasis);
// The paragraph offset after the run's last item (0 when empty).
[[nodiscard]] int32_t endTag(const TextRun* run);

// True for the atom "vertical-rl".
[[nodiscard]] bool isVerticalRL(const uft::Value& writingMode);

// The six baseline offsets of the largest-scale text item of [start, end)
// for the baseline kind, then two words: offsets 1 and 3 for kinds 0 to 2,
// 5 and 6 otherwise. Zeros when the range has no text item.
void rangeBaselineRecord(TextRun* run, int32_t start, int32_t end, int32_t kind, int32_t vertical,
                         float record[8]);

}  // namespace mtext::cts
