/*
 * Computes a bidirectional level for each leaf item of a run, descending into nested runs, and
 * stores it on the items. resolveBidiLevelsInRange drives the steps: count the leaves, allocate
 * two parallel arrays, collect classes and explicit levels, resolve them in place, then write them
 * back. The counting, collecting and storing walks must visit the same leaves in the same order,
 * because an array index is the only link between a leaf and its level. The arrays come from the
 * run's client and are released before the function returns.
 */
#include "text/bidi_levels.h"

#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

// collectBidiClasses stores the result of bidiClass without conversion, so this numbering has to
// agree with it. AL being 0 does not clash with an override of 0 meaning none, since the forced
// classes are only L and R.
enum BidiClass : int32_t {
  AL = 0, AN, B, BN, CS, EN, ES, ET, L, LRE, LRO, NSM, ON, PDF, R, RLE, RLO, S, WS
};

// Tests whole ranges rather than exact classes. A hit only turns on the full resolution, where
// bidiClass decides the class. The explicit codes 0x202A to 0x202E count too, even the
// left-to-right ones, because they can change levels.
bool isRightToLeftCharacter(int32_t c) {
  return c == 0x200F || (c >= 0x0590 && c <= 0x08FF) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

void pushEmbedding(BidiCollectState* s, int32_t newLevel, int32_t override) {
  // Levels rise by at least one per push and stop at 61, so 64 slots suffice.
  s->savedLevel[s->depth] = s->level;
  s->savedOverride[s->depth] = s->override;
  ++s->depth;
  s->level = newLevel;
  s->override = override;
}

// Applies an explicit code and returns true, or returns false for any other
// character.
bool applyExplicit(BidiCollectState* s, int32_t code) {
  switch (code) {
    case 0x202A:  // LRE
    case 0x202D:  // LRO
      // The next even level must not pass 61, so the last level that can still push here is 59,
      // which gives 60.
      if (s->level >= kMaxExplicitLevel - 1) {
        ++s->overflow;
      } else {
        // Next higher even level: 0 gives 2, and 1 gives (1 + 2) & ~1 = 2. An embedding without
        // override passes 0, which also suspends an outer override until its PDF.
        pushEmbedding(s, (s->level + 2) & ~1, code == 0x202D ? L : 0);
      }
      return true;
    case 0x202B:  // RLE
    case 0x202E:  // RLO
      if (s->level >= kMaxExplicitLevel) {
        ++s->overflow;
      } else {
        // Next higher odd level: 0 gives 1, and 1 gives (1 + 1) | 1 = 3.
        pushEmbedding(s, (s->level + 1) | 1, code == 0x202E ? R : 0);
      }
      return true;
    case 0x202C:  // PDF
      // While ignored embeddings are still counted, a PDF uses up that count instead of popping a
      // saved level. With nothing counted and nothing saved it changes nothing, but still counts
      // as an explicit code.
      if (s->overflow > 0) {
        --s->overflow;
      } else if (s->depth > 0) {
        --s->depth;
        s->level = s->savedLevel[s->depth];
        s->override = s->savedOverride[s->depth];
      }
      return true;
    default:
      return false;
  }
}

int32_t direction(int32_t level) { return (level & 1) != 0 ? R : L; }

// Class seen by the neutral rules: numbers count as R.
int32_t strongSide(int32_t c) {
  if (c == EN || c == AN || c == R) return R;
  if (c == L) return L;
  return -1;
}

// A neutral that takes the direction of its level.
constexpr int32_t kEmbeddingDirection = 0x100;

bool isNeutral(int32_t c) { return c == B || c == WS || c == ON || c == BN; }

// Weak and neutral rules over one level run [a, b).
void resolveLevelRun(int32_t* cls, int32_t a, int32_t b, int32_t sos, int32_t eos) {
  // W1: NSM takes the class before it.
  int32_t prev = sos;
  for (int32_t i = a; i < b; ++i) {
    if (cls[i] == BN) continue;
    if (cls[i] == NSM) cls[i] = prev;
    prev = cls[i];
  }
  // W2, W3.
  int32_t strong = sos;
  // W2 has to see AL before the next loop turns it into R: AL EN becomes AL AN here, then R AN.
  for (int32_t i = a; i < b; ++i) {
    int32_t c = cls[i];
    if (c == R || c == L || c == AL) strong = c;
    if (c == EN && strong == AL) cls[i] = AN;
  }
  for (int32_t i = a; i < b; ++i) {
    if (cls[i] == AL) cls[i] = R;
  }
  // W4: a single separator between two numbers of the same kind.
  int32_t before = -1;
  int32_t beforeIndex = -1;
  for (int32_t i = a; i < b; ++i) {
    int32_t c = cls[i];
    if (c == BN) continue;
    // A separator that opens the run has nothing before it and cannot join. In "1,234" the comma
    // becomes EN; in "1,,2" neither comma does, since each has the other as a neighbour. ES joins
    // only European numbers.
    if ((c == ES || c == CS) && beforeIndex >= 0) {
      int32_t j = i + 1;
      while (j < b && cls[j] == BN) ++j;
      int32_t after = j < b ? cls[j] : -1;
      if (before == EN && after == EN) {
        cls[i] = EN;
      } else if (c == CS && before == AN && after == AN) {
        cls[i] = AN;
      }
    }
    // Takes the class after any rewrite, so the separator just joined counts as a number for what
    // follows.
    before = cls[i];
    beforeIndex = i;
  }
  // W5: terminators next to European numbers.
  for (int32_t i = a; i < b;) {
    if (cls[i] != ET) {
      ++i;
      continue;
    }
    // The whole stretch of terminators is decided at once, so in "$10%" both signs become EN. BN
    // within the stretch changes with it.
    int32_t j = i;
    while (j < b && (cls[j] == ET || cls[j] == BN)) ++j;
    int32_t k = i - 1;
    while (k >= a && cls[k] == BN) --k;
    bool nextToNumber = (k >= a && cls[k] == EN) || (j < b && cls[j] == EN);
    if (nextToNumber) {
      for (int32_t m = i; m < j; ++m) cls[m] = EN;
    }
    i = j;
  }
  // W6, W7.
  for (int32_t i = a; i < b; ++i) {
    // Separators and terminators that joined no number become ordinary neutrals for the last loop.
    if (cls[i] == ES || cls[i] == ET || cls[i] == CS) cls[i] = ON;
  }
  strong = sos;
  for (int32_t i = a; i < b; ++i) {
    if (cls[i] == L || cls[i] == R) strong = cls[i];
    // This comes before the neutral rules so that, after Latin text, a number acts as L: in "a 1"
    // the space then lies between L and L.
    if (cls[i] == EN && strong == L) cls[i] = L;
  }
  // N1, N2: a sequence of neutrals takes the direction of its two sides when
  // they agree; otherwise kEmbeddingDirection marks it for its own level's
  // direction. BN inside the sequence keeps its class.
  int32_t side = sos;
  for (int32_t i = a; i < b;) {
    if (cls[i] == BN) {
      ++i;
      continue;
    }
    if (!isNeutral(cls[i])) {
      side = strongSide(cls[i]);
      ++i;
      continue;
    }
    int32_t j = i;
    while (j < b && isNeutral(cls[j])) ++j;
    int32_t after = j < b ? strongSide(cls[j]) : eos;
    // The check for side >= 0 keeps two sides of -1 from matching.
    int32_t resolved = (side == after && side >= 0) ? side : kEmbeddingDirection;
    for (int32_t m = i; m < j; ++m) {
      if (cls[m] != BN) cls[m] = resolved;
    }
    i = j;
  }
}

}  // namespace

