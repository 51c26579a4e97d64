// The speed engine's paragraphs and its engine object. A paragraph breaks
// into lines greedily, word by word: a word runs from one break opportunity
// to the next, measured without its trailing spaces; words are taken while
// they fit, the first word of a line always, and nothing is hyphenated. A
// justified line spreads its remaining width over its spaces; text after a
// tab goes to the next tab stop.

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/predefined_atoms.h"
#include "foundation/struct_type.h"
#include "textlayout/font_set.h"
#include "textlayout/speed_items.h"

namespace mtext::min {
namespace {

// The result of composeLine: the words taken, the width left, and the
// index in the whole paragraph of the first word not taken.
struct SplitPoint {
  int32_t count;
  float remaining;
  int32_t absoluteIndex;
};

const uft::StructDescriptor* splitPointDescriptor() {
  static const uft::StructDescriptor kDescriptor = uft::StructTypeOps<SplitPoint>::make("SplitPoint");
  return &kDescriptor;
}

// Where a word starts: an item and a character in it.
struct WordPosition {
  size_t item;
  int32_t offset;
};

class SpeedList final : public ListOfGlyphRuns {
 public:
  explicit SpeedList(bool justify) : m_justify(justify) {}

  void appendItem(LineItem* item) override {
    std::shared_ptr<SpeedItem> data = itemOf(item);
    if (data == nullptr) return;
    m_items.push_back(Ref<LineItem>(item));
    m_data.push_back(data);
    m_analysed = false;  // the new item needs its windows
  }

  float getNaturalWidth() override {
    float width = 0;
    for (const auto& item : m_data) width += item->advance(nullptr);
    return width;
  }

  bool composeLine(float width, float* lineWidth, int32_t*, float* widestWord,
                   uft::Value* splitPoint, float tabStart, float tabInterval) override {
    m_tabStart = tabStart;
    m_tabInterval = tabInterval;
    analyse();
    const int32_t words = wordCount();
    float total = 0;
    int32_t taken = 0;
    bool first = true;
    while (taken < words) {
      const WordPosition word = locate(taken);
      float trailing = 0;
      bool lineEnds = false;
      const float w = measure(word, &trailing, &lineEnds);
      if (widestWord != nullptr && w > *widestWord) *widestWord = w;
      total += w;
      if (total > width) {
        if (first) {
          ++taken;  // the first word of a line is always taken
        } else {
          total -= w;
        }
        break;
      }
      total += trailing;
      ++taken;
      first = false;
      if (lineEnds) break;  // a mandatory break ends the line after the word
    }
    *lineWidth = total;
    *splitPoint = uft::makeStruct<SplitPoint>(splitPointDescriptor(), taken, width - total,
                                              taken + m_firstWordIndex);
    if (taken < words) return false;
    position();
    return true;
  }

  int32_t getItemCount() override { return static_cast<int32_t>(m_items.size()); }
  Ref<LineItem> getItem(int32_t index) override {
    return index >= 0 && size_t(index) < m_items.size() ? m_items[size_t(index)] : Ref<LineItem>();
  }

  Ref<ListOfGlyphRuns> split(const uft::Value& value, int32_t useAbsoluteIndex,
                             int32_t* firstMovedItem, bool* itemWasCut, int32_t) override {
    const auto* point = uft::structPayload<SplitPoint>(value, splitPointDescriptor());
    const int32_t count = point != nullptr ? point->count : 0;
    const int32_t absolute = point != nullptr ? point->absoluteIndex : m_firstWordIndex;
    auto* rest = new SpeedList(m_justify);
    Ref<ListOfGlyphRuns> result(rest);
    rest->m_firstWordIndex = useAbsoluteIndex != 0 ? absolute : count + m_firstWordIndex;
    // Word numbers of split points count from this list's first word.
    const int32_t k = useAbsoluteIndex != 0 ? absolute - m_firstWordIndex : count;
    *itemWasCut = false;
    analyse();
    if (k >= wordCount() || m_items.empty()) {
      *firstMovedItem = getItemCount();
      return result;
    }
    if (k <= 0) {
      std::swap(rest->m_items, m_items);
      std::swap(rest->m_data, m_data);
      *firstMovedItem = 0;
      return result;
    }
    const WordPosition word = locate(k);
    size_t j = word.item;
    if (word.offset > 0) {
      auto* run = static_cast<SpeedRun*>(m_data[j].get());
      std::shared_ptr<SpeedRun> cut = run->cut(word.offset);
      // The rest holds the tail's interface object: nothing else does.
      Ref<LineItem> owner(new SpeedGlyphRun(cut));
      rest->m_items.push_back(owner);
      rest->m_data.push_back(cut);
      *itemWasCut = true;
      ++j;
    }
    *firstMovedItem = static_cast<int32_t>(j);
    rest->m_items.insert(rest->m_items.end(), m_items.begin() + std::ptrdiff_t(j), m_items.end());
    rest->m_data.insert(rest->m_data.end(), m_data.begin() + std::ptrdiff_t(j), m_data.end());
    m_items.resize(j);
    m_data.resize(j);
    rest->m_analysed = true;  // its windows still point into the shared arrays
    if (m_justify) justify(point != nullptr ? point->remaining : 0);
    position();
    return result;
  }

