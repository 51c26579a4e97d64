// The quality engine's interface objects for runs and inline objects, its
// font instances and the process-wide engine object.

#include <atomic>

#include "foundation/string.h"
#include "foundation/tuple.h"
#include "text/text_run.h"
#include "textlayout/font_matching.h"
#include "textlayout/font_set.h"
#include "textlayout/locale.h"
#include "textlayout/quality_internal.h"
#include "textlayout/quality_paragraph.h"

namespace mtext::cts {

// Sets the record's uncounted back pointer, through which QualityParagraph::getItem finds the
// interface object again from its record. The record is shared with the lists and may outlive this
// object.
QualityGlyphRun::QualityGlyphRun(std::shared_ptr<GlyphRunRecord> record)
    : m_record(std::move(record)) {
  m_record->owner = this;
}

QualityGlyphRun::~QualityGlyphRun() {
  // Cleared only while it still names this object: a later interface object over the same record
  // has put itself there, and its pointer must stay.
  if (m_record->owner == this) m_record->owner = nullptr;
}

// Reads the glyph sets that composing a line leaves in the record, so a run not yet composed has
// zero extent.
void QualityGlyphRun::extent(float* start, float* end, float* trailing) {
  *start = 0;
  *end = 0;
  *trailing = 0;
  if (m_record->glyphSets.isNull()) return;
  // A failed call may have written either value, so both are set back to zero.
  if (!glyphSetListExtent(m_record->glyphSets, start, end)) {
    *start = 0;
    *end = 0;
  }
}

void QualityGlyphRun::getInkBounds(float bounds[4]) {
  bounds[0] = 1000;
  bounds[1] = 1000;
  bounds[2] = -1000;
  bounds[3] = -1000;
}

QualityExternalObject::QualityExternalObject(std::shared_ptr<ObjectRecord> record)
    : m_record(std::move(record)) {
  m_record->owner = this;
}

QualityExternalObject::~QualityExternalObject() {
  if (m_record->owner == this) m_record->owner = nullptr;
}

// Gives a position in the line, not just a size: the object's marker is looked up by its shaping
// key in the program of the line it was last composed into. With the marker at 120 and a width of
// 30, start is 120 and end 150.
void QualityExternalObject::extent(float* start, float* end, float* trailing) {
  const float x = locateObjectMarker(m_record->program, m_record->shapingKey);
  *start = x;
  *end = x + m_record->width;
  *trailing = 0;
}

// A null item, or one of another class, fails both casts and gives null, which appendRecord
// ignores.
std::shared_ptr<InlineItem> recordOf(LineItem* item) {
  if (auto* run = dynamic_cast<QualityGlyphRun*>(item)) return run->record();
  if (auto* object = dynamic_cast<QualityExternalObject*>(item)) return object->record();
  return nullptr;
}

// The copy's two instance slots stay empty, so this object holds no reference to a font instance.
QualityFontInstance::QualityFontInstance(const FontInfo& entry)
    : m_entry(new FontInfo{entry.properties, entry.faceTable, entry.size, {}, {}}) {}

const FontMetrics& QualityFontInstance::metrics() const {
  if (m_metrics == nullptr) m_metrics.reset(new FontMetrics(faceMetrics(*m_entry)));
  return *m_metrics;
}

// Locale values with equal tags share a selection, since the tag's characters are compared. The
// reference points into m_selections: a later call that adds a selection may move the elements, so
// it must not be kept across one.
const FaceSelection& QualityFontInstance::facesFor(const uft::Value& locale, TextCoverage coverage) const {
  const char* tag = localeTagChars(locale);
  for (const Selection& selection : m_selections) {
    if (selection.tag == tag && selection.coverage.wide == coverage.wide &&
        selection.coverage.scriptGroups == coverage.scriptGroups) {
      return selection.faces;
    }
  }
  m_selections.push_back({tag, coverage, selectFaces(*m_entry, locale, true, nullptr, coverage)});
  return m_selections.back().faces;
}

// The values are for size 1, whatever the text context; getFontVerticalMetrics scales them by the
// entry's size.
void QualityFontInstance::verticalMetrics(float* ascent, float* descent, float* lineGap,
                                          const uft::Value&) const {
  *ascent = metrics().ascent;
  *descent = metrics().descent;
  *lineGap = metrics().lineGap;
}

float QualityFontInstance::xHeight(const uft::Value&) const { return metrics().xHeight; }

namespace {

class QualityEngine final : public TextEngine {
 public:
  // Only stores the settings. Offsets, resolved face and shaping key are filled in when a list
  // appends the record, the glyph sets when a line is composed.
  Ref<GlyphRun> createGlyphRun(const uft::Value&, const GlyphRunSettings& s) override {
    auto record = std::make_shared<GlyphRunRecord>();
    record->locale = s.locale;
    record->font = s.font;
    // Held as UTF-8 because cutRun cuts the text at byte offsets.
    record->text = utf8RunText(s.text);
    record->sourceMap = keptSourceMap(s.sourceMap);
    record->extraInteger = s.extraInteger;
    record->glyphOffsets = s.glyphOffsets;
    record->extraFlag = s.extraFlag;
    record->noWrap = static_cast<uint8_t>(s.noWrap);
    record->breakInsideWords = static_cast<uint8_t>(s.breakInsideWords != 0);
    record->hyphenationMode = s.hyphenationMode;
    record->writingMode = s.writingMode;
    record->combineMode = s.combineMode;
    record->preserveWhiteSpace = s.preserveWhiteSpace;
    record->textOrientation = s.textOrientation;
    record->letterSpacing = s.letterSpacing;
    record->textTransform = s.textTransform;
    return Ref<GlyphRun>(new QualityGlyphRun(std::move(record)));
  }

