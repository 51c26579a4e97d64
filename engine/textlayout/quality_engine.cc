// The quality engine's object, its font instances, and the runs and inline
// objects of its paragraphs: how each is appended to the paragraph's one
// shaping run.

#include <algorithm>
#include <cstring>

#include "fontscaler/font.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "text/case_and_symbol_passes.h"
#include "text/font_fallback_map.h"
#include "text/line_breaker.h"
#include "text/locale_record.h"
#include "text/positioning_pass.h"
#include "text/text_client.h"
#include "text/text_encoding.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"
#include "textlayout/builtin_fonts.h"
#include "textlayout/font_core.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_matching.h"
#include "textlayout/font_set.h"
#include "textlayout/locale.h"
#include "textlayout/memory_fonts.h"
#include "textlayout/quality_internal.h"

namespace mtext::cts {
namespace {

namespace atoms = uft::atoms;

// The fallback resolver: font values stored in the maps are the shaping
// core's fonts themselves (kept alive by the faces the paragraph retains).
void* resolveFont(FontResolver*, Client*, int32_t*, uintptr_t font) {
  // The map stores each font as an integer made from its pointer in fallbackMapOf, so resolving it
  // is only the cast back. Both casts must change together.
  return reinterpret_cast<void*>(font);
}
FontResolver gResolver{resolveFont};

// Null when the value is no face or its core cannot be had. The callers either test for it or pass
// the null on.
const Font* fontOfFace(const uft::Value& face) {
  const FontFaceInfo* info = FontFaceInfo::fromValue(face);
  FontCore* core = info != nullptr ? ensureFontCore(info->face) : nullptr;
  return core != nullptr ? core->font() : nullptr;
}

// The run's underline offset below the baseline for the items just added.
float underlineOffsetOf(TextRun* run, int32_t first, int32_t end, const Font* font, float size,
                        bool eastAsian, bool vertical) {
  const float upem = float(Font::unitsPerEm(font));
  if (font == nullptr || upem <= 0) return 0;
  float d = 0;
  float c = 0;
  if (eastAsian) {
    int32_t ascender = 0, descender = 0, gap = 0;
    font->verticalMetrics(&ascender, &descender, &gap);
    d = float(descender);
    float record[8];
    // Adds the distance between two baselines of the range to the descender. It is already in text
    // units, as the record is computed at the item's scale, so it is not scaled again below.
    rangeBaselineRecord(run, first, end, 2, vertical ? 1 : 0, record);
    c = record[1] - record[3];
  } else {
    int32_t position = 0, thickness = 0;
    font->underlineMetrics(&position, &thickness);
    d = float(position);
  }
  // Font units below the baseline are negative, hence the sign change. At size 20 with 1000 units
  // per em, a position of -100 gives 20 * 100 / 1000 = 2 below the baseline.
  return size * -d / upem + c;
}

}  // namespace

// Vertical text and text of an East Asian locale share one pair of codes, whatever the other
// condition says. appendRunText compares the result with the codes new items already have.
uint16_t styleCodes(bool vertical, const uft::Value& locale) {
  return vertical || isEastAsianGroup(localeLanguageGroup(locale)) ? 0x0101 : 0x0303;
}

int32_t orientationCode(bool vertical, int32_t combineMode, const uft::Value& orientation) {
  // The orientation property counts only in vertical text that is not combined. Horizontal text
  // and combined groups take 4 without looking at it.
  if (!vertical || combineMode != 0) return 4;
  const uft::AtomIndex atom = orientation.isString() ? orientation.atomIndex() : 0;
  if (atom == atoms::k_sideways || atom == atoms::k_sideways_right) return 0;
  return atom == atoms::k_upright ? 1 : 4;
}

// A run of n items has n + 1 boundaries, and boundary n follows the last item. Its tag is where
// the next append starts, so offsets run on from one item of the paragraph to the next.
int32_t endTag(const TextRun* run) {
  const int32_t n = TextRun::itemCount(run);
  return n == 0 ? 0 : boundaryTag(TextRun::boundaryValue(run, n));
}

// The boundaries between new items are made with the settings the text's
// boundaries take: only the one before its first item needs them set.
static_assert(boundary_settings::kLigatureLevel.get(kFreshBoundarySettings) == 2 &&
              boundary_settings::kJoinState.get(kFreshBoundarySettings) == 2);

// Returns the index of the first new item. The caller reads the end from the run's item count, and
// an append that added nothing returns that same count.
int32_t appendRunText(TextRun* run, const char* text, int32_t length, int32_t tag,
                      const TextItemSettings& s) {
  const int32_t first = TextRun::itemCount(run);
  TextRun::MakerFields fields;
  fields.object = const_cast<LocaleRecord*>(s.localeTag);
  fields.font = const_cast<Font*>(s.font);
  fields.scale = s.size;
  fields.userData = s.userData;
  fields.fallback = s.fallbackMap;
  fields.level = s.level;
  // A negative user value numbers the items by their own index: three items added to a run of five
  // get 5, 6 and 7. With a user value of 9 all three get 9.
  fields.firstUserValue = s.userValue < 0 ? first : s.userValue;
  fields.userValueStep = s.userValue < 0 ? 1 : 0;
  TextRun::appendText(run, text, 0, length, nextUtf8, tag, fields);
  const int32_t end = TextRun::itemCount(run);
  if (end == first) return first;
  TextRun::setBoundaryBits0to2(run, first, 2);
  TextRun::setBoundaryBits6to7(run, first, 2);
  // New items share the default style record: only other style values
  // give each a record of its own.
  const ItemStyle::StyleValues fresh = TextRun::itemStyleValues(run, first);
  // The new items were all made alike, so the first one speaks for the rest. Leaving here when
  // nothing differs keeps them on the shared style record.
  if (fresh.shift == 0.0f && fresh.codes == s.codes && s.letterSpacing == 0) return first;
  for (int32_t i = first; i < end; ++i) {
    TextRun::setItemStyleValues(run, i, 0.0f, s.codes);
    if (s.letterSpacing != 0) TextRun::setItemLetterSpacingAfter(run, i, s.letterSpacing);
  }
  return first;
}

// Fills in the run's fallback map, resolved font and small-capitals flag, and returns the primary
// font, or null when there is no usable face. Emphasis marks ignore the run's own font entry and
// take the emphasis face with an empty fallback list.
const Font* selectRunFaces(ParagraphRun& paragraph, GlyphRunRecord& run, bool emphasis) {
  uft::Value primary;
  const FontInfo* info = emphasis ? nullptr : run.entry();
  if (info == nullptr) {
    if (emphasis) primary = emphasisFace();
    run.record.fallbackMap = paragraph.fallbackMapOf({});
  } else {
    // The entry's instance, or one for this run alone when it has none.
    Ref<FontInstance> instance = info->qualityInstance;
    // An instance made here lives only to the end of this block, so the primary face and the
    // fallback map must be taken from its selection before then.
    if (!instance) instance = Ref<FontInstance>(new QualityFontInstance(*info));
    const FaceSelection& faces =
        static_cast<QualityFontInstance&>(*instance).facesFor(
        run.locale, run.text.isString() ? textCoverage(uft::String::data(run.text), uft::String::length(run.text))
                                        : TextCoverage{});
    primary = faces.primary;
    run.record.fallbackMap = paragraph.fallbackMapOf(faces.fallbacks);
  }
  const FontFaceInfo* face = FontFaceInfo::fromValue(primary);
  run.resolvedFont = face != nullptr ? face->face : uft::Value();
  // Small capitals are synthesized only if the font asks for them as its first variant and the
  // chosen face is not itself a small-capitals face. Without an entry or a face the flag is false.
  run.syntheticSmallCaps = info != nullptr && !info->properties.variants.empty() &&
                           info->properties.variants[0] == kVariantSmallCaps && face != nullptr &&
                           face->variant != kVariantSmallCaps;
  // The shaping items hold bare font pointers. The paragraph's face list is what keeps the font
  // behind them alive.
  if (face != nullptr) paragraph.retainFace(face->face);
  return fontOfFace(primary);
}

// Only vertical-rl counts as vertical. Other writing modes, and values that are no string, are
// laid out as horizontal.
bool isVerticalRL(const uft::Value& writingMode) {
  return writingMode.isString() && writingMode.atomIndex() == atoms::k_vertical_rl;
}

void rangeBaselineRecord(TextRun* run, int32_t start, int32_t end, int32_t kind, int32_t vertical,
                         float record[8]) {
  // Cleared first, so a range with no text item yields zeros.
  std::fill(record, record + 8, 0.0f);
  int32_t best = -1;
  for (int32_t i = start; i < end; ++i) {
    // The largest text item sets the baselines, and the strict comparison keeps the first of
    // equals: scales 10, 16, 16 choose the second item.
    if (TextRun::isTextItem(run, i) != 0 &&
        (best < 0 || TextRun::itemScale(run, i) > TextRun::itemScale(run, best))) {
      best = i;
    }
  }
  if (best >= 0) {
    int32_t status = 0;
    computeBaselineOffsets(&status, static_cast<const Font*>(TextRun::itemFont(run, best)),
                           TextRun::itemScale(run, best), kind, vertical, record);
  }
  const bool low = kind >= 0 && kind <= 2;
  record[6] = low ? record[0] : record[4];
  record[7] = low ? record[2] : record[5];
}

ParagraphRun::~ParagraphRun() {
  appended.clear();
  if (breaker != nullptr) invokeSlot2(breaker);
  lineProgram.reset();  // before the run whose client frees it
  TextRun::destroy(run);
  // The run's items were given these maps as their fallback, so the maps go after the run. The
  // face list is a member and is released after this body, so the fonts outlast both.
  for (const FallbackMapEntry& entry : fallbackMaps) FontFallbackMap::destroy(entry.map, nullptr);
}

void ParagraphRun::retainFace(const uft::Value& face) { retainFaces(&face, 1); }

// The current list is never changed in place, as others may share it: the first face not yet held
// starts a copy. With A, B held and B, C, C given, B is found, C copies the list and joins it, and
// the second C is found in the copy. If nothing is new, the list pointer stays the same.
void ParagraphRun::retainFaces(const uft::Value* given, size_t count) {
  std::shared_ptr<std::vector<uft::Value>> grown;
  for (size_t i = 0; i < count; ++i) {
    const std::vector<uft::Value>* held = grown != nullptr ? grown.get() : faces.get();
    if (held != nullptr && std::find(held->begin(), held->end(), given[i]) != held->end()) continue;
    if (grown == nullptr) {
      grown = faces != nullptr ? std::make_shared<std::vector<uft::Value>>(*faces)
                               : std::make_shared<std::vector<uft::Value>>();
      grown->reserve(grown->size() + count - i);
    }
    grown->push_back(given[i]);
  }
  if (grown != nullptr) faces = std::move(grown);
}

const LocaleRecord* ParagraphRun::localeRecordOf(const uft::Value& locale) {
  // A cache of one locale: runs in the same locale parse it once, while alternating locales parse
  // it at each change. A null result is not remembered and is parsed again.
  if (m_localeRecord == nullptr || !(locale == m_recordLocale)) {
    m_localeRecord = parseLocaleTag(localeTagChars(locale));
    m_recordLocale = locale;
  }
  return m_localeRecord;
}

// One map for each distinct list of faces, order included. The paragraph owns the maps and frees
// them in its destructor, so callers only borrow the pointer.
FontFallbackMap* ParagraphRun::fallbackMapOf(const std::vector<uft::Value>& fallbackFaces) {
  for (const FallbackMapEntry& entry : fallbackMaps) {
    if (entry.faces == fallbackFaces) return entry.map;
  }
  int32_t status = 0;
  FontFallbackMap* map = FontFallbackMap::create(heapClient(), &status, &gResolver);
  if (map == nullptr) return nullptr;
  // The faces are retained together: one new list for the map, not one
  // per face.
  std::vector<uft::Value> fontFaces;
  fontFaces.reserve(fallbackFaces.size());
  for (const uft::Value& fallback : fallbackFaces) {
    // A face without a font is left out of the map, but the stored key keeps the full list, so the
    // same request finds this map again.
    if (const Font* f = fontOfFace(fallback)) {
      fontFaces.push_back(FontFaceInfo::fromValue(fallback)->face);
      FontFallbackMap::addDefaultFont(map, reinterpret_cast<uintptr_t>(f));
    }
  }
  retainFaces(fontFaces.data(), fontFaces.size());
  fallbackMaps.push_back({fallbackFaces, map});
  return map;
}

void ParagraphRun::closeCombineGroup() {
  const int32_t n = TextRun::itemCount(run);
  const int32_t start = pendingGroupStart;
  // Reset before the tests below, so the group counts as closed even when nothing is nested.
  // Callers may call this with no group open.
  pendingGroupStart = -1;
  if (start < 0 || start >= n || TextRun::errorCode(run) != 0) return;
  float baselines[8];
  // Measured before the nesting, while the characters still stand at start to n as items of this
  // run.
  rangeBaselineRecord(run, start, n, 1, vertical ? 1 : 0, baselines);
  uint32_t record[8];
  // Copies the bits of the floats unchanged, since the item record is stored as 32-bit words.
  std::memcpy(record, baselines, sizeof record);
  TextRun::nestRange(run, start, n);
  // The baseline record takes the font word of the nested item: never write
  // it over the font of a character item the nesting left in place.
  if (TextRun::itemKind(run, start) != 4) return;
  TextRun::setItemLevel(run, start, 1);
  TextRun::setItemRecord32(run, start, record);
  TextRun::setBoundaryBits3to4(run, start, 2);
}

const FontInfo* GlyphRunRecord::entry() const {
  const CSSFontInternal* css = CSSFontInternal::fromValue(font);
  return css != nullptr ? FontInfo::fromValue(css->entry) : nullptr;
}

// Zero stands for a font without an entry, and appendTo guards its division by the size against
// it.
float GlyphRunRecord::fontSize() const {
  const FontInfo* info = entry();
  return info != nullptr ? info->size : 0.0f;
}

namespace {

// The size of the capitals that stand for lower-case letters in synthesized
// small capitals, as a part of the font size.
constexpr float kSmallCapitalScale = 0.7f;

// Sets the lower-case letters of [first, end) as capitals at the reduced
// size, as readers draw the small capitals of a face that has none.
void synthesizeSmallCapitals(TextRun* run, int32_t first, int32_t end, float size) {
  const int32_t newEnd = applyCaseTransform(run, first, end, kTransformSmallCapitals);
  // Runs to the end the transform returned, not the one passed in, because the transform can
  // change the number of items.
  for (int32_t i = first; i < newEnd; ++i) {
    if (TextRun::itemCaseTransform(run, i) != kCaseFormSmallCapitals) continue;
    // Drawn from the face's capitals: small-capital forms of its own would
    // shrink them twice.
    TextRun::setItemCaseTransform(run, i, kCaseFormNone);
    // Only the letters the transform marked are reduced: at size 20 they are set at 14, while
    // original capitals, digits and the like stay at 20.
    TextRun::setItemScale(run, i, size * kSmallCapitalScale);
  }
}

}  // namespace

// Settles the combine group, chooses the faces, fills the record the items will point to, then
// appends the text and transforms it. Returns the number of items added, counted after the
// transforms.
int32_t GlyphRunRecord::appendTo(ParagraphRun& paragraph) {
  TextRun* run = paragraph.run;
  // Mode 0 is not combined, 1 joins an open group or opens one, and 2 starts a new group. Runs of
  // modes 2, 1, 2, 0 make one group of the first two and another of the third. Closing must come
  // before this run's text is appended, as a group reaches to the end of the run.
  if (paragraph.pendingGroupStart < 0) {
    if (combineMode != 0) paragraph.pendingGroupStart = TextRun::itemCount(run);
  } else if (combineMode != 1) {
    paragraph.closeCombineGroup();
    if (combineMode == 2) paragraph.pendingGroupStart = TextRun::itemCount(run);
  }
  // Must precede the append, which uses the fallback map set here, and the small-capitals step,
  // which uses the flag.
  const Font* primary = selectRunFaces(paragraph, *this, false);
  const float size = fontSize();
  const LocaleRecord* localeTag = paragraph.localeRecordOf(locale);
  startOffset = endTag(run);
  record.start = startOffset;
  record.size = size;
  record.ctsFont = primary;
  record.localeTag = localeTag;
  record.run = this;
  record.hyphenation = hyphenationMode;
  record.localeCopy = locale;
  record.textBytes = uft::String::data(text);
  // The items carry this record's address as their user data, so the record must stay in place as
  // long as they are in use.
  shapingKey = &record;
  const int32_t first = TextRun::itemCount(run);
  const int32_t length = static_cast<int32_t>(uft::String::length(text));
  if (length == 0) {
    endOffset = startOffset;
  } else {
    const bool vertical = isVerticalRL(writingMode);
    // Letter spacing is handed over as a part of the font size: 2 at size 20 becomes 0.1. At size
    // zero it is dropped rather than divided.
    appendRunText(run, record.textBytes, length, startOffset,
                  {localeTag, primary, size, &record, record.fallbackMap,
                   orientationCode(vertical, combineMode, textOrientation),
                   styleCodes(vertical, locale), -1, size > 0 ? letterSpacing / size : 0});
    // The item count is read again for each step, since the one before may have changed it. Small
    // capitals come second and so act on the letters as already transformed.
    if (textTransform != kTransformNone) applyCaseTransform(run, first, TextRun::itemCount(run), textTransform);
    if (syntheticSmallCaps) synthesizeSmallCapitals(run, first, TextRun::itemCount(run), size);
    const int32_t n = TextRun::itemCount(run);
    endOffset = endTag(run);
    underlineOffset = underlineOffsetOf(run, first, n, primary, size,
                                        isEastAsianGroup(localeLanguageGroup(locale)), vertical);
  }
  record.end = endOffset;
  paragraph.preparedCount = TextRun::itemCount(run);
  return TextRun::itemCount(run) - first;
}

// Counts the characters of the text as given. Case transforms can make the real number of items
// differ.
int64_t GlyphRunRecord::itemCountHint() const {
  return utf8CharacterCount(std::string_view(uft::String::data(text), uft::String::length(text)));
}

namespace {

// Identical values, strings of the same text or tuples of such values.
bool sameValue(const uft::Value& a, const uft::Value& b) {
  // Identity settles most cases cheaply. Otherwise strings compare by text and tuples element by
  // element, and other values that are not identical are different.
  if (a == b) return true;
  if (a.isString() && b.isString()) return uft::String::equals(a, b);
  if (!uft::Tuple::isTuple(a) || !uft::Tuple::isTuple(b)) return false;
  const size_t n = uft::Tuple::length(a);
  if (uft::Tuple::length(b) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!sameValue(uft::Tuple::at(a, i), uft::Tuple::at(b, i))) return false;
  }
  return true;
}

// Fonts of the same properties and size in the same document, which
// resolve to the same faces at the same size.
bool sameFont(const uft::Value& a, const uft::Value& b) {
  if (a == b) return true;
  const CSSFontInternal* x = CSSFontInternal::fromValue(a);
  const CSSFontInternal* y = CSSFontInternal::fromValue(b);
  if (x == nullptr || y == nullptr) return false;
  // The size and the faces are the entry's: the font's own fontSize is
  // always "medium", and a font made before the document's first face was
  // registered keeps a face table of its own.
  const FontInfo* xEntry = FontInfo::fromValue(x->entry);
  const FontInfo* yEntry = FontInfo::fromValue(y->entry);
  // When either entry is missing, the pointer comparison is true only if both are.
  const bool sameEntry = xEntry != nullptr && yEntry != nullptr
                             ? xEntry->size == yEntry->size && xEntry->faceTable == yEntry->faceTable
                             : xEntry == yEntry;
  return sameEntry && sameValue(x->fontFamily, y->fontFamily) && sameValue(x->fontStyle, y->fontStyle) &&
         sameValue(x->fontWeight, y->fontWeight) && sameValue(x->fontVariant, y->fontVariant) &&
         x->textContext == y->textContext;
}

}  // namespace

