#include "text/shaping_pass.h"

#include <optional>

#include "fontscaler/font.h"
#include "text/client_array.h"
#include "text/font_fallback_map.h"
#include "text/font_layout_cache.h"
#include "text/geometry_helpers.h"
#include "text/locale_record.h"
#include "text/positioning_pass.h"
#include "text/script_engines.h"
#include "text/shaped_group_cache.h"
#include "text/shaped_word_cache.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

constexpr int32_t kGlyphKind = 1;
constexpr int32_t kSpaceKind = 3;

// Widths of the spaces a font may lack: the advance of the substitute's
// glyph when the font has it, else em size / divisor (0 for divisor 0).
struct SpaceWidth {
  int32_t character;
  int32_t substitute;
  int32_t divisor;
};
constexpr SpaceWidth kSpaceWidths[] = {
    {0x00A0, 0x20, 1}, {0x2000, 0, 2},    {0x2001, 0, 1},    {0x2002, 0, 2},
    {0x2003, 0, 1},    {0x2004, 0, 3},    {0x2005, 0, 4},    {0x2006, 0, 6},
    {0x2007, 0x30, 1}, {0x2008, 0x2E, 1}, {0x2009, 0, 8},    {0x200A, 0, 24},
    {0x200B, 0, 0},    {0x202F, 0, 8},    {0x205F, 0, 5},    {0x3000, 0, 1},
};

const SpaceWidth* spaceWidthOf(int32_t c) {
  for (const SpaceWidth& s : kSpaceWidths) {
    if (s.character == c) return &s;
  }
  return nullptr;
}

const Font* fontOf(const TextRun* run, int32_t i) {
  return static_cast<const Font*>(TextRun::itemFont(run, i));
}

uint32_t glyphOf(const Font* font, int32_t* status, int32_t c) {
  return c < 0 ? 0 : font->glyphForChar(status, static_cast<uint32_t>(c));
}

// Stores the font's glyph of the item's mirrored character, when it differs
// and the font has one.
void storeMirroredGlyph(TextRun* run, int32_t i, const Font* font, int32_t* status) {
  int32_t c = TextRun::itemCharacter(run, i);
  int32_t mirrored = CharacterLookup().mirror(c);
  if (mirrored == c) return;
  uint32_t g = glyphOf(font, status, mirrored);
  if (g > 0) TextRun::setItemMirroredGlyph(run, i, static_cast<int32_t>(g));
}

// A missing space drawn with the font's space glyph at its table width.
bool mapSpace(TextRun* run, int32_t i, const Font* font, int32_t* status) {
  const SpaceWidth* s = spaceWidthOf(TextRun::itemCode(run, i));
  if (s == nullptr) return false;
  uint32_t space = glyphOf(font, status, 0x20);
  if (space == 0) return false;
  float width = 0.0f;
  uint32_t substitute = s->substitute != 0 ? glyphOf(font, status, s->substitute) : 0;
  float em = TextRun::itemScale(run, i);
  if (substitute != 0) {
    float units = static_cast<float>(Font::unitsPerEm(font));
    if (units > 0.0f) {
      width = static_cast<float>(font->horizontalAdvance(status, substitute)) * em / units;
    }
  } else if (s->divisor != 0) {
    width = em / static_cast<float>(s->divisor);
  }
  TextRun::setItemCode(run, i, static_cast<int32_t>(space));
  TextRun::setItemAdjust(run, i, 0.0f, 0.0f, width, 0.0f);
  TextRun::setItemExtra(run, i, 0.0f, width);
  TextRun::setItemKind(run, i, kSpaceKind);
  return true;
}

