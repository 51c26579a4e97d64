/*
 * Keeps the glyph runs of the speed engine as struct Values and answers questions about them
 * through two stateless accessors, one for a single set and one for a list. A caller reaches an
 * accessor by querying the value's descriptor, then passes the same value back to each method,
 * which looks up the record behind it. Questions about text offsets go through a character map
 * that a set expands from its run's text and source map on first use. That map stays until
 * charMapBuilt is cleared, so code that gives a set another text or source map must clear it.
 */
#include "textlayout/speed_glyph_sets.h"

#include <algorithm>
#include <limits>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"

namespace mtext::min {
namespace {

constexpr float kLowest = std::numeric_limits<float>::lowest();
constexpr float kHighest = std::numeric_limits<float>::max();
// A source map's gap longer than this is taken as this long: no run text
// stands for more source than that.
constexpr int32_t kLongestGap = 1 << 20;

// Holds the set Values themselves, not copies of their glyphs, so a change to a set's record shows
// in each list that holds the set.
struct SpeedGlyphSetList {
  std::vector<uft::Value> sets;
};

// Declared ahead because the definitions form a ring: setOf needs the descriptors, the descriptors
// need the query functions, and those need the accessors, which call setOf.
const uft::StructDescriptor* listDescriptor();
const uft::StructDescriptor* setDescriptor();

SpeedGlyphSet* setOf(const uft::Value& value) {
  return uft::structPayload<SpeedGlyphSet>(value, setDescriptor());
}

// Numbers clusters through the whole list: with sets of 3 and 2 glyphs, cluster 4 is glyph 1 of
// the second set. Elements of the list must be glyph sets, as their records are used without a
// null test.
class ListAccessor final : public GlyphSetListAccessor {
 public:
  int32_t getGlyphSetCount(const uft::Value& list) const override {
    return static_cast<int32_t>(glyphSetsOfList(list).size());
  }
  uft::Value getGlyphSet(const uft::Value& list, int32_t index) const override {
    const std::vector<uft::Value>& sets = glyphSetsOfList(list);
    return index >= 0 && size_t(index) < sets.size() ? sets[size_t(index)] : uft::Value();
  }
  int32_t getClusterCount(const uft::Value& list) const override {
    int32_t count = 0;
    for (const uft::Value& set : glyphSetsOfList(list)) count += setOf(set)->glyphCount();
    return count;
  }
  int32_t getTextOffsetOfCluster(const uft::Value& list, uint32_t cluster, float dx, float,
                                 bool byPoint, int32_t mode) const override {
    uint32_t base = 0;
    for (const uft::Value& value : glyphSetsOfList(list)) {
      SpeedGlyphSet& set = *setOf(value);
      if (cluster >= base) {
        // The difference is unsigned and is capped so that a huge cluster number cannot turn
        // negative in the cast; charIndexOfGlyph then rejects it with -1.
        const int32_t ch = set.charIndexOfGlyph(int32_t(std::min<uint32_t>(cluster - base, 0x7fffffff)),
                                                dx, byPoint);
        if (ch >= 0) {
          const int32_t offset = set.textOffsetOfChar(ch, mode);
          if (offset >= 0) return offset;
        }
      }
      base += uint32_t(set.glyphCount());
      // The cluster belonged to this set but had no offset, so later sets cannot answer either.
      if (cluster < base) return -1;
    }
    return -1;
  }
  // Each set is asked in turn, and the first whose characters include the offset wins. The end of
  // a set also counts as a hit, which gives the same number as the first cluster of the next set.
  // dx and dy are written only on success.
  int32_t getClusterOfTextOffset(const uft::Value& list, uint32_t offset, float* dx,
                                 float* dy) const override {
    int32_t base = 0;
    for (const uft::Value& value : glyphSetsOfList(list)) {
      SpeedGlyphSet& set = *setOf(value);
      const int32_t glyph = set.glyphIndexOfChar(set.charOfTextOffset(offset));
      if (glyph >= 0) {
        *dx = *dy = 0;
        return base + glyph;
      }
      base += set.glyphCount();
    }
    return -1;
  }
};

class SetAccessor final : public GlyphSetAccessor {
 public:
  static const ListAccessor kListAccessor;

