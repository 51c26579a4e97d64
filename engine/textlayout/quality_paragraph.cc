#include "textlayout/quality_paragraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "text/break_classification.h"
#include "text/glyph_program_builder.h"
#include "text/line_breaker.h"
#include "text/locale_record.h"
#include "text/orientation.h"
#include "text/paragraph_setting.h"
#include "text/positioning_pass.h"
#include "text/property_resolution.h"
#include "text/shaping_pass.h"
#include "text/text_client.h"
#include "text/text_run.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/japanese_line_break.h"
#include "textlayout/locale.h"
#include "textlayout/quality_annotation.h"
#include "textlayout/text_context.h"

namespace mtext::cts {
namespace {

namespace atoms = uft::atoms;

// What composeLine hands to split.
struct SplitPoint {
  int32_t nextItem;   // appended-item index of the next line's first item
  int32_t lineEnd;    // shaping item where the line ends
  int32_t nextStart;  // shaping item where the next line starts
  int32_t countDelta;  // run item count minus the list's shaped count
  std::shared_ptr<ParagraphRun> run;
};

const uft::StructDescriptor* splitPointDescriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<SplitPoint>::make("SplitPoint");
  return &kDescriptor;
}

// What preparation() hands out: the prepared shaping run.
struct Preparation {
  std::shared_ptr<ParagraphRun> run;
};

const uft::StructDescriptor* preparationDescriptor() {
  static const uft::StructDescriptor kDescriptor = uft::StructTypeOps<Preparation>::make("Preparation");
  return &kDescriptor;
}

// Tab stops at tabStart, then every tabInterval.
struct TabStops {
  TabStopQuery base;
  float start;
  float interval;
};

int32_t findTabStop(TabStopQuery* self, float x, TabStop* out) {
  auto* tabs = reinterpret_cast<TabStops*>(self);
  float stop = tabs->start;
  if (tabs->start <= x) {
    if (tabs->interval == 0) return 0;
    stop = tabs->start + tabs->interval * std::ceil((x - tabs->start) / tabs->interval);
  }
  *out = TabStop{stop, 1, {0, 0}};
  return 1;
}

bool atomIs(const uft::Value& value, uft::AtomIndex atom) {
  return value.isString() && value.atomIndex() == atom;
}

int32_t tagAt(const TextRun* run, int32_t boundary) {
  return boundaryTag(TextRun::boundaryValue(run, boundary));
}

// The width an item is taken to need when nothing is composed yet: half an
// em a byte of its UTF-8 text, an object's advance.
float estimatedWidth(const InlineItem& item) {
  if (const auto* run = dynamic_cast<const GlyphRunRecord*>(&item)) {
    return float(uft::String::length(run->text)) * 0.5f * run->fontSize();
  }
  if (const auto* object = dynamic_cast<const ObjectRecord*>(&item)) return object->width;
  return 0;
}

// The key the shaping items of an item carry as user data.
const void* userKeyOf(const InlineItem& item) { return item.shapingKey; }

// The segment's baseline record for positioning and the line program.
void segmentRecord(TextRun* run, int32_t start, int32_t end, int32_t kind, bool vertical,
                   float record[8]) {
  rangeBaselineRecord(run, start, end, vertical ? 1 : kind, vertical ? 1 : 0, record);
}

}  // namespace

QualityParagraph::QualityParagraph(std::atomic<uint64_t>* preparedCount, std::shared_ptr<ParagraphRun> paragraph,
                                   const uft::Value& justification, const uft::Value& textContext,
                                   const uft::Value& writingMode, const uft::Value& lineBreak, const uft::Value& locale)
    : m_preparedCount(preparedCount),
      m_paragraph(std::move(paragraph)),
      m_justification(justification),
      m_lineBreak(lineBreak),
      m_textContext(textContext),
      m_hyphenator{hyphenationCallbacks(), this},
      m_writingMode(writingMode),
      m_locale(locale),
      m_cjk(isEastAsianGroup(localeLanguageGroup(locale))) {}

QualityParagraph::~QualityParagraph() {
  for (const Ref<QualityAnnotation>& annotation : m_annotations) annotation->detach(this);
}

