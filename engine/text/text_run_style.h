#pragma once

#include <cstdint>
#include <memory>

#include "text/bit_field.h"
#include "text/client_array.h"

// The style values of run items: baselines and shifts, letter spacing,
// ligature components, East Asian settings and the glyph position values.
// Most items share one read-only default record; an item gets a private
// record of its own when one of the values changes (copy on write).
namespace mtext::cts {

class TextRun;

// Destroys a run owned by a style record.
struct RunDestroyer {
  void operator()(TextRun* run) const;
};
using OwnedRun = std::unique_ptr<TextRun, RunDestroyer>;

// The plain values of a style record. Position values hold integer font
// units during OpenType positioning and floats afterwards, over the same
// storage.
struct StyleFields {
  float shift;
  uint16_t baselineCodes;  // low byte: baseline the item sits on; high byte: alignment baseline
  int32_t replacementCount;
  float letterSpacingBefore;
  float letterSpacingAfter;
  float baselineShift;
  uint16_t ligatureComponent;
  uint16_t componentCount;
  uint32_t xOffset;
  uint32_t yOffset;
  uint32_t acrossAdvance;
  uint32_t extentLeft;
  float spaceBefore;
  uint16_t settings;
};

// A private style record, in the run's client memory; it owns the items a
// replacement saved and the merged-character list.
struct StyleRecord {
  StyleFields fields;
  OwnedRun savedRun;
  // {N, N pairs {flag, boundary value}, trailing flag}; empty when none.
  ClientArray<int32_t> mergedList;
  // Entries the block of mergedList holds, at least 2 N + 2; 0 when none.
  int64_t mergedRoom = 0;
};

// Bits of StyleFields::settings.
namespace style_settings {
constexpr BitField kEastAsianVariant{0, 4};
constexpr BitField kKanaAlternates{4, 1};
constexpr BitField kEastAsianWidth{5, 3};
constexpr BitField kProportionalKana{8, 1};
constexpr BitField kProportionalAlternates{9, 1};
constexpr BitField kItalicForms{10, 1};
}  // namespace style_settings

// Operations on the style values of item i of a run (none checks i). Setters
// give the item a private record first when the value changes and store
// kRunStyleFailed in the run, changing nothing more, when that record cannot
// be allocated. The readers are defined inline in text/text_run.h.
class ItemStyle {
 public:
  struct StyleValues {
    float shift;
    uint16_t codes;
  };
  static StyleValues itemStyleValues(const TextRun* r, int32_t i);
  static void setItemStyleValues(TextRun* r, int32_t i, float shift, uint16_t codes);
  static float itemLetterSpacingBefore(const TextRun* r, int32_t i);
  // The letter-spacing setters mark the run as letter-spaced for a non-zero
  // value and return 1 when the value is 0.
  static float itemLetterSpacingAfter(const TextRun* r, int32_t i);
  static int32_t setItemLetterSpacingAfter(TextRun* r, int32_t i, float v);
  static float itemBaselineShift(const TextRun* r, int32_t i);
  static void setItemBaselineShift(TextRun* r, int32_t i, float v);
  static int32_t itemMergedCount(const TextRun* r, int32_t i);
  // The merged-character list, or null when the item has none.
  static const int32_t* itemMergedList(const TextRun* r, int32_t i);
  static int32_t itemLigatureComponent(const TextRun* r, int32_t i);
  static void setItemLigatureComponent(TextRun* r, int32_t i, int32_t v);
  static int32_t itemComponentCount(const TextRun* r, int32_t i);
  static void setItemComponentCount(TextRun* r, int32_t i, int32_t v);
  static float itemSpaceBefore(const TextRun* r, int32_t i);
  static void setItemSpaceBefore(TextRun* r, int32_t i, float v);

