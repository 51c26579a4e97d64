// The position index of a run (the boundary values of its cluster and word
// starts, nested runs and merged lists included) and its trait mask.

#include <algorithm>

#include "text/text_run.h"
#include "text/text_run_internal.h"

namespace mtext::cts {
namespace {

bool qualifies(int32_t value, int32_t kind) {
  uint32_t v = static_cast<uint32_t>(value);
  return kind != 0 ? boundaryBit30(v) != 0 : boundaryBit29(v) != 0;
}

void orBit(uint32_t* word, int32_t base, int32_t value) {
  int32_t bit = std::min(base + value, 31);
  if (bit >= 0) *word |= 1u << bit;
}

struct TraitPlace {
  int32_t word;
  int32_t base;
};
constexpr TraitPlace kTraitPlaces[14] = {{0, 0},  {0, 0}, {0, 5},  {0, 7},  {0, 10}, {0, 13}, {0, 15},
                                         {0, 19}, {1, 0}, {1, 11}, {1, 13}, {1, 19}, {1, 21}, {1, 23}};
constexpr uint32_t kLigatureLevelBits[8] = {1, 2, 6, 14, 30, 0, 0, 0};

}  // namespace

bool TextRun::buildIndex() {
  if (m_indexCount != 0) return true;
  int32_t n = collectBoundaryTags(this, m_count, nullptr, 0);
  if (n <= 0) return false;
  if (!m_index.allocate(n)) {
    setError(this, kRunIndexFailed);
    return false;
  }
  collectBoundaryTags(this, m_count, reinterpret_cast<uint32_t*>(m_index.get()), 0);
  m_indexCount = n;
  return true;
}

// k with tag(index[k]) <= position < tag(index[k + 1]); -1 outside.
int32_t TextRun::indexInterval(int32_t position) const {
  int32_t n = m_indexCount;
  auto tagAt = [&](int32_t k) { return boundaryTag(static_cast<uint32_t>(m_index[k])); };
  if (n < 2 || position < tagAt(0) || position >= tagAt(n - 1)) return -1;
  int32_t lo = 0;
  int32_t hi = n - 1;
  while (hi - lo > 1) {
    int32_t mid = lo + (hi - lo) / 2;
    if (tagAt(mid) <= position) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

int32_t TextRun::nextMarkedPosition(TextRun* run, int32_t position, int32_t kind) {
  if (!run->buildIndex()) return -1;
  int32_t k = run->indexInterval(position);
  if (k < 0) return -1;
  for (int32_t j = k + 1; j < run->m_indexCount; ++j) {
    uint32_t value = static_cast<uint32_t>(run->m_index[j]);
    if (qualifies(static_cast<int32_t>(value), kind)) return boundaryTag(value);
  }
  return -1;
}

int32_t TextRun::previousMarkedPosition(TextRun* run, int32_t position, int32_t kind) {
  if (!run->buildIndex()) return -1;
  int32_t k = run->indexInterval(position);
  if (k < 0) return -1;
  for (int32_t j = k; j >= 0; --j) {
    uint32_t value = static_cast<uint32_t>(run->m_index[j]);
    if (qualifies(static_cast<int32_t>(value), kind)) return boundaryTag(value);
  }
  return -1;
}

namespace {

// A field collectTraits reads and the kTraitPlaces index of its bits.
struct FieldRead {
  BitField field;
  int32_t id;
};
// The item traits and boundary fields collectTraits reads: both the reads
// and the masks that tell an item from the one before come from these, so
// the two cannot drift apart.
constexpr FieldRead kItemTraitsRead[] = {{item_traits::kCaseTransform, 1},
                                         {item_traits::kTitling, 2},
                                         {item_traits::kFigureStyle, 3},
                                         {item_traits::kFigureSpacing, 4},
                                         {item_traits::kSlashedZero, 5}};
constexpr FieldRead kBoundaryJoinRead = {boundary_settings::kJoinState, 6};
// The ligature level sets the bits of kLigatureLevelBits from this base.
constexpr FieldRead kBoundaryLigatureRead = {boundary_settings::kLigatureLevel, 7};

template <size_t N>
constexpr uint32_t maskOf(const FieldRead (&reads)[N]) {
  uint32_t mask = 0;
  for (const FieldRead& r : reads) mask |= r.field.mask();
  return mask;
}

template <size_t N>
constexpr bool allInFirstWord(const FieldRead (&reads)[N]) {
  for (const FieldRead& r : reads) {
    if (kTraitPlaces[r.id].word != 0) return false;
  }
  return true;
}
static_assert(allInFirstWord(kItemTraitsRead) && kTraitPlaces[kBoundaryJoinRead.id].word == 0 &&
              kTraitPlaces[kBoundaryLigatureRead.id].word == 0);

}  // namespace

void TextRun::collectTraits(const TextRun* run, int32_t start, int32_t end, uint32_t out[2]) {
  out[0] = 0;
  out[1] = 0;
  // An item whose fields read below (and whose following boundary's) equal
  // the last item's adds no bit, and most do.
  constexpr uint32_t kTraitsRead = maskOf(kItemTraitsRead);
  constexpr uint32_t kBoundaryRead = kBoundaryJoinRead.field.mask() | kBoundaryLigatureRead.field.mask();
  uint32_t lastTraits = 0;
  uint32_t lastSettings = 0;
  uint32_t lastBoundary = 0;
  for (int32_t j = start; j < end; ++j) {
    const uint32_t traits = run->m_items[j].traits & kTraitsRead;
    const uint32_t settings = itemStyle(run, j).fields.settings;
    const bool hasBoundary = j + 1 < end;
    const uint32_t boundary = hasBoundary ? run->m_boundaries[j + 1].settings & kBoundaryRead : 0;
    // Every item before the last has a following boundary, so the last
    // item's bits are those of an earlier one with the same fields.
    if (j > start && traits == lastTraits && settings == lastSettings && (!hasBoundary || boundary == lastBoundary)) {
      continue;
    }
    lastTraits = traits;
    lastSettings = settings;
    lastBoundary = boundary;
    for (const FieldRead& r : kItemTraitsRead) orBit(&out[0], kTraitPlaces[r.id].base, r.field.get(traits));
    orBit(&out[1], kTraitPlaces[8].base, itemEastAsianVariant(run, j));
    orBit(&out[1], kTraitPlaces[9].base, itemKanaAlternates(run, j));
    orBit(&out[1], kTraitPlaces[10].base, itemEastAsianWidth(run, j));
    orBit(&out[1], kTraitPlaces[11].base, itemProportionalKana(run, j));
    orBit(&out[1], kTraitPlaces[12].base, itemProportionalAlternates(run, j));
    orBit(&out[1], kTraitPlaces[13].base, itemItalicForms(run, j));
    if (hasBoundary) {
      orBit(&out[0], kTraitPlaces[kBoundaryJoinRead.id].base, kBoundaryJoinRead.field.get(boundary));
      out[0] |= kLigatureLevelBits[kBoundaryLigatureRead.field.get(boundary)]
                << kTraitPlaces[kBoundaryLigatureRead.id].base;
    }
  }
}

int32_t traitBit(const uint32_t mask[2], int32_t id, int32_t value) {
  if (id < 0 || id > 13) return 0;
  int32_t bit = std::min(kTraitPlaces[id].base + value, 31);
  if (bit < 0) return 0;
  return static_cast<int32_t>((mask[kTraitPlaces[id].word] >> bit) & 1);
}

int32_t collectBoundaryTags(const TextRun* run, int32_t count, uint32_t* values, int32_t index) {
  for (int32_t i = 0; i <= count; ++i) {
    uint32_t v = TextRun::boundaryValue(run, i);
    if (boundaryBit29(v) != 0) {
      if (values != nullptr) values[index] = v;
      ++index;
    }
    if (i == count) break;
    int32_t kind = TextRun::itemKind(run, i);
    if (kind <= 3) {
      const StyleRecord* style = RunRecords::item(run, i).style;
      const int32_t* list = style != nullptr ? style->mergedList.get() : nullptr;
      int32_t n = list != nullptr ? list[0] : 0;
      for (int32_t k = 0; k < n; ++k) {
        if (values != nullptr) values[index] = static_cast<uint32_t>(list[2 + 2 * k]);
        ++index;
      }
    } else if (kind == 4) {
      const TextRun* nested = TextRun::nestedRun(run, i);
      if (nested == nullptr) continue;
      // A position shared by the parent's boundary and the nested run's first
      // (or last) boundary is written once; only a word that was written is
      // stepped back over.
      if (boundaryBit29(v) != 0 && boundaryBit29(TextRun::boundaryValue(nested, 0)) != 0) --index;
      index = collectBoundaryTags(nested, TextRun::itemCount(nested), values, index);
      if (boundaryBit29(TextRun::boundaryValue(nested, TextRun::itemCount(nested))) != 0 &&
          boundaryBit29(TextRun::boundaryValue(run, i + 1)) != 0) {
        --index;
      }
    }
  }
  return index;
}

}  // namespace mtext::cts
