#include "text/annotation_fitting.h"

#include <algorithm>
#include <memory>

#include "text/glue_accumulator.h"
#include "text/line_breaker.h"
#include "text/line_measurement.h"
#include "text/text_run.h"

namespace mtext::cts {
namespace {

constexpr float kUnlimited = 3.4028235e38f;

bool usable(const OwnedAccumulator& a) {
  return a != nullptr && GlueAccumulator::status(a.get()) == 0;
}

// Records in the run that an accumulator could not be had or grown.
bool failed(TextRun* run, const GlueAccumulator* a) {
  const int32_t status = a != nullptr ? GlueAccumulator::status(a) : 0;
  TextRun::setError(run, status != 0 ? status : kGlueAccumulatorFailed);
  return false;
}

// A copy of source; null, with the failure in the run, when it cannot be had.
OwnedAccumulator copyOf(TextRun* run, GlueAccumulator* source) {
  OwnedAccumulator a(GlueAccumulator::clone(source));
  if (!usable(a)) {
    failed(run, a.get());
    a.reset();
  }
  return a;
}

// The child-run record and value of a slot of boundary k (slot 1 only when
// asked for), null when the slot is empty.
const void* slotRecord(const TextRun* run, int32_t k, int32_t slot, int32_t* value) {
  void* record = nullptr;
  *value = TextRun::boundaryAttachment(run, k, slot, 1, &record);
  return record;
}

// How far the annotation may reach over the text beside its base.
float overhangLimit(const TextRun* run, const AnnotationSpan& s) {
  const float textEm = TextRun::itemScale(s.node->run, s.textFirst);
  const float baseEm = TextRun::itemScale(run, s.baseStart);
  switch (s.node->fit.overhangType) {
    case 0: return kUnlimited;
    case 2: return textEm;
    case 3: return textEm * 0.5f;
    case 4: return baseEm;
    case 5: return baseEm * 0.5f;
    case 6: return baseEm * 0.25f;
    default: return 0.0f;
  }
}

// The breaker's spread glue for spreading `base`: it stretches from the
// first level at which the base stretches; a cap (0 for none) also takes it
// out of the unbounded stretch.
bool spreadGlue(const LineBreaker* b, const GlueAccumulator* base, float cap, GlueSpec* out) {
  const GlueSpec* spec = b->annotationSpreadGlue == nullptr ? nullptr : b->annotationSpreadGlue(b);
  if (spec == nullptr) return false;
  *out = *spec;
  out->stretchLevel = GlueAccumulator::firstStretchLevel(base);
  if (cap != 0.0f) {
    out->maximum = cap;
    out->priority = -1;
  }
  return true;
}

// A base (its main part and the two edges toward the neighbours outside it)
// and its annotation text, each measured on its own.
struct Measurement {
  OwnedAccumulator main;
  OwnedAccumulator startEdge;
  OwnedAccumulator endEdge;
  OwnedAccumulator text;
  RangeEdges edges{};
  float textMinimum = 0.0f;  // A
  float baseMinimum = 0.0f;  // B