int32_t countLeafItems(const TextRun* run, int32_t start, int32_t end) {
  int32_t n = 0;
  for (int32_t i = start; i < end; ++i) {
    if (TextRun::itemKind(run, i) == 4) {
      const TextRun* nested = TextRun::nestedRun(run, i);
      // A missing nested run has no leaves; the collecting and storing walks skip it as well.
      n += nested == nullptr ? 0 : countLeafItems(nested, 0, TextRun::itemCount(nested));
    } else {
      ++n;
    }
  }
  return n;
}

int32_t hasNoRightToLeft(const TextRun* run, int32_t start, int32_t end) {
  for (int32_t i = start; i < end; ++i) {
    int32_t kind = TextRun::itemKind(run, i);
    if (kind == 4) {
      const TextRun* nested = TextRun::nestedRun(run, i);
      if (nested != nullptr && hasNoRightToLeft(nested, 0, TextRun::itemCount(nested)) == 0) return 0;
    } else if (kind == 0 && isRightToLeftCharacter(TextRun::itemCode(run, i))) {
      return 0;
    }
  }
  return 1;
}

void collectBidiClasses(const TextRun* run, int32_t start, int32_t end, BidiCollectState* s) {
  for (int32_t i = start; i < end; ++i) {
    int32_t kind = TextRun::itemKind(run, i);
    if (kind == 4) {
      const TextRun* nested = TextRun::nestedRun(run, i);
      if (nested != nullptr) collectBidiClasses(nested, 0, TextRun::itemCount(nested), s);
      continue;
    }
    int32_t c;
    if (kind != 0) {
      // An object that is not a character behaves like white space unless an override forces its
      // class.
      c = s->override != 0 ? s->override : WS;
    } else {
      int32_t code = TextRun::itemCode(run, i);
      // Runs before the level is stored, so an opening code gets the new level and a PDF the
      // restored one. The code becomes BN, and its final level is copied from its neighbour later.
      if (applyExplicit(s, code)) {
        c = BN;
      } else {
        c = s->override != 0 ? s->override : bidiClass(code);
      }
    }
    s->classes[s->next] = c;
    s->levels[s->next] = s->level;
    ++s->next;
  }
}