std::shared_ptr<InlineItem> GlyphRunRecord::appendedCopy() const {
  auto copy = std::make_shared<GlyphRunRecord>(*this);
  // The copy stands for what was appended, so it drops the links to its owner, the painting data
  // and the next record. Its record must name the copy itself, not the run it was copied from.
  copy->owner = nullptr;
  copy->glyphSets = uft::Value();
  copy->record.next = nullptr;
  copy->record.run = copy.get();
  return copy;
}

// Compares what appendTo works from, not what it produces, since takeAppendedState brings the
// results over. A new property that affects the appended items must be added here, or old items
// would pass for the changed run.
bool GlyphRunRecord::appendsAs(const InlineItem& appended) const {
  const auto* a = dynamic_cast<const GlyphRunRecord*>(&appended);
  return a != nullptr && sameValue(text, a->text) && sameFont(font, a->font) &&
         sameValue(locale, a->locale) && sameValue(writingMode, a->writingMode) &&
         sameValue(textOrientation, a->textOrientation) && combineMode == a->combineMode &&
         noWrap == a->noWrap && breakInsideWords == a->breakInsideWords &&
         preserveWhiteSpace == a->preserveWhiteSpace &&
         hyphenationMode == a->hyphenationMode && letterSpacing == a->letterSpacing &&
         textTransform == a->textTransform &&
         extraInteger == a->extraInteger && extraFlag == a->extraFlag;
}

