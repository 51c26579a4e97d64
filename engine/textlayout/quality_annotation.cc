#include "textlayout/quality_annotation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "text/font_fallback_map.h"
#include "text/glyph_program.h"
#include "text/locale_record.h"
#include "text/positioning_pass.h"
#include "text/text_encoding.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"
#include "textlayout/font_core.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_matching.h"
#include "textlayout/font_set.h"
#include "textlayout/locale.h"
#include "textlayout/memory_fonts.h"
#include "textlayout/quality_paragraph.h"

namespace mtext::cts {
namespace {

namespace atoms = uft::atoms;

constexpr int32_t kSoftHyphen = 0xAD;
constexpr int32_t kWordJoiner = 0x2060;

int32_t firstTextItem(const TextRun* run) {
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) {
    if (TextRun::isTextItem(run, i) != 0) return i;
  }
  return -1;
}

int32_t lastTextItem(const TextRun* run) {
  for (int32_t i = TextRun::itemCount(run) - 1; i >= 0; --i) {
    if (TextRun::isTextItem(run, i) != 0) return i;
  }
  return -1;
}

bool isBaseItem(const TextRun* run, int32_t i) {
  return TextRun::isTextItem(run, i) != 0 || TextRun::itemKind(run, i) == 4;
}

// How composition fits the text over its base, from the placement settings:
// the alignment is where a narrower text sits (start, centre, end) and where
// a widened base takes its rest (after it, both sides, before it); a
// distribution spreads a wider text's base and is also how a narrower text
// is spread over its base; the edge setting keeps spread glue off a base end
// that has no neighbour; the first overhang setting and span word are
// handed on as they are.
AnnotationFit fitOf(const QualityAnnotation::Settings& s) {
  AnnotationFit f{};
  f.overhangType = s.setting0;
  f.distribute = s.distribution != 0 ? 1 : 0;
  f.textAlign = s.distribution;
  f.baseAlign = s.distribution;
  f.position = s.alignment;
  f.edgeMode = s.alignment == 1 ? 1 : s.alignment == 2 ? 2 : 0;
  f.noOverhangEdges = s.edge;
  f.weightMode = s.span[0];
  return f;
}

}  // namespace

QualityAnnotation::QualityAnnotation(QualityParagraph* owner) : m_owner(owner) {
  TextRun* run = owner->paragraph().run;
  m_child = TextRun::addChildRun(run, 0);
  m_baseStart = TextRun::itemCount(run);
}

QualityAnnotation::QualityAnnotation(const QualityAnnotation& from, QualityParagraph* rest)
    : m_owner(rest),
      m_child(from.m_child),
      m_baseStart(from.m_baseStart),
      m_baseEnd(from.m_baseEnd),
      m_halfSize(from.m_halfSize),
      m_kind(from.m_kind),
      m_group(from.m_group),
      m_settings(from.m_settings) {}

QualityAnnotation::~QualityAnnotation() = default;

void QualityAnnotation::setKind(int32_t kind) {
  m_kind = kind;
  if (kind == 0) {
    m_settings.span[0] = 1;
    m_settings.span[1] = 2;
  } else if (kind == 1) {
    m_settings.perCharacter = 1;
    m_settings.alignment = 1;
    m_settings.distribution = 0;
    m_settings.edge = 0;
    m_settings.span[0] = 0;
    m_settings.span[1] = 1;
    m_halfSize = true;
  }
}

void QualityAnnotation::setPlacement(int32_t code) {
  Settings& s = m_settings;
  // Alignment codes: alignment, distribution, edge.
  struct Alignment {
    int32_t code;
    int32_t alignment;
    int32_t distribution;
    int32_t edge;
  };
  static constexpr Alignment kAlignments[] = {{0x200, 1, 3, 0}, {0x400, 0, 0, 0}, {0x600, 1, 0, 0},
                                              {0x800, 2, 0, 0}, {0xA00, 1, 1, 0}, {0xC00, 1, 3, 0},
                                              {0xE00, 1, 3, 1}};
  switch (code) {
    case 0x0: s.setting0 = 0; s.side[0] = 0; s.side[1] = 2; return;
    case 0x100: s.setting0 = 0; s.side[0] = 2; s.side[1] = 0; return;
    case 0x1000: s.span[0] = 1; s.span[1] = 2; return;
    case 0x2000: s.span[0] = 0; s.span[1] = 1; return;
    case 0x10000: m_halfSize = true; return;
    default: break;
  }
  for (const Alignment& a : kAlignments) {
    if (a.code == code) {
      s.perCharacter = 0;
      s.alignment = a.alignment;
      s.distribution = a.distribution;
      s.edge = a.edge;
    }
  }
}