Ref<ListOfGlyphRuns> makeParagraphList(std::atomic<uint64_t>* preparedCount, const uft::Value& justification,
                                       const uft::Value& textContext, const uft::Value& writingMode,
                                       const uft::Value& lineBreak, const uft::Value& locale) {
  auto paragraph = std::make_shared<ParagraphRun>();
  int32_t status = 0;
  paragraph->run = TextRun::create(heapClient(), &status, 0);
  if (paragraph->run == nullptr) return Ref<ListOfGlyphRuns>();
  paragraph->textContext = textContext;
  paragraph->vertical = isVerticalRL(writingMode);
  return Ref<ListOfGlyphRuns>(new QualityParagraph(preparedCount, std::move(paragraph), justification, textContext,
                                                   writingMode, lineBreak, locale));
}

void QualityParagraph::linkRunRecord(RunRecord* record) {
  if (m_chainTail != nullptr) m_chainTail->next = record;
  if (m_chainHead == nullptr) m_chainHead = record;
  m_chainTail = record;
}

void QualityParagraph::appendRecord(const std::shared_ptr<InlineItem>& record) {
  if (record == nullptr) return;
  if (RunRecord* runRecord = record->runRecord()) linkRunRecord(runRecord);
  m_items.push_back({record, {}});
  if (!(estimatedWidth(*record) >= 0)) m_mayNarrow = true;
  m_pending.push_back(record);
  // Annotations count their bases in the shaping run as they are made.
  if (!m_annotations.empty()) appendPending();
}

void QualityParagraph::appendPending() {
  // Room for the whole batch first: a paragraph of many short runs would
  // otherwise grow the shaping run's arrays many times over.
  int64_t items = TextRun::itemCount(m_paragraph->run);
  for (const std::shared_ptr<InlineItem>& record : m_pending) items += record->itemCountHint();
  TextRun::reserveToAppend(m_paragraph->run, items);
  for (const std::shared_ptr<InlineItem>& record : m_pending) {
    record->appendTo(*m_paragraph);
    m_paragraph->appended.push_back({record, record->appendedCopy()});
  }
  m_pending.clear();
}

void QualityParagraph::takeShapingOf(const std::shared_ptr<ParagraphRun>& earlier) {
  const ParagraphRun& e = *earlier;
  const ParagraphRun& own = *m_paragraph;
  // A run that kept an error of its composing (an allocation, an unshaped
  // item) is not taken: a fresh preparation may set the paragraph.
  if (!e.prepared || TextRun::errorCode(e.run) != 0 || e.annotated || own.prepared || !own.appended.empty() ||
      !m_annotations.empty() || e.appended.size() != m_items.size() || e.vertical != own.vertical ||
      !(e.textContext == own.textContext) || !(e.justification == m_justification) || !(e.lineBreak == m_lineBreak)) {
    return;
  }
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (!m_items[i].record->appendsAs(*e.appended[i].asAppended)) return;
  }
  for (size_t i = 0; i < m_items.size(); ++i) {
    m_items[i].record->takeAppendedState(*e.appended[i].asAppended);
  }
  m_pending.clear();
  m_paragraph = earlier;
  m_preparedItems = e.preparedCount;
  m_shapedCount = e.shapedCount;
  // Lines composed on the run may have replaced words by their hyphenated
  // pieces, which composing them again puts back: the end moves with them.
  m_paragraphEnd = e.shapedEnd == 0 ? 0 : e.shapedEnd + TextRun::itemCount(e.run) - e.shapedCount;
  m_lineStart = 0;
  m_firstItem = 0;
}

uft::Value QualityParagraph::preparation() {
  if (!m_paragraph->prepared) return {};
  return uft::makeStruct<Preparation>(preparationDescriptor(), m_paragraph);
}

void QualityParagraph::takePreparation(const uft::Value& value) {
  const Preparation* given = uft::structPayload<Preparation>(value, preparationDescriptor());
  // A run that another list or split point still holds is not taken: its
  // lines would be composed again under that list.
  if (given != nullptr && given->run.use_count() == 1) takeShapingOf(given->run);
}

void QualityParagraph::appendItem(LineItem* item) { appendRecord(recordOf(item)); }

Ref<LineItem> QualityParagraph::getItem(int32_t index) {
  if (index < 0 || size_t(index) >= m_items.size()) return Ref<LineItem>();
  return Ref<LineItem>(m_items[size_t(index)].record->owner);
}

