/*
 * Picks the faces for a font by narrowing lists of candidates. selectFaces walks the font's
 * families, the -ua-default family, a last-resort serif face and the faces for special characters,
 * and hands each find to a Selector, which fills the primary slot first and then the fallbacks.
 * Within a family, matchFace filters by style, then variant, then weight. textCoverage works out
 * beforehand which extra faces a text needs, and faceMetrics reads its numbers from the primary
 * face of a selection without fallbacks. A null Value means no face throughout.
 */
#include "textlayout/font_matching.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "foundation/set.h"
#include "text/text_encoding.h"
#include "text/unicode_properties.h"
#include "textlayout/builtin_fonts.h"
#include "textlayout/font_core.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/locale.h"
#include "textlayout/memory_fonts.h"

namespace mtext {
namespace {

bool isUsable(const uft::Value& face, FaceUsable usable) {
  const FontFaceInfo* info = FontFaceInfo::fromValue(face);
  if (info == nullptr) return false;
  // Without a callback the question itself opens the font through ensureFontCore, so the first
  // test of a face bears the cost of opening it.
  return usable != nullptr ? usable(info->face) : ensureFontCore(info->face) != nullptr;
}

// The face must hold a FontFaceInfo, since the pointer is not tested; matchFace drops other values
// before it comes here.
const FontFaceInfo& infoOf(const uft::Value& face) { return *FontFaceInfo::fromValue(face); }

std::vector<uft::Value> membersOf(const uft::Value& set) {
  std::vector<uft::Value> members;
  const uft::Value* member = nullptr;
  // Index 0 both starts the walk and, as a result, ends it.
  for (uint32_t i = uft::Set::next(set, 0, &member); i != 0; i = uft::Set::next(set, i, &member)) {
    members.push_back(*member);
  }
  return members;
}

// The weight that stands for `wanted` among the weights present (CSS Fonts
// 3, 5.2 step 4c): slot h holds the weight used for a request of h * 100.
int32_t weightFor(const std::vector<uft::Value>& faces, int32_t wanted) {
  // A 0 marks a weight that no face has. A face of weight 450 goes into slot 4 as 450, so the
  // answer is a weight some face really carries.
  std::array<int32_t, 10> slot{};
  for (const uft::Value& face : faces) {
    const int32_t weight = infoOf(face).weight;
    if (weight >= 100 && weight <= 900) slot[weight / 100] = weight;
  }
  auto firstPresent = [&](std::initializer_list<int> order) {
    for (int h : order) {
      if (slot[h] != 0) return slot[h];
    }
    return 0;
  };
  // Slots 4, 1 and 9 are filled first because the chain below copies from them. With faces of 400
  // and 700 only, slot 1 becomes 400 and slot 9 becomes 700; the chain then sets 2 and 3 to 400, 8
  // and 6 to 700, and 5 to 400. A request for 600 thus gets 700, and one for 500 gets 400.
  if (slot[4] == 0) slot[4] = firstPresent({5, 3, 6, 2, 7, 1, 8, 9});
  if (slot[1] == 0) slot[1] = firstPresent({2, 3, 4, 5, 6, 7, 8, 9});
  if (slot[9] == 0) slot[9] = firstPresent({8, 7, 6, 5, 4, 3, 2, 1});
  // The order of the pairs matters: 3 reads what 2 has just received, and 6 relies on 7, which
  // relies on 8.
  for (auto [empty, from] : {std::pair{2, 1}, {3, 2}, {8, 9}, {7, 8}, {6, 7}, {5, 4}}) {
    if (slot[empty] == 0) slot[empty] = slot[from];
  }
  // The index must stay within 0 to 9; matchFace passes 100 to 900. The answer is 0 when no face
  // has a weight in that range.
  return slot[wanted / 100];
}

// The face of `weight` registered last among faces, or null.
uft::Value latestOfWeight(const std::vector<uft::Value>& faces, int32_t weight) {
  uft::Value latest;
  for (const uft::Value& face : faces) {
    // registerOne gives later faces of a kind the higher rank. On equal rank the first in the list
    // stays.
    if (infoOf(face).weight == weight && (latest.isNull() || infoOf(face).rank > infoOf(latest).rank)) latest = face;
  }
  return latest;
}

// The faces of the family in the font's table registered before `face`
// with its style, variant and weight, the latest first.
std::vector<uft::Value> earlierFaces(const uft::Value& family, const FontInfo& font, const uft::Value& face) {
  std::vector<uft::Value> earlier;
  const FontFaceInfo& later = infoOf(face);
  // Rank 0 says that no face of this kind came before, which saves the walk over the family.
  if (later.rank == 0) return earlier;
  for (const uft::Value& member : membersOf(familyFaces(family, font.faceTable))) {
    const FontFaceInfo* info = FontFaceInfo::fromValue(member);
    if (info != nullptr && info->rank < later.rank && info->style == later.style &&
        info->variant == later.variant && info->weight == later.weight) {
      earlier.push_back(member);
    }
  }
  std::sort(earlier.begin(), earlier.end(),
            [](const uft::Value& a, const uft::Value& b) { return infoOf(a).rank > infoOf(b).rank; });
  return earlier;
}

// Attempt `attempt` (0, 1, ...) at a face of one family; null ends the
// family.
uft::Value attemptFamily(const uft::Value& family, int attempt, const FontInfo& font,
                         const uft::Value& locale, const FaceRequest& request) {
  if (attempt == 0) {
    uft::Value faces = familyFaces(family, font.faceTable);
    // A family found in the table is settled by the document's faces: when none of them matches,
    // the null goes back and the built-in faces are not asked in this attempt.
    if (!faces.isNull()) return matchFace(membersOf(faces), request);
  }
  if (!family.isInt()) return uft::Value();
  if (attempt == 0) return matchFace(builtinFontFaces(family.asInt(), locale), request);
  if (attempt == 1 && request.eastAsian) {
    // East Asian text gets a second face for a generic family, from the default locale's built-in
    // faces, behind the one from its own locale.
    return matchFace(builtinFontFaces(family.asInt(), makeDefaultLocale()), request);
  }
  return uft::Value();
}

// The last resort: the built-in serif face of the wanted style and weight,
// else the first usable built-in serif face.
uft::Value lastResortFace(const FaceRequest& request) {
  uft::Value wanted = defaultSerifFace(request.style, request.weight);
  if (isUsable(wanted, request.usable)) return wanted;
  for (const uft::Value& face : builtinFontFaces(kSerif, makeDefaultLocale())) {
    if (isUsable(face, request.usable)) return face;
  }
  return uft::Value();
}

// Fills a selection that the caller owns and must keep alive. Faces are not compared, so one that
// is reached through two families is listed twice.
class Selector {
 public:
  Selector(FaceSelection& out, bool withFallbacks) : m_out(out), m_withFallbacks(withFallbacks) {}