  int32_t getClusterOfTextOffset(const uft::Value& value, uint32_t offset, float* dx,
                                 float* dy) const override {
    SpeedGlyphSet& set = *setOf(value);
    const int32_t glyph = set.glyphIndexOfChar(set.charOfTextOffset(offset));
    if (glyph >= 0) *dx = *dy = 0;
    return glyph;
  }
  // Takes the glyph before the first one that starts right of x, or the last glyph if there is
  // none. With xs 0, 10, 20 and x = 14 that is glyph 1, with dx 4; a point left of the set gives
  // glyph 0 and a negative dx. An empty set returns 0 and leaves dx and dy unwritten.
  int32_t getClusterAtPoint(const uft::Value& value, float x, float y, float* dx,
                            float* dy) const override {
    const SpeedGlyphSet& set = *setOf(value);
    const int32_t n = set.glyphCount();
    if (n == 0) return 0;
    int32_t i = n - 1;
    for (int32_t j = 1; j < n; ++j) {
      if (x < set.xs[size_t(j)]) {
        i = j - 1;
        break;
      }
    }
    *dx = x - set.xs[size_t(i)];
    *dy = y - set.ys[size_t(i)];
    return set.firstGlyph + i;
  }
  void getFontMetrics(const uft::Value& value, float* ascent, float* descent,
                      float* lineGap) const override {
    setOf(value)->font.verticalMetrics(ascent, descent, lineGap);
  }
  const float* getBoundingBox(const uft::Value& value) const override { return setOf(value)->bounds; }
  float getEndX(const uft::Value& value) const override { return setOf(value)->bounds[2]; }
  float getTop(const uft::Value& value) const override {
    float ascent, descent, gap;
    getFontMetrics(value, &ascent, &descent, &gap);
    return ascent;
  }
  int32_t getStartTextOffset(const uft::Value& value) const override {
    SpeedGlyphSet& set = *setOf(value);
    return set.textOffsetOfChar(set.firstGlyph, 0);
  }
  int32_t getGlyphCount(const uft::Value& value) const override { return setOf(value)->glyphCount(); }
  int32_t getClusterCount(const uft::Value& value) const override { return setOf(value)->glyphCount(); }
  uint32_t getGlyphID(const uft::Value& value, int32_t i) const override {
    const SpeedGlyphSet& set = *setOf(value);
    return inside(set, i) ? set.glyphIds[size_t(i)] : 0;
  }
  float getGlyphX(const uft::Value& value, int32_t i) const override {
    const SpeedGlyphSet& set = *setOf(value);
    return inside(set, i) ? set.xs[size_t(i)] : 0;
  }
  float getClusterLeadingX(const uft::Value& value, int32_t i) const override {
    const SpeedGlyphSet& set = *setOf(value);
    return inside(set, i) ? set.xs[size_t(i)] : kLowest;
  }
  float getGlyphY(const uft::Value& value, int32_t i) const override {
    const SpeedGlyphSet& set = *setOf(value);
    return inside(set, i) ? set.ys[size_t(i)] : 0;
  }
  float getClusterTop(const uft::Value& value, int32_t i) const override {
    const SpeedGlyphSet& set = *setOf(value);
    return inside(set, i) ? set.ys[size_t(i)] + getTop(value) : kLowest;
  }
  float getClusterBottom(const uft::Value& value, int32_t i) const override {
    const SpeedGlyphSet& set = *setOf(value);
    if (!inside(set, i)) return kHighest;
    float ascent, descent, gap;
    getFontMetrics(value, &ascent, &descent, &gap);
    return set.ys[size_t(i)] + descent;
  }
  const float* getGlyphMatrix(const uft::Value& value) const override { return setOf(value)->matrix; }
  int32_t getOrientation(const uft::Value&) const override { return 0; }
  quorrin::RCPtr<quorrin::fonts::FontProgram> getRenderingFont(const uft::Value& value) const override {
    return setOf(value)->font.renderer();
  }

