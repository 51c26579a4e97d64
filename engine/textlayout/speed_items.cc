// Glyph runs and inline objects of the speed engine: shaping one glyph per
// character, break classes, word measuring, justification, right-to-left
// display order, tab stops and cutting a run in two.

#include "textlayout/speed_items.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/string.h"
#include "foundation/tuple.h"
#include "textlayout/font_set.h"
#include "textlayout/line_breaks.h"
#include "textlayout/locale.h"
#include "textlayout/speed_glyph_sets.h"

namespace mtext::min {
namespace {

// Left beyond right and top beyond bottom mark a box that holds nothing; uniteBox tests for just
// that.
constexpr float kEmptyBox[4] = {1000, 1000, -1000, -1000};

bool isHebrew(uint32_t cp) { return cp >= 0x0590 && cp <= 0x05FF; }

// The Hebrew points that take no advance: sheva to dagesh, shin and sin dot.
bool isZeroAdvancePoint(uint32_t cp) { return (cp >= 0x05B0 && cp <= 0x05BC) || cp == 0x05C1 || cp == 0x05C2; }

// The partner of a paired punctuation mark drawn mirrored in right-to-left
// text, or 0.
uint32_t mirrorOf(uint32_t cp) {
  switch (cp) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case 0x201C: return 0x201D;
    case 0x201D: return 0x201C;
    case 0x2018: return 0x2019;
    case 0x2019: return 0x2018;
    default: return 0;
  }
}

// Encodes in one byte or three, which fits the code points passed here: "?" and the partners from
// mirrorOf. 0x201D becomes E2 80 9D. Code points from 0x80 to 0x7FF or above 0xFFFF would be
// encoded wrongly, so a new caller must keep to the others.
uint32_t glyphOfCodePoint(quorrin::fonts::SfntFontFile& file, uint32_t cp) {
  uint8_t bytes[3];
  size_t length = 1;
  if (cp < 0x80) {
    bytes[0] = uint8_t(cp);
  } else {
    bytes[0] = uint8_t(0xE0 | cp >> 12);
    bytes[1] = uint8_t(0x80 | (cp >> 6 & 0x3F));
    bytes[2] = uint8_t(0x80 | (cp & 0x3F));
    length = 3;
  }
  size_t unused = 0;
  return glyphForText(file, bytes, length, &unused);
}

const uint8_t* bytesOf(const uft::Value& text) {
  return reinterpret_cast<const uint8_t*>(uft::String::data(text));
}

uft::Value textOf(const uint8_t* bytes, size_t length) {
  return uft::String::fromBytes(reinterpret_cast<const char*>(bytes), length);
}

// An empty box on either side adds nothing; without these tests the reversed limits of kEmptyBox
// would end up in the union.
void uniteBox(float box[4], const float other[4]) {
  if (other[0] > other[2] || other[1] > other[3]) return;
  if (box[0] > box[2] || box[1] > box[3]) {
    std::copy(other, other + 4, box);
    return;
  }
  box[0] = std::min(box[0], other[0]);
  box[1] = std::min(box[1], other[1]);
  box[2] = std::max(box[2], other[2]);
  box[3] = std::max(box[3], other[3]);
}

// Gives the display its own records to move about, so the analysed positions in m_sets stay as
// shaped.
std::vector<uft::Value> copiesOf(const std::vector<uft::Value>& sets) {
  std::vector<uft::Value> copies;
  copies.reserve(sets.size());
  for (const uft::Value& set : sets) copies.push_back(copyGlyphSet(*glyphSetOf(set)));
  return copies;
}

// An element that is no integer becomes 0 instead of being left out, since a missing one would
// turn later lengths into gaps.
std::vector<int32_t> elementsOf(const uft::Value& map) {
  std::vector<int32_t> elements;
  if (!uft::Tuple::isTuple(map)) return elements;
  for (size_t i = 0; i < uft::Tuple::length(map); ++i) {
    const uft::Value& v = uft::Tuple::at(map, i);
    elements.push_back(v.isInt() ? v.asInt() : 0);
  }
  return elements;
}

uft::Value tupleOf(const std::vector<int32_t>& elements) {
  std::vector<uft::Value> values;
  for (int32_t v : elements) values.push_back(uft::Value::fromInt(v));
  return uft::Tuple::fromArray(values.data(), values.size());
}

// Splits a source map at byte b of its text: the tail's map, and the head's
// in *head (null when the head is the map's first segment from offset 0).
uft::Value splitSourceMap(const uft::Value& map, int32_t b, uft::Value* head) {
  // Elements are the start, then lengths and gaps in turn. Take (10, 3, 5): three bytes from
  // offset 10, five dropped, then the rest. A split at byte 2 gives the tail (12, 1, 5) and the
  // head (10); a split at byte 4 gives the tail (19) and the head (10, 3, 5).
  const std::vector<int32_t> e = elementsOf(map);
  if (e.empty()) {
    *head = uft::Value();
    return tupleOf({b});
  }
  // s is the start plus the gaps passed so far, so text byte q of the segment at hand has source
  // offset s + q; p is the text byte where that segment ends.
  int64_t s = e[0];
  int64_t p = 0;
  for (size_t k = 0;; ++k) {
    if (k > 0) s += 2 * k < e.size() ? e[2 * k] : 0;
    const bool open = 2 * k + 1 >= e.size();
    p += open ? 0 : e[2 * k + 1];
    // The comparison is strict, so a cut right at the end of a segment moves on to the next one,
    // and the gap between them stays with the head.
    if (open || p > b) {
      std::vector<int32_t> tail{int32_t(s + b)};
      if (!open) {
        tail.push_back(int32_t(p - b));
        tail.insert(tail.end(), e.begin() + std::ptrdiff_t(2 * k + 2), e.end());
      }
      if (k == 0 && e[0] == 0) {
        *head = uft::Value();
      } else {
        *head = tupleOf(std::vector<int32_t>(e.begin(), e.begin() + std::ptrdiff_t(std::min(e.size(), 2 * k + 1))));
      }
      return tupleOf(tail);
    }
  }
}

}  // namespace

