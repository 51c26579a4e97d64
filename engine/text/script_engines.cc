/*
 * Turns character items into measured glyphs: shapingEngine picks an analyse and shape pair by
 * script code, analysis rewrites the characters before glyph mapping, and shaping works on the
 * glyph items that follow. Analysis flags marks, replaces or hides control characters and takes
 * out those merged away; shaping applies GSUB, measures, kerns and then applies GPOS. Both stages
 * can change the number of items, so they return the new end of their range, and a caller must go
 * on with that end. Errors of measuring and kerning gather in a local status that reaches the run
 * last, while the analysis walk stops as soon as the run holds an error.
 */
#include "text/script_engines.h"

#include <algorithm>

#include "fontscaler/font.h"
#include "text/geometry_helpers.h"
#include "text/locale_record.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

constexpr int32_t kJoinStateSetting = 6;
// Script codes that shapingEngine switches on. They are plain numbers, not OpenType tags; the tag
// for a font look-up comes from scriptTag().
constexpr int32_t kArabicScript = 1;
constexpr int32_t kHebrewScript = 26;
constexpr int32_t kLaoScript = 34;
constexpr int32_t kThaiScript = 60;
constexpr int32_t kBengaliScript = 4;
constexpr int32_t kDevanagariScript = 14;
constexpr int32_t kGujaratiScript = 21;
constexpr int32_t kGurmukhiScript = 22;
constexpr int32_t kKhmerScript = 32;
constexpr int32_t kKannadaScript = 33;
constexpr int32_t kMalayalamScript = 38;
constexpr int32_t kOriyaScript = 43;
constexpr int32_t kSinhalaScript = 49;
constexpr int32_t kTamilScript = 55;
constexpr int32_t kTeluguScript = 56;
constexpr int32_t kTibetanScript = 61;
constexpr uint32_t kKernFeature = makeTag('k', 'e', 'r', 'n');

const Font* fontOf(const TextRun* run, int32_t i) {
  return static_cast<const Font*>(TextRun::itemFont(run, i));
}

uint32_t languageTag(const TextRun* run, int32_t i) {
  return localeOpenTypeTag(static_cast<const LocaleRecord*>(TextRun::itemObject(run, i)));
}

}  // namespace

// The general features come first, so the callback writes from index count on. An extraCount above
// kMaxExtraFeatures skips the callback altogether, because the arrays have no room for more.
FeatureRequest::FeatureRequest(const uint32_t settings[2], bool gpos, ExtraFeatures extra, int32_t extraCount) {
  count = generalFeatures(settings, gpos, tags, records);
  if (extra != nullptr && extraCount > 0 && extraCount <= kMaxExtraFeatures) {
    // The clamp bounds only the count: a callback that returns -1 adds nothing, and one that
    // returns more than extraCount counts as extraCount. Keeping its writes within extraCount is
    // the callback's own duty.
    count += std::clamp(extra(settings, tags + count, records + count), 0, extraCount);
  }
}

