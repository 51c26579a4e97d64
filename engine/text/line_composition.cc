#include "text/line_composition.h"

#include <algorithm>
#include <memory>

#include "text/annotation_fitting.h"
#include "text/glue_accumulator.h"
#include "text/line_breaker.h"
#include "text/line_measurement.h"
#include "text/text_run.h"

namespace mtext::cts {
namespace {

constexpr int32_t kNestedRunKind = 4;

// A line state that owns its accumulator.
struct Candidate {
  LineState state{};
  OwnedAccumulator accumulator;

  bool present() const { return accumulator != nullptr; }
};

// The accumulator a line is judged and set by: a copy with its bases as
// wide as their wider annotations when it holds any, else its own. A copy
// that cannot be had leaves its failure in the run and the line's own.
class JudgedLine {
 public:
  JudgedLine(LineState* st, TextRun* run, const LineBreaker* breaker) : m_own(st->accumulator) {
    if (st->hasAnnotations != 0) m_widened = applyAnnotations(st, run, breaker);
  }
  GlueAccumulator* get() const { return m_widened != nullptr ? m_widened.get() : m_own; }

 private:
  GlueAccumulator* m_own;
  OwnedAccumulator m_widened;
};

// The work of one composeLines call. Every accumulator it makes is owned by
// a Candidate or a JudgedLine and released on every path out.
class Composer {
 public:
  Composer(TextRun* run, int32_t start, int32_t end, float width, LineBreaker* breaker,
           TabStopQuery* tabStops, DecimalTest* decimalTest)
      : m_run(run),
        m_start(start),
        m_end(end),
        m_width(width),
        m_breaker(breaker),
        m_tabStops(tabStops),
        m_decimalTest(decimalTest) {}

  // Puts back earlier hyphenation replacements in the range; moves the end.
  void restoreReplacements() {
    if (!TextRun::mayHoldReplacedItems(m_run)) return;
    for (int32_t i = m_end - 1; i >= m_start; --i) {
      int32_t d = TextRun::restoreReplacedItems(m_run, i, 1);
      m_end += d;
      m_restored += d;
    }
  }

  // A fresh state at the line start; false after an allocation failure.
  bool begin(Candidate* c, int32_t glueEnabled) {
    int32_t status = 0;
    c->accumulator.reset(GlueAccumulator::create(TextRun::client(m_run), &status));
    if (!c->present()) return fail(status);
    c->state = LineState::begin(m_run, m_start, c->accumulator.get(), glueEnabled);
    c->state.insertedItems = m_restored;
    return true;
  }

  // Saves a copy of `from` in `to`, reusing its accumulator; false after an
  // allocation failure.
  bool save(Candidate* to, const Candidate& from) {
    GlueAccumulator* a = to->accumulator.release();
    a = GlueAccumulator::assign(a, from.accumulator.get());
    to->accumulator.reset(a);
    int32_t status = a == nullptr ? GlueAccumulator::status(from.accumulator.get())
                                  : GlueAccumulator::status(a);
    if (a == nullptr || status != 0) {
      to->accumulator.reset();
      return fail(status);
    }
    to->state = from.state;
    to->state.accumulator = a;
    return true;
  }

  bool fail(int32_t code) {
    TextRun::setError(m_run, code != 0 ? code : kLineAccumulatorFailed);
    return false;
  }

  // Takes the cluster [i, e) into the line; a tab opens a tab segment
  // when there are tab stops.
  void measureCluster(LineState* st, int32_t i, int32_t e) {
    if (m_tabStops != nullptr && TextRun::itemBreakClass(m_run, i) == kTabClass) {
      openTab(st, i, e);
    } else {
      LineState::takeCluster(st, m_breaker, m_run, i, e, m_end);
    }
  }

  bool justified(const LineState& st) const {
    int32_t j = m_breaker->justify;
    if (j == 0 || m_width == kUnboundedWidth) return false;
    if (j == 1) return st.pendingEnd != m_end;
    if (j == 3) return TextRun::breakAction(m_run, st.pendingEnd) != kMandatoryBreak;
    return true;
  }