// The arrays are shared by several items, each seeing its part through raw pointers. Holding the
// shared pointer keeps them alive, but resizing either vector afterwards would leave the pointers
// dangling.
void SpeedItem::setWindows(const std::shared_ptr<BreakArrays>& arrays, size_t offset) {
  m_arrays = arrays;
  m_offset = offset;
  m_classes = arrays->classes.data() + offset;
  m_breaks = arrays->breaks.data() + offset;
}

// Finds where the word after the index-th break starts; a value below 2 in m_breaks[i] allows a
// break before character i. With breaks before characters 0, 3 and 7, index 2 gives 3, or 7 for
// the first item, whose leading break does not count. Returns -1 when there are fewer breaks.
int32_t SpeedItem::wordStart(int32_t index, bool isFirst) const {
  if (index <= 0) return 0;
  int32_t seen = 0;
  if (!isFirst && m_breaks[0] < 2 && ++seen == index) return 0;
  for (int32_t i = 1; i < charCount(); ++i) {
    if (m_breaks[i] < 2 && ++seen == index) return i;
  }
  return -1;
}

// One Hebrew character decides at once. Otherwise the language counts only if the text has no
// letters, and everything from 0x80 up is taken as a letter: "123" in a Hebrew locale is right to
// left, while "é" is not.
bool isRightToLeftText(const uint8_t* text, size_t length, const uft::Value& locale) {
  bool letter = false;
  for (size_t at = 0; at < length;) {
    const size_t end = characterEnd(text, at, length);
    const uint32_t cp = decodeCharacter(text, at, end);
    if (isHebrew(cp)) return true;
    letter = letter || cp >= 0x80 || (cp | 0x20) - 'a' < 26;
    at = end;
  }
  const uint32_t group = localeLanguageGroup(locale);
  return !letter && (group == kGroupHebrew || group == kGroupArabic);
}

// From x = 25 with the first stop o = 0 and interval d = 10 the next stop is 30, and a position
// exactly on a stop stays there. Without an interval there is no stop after the first, and the
// largest float stands for that.
float nextTabStop(float x, float o, float d) {
  if (o > x) return o;
  if (d == 0) return std::numeric_limits<float>::max();
  return o + d * std::ceil((x - o) / d);
}

// Runs.

SpeedRun::SpeedRun(const RunSettings& settings)
    : m_font(settings.font),
      m_text(settings.text),
      m_sourceMap(settings.sourceMap),
      m_locale(settings.locale),
      m_glyphOffsets(settings.glyphOffsets),
      m_noBreak(settings.noBreak),
      m_letterSpacing(settings.letterSpacing) {
  // Counted before shaping, because shape takes a count of 0 as the empty run.
  m_charCount = characterCount(bytesOf(m_text), uft::String::length(m_text));
  shape();
}

// State of the face at hand while shaping. The pointers own nothing: the record is kept alive by
// m_records and the set by m_sets. When bytesLeft is 0 the next character needs a new stretch.
struct SpeedRun::Stretch {
  size_t bytesLeft = 0;
  quorrin::fonts::SfntFontFile* file = nullptr;  // null: no face opens
  InstanceData* record = nullptr;
  SpeedGlyphSet* set = nullptr;
};

// Tabs are shaped as spaces, and their character indices are noted in rising order, which
// placeTabs depends on. Only the copy changes, byte for byte, so offsets into it and into m_text
// stay the same.
std::vector<uint8_t> SpeedRun::textToShape() {
  const uint8_t* bytes = bytesOf(m_text);
  const size_t length = uft::String::length(m_text);
  std::vector<uint8_t> shaped(bytes, bytes + length);
  for (size_t at = 0, c = 0; at < length; at = characterEnd(bytes, at, length), ++c) {
    if (shaped[at] == '\t') {
      shaped[at] = ' ';
      m_tabs.push_back(int32_t(c));
    }
  }
  return shaped;
}

