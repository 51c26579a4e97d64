/*
 * Replaces automatic item levels with concrete values, in place. Both entry points resolve the
 * runs on the child list first, then the given range, through the same two helpers. A nested run
 * met as an item starts again through resolveOrientations, whichever entry point the walk came
 * from.
 */
#include "text/orientation.h"

#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

// Compared with an item's level; the 4 that resolveRange compares with an item's kind marks a
// nested run instead.
constexpr int32_t kAutomatic = 4;

// Walks [start, end) cluster by cluster; nested runs are resolved to 0.
void resolveRange(TextRun* run, int32_t start, int32_t end, bool nested, int32_t upright,
                  int32_t other) {
  for (int32_t i = start; i < end;) {
    int32_t kind = TextRun::itemKind(run, i);
    if (kind == 4) {
      TextRun* inner = TextRun::nestedRun(run, i);
      if (inner != nullptr) resolveOrientations(inner, 0, TextRun::itemCount(inner));
      ++i;
      continue;
    }
    if (kind != 0) {
      ++i;
      continue;
    }
    int32_t e = TextRun::clusterEnd(run, i, end);
    if (TextRun::itemLevel(run, i) == kAutomatic) {
      // Where both values are alike (horizontal text) no character is asked.
      int32_t value = 0;
      if (!nested) value = upright == other || isWide(TextRun::itemCode(run, i)) == 0 ? other : upright;
      // The first item decides for the cluster: later items take its value whatever level they
      // had.
      for (int32_t j = i; j < e; ++j) TextRun::setItemLevel(run, j, value);
    }
    i = e;
  }
}

// Goes depth first, so a child's own child list is resolved before its items.
void resolveChildList(TextRun* run, bool nested, int32_t upright, int32_t other) {
  for (ChildRunNode* node = TextRun::childRuns(run); node != nullptr; node = node->next) {
    if (node->run == nullptr) continue;
    resolveChildList(node->run, nested, upright, other);
    resolveRange(node->run, 0, TextRun::itemCount(node->run), nested, upright, other);
  }
}

}  // namespace

void markClusters(TextRun* run, int32_t start, int32_t end, int32_t upright, int32_t other) {
  resolveChildList(run, false, upright, other);
  resolveRange(run, start, end, false, upright, other);
}

void resolveOrientations(TextRun* run, int32_t start, int32_t end) {
  resolveChildList(run, true, 0, 0);
  resolveRange(run, start, end, true, 0, 0);
}

}  // namespace mtext::cts