  bool accepts(Candidate* c) const {
    return m_breaker->acceptsCandidate(m_breaker, judged(c).get()) != 0;
  }

  JudgedLine judged(Candidate* c) const { return JudgedLine(&c->state, m_run, m_breaker); }

  // The natural length of the measured line, with its bases as wide as
  // their wider annotations.
  float lineLength(LineState* st) const {
    return GlueAccumulator::naturalLength(JudgedLine(st, m_run, m_breaker).get());
  }

  bool scan(Candidate* line, Candidate* fitting, Candidate* overflow, Candidate* prefix,
            int32_t forceProgress);
  // Sets the chosen line; false after an error, with the result unwritten.
  bool finish(Candidate* chosen, LineSetting setting, LineResult* result);
  int32_t end() const { return m_end; }
  int32_t restored() const { return m_restored; }
  TextRun* run() const { return m_run; }
  LineBreaker* breaker() const { return m_breaker; }
  int32_t start() const { return m_start; }
  float width() const { return m_width; }
  void moveEnd(int32_t d) { m_end += d; }

 private:
  void openTab(LineState* st, int32_t i, int32_t e);
  void markDecimalSeparator(LineState* st, int32_t e, const TabStop& stop);

  TextRun* m_run;
  int32_t m_start;
  int32_t m_end;
  float m_width;
  LineBreaker* m_breaker;
  TabStopQuery* m_tabStops;
  DecimalTest* m_decimalTest;
  int32_t m_restored = 0;
};

void Composer::openTab(LineState* st, int32_t i, int32_t e) {
  LineState::measureDeferred(st, m_breaker, m_run);
  TextRun::setItemAdjust(m_run, i, 0.0f, 0.0f, 0.0f, 0.0f);
  LineState::appendCluster(st, m_breaker, m_run, i, e);
  // The stop is found from the line as it will be set, its bases as wide
  // as their annotations; the frozen part before the tab then ends at the
  // stop, that widening included (later widening counts only what follows
  // the tab).
  const float measured = GlueAccumulator::naturalLength(st->accumulator);
  const float n = lineLength(st);
  TabStop stop{};
  bool found = m_tabStops->find(m_tabStops, n, &stop) != 0 && stop.position <= m_width;
  // A stop the line has already passed gives no room rather than a
  // negative advance.
  st->tabRemaining = std::max((found ? stop.position : m_width) - n, 0.0f);
  st->tabMode = found ? stop.alignment : kTabStart;
  st->hasTab = 1;
  st->tabItem = i;
  GlueAccumulator::addLength(st->accumulator, n - measured + st->tabRemaining);
  GlueAccumulator::freeze(st->accumulator);
  TextRun::setItemAdjust(m_run, i, 0.0f, 0.0f, st->tabRemaining, 0.0f);
  TextRun::setItemExtra(m_run, i, 0.0f, st->tabRemaining);
  if (st->tabMode == kTabStart) st->tabMode = kTabNone;
  if (st->tabMode == kTabDecimal) markDecimalSeparator(st, e, stop);
}

// Marks the items after a decimal tab: 2 the separator, 1 the items that
// precede it visually (the lowest level between them keeps the paragraph's
// direction) and the items that follow it in the other direction, 0 others.
void Composer::markDecimalSeparator(LineState* st, int32_t e, const TabStop& stop) {
  int32_t s = e;
  while (s < m_end && (m_decimalTest == nullptr ||
                       m_decimalTest->isSeparator(
                           m_decimalTest, boundaryTag(TextRun::boundaryValue(m_run, s)),
                           stop.values[0], stop.values[1]) == 0)) {
    ++s;
  }
  if (s >= m_end) {
    st->tabMode = kTabEnd;
    return;
  }
  int32_t parity = st->paragraphLevel & 1;
  TextRun::setItemLineLevel(m_run, s, kDecimalSeparator);
  int32_t lowest = TextRun::itemBidiLevel(m_run, s);
  for (int32_t k = s - 1; k >= e; --k) {
    lowest = std::min(lowest, TextRun::itemBidiLevel(m_run, k));
    TextRun::setItemLineLevel(m_run, k, (lowest & 1) == parity ? kBeforeDecimalSeparator : 0);
  }
  lowest = TextRun::itemBidiLevel(m_run, s);
  for (int32_t k = s + 1; k < m_end; ++k) {
    lowest = std::min(lowest, TextRun::itemBidiLevel(m_run, k));
    bool before = lowest >= (st->paragraphLevel & 0x7F) && (lowest & 1) != parity;
    TextRun::setItemLineLevel(m_run, k, before ? kBeforeDecimalSeparator : 0);
  }
}

// Measures from the line start and keeps the candidates; false after an
// allocation failure.
// Items past the line start after which a full line inside one word ends
// without the word's end: more than any hyphenated word holds.
constexpr int32_t kLongWordItems = 256;

bool Composer::scan(Candidate* line, Candidate* fitting, Candidate* overflow, Candidate* prefix,
                    int32_t forceProgress) {
  LineState* st = &line->state;
  // The child run of the annotation whose base is being measured: a line
  // ends inside a base only where the base's text may break and the
  // annotation can go on on the next line (a middle attachment), and
  // between two bases (the pairs of a ruby, the characters under emphasis
  // marks) only where their text may break. A line that starts inside a
  // base goes on with its annotation. A base whose end was lost (merged
  // into a ligature) ends at the next mandatory break or with the range.
  const void* open = nullptr;
  for (int32_t i = m_start; i < m_end;) {
    int32_t e = TextRun::clusterEnd(m_run, i, m_end);
    const void* starts = annotationStartingAt(m_run, i);
    if (starts == nullptr && i == m_start) starts = annotationContinuingAt(m_run, i);
    if (starts != nullptr) {
      open = starts;
      st->hasAnnotations = 1;
    }
    measureCluster(st, i, e);
    int32_t action = TextRun::breakAction(m_run, e);
    const bool baseEnds = open != nullptr && annotationEndingAt(m_run, e) == open;
    if (baseEnds) LineState::measureDeferred(st, m_breaker, m_run);
    if (baseEnds || e == m_end || action == kMandatoryBreak) open = nullptr;
    const bool carried = open != nullptr && annotationContinuingAt(m_run, e) == open;
    bool tagged = boundaryCharacterStart(TextRun::boundaryValue(m_run, e)) != 0;
    if ((open == nullptr || carried) && tagged && (action != kNoBreak || !fitting->present())) {
      float length = lineLength(st);
      if (TextRun::errorCode(m_run) != 0) return false;
      if (!fitting->present() && m_width != kUnboundedWidth &&
          (length <= m_width || (forceProgress != 0 && !prefix->present()))) {
        if (!save(prefix, *line)) return false;
      }
      if (action == kBreakAllowed || action == kMandatoryBreak) {
        if (length > m_width) return save(overflow, *line);
        if (!save(fitting, *line)) return false;
      }
      // A line inside a word far longer than the line is cut where it is
      // full: the word's end is not looked for, so that a word of
      // megabytes costs its length once, not once per line.
      if (!fitting->present() && prefix->present() && length > m_width && e - m_start > kLongWordItems) {
        return true;
      }
    }
    if (action == kMandatoryBreak) break;
    i = e;
  }
  return true;
}

bool Composer::finish(Candidate* chosen, LineSetting setting, LineResult* result) {
  LineState& st = chosen->state;
  // A line with annotations is set from its widened form: the widening
  // that placing the annotations writes into the bases is then part of the
  // line's length.
  const JudgedLine line = judged(chosen);
  if (TextRun::errorCode(m_run) != 0) return false;
  GlueAccumulator* acc = line.get();
  int32_t contentEnd = st.measuredEnd;
  int32_t nextStart = st.pendingEnd;
  float natural = GlueAccumulator::naturalLength(acc);
  for (int32_t k = m_start + 1; k < nextStart; ++k) TextRun::setBoundaryBit5(m_run, k, 0);
  TextRun::setBoundaryBit5(m_run, nextStart, 1);
  // An unjustified line never stretches but still shrinks to fit.
  float target = m_width;
  if (!justified(st) && natural < m_width) target = natural;
  GlueResolution resolution{};
  float set = GlueAccumulator::resolve(acc, target, &resolution);
  // Annotations are placed over the glue as distributed.
  if (setting == LineSetting::kSetItems || st.hasAnnotations != 0) {
    distributeAdjustment(m_run, &resolution, m_start, contentEnd, m_start, contentEnd, st.tabItem,
                         m_breaker, 1, st.glueEnabled);
  }
  if (st.hasAnnotations != 0) {
    placeLineAnnotations(m_run, &resolution, m_start, contentEnd, st.tabItem, m_breaker);
    if (TextRun::errorCode(m_run) != 0) return false;
  }
  if (st.tabMode == kTabCentre || st.tabMode == kTabDecimal || st.tabMode == kTabEnd) {
    TextRun::setItemAdjust(m_run, st.tabItem, 0.0f, 0.0f, st.tabRemaining, 0.0f);
  }
  *result = {contentEnd, nextStart, natural, set, st.hasTab, st.hyphenated};
  return true;
}

// Tries the hyphenation points of the word after the fitting candidate.
// `chosen` is the line so far and may become a hyphenated trial. Returns
// false after an error, which is then in the run.
bool tryHyphenation(Composer* c, Hyphenator* hyphenator, const Candidate& fitting,
                    const Candidate& overflow, Candidate* chosen, Candidate* trial,
                    int32_t* hyphenationChange);

void composeNestedRuns(TextRun* run, int32_t start, int32_t contentEnd, LineBreaker* breaker,
                       TabStopQuery* tabStops, DecimalTest* decimalTest, Hyphenator* hyphenator) {
  int32_t justify = breaker->justify;
  breaker->justify = 0;
  for (int32_t k = start; k < contentEnd; ++k) {
    if (TextRun::itemKind(run, k) != kNestedRunKind) continue;
    TextRun* nested = TextRun::nestedRun(run, k);
    if (nested == nullptr) continue;
    LineResult scratch{};
    composeLines(nested, 0, TextRun::itemCount(nested), kUnboundedWidth, 1, 0, breaker,
                 tabStops, decimalTest, hyphenator, &scratch);
  }
  breaker->justify = justify;
}

// The candidates of one line and the one chosen among them.
struct LineChoice {
  Candidate line;
  Candidate fitting;
  Candidate overflow;
  Candidate prefix;
  Candidate* chosen = nullptr;
  int32_t glueEnabled = 1;
  int32_t fitClass = 0;
  bool choseByBreaker = false;
  // The line holds its first word whole, wider than the width, because no
  // break opportunity fits and the word may not break inside itself.
  bool wholeWord = false;
};

// Measures the line and chooses between its fitting and overflowing
// candidates (j: the breaker's justification mode), measuring again with
// glue when the plain line would be stretched or accepted by the breaker;
// false after an error.
bool chooseCandidate(Composer* c, int32_t j, int32_t forceProgress, LineChoice* k) {
  TextRun* run = c->run();
  LineBreaker* breaker = c->breaker();
  for (;;) {
    k->fitting = Candidate();
    k->overflow = Candidate();
    k->prefix = Candidate();
    c->restoreReplacements();
    if (TextRun::errorCode(run) != 0 || !c->begin(&k->line, k->glueEnabled)) return false;
    if (!c->scan(&k->line, &k->fitting, &k->overflow, &k->prefix, forceProgress)) return false;
    k->wholeWord = false;
    if (!k->fitting.present() && k->prefix.present()) {
      if (k->overflow.present() &&
          (forceProgress == kKeepWordsWhole ||
           c->lineLength(&k->overflow.state) <= c->lineLength(&k->prefix.state))) {
        k->wholeWord = forceProgress == kKeepWordsWhole;
        k->fitting = std::move(k->overflow);
      } else {
        k->fitting = std::move(k->prefix);
      }
    }
    if (!k->fitting.present() && !c->begin(&k->fitting, k->glueEnabled)) return false;
    if (k->glueEnabled == 0) {
      bool retry = (j == 0 || !k->overflow.present())
                       ? c->accepts(&k->fitting) && c->justified(k->fitting.state)
                       : c->accepts(&k->fitting) || c->accepts(&k->overflow);
      if (retry) {
        k->glueEnabled = 1;
        continue;
      }
    }
    k->chosen = &k->fitting;
    if (j != 0 && k->overflow.present()) {
      // The breaker weighs the two lines as they would be set, their bases
      // as wide as their annotations.
      int32_t chooseFitting = 1;
      const JudgedLine fittingLine = c->judged(&k->fitting);
      const JudgedLine overflowLine = c->judged(&k->overflow);
      breaker->chooseBreak(breaker, fittingLine.get(), k->fitting.state.pendingEnd,
                           overflowLine.get(), k->overflow.state.pendingEnd, c->width(), run,
                           &chooseFitting, &k->fitClass);
      k->choseByBreaker = true;
      if (chooseFitting == 0) k->chosen = &k->overflow;
    }
    return true;
  }
}

// Tries the hyphenated forms of the word the chosen line ends before; the
// chosen line becomes `trial` when one is taken. False after an error.
bool hyphenateChoice(Composer* c, Hyphenator* hyphenator, int32_t hyphenationMode,
                     LineChoice* k, Candidate* trial, int32_t* hyphenationChange) {
  if (hyphenator == nullptr || (hyphenationMode != 0 && !(k->choseByBreaker && k->fitClass != 0))) {
    return true;
  }
  bool ok = true;
  if (k->wholeWord) {
    // The whole word is the overflow: its hyphenation points are tried
    // from the line start.
    Candidate lineStart;
    ok = c->begin(&lineStart, k->glueEnabled) &&
         tryHyphenation(c, hyphenator, lineStart, k->fitting, k->chosen, trial, hyphenationChange);
  } else if (k->overflow.present() && k->fitting.state.pendingEnd < k->overflow.state.measuredEnd) {
    ok = tryHyphenation(c, hyphenator, k->fitting, k->overflow, k->chosen, trial,
                        hyphenationChange);
  }
  if (!ok) return false;
  if (trial->present()) k->chosen = trial;
  return true;
}

}  // namespace

int32_t composeLines(TextRun* run, int32_t start, int32_t end, float width,
                     int32_t forceProgress, int32_t hyphenationMode, LineBreaker* breaker,
                     TabStopQuery* tabStops, DecimalTest* decimalTest, Hyphenator* hyphenator,
                     LineResult* result, LineSetting setting) {
  if (TextRun::errorCode(run) != 0) return end;
  const int32_t j = breaker->justify;
  LineChoice k;
  if (breaker->prefersPlainFirst(breaker, start, end) != 0) {
    k.glueEnabled = TextRun::hasLetterSpacing(run) != 0 ? 1 : 0;
  }
  Composer c(run, start, end, width, breaker, tabStops, decimalTest);
  if (!chooseCandidate(&c, j, forceProgress, &k)) return end;
  int32_t hyphenationChange = 0;
  Candidate trial;
  if (!hyphenateChoice(&c, hyphenator, hyphenationMode, &k, &trial, &hyphenationChange)) return end;
  k.chosen->state.insertedItems = c.restored() + hyphenationChange;
  if (!c.finish(k.chosen, setting, result)) return end;
  if (setting == LineSetting::kSetItems) {
    composeNestedRuns(run, start, result->contentEnd, breaker, tabStops, decimalTest, hyphenator);
  }
  return end + k.chosen->state.insertedItems;
}

namespace {

// One hyphenation walk over the word [W, word end) of the run.
class HyphenationWalk {
 public:
  HyphenationWalk(Composer* c, int32_t wordStart, int32_t wordEnd)
      : m_c(c), m_wordStart(wordStart), m_wordEnd(wordEnd) {}