void QualityAnnotation::appendBase(LineItem* item, int32_t group) {
  if (m_owner == nullptr) return;
  std::shared_ptr<InlineItem> record = recordOf(item);
  if (auto* run = dynamic_cast<GlyphRunRecord*>(record.get())) {
    run->hyphenationMode = 0;  // base text is never hyphenated
  }
  m_owner->appendRecord(record);
  if (m_group == 0) m_group = group;
}

void QualityAnnotation::appendAnnotationText(GlyphRun* run, const uft::Value& value) {
  auto* quality = dynamic_cast<QualityGlyphRun*>(run);
  if (quality == nullptr || m_owner == nullptr) return;
  if (m_kind == 1 && m_hasParts) {
    // Every mark after the first is a per-character part of its own.
    Ref<Annotation> part = m_owner->beginAnnotation();
    auto* annotation = static_cast<QualityAnnotation*>(part.get());
    annotation->setKind(1);
    annotation->setPlacement(0);
    annotation->setPlacement(0x600);
    annotation->appendAnnotationText(run, value);
    m_parts.push_back(Ref<QualityAnnotation>(annotation));
    return;
  }
  if (m_kind != 0 && m_kind != 1) return;
  m_hasParts = m_kind == 1;
  m_texts.push_back(std::unique_ptr<AnnotationText>(
      new AnnotationText{this, Ref<GlyphRun>(run), quality->record(), value, 0, 0, 0, 0}));
}

Ref<GlyphRun> QualityAnnotation::getTextRun(int32_t index) {
  if (index < 0 || size_t(index) >= m_texts.size()) return Ref<GlyphRun>();
  return m_texts[size_t(index)]->run;
}

uft::Value QualityAnnotation::getTextValue(int32_t index) {
  if (index < 0 || size_t(index) >= m_texts.size()) return uft::Value();
  return m_texts[size_t(index)]->value;
}

void QualityAnnotation::getTextPosition(int32_t index, float* x, float* y) {
  *x = 0;
  *y = 0;
  if (index < 0 || size_t(index) >= m_texts.size()) return;
  const AnnotationText& t = *m_texts[size_t(index)];
  *x = t.originX + t.shiftX;
  *y = t.originY + t.shiftY;
}

void QualityAnnotation::finish() {
  if (m_owner == nullptr) return;
  if (m_kind == 0) monoLayout();
  if (m_kind == 1) perCharacterLayout();
}

// Appends one annotation text to the child run, in the font its run asks
// for (kind 1: the emphasis-mark face) at its size (halved when set so).
void QualityAnnotation::layOutText(AnnotationText& text, int32_t index) {
  ParagraphRun& paragraph = m_owner->paragraph();
  GlyphRunRecord& r = *text.record;
  TextRun* child = m_child->run;
  const FontInfo* entry = r.entry();
  const float size = (entry != nullptr ? entry->size : 0.0f) * (m_halfSize ? 0.5f : 1.0f);
  const Font* font = selectRunFaces(paragraph, r, m_kind == 1);
  const LocaleRecord* tag = paragraph.localeRecordOf(r.locale);
  r.record.ctsFont = font;
  r.record.size = size;
  r.record.localeTag = tag;
  r.record.run = &r;
  r.record.hyphenation = 0;
  r.record.localeCopy = r.locale;
  r.record.textBytes = uft::String::data(r.text);
  r.startOffset = r.record.start = endTag(child);
  const int32_t length = int32_t(uft::String::length(r.text));
  r.endOffset = r.startOffset;
  if (length > 0) {
    const bool vertical = paragraph.vertical;
    appendRunText(child, r.record.textBytes, length, r.startOffset,
                  {tag, font, size, &text, r.record.fallbackMap, orientationCode(vertical, 0, r.textOrientation),
                   styleCodes(vertical, r.locale), index});
    r.endOffset = endTag(child);
  }
  r.record.end = r.endOffset;
}