uft::Value QualityParagraph::takeWarning() {
  ParagraphRun& p = *m_paragraph;
  if (!p.prepared || p.warned || TextRun::leftOutCount(p.run) == 0) return {};
  p.warned = true;
  return uft::String::fromCString("W_LYT_PARAGRAPH_TOO_LONG kMaxItems");
}

int32_t QualityParagraph::getCharacterCount() {
  appendPending();
  return TextRun::itemCount(m_paragraph->run);
}

bool QualityParagraph::isWiderThan(uint32_t n, float w) {
  const double limit = double(float(n) * w);
  double sum = 0;
  for (const ListEntry& entry : m_items) {
    sum += estimatedWidth(*entry.record);
    // Without an item of negative width the sum only grows from here.
    if (sum > limit && !m_mayNarrow) return true;
  }
  return sum > limit;
}

void QualityParagraph::prepare() {
  appendPending();
  ParagraphRun& p = *m_paragraph;
  if (!m_annotations.empty()) p.annotated = true;
  if (!p.prepared) {
    m_preparedCount->fetch_add(1, std::memory_order_relaxed);
    uft::Value locale;
    for (const ListEntry& entry : m_items) {
      if (auto* run = dynamic_cast<GlyphRunRecord*>(entry.record.get())) {
        locale = run->locale;
        break;
      }
    }
    const LocaleRecord* tag = parseLocaleTag(locale.isNull() ? "en" : localeTagChars(locale));
    const uint32_t group = localeLanguageGroup(locale);
    int32_t status = 0;
    LineBreaker* breaker = nullptr;
    if (group == kGroupJapanese || group == kGroupSimplifiedChinese ||
        group == kGroupTraditionalChinese) {
      breaker = LineBreaker::createCjk(heapClient(), &status, tag);
      if (breaker != nullptr) {
        LineBreaker::setIdeographicSpaceTrailing(breaker, 0);
        if (group == kGroupJapanese) {
          // "auto" takes the strict rules as "strict" does.
          const bool strict = atomIs(m_lineBreak, atoms::k_strict) || atomIs(m_lineBreak, atoms::k_auto);
          breaker->classOverride = strict ? japaneseStrictLineBreakClass : japaneseNormalLineBreakClass;
        }
      }
    } else {
      breaker = LineBreaker::createGeneral(heapClient(), &status, tag);
      if (breaker != nullptr) {
        LineBreaker::setSpaceGlue(breaker, 1, 0.6f, 1.0f, 2.0f);
        LineBreaker::setFixedSpacesTrailing(breaker, 0);
      }
    }
    if (breaker != nullptr) LineBreaker::setJustify(breaker, atomIs(m_justification, atoms::k_justify) ? 1 : 0);
    p.breaker = breaker;
    p.justification = m_justification;
    p.lineBreak = m_lineBreak;
    m_preparedItems = p.preparedCount;
    p.closeCombineGroup();
    TextRun* run = p.run;
    const int32_t n = TextRun::itemCount(run);
    p.preparedCount = n;
    resolveCharacterProperties(run, 0, n);
    // Wide characters stand upright in a vertical line; the rest lie along it.
    markClusters(run, 0, n, p.vertical ? 1 : 0, 0);
    if (breaker != nullptr) classifyBreaks(run, 0, n, breaker);
    const int32_t m = shapeItems(run, 0, n, nullptr, 0, shapedWords(m_textContext));
    p.prepared = true;
    m_paragraphEnd = TextRun::errorCode(run) != 0 || breaker == nullptr ? 0 : m;
    m_lineStart = 0;
    m_firstItem = 0;
    // Positions are read by line programs alone, and each line positions
    // its own items again: a paragraph composed without programs needs none.
    if (!m_withoutPrograms) {
      const float neutral[8] = {0, 0, 0, 0, 0, 0, 3.0f, 3.0f};
      positionItems(run, 0, m_paragraphEnd, neutral);
    }
    m_shapedCount = TextRun::itemCount(run);
    p.shapedCount = m_shapedCount;
    p.shapedEnd = m_paragraphEnd;
  }
}

float QualityParagraph::getNaturalWidth() {
  if (m_naturalWidth < 0) {
    prepare();
    TextRun* run = m_paragraph->run;
    LineResult result{};
    if (m_paragraph->breaker != nullptr && m_paragraphEnd > 0) {
      composeLines(run, 0, TextRun::itemCount(run), kUnboundedWidth, 1, 1, m_paragraph->breaker,
                   nullptr, nullptr, nullptr, &result);
    }
    m_naturalWidth = result.naturalLength;
  }
  return m_naturalWidth;
}