void GlyphRunRecord::takeAppendedState(const InlineItem& appended) {
  // The cast is unchecked: call this only with an item that appendsAs has accepted.
  const auto& a = static_cast<const GlyphRunRecord&>(appended);
  // Stays the key of the appended item, because that address is what the shaping items carry as
  // user data.
  shapingKey = a.shapingKey;
  resolvedFont = a.resolvedFont;
  syntheticSmallCaps = a.syntheticSmallCaps;
  startOffset = a.startOffset;
  endOffset = a.endOffset;
  underlineOffset = a.underlineOffset;
  // The link to the next record belongs to this run's own chain and must survive the assignment.
  RunRecord* next = record.next;
  record = a.record;
  record.next = next;
  record.run = this;
  // Equal texts may be separate strings, so the bytes are taken from the text this run holds.
  record.textBytes = uft::String::data(text);
}

std::shared_ptr<InlineItem> ObjectRecord::appendedCopy() const {
  auto copy = std::make_shared<ObjectRecord>(*this);
  copy->owner = nullptr;
  copy->program = ProgramHolder();
  return copy;
}

bool ObjectRecord::appendsAs(const InlineItem& appended) const {
  const auto* a = dynamic_cast<const ObjectRecord*>(&appended);
  // Width is the only measure appendTo puts into the item's box, so it is the only one compared.
  return a != nullptr && width == a->width && breakMode == a->breakMode &&
         sameValue(writingMode, a->writingMode) && sameValue(locale, a->locale) &&
         itemKindFlag == a->itemKindFlag && preserveWhiteSpace == a->preserveWhiteSpace;
}