  static int32_t itemEastAsianVariant(const TextRun* r, int32_t i) {
    return setting(r, i, style_settings::kEastAsianVariant);
  }
  static int32_t itemKanaAlternates(const TextRun* r, int32_t i) {
    return setting(r, i, style_settings::kKanaAlternates);
  }
  static int32_t itemEastAsianWidth(const TextRun* r, int32_t i) {
    return setting(r, i, style_settings::kEastAsianWidth);
  }
  static void setItemEastAsianWidth(TextRun* r, int32_t i, int32_t v) {
    setSetting(r, i, style_settings::kEastAsianWidth, v);
  }
  static int32_t itemProportionalKana(const TextRun* r, int32_t i) {
    return setting(r, i, style_settings::kProportionalKana);
  }
  static int32_t itemProportionalAlternates(const TextRun* r, int32_t i) {
    return setting(r, i, style_settings::kProportionalAlternates);
  }
  static int32_t itemItalicForms(const TextRun* r, int32_t i) {
    return setting(r, i, style_settings::kItalicForms);
  }
  static void setItemItalicForms(TextRun* r, int32_t i, int32_t v) {
    setSetting(r, i, style_settings::kItalicForms, v);
  }

  // Position values, as integer font units or float layout units.
  static int32_t itemXOffsetUnits(const TextRun* r, int32_t i);
  static float itemXOffset(const TextRun* r, int32_t i);
  static int32_t itemYOffsetUnits(const TextRun* r, int32_t i);
  static float itemYOffset(const TextRun* r, int32_t i);
  static int32_t itemAcrossAdvanceUnits(const TextRun* r, int32_t i);
  static float itemAcrossAdvance(const TextRun* r, int32_t i);
  static void setItemAdjustUnits(TextRun* r, int32_t i, int32_t x, int32_t y, int32_t advance,
                                 int32_t across);
  static void setItemAdjust(TextRun* r, int32_t i, float x, float y, float advance,
                            float across);
  static void addItemOffsets(TextRun* r, int32_t i, int32_t dx, int32_t dy, int32_t dAdvance,
                             int32_t dAcross);
  // Attaches an item to an earlier one through two anchor points (font
  // units; anchorItem < attachedItem): a mark onto its base, ligature or
  // preceding mark (cursive 0), or the next glyph of a cursive chain onto the
  // current one's exit (cursive 1; rightToLeft is the lookup's flag). The
  // boundaries after anchorItem up to attachedItem are marked attached.
  static void attachItems(TextRun* r, int32_t anchorItem, int32_t ax, int32_t ay,
                          int32_t attachedItem, int32_t bx, int32_t by, int32_t cursive,
                          int32_t rightToLeft);
  static void itemExtraUnits(const TextRun* r, int32_t i, int32_t* left, int32_t* right);
  static void itemExtra(const TextRun* r, int32_t i, float* left, float* right);
  static void setItemExtraUnits(TextRun* r, int32_t i, int32_t left, int32_t right);
  static void setItemExtra(TextRun* r, int32_t i, float left, float right);

  // The item's private style record, made from the defaults when it still has
  // the shared one; null after kRunStyleFailed.
  static StyleRecord* privateStyle(TextRun* r, int32_t i);
  static const StyleRecord* sharedDefaultStyle();
  static bool hasPrivateStyle(const TextRun* r, int32_t i);
  // A new private record with the values of `source` but no saved items or
  // merged list; null after kRunStyleFailed.
  static StyleRecord* copyStyle(TextRun* r, const StyleRecord* source);
  // Releases the item's private record (with what it owns); the item reads
  // the shared default again.
  static void releaseStyle(TextRun* r, int32_t i);
  // The shared default record, as an item holds it.
  static StyleRecord* defaultStyleSlot() { return const_cast<StyleRecord*>(sharedDefaultStyle()); }

 private:
  static int32_t setting(const TextRun* r, int32_t i, BitField field);
  static void setSetting(TextRun* r, int32_t i, BitField field, int32_t v);
};

}  // namespace mtext::cts