void QualityParagraph::composeEmptyRest(float* lineWidth, int32_t* auxiliary, float* widestWord,
                                        uft::Value* splitPoint) {
  m_lastLineWidth = 0;
  *lineWidth = 0;
  if (auxiliary != nullptr) *auxiliary = 0;
  if (widestWord != nullptr) *widestWord = 0;
  *splitPoint = uft::makeStruct<SplitPoint>(splitPointDescriptor(), 0, 0, 0, 0, m_paragraph);
  giveItemsGlyphSets(ProgramHolder(), 0, 0, 0, m_items.size());
  m_paragraphEnd = 0;
}

int32_t QualityParagraph::composeRange(int32_t end, float width, TabStopQuery* tabs,
                                       LineResult* result) {
  const bool withContext = !m_items.empty() && dynamic_cast<GlyphRunRecord*>(m_items[0].record.get()) != nullptr;
  // A word wider than the line overflows it whole, unless the text that
  // starts the line lets its words break inside themselves.
  const size_t first = lineStartItem();
  const bool breaks = first < m_items.size() && m_items[first].record->breaksInsideWords();
  // Hyphenation mode 0: a word that overflows the line is offered to the
  // hyphenation callbacks whether or not the line is justified.
  // A line drawn by no program needs no glue written into its items.
  const LineSetting setting = m_withoutPrograms ? LineSetting::kBreakOnly : LineSetting::kSetItems;
  return composeLines(m_paragraph->run, m_lineStart, end, width, breaks ? 1 : kKeepWordsWhole, 0, m_paragraph->breaker,
                      tabs, nullptr, withContext ? &m_hyphenator.base : nullptr, result, setting);
}

// A line that ends inside white-space-preserving text: a stretch that
// starts the line is set whole, up to its forced breaks, however wide it
// is; one that starts later moves the line end before it. Returns the end
// up to which the line is positioned.
int32_t QualityParagraph::protectPreservedStretch(float width, TabStopQuery* tabs,
                                                  LineResult* result) {
  TextRun* run = m_paragraph->run;
  auto preserves = [&](int32_t k) {
    const size_t i = itemHolding(k);
    return i < m_items.size() && m_items[i].record->keepsOnOneLine();
  };
  auto undoHyphenation = [&](const LineResult& r) {
    if (r.hyphenated == 0) return;
    for (int32_t k = r.contentEnd - 1; k >= m_lineStart; --k) TextRun::restoreReplacedItems(run, k, 1);
  };
  const int32_t e = result->contentEnd;
  if (e < 1 || e - 1 < m_lineStart || !preserves(e - 1)) return m_paragraphEnd;
  // A stretch that ends on the line was not broken: it stays where it is.
  if (result->nextStart >= m_paragraphEnd || !preserves(result->nextStart)) return m_paragraphEnd;
  undoHyphenation(*result);
  int32_t s = e - 1;
  while (s > m_lineStart && preserves(s - 1)) --s;
  int32_t t = e - 1;
  while (t + 1 < m_paragraphEnd && preserves(t + 1)) ++t;
  ++t;
  if (s != m_lineStart) {
    m_paragraphEnd = std::max(m_paragraphEnd, composeRange(s, width, tabs, result));
    return s;
  }
  composeRange(t, kUnboundedWidth, tabs, result);
  for (int32_t k = result->contentEnd + 1; result->contentEnd < t && k <= m_paragraphEnd; ++k) {
    undoHyphenation(*result);
    composeRange(k, kUnboundedWidth, tabs, result);
  }
  return m_paragraphEnd;
}

// Starts and ends of the annotation bases, in order, that cut the line
// into baseline segments of their own.
std::vector<int32_t> QualityParagraph::protectionBoundaries() const {
  std::vector<int32_t> bounds;
  for (const Ref<QualityAnnotation>& annotation : m_annotations) {
    const int32_t start = annotation->baseStart();
    const int32_t end = annotation->baseEnd();
    if (annotation->getGroup() == 0 || bounds.empty()) {
      if (bounds.size() % 2 == 0) bounds.push_back(start);
      bounds.push_back(end);
    } else {
      bounds.back() = end;
    }
  }
  return bounds;
}

