// What the TrueType scaler reads from the font: table lengths, header values,
// the maximum profile, programs, control values, glyph locations and glyph
// bytes. Table bytes come through the caller's fragment callbacks; a fetch
// that fails disables that table for the rest of the font's life.
#include <cstring>

#include "fontdata/truetype_glyph_points.h"
#include "fontscaler/font.h"
#include "fontscaler/font_stream.h"
#include "fontscaler/table_window.h"
#include "fontscaler/truetype_scaler_internal.h"

namespace mtext::cts {

namespace {

// Parallel to kFontTables and to the ScalerTable values that index `tables`: all three must keep
// the same order, or a table gets another one's tag or length.
constexpr uint32_t kTags[kTtTableCount] = {
    makeTag('l', 'o', 'c', 'a'), makeTag('m', 'a', 'x', 'p'), makeTag('c', 'v', 't', ' '),
    makeTag('p', 'r', 'e', 'p'), makeTag('g', 'l', 'y', 'f'), makeTag('f', 'p', 'g', 'm'),
    makeTag('h', 'd', 'm', 'x'),
};
constexpr FontTable kFontTables[kTtTableCount] = {kTableLoca, kTableMaxp, kTableCvt, kTablePrep,
                                                  kTableGlyf, kTableFpgm, kTableHdmx};

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
int16_t s16(const uint8_t* p) { return int16_t(u16(p)); }
// The first byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Relies on position never passing end, because a negative difference would turn into a huge
// unsigned count. The readers below therefore call this before they advance.
bool has(const GlyphData* d, uint32_t n) { return uint32_t(d->end - d->position) >= n; }

// The low byte of a status code, as the scaler reports failures of the
// font's own readers.
int32_t lowByte(int32_t status) { return status & 0xFF; }

}  // namespace

// Length 0 doubles as the mark of an absent or disabled table. A non-null result must go back
// through give.
const uint8_t* TrueTypeScaler::fetch(ScalerTable table, uint32_t offset, uint32_t length) {
  if (tables[table].length == 0) return nullptr;
  const uint8_t* p = getFragment(tables[table].tag, offset, length, client);
  if (p == nullptr) tables[table].length = 0;
  return p;
}

void TrueTypeScaler::give(const uint8_t* fragment) { releaseFragment(fragment, client); }

// Must run before the other readers, which take a table's presence and size from `tables`. A
// missing window, an unknown length or one above 32 bits all become 0, that is, absent.
void TrueTypeScaler::locateTables() {
  for (int32_t i = 0; i < kTtTableCount; ++i) {
    tables[i].tag = kTags[i];
    TableWindow* window = font->tableWindow(kFontTables[i]);
    int64_t length = window != nullptr ? window->length() : 0;
    tables[i].length = length > 0 && length <= 0xFFFFFFFF ? uint32_t(length) : 0;
  }
}

int32_t TrueTypeScaler::readFontHeader() {
  uint32_t unitsPerEm = Font::unitsPerEm(font);
  if (unitsPerEm < 16 || unitsPerEm > 16384) return GlyphLoadError::kUnitsPerEm;
  transform.unitsPerEm = uint16_t(unitsPerEm);
  transform.integerPpem = font->forcesIntegerPpem();
  // Any nonzero format counts as the long one, so locateGlyph has just two cases.
  indexToLocFormat = font->indexToLocFormat() == 0 ? 0 : 1;
  int32_t lineGap = 0;
  font->verticalMetrics(&ascender, &descender, &lineGap);
  if (tables[kTtMaxp].length == 0) return GlyphLoadError::kTableMissing;
  uint32_t length = tables[kTtMaxp].length;
  const uint8_t* p = fetch(kTtMaxp, 0, length);
  if (p == nullptr) return GlyphLoadError::kFetchFailed;
  // A short (version 0.5) profile reads as zeros past its end instead of
  // reading beyond the table.
  uint8_t bytes[32] = {};
  std::memcpy(bytes, p, length < 32 ? length : 32);
  give(p);
  // Fills the profile as 14 consecutive 16-bit fields from numGlyphs on, so their order and
  // packing in MaxProfile must match the table. The version takes the first 4 bytes, and the last
  // field ends at byte 32, exactly the buffer's size.
  uint16_t* fields = &profile.numGlyphs;
  for (int32_t i = 0; i < 14; ++i) fields[i] = u16(bytes + 4 + 2 * i);
  return 0;
}

// Each destination must hold the full length recorded in `tables`. A failed fetch sets that length
// to 0, so callers should read the lengths again after this call.
int32_t TrueTypeScaler::copyPrograms(uint8_t* fontProgram, uint8_t* preProgram) {
  const ScalerTable which[2] = {kTtFpgm, kTtPrep};
  uint8_t* destinations[2] = {fontProgram, preProgram};
  for (int32_t i = 0; i < 2; ++i) {
    uint32_t length = tables[which[i]].length;
    if (length == 0) continue;
    const uint8_t* p = fetch(which[i], 0, length);
    if (p == nullptr) continue;  // treated as absent from now on
    std::memcpy(destinations[i], p, length);
    give(p);
  }
  return 0;
}

int32_t TrueTypeScaler::readControlValues(int32_t* destination) {
  uint32_t length = tables[kTtCvt].length;
  if (length == 0) return 0;
  const uint8_t* p = fetch(kTtCvt, 0, length);
  if (p == nullptr) return GlyphLoadError::kFetchFailed;
  // Values are sign-extended font units. The destination needs length / 2 entries; an odd last
  // byte is dropped, so 7 bytes give 3 values.
  for (uint32_t i = 0; i < length / 2; ++i) destination[i] = s16(p + 2 * i);
  give(p);
  return 0;
}

// Offset and length of a glyph's bytes through 'loca'.
static int32_t locateGlyph(TrueTypeScaler* s, uint32_t glyph, uint32_t* offset, uint32_t* length) {
  *offset = *length = 0;
  if (s->tables[kTtLoca].length == 0) return GlyphLoadError::kTableMissing;
  uint32_t glyfLength = s->tables[kTtGlyf].length;
  if (s->indexToLocFormat == 0) {
    // Four bytes cover two neighbouring entries: the glyph's start and the next glyph's start,
    // which serves as its end.
    const uint8_t* p = s->getFragment(s->tables[kTtLoca].tag, glyph * 2, 4, s->client);
    if (p == nullptr) return s->tables[kTtLoca].length = 0, GlyphLoadError::kFetchFailed;
    // Short entries store half the byte offset: 50 and 80 mean bytes 100 to 160, a length of 60.
    uint32_t o = uint32_t(u16(p)) * 2, t = uint32_t(u16(p + 2)) * 2;
    s->releaseFragment(p, s->client);
    // A next offset below the glyph's own gives an empty glyph, never a
    // negative length.
    if (t > o) *offset = o, *length = t - o;
    return 0;
  }
  const uint8_t* p = s->getFragment(s->tables[kTtLoca].tag, glyph * 4, 8, s->client);
  if (p == nullptr) return s->tables[kTtLoca].length = 0, GlyphLoadError::kFetchFailed;
  uint32_t o = u32(p), t = u32(p + 4);
  s->releaseFragment(p, s->client);
  if (t < o) {
    // Unsorted table: the glyph runs to the next larger offset further on.
    bool found = false;
    // Entry glyph + 1 was already read as t, so the search begins one further. The limit is
    // inclusive because 'loca' has one more entry than there are glyphs. With o = 100, t = 40 and
    // a following entry of 160, the glyph gets 60 bytes.
    for (uint32_t entry = glyph + 2; entry <= s->profile.numGlyphs; ++entry) {
      const uint8_t* q = s->getFragment(s->tables[kTtLoca].tag, entry * 4, 4, s->client);
      if (q == nullptr) return s->tables[kTtLoca].length = 0, GlyphLoadError::kFetchFailed;
      uint32_t next = u32(q);
      s->releaseFragment(q, s->client);
      if (next > o) {
        t = next;
        found = true;
        break;
      }
    }
    // No later entry is larger, so the glyph runs to the end of 'glyf'.
    if (!found) t = glyfLength;
  }
  // This test must precede the subtractions below: with o past the table, glyfLength - o would
  // wrap to a huge length.
  if (o >= glyfLength) return 0;  // empty
  uint32_t n = t - o;
  if (n > glyfLength - o) n = glyfLength - o;
  *offset = o;
  *length = n;
  return 0;
}

// Finds and fetches a glyph's bytes and classifies them from the header. An empty glyph succeeds
// with hasData false and one contour, which readSimpleGlyph turns into a single point at the
// origin.
int32_t TrueTypeScaler::openGlyphData(uint32_t glyph, GlyphData* data, bool* composite, bool* hasData,
                                      int16_t* contours, int16_t box[4]) {
  *data = GlyphData();
  *composite = false;
  *hasData = false;
  *contours = 1;
  box[0] = box[1] = box[2] = box[3] = 0;
  uint32_t offset, length;
  int32_t error = locateGlyph(this, glyph, &offset, &length);
  if (error != 0) return error;
  if (length == 0) return 0;
  // The fixed header takes 10 bytes: the contour count and four box values.
  if (length < 10) return GlyphLoadError::kShortData;
  if (tables[kTtGlyf].length == 0) return GlyphLoadError::kTableMissing;
  const uint8_t* p = fetch(kTtGlyf, offset, length);
  if (p == nullptr) return GlyphLoadError::kFetchFailed;
  // From here on the fragment is held in `data`, also when a later check returns an error, so
  // releaseGlyphData is needed on those paths too.
  data->fragment = p;
  data->position = p + 10;
  data->end = p + length;
  int16_t count = s16(p);
  if (count <= -2) return GlyphLoadError::kBadContourCount;
  // -1 marks a composite. A count of 0 with nothing after the header is treated like an empty
  // glyph; with more bytes it keeps hasData, and readSimpleGlyph then rejects the zero count.
  if (count == -1) {
    *composite = true;
    *contours = 0;
  } else if (count == 0 && length == 10) {
    *contours = 1;
  } else {
    *hasData = true;
    *contours = count;
  }
  for (int32_t i = 0; i < 4; ++i) box[i] = s16(p + 2 + 2 * i);
  // The box is in the order xMin, yMin, xMax, yMax. Equal sides pass; only an inverted box fails.
  if (box[2] < box[0] || box[3] < box[1]) return GlyphLoadError::kOutsideLimits;
  return 0;
}

// Also ends the life of instruction pointers taken from this data, as they point into the
// fragment. Clearing the record makes a second call do nothing.
void TrueTypeScaler::releaseGlyphData(GlyphData* data) {
  if (data->fragment != nullptr) give(data->fragment);
  *data = GlyphData();
}

int32_t TrueTypeScaler::glyphMetrics(uint32_t glyph, int16_t yMax, uint16_t* advanceWidth, uint16_t* advanceHeight,
                                     int16_t* leftBearing, int16_t* topBearing) {
  int32_t status = 0;
  *advanceWidth = uint16_t(font->horizontalAdvance(&status, glyph));
  *leftBearing = int16_t(font->leftSideBearing(&status, glyph));
  // Only the low byte is returned: 0x00211107 becomes 7.
  if (status != 0) return lowByte(status);
  if (font->hasVerticalMetrics()) {
    *advanceHeight = uint16_t(font->verticalAdvance(&status, glyph));
    *topBearing = int16_t(font->topSideBearing(&status, glyph));
    return lowByte(status);
  }
  *advanceHeight = uint16_t(ascender - descender);
  *topBearing = int16_t(ascender - yMax);
  return 0;
}

int32_t readSimpleGlyph(GlyphElement* e, GlyphData* data, const MaxProfile& profile, bool hasData,
                        int16_t contours, uint16_t* instructionLength, const uint8_t** instructions,
                        uint32_t* pointTotal, uint32_t* contourTotal) {
  // Sets up the result for a glyph without data: one contour holding one on-curve point at the
  // origin.
  e->startPoints[0] = 0;
  e->endPoints[0] = 0;
  e->onCurve[0] = 1;
  e->oox[0] = e->ooy[0] = 0;
  e->contourCount = 1;
  *instructionLength = 0;
  *instructions = nullptr;
  if (!hasData) return 0;
  if (contours <= 0 || contours > profile.maxContours) return GlyphLoadError::kTooManyContours;
  // The end points and the instruction length are checked together: 3 contours need 8 bytes.
  if (!has(data, uint32_t(contours) * 2 + 2)) return GlyphLoadError::kShortData;
  const uint8_t* ends = data->position;
  uint16_t codeLength = u16(ends + 2 * contours);
  data->position = ends + 2 * contours + 2;
  if (!has(data, codeLength)) return GlyphLoadError::kShortData;
  *instructionLength = codeLength;
  *instructions = data->position;
  data->position += codeLength;
  *contourTotal += uint32_t(contours);
  // The totals add up over calls that share the counters, as for the parts of a composite, so they
  // are held to the larger of the simple and composite limits.
  uint32_t contourLimit = profile.maxContours > profile.maxCompositeContours ? profile.maxContours
                                                                             : profile.maxCompositeContours;
  if (*contourTotal > contourLimit) return GlyphLoadError::kTooManyContours;
  // Starting at -1 makes the first contour begin at point 0.
  int32_t previous = -1;
  for (int32_t i = 0; i < contours; ++i) {
    int32_t end = s16(ends + 2 * i);
    // Ends must rise strictly: 3 and 7 give contours 0-3 and 4-7, while 3 and 3 fail. A negative
    // first end is caught here on the next contour or, for a lone contour, by the n <= 0 test
    // below.
    if (i > 0 && (end < previous + 1 || previous + 1 > profile.maxPoints || previous < 0))
      return GlyphLoadError::kBadPoints;
    e->startPoints[i] = int16_t(previous + 1);
    e->endPoints[i] = int16_t(end);
    previous = end;
  }
  int32_t n = previous + 1;
  uint32_t pointLimit = profile.maxPoints > profile.maxCompositePoints ? profile.maxPoints
                                                                       : profile.maxCompositePoints;
  if (n <= 0) return GlyphLoadError::kBadPoints;
  *pointTotal += uint32_t(n);
  // The element must have room for 8 entries beyond the glyph's own points. This has to be tested
  // before decoding writes into its arrays.
  if (*pointTotal > pointLimit || uint32_t(n) + 8 > e->pointCapacity) return GlyphLoadError::kBadPoints;
  e->contourCount = contours;
  // 16-bit sums, as the point records keep them (see the reader's header).
  const uint8_t* after =
      fontdata::truetype::decodeGlyphPoints<int16_t>(data->position, data->end, uint32_t(n), e->onCurve, e->oox, e->ooy);
  if (after == nullptr) return GlyphLoadError::kShortData;
  data->position = after;
  return 0;
}

// Reads one component record and leaves position at the next one. The fields are variable in size,
// so they must be consumed in this order: flags, glyph, arguments, scale. `last` is set when the
// 0x0020 flag is clear.
int32_t readComponent(GlyphData* data, ComponentFrame* child, bool* hasInstructions, bool* hasScale, bool* last) {
  if (!has(data, 4)) return GlyphLoadError::kShortData;
  uint16_t flags = u16(data->position);
  child->glyph = u16(data->position + 2);
  data->position += 4;
  *hasInstructions = (flags & 0x0100) != 0;
  child->useMyMetrics = (flags & 0x0200) != 0;
  child->roundToGrid = (flags & 0x0004) != 0;
  bool xyValues = (flags & 0x0002) != 0;
  child->placement = xyValues ? 1 : 0;
  // 0x1000 wins when both flags are set. With neither, scaledOffset keeps the value the caller put
  // there.
  if (flags & 0x1000) {
    child->scaledOffset = false;
  } else if (flags & 0x0800) {
    child->scaledOffset = true;
  }
  int32_t a, b;
  if (flags & 0x0001) {
    if (!has(data, 4)) return GlyphLoadError::kShortData;
    // Offsets are signed but point numbers are not: in the byte form below, 0xFF is an offset of
    // -1 or point 255.
    a = xyValues ? s16(data->position) : u16(data->position);
    b = xyValues ? s16(data->position + 2) : u16(data->position + 2);
    data->position += 4;
  } else {
    if (!has(data, 2)) return GlyphLoadError::kShortData;
    a = xyValues ? int8_t(data->position[0]) : data->position[0];
    b = xyValues ? int8_t(data->position[1]) : data->position[1];
    data->position += 2;
  }
  child->argX = child->argY = 0;
  child->parentAnchor = child->ownAnchor = 0;
  if (xyValues) {
    child->argX = int16_t(a);
    child->argY = int16_t(b);
  } else {
    child->parentAnchor = uint16_t(a);
    child->ownAnchor = uint16_t(b);
  }
  int32_t* m = child->matrix;
  // Starts from the identity. The first two columns are 16.16 numbers, where 0x10000 is 1, and the
  // last is 2.30, where 0x40000000 is 1.
  m[0] = m[4] = 0x10000;
  m[1] = m[2] = m[3] = m[5] = m[6] = m[7] = 0;
  m[8] = 0x40000000;
  // Turns a 2.14 value into 16.16: 0x4000, which is 1, becomes 0x10000.
  auto scale = [&](int32_t at) { return int32_t(s16(data->position + at)) * 4; };
  // At most one scale form is read, the fullest first: four values, then separate x and y, then
  // one for both axes.
  if (flags & 0x0080) {
    if (!has(data, 8)) return GlyphLoadError::kShortData;
    m[0] = scale(0);
    m[1] = scale(2);
    m[3] = scale(4);
    m[4] = scale(6);
    data->position += 8;
  } else if (flags & 0x0040) {
    if (!has(data, 4)) return GlyphLoadError::kShortData;
    m[0] = scale(0);
    m[4] = scale(2);
    data->position += 4;
  } else if (flags & 0x0008) {
    if (!has(data, 2)) return GlyphLoadError::kShortData;
    m[0] = m[4] = scale(0);
    data->position += 2;
  }
  *hasScale = (flags & (0x0080 | 0x0040 | 0x0008)) != 0;
  *last = (flags & 0x0020) == 0;
  return 0;
}

// The result points into the glyph's fragment and is not a copy, so it must be used before
// releaseGlyphData. A length of 0 is valid.
int32_t readInstructions(GlyphData* data, const uint8_t** instructions, uint16_t* length) {
  if (!has(data, 2)) return GlyphLoadError::kShortData;
  uint16_t n = u16(data->position);
  data->position += 2;
  if (!has(data, n)) return GlyphLoadError::kShortData;
  *instructions = data->position;
  *length = n;
  data->position += n;
  return 0;
}

}  // namespace mtext::cts
