/*
 * Rewrites the characters of a run in two independent passes, one for letter case and one for
 * symbol fonts. applyCaseTransform can lengthen the run, so callers must continue with the end it
 * returns; it leaves nested and child runs alone. mapSymbolCharacters replaces codes one for one
 * and does enter those runs, through the mutual recursion of mapWholeRun and mapItems.
 */
#include "text/case_and_symbol_passes.h"

#include "fontscaler/font.h"
#include "text/case_mapping.h"
#include "text/locale_record.h"
#include "text/text_run.h"

namespace mtext::cts {
namespace {

constexpr int32_t kNestedRunKind = 4;

int32_t casingOptions(const TextRun* run, int32_t i) {
  const auto* locale = static_cast<const LocaleRecord*>(TextRun::itemObject(run, i));
  bool turkic = locale != nullptr && localeUsesTurkicCasing(locale) != 0;
  return kCaseKeepIota | (turkic ? kCaseTurkic : 0);
}

// The codes of character c under the mode and the case form they take.
int32_t transformed(int32_t c, int32_t options, int32_t mode, int32_t* codes, int32_t* form) {
  *form = kCaseFormNone;
  switch (mode) {
    // Sets the capitals form even for characters the mapping leaves alone, such as digits.
    case kTransformUpper:
      *form = kCaseFormCapitals;
      return toUpperFull(c, options, codes);
    case kTransformLower:
      return toLowerFull(c, options, codes);
    case kTransformSmallCapitals: {
      int32_t n = toUpperFull(c, options, codes);
      // Only characters that the mapping changes ask for small capitals: "a" becomes "A" with the
      // form set, while an original "A" keeps form 0 and its full size.
      if (n > 1 || codes[0] != c) *form = kCaseFormSmallCapitals;
      return n;
    }
    default:
      codes[0] = c;
      return 1;
  }
}

void mapItems(TextRun* run, int32_t start, int32_t end);

// A child or nested run whole: its own child runs first, then its items.
void mapWholeRun(TextRun* run) {
  for (ChildRunNode* node = TextRun::childRuns(run); node != nullptr; node = node->next) {
    if (node->run != nullptr) mapWholeRun(node->run);
  }
  mapItems(run, 0, TextRun::itemCount(run));
}

void mapItems(TextRun* run, int32_t start, int32_t end) {
  int32_t status = 0;  // local to the pass, never recorded
  for (int32_t i = start; i < end; ++i) {
    int32_t kind = TextRun::itemKind(run, i);
    if (kind == kNestedRunKind) {
      if (TextRun* nested = TextRun::nestedRun(run, i)) mapWholeRun(nested);
      continue;
    }
    if (kind != 0) continue;
    const Font* font = static_cast<const Font*>(TextRun::itemFont(run, i));
    if (font == nullptr || font->isSymbolFont() == 0) continue;
    uint32_t code = uint32_t(TextRun::itemCode(run, i));
    TextRun::setItemCode(run, i, int32_t(font->symbolCharacter(&status, code)));
  }
}

}  // namespace

int32_t applyCaseTransform(TextRun* run, int32_t start, int32_t end, int32_t mode) {
  // Leaves existing case forms as they are, whereas an unknown mode resets them to 0.
  if (mode == kTransformNone) return end;
  for (int32_t i = start; i < end && TextRun::errorCode(run) == 0;) {
    if (TextRun::itemKind(run, i) != 0) {
      ++i;
      continue;
    }
    // Full case mappings yield at most three codes for a character.
    int32_t codes[3];
    int32_t form = kCaseFormNone;
    int32_t n = transformed(TextRun::itemCode(run, i), casingOptions(run, i), mode, codes, &form);
    TextRun::replaceItemWithCodes(run, i, codes, n);
    // Checked before end and i move, so a failed replacement is not counted in the returned end.
    if (TextRun::errorCode(run) != 0) break;
    for (int32_t k = i; k < i + n; ++k) TextRun::setItemCaseTransform(run, k, form);
    // Keeps the rest of the range in reach and steps over the new items, so they are not mapped
    // again. With "aßb" in [0, 3) and upper case, ß at 1 becomes two items: end goes to 4 and i to
    // 3, where "b" now stands.
    end += n - 1;
    i += n;
  }
  return end;
}

void mapSymbolCharacters(TextRun* run, int32_t start, int32_t end) {
  for (ChildRunNode* node = TextRun::childRuns(run); node != nullptr; node = node->next) {
    if (node->run != nullptr) mapWholeRun(node->run);
  }
  // start and end limit only this run's own items.
  mapItems(run, start, end);
}

}  // namespace mtext::cts
