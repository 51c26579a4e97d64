// A font's layout requests: the lookup plan of one script, language and tag
// list (kept in the font's layout cache), asked or applied; the font's
// ligature carets.

#include "fontscaler/font.h"
#include "text/font_layout_cache.h"
#include "text/opentype_layout.h"

namespace mtext::cts {

namespace {

constexpr int32_t kLayoutRequestArguments = 0x03550603;
constexpr uint32_t kTagVert = makeTag('v', 'e', 'r', 't');

// Null covers both a tag other than GSUB or GPOS and a table the font gives no window for; both
// callers treat it as nothing to do.
TableWindow* layoutTable(const Font* font, uint32_t tableTag) {
  if (tableTag == kTagGSUB) return font->tableWindow(kTableGSUB);
  if (tableTag == kTagGPOS) return font->tableWindow(kTableGPOS);
  return nullptr;
}

// `data` must be the Font that applyLayoutFeatures passes beside this function, because the cast
// is unchecked.
int32_t backtrackQuirk(const void* data) { return static_cast<const Font*>(data)->toolQuirk(); }

}  // namespace

// Returns 1 only when a plan was obtained and it has lookups. A 0 with no error in `status` is a
// plain no, which includes a font without the table.
int32_t hasLayoutFeatures(const Font* font, int32_t* status, uint32_t tableTag, uint32_t scriptTag,
                          uint32_t languageTag, const uint32_t* tags, int32_t count) {
  if ((tableTag != kTagGSUB && tableTag != kTagGPOS) || count == 0) {
    setError(status, kLayoutRequestArguments);
    return 0;
  }
  TableWindow* window = layoutTable(font, tableTag);
  if (window == nullptr) return 0;
  const LayoutRequest request{tableTag, scriptTag, languageTag, 0, tags, count};
  const RequestPlan plan = FontLayoutCache::plan(font, window, request, status);
  return plan.get() != nullptr && LookupPlan::hasLookups(mallocClientMemory(), status, plan.get()) ? 1 : 0;
}

int32_t applyLayoutFeatures(const Font* font, uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag,
                            const uint32_t* tags, int32_t count, TextRun* run, int32_t lowerBound,
                            int32_t lookaheadLimit, int32_t start, int32_t end, LookupFilter* filter) {
  TableWindow* window = layoutTable(font, tableTag);
  if (window == nullptr || run == nullptr) return end;
  int32_t addVertical = 0;
  // The vertical addition is asked for only when substituting in a font with both 'loca' and
  // 'glyf' tables, that is, TrueType outlines, and only when the caller's tags include 'vert'.
  if (tableTag == kTagGSUB && font->tableWindow(kTableLoca) != nullptr && font->tableWindow(kTableGlyf) != nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      if (tags[i] == kTagVert) addVertical = 1;
    }
  }
  int32_t status = 0;
  ClientMemory* memory = mallocClientMemory();
  const LayoutRequest request{tableTag, scriptTag, languageTag, addVertical, tags, count};
  const RequestPlan plan = FontLayoutCache::plan(font, window, request, &status);
  // `status` is tested last because both the plan and hasLookups can set it; a failed request must
  // leave the run's items alone.
  if (plan.get() != nullptr && LookupPlan::hasLookups(memory, &status, plan.get()) && status == 0) {
    bool gsub = tableTag == kTagGSUB;
    end = applyLookupPlan(memory, &status, run, tableTag, window, font->tableWindow(kTableGDEF), plan.get(),
                          lowerBound, lookaheadLimit, start, end, filter, gsub ? backtrackQuirk : nullptr,
                          gsub ? font : nullptr);
  }
  // The return value is an item position, so the run is the one place where a failure reaches the
  // caller.
  TextRun::setError(run, status);
  return end;
}

// A null font or one without GDEF gives 0 carets and leaves `status` as it was.
int32_t ligatureCaretPositions(int32_t* status, const Font* font, uint32_t glyph, int32_t* out, int32_t capacity) {
  TableWindow* gdef = font == nullptr ? nullptr : font->tableWindow(kTableGDEF);
  if (gdef == nullptr) return 0;
  return ligatureCaretPositions(status, gdef, glyph, out, capacity);
}

}  // namespace mtext::cts