// Maps the cluster [m, c) with the font; returns the cluster's new end, or
// -1 when the font does not cover it (the run is left as it was).
int32_t mapCluster(TextRun* run, int32_t m, int32_t c, const Font* font, int32_t* status) {
  int32_t n = c - m;
  if (n == 1) {
    uint32_t g = glyphOf(font, status, TextRun::itemCode(run, m));
    if (g == 0) return mapSpace(run, m, font, status) ? c : -1;
    TextRun::setItemCode(run, m, static_cast<int32_t>(g));
    storeMirroredGlyph(run, m, font, status);
    TextRun::setItemKind(run, m, kGlyphKind);
    return c;
  }
  ClientArray<int32_t> codes(TextRun::client(run));
  ClientArray<int32_t> glyphs(TextRun::client(run));
  if (!codes.allocate(n) || !glyphs.allocate(n)) {
    setError(status, kShapingArraysFailed);
    return -1;
  }
  for (int32_t k = 0; k < n; ++k) codes[k] = TextRun::itemCode(run, m + k);
  bool selector = isVariationSelector(codes[1]) != 0;
  bool missing = false;
  for (int32_t k = 0; k < n; ++k) {
    uint32_t g = 0;
    if (k == 0 && selector && codes[0] >= 0) {
      g = font->glyphForVariation(status, static_cast<uint32_t>(codes[0]),
                                  static_cast<uint32_t>(codes[1]));
    }
    if (g == 0 && !(selector && k == 1)) g = glyphOf(font, status, codes[k]);
    glyphs[k] = static_cast<int32_t>(g);
    if (g == 0 && !(selector && k == 1)) missing = true;
  }
  if (missing) {
    int32_t composed = composeSequence(codes.get(), n);
    uint32_t g = composed < 0 ? 0 : glyphOf(font, status, composed);
    if (g == 0) return -1;
    TextRun::mergeItemRange(run, m, c, static_cast<int32_t>(g));
    TextRun::setItemKind(run, m, kGlyphKind);
    return m + 1;
  }
  int32_t first = 0;
  if (selector) {
    TextRun::mergeItemRange(run, m, m + 2, glyphs[0]);
    TextRun::setItemKind(run, m, kGlyphKind);
    storeMirroredGlyph(run, m, font, status);
    first = 2;
    c -= 1;
  }
  for (int32_t k = first; k < n; ++k) {
    int32_t item = m + k - (selector ? 1 : 0);
    if (glyphs[k] > 0) TextRun::setItemCode(run, item, glyphs[k]);
    storeMirroredGlyph(run, item, font, status);
    TextRun::setItemKind(run, item, kGlyphKind);
  }
  return c;
}

// Every item of the cluster gets the font's glyph, or .notdef where the font
// has none.
int32_t mapUncovered(TextRun* run, int32_t m, int32_t c, const Font* font, int32_t* status) {
  for (int32_t k = m; k < c; ++k) {
    uint32_t g = font == nullptr ? 0 : glyphOf(font, status, TextRun::itemCode(run, k));
    TextRun::setItemCode(run, k, static_cast<int32_t>(g));
    TextRun::setItemKind(run, k, kGlyphKind);
  }
  return c;
}


// Maps the cluster [m, c) with the item's font, else with the fallback
// fonts; returns its new end, or -1 when the pass must stop (the fallback
// walk could not be made).
int32_t mapWithFallback(TextRun* run, int32_t m, int32_t c, FontFallbackMap* passMap) {
  const Font* font = fontOf(run, m);
  int32_t status = 0;
  int32_t after = font == nullptr ? -1 : mapCluster(run, m, c, font, &status);
  if (status != 0) TextRun::setError(run, status);
  if (after >= 0) return after;
  auto* map = static_cast<FontFallbackMap*>(TextRun::itemFontFallback(run, m));
  if (map == nullptr) map = passMap;
  if (map == nullptr) return mapUncovered(run, m, c, font, &status);
  int32_t createStatus = 0;
  FontFallbackIterator* it = FontFallbackIterator::create(
      map, TextRun::itemScript(run, m), TextRun::itemCharacter(run, m),
      static_cast<const LocaleRecord*>(TextRun::itemObject(run, m)), &createStatus);
  if (it == nullptr) {
    TextRun::setError(run, createStatus);
    return -1;
  }
  while (FontFallbackIterator::hasNext(it) != 0) {
    const auto* candidate = static_cast<const Font*>(FontFallbackIterator::next(it));
    if (candidate == nullptr) continue;
    status = 0;
    after = mapCluster(run, m, c, candidate, &status);
    if (status != 0) TextRun::setError(run, status);
    if (after < 0) continue;
    for (int32_t k = m; k < after; ++k) {
      TextRun::setItemUsesFallbackFont(run, k, 1);
      TextRun::setItemFont(run, k, const_cast<Font*>(candidate));
    }
    FontFallbackIterator::destroy(it);
    return after;
  }
  FontFallbackIterator::destroy(it);
  return mapUncovered(run, m, c, font, &status);
}