  // Takes a face; true when the selection is complete.
  bool take(const uft::Value& face) {
    // Ignoring null lets callers pass a match result on untested. With fallbacks wanted, take
    // never gives true, so selectFaces runs through to its end.
    if (face.isNull()) return false;
    if (m_out.primary.isNull()) {
      m_out.primary = face;
      return !m_withFallbacks;
    }
    m_out.fallbacks.push_back(face);
    return false;
  }
  // Every attempt of a family; true when the selection is complete. With
  // `retryFirst`, a miss on the first attempt still makes the second.
  bool family(const uft::Value& family, const FontInfo& font, const uft::Value& locale,
              const FaceRequest& request, bool retryFirst) {
    for (int attempt = 0;; ++attempt) {
      uft::Value face = attemptFamily(family, attempt, font, locale, request);
      // With retryFirst, a null first attempt goes on to take, which ignores it, and attempt 1
      // follows. The loop ends because attemptFamily gives null from attempt 2 on.
      if (face.isNull() && !(retryFirst && attempt == 0)) return false;
      if (take(face)) return true;
      // The family's earlier faces of the same kind before any other.
      if (attempt == 0 && !face.isNull()) {
        // Reached only when fallbacks are wanted, since otherwise take has already completed the
        // selection.
        for (const uft::Value& earlier : earlierFaces(family, font, face)) {
          if (isUsable(earlier, request.usable)) take(earlier);
        }
      }
    }
  }