// Picks the face for the text from here and opens a glyph set for it.
void SpeedRun::startStretch(Stretch& stretch, const SpeedFontInstance* instance, float size,
                            const uint8_t* text, size_t length, int32_t character, float pen,
                            TextCoverage coverage) {
  FaceChoice choice;
  if (instance != nullptr) {
    choice = instance->selectFont(text, length, m_locale, coverage);
  } else {
    choice.covered = length;
  }
  // With no font instance the whole rest of the text is one stretch without a face; its glyphs are
  // 0 and only letter spacing moves the pen.
  stretch.bytesLeft = choice.covered;
  stretch.file = choice.file;
  stretch.record = nullptr;
  uft::Value value = makeGlyphSet();
  SpeedGlyphSet& set = *glyphSetOf(value);
  set.firstGlyph = character;
  set.text = m_text;
  set.runSourceMap = m_sourceMap;
  set.bounds[0] = set.bounds[2] = pen;
  if (stretch.file != nullptr) {
    m_records.push_back(getInstanceData(choice.fontDict, size));
    stretch.record = m_records.back().get();
    // The run keeps one box that covers the glyph boxes of all its faces; inkBounds uses it for
    // every glyph.
    uniteBox(m_glyphBox, stretch.record->glyphBox);
    set.bounds[1] = stretch.record->lineTop;
    set.bounds[3] = stretch.record->lineBottom;
    set.setFont(stretch.record->font);
  }
  stretch.set = &set;
  m_sets.push_back(value);
}

// One glyph per character, in the face of its stretch: the glyph of "?"
// for one the face lacks, brackets mirrored in right-to-left text, Hebrew
// points without advance; the letter spacing after every character but
// those points.
void SpeedRun::shape() {
  const CSSFontInternal* css = CSSFontInternal::fromValue(m_font);
  FontInfo* entry = css != nullptr ? FontInfo::mutableFromValue(css->entry) : nullptr;
  if (entry != nullptr && !entry->speedInstance) getTextEngine()->loadFontInstance(*entry);
  const auto* instance =
      entry != nullptr ? static_cast<const SpeedFontInstance*>(entry->speedInstance.get()) : nullptr;
  const float size = entry != nullptr ? entry->size : 0;
  Stretch stretch;
  if (m_charCount == 0) {
    // An empty run has one empty set, in the face of a space.
    static const uint8_t kSpace[] = {' '};
    startStretch(stretch, instance, size, kSpace, 1, 0, 0);
    m_display = makeGlyphSetList(m_sets);
    return;
  }
  const std::vector<uint8_t> shaped = textToShape();
  const size_t length = shaped.size();
  // Decided once for the whole run, so that all stretches mirror alike. reorderRightToLeft applies
  // the same test to m_text, and a tab there counts no more as a letter than the space here, so
  // both agree.
  const bool mirror = isRightToLeftText(shaped.data(), length, m_locale);
  // Taken over the whole text and passed to every stretch, so each chooses from the same list of
  // faces.
  const TextCoverage coverage = textCoverage(reinterpret_cast<const char*>(shaped.data()), length);
  float pen = 0;
  int32_t character = 0;
  for (size_t at = 0; at < length; ++character) {
    if (stretch.bytesLeft == 0) {
      startStretch(stretch, instance, size, shaped.data() + at, length - at, character, pen, coverage);
    }
    const size_t next = characterEnd(shaped.data(), at, length);
    const uint32_t cp = decodeCharacter(shaped.data(), at, next);
    uint32_t glyph = 0;
    float advance = 0;
    if (stretch.file != nullptr) {
      size_t unused = 0;
      glyph = glyphForText(*stretch.file, shaped.data() + at, next - at, &unused);
      const uint32_t partner = mirror ? mirrorOf(cp) : 0;
      const uint32_t mirrored = partner != 0 ? glyphOfCodePoint(*stretch.file, partner) : 0;
      // The mirrored glyph is used only if the face has one; otherwise the bracket keeps its own
      // glyph.
      if (mirrored != 0) glyph = mirrored;
      if (glyph == 0) glyph = glyphOfCodePoint(*stretch.file, '?');
      advance = isZeroAdvancePoint(cp) ? 0 : stretch.record->advance(glyph);
    }
    if (!isZeroAdvancePoint(cp)) advance += m_letterSpacing;
    SpeedGlyphSet& set = *stretch.set;
    set.glyphIds.push_back(glyph);
    set.xs.push_back(pen);
    set.ys.push_back(0);
    pen += advance;
    set.bounds[2] = pen;
    // The limit keeps the unsigned count from wrapping round if the covered part ends inside a
    // character.
    stretch.bytesLeft -= std::min(stretch.bytesLeft, next - at);
    at = next;
  }
  m_analysedAdvance = m_advance = pen;
  // Runs after the advance is fixed, so offsets move glyphs but do not change the width of the
  // run.
  applyGlyphOffsets();
  m_display = makeGlyphSetList(m_sets);
}