// Whether item k continues the group of item g, the items between them
// having continued it (the group grows one item at a time, so comparing k
// with g alone keeps the walk linear).
bool sameGroup(const TextRun* run, int32_t g, int32_t k) {
  const TextRun::StyleValues a = TextRun::itemStyleValues(run, g);
  const TextRun::StyleValues b = TextRun::itemStyleValues(run, k);
  return TextRun::itemScale(run, g) == TextRun::itemScale(run, k) &&
         TextRun::itemFont(run, g) == TextRun::itemFont(run, k) &&
         TextRun::itemObject(run, g) == TextRun::itemObject(run, k) &&
         TextRun::itemLevel(run, g) == TextRun::itemLevel(run, k) && a.shift == b.shift &&
         a.codes == b.codes;
}

// Moves the y placements of cursive chains so that each chain hangs from
// its root (font units).
void settleCursiveChains(TextRun* run, int32_t g0, int32_t e2) {
  for (int32_t k = g0; k < e2; ++k) {
    if (TextRun::itemCursiveRoot(run, k) == 0) continue;
    int32_t yp = TextRun::itemYOffsetUnits(run, k);
    int32_t ya = TextRun::itemAcrossAdvanceUnits(run, k);
    // A root without chain neighbours and without y values has nothing to
    // move (the usual case: every item starts as a root of its own).
    const bool chainBefore = k > g0 && TextRun::boundaryBit8(run, k) != 0;
    const bool chainAfter = k + 1 < e2 && TextRun::boundaryBit8(run, k + 1) != 0;
    if (yp == 0 && ya == 0 && !chainBefore && !chainAfter) continue;
    TextRun::addItemOffsets(run, k, 0, -yp, 0, -ya);
    bool odd = (TextRun::itemBidiLevel(run, k) & 1) != 0;
    int32_t acc = odd ? ya - yp : 0;
    for (int32_t j = k - 1; j >= g0 && TextRun::boundaryBit8(run, j + 1) != 0; --j) {
      int32_t advance = TextRun::itemAcrossAdvanceUnits(run, j);
      if (!odd) acc += advance;
      TextRun::addItemOffsets(run, j, 0, acc, 0, -advance);
      if (odd) acc += advance;
    }
    acc = odd ? 0 : ya - yp;
    for (int32_t m = k + 1; m < e2 && TextRun::boundaryBit8(run, m) != 0; ++m) {
      int32_t advance = TextRun::itemAcrossAdvanceUnits(run, m);
      if (odd) acc += advance;
      TextRun::addItemOffsets(run, m, 0, acc, 0, -advance);
      if (!odd) acc += advance;
    }
  }
}

float toLayout(int32_t v, float scale, float units) {
  return v == 0 ? 0.0f : static_cast<float>(v) * scale / units;
}

// Converts the metrics of [g0, e2) from font units into layout units.
void convertUnits(TextRun* run, int32_t g0, int32_t e2) {
  float units = static_cast<float>(Font::unitsPerEm(fontOf(run, g0)));
  float scale = TextRun::itemScale(run, g0);
  for (int32_t k = g0; k < e2; ++k) {
    if (TextRun::itemKind(run, k) == kSpaceKind) continue;
    int32_t left = 0, right = 0;
    TextRun::itemExtraUnits(run, k, &left, &right);
    float x = 0, y = 0, advance = 0, across = 0, l = 0, r = 0;
    // A font without units per em leaves every value 0.
    if (units > 0.0f) {
      x = toLayout(TextRun::itemXOffsetUnits(run, k), scale, units);
      y = toLayout(TextRun::itemYOffsetUnits(run, k), scale, units);
      advance = toLayout(TextRun::itemAdvanceUnits(run, k), scale, units);
      across = toLayout(TextRun::itemAcrossAdvanceUnits(run, k), scale, units);
      l = toLayout(left, scale, units);
      r = toLayout(right, scale, units);
    }
    TextRun::setItemAdjust(run, k, x, y, advance, across);
    TextRun::setItemExtra(run, k, l, r);
  }
}

