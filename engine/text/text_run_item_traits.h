#pragma once

#include <cstdint>

#include "text/bit_field.h"

#include "text/text_run_item_fields.h"

// The traits word of a run's items (orientation, case transform, figure
// settings, script, shaping class) and the trait mask of a range that the
// feature plan reads. Included through text/text_run.h.
namespace mtext::cts {

// Bits of Item::traits.
namespace item_traits {
constexpr BitField kOrientation{0, 2};
constexpr BitField kCaseTransform{2, 3};
constexpr BitField kTitling{5, 1};
constexpr BitField kFigureStyle{6, 2};
constexpr BitField kFigureSpacing{8, 2};
constexpr BitField kSlashedZero{10, 1};
constexpr BitField kCursiveRoot{11, 1};
constexpr BitField kScript{12, 7};
constexpr BitField kShapingClass{19, 8};
}  // namespace item_traits

class ItemTraits {
 public:
  static int32_t itemOrientation(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kOrientation);
  }
  static void setItemOrientation(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kOrientation, v);
  }
  static int32_t itemCaseTransform(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kCaseTransform);
  }
  static void setItemCaseTransform(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kCaseTransform, v);
  }
  static int32_t itemTitling(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kTitling);
  }
  static void setItemTitling(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kTitling, v);
  }
  static int32_t itemFigureStyle(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kFigureStyle);
  }
  static void setItemFigureStyle(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kFigureStyle, v);
  }
  static int32_t itemFigureSpacing(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kFigureSpacing);
  }
  static void setItemFigureSpacing(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kFigureSpacing, v);
  }
  static int32_t itemSlashedZero(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kSlashedZero);
  }
  static void setItemSlashedZero(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kSlashedZero, v);
  }
  static int32_t itemCursiveRoot(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kCursiveRoot);
  }
  static void setItemCursiveRoot(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kCursiveRoot, v);
  }
  static int32_t itemScript(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kScript);
  }
  static void setItemScript(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kScript, v);
  }
  static int32_t itemShapingClass(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kShapingClass);
  }
  static void setItemShapingClass(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kShapingClass, v);
  }
  // The trait mask of items [start, end): a bit for every value of a case,
  // figure, East Asian or ligature setting that the items (and the boundaries
  // between them) hold; traitBit reads it.
  static void collectTraits(const TextRun* r, int32_t start, int32_t end, uint32_t out[2]);

 private:
  static int32_t trait(const TextRun* r, int32_t i, BitField f) {
    return f.get(ItemFields::record(r, i).traits);
  }
  static void setTrait(TextRun* r, int32_t i, BitField f, int32_t v) {
    ItemFields::record(r, i).traits = f.put(ItemFields::record(r, i).traits, v);
  }
};

// Bit (base(id) + value) of the trait mask word of setting id.
int32_t traitBit(const uint32_t mask[2], int32_t id, int32_t value);

}  // namespace mtext::cts