  // False, with the failure in the run, when an accumulator cannot be had.
  bool measure(TextRun* run, int32_t lineStart, int32_t lineEnd, const LineBreaker* b,
               const AnnotationSpan& s) {
    Client* client = TextRun::client(run);
    int32_t status = 0;
    for (OwnedAccumulator* a : {&main, &startEdge, &endEdge, &text}) {
      a->reset(GlueAccumulator::create(client, &status));
      if (*a == nullptr) return failed(run, nullptr);
    }
    const float limit = overhangLimit(run, s);
    edges = RangeEdges{main.get(), startEdge.get(), endEdge.get()};
    measureRangeWithEdges(run, lineStart, lineEnd, s.baseStart, s.baseEnd, b, 3, limit, 3, limit,
                          s.node->fit.weightMode, &edges);
    // The annotation's clusters are each other's only neighbours.
    RangeEdges own{text.get(), text.get(), text.get()};
    measureRangeWithEdges(s.node->run, s.textFirst, s.textLast, s.textFirst, s.textLast, b, 0, 0,
                          0, 0, 0, &own);
    for (OwnedAccumulator* a : {&main, &startEdge, &endEdge, &text}) {
      if (!usable(*a)) return failed(run, a->get());
    }
    textMinimum = GlueAccumulator::minimumLength(text.get());
    baseMinimum = GlueAccumulator::minimumLength(main.get());
    return true;
  }
};

// The scales of spread glue at the two ends of a base: `count` times the
// end item's size, none at an end without a neighbour when `guarded` says so.
struct EndScales {
  float first = 0.0f;
  float last = 0.0f;
};

EndScales endScales(const TextRun* run, const AnnotationSpan& s, const RangeEdges& edges,
                    float firstCount, bool firstGuarded, float lastCount, bool lastGuarded) {
  const bool noEdges = s.node->fit.noOverhangEdges != 0;
  EndScales e;
  if (!(firstGuarded && noEdges && edges.firstNeighbour < 0)) {
    e.first = firstCount * TextRun::itemScale(run, s.baseStart);
  }
  if (!(lastGuarded && noEdges && edges.lastNeighbour < 0)) {
    e.last = lastCount * TextRun::itemScale(run, TextRun::clusterStart(run, s.baseEnd - 1));
  }
  return e;
}

// Resolves `source` with spread glue at both ends to `target`; the shares of
// the spread glue at the ends and the length reached. False without memory.
struct Spread {
  GlueResolution resolution{};
  float reached = 0.0f;
  float firstShare = 0.0f;
  float lastShare = 0.0f;
};

bool resolveSpread(TextRun* run, GlueAccumulator* source, const GlueSpec* spread,
                   EndScales scales, float target, Spread* out) {
  OwnedAccumulator copy = copyOf(run, source);
  if (copy == nullptr) return false;
  if (spread != nullptr) {
    GlueAccumulator::addGlue(copy.get(), spread, scales.first);
    GlueAccumulator::addGlue(copy.get(), spread, scales.last);
  }
  if (!usable(copy)) return failed(run, copy.get());
  out->reached = GlueAccumulator::resolve(copy.get(), target, &out->resolution);
  if (spread != nullptr) {
    out->firstShare = GlueResolution::share(&out->resolution, spread, scales.first, 0);
    out->lastShare = GlueResolution::share(&out->resolution, spread, scales.last, 0);
  }
  return true;
}

// Spreads a base evenly to the annotation's length a by spread glue at its
// two ends. Spread glue that cannot shrink into the room (word spaces round
// one letter under a slightly wider text) would widen the base past a: the
// base then keeps its own length and the rest is split between its ends.
bool spreadBase(TextRun* run, const LineBreaker* b, const AnnotationSpan& s, const Measurement& m, float a, Spread* r) {
  GlueSpec spread{};
  const bool spreads = spreadGlue(b, m.main.get(), 0.0f, &spread);
  if (!resolveSpread(run, m.main.get(), spreads ? &spread : nullptr, endScales(run, s, m.edges, 1, true, 1, true), a,
                     r)) {
    return false;
  }
  if (!spreads || r->reached <= a) return true;
  *r = Spread{};
  if (!resolveSpread(run, m.main.get(), nullptr, EndScales{}, a, r)) return false;
  r->firstShare = std::max(a - r->reached, 0.0f) * 0.5f;
  r->lastShare = r->firstShare;
  return true;
}

// Replaces the measured base in `line` by its form widened to the
// annotation's minimum length.
bool widenInLine(GlueAccumulator* line, TextRun* run, const LineBreaker* b,
                 const AnnotationSpan& s, Measurement* m) {
  const float a = m->textMinimum;
  for (const OwnedAccumulator* part : {&m->main, &m->startEdge, &m->endEdge}) {
    GlueAccumulator::subtract(line, part->get());
  }
  if (s.node->fit.distribute != 0) {
    Spread r;
    if (!spreadBase(run, b, s, *m, a, &r)) return false;
    GlueAccumulator::setMinimumLength(m->startEdge.get(), r.firstShare);
    GlueAccumulator::setMinimumLength(m->endEdge.get(), r.lastShare);
    GlueAccumulator::setMinimumLength(m->main.get(), a - r.firstShare - r.lastShare);
    for (const OwnedAccumulator* part : {&m->main, &m->startEdge, &m->endEdge}) {
      GlueAccumulator::add(line, part->get());
    }
  } else {
    GlueAccumulator::add(m->main.get(), m->startEdge.get());
    GlueAccumulator::add(m->main.get(), m->endEdge.get());
    GlueAccumulator::setMinimumLength(m->main.get(), a);
    GlueAccumulator::add(line, m->main.get());
  }
  if (GlueAccumulator::status(line) != 0) return failed(run, line);
  return usable(m->main) || failed(run, m->main.get());
}

// Set lengths of a measured base under the line's resolution.
struct SetBase {
  float main;
  float startEdge;
  float endEdge;
  float total() const { return main + startEdge + endEdge; }
};

SetBase setBase(const Measurement& m, const GlueResolution* r, int32_t frozen) {
  return {GlueAccumulator::lengthAt(m.main.get(), r, frozen),
          GlueAccumulator::lengthAt(m.startEdge.get(), r, frozen),
          GlueAccumulator::lengthAt(m.endEdge.get(), r, frozen)};
}

// What widening a base added before its first item, and how far before
// that item's glyph a spread annotation starts (its share of spread glue at
// the start, or the start edge when that is wider).
struct Widening {
  float before = 0.0f;
  float startCover = 0.0f;
};

// Widens a base narrower than its annotation (step of placeAnnotation) and
// rewrites the base items' spaces.
Widening widenBase(TextRun* run, int32_t lineStart, int32_t lineEnd, const LineBreaker* b,
                   const AnnotationSpan& s, const Measurement& m, const SetBase& set) {
  const AnnotationFit& fit = s.node->fit;
  const float a = m.textMinimum;
  const int32_t last = s.baseEnd - 1;
  float before = 0.0f;
  float after = 0.0f;
  float startCover = 0.0f;
  Spread r;
  GlueSpec spread{};
  if (fit.distribute != 0) {
    if (!spreadBase(run, b, s, m, a, &r)) return {};
    distributeAdjustment(run, &r.resolution, s.baseStart, s.baseEnd, lineStart, lineEnd,
                         s.baseStart - 1, b, 0, 1);
    before = std::max(r.firstShare - set.startEdge, 0.0f);
    after = std::max(r.lastShare - set.endEdge, 0.0f);
    startCover = std::max(r.firstShare, set.startEdge);
  } else if (set.total() < a) {
    const float target = a - set.startEdge - set.endEdge;
    const int32_t align = fit.baseAlign;
    const bool spreads = align >= 2 && align <= 5 &&
                         spreadGlue(b, m.main.get(), align == 4 ? 0.25f : align == 5 ? 0.5f : 0.0f,
                                    &spread);
    const bool bothGuarded = align == 2 || align == 4;
    if (!resolveSpread(run, m.main.get(), spreads ? &spread : nullptr,
                       endScales(run, s, m.edges, 1, true, 1, bothGuarded), target, &r)) {
      return {};
    }
    distributeAdjustment(run, &r.resolution, s.baseStart, s.baseEnd, lineStart, lineEnd,
                         s.baseStart - 1, b, 0, 1);
    const float rest = target - r.reached;
    if (fit.noOverhangEdges != 0) {
      (m.edges.firstNeighbour >= 0 ? before : after) = rest;
    } else if (fit.edgeMode == 1) {
      before = rest * 0.5f;
      after = rest - before;
    } else if (fit.edgeMode == 2) {
      before = rest;
    } else {
      after = rest;
    }
    before += r.firstShare;
    after += r.lastShare;
  } else {
    return {};
  }
  TextRun::setItemSpaceBefore(run, s.baseStart, TextRun::itemSpaceBefore(run, s.baseStart) + before);
  TextRun::setItemSpaceAfter(run, last, TextRun::itemSpaceAfter(run, last) + after);
  return {before, startCover};
}

// Sets the annotation text over its set base and writes its items' spaces. Returns its set length; *leading receives the
// spread glue in front of its first item.
float setText(TextRun* run, const LineBreaker* b, const AnnotationSpan& s, const Measurement& m,
              const SetBase& set, float* leading) {
  const int32_t align = s.node->fit.textAlign;
  const float a = m.textMinimum;
  float target = a;
  float count = 0.0f;
  float cap = 0.0f;
  if (set.total() > a && a < set.main) {
    target = align == 0 ? a : set.main;
    if (align == 2 || align == 4) count = 2.0f;
    if (align == 3 || align == 5) count = 1.0f;
    if (align == 4) cap = 0.25f;
    if (align == 5) cap = 0.5f;
  }
  TextRun* text = s.node->run;
  GlueSpec spread{};
  const bool spreads = count != 0.0f && spreadGlue(b, m.text.get(), cap, &spread);
  const EndScales scales{count * TextRun::itemScale(text, s.textFirst),
                         count * TextRun::itemScale(text, TextRun::clusterStart(text, s.textLast - 1))};
  Spread r;
  *leading = 0.0f;
  if (!resolveSpread(run, m.text.get(), spreads ? &spread : nullptr, scales, target, &r)) return a;
  // Spread glue that cannot shrink into the room (word spaces round one
  // letter over a short base) would set the text past its base: it keeps its
  // own length instead, and its position places it.
  if (spreads && r.reached > target) {
    r = Spread{};
    if (!resolveSpread(run, m.text.get(), nullptr, scales, a, &r)) return a;
  }
  distributeAdjustment(text, &r.resolution, s.textFirst, s.textLast, s.textFirst, s.textLast,
                       s.textFirst - 1, b, 1, 1);
  *leading = r.firstShare;
  return r.reached;
}

// Whether a part of a split annotation fits its base part.
bool partFits(const Measurement& m, const SetBase& set, int32_t distribute) {
  const float a = m.textMinimum;
  if (distribute != 0) {
    return !(a * 0.5f > set.startEdge + set.main * 0.5f || a * 0.5f > set.endEdge + set.main * 0.5f);
  }
  return set.main >= a;
}

// The part of a split annotation whose base starts at `from` with the text
// from `text`: it reaches to the next middle attachment of the same child
// run, or to the annotation's end.
AnnotationSpan partFrom(const TextRun* run, const AnnotationSpan& whole, int32_t from,
                        int32_t text) {
  for (int32_t to = from + 1; to < whole.baseEnd; ++to) {
    int32_t next = 0;
    if (slotRecord(run, to, 1, &next) == whole.node->run) {
      return {from, to, whole.node, text, std::min(std::max(next, text), whole.textLast)};
    }
  }
  return {from, whole.baseEnd, whole.node, text, whole.textLast};
}

AnnotationSpan firstPart(const TextRun* run, const AnnotationSpan& whole) {
  return partFrom(run, whole, whole.baseStart, whole.textFirst);
}

AnnotationSpan nextPart(const TextRun* run, const AnnotationSpan& whole,
                        const AnnotationSpan& part) {
  return partFrom(run, whole, part.baseEnd, part.textLast);
}

}  // namespace

const void* annotationStartingAt(const TextRun* run, int32_t i) {
  int32_t value = 0;
  return slotRecord(run, i, 0, &value);
}

const void* annotationEndingAt(const TextRun* run, int32_t i) {
  int32_t value = 0;
  return slotRecord(run, i, 2, &value);
}

const void* annotationContinuingAt(const TextRun* run, int32_t i) {
  int32_t value = 0;
  return slotRecord(run, i, 1, &value);
}

bool placedAnnotationAt(const TextRun* run, int32_t i, PlacedAnnotation* out) {
  if (TextRun::childRuns(run) == nullptr) return false;
  int32_t start = 0;
  int32_t end = 0;
  float offset = 0.0f;
  const ChildRunNode* node =
      TextRun::childRunNode(run, TextRun::boundaryChildRun(run, i, &start, &end, &offset));
  if (node == nullptr || node->run == nullptr || start < 0 || end < start ||
      end > TextRun::itemCount(node->run)) {
    return false;
  }
  *out = {node->run, start, end, offset, node->offset};
  return true;
}

bool findAnnotation(const TextRun* run, int32_t from, int32_t lo, int32_t hi,
                    AnnotationSpan* out) {
  for (int32_t k = from; k < hi; ++k) {
    int32_t first = 0;
    const void* record = slotRecord(run, k, 0, &first);
    if (record == nullptr && k == lo) record = slotRecord(run, k, 1, &first);
    const ChildRunNode* node = TextRun::childRunNode(run, record);
    if (node == nullptr || node->run == nullptr) continue;
    for (int32_t e = k + 1; e <= hi; ++e) {
      int32_t last = 0;
      const void* end = slotRecord(run, e, 2, &last);
      if (end != record && e == hi) end = slotRecord(run, e, 1, &last);
      if (end != record) continue;
      // Positions that are no boundaries of the annotation's run (tags never
      // resolved) give no annotation.
      if (first < 0 || last <= first || last > TextRun::itemCount(node->run)) break;
      *out = {k, e, node, first, last};
      return true;
    }
  }
  return false;
}

OwnedAccumulator applyAnnotations(LineState* state, TextRun* run, const LineBreaker* b) {
  state->hasAnnotations = 1;
  const int32_t lo = std::max(state->lineStart, state->tabItem);
  const int32_t hi = state->measuredEnd;
  OwnedAccumulator line;
  AnnotationSpan s{};
  for (int32_t k = lo; findAnnotation(run, k, lo, hi, &s); k = s.baseEnd) {
    Measurement m;
    if (!m.measure(run, state->lineStart, hi, b, s)) return nullptr;
    if (m.textMinimum <= m.baseMinimum) continue;
    if (line == nullptr) line = copyOf(run, state->accumulator);
    if (line == nullptr || !widenInLine(line.get(), run, b, s, &m)) return nullptr;
  }
  return line;
}

float placeAnnotation(TextRun* run, const GlueResolution* resolution, int32_t frozen,
                      int32_t lineStart, int32_t lineEnd, const LineBreaker* b,
                      const AnnotationSpan& s) {
  Measurement m;
  if (!m.measure(run, lineStart, lineEnd, b, s)) return 0.0f;
  const AnnotationFit& fit = s.node->fit;
  const SetBase set = setBase(m, resolution, frozen);
  const float a = m.textMinimum;
  const Widening widened = a > set.main ? widenBase(run, lineStart, lineEnd, b, s, m, set)
                                         : Widening{};
  float leading = 0.0f;
  const float p = setText(run, b, s, m, set, &leading);
  const float spaceBefore = TextRun::itemSpaceBefore(run, s.baseStart);
  if (p <= set.main) {
    const float room = set.main - p;
    return spaceBefore + (fit.position == 1 ? room * 0.5f : fit.position == 2 ? room : 0.0f) +
           leading;
  }
  // A spread base: the annotation starts where its start share of spread
  // glue does, before the base's first glyph.
  if (fit.distribute != 0) return spaceBefore - widened.startCover;
  const float wider = a - set.main;
  if (p <= set.total()) {
    const float edges = set.startEdge + set.endEdge;
    switch (fit.position) {
      case 1: return spaceBefore - (edges > 0.0f ? wider * set.startEdge / edges : 0.0f);
      case 0: return spaceBefore - std::max(wider - set.endEdge, 0.0f);
      case 2: return spaceBefore - std::min(wider, set.startEdge);
      default: return spaceBefore;
    }
  }
  // The pen stands after the left neighbour's space after and before the
  // base's first space before.
  switch (m.edges.startMode) {
    case 2:
      return m.edges.firstNeighbour >= 0 ? -TextRun::itemSpaceAfter(run, m.edges.firstNeighbour)
                                         : 0.0f;
    case 3: return spaceBefore - set.startEdge;
    case 1: return 0.0f;
    default: return spaceBefore - widened.before;
  }
}

void placeLineAnnotations(TextRun* run, const GlueResolution* resolution, int32_t lineStart,
                          int32_t contentEnd, int32_t tabItem, const LineBreaker* b) {
  AnnotationSpan whole{};
  for (int32_t k = lineStart; findAnnotation(run, k, lineStart, contentEnd, &whole);
       k = whole.baseEnd) {
    const int32_t frozen = tabItem >= whole.baseStart ? 1 : 0;
    bool split = false;
    bool allFit = true;
    for (AnnotationSpan part = firstPart(run, whole); part.baseStart < whole.baseEnd;
         part = nextPart(run, whole, part)) {
      split = split || part.baseEnd < whole.baseEnd;
      Measurement m;
      allFit = allFit && part.textLast > part.textFirst &&
               m.measure(run, lineStart, contentEnd, b, part) &&
               partFits(m, setBase(m, resolution, frozen), whole.node->fit.distribute);
    }
    if (split && allFit) {
      for (AnnotationSpan part = firstPart(run, whole); part.baseStart < whole.baseEnd;
           part = nextPart(run, whole, part)) {
        const float offset = placeAnnotation(run, resolution, frozen, lineStart, contentEnd, b, part);
        TextRun::setAttachmentResult(run, part.baseStart, part.textLast, offset);
      }
      continue;
    }
    for (int32_t m = whole.baseStart + 1; m < whole.baseEnd; ++m) {
      TextRun::clearAttachmentResult(run, m);
    }
    const float offset = placeAnnotation(run, resolution, frozen, lineStart, contentEnd, b, whole);
    TextRun::setAttachmentResult(run, whole.baseStart, whole.textLast, offset);
  }
}

}  // namespace mtext::cts