// While it lives, the items of a group name their sources in their user
// values (GroupState::stampSources); when it goes, even by an exception,
// they get their own back. Shaping edits only the group, so its end is
// where the items after it start.
class StampedSources {
 public:
  StampedSources(TextRun* run, int32_t start, int32_t end, GroupState& before)
      : m_run(run), m_start(start), m_after(TextRun::itemCount(run) - end), m_before(before) {
    before.stampSources(run, start);
  }
  ~StampedSources() { m_before.restoreUserValues(m_run, m_start, TextRun::itemCount(m_run) - m_after); }
  StampedSources(const StampedSources&) = delete;
  StampedSources& operator=(const StampedSources&) = delete;

 private:
  TextRun* m_run;
  int32_t m_start;
  int32_t m_after;
  const GroupState& m_before;
};

// Takes the cache's shaping of the items [start, end) in the state
// `before`, or shapes them with `shape` (the new end from the items and
// range it is given) and keeps what it made; returns the new end.
template <typename Cache, typename Shape>
int32_t shapeThroughCache(Cache* cache, TextRun* run, int32_t start, int32_t end, GroupState& before,
                          Shape shape) {
  int32_t e = end;
  if (cache->restore(run, start, before, &e)) return e;
  std::optional<StampedSources> stamped;
  if (before.cacheable()) stamped.emplace(run, start, end, before);
  e = shape(run, start, end);
  settleCursiveChains(run, start, e);
  if (stamped) cache->keep(run, start, e, before);
  return e;
}

// Adds delta to the source tags of the boundaries [start, end] and of the
// merged lists of the items [start, end), modulo the tags' width, so that
// adding -delta later gives every tag back.
void shiftTags(TextRun* run, int32_t start, int32_t end, uint32_t delta) {
  auto shifted = [delta](uint32_t value) { return (value & ~kBoundaryTagMask) | ((value + delta) & kBoundaryTagMask); };
  for (int32_t k = start; k <= end; ++k) TextRun::setBoundaryValue(run, k, shifted(TextRun::boundaryValue(run, k)));
  for (int32_t k = start; k < end; ++k) {
    const int32_t pairs = TextRun::itemMergedCount(run, k);
    if (pairs <= 0) continue;
    int32_t* list = TextRun::privateStyle(run, k)->mergedList.get();
    for (int32_t p = 0; p < pairs; ++p) list[2 + 2 * p] = wordAsInt(shifted(static_cast<uint32_t>(list[2 + 2 * p])));
  }
}

// While it lives, the tags of a piece of a group count from the piece's
// first boundary, so that the same word keys and codes alike wherever it
// stands; when it goes, even by an exception, they count from the
// paragraph again over the piece as it then is (its end set by setEnd).
class RelativeTags {
 public:
  RelativeTags(TextRun* run, int32_t start, int32_t end)
      : m_run(run), m_start(start), m_end(end), m_base(boundaryTag(TextRun::boundaryValue(run, start))) {
    shiftTags(run, start, end, 0u - m_base);
  }
  ~RelativeTags() { shiftTags(m_run, m_start, m_end, m_base); }
  RelativeTags(const RelativeTags&) = delete;
  RelativeTags& operator=(const RelativeTags&) = delete;
  void setEnd(int32_t end) { m_end = end; }

 private:
  TextRun* m_run;
  int32_t m_start;
  int32_t m_end;
  uint32_t m_base;
};

// Shapes the group [g0, g1) of one font and size in font units, or takes
// the shaping an earlier layout kept of the same group; returns its new end.
int32_t shapeGroup(TextRun* run, int32_t g0, int32_t g1, const ShapingEngine& engine, int32_t pixelSize) {
  GroupState before(run, g0, g1, FontLayoutCache::serialOf(fontOf(run, g0)), pixelSize, 0);
  return shapeThroughCache(&ShapedGroupCache::instance(), run, g0, g1, before,
                           [&](TextRun* r, int32_t s, int32_t e) { return engine.shape(r, s, e, pixelSize); });
}

// The book's words at one place (ShapedWordCache::placeOf), as
// shapeThroughCache asks a cache.
struct PlacedWords {
  ShapedWordCache* words;
  uint64_t place;

