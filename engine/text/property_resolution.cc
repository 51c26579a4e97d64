#include "text/property_resolution.h"

#include "text/bidi_levels.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

constexpr int32_t kNoScript = 126;
constexpr int32_t kOtherNoScript = 125;
constexpr int32_t kUnresolvedScript = 127;
constexpr int32_t kLatin = 35;

// Grapheme classes of the cluster step.
enum Grapheme : int32_t {
  kOther = 0, kCR, kLF, kControl, kExtend, kHangulL, kHangulV, kHangulT, kHangulLV,
  kHangulLVT, kPrepend, kSpacingMark, kSpacingVirama, kVirama, kConsonant
};

// Word segmenter: 18 states by 13 word-break classes. E ends the segment at
// the current position, M at the marked one; kMark records the position.
constexpr uint8_t E = 18;
constexpr uint8_t M = 19;
constexpr uint8_t kMark = 128;
const uint8_t kWordStates[18][13] = {
    {0, 0, 2, 3, E, E, 6, E, E, E, 0, E, E},
    {E, 1, E, E, E, E, E, E, E, E, 1, E, E},
    {0, 2, 2, E, E, E, E, E, E, E, 2, E, E},
    {0, 3, E, 3, 14 | kMark, E, 6, E, E, E, 3, 15 | kMark, E},
    {E, 4, E, E, E, E, E, E, E, E, 4, E, E},
    {E, 5, E, E, E, E, E, E, E, E, 5, E, E},
    {0, 6, E, 3, E, 16 | kMark, 6, E, E, E, 6, 17 | kMark, E},
    {E, 7, E, E, E, E, E, E, E, E, 7, E, E},
    {E, E, E, E, E, E, E, E, E, 9, E, E, E},
    {E, E, E, E, E, E, E, E, E, E, E, E, E},
    {E, 1, E, E, E, E, E, E, E, E, 10, E, E},
    {E, 11, E, E, E, E, E, E, E, E, 11, E, E},
    {E, E, E, E, E, E, E, E, E, E, E, E, E},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
    {M, 14, M, 3, M, M, M, M, M, M, 14, M, M},
    {M, 15, M, 3, M, M, M, M, M, M, 15, M, M},
    {M, 16, M, M, M, M, 6, M, M, M, 16, M, M},
    {M, 17, M, M, M, M, 6, M, M, M, 17, M, M},
};

bool isCharacter(const TextRun* run, int32_t i) { return TextRun::itemKind(run, i) == 0; }

TextRun* nestedOf(const TextRun* run, int32_t i) {
  return TextRun::itemKind(run, i) == 4 ? TextRun::nestedRun(run, i) : nullptr;
}

void setClusterStart(TextRun* run, int32_t i, bool start) {
  uint32_t v = TextRun::boundaryValue(run, i);
  if (start) {
    v = setBoundaryBit29(v, 1);
  } else {
    v = clearBoundaryCharacterStart(setBoundaryBit29(v, 0));
  }
  TextRun::setBoundaryValue(run, i, v);
}

bool isHangulPair(int32_t prev, int32_t w) {
  if (prev == kHangulL) {
    return w == kHangulL || w == kHangulV || w == kHangulLV || w == kHangulLVT;
  }
  if (prev == kHangulV || prev == kHangulLV) return w == kHangulV || w == kHangulT;
  if (prev == kHangulT || prev == kHangulLVT) return w == kHangulT;
  return false;
}

// Whether a cluster breaks before the character `code` of class w; may
// change w (a mark after a virama keeps counting as the virama) and the
// remembered script. Only viramas and what follows them read the script.
bool graphemeBreaks(int32_t prev, int32_t* w, int32_t code, int32_t* viramaScript) {
  if (*w == kOther) return prev != kPrepend;
  if (prev < 0) return true;
  if (prev == kCR && *w == kLF) return false;
  if (prev == kCR || prev == kLF || prev == kControl || *w == kCR || *w == kLF ||
      *w == kControl) {
    return true;
  }
  if (isHangulPair(prev, *w)) return false;
  if (*w == kExtend || *w == kSpacingMark || *w == kSpacingVirama || *w == kVirama) {
    if (*w == kSpacingVirama || *w == kVirama) {
      *viramaScript = scriptCode(code);
    } else if (prev == kSpacingVirama || prev == kVirama) {
      *w = prev;
    }
    return false;
  }
  if (prev == kPrepend) return false;
  if ((prev == kSpacingVirama || prev == kVirama) && *w == kConsonant) {
    return scriptCode(code) != *viramaScript;
  }
  return true;
}