  bool failed(int32_t status) {
    if (status == 0) return false;
    TextRun::setError(m_c->run(), status);
    return true;
  }

  // Replaces the word by the point's replacement; false after an error.
  bool replace(HyphenationPoints* points, int32_t* change) {
    int32_t status = 0;
    int32_t first = 0;
    int32_t last = 0;
    TextRun* source = points->replacement(points, &status, &first, &last);
    if (failed(status)) return false;
    if (source == nullptr) return true;
    // The replacement's items must lie in its run, and there must be some:
    // an empty one would replace nothing while the word is measured as
    // hyphenated.
    if (first < 0 || first >= last || last > TextRun::itemCount(source)) {
      points->releaseReplacement(points, &status, source);
      failed(status != 0 ? status : kRunIndexFailed);
      return false;
    }
    *change = TextRun::replaceItems(m_c->run(), m_wordStart, m_wordEnd, source, first, last);
    points->releaseReplacement(points, &status, source);
    return !failed(status) && TextRun::errorCode(m_c->run()) == 0;
  }

  // Measures the trial from the word start to the first boundary with a
  // break opportunity (after the hyphen).
  void measure(Candidate* trial, int32_t end) {
    TextRun* run = m_c->run();
    for (int32_t i = m_wordStart; i < end;) {
      int32_t e = TextRun::clusterEnd(run, i, end);
      m_c->measureCluster(&trial->state, i, e);
      i = e;
      if (TextRun::breakAction(run, e) != kNoBreak) break;
    }
    trial->state.hyphenated = 1;
  }