// The shaping item names the appended object as its user data, so that key is kept instead of this
// object's address.
void ObjectRecord::takeAppendedState(const InlineItem& appended) { shapingKey = appended.shapingKey; }

int32_t ObjectRecord::appendTo(ParagraphRun& paragraph) {
  // An object ends any open combine group, and the group must be nested before the object joins
  // the run.
  paragraph.closeCombineGroup();
  TextRun* run = paragraph.run;
  const int32_t g = TextRun::itemCount(run);
  const int32_t nul = 0;
  // A single null character serves as the placeholder item, which the calls below turn into an
  // object. It takes the current end tag, as text would.
  TextRun::appendText(run, &nul, 0, 1, nextUtf32, endTag(run));
  // Without exactly one new item there is nothing to set up, and the key and the prepared count
  // stay as they were.
  if (TextRun::itemCount(run) != g + 1) return 0;
  paragraph.preparedCount = g + 1;
  TextRun::setItemKind(run, g, itemKindFlag != 0 ? 6 : 5);
  // The width travels as the bits of its float inside an integer field, not as a rounded number.
  TextRun::setItemObjectBox(run, g, 0, static_cast<intptr_t>(floatAsWord(width)), 0, 0);
  // Boundary g lies before the object and g + 1 after it. Mode 2 marks the first, mode 1 the
  // second, mode 3 both, and other modes clear both.
  TextRun::setBoundaryBits3to4(run, g, breakMode == 2 || breakMode == 3 ? 1 : 0);
  TextRun::setBoundaryBits3to4(run, g + 1, breakMode == 1 || breakMode == 3 ? 1 : 0);
  TextRun::setItemUserValue(run, g, g);
  shapingKey = this;
  TextRun::setItemUserData(run, g, this);
  TextRun::setItemStyleValues(run, g, 0.0f, styleCodes(isVerticalRL(writingMode), locale));
  return 1;
}

}  // namespace mtext::cts