void SpeedRun::applyGlyphOffsets() {
  // x and y offsets; a list of rotations after them is not applied.
  if (!uft::Tuple::isTuple(m_glyphOffsets) || uft::Tuple::length(m_glyphOffsets) < 2) return;
  const uft::Value& xs = uft::Tuple::at(m_glyphOffsets, 0);
  const uft::Value& ys = uft::Tuple::at(m_glyphOffsets, 1);
  // Missing entries count as 0, so a list shorter than the run leaves the last shift in force for
  // the remaining characters.
  auto entry = [](const uft::Value& list, int32_t i) {
    return uft::Tuple::isTuple(list) && size_t(i) < uft::Tuple::length(list)
               ? float(uft::Tuple::at(list, size_t(i)).toDouble())
               : 0.0f;
  };
  // Each entry shifts its own character and every later one.
  float dx = 0, dy = 0;
  for (const uft::Value& value : m_sets) {
    SpeedGlyphSet& set = *glyphSetOf(value);
    // Starting from 0 means that the bounds only ever grow. Offsets 0, 2, 0, -5 shift the glyphs
    // by 0, 2, 2, -3, so the left bound moves by -3 and the right one by 2.
    float low[2] = {0, 0}, high[2] = {0, 0};
    for (int32_t k = 0; k < set.glyphCount(); ++k) {
      dx += entry(xs, set.firstGlyph + k);
      dy += entry(ys, set.firstGlyph + k);
      set.xs[size_t(k)] += dx;
      set.ys[size_t(k)] += dy;
      low[0] = std::min(low[0], dx);
      low[1] = std::min(low[1], dy);
      high[0] = std::max(high[0], dx);
      high[1] = std::max(high[1], dy);
    }
    set.bounds[0] += low[0];
    set.bounds[1] += low[1];
    set.bounds[2] += high[0];
    set.bounds[3] += high[1];
  }
}

// Reads the analysed positions, not those of the display, so word widths do not depend on
// justification or reordering. An index past the last character gives the end of the run.
float SpeedRun::charX(int32_t i) const {
  for (const uft::Value& value : m_sets) {
    const SpeedGlyphSet& set = *glyphSetOf(value);
    const int32_t k = i - set.firstGlyph;
    if (k >= 0 && k < set.glyphCount()) return set.xs[size_t(k)];
  }
  return m_analysedAdvance;
}

// Needs the windows set first. Slots 0 and 1 take the classes of the two characters before the
// run, and character i has slot i + 2.
void SpeedRun::analyzeBreaks(uint8_t classBeforeLast, uint8_t lastClass) {
  m_classes[0] = classBeforeLast;
  m_classes[1] = lastClass;
  const uint8_t* bytes = bytesOf(m_text);
  const size_t length = uft::String::length(m_text);
  int32_t i = 0;
  for (size_t at = 0; at < length && i < m_charCount; ++i) {
    const size_t end = characterEnd(bytes, at, length);
    // With kLbAL for every character no break is allowed between any two of them, while the one
    // before the run still depends on the preceding class.
    m_classes[i + 2] =
        m_noBreak ? uint8_t(kLbAL) : resolvedLineBreakClass(lineBreakClass(decodeCharacter(bytes, at, end)));
    at = end;
  }
  // Starts at the preceding character's class, so that m_breaks[0] tells about the break between
  // it and the run's first character.
  resolveLineBreaks(m_classes + 1, m_breaks, size_t(m_charCount) + 1);
  m_breakCountCache = -1;
}

// Only breaks inside the run are cached; the one before its first character is added per call,
// since it depends on isFirst. The total matches the breaks that wordStart can find.
int32_t SpeedRun::breakCount(bool isFirst) {
  if (m_breakCountCache < 0) {
    m_breakCountCache = 0;
    for (int32_t i = 1; i < m_charCount; ++i) m_breakCountCache += m_breaks[i] < 2 ? 1 : 0;
  }
  return m_breakCountCache + (!isFirst && m_charCount > 0 && m_breaks[0] < 2 ? 1 : 0);
}

// Returns the width without the spaces at the word's end, which go to trailing. For "ab  cd" with
// 10 per character and a break before "c", start 0 gives 20 with trailing 20 and kWordEndsHere.
float SpeedRun::measureWord(int32_t start, int32_t* flags, float* trailing) {
  *flags = 0;
  *trailing = 0;
  // A negative start continues a word from the item before. If a break is allowed in front of this
  // run, that word was already complete and nothing here belongs to it.
  if (start < 0) {
    if (m_charCount > 0 && m_breaks[0] < 2) {
      *flags = kWordEndsHere | kWordEndedBefore;
      return 0;
    }
    start = 0;
  }
  if (m_charCount == 0) {
    *flags = kItemEmpty;
    return 0;
  }
  const float x0 = charX(start);
  int32_t e = start;
  // The first character is taken before any break is tested, because the break in front of it is
  // where this word starts.
  do {
    if (e >= m_charCount) break;
    ++e;
  } while (e < m_charCount && m_breaks[e] >= 2);
  // A word that reaches the run's end is left open, as the next item may continue it.
  if (e < m_charCount) *flags = kWordEndsHere;
  const uint8_t last = e > 0 ? classOf(e - 1) : uint8_t(kLbNone);
  if (last == kLbBK || last == kLbCR || last == kLbLF || last == kLbNL) *flags |= kLineEndsHere;
  const float x1 = charX(e);
  if (e == 0) {
    *flags |= kSpacesOnly;
  } else {
    // Stops at 0 so that the class of a character before the run is never looked at.
    while (classOf(e - 1) == kLbSP) {
      if (--e == 0) {
        *flags |= kSpacesOnly;
        break;
      }
    }
  }
  const float x2 = charX(e);
  *trailing = x1 - x2;
  return x2 - x0;
}

