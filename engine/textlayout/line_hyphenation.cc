// The hyphenation callbacks of the quality engine's line composition: for a
// word that does not fit, the places where it may break (soft hyphens, or a
// pattern dictionary of the word's language) and, for each, the shaped run
// of the word as it looks broken there.

#include <string>
#include <string_view>
#include <vector>

#include "text/break_classification.h"
#include "text/line_breaker.h"
#include "text/orientation.h"
#include "text/property_resolution.h"
#include "text/shaping_pass.h"
#include "text/text_client.h"
#include "text/text_encoding.h"
#include "text/text_run.h"
#include "textlayout/hyphenation.h"
#include "textlayout/quality_paragraph.h"

namespace mtext::cts {
namespace {

constexpr int32_t kPointsFailed = 0x02324401;

struct WordPoints {
  HyphenationPoints base;
  ParagraphHyphenator* owner;
  const RunRecord* record;
  int32_t wordStart;  // paragraph byte offsets
  int32_t wordEnd;
  int32_t firstUserValue;  // item index at append of the word's first character
  std::vector<HyphenationBreak> breaks;
  size_t next = 0;  // breaks[next - 1] is the current one
};

int32_t hasNextPoint(HyphenationPoints* self, int32_t*) {
  auto* points = reinterpret_cast<WordPoints*>(self);
  return points->next < points->breaks.size() ? 1 : 0;
}

void advancePoint(HyphenationPoints* self, int32_t*) {
  ++reinterpret_cast<WordPoints*>(self)->next;
}

// Appends text[from, to) of the word tagged from `tag` on and gives the new
// items the run's font, size, language and owner, with user values counting
// on from *userValue.
void appendWordPart(TextRun* run, const char* bytes, int32_t length, int32_t tag,
                 const RunRecord& record, int32_t* userValue) {
  const int32_t first = TextRun::itemCount(run);
  TextRun::MakerFields fields;
  fields.object = const_cast<LocaleRecord*>(record.localeTag);
  fields.font = const_cast<Font*>(record.ctsFont);
  fields.scale = record.size;
  fields.userData = const_cast<void*>(record.run->shapingKey);
  fields.fallback = record.fallbackMap;
  fields.firstUserValue = *userValue;
  fields.userValueStep = 1;
  TextRun::appendText(run, bytes, 0, length, nextUtf8, tag, fields);
  *userValue += TextRun::itemCount(run) - first;
}

TextRun* buildReplacement(HyphenationPoints* self, int32_t* status, int32_t* first,
                          int32_t* last) {
  auto* points = reinterpret_cast<WordPoints*>(self);
  const HyphenationBreak& b = points->breaks[points->next - 1];
  const RunRecord& record = *points->record;
  const char* word = record.textBytes + (points->wordStart - record.start);
  const int32_t wordLength = points->wordEnd - points->wordStart;
  TextRun* run = TextRun::create(heapClient(), status, 0);
  if (run == nullptr) return nullptr;
  const int32_t prefix = int32_t(b.prefixBytes);
  const int32_t resume = int32_t(b.resumeBytes);
  int32_t userValue = points->firstUserValue;
  appendWordPart(run, word, prefix, points->wordStart, record, &userValue);
  const int32_t hyphenItem = TextRun::itemCount(run) + utf8CharacterCount(b.hyphen) - 1;
  const std::string inserted = b.hyphen + b.continuation;
  userValue = points->firstUserValue + utf8CharacterCount(std::string_view(word, size_t(resume)));
  appendWordPart(run, inserted.data(), int32_t(inserted.size()), points->wordStart + prefix, record,
              &userValue);
  appendWordPart(run, word + resume, wordLength - resume, points->wordStart + resume, record,
              &userValue);
  const int32_t n = TextRun::itemCount(run);
  for (int32_t i = 0; i <= n; ++i) {
    TextRun::setBoundaryBits0to2(run, i, 2);
    TextRun::setBoundaryBits6to7(run, i, 2);
  }
  if (hyphenItem >= 0 && hyphenItem < n) {
    TextRun::setBoundaryBits0to2(run, hyphenItem, 0);
    TextRun::setBoundaryBits6to7(run, hyphenItem, 0);
  }
  resolveCharacterProperties(run, 0, n);
  for (int32_t i = hyphenItem; i >= 0 && i <= hyphenItem + 1 && i <= n; ++i) {
    TextRun::setBoundaryValue(run, i, setBoundaryBit30(TextRun::boundaryValue(run, i), 0));
  }
  const ParagraphRun& paragraph = points->owner->list->paragraph();
  markClusters(run, 0, n, paragraph.vertical ? 1 : 0, 0);
  classifyBreaks(run, 0, n, paragraph.breaker);
  *first = 0;
  *last = shapeItems(run, 0, n, nullptr, 0);
  if (TextRun::errorCode(run) != 0) {
    if (*status == 0) *status = TextRun::errorCode(run);
    TextRun::destroy(run);
    return nullptr;
  }
  return run;
}

void releaseReplacement(HyphenationPoints*, int32_t*, TextRun* run) { TextRun::destroy(run); }

// The item index (as appended) of the character at paragraph offset `tag`
// of a run: the run's first item's index plus the characters before it.
int32_t userValueAt(const QualityParagraph& list, const RunRecord& record, int32_t tag) {
  TextRun* run = list.paragraph().run;
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) {
    if (TextRun::itemUserData(run, i) == record.run->shapingKey) {
      const std::string_view before(record.textBytes, size_t(tag - record.start));
      return TextRun::itemUserValue(run, i) + utf8CharacterCount(before);
    }
  }
  return 0;
}

HyphenationPoints* openPoints(Hyphenator* self, int32_t* status, int32_t startTag, int32_t endTag) {
  auto* owner = reinterpret_cast<ParagraphHyphenator*>(self);
  const RunRecord* record = owner->list->runChain();
  while (record != nullptr && record->end <= startTag) record = record->next;
  // A word is hyphenated only inside one run.
  if (record == nullptr || startTag < record->start || endTag > record->end) return nullptr;
  if (record->hyphenation == kHyphenateNone || record->textBytes == nullptr) return nullptr;
  const std::string_view word(record->textBytes + (startTag - record->start),
                              size_t(endTag - startTag));
  const HyphenDictionary* dictionary =
      record->hyphenation == kHyphenateAuto && word.find("\xC2\xAD") == std::string_view::npos
          ? findHyphenDict(record->localeCopy, owner->list->textContext())
          : nullptr;
  std::vector<HyphenationBreak> breaks = wordBreaks(word, record->hyphenation, dictionary);
  if (breaks.empty()) return nullptr;
  auto* points = new (std::nothrow) WordPoints{
      {hasNextPoint, advancePoint, buildReplacement, releaseReplacement},
      owner,
      record,
      startTag,
      endTag,
      userValueAt(*owner->list, *record, startTag),
      std::move(breaks)};
  if (points == nullptr) setError(status, kPointsFailed);
  return points ? &points->base : nullptr;
}

void closePoints(Hyphenator*, int32_t*, HyphenationPoints* points) {
  delete reinterpret_cast<WordPoints*>(points);
}

}  // namespace

Hyphenator hyphenationCallbacks() { return Hyphenator{openPoints, closePoints}; }

}  // namespace mtext::cts