void QualityParagraph::positionLine(int32_t end, float lastRecord[8]) {
  TextRun* run = m_paragraph->run;
  const bool vertical = m_paragraph->vertical;
  const int32_t kind = m_cjk ? 1 : 3;
  int32_t g = m_lineStart;
  for (int32_t b : protectionBoundaries()) {
    if (b <= g || b > end) continue;
    segmentRecord(run, g, b, kind, vertical, lastRecord);
    positionItems(run, g, b, lastRecord);
    g = b;
  }
  segmentRecord(run, g, end, kind, vertical, lastRecord);
  positionItems(run, g, end, lastRecord);
}

size_t QualityParagraph::itemHolding(int32_t shapingItem) const {
  const void* key = TextRun::itemUserData(m_paragraph->run, shapingItem);
  for (size_t k = 0; k < m_items.size(); ++k) {
    if (userKeyOf(*m_items[k].record) == key) return k;
  }
  return m_items.size();
}

size_t QualityParagraph::lineStartItem() {
  const void* key = TextRun::itemUserData(m_paragraph->run, m_lineStart);
  const size_t n = m_items.size();
  for (size_t step = 0; step < n; ++step) {
    const size_t k = (m_lineStartItem + step) % n;
    if (userKeyOf(*m_items[k].record) == key) return m_lineStartItem = k;
  }
  return n;
}

void QualityParagraph::giveItemsGlyphSets(const ProgramHolder& program, int32_t lineStartTag, int32_t lineEndTag,
                                          float lineWidth, size_t count) {
  TextEngine* engine = getTextEngine();
  // Runs in a row of one font (most runs of a paragraph) share its metrics;
  // they start as those of no font, which are zeros.
  uft::Value metricsFont;
  float ascent = 0, descent = 0, size = 0;
  for (size_t i = 0; i < count; ++i) {
    InlineItem* item = m_items[i].record.get();
    // Runs are the items with a run record (asked cheaper than a cast).
    if (item->runRecord() == nullptr) {
      static_cast<ObjectRecord*>(item)->program = program;
      continue;
    }
    auto* run = static_cast<GlyphRunRecord*>(item);
    if (!(run->font == metricsFont)) {
      float gap = 0;
      getFontVerticalMetrics(run->font, engine, &ascent, &descent, &gap);
      size = run->fontSize();
      metricsFont = run->font;
    }
    GlyphSetListSource source;
    source.owner = run->shapingKey;
    source.program = program;
    source.sourceMap = run->sourceMap;
    source.runText = run->text;
    source.lineWidth = lineWidth;
    source.textStart = uint32_t(std::max(lineStartTag, run->startOffset));
    source.textEnd = uint32_t(std::min(lineEndTag, run->endOffset));
    source.defaultFont = run->record.ctsFont;
    source.faces = m_paragraph->faces;
    source.size = size;
    source.reordered = m_reordered;
    source.box[1] = ascent;
    source.box[3] = descent;
    run->glyphSets = makeGlyphSetList(std::move(source));
  }
}