// Spaces at the end of the last item do not count, since they hang at the line's end and are not
// stretched.
float SpeedRun::justificationCount(bool isLast) const {
  const uint8_t* bytes = bytesOf(m_text);
  size_t length = uft::String::length(m_text);
  if (isLast) {
    while (length > 0 && bytes[length - 1] == ' ') --length;
  }
  return float(std::count(bytes, bytes + length, uint8_t(' ')));
}

// The extra width is per space. It replaces an earlier value and does not add to it, because the
// display is built again from the analysed sets.
void SpeedRun::applyJustification(float extra) {
  m_justifyExtra = extra;
  updateDisplay();
}

bool SpeedRun::reorderRightToLeft() {
  if (!isRightToLeftText(bytesOf(m_text), uft::String::length(m_text), m_locale) || m_sets.empty()) return false;
  m_reordered = true;
  updateDisplay();
  return true;
}

void SpeedRun::place(float x, bool tabs, float tabStart, float tabInterval) {
  m_lineX = x;
  // Without tab placement, a tab keeps the width of the space it was shaped as.
  m_tabbed = tabs && !m_tabs.empty();
  m_tabStart = tabStart;
  m_tabInterval = tabInterval;
  updateDisplay();
}

// Rebuilds the display and the advance from m_sets and the current settings, so each setter may be
// called again. The steps have an order: reorder lays segments from the right end and needs the
// justified width, and line positions come last because they are not relative to the run.
void SpeedRun::updateDisplay() {
  if (m_justifyExtra == 0 && !m_reordered && m_lineX == 0 && !m_tabbed) {
    // Nothing moves, so the analysed sets serve as the display, and an equal list is kept instead
    // of a new one being made.
    if (glyphSetsOfList(m_display) != m_sets) m_display = makeGlyphSetList(m_sets);
    m_advance = m_analysedAdvance;
    return;
  }
  std::vector<uft::Value> sets = copiesOf(m_sets);
  float width = m_analysedAdvance;
  if (m_justifyExtra != 0) width += widen(sets);
  if (m_reordered) reorder(sets, width);
  if (m_tabbed) {
    // placeTabs adds m_lineX itself, so only runs without tab placement are moved here.
    width = placeTabs(sets, width);
  } else if (m_lineX != 0) {
    for (const uft::Value& value : sets) {
      SpeedGlyphSet& set = *glyphSetOf(value);
      for (float& x : set.xs) x += m_lineX;
      set.bounds[0] += m_lineX;
      set.bounds[2] += m_lineX;
    }
  }
  m_display = makeGlyphSetList(sets);
  m_advance = width;
}

// Every glyph after the k-th space moves right by k times the extra width;
// a space at the very end adds none. Returns the total added.
float SpeedRun::widen(std::vector<uft::Value>& sets) const {
  const uint8_t* bytes = bytesOf(m_text);
  const size_t length = uft::String::length(m_text);
  std::vector<bool> isSpace(size_t(m_charCount), false);
  for (size_t at = 0, c = 0; at < length; at = characterEnd(bytes, at, length), ++c) {
    isSpace[c] = bytes[at] == ' ';
  }
  float shift = 0;
  for (const uft::Value& value : sets) {
    SpeedGlyphSet& set = *glyphSetOf(value);
    set.bounds[0] += shift;
    for (int32_t k = 0; k < set.glyphCount(); ++k) {
      set.xs[size_t(k)] += shift;
      const int32_t g = set.firstGlyph + k;
      // Tested after the space has been placed, so the space stays and what follows it moves. For
      // "a b c" with 2 extra, the shifts are 0, 0, 2, 2, 4 and the result is 4.
      if (g < m_charCount - 1 && isSpace[size_t(g)]) shift += m_justifyExtra;
    }
    set.bounds[2] += shift;
  }
  return shift;
}