// The word-break class of item index of run: the character's class for
// kind 0, ALetter (3) for an object that stays inside a word (kind 6),
// Other (7) else.
int32_t wordClassOfItem(const TextRun* run, int32_t index, const CharacterLookup& lookup) {
  int32_t kind = TextRun::itemKind(run, index);
  if (kind == 0) return lookup.wordBreakClass(TextRun::itemCode(run, index));
  return kind == 6 ? 3 : 7;
}

// The word segmenter from position, the class of each index read by
// classAt: inlined where the walk knows its source.
template <typename ClassAt>
int32_t wordBoundaryAfter(int32_t position, int32_t end, ClassAt classAt) {
  int32_t state = 13;
  int32_t mark = position;
  for (int32_t a = position; a < end; ++a) {
    int32_t c = classAt(a);
    if (c < 0 || c > 12) c = 7;
    int32_t t = kWordStates[state][c];
    if (t == M) return mark;
    if (t == E) return a;
    if ((t & kMark) != 0) {
      mark = a;
      t -= kMark;
    }
    state = t;
  }
  return state <= 13 ? end : mark;
}

// The script of the cluster [i, c): that of its first character with a
// script of its own, else unresolved.
int32_t clusterScript(const TextRun* run, int32_t i, int32_t c, const CharacterLookup& lookup) {
  for (int32_t j = i; j < c; ++j) {
    if (!isCharacter(run, j)) continue;
    int32_t sc = lookup.script(TextRun::itemCode(run, j));
    if (sc != kNoScript && sc != kOtherNoScript) return sc;
  }
  return kUnresolvedScript;
}

void setScripts(TextRun* run, int32_t from, int32_t to, int32_t script) {
  for (int32_t j = from; j < to; ++j) TextRun::setItemScript(run, j, script);
}

void setCharacterScripts(TextRun* run, int32_t from, int32_t to, int32_t script) {
  for (int32_t j = from; j < to; ++j) {
    if (isCharacter(run, j)) TextRun::setItemScript(run, j, script);
  }
}

// The join states of the boundaries before the items, from their scripts:
// an automatic state (2) becomes 1 (kerning and the joined features act
// across it) between two characters outside Han and Kana, else 0. The walk
// goes on from where it stopped; a walk behind the script step leaves the
// nested runs to that step.
struct JoinWalk {
  int32_t next;  // the first item not walked yet
  bool visitsNested;
  int32_t prevFlag = 0;

  void walkTo(TextRun* run, int32_t to) {
    for (; next < to; ++next) {
      int32_t flag = 0;
      if (isCharacter(run, next)) {
        int32_t sc = TextRun::itemScript(run, next);
        flag = (sc == 24 || sc == 27 || sc == 28 || sc == 30) ? 0 : 1;
      } else if (TextRun* nested = visitsNested ? nestedOf(run, next) : nullptr) {
        resolveJoinStates(nested, 0, TextRun::itemCount(nested));
      }
      if (TextRun::boundaryBits6to7(run, next) == 2) {
        TextRun::setBoundaryBits6to7(run, next, prevFlag & flag);
      }
      prevFlag = flag;
    }
  }
};

// The script step; with kJoins the join states follow the scripts in the
// same walk, while the items are still in cache (the join state of a
// boundary needs the final scripts on both sides: those of the leading
// clusters without a script are known at the first cluster with one).
template <bool kJoins>
void resolveScriptWalk(TextRun* run, int32_t start, int32_t end) {
  const CharacterLookup lookup;
  JoinWalk joins{start, false};
  int32_t prev = kUnresolvedScript;
  for (int32_t i = start; i < end;) {
    if (!isCharacter(run, i)) {
      if (TextRun* nested = nestedOf(run, i)) resolveScriptWalk<kJoins>(nested, 0, TextRun::itemCount(nested));
      ++i;
      continue;
    }
    int32_t c = TextRun::clusterEnd(run, i, end);
    int32_t found = clusterScript(run, i, c, lookup);
    if (found == kUnresolvedScript) found = prev;
    if (found != kUnresolvedScript) {
      // The clusters before the first with a script take its script.
      if (prev == kUnresolvedScript) setCharacterScripts(run, start, i, found);
      setScripts(run, i, c, found);
      prev = found;
      if (kJoins) joins.walkTo(run, c);
    }
    i = c;
  }
  // A range without a script character is Latin.
  if (prev == kUnresolvedScript) setCharacterScripts(run, start, end, kLatin);
  if (kJoins) joins.walkTo(run, end);
}