 private:
  static bool inside(const SpeedGlyphSet& set, int32_t i) { return i >= 0 && i < set.glyphCount(); }
};

const ListAccessor SetAccessor::kListAccessor;
const SetAccessor kSetAccessor;

// A null out is allowed and merely asks whether the interface is supported.
bool answer(const void* value, void* out) {
  if (out != nullptr) *static_cast<const void**>(out) = value;
  return true;
}

bool queryList(const uft::StructDescriptor*, void* payload, const uft::Value& iface, void* out) {
  if (!iface.isString()) return false;
  switch (iface.atomIndex()) {
    case uft::atoms::k_mtext__GlyphSetList__accessor:
      // The cast to the interface type comes before the pointer becomes void*, since the receiver
      // casts it back to that type and a void* carries no base class adjustment.
      return answer(static_cast<const GlyphSetListAccessor*>(&SetAccessor::kListAccessor), out);
    case uft::atoms::k_mtext__RenderingGlyphSetListInternal__struct:
      return answer(payload, out);
    default:
      return false;
  }
}

bool querySet(const uft::StructDescriptor*, void* payload, const uft::Value& iface, void* out) {
  if (!iface.isString()) return false;
  switch (iface.atomIndex()) {
    case uft::atoms::k_mtext__GlyphSet__accessor:
      return answer(static_cast<const GlyphSetAccessor*>(&kSetAccessor), out);
    case uft::atoms::k_mtext__RenderingGlyphSetInternal__struct:
      return answer(payload, out);
    default:
      return false;
  }
}

// Built on the first call and kept for the life of the process. Lists are made and looked up with
// this one address, so the descriptor must stay a single object.
const uft::StructDescriptor* listDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor d = uft::StructTypeOps<SpeedGlyphSetList>::make("RenderingGlyphSetListInternal");
    d.query = queryList;
    return d;
  }();
  return &kDescriptor;
}

const uft::StructDescriptor* setDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor d = uft::StructTypeOps<SpeedGlyphSet>::make("RenderingGlyphSetInternal");
    d.query = querySet;
    return d;
  }();
  return &kDescriptor;
}

}  // namespace

void SpeedGlyphSet::setFont(const FontHandle& handle) {
  font = handle;
  matrix[0] = matrix[3] = handle.size;
  matrix[1] = matrix[2] = matrix[4] = matrix[5] = 0;
}

// Relies on bounds[2] being the pen position after the last glyph. With xs 0, 5, 12 and bounds[2]
// = 20 the advances are 5, 7 and 8. The index must name an existing glyph.
float SpeedGlyphSet::advanceOf(int32_t i) const {
  const size_t next = size_t(i) + 1;
  return (next < xs.size() ? xs[next] : bounds[2]) - xs[size_t(i)];
}

// For a set starting at character 4, glyph 2 with an advance of 10 gives character 6, or 7 when
// nearest is set and x is 6. The end has no glyph to halve, so x is not looked at there.
int32_t SpeedGlyphSet::charIndexOfGlyph(int32_t g, float x, bool nearest) const {
  const int32_t n = glyphCount();
  if (g < 0 || g > n) return -1;
  if (g == n) return firstGlyph + n;
  return firstGlyph + g + (nearest && x > advanceOf(g) / 2 ? 1 : 0);
}

// A set of 3 glyphs from character 4 maps 4 to 6 onto 0 to 2, gives 3 for character 7 and -1 for
// 8.
int32_t SpeedGlyphSet::glyphIndexOfChar(int32_t character) const {
  if (character < firstGlyph) return -1;
  const int32_t k = character - firstGlyph;
  return k <= glyphCount() ? k : -1;
}

void SpeedGlyphSet::buildCharMap() {
  if (charMapBuilt) return;
  charMap = expandSourceMap(text, runSourceMap, &sourceStart);
  charMapBuilt = true;
}

// Offsets before the run's start are taken as its first position. Halving an entry gives c for
// both 2c + 1 and 2c, so a dropped position counts as the character that follows it.
int32_t SpeedGlyphSet::charOfTextOffset(uint32_t offset) {
  buildCharMap();
  const int64_t k = std::max<int64_t>(int64_t(offset) - sourceStart, 0);
  return k < int64_t(charMap.size()) ? charMap[size_t(k)] / 2 : -1;
}