namespace {

// Kinds of characters for the display order.
enum DirectionKind : uint8_t { kNeutral, kLeft, kRight, kDigit };

// Placement of Hebrew points: 0 none; 1 on the middle of their letter
// (sheva to dagesh but holam); 2 the shin dot; 3 holam and the sin dot.
uint8_t markKind(uint32_t cp) {
  if (cp == 0x05B9 || cp == 0x05C2) return 3;
  if (cp == 0x05C1) return 2;
  return cp >= 0x05B0 && cp <= 0x05BC ? 1 : 0;
}

DirectionKind kindOf(uint32_t cp) {
  if (isHebrew(cp)) return kRight;
  // The subtraction is unsigned, so code points below "0" wrap to large values and fail the same
  // test.
  if (cp - '0' < 10) return kDigit;
  return cp >= 0x80 || (cp | 0x20) - 'a' < 26 ? kLeft : kNeutral;
}

// The direction of each character in a right-to-left paragraph (0 left to
// right, 1 right to left): Hebrew right to left, letters and numbers left
// to right; a separator between digits belongs to the number (UAX #9 W4);
// numbers count as right to left for their neighbours unless left-to-right
// text precedes them (W7); a stretch of neutrals takes the direction of the
// text on both sides when that is left to right, else right to left, the
// run's ends counting as right to left (N1, N2).
std::vector<uint8_t> directionsOf(const std::vector<uint32_t>& cps) {
  const size_t n = cps.size();
  std::vector<uint8_t> kind(n);
  for (size_t c = 0; c < n; ++c) kind[c] = kindOf(cps[c]);
  auto separator = [](uint32_t cp) { return cp == ',' || cp == '.' || cp == '/' || cp == '-' || cp == ':'; };
  for (size_t c = 1; c + 1 < n; ++c) {
    if (kind[c] == kNeutral && separator(cps[c]) && kind[c - 1] == kDigit && kind[c + 1] == kDigit) {
      kind[c] = kDigit;
    }
  }
  std::vector<uint8_t> strong(n, kNeutral);
  // The paragraph runs right to left, so numbers before any letter count as right to left. In "1
  // 2" the space therefore turns and the numbers swap places, while in "a 1 2" all stays left to
  // right.
  uint8_t lastStrong = kRight;
  for (size_t c = 0; c < n; ++c) {
    if (kind[c] == kLeft || kind[c] == kRight) lastStrong = kind[c];
    // Used only to settle neutrals. A number's own direction below comes from kind and is left to
    // right in either case.
    strong[c] = kind[c] == kDigit ? uint8_t(lastStrong == kLeft ? kLeft : kRight) : kind[c];
  }
  std::vector<uint8_t> direction(n);
  for (size_t c = 0; c < n;) {
    size_t end = c + 1;
    if (kind[c] != kNeutral) {
      direction[c] = kind[c] == kRight ? 1 : 0;
    } else {
      while (end < n && kind[end] == kNeutral) ++end;
      const bool left = c > 0 && strong[c - 1] == kLeft && end < n && strong[end] == kLeft;
      std::fill(direction.begin() + std::ptrdiff_t(c), direction.begin() + std::ptrdiff_t(end), left ? 0 : 1);
    }
    c = end;
  }
  return direction;
}

}  // namespace

// Right-to-left display order of a run with Hebrew (or without letters):
// segments of one direction are laid from the run's right end leftwards,
// mirrored inside right-to-left segments, and Hebrew points land on their
// letters. Works on the positions in `sets`.
void SpeedRun::reorder(std::vector<uft::Value>& sets, float width) const {
  const uint8_t* bytes = bytesOf(m_text);
  const size_t length = uft::String::length(m_text);
  std::vector<uint32_t> cps;
  for (size_t at = 0; at < length;) {
    const size_t end = characterEnd(bytes, at, length);
    cps.push_back(decodeCharacter(bytes, at, end));
    at = end;
  }
  const size_t n = cps.size();
  const std::vector<uint8_t> direction = directionsOf(cps);
  // Positions and advances in run order.
  std::vector<float> x, advance;
  std::vector<float*> slots;
  for (const uft::Value& value : sets) {
    SpeedGlyphSet& set = *glyphSetOf(value);
    for (int32_t k = 0; k < set.glyphCount(); ++k) {
      x.push_back(set.xs[size_t(k)]);
      // Advances are distances between neighbouring positions, so they are read before any
      // position is overwritten. The slots point into the sets' vectors, which must not be resized
      // until the results are written back.
      advance.push_back(set.advanceOf(k));
      slots.push_back(&set.xs[size_t(k)]);
    }
  }
  // Without exactly one glyph per character the directions cannot be matched to glyphs, and the
  // positions stay as they are.
  if (x.size() != n) return;
  std::vector<float> placed(n);
  float right = width;
  for (size_t k = 0; k < n;) {
    size_t j = k;
    while (j + 1 < n && direction[j + 1] == direction[k]) ++j;
    const float first = x[k];
    // With five characters of 10, the digits "12" followed by a space and two Hebrew letters, the
    // digits take 30 and 40. The rest is laid down from 30: the space at 20, the letters at 10 and
    // 0.
    const float left = right - (x[j] + advance[j] - first);
    for (size_t i = k; i <= j; ++i) {
      if (direction[k] == 0) {
        placed[i] = left + (x[i] - first);
        continue;
      }
      // A point of kind 1 lands on the middle of the letter before it.
      float own = advance[i];
      if (markKind(cps[i]) == 1 && i > 0) {
        size_t base = i;
        // Steps back over other points to reach the letter that carries them all. A letter of
        // advance 10 placed at 40 has its point at 50 - 10 + 5 = 45.
        while (base > 0 && markKind(cps[--base]) != 0) {
        }
        own = -advance[base] / 2;
      }
      placed[i] = right - (x[i] - first) - own;
    }
    right = left;
    k = j + 1;
  }
  for (size_t i = 0; i < n; ++i) *slots[i] = placed[i];
}