 private:
  FaceSelection& m_out;
  bool m_withFallbacks;
};

// Whether the eight bytes at p are all ASCII.
bool isAsciiBlock(const char* p) {
  uint64_t bytes;
  // Copying avoids an unaligned read. The mask tests the top bit of each byte, which UTF-8 sets in
  // every byte of a non-ASCII character.
  std::memcpy(&bytes, p, sizeof bytes);
  return (bytes & 0x8080808080808080ull) == 0;
}

}  // namespace

uft::Value matchFace(const std::vector<uft::Value>& candidates, const FaceRequest& request) {
  std::vector<uft::Value> styled, styleFallback;
  for (const uft::Value& face : candidates) {
    const FontFaceInfo* info = FontFaceInfo::fromValue(face);
    if (info == nullptr) continue;
    const bool exact = info->style == request.style;
    // Works one way only: an italic face does not stand in for a request for oblique, unless the
    // text is East Asian.
    const bool oblique = info->style == kStyleOblique && request.style == kStyleItalic;
    // The style is compared before isUsable, so that fonts of an unwanted style are not opened
    // just to be rejected.
    if (!(exact || oblique || request.eastAsian) || !isUsable(face, request.usable)) continue;
    if (exact || request.eastAsian) styled.push_back(face);
    if (oblique) styleFallback.push_back(face);
  }
  const std::vector<uft::Value>& byStyle = styled.empty() ? styleFallback : styled;
  std::vector<uft::Value> varied, variantFallback;
  for (const uft::Value& face : byStyle) {
    if (infoOf(face).variant == request.variant) {
      varied.push_back(face);
    } else if (request.variant == kVariantSmallCaps) {
      // Small-caps accepts other variants as second choice, while a request for normal never gets
      // a small-caps face.
      variantFallback.push_back(face);
    }
  }
  const std::vector<uft::Value>& byVariant = varied.empty() ? variantFallback : varied;
  if (byVariant.empty()) return uft::Value();
  // Rounds down to a hundred, then clamps: 650 becomes 600, 50 becomes 0 and then 100, and 1000
  // becomes 900.
  const int32_t wanted = std::min(std::max(request.weight / 100 * 100, 100), 900);
  uft::Value face = latestOfWeight(byVariant, wanted);
  return face.isNull() ? latestOfWeight(byVariant, weightFor(byVariant, wanted)) : face;
}

TextCoverage textCoverage(const char* text, size_t length) {
  TextCoverage coverage;
  // Offsets are 32-bit for the decoder, so text beyond INT32_MAX bytes is not looked at.
  const int32_t end = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
  int32_t at = 0;
  while (at < end) {
    // Below the script blocks nothing needs a face of its own: most text
    // is ASCII, passed over eight bytes at a time.
    if (end - at >= 8 && isAsciiBlock(text + at)) {
      at += 8;
      continue;
    }
    // Reached when fewer than eight bytes are left or the next eight hold a non-ASCII byte. One
    // character is decoded, then the block test runs again from the new position.
    const int32_t cp = cts::nextUtf8Inline(text, &at, end);
    // Ends the scan at a -1 from the decoder; what was gathered up to there is still returned.
    if (cp == -1) break;
    if (cp < kFirstScriptCodePoint) continue;
    coverage.wide = coverage.wide || cts::isWide(cp) != 0;
    coverage.scriptGroups |= scriptFaceGroups(cp);
  }
  return coverage;
}

FaceSelection selectFaces(const FontInfo& font, const uft::Value& locale, bool withFallbacks, FaceUsable usable,
                          TextCoverage coverage) {
  const FaceDescription& wanted = font.properties;
  // Only the first style, variant and weight of the description count; an empty list means normal,
  // or 400.
  const FaceRequest request{wanted.styles.empty() ? kStyleNormal : wanted.styles[0],
                            wanted.variants.empty() ? kVariantNormal : wanted.variants[0],
                            wanted.weights.empty() ? 400 : wanted.weights[0],
                            isEastAsianGroup(localeLanguageGroup(locale)), usable};
  FaceSelection result;
  Selector selector(result, withFallbacks);
  for (const uft::Value& family : wanted.families) {
    if (selector.family(family, font, locale, request, false)) return result;
  }
  // The retry keeps a document's own -ua-default faces from ending the family on a miss: East
  // Asian text still gets the built-in faces of the default locale.
  if (selector.family(uft::Value::fromInt(kUaDefault), font, locale, request, true)) return result;
  if (result.primary.isNull() && selector.take(lastResortFace(request))) return result;
  if (coverage.wide && !request.eastAsian) {
    uft::Value eastAsian = builtinEastAsianFace();
    if (isUsable(eastAsian, usable)) selector.take(eastAsian);
  }
  // Follows the font's own families and -ua-default, so these faces serve only for characters that
  // those lack.
  for (const uft::Value& face : scriptFaces(coverage.scriptGroups)) {
    if (isUsable(face, usable)) selector.take(face);
  }
  uft::Value zeroWidth = zeroWidthFace();
  if (isUsable(zeroWidth, usable) && selector.take(zeroWidth)) return result;
  uft::Value symbol = builtinSymbolFace();
  if (!symbol.isNull() && isUsable(symbol, usable)) selector.take(symbol);
  return result;
}

FontMetrics faceMetrics(const FontInfo& entry) {
  // Matched for the default locale, so the numbers may belong to another face than the one chosen
  // for text in another language.
  FaceSelection selection = selectFaces(entry, makeDefaultLocale(), false);
  const cts::FontCore* core =
      selection.primary.isNull() ? nullptr : ensureFontCore(infoOf(selection.primary).face);
  if (core == nullptr) return {-0.723f, 0.273f, 0.2f, 0.438f, 0};  // the scaler's defaults
  const cts::VerticalMetrics metrics = core->metrics();
  return {metrics.ascent, metrics.descent, metrics.lineGap, core->xHeight(),
          core->underlinePosition()};
}

}  // namespace mtext
