#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/value.h"
#include "textlayout/speed_fonts.h"
#include "textlayout/text_engine.h"

// The items of the speed engine's paragraphs: glyph runs, shaped one glyph
// per character in the faces the font entry picks for each stretch, and
// inline objects. The paragraph list (speed_engine.cc) works only through
// the SpeedItem operations.
namespace mtext::min {

// The class and break-action arrays of a paragraph, shared by the lists
// split from it. Item i's window starts at the sum of the character counts
// before it: classes[k + 2] is the class of its character k (the two before
// are the last two classes before the item), breaks[k] the action before
// its character k.
struct BreakArrays {
  std::vector<uint8_t> classes;
  std::vector<uint8_t> breaks;
};

// Flags of measureWord.
enum WordFlags : int32_t {
  kWordEndsHere = 1,    // the word ends in this item
  kWordEndedBefore = 2, // the word ended before this item
  kItemEmpty = 4,
  kSpacesOnly = 8,      // the item's part of the word is spaces only
  kLineEndsHere = 16,   // the word ends in a mandatory break (BK, CR, LF, NL)
};

class SpeedItem {
 public:
  SpeedItem() = default;
  SpeedItem(const SpeedItem&) = delete;
  SpeedItem& operator=(const SpeedItem&) = delete;
  virtual ~SpeedItem() = default;

  // Characters the item adds to the break arrays.
  [[nodiscard]] virtual int32_t charCount() const = 0;
  // The width of the word part starting at character `start` (negative: at
  // the item's start, where the word may also have ended before it), its
  // trailing spaces in *trailing.
  virtual float measureWord(int32_t start, int32_t* flags, float* trailing) = 0;
  // Word starts inside the item, and before it unless isFirst.
  [[nodiscard]] virtual int32_t breakCount(bool isFirst) = 0;
  // Writes the item's classes and break actions into its window, after the
  // context classes given.
  virtual void analyzeBreaks(uint8_t classBeforeLast, uint8_t lastClass) = 0;
  [[nodiscard]] uint8_t classBeforeLast() const { return m_classes[charCount()]; }
  [[nodiscard]] uint8_t lastClass() const { return m_classes[charCount() + 1]; }
  [[nodiscard]] virtual float justificationCount(bool isLast) const = 0;
  virtual void applyJustification(float extra) = 0;
  virtual bool reorderRightToLeft() = 0;
  [[nodiscard]] virtual bool participatesInBreaking() const = 0;
  // The width counts only when word content or spaces follow in the word.
  [[nodiscard]] virtual bool defersWidth() const = 0;
  [[nodiscard]] virtual float advance(float* trailing) const = 0;
  virtual void extent(float* start, float* end, float* trailing) const = 0;
  // Places the item on its line at x; tab stops (first stop, interval)
  // when `tabs`.
  virtual void place(float x, bool tabs, float tabStart, float tabInterval) = 0;
  // The character position at which word number `index` of this item starts
  // (index 1 is the first start inside it), or -1.
  [[nodiscard]] int32_t wordStart(int32_t index, bool isFirst) const;

  // Points the item's windows into a paragraph's arrays at `offset`.
  void setWindows(const std::shared_ptr<BreakArrays>& arrays, size_t offset);
  [[nodiscard]] bool analysed() const { return m_arrays != nullptr; }
  [[nodiscard]] const std::shared_ptr<BreakArrays>& arrays() const { return m_arrays; }
  [[nodiscard]] size_t windowOffset() const { return m_offset; }

  LineItem* owner = nullptr;  // the interface object holding the item (not counted)

 protected:
  uint8_t* m_classes = nullptr;
  uint8_t* m_breaks = nullptr;

 private:
  std::shared_ptr<BreakArrays> m_arrays;
  size_t m_offset = 0;
};

struct RunSettings {
  uft::Value font;  // CSSFontInternal
  uft::Value text;  // UTF-8
  uft::Value sourceMap;
  uft::Value locale;
  uft::Value glyphOffsets;
  bool noBreak = false;
  float letterSpacing = 0;  // pixels after each character that takes advance
};

class SpeedRun final : public SpeedItem {
 public:
  // Shapes the text (the font's speed instance loaded when missing).
  explicit SpeedRun(const RunSettings& settings);

  [[nodiscard]] int32_t charCount() const override { return m_charCount; }
  float measureWord(int32_t start, int32_t* flags, float* trailing) override;
  [[nodiscard]] int32_t breakCount(bool isFirst) override;
  void analyzeBreaks(uint8_t classBeforeLast, uint8_t lastClass) override;
  [[nodiscard]] float justificationCount(bool isLast) const override;
  void applyJustification(float extra) override;
  bool reorderRightToLeft() override;
  [[nodiscard]] bool participatesInBreaking() const override { return m_charCount != 0; }
  [[nodiscard]] bool defersWidth() const override { return false; }
  [[nodiscard]] float advance(float* trailing) const override;
  void extent(float* start, float* end, float* trailing) const override;
  void place(float x, bool tabs, float tabStart, float tabInterval) override;

  // Cuts the run at character m (0 < m < charCount): this run keeps the
  // text before it, the returned one (sharing the windows) the rest.
  [[nodiscard]] std::shared_ptr<SpeedRun> cut(int32_t m);