void QualityAnnotation::monoLayout() {
  ParagraphRun& paragraph = m_owner->paragraph();
  paragraph.closeCombineGroup();
  if (m_child == nullptr) return;
  for (size_t i = 0; i < m_texts.size(); ++i) layOutText(*m_texts[i], int32_t(i));
  TextRun* run = paragraph.run;
  const int32_t count = TextRun::itemCount(run);
  if (m_baseEnd <= m_baseStart) m_baseEnd = count;
  int32_t start = m_baseStart;
  int32_t end = std::min(m_baseEnd, count);
  while (start < end && !isBaseItem(run, start)) ++start;
  while (end > start && !isBaseItem(run, end - 1)) --end;
  if (start >= end) return;
  m_baseStart = start;
  m_baseEnd = end;
  TextRun* child = m_child->run;
  const int32_t f = firstTextItem(child);
  if (f < 0) return;
  float record[8];
  rangeBaselineRecord(child, 0, TextRun::itemCount(child), 3, 0, record);
  std::copy(record, record + 6, m_child->baselines);
  if (!paragraph.vertical) return;
  const bool wide = isWide(TextRun::itemCode(child, f)) != 0;
  const bool marked = m_kind == 1 && !wide;
  if (marked) TextRun::setItemLevel(child, f, 1);
  bool u = !wide;  // the text is not wide: set beside the base as it stands
  if (m_kind == 0) {
    for (const std::unique_ptr<AnnotationText>& text : m_texts) {
      if (uft::String::length(text->record->text) == 0) continue;
      const uft::Value& o = text->record->textOrientation;
      const uft::AtomIndex atom = o.isString() ? o.atomIndex() : 0;
      if (atom == atoms::k_sideways || atom == atoms::k_sideways_right) return;
      if (atom == atoms::k_upright) u = false;
      break;
    }
  }
  if (!marked && u) return;
  float offsets[6];
  int32_t status = 0;
  computeBaselineOffsets(&status, static_cast<const Font*>(TextRun::itemFont(child, f)),
                         TextRun::itemScale(child, f), 3, 0, offsets);
  for (const std::unique_ptr<AnnotationText>& text : m_texts) {
    text->shiftX = -offsets[0];
    text->shiftY = -offsets[2];
  }
}

// The next base unit from `from`: soft hyphens and white space are
// skipped; a word joiner, an object and a word joiner form one unit.
// Returns its start (-1 when none) and stores its end.
int32_t QualityAnnotation::nextBaseUnit(int32_t from, int32_t* end) const {
  TextRun* run = m_owner->paragraph().run;
  const int32_t n = TextRun::itemCount(run);
  for (int32_t i = from; i < n; ++i) {
    const bool text = TextRun::isTextItem(run, i) != 0;
    const int32_t code = text ? TextRun::itemCode(run, i) : -1;
    if (text && (code == kSoftHyphen || isWhiteSpace(code) != 0)) continue;
    if (code == kWordJoiner && n - i > 2) {
      const int32_t kind = TextRun::itemKind(run, i + 1);
      if ((kind == 5 || kind == 6) && TextRun::isTextItem(run, i + 2) != 0 &&
          TextRun::itemCode(run, i + 2) == kWordJoiner) {
        *end = i + 3;
        return i;
      }
    }
    if (isBaseItem(run, i)) {
      *end = i + 1;
      return i;
    }
  }
  return -1;
}

void QualityAnnotation::perCharacterLayout() {
  m_owner->paragraph().closeCombineGroup();
  int32_t end = 0;
  const int32_t start = nextBaseUnit(m_baseStart, &end);
  if (start >= 0) {
    m_baseStart = start;
    m_baseEnd = end;
  }
  monoLayout();
  int32_t from = start >= 0 ? end : -1;
  for (const Ref<QualityAnnotation>& part : m_parts) {
    part->m_kind = 1;
    part->setKind(1);
    part->m_settings.side[0] = m_settings.side[0];
    part->m_settings.side[1] = m_settings.side[1];
    part->m_settings.setting0 = m_settings.setting0;
    const int32_t unit = from >= 0 ? nextBaseUnit(from, &end) : -1;
    if (unit < 0) {
      from = -1;
      part->m_baseStart = part->m_baseEnd = 0;
      continue;
    }
    part->m_baseStart = unit;
    part->m_baseEnd = end;
    part->monoLayout();
    from = end;
  }
  m_parts.clear();
}

void QualityAnnotation::bind() {
  if (m_child == nullptr || m_owner == nullptr) return;
  TextRun* child = m_child->run;
  const int32_t first = firstTextItem(child);
  if (first < 0 || m_baseEnd <= m_baseStart) return;
  const int32_t a = boundaryTag(TextRun::boundaryValue(child, first));
  const int32_t b = boundaryTag(TextRun::boundaryValue(child, lastTextItem(child) + 1));
  TextRun* run = m_owner->paragraph().run;
  TextRun::setBoundaryAttachment(run, m_baseStart, 0, child, a);
  while (m_baseEnd < TextRun::itemCount(run) && TextRun::isTextItem(run, m_baseEnd) != 0 &&
         TextRun::itemCode(run, m_baseEnd) == kSoftHyphen) {
    ++m_baseEnd;
  }
  TextRun::setBoundaryAttachment(run, m_baseEnd, 2, child, b);
  if (m_kind == 0) markDivisions(run, child);
  m_child->fit = fitOf(m_settings);
  // The side: the text's far edge of the em box meets the base's near one
  // (over: its bottom on the base's top, under: its top on the base's
  // bottom), so the two never overlap.
  m_child->lineBaseline = m_settings.side[0];
  m_child->ownBaseline = m_settings.side[1];
}