  Ref<ExternalObject> createExternalObject(float width, int32_t breakMode,
                                           const uft::Value& writingMode, const uft::Value& locale,
                                           int32_t itemKindFlag,
                                           int32_t preserveWhiteSpace) override {
    auto record = std::make_shared<ObjectRecord>();
    record->width = width;
    record->breakMode = breakMode;
    record->writingMode = writingMode;
    record->locale = locale;
    // Compared with zero before narrowing, since a plain cast would turn 256 into 0.
    record->itemKindFlag = static_cast<uint8_t>(itemKindFlag != 0);
    record->preserveWhiteSpace = preserveWhiteSpace;
    return Ref<ExternalObject>(new QualityExternalObject(std::move(record)));
  }

  Ref<ListOfGlyphRuns> createListOfGlyphRuns(const uft::Value& justification,
                                             const uft::Value& textContext,
                                             const uft::Value& writingMode,
                                             const uft::Value& lineBreak,
                                             const uft::Value& locale) override {
    // The lists keep the counter's address, so this engine must outlive them. The result is null
    // when no shaping run can be created.
    return makeParagraphList(&m_preparedParagraphs, justification, textContext, writingMode, lineBreak, locale);
  }

  void loadFontInstance(FontInfo& entry) override {
    // The instance copies what it needs from the entry, so later changes to the entry's size or
    // face table do not reach it until it is loaded again.
    entry.qualityInstance = Ref<FontInstance>(new QualityFontInstance(entry));
  }
  bool hasFontInstance(const FontInfo& entry) override { return bool(entry.qualityInstance); }
  [[nodiscard]] int64_t paragraphCharacterLimit() const override { return TextRun::kMaxItems; }
  Ref<FontInstance> getFontInstance(const FontInfo& entry) override {
    return entry.qualityInstance;
  }
  [[nodiscard]] uint64_t preparedParagraphCount() const override {
    // Relaxed order is enough: the number stands alone and no other data is published through it.
    return m_preparedParagraphs.load(std::memory_order_relaxed);
  }

 private:
  // Atomic: the one engine serves the layouts of every thread.
  std::atomic<uint64_t> m_preparedParagraphs{0};
};

}  // namespace

TextEngine* getTextEngine() {
  // Made on the first call, which the language makes safe for concurrent callers; they get a
  // pointer they do not own.
  static QualityEngine engine;
  return &engine;
}

}  // namespace mtext::cts

namespace mtext {

uft::Value utf8RunText(const uft::Value& text) {
  if (!text.isString()) return uft::String::fromCString("");
  return uft::String::utf8Form(text);
}

// A map is a base followed by pairs of a length and a gap, as splitSourceMap reads it, so its
// length is odd: (4, 10, 3) is kept, while (4, 10) and an empty tuple become null. Splitting keeps
// the length odd.
uft::Value keptSourceMap(const uft::Value& map) {
  if (!uft::Tuple::isTuple(map)) return uft::Value();
  return uft::Tuple::length(map) % 2 == 1 ? map : uft::Value();
}

// Every early return leaves zeros, and giveItemsGlyphSets counts on that for a null font.
void getFontVerticalMetrics(const uft::Value& font, TextEngine* engine, float* ascent,
                            float* descent, float* lineGap) {
  *ascent = 0;
  *descent = 0;
  *lineGap = 0;
  const CSSFontInternal* css = CSSFontInternal::fromValue(font);
  // The entry is taken as mutable so that an instance loaded here stays with the font for later
  // calls.
  FontInfo* entry = css != nullptr ? FontInfo::mutableFromValue(css->entry) : nullptr;
  if (entry == nullptr) return;
  if (!engine->hasFontInstance(*entry)) engine->loadFontInstance(*entry);
  Ref<FontInstance> instance = engine->getFontInstance(*entry);
  if (!instance) return;
  instance->verticalMetrics(ascent, descent, lineGap, css->textContext);
  *ascent *= entry->size;
  *descent *= entry->size;
  *lineGap *= entry->size;
}

// Returns the x-height scaled by the font's size: 0.5 at size 16 gives 8. A font without an entry,
// or without an instance, gives 0.
float getFontXHeight(const uft::Value& font, TextEngine* engine) {
  const CSSFontInternal* css = CSSFontInternal::fromValue(font);
  const FontInfo* entry = css != nullptr ? FontInfo::fromValue(css->entry) : nullptr;
  if (entry == nullptr) return 0;
  // The entry is const here, so loading works on a copy: an instance the font already has is
  // shared, while a new one is stored in the copy and not in the font.
  FontInfo copy{entry->properties, entry->faceTable, entry->size, entry->qualityInstance,
                entry->speedInstance};
  if (!engine->hasFontInstance(copy)) engine->loadFontInstance(copy);
  Ref<FontInstance> instance = engine->getFontInstance(copy);
  return instance ? instance->xHeight(css->textContext) * entry->size : 0.0f;
}

}  // namespace mtext