  [[nodiscard]] const uft::Value& text() const { return m_text; }
  [[nodiscard]] const uft::Value& font() const { return m_font; }
  [[nodiscard]] uft::Value renderingGlyphSets() const { return m_display; }
  [[nodiscard]] bool hasTabs() const { return !m_tabs.empty(); }
  void inkBounds(float bounds[4]) const;

 private:
  // The state of shaping one stretch of text in one face.
  struct Stretch;

  SpeedRun() = default;
  void shape();
  // Tab characters become spaces, their character indices kept in m_tabs.
  [[nodiscard]] std::vector<uint8_t> textToShape();
  void startStretch(Stretch& stretch, const SpeedFontInstance* instance, float size,
                    const uint8_t* text, size_t length, int32_t character, float pen,
                    TextCoverage coverage = {});
  void applyGlyphOffsets();
  // The analysed x of character i (the advance past the last one).
  [[nodiscard]] float charX(int32_t i) const;
  [[nodiscard]] uint8_t classOf(int32_t character) const { return m_classes[character + 2]; }
  // Remakes the display sets from the analysed ones under the run's
  // justification, reordering and line placement.
  void updateDisplay();
  float widen(std::vector<uft::Value>& sets) const;
  void reorder(std::vector<uft::Value>& sets, float width) const;
  float placeTabs(std::vector<uft::Value>& sets, float width) const;

  uft::Value m_font;
  uft::Value m_text;
  uft::Value m_sourceMap;
  uft::Value m_locale;
  uft::Value m_glyphOffsets;
  bool m_noBreak = false;
  float m_letterSpacing = 0;
  int32_t m_charCount = 0;
  float m_analysedAdvance = 0;
  float m_advance = 0;
  std::vector<uft::Value> m_sets;
  uft::Value m_display;
  std::vector<int32_t> m_tabs;  // character indices of the text's tabs
  float m_glyphBox[4] = {1000, 1000, -1000, -1000};
  std::vector<std::shared_ptr<InstanceData>> m_records;  // of the faces in use
  int32_t m_breakCountCache = -1;
  // Display state.
  float m_justifyExtra = 0;
  bool m_reordered = false;
  float m_lineX = 0;
  bool m_tabbed = false;
  float m_tabStart = 0;
  float m_tabInterval = 0;
};

class SpeedObject final : public SpeedItem {
 public:
  SpeedObject(float width, int32_t mode) : m_width(width), m_mode(mode) {}

  [[nodiscard]] int32_t charCount() const override { return participatesInBreaking() ? 1 : 0; }
  float measureWord(int32_t start, int32_t* flags, float* trailing) override;
  [[nodiscard]] int32_t breakCount(bool isFirst) override;
  void analyzeBreaks(uint8_t classBeforeLast, uint8_t lastClass) override;
  [[nodiscard]] float justificationCount(bool) const override { return 0; }
  void applyJustification(float) override {}
  bool reorderRightToLeft() override { return false; }
  [[nodiscard]] bool participatesInBreaking() const override { return m_mode == 0 || m_mode == 3; }
  [[nodiscard]] bool defersWidth() const override { return m_mode == 1; }
  [[nodiscard]] float advance(float* trailing) const override;
  void extent(float* start, float* end, float* trailing) const override;
  void place(float x, bool, float, float) override { m_x = x; }

  uft::Value writingMode;
  uft::Value locale;

 private:
  float m_width;
  int32_t m_mode;  // 0 to 3: bit value 2 no break before, 1 none after
  float m_x = 0;
};

// The interface objects over the items.
class SpeedGlyphRun final : public GlyphRun {
 public:
  explicit SpeedGlyphRun(std::shared_ptr<SpeedRun> run);
  ~SpeedGlyphRun() override;
  void extent(float* start, float* end, float* trailing) override { m_run->extent(start, end, trailing); }
  uft::Value getRenderingGlyphSets() override { return m_run->renderingGlyphSets(); }
  void getInkBounds(float bounds[4]) override { m_run->inkBounds(bounds); }
  float getUnderlineOffset() override;
  uft::Value getText() override { return m_run->text(); }
  [[nodiscard]] const std::shared_ptr<SpeedRun>& run() const { return m_run; }

 private:
  std::shared_ptr<SpeedRun> m_run;
};

class SpeedExternalObject final : public ExternalObject {
 public:
  explicit SpeedExternalObject(std::shared_ptr<SpeedObject> object);
  ~SpeedExternalObject() override;
  void extent(float* start, float* end, float* trailing) override {
    m_object->extent(start, end, trailing);
  }
  [[nodiscard]] const std::shared_ptr<SpeedObject>& object() const { return m_object; }

 private:
  std::shared_ptr<SpeedObject> m_object;
};

// The item of one of this engine's interface objects, or null.
[[nodiscard]] std::shared_ptr<SpeedItem> itemOf(LineItem* item);

// Whether a text is set right to left: it holds a Hebrew character
// (U+0590 to U+05FF), or it holds no letter (digits, a bracket that SVG
// places alone) and its locale is of a right-to-left language group.
[[nodiscard]] bool isRightToLeftText(const uint8_t* text, size_t length, const uft::Value& locale);

// The next tab stop after x: o when o > x, the largest float when d is 0,
// else o + d * ceil((x - o) / d).
[[nodiscard]] float nextTabStop(float x, float o, float d);

}  // namespace mtext::min