// A base divided by a line end takes on each line the text runs nearest
// its share of the base there: at a boundary inside the base the text is
// divided at the start of a run (or at its end) whose share of the text,
// in characters, is nearest the share of the base before the boundary, the
// later one on a tie. A run is never cut: each one shows whole, on the line
// that holds the most of the base under it.
void QualityAnnotation::markDivisions(TextRun* run, TextRun* child) const {
  const int32_t first = firstTextItem(child);
  const int32_t end = lastTextItem(child) + 1;
  struct Division {
    int32_t item;
    int32_t tag;
  };
  std::vector<Division> divisions;
  int32_t k = first;
  for (const std::unique_ptr<AnnotationText>& text : m_texts) {
    const GlyphRunRecord& r = *text->record;
    if (r.endOffset <= r.startOffset) continue;
    while (k < end && boundaryTag(TextRun::boundaryValue(child, k)) < r.startOffset) ++k;
    divisions.push_back({k, r.startOffset});
  }
  divisions.push_back({end, boundaryTag(TextRun::boundaryValue(child, end))});
  // The base's share counts no white space, so that a line ending before
  // or after a space divides the text alike: where the line's content ends
  // and where the next line starts.
  const auto letter = [run](int32_t i) {
    return TextRun::isTextItem(run, i) == 0 || isWhiteSpace(TextRun::itemCode(run, i)) == 0;
  };
  int32_t letters = 0;
  for (int32_t i = m_baseStart; i < m_baseEnd; ++i) letters += letter(i) ? 1 : 0;
  const float base = float(std::max(letters, 1));
  const float text = float(std::max(end - first, 1));
  int32_t before = 0;
  for (int32_t i = m_baseStart + 1; i < m_baseEnd; ++i) {
    before += letter(i - 1) ? 1 : 0;
    const float share = float(before) / base;
    const Division* nearest = &divisions.front();
    for (const Division& d : divisions) {
      if (std::abs(float(d.item - first) / text - share) <= std::abs(float(nearest->item - first) / text - share)) {
        nearest = &d;
      }
    }
    TextRun::setBoundaryAttachment(run, i, 1, child, nearest->tag);
  }
}

Ref<QualityAnnotation> QualityAnnotation::continuation(QualityParagraph* rest, int32_t baseStart, int32_t boundary) {
  Ref<QualityAnnotation> next(new QualityAnnotation(*this, rest));
  next->m_baseStart = baseStart;
  if (m_child == nullptr || m_owner == nullptr) return next;
  TextRun* child = m_child->run;
  void* record = nullptr;
  const int32_t at = TextRun::boundaryAttachment(m_owner->paragraph().run, boundary, 1, 1, &record);
  if (record != child || at < 0 || at > TextRun::itemCount(child)) return next;
  const int32_t tag = boundaryTag(TextRun::boundaryValue(child, at));
  const auto moved = std::find_if(m_texts.begin(), m_texts.end(), [tag](const std::unique_ptr<AnnotationText>& t) {
    return t->record->startOffset >= tag && t->record->endOffset > t->record->startOffset;
  });
  for (auto it = moved; it != m_texts.end(); ++it) {
    (*it)->annotation = next.get();
    next->m_texts.push_back(std::move(*it));
  }
  m_texts.erase(moved, m_texts.end());
  return next;
}

bool QualityAnnotation::claimProgram(const void* ownerKey, const GlyphProgram* program, float x,
                                     float y) {
  for (const std::unique_ptr<AnnotationText>& text : m_texts) {
    if (text.get() != ownerKey) continue;
    m_program = std::shared_ptr<const GlyphProgram>(program, [](const GlyphProgram*) {});
    text->originX = x;
    text->originY = y;
    return true;
  }
  return false;
}