  int32_t wordEnd() const { return m_wordEnd; }
  void moveWordEnd(int32_t d) { m_wordEnd += d; }

 private:
  Composer* m_c;
  int32_t m_wordStart;
  int32_t m_wordEnd;
};

bool tryHyphenation(Composer* c, Hyphenator* hyphenator, const Candidate& fitting,
                    const Candidate& overflow, Candidate* chosen, Candidate* trial,
                    int32_t* hyphenationChange) {
  TextRun* run = c->run();
  int32_t wordStart = fitting.state.pendingEnd;
  HyphenationWalk walk(c, wordStart, overflow.state.measuredEnd);
  int32_t status = 0;
  HyphenationPoints* points = hyphenator->openPoints(
      hyphenator, &status, boundaryTag(TextRun::boundaryValue(run, wordStart)),
      boundaryTag(TextRun::boundaryValue(run, walk.wordEnd())));
  if (walk.failed(status)) return false;
  if (points == nullptr) return true;
  Candidate current;
  bool ok = c->save(&current, *chosen);
  Candidate attempt;
  while (ok && points->hasNext(points, &status) != 0 && !walk.failed(status)) {
    points->advance(points, &status);
    if (walk.failed(status) || !c->save(&attempt, fitting)) {
      ok = false;
      break;
    }
    const bool cutInsideWord = TextRun::breakAction(run, current.state.pendingEnd) == kNoBreak;
    int32_t change = 0;
    if (!walk.replace(points, &change)) {
      ok = false;
      break;
    }
    c->moveEnd(change);
    walk.measure(&attempt, c->end());
    int32_t chooseTrial = 0;
    int32_t fitClass = 0;
    const JudgedLine attemptLine = c->judged(&attempt);
    const JudgedLine currentLine = c->judged(&current);
    c->breaker()->chooseBreak(c->breaker(), attemptLine.get(), attempt.state.pendingEnd,
                              currentLine.get(), current.state.pendingEnd, c->width(), run,
                              &chooseTrial, &fitClass);
    bool fits = GlueAccumulator::canFit(attemptLine.get(), c->width()) != 0;
    // The line so far does not fit: cut inside the word, or the whole word
    // wider than the width.
    const bool overflows = cutInsideWord || GlueAccumulator::canFit(currentLine.get(), c->width()) == 0;
    if ((overflows && fits) || chooseTrial != 0) {
      walk.moveWordEnd(change);
      *hyphenationChange += change;
      ok = c->save(&current, attempt);
      ok = ok && c->save(trial, attempt);
    } else {
      c->moveEnd(TextRun::restoreReplacedItems(run, wordStart, 0));
    }
  }
  if (walk.failed(status)) ok = false;
  hyphenator->closePoints(hyphenator, &status, points);
  return ok && !walk.failed(status);
}

}  // namespace

}  // namespace mtext::cts