bool QualityParagraph::composeLine(float width, float* lineWidth, int32_t* auxiliary,
                                   float* widestWord, uft::Value* splitPoint, float tabStart,
                                   float tabInterval) {
  prepare();
  ParagraphRun& p = *m_paragraph;
  if (m_lineStart >= m_paragraphEnd) {
    composeEmptyRest(lineWidth, auxiliary, widestWord, splitPoint);
    return true;
  }
  p.closeCombineGroup();
  TabStops tabs{{findTabStop}, tabStart, tabInterval};
  TabStopQuery* tabQuery = tabStart == 0 && tabInterval == 0 ? nullptr : &tabs.base;
  LineResult result{};
  m_paragraphEnd = composeRange(m_paragraphEnd, width, tabQuery, &result);
  const int32_t positionEnd = protectPreservedStretch(width, tabQuery, &result);
  TextRun* run = p.run;
  int32_t reordered = 0;
  if (m_withoutPrograms) {
    // Positions are read by the line's program alone.
    p.lineProgram = nullptr;
  } else {
    float record[8];
    // Only the line is positioned: what follows is positioned with its own line.
    positionLine(std::min({positionEnd, m_paragraphEnd, result.nextStart}), record);
    uint32_t metrics[8];
    std::memcpy(metrics, record, sizeof metrics);
    p.lineProgram = holdProgram(buildLineProgram(run, m_lineStart, 0, result.contentEnd, metrics, &reordered));
  }
  claimAnnotationPrograms(*this, p.lineProgram);
  m_reordered = reordered != 0;
  if (auxiliary != nullptr) *auxiliary = result.hasTab;
  m_lastLineWidth = result.setLength;
  *lineWidth = result.setLength;
  if (widestWord != nullptr) *widestWord = minContentWidth(run, m_lineStart, m_paragraphEnd, p.breaker);
  const bool last = result.nextStart >= m_paragraphEnd;
  // The line's first word did not fit whole: cut inside itself, or wider
  // than the line even with its glue shrunk.
  m_cutInsideWord = result.hyphenated == 0 &&
                    ((!last && TextRun::breakAction(run, result.nextStart) == kNoBreak) || result.setLength > width);
  const int32_t nextItem = last ? p.preparedCount : TextRun::itemUserValue(run, result.nextStart);
  *splitPoint = uft::makeStruct<SplitPoint>(splitPointDescriptor(), nextItem, result.contentEnd,
                                            result.nextStart,
                                            TextRun::itemCount(run) - m_shapedCount, m_paragraph);
  if (!m_withoutPrograms) {
    // Sets go up to the item holding the next line's start (split keeps the
    // items before it, and that one too when cut); the items after move to
    // the rest and get theirs from the line of the rest that holds them. An
    // item none holds gives every item its sets.
    const size_t reach = last ? m_items.size() : std::min(itemHolding(result.nextStart) + 1, m_items.size());
    giveItemsGlyphSets(p.lineProgram, tagAt(run, m_lineStart), tagAt(run, result.contentEnd), result.setLength, reach);
  }
  return last;
}

// Splits a run's source map at run-relative byte offset o: the head keeps
// the part before, the tail gets a map starting at its own first byte. The
// map is taken by value: head is usually the slot it comes from.
void splitSourceMap(const uft::Value map, int32_t o, int32_t x, int32_t startOffset,
                    uft::Value* head, uft::Value* tail) {
  auto num = [](int32_t v) { return uft::Value::fromInt(v); };
  if (map.isNull() || uft::Tuple::length(map) == 0) {
    *head = uft::Value();
    *tail = uft::Tuple::single(num(o));
    return;
  }
  const size_t n = uft::Tuple::length(map);
  auto at = [&](size_t i) { return uft::Tuple::at(map, i).asInt(); };
  int32_t sum = at(0);
  int32_t total = 0;
  for (size_t i = 1; i < n; i += 2) {
    total += at(i);
    if (total >= o) {
      *head = uft::Tuple::slice(map, 0, i);
      std::vector<uft::Value> rest;
      if (total - o > 0) {
        rest = {num(x + sum - startOffset), num(total - o)};
      } else {
        const int32_t gap = i + 1 < n ? at(i + 1) : 0;
        rest = {num(gap + x + sum - startOffset)};
      }
      const size_t from = rest.size() == 1 ? i + 2 : i + 1;
      for (size_t k = from; k < n; ++k) rest.push_back(uft::Tuple::at(map, k));
      *tail = uft::Tuple::fromArray(rest.data(), rest.size());
      return;
    }
    if (i + 1 < n) sum += at(i + 1);
  }
  // The split lies beyond the taken lengths: the tail starts o bytes after
  // the map's start, past every gap (sum holds the base and the gaps).
  *head = map;
  *tail = uft::Tuple::single(num(x + sum - startOffset));
}

std::shared_ptr<GlyphRunRecord> QualityParagraph::cutRun(GlyphRunRecord& run, int32_t w,
                                                         int32_t x) {
  const int32_t o = x - run.startOffset;
  auto tail = std::make_shared<GlyphRunRecord>();
  splitSourceMap(run.sourceMap, o, x, run.startOffset, &run.sourceMap, &tail->sourceMap);
  tail->locale = run.locale;
  tail->font = run.font;
  tail->resolvedFont = run.resolvedFont;
  tail->extraInteger = run.extraInteger;
  tail->extraFlag = run.extraFlag;
  tail->noWrap = run.noWrap;
  tail->breakInsideWords = run.breakInsideWords;
  tail->writingMode = run.writingMode;
  tail->combineMode = run.combineMode;
  tail->underlineOffset = run.underlineOffset;
  tail->preserveWhiteSpace = run.preserveWhiteSpace;
  tail->textOrientation = run.textOrientation;
  tail->hyphenationMode = run.hyphenationMode;
  const size_t length = uft::String::length(run.text);
  const size_t from = std::min(size_t(std::max(o, 0)), length);
  tail->text = uft::String::fromBytes(uft::String::data(run.text) + from, length - from);
  tail->shapingKey = run.shapingKey;
  tail->record = run.record;
  tail->record.run = tail.get();
  tail->record.start = x;
  tail->record.end = run.endOffset;
  tail->record.textBytes = uft::String::data(tail->text);
  tail->startOffset = x;
  tail->endOffset = run.endOffset;
  run.endOffset = w;
  run.record.end = w;
  return tail;
}