void QualityAnnotation::prepareGlyphSets(float x) {
  if (m_program == nullptr || m_child == nullptr) return;
  TextRun* child = m_child->run;
  const int32_t n = TextRun::itemCount(child);
  const int32_t childStart = n == 0 ? 0 : boundaryTag(TextRun::boundaryValue(child, 0));
  const int32_t childEnd = endTag(child);
  for (const std::unique_ptr<AnnotationText>& text : m_texts) {
    GlyphRunRecord& r = *text->record;
    float ascent = 0, descent = 0, gap = 0;
    getFontVerticalMetrics(r.font, getTextEngine(), &ascent, &descent, &gap);
    GlyphSetListSource source;
    source.owner = text.get();
    source.program = m_program;
    source.sourceMap = r.sourceMap;
    source.runText = r.text;
    source.lineWidth = x;
    source.textStart = uint32_t(std::max(childStart, r.startOffset));
    source.textEnd = uint32_t(std::min(childEnd, r.endOffset));
    source.defaultFont = r.record.ctsFont;
    source.faces = m_owner->paragraph().faces;
    source.size = r.fontSize() * (m_halfSize ? 0.5f : 1.0f);
    source.box[1] = ascent;
    source.box[3] = descent;
    source.boxValid = false;
    source.annotationContent = true;
    r.glyphSets = makeGlyphSetList(std::move(source));
  }
}

void moveAnnotations(QualityParagraph& from, QualityParagraph& rest, int32_t firstItem, int32_t boundary) {
  std::vector<Ref<QualityAnnotation>> kept;
  for (Ref<QualityAnnotation>& annotation : from.m_annotations) {
    if (annotation->baseStart() >= firstItem) {
      annotation->setOwner(&rest);
      rest.m_annotations.push_back(annotation);
      continue;
    }
    if (annotation->baseEnd() > firstItem) {
      rest.m_annotations.push_back(annotation->continuation(&rest, firstItem, boundary));
    }
    kept.push_back(annotation);
  }
  from.m_annotations = std::move(kept);
}

namespace {

// Walks a line's program for nested programs of other orientations than a
// quarter turn (annotation text) and gives each to the annotation owning
// the first glyph after it, with the glyph's pen position as the origin.
struct ClaimPass {
  GlyphProgramSink sink;
  QualityParagraph* list;
  const GlyphProgram* pending = nullptr;
  float pendingX = 0;
  float pendingY = 0;
};

int32_t claimGlyph(GlyphProgramSink* sink, const Font*, uint32_t, float, int32_t, void* owner,
                   float x, float y, int32_t) {
  auto* pass = reinterpret_cast<ClaimPass*>(sink);
  if (pass->pending == nullptr) return 0;
  for (int32_t i = 0; i < pass->list->getAnnotationCount(); ++i) {
    Ref<Annotation> a = pass->list->getAnnotation(i);
    if (static_cast<QualityAnnotation*>(a.get())
            ->claimProgram(owner, pass->pending, x + pass->pendingX, y + pass->pendingY)) {
      break;
    }
  }
  pass->pending = nullptr;
  return 0;
}

int32_t claimNested(GlyphProgramSink* sink, const GlyphProgram* program, float x, float y,
                    int32_t rotation) {
  auto* pass = reinterpret_cast<ClaimPass*>(sink);
  pass->pending = rotation == 1 ? nullptr : program;
  pass->pendingX = x;
  pass->pendingY = y;
  GlyphProgram::play(program, sink);
  return 0;
}

}  // namespace

void claimAnnotationPrograms(QualityParagraph& list, const ProgramHolder& program) {
  if (program == nullptr || list.getAnnotationCount() == 0) return;
  ClaimPass pass{{claimGlyph, nullptr, claimNested, nullptr}, &list};
  GlyphProgram::play(program.get(), &pass.sink);
}

Ref<Annotation> QualityParagraph::beginAnnotation() {
  appendPending();
  m_paragraph->closeCombineGroup();
  Ref<QualityAnnotation> annotation(new QualityAnnotation(this));
  m_annotations.push_back(annotation);
  return Ref<Annotation>(annotation.get());
}

Ref<Annotation> QualityParagraph::getAnnotation(int32_t index) {
  if (index < 0 || size_t(index) >= m_annotations.size()) return Ref<Annotation>();
  return Ref<Annotation>(m_annotations[size_t(index)].get());
}

void QualityParagraph::finishAnnotations() {
  // Without annotations the items may wait for preparation, which closes
  // the combine group itself.
  if (m_annotations.empty()) return;
  appendPending();
  m_paragraph->closeCombineGroup();
  for (const Ref<QualityAnnotation>& annotation : m_annotations) annotation->bind();
}

void QualityParagraph::prepareAnnotationGlyphSets(float x) {
  for (const Ref<QualityAnnotation>& annotation : m_annotations) annotation->prepareGlyphSets(x);
}

}  // namespace mtext::cts