  bool reorderRightToLeft() override {
    bool any = false;
    for (const auto& item : m_data) any = item->reorderRightToLeft() || any;
    return any;
  }
  bool wasReordered() override { return false; }
  bool cutInsideWord() override { return false; }
  bool isWiderThan(uint32_t n, float w) override { return getNaturalWidth() > float(n) * w; }

  // Annotations are not laid out by this engine: their base items go into
  // the paragraph as they are.
  Ref<Annotation> beginAnnotation() override;
  void finishAnnotations() override {}
  void prepareAnnotationGlyphSets(float) override {}
  int32_t getAnnotationCount() override { return 0; }
  Ref<Annotation> getAnnotation(int32_t) override { return Ref<Annotation>(); }
  int32_t getCharacterCount() override { return 0; }

 private:
  // Classes and break actions of every item, once per paragraph; lists split
  // off share them.
  void analyse() {
    if (m_analysed) return;
    size_t total = 2;
    for (const auto& item : m_data) total += size_t(item->charCount());
    auto arrays = std::make_shared<BreakArrays>();
    arrays->classes.assign(total, 0);
    arrays->breaks.assign(total, 0);
    uint8_t before = 2, last = 2;  // XX: no context
    size_t offset = 0;
    for (const auto& item : m_data) {
      item->setWindows(arrays, offset);
      offset += size_t(item->charCount());
      if (!item->participatesInBreaking()) continue;
      item->analyzeBreaks(before, last);
      before = item->classBeforeLast();
      last = item->lastClass();
    }
    m_analysed = true;
  }

  int32_t wordCount() {
    if (m_data.empty()) return 0;
    int32_t count = 1;
    bool first = true;
    for (const auto& item : m_data) {
      if (!item->participatesInBreaking()) continue;
      count += item->breakCount(first);
      first = false;
    }
    return count;
  }

  WordPosition locate(int32_t k) {
    int32_t before = 0;
    bool first = true;
    for (size_t j = 0; j < m_data.size(); ++j) {
      SpeedItem& item = *m_data[j];
      if (!item.participatesInBreaking()) {
        if (before >= k) return {j, 0};
        continue;
      }
      const int32_t b = item.breakCount(first);
      if (before + b >= k) {
        if (before == k) return {j, 0};
        return {j, std::max(item.wordStart(k - before, first), 0)};
      }
      before += b;
      first = false;
    }
    return {m_data.size(), 0};
  }

  // The word starting at `word`: its width without trailing spaces, those
  // in *trailing, and whether it ends in a mandatory break.
  float measure(const WordPosition& word, float* trailing, bool* lineEnds) {
    float width = 0, pending = 0, spaces = 0;
    bool content = false;
    int32_t start = word.offset;
    for (size_t j = word.item; j < m_data.size(); ++j) {
      SpeedItem& item = *m_data[j];
      int32_t flags = 0;
      float t = 0;
      const float w = item.measureWord(start, &flags, &t);
      if (item.defersWidth()) {
        pending += w;
      } else if ((flags & kWordEndedBefore) != 0) {
        spaces += t;
      } else if ((flags & (kItemEmpty | kSpacesOnly)) != 0) {
        spaces += t;
        if ((flags & kSpacesOnly) != 0) {
          width += pending;
          pending = 0;
        }
      } else {
        width += pending + w + spaces;
        pending = 0;
        spaces = t;
        content = true;
      }
      *lineEnds = *lineEnds || (flags & kLineEndsHere) != 0;
      if ((flags & kWordEndsHere) != 0) break;
      // Later items continue the word from their start; once it has content
      // it may also end right before one.
      start = content ? -1 : 0;
    }
    *trailing = spaces;
    return width;
  }