namespace {

int32_t applyRequest(const Font* font, uint32_t table, uint32_t script, uint32_t language,
                     const FeatureRequest& request, TextRun* run, int32_t start, int32_t end) {
  // The filter lives on this stack frame and points into the request's records, so both need to
  // last only for the applyLayout call.
  ShapingFilter filter{{approveLookup}, table == kTagGSUB ? 1 : 0, request.records};
  return font->applyLayout(table, script, language, request.tags, request.count, run, start, end,
                           start, end, &filter.base);
}

// The glyph's extents along the line in font units.
struct Metrics {
  // Leading and trailing add up to the advance, before the halving in glyphMetrics and, up to
  // integer rounding, after it.
  int32_t leading;
  int32_t trailing;
  int32_t advance;
};

Metrics glyphMetrics(const Font* font, int32_t* status, const TextRun* run, int32_t t) {
  uint32_t glyph = static_cast<uint32_t>(TextRun::itemCode(run, t));
  bool mark = TextRun::itemIsMark(run, t) != 0;
  int32_t turns = TextRun::itemLevel(run, t);
  Metrics m{};
  if (isSideways(turns) != 0) {
    // Sideways glyphs are split at their vertical origin, and the turn decides which part leads.
    // With origin 880 and advance 1000, turn 1 gives leading 880 and trailing 120; the other
    // sideways turn gives 120 and 880.
    int32_t origin = font->verticalOrigin(status, glyph);
    int32_t a = static_cast<int32_t>(font->verticalAdvance(status, glyph));
    m.advance = mark ? 0 : a;
    m.leading = turns == 1 ? origin : m.advance - origin;
    m.trailing = turns == 1 ? m.advance - origin : origin;
  } else {
    int32_t a = static_cast<int32_t>(font->horizontalAdvance(status, glyph));
    m.advance = mark ? 0 : a;
    if (!mark) {
      m.leading = turns == 2 ? a : 0;
      m.trailing = turns == 2 ? 0 : a;
    }
  }
  // A full-width glyph is halved by where its ink sits (its trim class).
  if (m.advance != 0 && static_cast<uint32_t>(m.advance) == Font::unitsPerEm(font)) {
    // Example for an advance of 1000 with leading 0 and trailing 1000: class 0 gives -500 and
    // 1000, class 1 gives -250 and 750, class 2 gives 0 and 500, each adding up to the halved
    // advance of 500. Another class keeps the full width. Marks never get here, as their advance
    // is 0.
    switch (TextRun::itemOrientation(run, t)) {
      case 0:
        m.leading -= m.advance / 2;
        break;
      case 1:
        m.leading -= m.advance / 4;
        m.trailing -= m.advance / 4;
        break;
      case 2:
        m.trailing -= m.advance / 2;
        break;
      default:
        return m;
    }
    m.advance /= 2;
  }
  return m;
}

void measureGlyphs(const Font* font, int32_t* status, TextRun* run, int32_t start, int32_t end) {
  for (int32_t t = start; t < end; ++t) {
    // The cursive root and the boundary bit are reset before the kind test, so that items of kind
    // 3, which get no metrics, do not keep old values either.
    TextRun::setItemCursiveRoot(run, t, 1);
    TextRun::setBoundaryBit8(run, t, 0);
    if (TextRun::itemKind(run, t) == 3) continue;
    Metrics m = glyphMetrics(font, status, run, t);
    TextRun::setItemAdjustUnits(run, t, m.leading, 0, m.advance, 0);
    TextRun::setItemExtraUnits(run, t, m.leading, m.trailing);
  }
}

// Kerning from the 'kern' table across boundaries with join state 1.
void kernPairs(const Font* font, int32_t* status, TextRun* run, int32_t start, int32_t end) {
  for (int32_t i = start; i + 1 < end; ++i) {
    if (TextRun::boundaryBits6to7(run, i + 1) != 1) continue;
    int32_t value = 0;
    int32_t cross = 0;
    // A fresh error word for each pair: a pair that fails is recorded in status and left unkerned,
    // and the pairs after it are still looked up.
    int32_t local = 0;
    font->kerning(&local, static_cast<uint32_t>(TextRun::itemCode(run, i)),
                  static_cast<uint32_t>(TextRun::itemCode(run, i + 1)), &value, &cross);
    if (local != 0) {
      setError(status, local);
      continue;
    }
    TextRun::addItemOffsets(run, i, 0, 0, value, cross);
  }
}

// The walk of prepareCharacters: the last item that stays, which a hidden
// character may merge into, and the first item merged away in place (the
// end of the range while none is).
struct Hiding {
  int32_t previous;
  int32_t firstMerged;
};

// Prepares the characters of the cluster [i, c).
void prepareCluster(TextRun* run, int32_t i, int32_t c, int32_t zwjLevel, int32_t zwnjLevel, Hiding* h) {
  for (int32_t j = i; j < c; ++j) {
    int32_t code = TextRun::itemCode(run, j);
    // This test must come before the hidden-character test: tab, line feed and carriage return lie
    // below U+0020 and would otherwise be merged away instead of staying as a space. The rest of
    // the cluster is flagged as marks, which glyphMetrics gives no advance.
    if (isLineEndCharacter(code)) {
      TextRun::setItemCode(run, j, 0x20);
      for (int32_t k = j + 1; k < c; ++k) {
        TextRun::setItemCode(run, k, 0x20);
        TextRun::setItemIsMark(run, k, 1);
      }
      h->previous = c - 1;
      return;
    }
    // Handled apart from the other ignorable characters so that it is never merged: it stays an
    // item of its own, and a hidden character after it can be offered to it as the previous item.
    if (code == 0x2060) {
      TextRun::setItemCode(run, j, 0x20);
      TextRun::setItemIsMark(run, j, 1);
      TextRun::setItemIsIgnorable(run, j, 1);
    } else if (isHiddenCharacter(code)) {
      TextRun::setItemIsMark(run, j, 1);
      TextRun::setItemIsIgnorable(run, j, 1);
      bool merged = hideCharacter(run, j, h->previous) != 0;
      // The boundary after the preceding item: j + 1 once j went into it.
      if (j > 0 && (code == 0x200D || code == 0x200C)) {
        TextRun::setBoundaryBits0to2(run, merged ? j + 1 : j, code == 0x200D ? zwjLevel : zwnjLevel);
      }
      // A merged item must not become h->previous, or the next hidden character would be merged
      // into an item that is about to be removed.
      if (merged) {
        h->firstMerged = std::min(h->firstMerged, j);
        continue;
      }
    } else if ((TextRun::itemBidiLevel(run, j) & 1) != 0) {
      // On an odd level an opening parenthesis U+0028 becomes U+0029. Hidden characters and line
      // ends never reach this branch.
      TextRun::setItemCode(run, j, mirroredCharacter(code));
    }
    h->previous = j;
  }
}

}  // namespace

