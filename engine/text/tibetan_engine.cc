// The Tibetan engine: multi-part vowel signs decomposed and the marks of
// each stack sorted into a fixed order before the generic shaping.
#include <iterator>

#include "text/script_engines.h"
#include "text/text_run.h"

namespace mtext::cts {
namespace {

constexpr int32_t kTibetanScript = 61;

constexpr Decomposition kDecompositions[] = {
    {0x0F73, {0x0F71, 0x0F72}},         {0x0F75, {0x0F71, 0x0F74}}, {0x0F76, {0x0FB2, 0x0F80}},
    {0x0F77, {0x0FB2, 0x0F71, 0x0F80}}, {0x0F78, {0x0FB3, 0x0F80}},
    {0x0F79, {0x0FB3, 0x0F71, 0x0F80}}, {0x0F81, {0x0F71, 0x0F80}},
};

// The position of a mark in its stack; 0 for every other character.
int32_t markOrder(int32_t c) {
  if (c == 0x0F39) return 1;
  if (c >= 0x0F90 && c <= 0x0FBC) return 2;
  if (c == 0x0F71) return 3;
  if (c == 0x0F74) return 4;
  if (c == 0x0F84) return 5;
  if (c == 0x0F72 || (c >= 0x0F7A && c <= 0x0F7E) || c == 0x0F80) return 6;
  if (c == 0x0F82 || c == 0x0F83) return 7;
  if (c == 0x0F86 || c == 0x0F87) return 8;
  if (c == 0x0F18 || c == 0x0F35 || c == 0x0F37 || c == 0x0F7F || c == 0x0FC6) return 9;
  return 0;
}

// A stable bubble sort of the items after the first of [s, c) by mark
// order: neighbours whose order strictly decreases are exchanged.
void sortStack(TextRun* run, int32_t s, int32_t c) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t k = s + 1; k + 1 < c; ++k) {
      if (markOrder(TextRun::itemCode(run, k)) > markOrder(TextRun::itemCode(run, k + 1))) {
        TextRun::moveItems(run, k + 1, k + 2, k);
        swapped = true;
      }
    }
  }
}

}  // namespace

int32_t tibetanGsubFeatures(const uint32_t settings[2], uint32_t* tags, FeatureRecord* records) {
  static const uint32_t kTags[] = {makeTag('a', 'b', 'v', 's'), makeTag('b', 'l', 'w', 's')};
  static const FeatureRecord kRecords[] = {{nullptr, 0}, {nullptr, 0}};
  copyFeatureList(settings, tags, records, kTags, kRecords, 2);
  return 2;
}

int32_t tibetanGposFeatures(const uint32_t settings[2], uint32_t* tags, FeatureRecord* records) {
  static const uint32_t kTags[] = {makeTag('a', 'b', 'v', 'm'), makeTag('b', 'l', 'w', 'm')};
  static const FeatureRecord kRecords[] = {{nullptr, 0}, {nullptr, 0}};
  copyFeatureList(settings, tags, records, kTags, kRecords, 2);
  return 2;
}

int32_t analyzeTibetan(TextRun* run, int32_t start, int32_t end) {
  for (int32_t i = start; i < end && TextRun::errorCode(run) == 0; ++i) {
    if (TextRun::itemKind(run, i) == 0) {
      end += decomposeItem(run, i, kDecompositions, int32_t(std::size(kDecompositions)));
    }
  }
  for (int32_t s = start; s < end && TextRun::errorCode(run) == 0;) {
    int32_t c = TextRun::clusterEnd(run, s, end);
    int32_t first = TextRun::itemCode(run, s);
    if (TextRun::itemKind(run, s) != 0) {
      s = c;
      continue;
    }
    if (isLineEndCharacter(first)) {
      TextRun::mergeItemRange(run, s, c, 0x20);
      end -= c - s - 1;
      c = s + 1;
    } else if (isHiddenCharacter(first)) {
      // The cluster keeps its start on the boundary before it.
      uint32_t startValue = TextRun::boundaryValue(run, s);
      TextRun::removeItem(run, s);
      if (s > 0) TextRun::setBoundaryValue(run, s, startValue);
      --end;
      --c;
    } else if (c - s >= 3) {
      sortStack(run, s, c);
    }
    s = c;
  }
  return prepareCharacters(run, start, end, 0, 0);
}

int32_t shapeTibetan(TextRun* run, int32_t start, int32_t end, int32_t resolution) {
  return shapeWithFeatures(run, start, end, resolution, scriptTag(kTibetanScript),
                           tibetanGsubFeatures, 2, tibetanGposFeatures, 2);
}

}  // namespace mtext::cts
