#include "text/break_classification.h"

#include "text/line_breaker.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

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

// Both steps visit the child list themselves before the range.
void classifyItems(TextRun* run, int32_t start, int32_t end, LineBreaker* breaker) {
  assignTrimClasses(run, start, end, 0, breaker);
  assignBreakClasses(run, start, end, breaker);
}

}  // namespace

void assignTrimClasses(TextRun* run, int32_t from, int32_t to, int32_t rotation,
                       LineBreaker* breaker) {
  for (ChildRunNode* node = TextRun::childRuns(run); node != nullptr; node = node->next) {
    if (node->run != nullptr) {
      assignTrimClasses(node->run, 0, TextRun::itemCount(node->run), rotation, breaker);
    }
  }
  for (int32_t i = from; i < to; ++i) {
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
  const auto* s = reinterpret_cast<const BreakClassRunSource*>(source);
  int32_t kind = TextRun::itemKind(s->run, index);
  if (kind == 4) return kClassID;
  if (kind != 0) return kClassInlineObject;
  int32_t code = TextRun::itemCode(s->run, index);
  if (s->breaker->classOverride != nullptr) return s->breaker->classOverride(s->breaker, code);
  return defaultLineBreakClass(code);
}

void classifyBreaks(TextRun* run, int32_t start, int32_t end, LineBreaker* breaker) {
  if (TextRun::errorCode(run) != 0 || start >= end) return;
  classifyItems(run, start, end, breaker);
  BreakClassRunSource source{{breakClassSource}, run, breaker};
  for (int32_t p = start; p < end;) {
    int32_t kind = 0;
    p = nextBreakOpportunity(p, end, &source.base, &kind);
    if (TextRun::breakAction(run, p) == 0) {
      TextRun::setBoundaryBits3to4(run, p, kind == kBreakOpportunity ? 2 : 3);
    }
  }
  for (int32_t i = start; i <= end; ++i) {
    if (TextRun::breakAction(run, i) == 0) TextRun::setBoundaryBits3to4(run, i, 1);
  }
  TextRun::setBoundaryBits3to4(run, end, 3);
}

void classifyWithoutBreaks(TextRun* run, int32_t start, int32_t end, LineBreaker* breaker) {
  if (TextRun::errorCode(run) != 0 || start >= end) return;
  classifyItems(run, start, end, breaker);
  for (int32_t i = start; i < end; ++i) TextRun::setBoundaryBits3to4(run, i, 1);
  TextRun::setBoundaryBits3to4(run, end, 3);
}

}  // namespace mtext::cts