  bool restore(TextRun* run, int32_t start, const GroupState& before, int32_t* end) {
    return words->restore(run, start, before, place, end);
  }
  void keep(const TextRun* run, int32_t start, int32_t end, const GroupState& before) {
    words->keep(run, start, end, before, place);
  }
};

// Shapes the piece [w0, w1) of the group of `seed` with `shape`, through
// the book's words at `place` when a coding carries it (no attachment,
// saved items or merged characters), else with its own tags; returns its
// new end.
template <typename Shape>
int32_t shapeWord(ShapedWordCache* words, TextRun* run, int32_t w0, int32_t w1, uint64_t place,
                  const GroupState::Seed& seed, Shape shape) {
  {
    // Its coding is fetched while its state is taken.
    words->prefetchCoding(place);
    PlacedWords placed{words, place};
    RelativeTags relative(run, w0, w1);
    GroupState before(run, w0, w1, seed);
    if (before.cacheable()) {
      const int32_t e = shapeThroughCache(&placed, run, w0, w1, before, shape);
      relative.setEnd(e);
      return e;
    }
  }
  const int32_t e = shape(run, w0, w1);
  settleCursiveChains(run, w0, e);
  return e;
}

// Shapes the group [g0, g1), of a face whose space glyph keeps words apart
// (spaceSeparatesWords), word by word: each word with the space glyphs
// after it is shaped with the group's traits, or taken from the book's
// words; returns the group's new end.
int32_t shapeWords(TextRun* run, int32_t g0, int32_t g1, int32_t pixelSize, ShapedWordCache* words) {
  const Font* font = fontOf(run, g0);
  int32_t status = 0;
  const auto space = static_cast<int32_t>(glyphOf(font, &status, 0x20));
  uint32_t traits[2];
  TextRun::collectTraits(run, g0, g1, traits);
  // The words' keys share the group's font, size, traits and locale record.
  const GroupState::Seed seed(run, g0, FontLayoutCache::serialOf(font), pixelSize,
                              uint64_t(traits[0]) | uint64_t(traits[1]) << 32);
  // Made at the group's first word the cache does not hold.
  std::optional<FeatureShaping> shaping;
  auto shapePiece = [&](TextRun* r, int32_t s, int32_t e) {
    if (!shaping) shaping.emplace(pieceShaping(r, s, traits));
    return shaping->shape(r, s, e);
  };
  int32_t end = g1;
  // The end of the word at w with the space glyphs after it.
  auto wordEnd = [&](int32_t w) {
    while (w < end && TextRun::itemCode(run, w) != space) ++w;
    while (w < end && TextRun::itemCode(run, w) == space) ++w;
    return w;
  };
  int32_t w1 = wordEnd(g0);
  uint64_t place = ShapedWordCache::placeOf(run, g0, w1);
  words->prefetchSlots(place);
  for (int32_t w0 = g0; w0 < end;) {
    // The next word's slots are fetched a word ahead: shaping a word edits
    // nothing after it, so the next word keeps its codes and place.
    const int32_t next = wordEnd(w1);
    const uint64_t nextPlace = ShapedWordCache::placeOf(run, w1, next);
    words->prefetchSlots(nextPlace);
    const int32_t e = shapeWord(words, run, w0, w1, place, seed, shapePiece);
    end += e - w1;
    w0 = e;
    w1 = next + (e - w1);
    place = nextPlace;
  }
  return end;
}

