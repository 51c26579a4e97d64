// Read-only queries of the layout tables: ligature caret positions (GDEF)
// and the optical-size parameters of the GPOS 'size' feature.

#include "fontscaler/name_table.h"
#include "text/opentype_layout.h"

namespace mtext::cts {

int32_t ligatureCaretPositions(int32_t* status, TableWindow* gdef, uint32_t glyph, int32_t* out, int32_t capacity) {
  if (*status != 0 || gdef == nullptr) return 0;
  uint32_t caretList = resolveOffset16(gdef, status, 0, 8);
  if (caretList == 0 || gdef->readU16(status, caretList + 2) < 1) return 0;
  uint32_t index = coverageIndex(gdef, status, resolveOffset16(gdef, status, caretList, 0), glyph);
  if (index == kNotCovered) return 0;
  uint32_t ligGlyph = indexedOffset(gdef, status, caretList, 2, index);
  if (ligGlyph == 0) return 0;
  uint32_t caretCount = gdef->readU16(status, ligGlyph);
  if (capacity < 0 || uint32_t(capacity) < caretCount) return int32_t(caretCount);
  for (uint32_t k = 0; k < caretCount; ++k) {
    uint32_t caret = resolveOffset16(gdef, status, ligGlyph, 2 + 2 * k);
    uint32_t format = caret == 0 ? 0 : gdef->readU16(status, caret);
    if (format == 1 || format == 3) {
      out[k] = gdef->readS16(status, caret + 2);
    } else {
      // Contour-point carets (format 2) need the outline: not supported.
      setError(status, kOtCaretFormat);
      out[k] = 0;
    }
  }
  return *status != 0 ? -1 : int32_t(caretCount);
}

namespace {

struct SizeParams {
  int32_t designSize, subfamily, subfamilyName, rangeStart, rangeEnd;
};

SizeParams readSizeParams(TableWindow* gpos, uint32_t at) {
  int32_t own = 0;  // read errors stay out of the caller's status word
  return {int32_t(gpos->readU16(&own, at)), int32_t(gpos->readU16(&own, at + 2)), int32_t(gpos->readU16(&own, at + 4)),
          int32_t(gpos->readU16(&own, at + 6)), int32_t(gpos->readU16(&own, at + 8))};
}

// Whether the 'name' table has the English (United States) Windows Unicode
// record of the name id; also true when the table cannot be fetched.
bool hasWindowsName(int32_t* status, TableWindow* name, uint32_t nameId) {
  TableSpan span;
  span.length = -1;
  span.offset = 0;
  name->lockSpan(status, &span);
  if (*status != 0 || span.pointer == nullptr) {
    name->unlockSpan(&span);
    return true;
  }
  uint32_t length = 0;
  bool found = findNameRecord({span.pointer, size_t(span.length)}, status, 3, 1, 0x0409, nameId, &length) != nullptr;
  name->unlockSpan(&span);
  return found;
}

// Whether the values read at the Feature-relative offset make sense.
bool plausible(int32_t* status, TableWindow* name, const SizeParams& p) {
  if (p.designSize == 0) return false;
  if (p.subfamily == 0 && p.subfamilyName == 0 && p.rangeStart == 0 && p.rangeEnd == 0) return true;
  if (p.rangeStart > p.designSize || p.designSize > p.rangeEnd) return false;
  if (p.subfamilyName < 256 || p.subfamilyName > 32767) return false;
  return name == nullptr || hasWindowsName(status, name, uint32_t(p.subfamilyName));
}

}  // namespace

int32_t sizeFeatureParams(int32_t* status, TableWindow* gpos, TableWindow* name, int32_t* designSize,
                          int32_t* subfamily, int32_t* subfamilyName, int32_t* rangeStart, int32_t* rangeEnd) {
  if (gpos == nullptr) return 0;
  uint32_t featureList = resolveOffset16(gpos, status, 0, 6);
  if (featureList == 0) return 0;
  uint32_t count = cappedCount(gpos, status, featureList, featureList + 2, 6);
  uint32_t feature = 0;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t record = featureList + 2 + 6 * k;
    if (gpos->readU32(status, record) == makeTag('s', 'i', 'z', 'e')) {
      feature = resolveOffset16(gpos, status, featureList, 6 * k + 6);
      break;
    }
  }
  if (feature == 0) return 0;
  uint32_t paramsOffset = gpos->readU16(status, feature);
  if (paramsOffset == 0) return 0;
  SizeParams params = readSizeParams(gpos, feature + paramsOffset);
  if (!plausible(status, name, params)) {
    // Some fonts store the offset relative to the FeatureList. The second
    // reading is held to the same rules: values that fail them too are no
    // answer rather than garbage.
    params = readSizeParams(gpos, featureList + paramsOffset);
    if (!plausible(status, name, params)) return 0;
  }
  *designSize = params.designSize;
  *subfamily = params.subfamily;
  *subfamilyName = params.subfamilyName;
  *rangeStart = params.rangeStart;
  *rangeEnd = params.rangeEnd;
  return 1;
}

}  // namespace mtext::cts