// Take the map 1, 2, 2, 2, 3, 5, which is "ab" with three dropped positions between the letters,
// starting at offset 0. Character 1 is at offset 4 in mode 0 and at 1 in mode 1, which walks back
// over the dropped positions; character 0 in mode 2 walks forward to 3. The character count itself
// is valid and gives the end.
int32_t SpeedGlyphSet::textOffsetOfChar(int32_t character, int32_t mode) {
  buildCharMap();
  const size_t n = charMap.size();
  if (n == 0 || character < 0) return -1;
  const int32_t target = 2 * character + 1;
  if (target < charMap.front() || target > charMap.back()) return -1;
  // The last position whose entry is at most the target (entries never fall).
  size_t p = size_t(std::upper_bound(charMap.begin(), charMap.end(), target) - charMap.begin()) - 1;
  auto dropped = [&](size_t at) { return charMap[at] == target || charMap[at] % 2 == 0; };
  // Bit 1 wins when both bits are set. The plain case only steps back to the first byte of a
  // character that has several.
  if ((mode & 2) != 0) {
    while (p + 1 < n && dropped(p + 1)) ++p;
  } else if ((mode & 1) != 0) {
    while (p > 0 && dropped(p - 1)) --p;
  } else {
    while (p > 0 && charMap[p - 1] == target) --p;
  }
  return sourceStart + int32_t(p);
}

uft::Value makeGlyphSet() { return uft::makeStruct<SpeedGlyphSet>(setDescriptor()); }

SpeedGlyphSet* glyphSetOf(const uft::Value& set) { return setOf(set); }

// The glyph vectors are copied in full, so positions in the copy can be moved without touching the
// source.
uft::Value copyGlyphSet(const SpeedGlyphSet& source) {
  uft::Value copy = makeGlyphSet();
  SpeedGlyphSet& set = *setOf(copy);
  set = source;
  set.charMapBuilt = false;
  set.charMap.clear();
  return copy;
}

uft::Value makeGlyphSetList(const std::vector<uft::Value>& sets) {
  return uft::makeStruct<SpeedGlyphSetList>(listDescriptor(), SpeedGlyphSetList{sets});
}

// Returns a reference into the list's own record, so the list must outlive its use; the static
// empty vector gives other values something to refer to.
const std::vector<uft::Value>& glyphSetsOfList(const uft::Value& list) {
  static const std::vector<uft::Value> kNone;
  const auto* payload = uft::structPayload<SpeedGlyphSetList>(list, listDescriptor());
  return payload != nullptr ? payload->sets : kNone;
}

// With text "ab" and the map (0, 1, 3), byte 0 adds 1, the gap adds 2 three times, byte 1 adds 3,
// and the end adds 5. Elements that are no integers or are negative count as 0.
std::vector<int32_t> expandSourceMap(const uft::Value& text, const uft::Value& map,
                                     int32_t* firstOffset) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(uft::String::data(text));
  const size_t n = uft::String::length(text);
  const size_t elements = uft::Tuple::isTuple(map) ? uft::Tuple::length(map) : 0;
  auto element = [&](size_t k) {
    const uft::Value& v = uft::Tuple::at(map, k);
    return v.isInt() ? std::min(std::max(v.asInt(), 0), kLongestGap) : 0;
  };
  std::vector<int32_t> out;
  out.reserve(n + 1);
  // Element 0 is the start offset; then lengths taken and gaps skipped, the
  // last segment running to the end.
  *firstOffset = elements > 0 ? element(0) : 0;
  int64_t remaining = elements > 1 ? element(1) : int64_t(n);
  size_t k = elements > 1 ? 2 : elements;
  int32_t character = -1;  // of the byte at hand
  for (size_t i = 0; i < n; ++i) {
    const bool starts = i == 0 || (bytes[i] & 0xC0) != 0x80;
    if (starts) ++character;
    const int32_t next = starts ? character : character + 1;
    // A loop rather than a test, because a segment of length 0 leads straight to the next gap.
    // Once the map runs out, the rest of the text is one segment.
    while (remaining == 0) {
      if (k >= elements) {
        remaining = int64_t(n - i);
        break;
      }
      out.insert(out.end(), size_t(element(k)), 2 * next);
      remaining = k + 1 < elements ? element(k + 1) : int64_t(n - i);
      k += 2;
    }
    --remaining;
    out.push_back(2 * character + 1);
  }
  const int32_t characters = character + 1;
  // The loop adds a gap only when another byte follows it, so one after the last byte is added
  // here. For "ab" with (0, 2, 3) the result is 1, 3, 4, 4, 4, 5.
  if (k < elements) out.insert(out.end(), size_t(element(k)), 2 * characters);
  out.push_back(2 * characters + 1);
  return out;
}

}  // namespace mtext::min