// Shapes the text segment starting at i; returns its end, moving *end.
int32_t shapeSegment(TextRun* run, int32_t i, int32_t* end, FontFallbackMap* map, int32_t pixelSize,
                     ShapedWordCache* words) {
  int32_t script = TextRun::itemScript(run, i);
  int32_t level = TextRun::itemBidiLevel(run, i);
  int32_t j = i + 1;
  while (j < *end && TextRun::isTextItem(run, j) != 0 && TextRun::itemScript(run, j) == script &&
         TextRun::itemBidiLevel(run, j) == level) {
    ++j;
  }
  const ShapingEngine& engine = shapingEngine(script);
  int32_t e = engine.analyze(run, i, j);
  *end += e - j;
  for (int32_t m = i; m < e && TextRun::errorCode(run) == 0;) {
    int32_t c = TextRun::clusterEnd(run, m, e);
    if (TextRun::itemKind(run, m) != 0) {
      m = c;
      continue;
    }
    int32_t after = mapWithFallback(run, m, c, map);
    if (after < 0) break;
    e += after - c;
    *end += after - c;
    m = after;
  }
  for (int32_t g0 = i; g0 < e;) {
    int32_t g1 = g0 + 1;
    while (g1 < e && sameGroup(run, g0, g1)) ++g1;
    int32_t e2 = g1;
    if (const Font* font = fontOf(run, g0)) {
      const bool byWords = words != nullptr && engine.shapesPieces && FontLayoutCache::separatesWords(font);
      e2 = byWords ? shapeWords(run, g0, g1, pixelSize, words) : shapeGroup(run, g0, g1, engine, pixelSize);
      convertUnits(run, g0, e2);
    }
    e += e2 - g1;
    *end += e2 - g1;
    g0 = e2;
  }
  return e;
}

void measureNestedRun(TextRun* run, int32_t i, FontFallbackMap* map, int32_t pixelSize, ShapedWordCache* words) {
  TextRun* nested = TextRun::nestedRun(run, i);
  int32_t r = nested == nullptr ? 0 : shapeItems(nested, 0, TextRun::itemCount(nested), map, pixelSize, words);
  int32_t turns = TextRun::itemLevel(run, i);
  float leading = 0.0f;
  float trailing = 0.0f;
  if (isSideways(turns) != 0) {
    uint32_t words[8] = {};
    TextRun::itemRecord32(run, i, words);
    float top = wordAsFloat(words[6]);
    float bottom = wordAsFloat(words[7]);
    leading = turns == 1 ? top : -bottom;
    trailing = turns == 1 ? -bottom : top;
  } else {
    float w = 0.0f;
    for (int32_t k = 0; k < r; ++k) {
      if (TextRun::itemBreakClass(nested, k) == 2) continue;
      w += TextRun::itemAdvance(nested, k) + TextRun::itemSpaceBefore(nested, k) +
           TextRun::itemSpaceAfter(nested, k);
    }
    leading = turns == 2 ? w : 0.0f;
    trailing = turns == 2 ? 0.0f : w;
  }
  TextRun::setItemAdjust(run, i, leading, 0.0f, leading + trailing, 0.0f);
  TextRun::setItemExtra(run, i, leading, trailing);
}

void measureObject(TextRun* run, int32_t i) {
  intptr_t words[4] = {};
  TextRun::itemObjectBox(run, i, &words[0], &words[1], &words[2], &words[3]);
  float box[4];
  for (int32_t k = 0; k < 4; ++k) box[k] = wordAsFloat(static_cast<uint32_t>(words[k]));
  rotateBoxQuarterTurns(TextRun::itemLevel(run, i), &box[0], &box[1], &box[2], &box[3]);
  TextRun::setItemAdjust(run, i, -box[0], 0.0f, box[1] - box[0], 0.0f);
  TextRun::setItemExtra(run, i, -box[0], box[1]);
}

}  // namespace

int32_t shapeItems(TextRun* run, int32_t start, int32_t end, FontFallbackMap* fallbackMap, int32_t pixelSize,
                   ShapedWordCache* words) {
  for (ChildRunNode* node = TextRun::childRuns(run); node != nullptr; node = node->next) {
    if (node->run != nullptr) shapeItems(node->run, 0, TextRun::itemCount(node->run), fallbackMap, pixelSize, words);
  }
  TextRun::resolveAttachmentPositions(run);
  for (int32_t i = start; i < end && TextRun::errorCode(run) == 0;) {
    int32_t kind = TextRun::itemKind(run, i);
    if (kind <= 3) {
      i = shapeSegment(run, i, &end, fallbackMap, pixelSize, words);
    } else {
      if (kind == 4) measureNestedRun(run, i, fallbackMap, pixelSize, words);
      if (kind == 5 || kind == 6) measureObject(run, i);
      ++i;
    }
  }
  for (ChildRunNode* node = TextRun::childRuns(run); node != nullptr; node = node->next) {
    if (node->run != nullptr) {
      positionItems(node->run, 0, TextRun::itemCount(node->run), node->baselines);
    }
  }
  return end;
}

}  // namespace mtext::cts
