/*
 * Gives items their trim and break classes and then sets the break action at each boundary of a
 * range. classifyBreaks and classifyWithoutBreaks share the class steps and differ in the actions:
 * the first walks the text with breakOpportunityAfter, the second forbids breaks inside the range.
 * The class steps recurse into child runs and nested runs, which are handled whole, while the
 * action loops here cover only the given run. The class stored on an item is separate from the
 * line-break class that lineClassOfItem computes for the walk.
 */
#include "text/break_classification.h"

#include "text/line_breaker.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

// Both numbers follow the class order of break_opportunity.h and lie within 0 to 26, so the pair
// table decides breaks around objects instead of the direct break used for unknown classes.
constexpr int32_t kClassID = 12;
constexpr int32_t kClassInlineObject = 26;

void forEachChild(TextRun* run, LineBreaker* breaker,
                  void (*step)(TextRun*, LineBreaker*)) {
  for (ChildRunNode* node = TextRun::childRuns(run); node != nullptr; node = node->next) {
    if (node->run != nullptr) step(node->run, breaker);
  }
}

void breakClassesWholeRun(TextRun* run, LineBreaker* breaker) {
  assignBreakClasses(run, 0, TextRun::itemCount(run), breaker);
}

// The line-break class of item index: ID for a nested run, the inline
// object class for other objects, the breaker's override or the
// character's class for characters.
int32_t lineClassOfItem(const TextRun* run, int32_t index, const LineBreaker* breaker,
                        const CharacterLookup& lookup) {
  int32_t kind = TextRun::itemKind(run, index);
  if (kind == 4) return kClassID;
  if (kind != 0) return kClassInlineObject;
  int32_t code = TextRun::itemCode(run, index);
  // The override's result is used unchecked. The walk reads 32 to 35 as AL and breaks directly at
  // other values it does not know.
  if (breaker->classOverride != nullptr) return breaker->classOverride(breaker, code);
  return lookup.lineBreakClass(code);
}

// Sets the break action of boundary i unless the client set one.
void keepOrSetBreakAction(TextRun* run, int32_t i, int32_t action) {
  if (TextRun::breakAction(run, i) == 0) TextRun::setBoundaryBits3to4(run, i, action);
}

// Both steps visit the child list themselves before the range.
void classifyItems(TextRun* run, int32_t start, int32_t end, LineBreaker* breaker) {
  assignTrimClasses(run, start, end, 0, breaker);
  assignBreakClasses(run, start, end, breaker);
}

}  // namespace

void assignTrimClasses(TextRun* run, int32_t from, int32_t to, int32_t rotation,
                       LineBreaker* breaker) {
  // Children take the caller's rotation unchanged; a nested run below takes the rotation of the
  // item that holds it.
  for (ChildRunNode* node = TextRun::childRuns(run); node != nullptr; node = node->next) {
    if (node->run != nullptr) {
      assignTrimClasses(node->run, 0, TextRun::itemCount(node->run), rotation, breaker);
    }
  }
  for (int32_t i = from; i < to; ++i) {
    // Rotation adds up through nesting and wraps at four: 3 plus an item level of 2 gives 5 & 3 =
    // 1. The callback receives only whether the sum is odd.
    int32_t r = (rotation + TextRun::itemLevel(run, i)) & 3;
    int32_t kind = TextRun::itemKind(run, i);
    if (kind == 0) {
      int32_t trim = breaker->trimClass != nullptr
                         ? breaker->trimClass(breaker, TextRun::itemCode(run, i), r & 1)
                         : 3;
      TextRun::setItemOrientation(run, i, trim);
    } else if (kind == 4) {
      TextRun* nested = TextRun::nestedRun(run, i);
      if (nested != nullptr) assignTrimClasses(nested, 0, TextRun::itemCount(nested), r, breaker);
    }
  }
}

void assignBreakClasses(TextRun* run, int32_t from, int32_t to, LineBreaker* breaker) {
  forEachChild(run, breaker, breakClassesWholeRun);
  for (int32_t i = from; i < to;) {
    int32_t kind = TextRun::itemKind(run, i);
    if (kind == 0) {
      // Neighbouring characters go to the breaker in one call, so it sees each stretch as a whole;
      // any other item ends the stretch.
      int32_t j = i + 1;
      while (j < to && TextRun::itemKind(run, j) == 0) ++j;
      breaker->classifyRange(breaker, run, i, j);
      i = j;
      continue;
    }
    if (kind == 4) {
      TextRun* nested = TextRun::nestedRun(run, i);
      if (nested != nullptr) assignBreakClasses(nested, 0, TextRun::itemCount(nested), breaker);
      TextRun::setItemBreakClass(run, i, 4);
    } else {
      TextRun::setItemBreakClass(run, i, (kind == 5 || kind == 6) ? 3 : 0);
    }
    ++i;
  }
}

int32_t breakClassSource(const BreakClassSource* source, int32_t index) {
  // Valid only when source is the base member of a BreakClassRunSource, which must stay its first
  // member for this cast.
  const auto* s = reinterpret_cast<const BreakClassRunSource*>(source);
  return lineClassOfItem(s->run, index, s->breaker, CharacterLookup());
}

void classifyBreaks(TextRun* run, int32_t start, int32_t end, LineBreaker* breaker) {
  // Without the range check, an empty range would still have the action at end overwritten.
  if (TextRun::errorCode(run) != 0 || start >= end) return;
  classifyItems(run, start, end, breaker);
  const CharacterLookup lookup;
  auto classAt = [run, breaker, &lookup](int32_t index) {
    return lineClassOfItem(run, index, breaker, lookup);
  };
  // Boundaries between opportunities get no break, in the same walk.
  keepOrSetBreakAction(run, start, 1);
  // The walk sets only boundaries after p, which is why start was set beforehand. For [0, 5) with
  // one opportunity at 3, boundaries 0, 1, 2 and 4 get 1, boundary 3 gets 2 and boundary 5 gets 3.
  // The loop ends because next is always greater than p and at most end.
  for (int32_t p = start; p < end;) {
    int32_t kind = 0;
    const int32_t next = breakOpportunityAfter(p, end, classAt, &kind);
    for (int32_t i = p + 1; i < next; ++i) keepOrSetBreakAction(run, i, 1);
    keepOrSetBreakAction(run, next, kind == kBreakOpportunity ? 2 : 3);
    p = next;
  }
  // Written without the check for an earlier action, so the range ends in a mandatory break even
  // if the client chose otherwise.
  TextRun::setBoundaryBits3to4(run, end, 3);
}

void classifyWithoutBreaks(TextRun* run, int32_t start, int32_t end, LineBreaker* breaker) {
  if (TextRun::errorCode(run) != 0 || start >= end) return;
  classifyItems(run, start, end, breaker);
  // Unlike classifyBreaks, this replaces actions the client set.
  for (int32_t i = start; i < end; ++i) TextRun::setBoundaryBits3to4(run, i, 1);
  TextRun::setBoundaryBits3to4(run, end, 3);
}

}  // namespace mtext::cts