// Places the glyph after each tab at the next tab stop from the line start;
// the run stands at m_lineX. Returns the run's new advance.
float SpeedRun::placeTabs(std::vector<uft::Value>& sets, float width) const {
  // m_tabs is in rising order, so one cursor is enough. A negative pending means that no tab waits
  // for its following glyph.
  size_t tab = 0;
  float pending = -1;
  float shift = m_lineX;
  for (const uft::Value& value : sets) {
    SpeedGlyphSet& set = *glyphSetOf(value);
    set.bounds[0] += shift;
    for (int32_t k = 0; k < set.glyphCount(); ++k) {
      float& x = set.xs[size_t(k)];
      if (pending >= 0) {
        // Measured from the position before shifting, so it replaces the earlier shift, and later
        // glyphs keep their distance from this one.
        shift = pending - x;
        x = pending;
        pending = -1;
      } else {
        x += shift;
      }
      if (tab < m_tabs.size() && set.firstGlyph + k == m_tabs[tab]) {
        pending = nextTabStop(x, m_tabStart, m_tabInterval);
        ++tab;
      }
    }
    // A tab at the run's end has no glyph after it, so the end of the run is moved to the stop
    // instead.
    if (pending >= 0) shift = pending - width;
    set.bounds[2] += shift;
  }
  // The shift includes the run's place on the line, which is no part of its width. With m_lineX 5,
  // "a", a tab and "b" of 10 each, and a stop at 40, "b" stands at 40 and the result is 30 + 20 -
  // 5 = 45.
  return width + shift - m_lineX;
}

float SpeedRun::advance(float* trailing) const {
  if (trailing != nullptr) {
    *trailing = 0;
    // Only the last character is looked at, and its class is known only once the windows are set.
    if (m_charCount > 0 && analysed() && classOf(m_charCount - 1) == kLbSP) {
      *trailing = m_analysedAdvance - charX(m_charCount - 1);
    }
  }
  return m_advance;
}

void SpeedRun::extent(float* start, float* end, float* trailing) const {
  *start = *end = *trailing = 0;
  const std::vector<uft::Value>& sets = glyphSetsOfList(m_display);
  if (sets.empty()) return;
  const SpeedGlyphSet& first = *glyphSetOf(sets.front());
  const SpeedGlyphSet& last = *glyphSetOf(sets.back());
  *start = first.glyphCount() > 0 ? first.xs[0] : first.bounds[0];
  *end = last.bounds[2];
  if (m_charCount > 0 && analysed() && classOf(m_charCount - 1) == kLbSP && last.glyphCount() > 0) {
    *trailing = *end - last.xs.back();
  }
}

// Gives an estimate that covers the ink, not the outlines: the run's common glyph box is placed at
// each glyph. A run without a face keeps the empty box.
void SpeedRun::inkBounds(float bounds[4]) const {
  std::copy(kEmptyBox, kEmptyBox + 4, bounds);
  if (m_glyphBox[0] > m_glyphBox[2]) return;
  for (const uft::Value& value : glyphSetsOfList(m_display)) {
    const SpeedGlyphSet& set = *glyphSetOf(value);
    for (int32_t k = 0; k < set.glyphCount(); ++k) {
      const float box[4] = {set.xs[size_t(k)] + m_glyphBox[0], set.ys[size_t(k)] + m_glyphBox[1],
                            set.xs[size_t(k)] + m_glyphBox[2], set.ys[size_t(k)] + m_glyphBox[3]};
      uniteBox(bounds, box);
    }
  }
}

// Keeps characters 0 to m - 1 here and returns the rest as a run of its own, without shaping
// again. Letter spacing and glyph offsets are already part of the positions that move over.
std::shared_ptr<SpeedRun> SpeedRun::cut(int32_t m) {
  std::shared_ptr<SpeedRun> tail(new SpeedRun());
  tail->m_font = m_font;
  tail->m_locale = m_locale;
  tail->m_noBreak = m_noBreak;
  std::copy(m_glyphBox, m_glyphBox + 4, tail->m_glyphBox);
  // Both halves hold all the records, and the box above still covers every face, though a half may
  // use fewer of them.
  tail->m_records = m_records;
  const uint8_t* bytes = bytesOf(m_text);
  const size_t length = uft::String::length(m_text);
  size_t b = 0;
  for (int32_t c = 0; c < m && b < length; ++c) b = characterEnd(bytes, b, length);
  uft::Value head;
  tail->m_sourceMap = splitSourceMap(m_sourceMap, int32_t(b), &head);
  tail->m_text = textOf(bytes + b, length - b);
  // Both texts are made before m_text is assigned, because bytes points into the old text.
  uft::Value text = textOf(bytes, b);
  m_text = text;
  m_sourceMap = head;
  tail->m_charCount = m_charCount - m;
  m_charCount = m;
  for (int32_t t : m_tabs) {
    if (t >= m) tail->m_tabs.push_back(t - m);
  }
  m_tabs.erase(std::remove_if(m_tabs.begin(), m_tabs.end(), [m](int32_t t) { return t >= m; }),
               m_tabs.end());
  // The glyphs from character m move to the tail, from x 0.
  const float x0 = charX(m);
  std::vector<uft::Value> kept;
  for (const uft::Value& value : m_sets) {
    SpeedGlyphSet& set = *glyphSetOf(value);
    const int32_t k = m - set.firstGlyph;
    if (k > 0) {
      kept.push_back(value);
      // A set that ends at or before the cut stays whole; only one that spans it is divided, the
      // copy losing its first k glyphs and the original keeping just those.
      if (k >= set.glyphCount()) continue;
      uft::Value moved = copyGlyphSet(set);
      SpeedGlyphSet& rest = *glyphSetOf(moved);
      rest.glyphIds.erase(rest.glyphIds.begin(), rest.glyphIds.begin() + k);
      rest.xs.erase(rest.xs.begin(), rest.xs.begin() + k);
      rest.ys.erase(rest.ys.begin(), rest.ys.begin() + k);
      rest.firstGlyph = m;
      set.glyphIds.resize(size_t(k));
      set.xs.resize(size_t(k));
      set.ys.resize(size_t(k));
      set.bounds[2] = x0;
      tail->m_sets.push_back(moved);
    } else {
      tail->m_sets.push_back(value);
    }
  }
  for (const uft::Value& value : tail->m_sets) {
    SpeedGlyphSet& set = *glyphSetOf(value);
    for (float& x : set.xs) x -= x0;
    set.bounds[0] -= x0;
    set.bounds[2] -= x0;
    set.firstGlyph -= m;
    set.text = tail->m_text;
    set.runSourceMap = tail->m_sourceMap;
    // Text and source map have changed, so a character map built earlier would give offsets of the
    // undivided run.
    set.charMapBuilt = false;
  }
  for (const uft::Value& value : kept) {
    SpeedGlyphSet& set = *glyphSetOf(value);
    set.text = m_text;
    set.runSourceMap = m_sourceMap;
    set.charMapBuilt = false;
  }
  m_sets = kept;
  // Taken before the head's own width is overwritten on the next line.
  tail->m_analysedAdvance = m_analysedAdvance - x0;
  m_analysedAdvance = x0;
  // The window moves by m, so its two leading slots are the classes of the head's last two
  // characters. The tail thus has its context, and breaks need no second analysis.
  if (analysed()) tail->setWindows(arrays(), windowOffset() + size_t(m));
  m_breakCountCache = -1;
  // Justification, order and line position belonged to the undivided run; both halves start again
  // from their analysed positions.
  m_justifyExtra = 0;
  m_reordered = false;
  m_lineX = 0;
  m_tabbed = false;
  updateDisplay();
  tail->updateDisplay();
  return tail;
}

