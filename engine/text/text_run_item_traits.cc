// The trait mask of a range of items: which values of the case, figure,
// East Asian and ligature settings its items hold.

#include "text/text_run_item_traits.h"

#include <algorithm>

#include "text/text_run.h"

namespace mtext::cts {
namespace {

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

void ItemTraits::collectTraits(const TextRun* run, int32_t start, int32_t end, uint32_t out[2]) {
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
    const uint32_t traits = ItemFields::record(run, j).traits & kTraitsRead;
    const uint32_t settings = TextRun::itemStyle(run, j).fields.settings;
    const bool hasBoundary = j + 1 < end;
    const uint32_t boundary = hasBoundary ? TextRun::boundarySettings(run, j + 1) & kBoundaryRead : 0;
    // Every item before the last has a following boundary, so the last
    // item's bits are those of an earlier one with the same fields.
    if (j > start && traits == lastTraits && settings == lastSettings && (!hasBoundary || boundary == lastBoundary)) {
      continue;
    }
    lastTraits = traits;
    lastSettings = settings;
    lastBoundary = boundary;
    for (const FieldRead& r : kItemTraitsRead) orBit(&out[0], kTraitPlaces[r.id].base, r.field.get(traits));
    orBit(&out[1], kTraitPlaces[8].base, TextRun::itemEastAsianVariant(run, j));
    orBit(&out[1], kTraitPlaces[9].base, TextRun::itemKanaAlternates(run, j));
    orBit(&out[1], kTraitPlaces[10].base, TextRun::itemEastAsianWidth(run, j));
    orBit(&out[1], kTraitPlaces[11].base, TextRun::itemProportionalKana(run, j));
    orBit(&out[1], kTraitPlaces[12].base, TextRun::itemProportionalAlternates(run, j));
    orBit(&out[1], kTraitPlaces[13].base, TextRun::itemItalicForms(run, j));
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

}  // namespace mtext::cts