void resolveRangeSteps(TextRun* run, int32_t start, int32_t end) {
  markGraphemeClusters(run, start, end);
  markWordBoundaries(run, start, end);
  resolveScriptWalk<true>(run, start, end);
}

void resolveChildList(TextRun* run) {
  for (ChildRunNode* node = TextRun::childRuns(run); node != nullptr; node = node->next) {
    if (node->run != nullptr) resolveChildRunProperties(node->run, TextRun::itemCount(node->run));
  }
}

}  // namespace

void markGraphemeClusters(TextRun* run, int32_t start, int32_t end) {
  const CharacterLookup lookup;
  int32_t prev = -1;
  int32_t viramaScript = -1;
  for (int32_t i = start; i < end; ++i) {
    if (!isCharacter(run, i)) {
      if (TextRun* nested = nestedOf(run, i)) markGraphemeClusters(nested, 0, TextRun::itemCount(nested));
      setClusterStart(run, i, true);
      prev = kControl;
      continue;
    }
    int32_t code = TextRun::itemCode(run, i);
    int32_t w = lookup.graphemeClass(code);
    setClusterStart(run, i, graphemeBreaks(prev, &w, code, &viramaScript));
    prev = w;
  }
  TextRun::setBoundaryValue(run, end, setBoundaryBit29(TextRun::boundaryValue(run, end), 1));
}

int32_t wordBreakClassSource(const WordClassSource* source, int32_t index) {
  return wordClassOfItem(source->run, index, CharacterLookup());
}

int32_t nextWordBoundary(int32_t position, int32_t end, const WordClassSource* source) {
  return wordBoundaryAfter(position, end,
                           [source](int32_t index) { return source->classAt(source, index); });
}

void markWordBoundaries(TextRun* run, int32_t start, int32_t end) {
  const CharacterLookup lookup;
  auto classAt = [run, &lookup](int32_t index) { return wordClassOfItem(run, index, lookup); };
  for (int32_t i = start; i < end;) {
    TextRun::setBoundaryValue(run, i, setBoundaryBit30(TextRun::boundaryValue(run, i), 1));
    if (TextRun* nested = nestedOf(run, i)) {
      markWordBoundaries(nested, 0, TextRun::itemCount(nested));
      ++i;
      continue;
    }
    if (TextRun::itemKind(run, i) == 4) {  // a nested item without a run
      ++i;
      continue;
    }
    int32_t k = TextRun::nextNestedItem(run, i + 1, end);
    int32_t j = i;
    while (j < k) {
      int32_t b = wordBoundaryAfter(j, end, classAt);
      for (int32_t m = j + 1; m < b; ++m) {
        if (TextRun::itemKind(run, m) == 6) TextRun::setBoundaryBits3to4(run, m, 1);
      }
      uint32_t value = TextRun::boundaryValue(run, b);
      if (boundaryBit29(value) != 0) TextRun::setBoundaryValue(run, b, setBoundaryBit30(value, 1));
      j = b;
    }
    i = j;
  }
}

void resolveScripts(TextRun* run, int32_t start, int32_t end) { resolveScriptWalk<false>(run, start, end); }

void resolveJoinStates(TextRun* run, int32_t start, int32_t end) {
  JoinWalk walk{start, true};
  walk.walkTo(run, end);
}

void resolveChildRunProperties(TextRun* run, int32_t count) {
  resolveChildList(run);
  resolveBidiLevels(run, count);
  resolveRangeSteps(run, 0, count);
}

void resolveCharacterProperties(TextRun* run, int32_t start, int32_t end) {
  resolveChildList(run);
  resolveBidiLevelsInRange(run, start, end);
  resolveRangeSteps(run, start, end);
}

}  // namespace mtext::cts