bool isLineEndCharacter(int32_t c) {
  return c == 0x0A || c == 0x0D || c == 0x09 || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Printable ASCII, most of the text, is never default-ignorable: it needs
// no table search.
bool isHiddenCharacter(int32_t c) {
  return c < 0x20 || (c > 0x7E && isDefaultIgnorable(c) != 0);
}

// The first matching entry wins, and a zero third part means two parts. The result is what the
// caller adds to its end: 1 for two parts, 2 for three.
int32_t decomposeItem(TextRun* run, int32_t i, const Decomposition* table, int32_t count) {
  int32_t c = TextRun::itemCode(run, i);
  for (int32_t k = 0; k < count; ++k) {
    if (table[k].character != c) continue;
    const int32_t parts[3] = {table[k].parts[0], table[k].parts[1], table[k].parts[2]};
    int32_t n = parts[2] != 0 ? 3 : 2;
    TextRun::replaceItemWithCodes(run, i, parts, n);
    return TextRun::errorCode(run) == 0 ? n - 1 : 0;
  }
  return 0;
}

int32_t hideCharacter(TextRun* run, int32_t i, int32_t previous) {
  // The index test comes first because previous is -1 when nothing precedes the item. The merge
  // passes on the code of the previous item, so that character stays as it was.
  if (previous >= 0 && TextRun::errorCode(run) == 0 && TextRun::isTextItem(run, previous) != 0 &&
      TextRun::itemBidiLevel(run, previous) == TextRun::itemBidiLevel(run, i) && TextRun::breakAction(run, i) == 1) {
    TextRun::mergeItemInPlaceAfter(run, previous, i, TextRun::itemCode(run, previous));
    return 1;
  }
  TextRun::setItemCode(run, i, 0x20);
  return 0;
}

int32_t prepareCharacters(TextRun* run, int32_t start, int32_t end, int32_t zwjLevel,
                          int32_t zwnjLevel) {
  // Starting at start - 1 lets a hidden character at the head of the segment merge into the item
  // before it, provided hideCharacter's level and break tests hold.
  Hiding h{start - 1, end};
  for (int32_t i = start; i < end && TextRun::errorCode(run) == 0;) {
    int32_t c = TextRun::clusterEnd(run, i, end);
    if (TextRun::itemKind(run, i) == 0) {
      prepareCluster(run, i, c, zwjLevel, zwnjLevel, &h);
    } else {
      h.previous = c - 1;
    }
    i = c;
  }
  // The hidden characters merged away leave in one sweep, instead of each
  // moving the rest of the run.
  if (h.firstMerged < end) end -= TextRun::removeMergedAway(run, h.firstMerged, end);
  return end;
}

void markNonSpacingMarks(TextRun* run, int32_t start, int32_t end) {
  for (int32_t i = start; i < end; ++i) {
    bool mark = TextRun::itemKind(run, i) == 0 && isNonSpacingMark(TextRun::itemCode(run, i)) != 0;
    TextRun::setItemIsMark(run, i, mark ? 1 : 0);
  }
}

FeatureShaping::FeatureShaping(const TextRun* run, int32_t start, const uint32_t settings[2], uint32_t scriptTag,
                               ExtraFeatures gsubExtra, int32_t gsubExtraCount, ExtraFeatures gposExtra,
                               int32_t gposExtraCount)
    : m_font(fontOf(run, start)),
      m_scriptTag(scriptTag),
      m_gsub(settings, false, gsubExtra, gsubExtraCount),
      m_gpos(settings, true, gposExtra, gposExtraCount) {
  // Without a font the language stays 0 and kerning stays off, and shape() returns its range
  // untouched.
  if (m_font == nullptr) return;
  m_language = languageTag(run, start);
  const uint32_t kern[] = {kKernFeature};
  // Classic kerning needs the trait, a 'kern' table and no GPOS kern feature for this script and
  // language, otherwise pairs could be kerned twice. The run is const here, so an error of the
  // query waits in m_kernStatus until shape() reports it.
  m_kern = traitBit(settings, kJoinStateSetting, 1) != 0 && m_font->hasKern() &&
           m_font->hasLayoutFeatures(&m_kernStatus, kTagGPOS, scriptTag, m_language, kern, 1) == 0;
}

int32_t FeatureShaping::shape(TextRun* run, int32_t start, int32_t end) const {
  if (m_font == nullptr || start >= end) return end;
  int32_t status = 0;
  // The order matters: GSUB can change glyphs and their number, so measuring has to follow it over
  // the new end, and kerning adds to the values that measuring has just set.
  if (m_font->hasGSUB()) end = applyRequest(m_font, kTagGSUB, m_scriptTag, m_language, m_gsub, run, start, end);
  measureGlyphs(m_font, &status, run, start, end);
  setError(&status, m_kernStatus);
  if (m_kern) kernPairs(m_font, &status, run, start, end);
  if (m_font->hasGPOS()) end = applyRequest(m_font, kTagGPOS, m_scriptTag, m_language, m_gpos, run, start, end);
  if (status != 0) TextRun::setError(run, status);
  return end;
}

FeatureShaping pieceShaping(const TextRun* run, int32_t start, const uint32_t traits[2]) {
  // Passes the same script tag and the same lack of extra features as shapeDefault, which is what
  // lets a piece shape as it would within its group. The traits must be those of the whole group,
  // not of the piece.
  return FeatureShaping(run, start, traits, scriptTag(TextRun::itemScript(run, start)), nullptr, 0, nullptr, 0);
}

int32_t shapeWithFeatures(TextRun* run, int32_t start, int32_t end, int32_t resolution,
                          uint32_t scriptTag, ExtraFeatures gsubExtra, int32_t gsubExtraCount,
                          ExtraFeatures gposExtra, int32_t gposExtraCount) {
  (void)resolution;  // device advances need a device table source, which fonts do not expose
  // An empty range has no item at start to read the font, language and traits from, so it leaves
  // before any of them is looked up.
  if (start >= end) return end;
  uint32_t settings[2];
  TextRun::collectTraits(run, start, end, settings);
  return FeatureShaping(run, start, settings, scriptTag, gsubExtra, gsubExtraCount, gposExtra, gposExtraCount)
      .shape(run, start, end);
}

int32_t analyzeDefault(TextRun* run, int32_t start, int32_t end) {
  return prepareCharacters(run, start, end, 4, 0);
}

int32_t shapeDefault(TextRun* run, int32_t start, int32_t end, int32_t resolution) {
  return shapeWithFeatures(run, start, end, resolution, scriptTag(TextRun::itemScript(run, start)),
                           nullptr, 0, nullptr, 0);
}

int32_t analyzeHebrew(TextRun* run, int32_t start, int32_t end) {
  // Must run before the preparation: it clears the flag on every character that is not a
  // non-spacing mark, and so would undo the mark flags that prepareCharacters sets on hidden
  // characters turned into spaces.
  markNonSpacingMarks(run, start, end);
  return analyzeDefault(run, start, end);
}

int32_t shapeHebrew(TextRun* run, int32_t start, int32_t end, int32_t resolution) {
  return shapeDefault(run, start, end, resolution);
}

const ShapingEngine& shapingEngine(int32_t script) {
  // Hebrew shapes as the default engine does.
  static constexpr ShapingEngine kDefault{analyzeDefault, shapeDefault, true};
  static constexpr ShapingEngine kHebrew{analyzeHebrew, shapeHebrew, true};
  static constexpr ShapingEngine kArabic{analyzeArabic, shapeArabic, false};
  static constexpr ShapingEngine kThai{analyzeThai, shapeThai, false};
  static constexpr ShapingEngine kIndic{analyzeIndic, shapeIndic, false};
  static constexpr ShapingEngine kKhmer{analyzeKhmer, shapeKhmer, false};
  static constexpr ShapingEngine kTibetan{analyzeTibetan, shapeTibetan, false};
  // Scripts not listed take the default engine, so there is a result for any code. The engines are
  // static, so the returned reference stays valid and can be kept.
  switch (script) {
    case kBengaliScript:
    case kDevanagariScript:
    case kGujaratiScript:
    case kGurmukhiScript:
    case kKannadaScript:
    case kMalayalamScript:
    case kOriyaScript:
    case kSinhalaScript:
    case kTamilScript:
    case kTeluguScript:
      return kIndic;
    case kKhmerScript:
      return kKhmer;
    case kTibetanScript:
      return kTibetan;
    case kHebrewScript:
      return kHebrew;
    case kArabicScript:
      return kArabic;
    case kLaoScript:
    case kThaiScript:
      return kThai;
    default:
      return kDefault;
  }
}

}  // namespace mtext::cts