void resolveImplicitLevels(int32_t* cls, int32_t* levels, int32_t n, int32_t paragraphLevel) {
  // Level runs as UAX #9 forms them after removing BN: BN leaves neither
  // split a run nor count as its neighbours.
  int32_t previousLevel = paragraphLevel;
  for (int32_t i = 0; i < n;) {
    int32_t first = i;
    while (first < n && cls[first] == BN) ++first;
    // Only BN is left; the last loop gives these their levels.
    if (first == n) break;
    int32_t level = levels[first];
    int32_t last = first;
    int32_t j = first + 1;
    for (; j < n && (cls[j] == BN || levels[j] == level); ++j) {
      // Only a class other than BN moves the end of the run, so trailing BN stays out and is
      // skipped at the start of the next round.
      if (cls[j] != BN) last = j;
    }
    int32_t nextLevel = j < n ? levels[j] : paragraphLevel;
    // The higher of the two adjoining levels gives the direction at a boundary. Between levels 0
    // and 1 both runs see R; between 1 and 2 both see L. The paragraph level stands in at the ends
    // of the text.
    int32_t sos = direction(level > previousLevel ? level : previousLevel);
    int32_t eos = direction(level > nextLevel ? level : nextLevel);
    resolveLevelRun(cls, first, last + 1, sos, eos);
    previousLevel = level;
    i = last + 1;
  }
  for (int32_t i = 0; i < n; ++i) {
    // The marker can be replaced only here, because resolveLevelRun is not given the level.
    int32_t c = cls[i] == kEmbeddingDirection ? direction(levels[i]) : cls[i];
    cls[i] = c;
    // On level 0, R goes to 1 and numbers to 2; on level 1, L and numbers go to 2. So R always
    // ends on an odd level, L and numbers on an even one.
    if ((levels[i] & 1) == 0) {
      if (c == R) {
        levels[i] += 1;
      } else if (c == AN || c == EN) {
        levels[i] += 2;
      }
    } else if (c == L || c == EN || c == AN) {
      levels[i] += 1;
    }
  }
  // Needs the final levels and runs forwards, so a series of BN passes along the level of the leaf
  // before it.
  for (int32_t i = 0; i < n; ++i) {
    if (cls[i] == S) {
      levels[i] = paragraphLevel;
    } else if (cls[i] == BN) {
      levels[i] = i == 0 ? paragraphLevel : levels[i - 1];
    }
  }
}

int32_t storeBidiLevels(TextRun* run, int32_t start, int32_t end, const int32_t* levels,
                        int32_t next, int32_t nestedLevel) {
  for (int32_t i = start; i < end; ++i) {
    if (TextRun::itemKind(run, i) == 4) {
      TextRun::setItemBidiLevel(run, i, nestedLevel);
      TextRun* nested = TextRun::nestedRun(run, i);
      if (nested != nullptr) {
        next = storeBidiLevels(nested, 0, TextRun::itemCount(nested), levels, next, nestedLevel);
      }
    } else {
      // next is carried through the recursion by return value, so leaves after a nested run
      // continue where its own leaves stopped.
      TextRun::setItemBidiLevel(run, i, levels[next++]);
    }
  }
  return next;
}

void resolveBidiLevelsInRange(TextRun* run, int32_t start, int32_t end) {
  int32_t paragraphLevel = TextRun::paragraphLevel(run);
  if (paragraphLevel == 0 && hasNoRightToLeft(run, start, end) != 0) return;
  int32_t n = countLeafItems(run, start, end);
  Client* client = TextRun::client(run);
  // An empty range still asks for one element, so a null result can be read as failure.
  size_t bytes = static_cast<size_t>(n > 0 ? n : 1) * sizeof(int32_t);
  auto* classes = static_cast<int32_t*>(client->allocate(client, bytes));
  auto* levels = static_cast<int32_t*>(client->allocate(client, bytes));
  // Both requests are made before the check, so either one may have succeeded and need releasing.
  if (classes == nullptr || levels == nullptr) {
    TextRun::setError(run, kBidiWorkFailed);
    if (classes != nullptr) client->release(client, classes);
    if (levels != nullptr) client->release(client, levels);
    return;
  }
  // Zero initialisation starts with no override, no saved levels and the first array slot.
  BidiCollectState state{};
  state.classes = classes;
  state.levels = levels;
  state.level = paragraphLevel;
  collectBidiClasses(run, start, end, &state);
  resolveImplicitLevels(classes, levels, n, paragraphLevel);
  storeBidiLevels(run, start, end, levels, 0, paragraphLevel);
  client->release(client, classes);
  client->release(client, levels);
}

void resolveBidiLevels(TextRun* run, int32_t count) { resolveBidiLevelsInRange(run, 0, count); }

}  // namespace mtext::cts
