// The font's OpenType layout operations: the font scaler's Font asks the
// layout services of this area (the area depends on the font scaler, so the
// operations are defined here, beside the services they stand on).

#include "fontscaler/font.h"
#include "text/opentype_layout.h"

namespace mtext::cts {

int32_t Font::hasLayoutFeatures(int32_t* status, uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag,
                                const uint32_t* featureTags, int32_t count) const {
  return cts::hasLayoutFeatures(this, status, tableTag, scriptTag, languageTag, featureTags, count);
}

int32_t Font::applyLayout(uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag, const uint32_t* featureTags,
                          int32_t count, TextRun* run, int32_t lowerBound, int32_t lookaheadLimit, int32_t start,
                          int32_t end, LookupFilter* filter) const {
  const uint32_t table = tableTag == kTagGSUB ? kTagGSUB : kTagGPOS;
  return applyLayoutFeatures(this, table, scriptTag, languageTag, featureTags, count, run, lowerBound,
                             lookaheadLimit, start, end, filter);
}

int32_t Font::ligatureCarets(int32_t* status, uint32_t glyph, int32_t* out, int32_t capacity) const {
  return ligatureCaretPositions(status, this, glyph, out, capacity);
}

int32_t Font::opticalSize(int32_t* status, int32_t* designSize, int32_t* subfamily, int32_t* subfamilyName,
                          int32_t* rangeStart, int32_t* rangeEnd) const {
  return sizeFeatureParams(status, tableWindow(kTableGPOS), tableWindow(kTableName), designSize, subfamily, subfamilyName, rangeStart,
                           rangeEnd);
}

}  // namespace mtext::cts