// Inline objects.

float SpeedObject::measureWord(int32_t start, int32_t* flags, float* trailing) {
  *trailing = 0;
  // The same condition as in breakCount, so an object reports a finished word exactly where a
  // break is counted. Otherwise its full width joins the word, which is left open for the next
  // item to end.
  if (start < 0 && m_mode == 0 && m_breaks != nullptr && m_breaks[0] < 2) {
    *flags = kWordEndsHere | kWordEndedBefore;
    return 0;
  }
  *flags = 0;
  return m_width;
}

int32_t SpeedObject::breakCount(bool isFirst) {
  return !isFirst && m_mode == 0 && m_breaks[0] < 2 ? 1 : 0;
}

void SpeedObject::analyzeBreaks(uint8_t classBeforeLast, uint8_t lastClass) {
  m_classes[0] = classBeforeLast;
  m_classes[1] = lastClass;
  // U+FFFC is Unicode's object replacement character; its class stands for the object among the
  // surrounding text.
  m_classes[2] = m_mode == 3 ? uint8_t(kLbAL) : resolvedLineBreakClass(lineBreakClass(0xFFFC));
  // Two classes are resolved, the preceding character's and the object's own, and m_breaks[0] then
  // tells whether a line may break before the object.
  resolveLineBreaks(m_classes + 1, m_breaks, 2);
}

float SpeedObject::advance(float* trailing) const {
  if (trailing != nullptr) *trailing = 0;
  return m_width;
}

void SpeedObject::extent(float* start, float* end, float* trailing) const {
  *start = m_x;
  *end = m_x + m_width;
  *trailing = 0;
}

SpeedGlyphRun::SpeedGlyphRun(std::shared_ptr<SpeedRun> run) : m_run(std::move(run)) {
  m_run->owner = this;
}

SpeedGlyphRun::~SpeedGlyphRun() {
  // Another wrapper may have taken the run over since, and its entry must not be cleared.
  if (m_run->owner == this) m_run->owner = nullptr;
}

float SpeedGlyphRun::getUnderlineOffset() {
  float ascent = 0, descent = 0, gap = 0;
  getFontVerticalMetrics(m_run->font(), getTextEngine(), &ascent, &descent, &gap);
  // An eighth of the font's height, negated: an ascent of 12 and a descent of -4 give -2.
  return (descent - ascent) / 8;
}

SpeedExternalObject::SpeedExternalObject(std::shared_ptr<SpeedObject> object)
    : m_object(std::move(object)) {
  m_object->owner = this;
}

SpeedExternalObject::~SpeedExternalObject() {
  // Cleared only while it still names this wrapper, as for runs.
  if (m_object->owner == this) m_object->owner = nullptr;
}

// A null item, or one that is neither kind of wrapper, gives null, so callers must test the
// result.
std::shared_ptr<SpeedItem> itemOf(LineItem* item) {
  if (auto* run = dynamic_cast<SpeedGlyphRun*>(item)) return run->run();
  if (auto* object = dynamic_cast<SpeedExternalObject*>(item)) return object->object();
  return nullptr;
}

}  // namespace mtext::min