  void justify(float remaining) {
    float spaces = 0;
    for (size_t i = 0; i < m_data.size(); ++i) {
      spaces += m_data[i]->justificationCount(i + 1 == m_data.size());
    }
    if (spaces <= 0 || remaining < 0) return;
    for (const auto& item : m_data) item->applyJustification(remaining / spaces);
  }

  // Lays the items out as a finished line from x 0.
  void position() {
    float x = 0;
    const bool tabs = !m_justify && std::any_of(m_data.begin(), m_data.end(), [](const auto& item) {
      auto* run = dynamic_cast<SpeedRun*>(item.get());
      return run != nullptr && run->hasTabs();
    });
    for (const auto& item : m_data) {
      item->place(x, tabs, m_tabStart, m_tabInterval);
      x += item->advance(nullptr);
    }
  }

  std::vector<Ref<LineItem>> m_items;
  std::vector<std::shared_ptr<SpeedItem>> m_data;
  bool m_justify;
  bool m_analysed = false;
  int32_t m_firstWordIndex = 0;
  float m_tabStart = 0;
  float m_tabInterval = 0;
};

// Base items of an annotation go into the paragraph that made it, which it
// holds; the annotation text is not laid out.
class SpeedAnnotation final : public Annotation {
 public:
  explicit SpeedAnnotation(Ref<ListOfGlyphRuns> list) : m_list(std::move(list)) {}
  void setKind(int32_t kind) override { m_kind = kind; }
  void setPlacement(int32_t) override {}
  void appendBase(LineItem* item, int32_t group) override {
    m_list->appendItem(item);
    if (m_group == 0) m_group = group;
  }
  void appendAnnotationText(GlyphRun*, const uft::Value&) override {}
  void finish() override {}
  int32_t getTextCount() override { return 0; }
  Ref<GlyphRun> getTextRun(int32_t) override { return Ref<GlyphRun>(); }
  uft::Value getTextValue(int32_t) override { return uft::Value(); }
  void getTextPosition(int32_t, float* x, float* y) override { *x = *y = 0; }
  int32_t getGroup() override { return m_group; }

 private:
  Ref<ListOfGlyphRuns> m_list;
  int32_t m_kind = 0;
  int32_t m_group = 0;
};

Ref<Annotation> SpeedList::beginAnnotation() {
  return Ref<Annotation>(new SpeedAnnotation(Ref<ListOfGlyphRuns>(this)));
}

class SpeedEngine final : public TextEngine {
 public:
  Ref<GlyphRun> createGlyphRun(const uft::Value&, const GlyphRunSettings& s) override {
    RunSettings settings{s.font,         utf8RunText(s.text), keptSourceMap(s.sourceMap), s.locale,
                         s.glyphOffsets, s.noWrap != 0,       s.letterSpacing};
    return Ref<GlyphRun>(new SpeedGlyphRun(std::make_shared<SpeedRun>(settings)));
  }

  Ref<ExternalObject> createExternalObject(float width, int32_t breakMode,
                                           const uft::Value& writingMode, const uft::Value& locale,
                                           int32_t, int32_t) override {
    auto object = std::make_shared<SpeedObject>(width, breakMode & 3);
    object->writingMode = writingMode;
    object->locale = locale;
    return Ref<ExternalObject>(new SpeedExternalObject(std::move(object)));
  }

  Ref<ListOfGlyphRuns> createListOfGlyphRuns(const uft::Value& justification, const uft::Value&,
                                             const uft::Value&, const uft::Value&,
                                             const uft::Value&) override {
    const bool justify = justification.isString() && justification.atomIndex() == uft::atoms::k_justify;
    return Ref<ListOfGlyphRuns>(new SpeedList(justify));
  }

  void loadFontInstance(FontInfo& entry) override {
    entry.speedInstance = Ref<FontInstance>(new SpeedFontInstance(entry));
  }
  bool hasFontInstance(const FontInfo& entry) override { return bool(entry.speedInstance); }
  Ref<FontInstance> getFontInstance(const FontInfo& entry) override { return entry.speedInstance; }
};

}  // namespace

TextEngine* getTextEngine() {
  static SpeedEngine engine;
  return &engine;
}

}  // namespace mtext::min