void ListItems::splitInto(ListItems& rest, size_t count, ListEntry tail) {
  const bool cut = tail.record != nullptr;
  std::vector<ListEntry> own;
  own.reserve(count + (cut ? 1 : 0));
  for (size_t i = m_first; i < m_first + count; ++i) own.push_back(std::move(m_all[i]));
  if (cut) own.push_back(m_all[m_first + count]);
  rest.m_all = std::move(m_all);
  rest.m_first = m_first + count;
  if (cut) rest.m_all[rest.m_first] = std::move(tail);
  m_all = std::move(own);
  m_first = 0;
}

Ref<ListOfGlyphRuns> QualityParagraph::split(const uft::Value& value, int32_t,
                                             int32_t* firstMovedItem, bool* itemWasCut,
                                             int32_t offset) {
  const SplitPoint* point = uft::structPayload<SplitPoint>(value, splitPointDescriptor());
  if (point != nullptr && point->run != nullptr && point->run != m_paragraph) takeShapingOf(point->run);
  prepare();
  const SplitPoint empty{0, 0, 0, 0, m_paragraph};
  if (point == nullptr) point = &empty;
  const int32_t d = point->run == m_paragraph ? 0 : point->countDelta;
  const int32_t n = point->nextStart + offset - d;
  TextRun* run = m_paragraph->run;
  const int32_t m = TextRun::itemCount(run);
  auto* rest = new QualityParagraph(m_preparedCount, m_paragraph, m_justification, m_textContext, m_writingMode,
                                    m_lineBreak, m_locale);
  Ref<ListOfGlyphRuns> result(rest);
  rest->m_lineStart = std::min(n, m);
  rest->m_paragraphEnd = m;
  rest->m_firstItem = point->nextItem;
  rest->m_preparedItems = m_preparedItems;
  rest->m_shapedCount = m_shapedCount;
  rest->m_mayNarrow = m_mayNarrow;
  *itemWasCut = false;
  if (n >= m) {
    *firstMovedItem = getItemCount();
    return result;
  }
  m_paragraphEnd = n;
  const size_t holding = n >= 1 ? itemHolding(n) : 0;
  const size_t j = holding < m_items.size() ? holding : 0;
  auto* cut = dynamic_cast<GlyphRunRecord*>(m_items.empty() ? nullptr : m_items[j].record.get());
  std::shared_ptr<GlyphRunRecord> tail;
  if (n >= 1 && cut != nullptr && TextRun::itemUserData(run, n - 1) == TextRun::itemUserData(run, n)) {
    int32_t w = tagAt(run, point->lineEnd - d);
    int32_t x = tagAt(run, n);
    if (j == 0 && w < x && offset != 0) {
      rest->m_lineStart = point->nextStart - d;
      x = w;
    }
    tail = cutRun(*cut, w, x);
    rest->m_chainHead = rest->m_chainTail = &tail->record;
    *itemWasCut = true;
  }
  const size_t kept = j + (*itemWasCut ? 1 : 0);
  ListEntry tailEntry;
  if (tail != nullptr) tailEntry = {tail, Ref<LineItem>(new QualityGlyphRun(tail))};
  m_items.splitInto(rest->m_items, kept - (tail != nullptr ? 1 : 0), std::move(tailEntry));
  moveAnnotations(*this, *rest, offset + rest->m_firstItem, rest->m_lineStart);
  if (rest->m_chainHead == nullptr) {
    for (const ListEntry& entry : rest->m_items) {
      if (RunRecord* record = entry.record->runRecord()) {
        rest->m_chainHead = rest->m_chainTail = record;
        break;
      }
    }
  }
  *firstMovedItem = int32_t(kept);
  return result;
}

}  // namespace mtext::cts
