/*
 * Decodes pattern dictionaries and the halftone regions drawn from them. A dictionary is kept as
 * one wide bitmap with its patterns side by side, so a pattern number turns into a starting
 * column. A halftone region needs one dictionary segment that is already decoded; it rebuilds a
 * grid of pattern numbers from bit planes, then composes the chosen pattern at each grid position.
 * Both methods read either MMR data or arithmetic-coded data, the latter through the generic
 * region decoder.
 */
#include "codecs/jbig2/jbig2_generic.h"
#include "codecs/jbig2/jbig2_mmr.h"
#include "codecs/jbig2/jbig2_segment.h"

namespace quorrin::jbig2 {

namespace {

// More gray levels than this are refused (status 3) before anything is
// decoded: each pattern is a bitmap of its own.
constexpr uint64_t kMaxPatterns = uint64_t{1} << 20;

// The generic decoding of one collective bitmap or gray-scale plane: the first
// adaptive pixel as given, the other three at their nominal places.
JBIG2GenericParams planeParams(const JBIG2Bitmap& target, int gbTemplate, int32_t firstX,
                               int32_t firstY) {
  JBIG2GenericParams params;
  params.width = target.width();
  params.height = target.height();
  params.gbTemplate = gbTemplate;
  const int32_t xs[4] = {firstX, -3, 2, -2};
  const int32_t ys[4] = {firstY, -1, -2, -2};
  for (int i = 0; i < 4; ++i) {
    params.atX[i] = xs[i];
    params.atY[i] = ys[i];
  }
  return params;
}

}  // namespace

void JBIG2Segment::decodePatternDictionary() {
  JBIG2ByteReader reader = dataReader();
  uint8_t flags = reader.readByte();
  bool mmr = flags & 1;
  int gbTemplate = (flags >> 1) & 3;
  uint32_t width = reader.readByte();
  uint32_t height = reader.readByte();
  uint32_t grayMax = reader.readInt(4);
  // GRAYMAX 0 is one pattern, which T.88 allows.
  if (width == 0 || height == 0) fail(kStatusInvalid);
  // Widened before adding: a grayMax of 0xFFFFFFFF gives 2^32 and is refused below, where 32 bits
  // would wrap to 0.
  uint64_t count = uint64_t{grayMax} + 1;
  uint64_t totalWidth = count * width;
  if (count > kMaxPatterns || totalWidth > INT32_MAX) fail(kStatusNoMemory);
  JBIG2Bitmap collective;
  collective.create(static_cast<int64_t>(totalWidth), height, 0);
  if (mmr) {
    reader.alignToByte();
    JBIG2MMRDecoder::decode(reader, collective, false);
  } else {
    // The first adaptive pixel lies one pattern to the left.
    JBIG2GenericParams params = planeParams(collective, gbTemplate, -static_cast<int32_t>(width), 0);
    JBIG2MQDecoder decoder;
    decoder.init(reader);
    JBIG2ContextTable contexts(kGenericContexts);
    JBIG2GenericDecode(decoder, contexts, params, collective);
  }
  auto dictionary = std::make_unique<JBIG2PatternDictionary>();
  dictionary->collective = std::move(collective);
  dictionary->count = static_cast<uint32_t>(count);
  dictionary->patternWidth = width;
  dictionary->patternHeight = height;
  // Set last, so a failure above leaves patterns untouched; decodeHalftoneRegion refuses a
  // dictionary whose patterns are null.
  patterns = std::move(dictionary);
}

void JBIG2Segment::decodeHalftoneRegion() {
  JBIG2ByteReader reader = dataReader();
  region = parseRegionInformation(reader);
  uint8_t flags = reader.readByte();
  bool mmr = flags & 1;
  int gbTemplate = (flags >> 1) & 3;
  bool enableSkip = (flags >> 3) & 1;
  int combinationOperator = (flags >> 4) & 7;
  int defaultPixel = (flags >> 7) & 1;
  createRegionBitmap(defaultPixel);
  uint32_t gridWidth = reader.readInt(4);
  uint32_t gridHeight = reader.readInt(4);
  int32_t gridX = reader.readSigned32();
  int32_t gridY = reader.readSigned32();
  uint32_t stepX = reader.readInt(2);
  uint32_t stepY = reader.readInt(2);
  if (gridHeight == 0) fail(kStatusBadValue);
  if (referred.size() > 1) fail(kStatusWrongReference);
  if (referred.empty()) fail(kStatusBadValue);
  const JBIG2Segment* source = referred[0];
  if (source->type != kPatternDictionary) fail(kStatusWrongReference);
  if (!source->decoded || source->patterns == nullptr || source->patterns->count == 0) {
    fail(kStatusBadValue);
  }
  const JBIG2PatternDictionary& dictionary = *source->patterns;
  const uint64_t patternCount = dictionary.count;
  const int64_t pw = dictionary.patternWidth;
  const int64_t ph = dictionary.patternHeight;
  // gridHeight is at least 1 here, so the product bound also keeps gridWidth below 2^30. Grid
  // indices times 16-bit steps then stay under 2^46, and the 64-bit sums in cellX and cellY cannot
  // overflow.
  if (gridHeight >= (1u << 30) || uint64_t{gridWidth} * gridHeight >= (uint64_t{1} << 30)) {
    fail(kStatusBadValue);
  }
  // Grid origin and steps are in 1/256 pixel. With origin 0, stepX 2048 and stepY 0, cell m = 2, n
  // = 3 lands at x = 6144 >> 8 = 24, y = 4096 >> 8 = 16.
  auto cellX = [&](int64_t m, int64_t n) { return (int64_t{gridX} + m * stepY + n * stepX) >> 8; };
  auto cellY = [&](int64_t m, int64_t n) { return (int64_t{gridY} + m * stepX - n * stepY) >> 8; };

  // Marks cells whose pattern lies wholly outside the region. The generic decoder consumes no
  // coded decision for them, so this test must match the encoder's exactly or every later pixel is
  // misread.
  JBIG2Bitmap skip;
  if (enableSkip) {
    skip.create(gridWidth, gridHeight, 0);
    for (int64_t m = 0; m < gridHeight; ++m) {
      for (int64_t n = 0; n < gridWidth; ++n) {
        int64_t x = cellX(m, n);
        int64_t y = cellY(m, n);
        if (x + pw <= 0 || x >= regionBitmap.width() || y + ph <= 0 || y >= regionBitmap.height()) {
          skip.setPixel(n, m, 1);
        }
      }
    }
  }
  // The smallest number of planes that can number all patterns: 5 patterns need 3, 16 need 4. A
  // single pattern needs none, and every gray value stays 0.
  int bitsPerPixel = 0;
  while ((uint64_t{1} << bitsPerPixel) < patternCount) ++bitsPerPixel;
  uint64_t cells = uint64_t{gridWidth} * gridHeight;
  if (cells > static_cast<uint64_t>(kMaxDecodedPixels)) fail(kStatusNoMemory);
  JBIG2Array<uint32_t> gray(static_cast<size_t>(cells));
  // Planes from the most significant down; each lower plane is XORed with the
  // one above it (gray code).
  JBIG2Bitmap above;
  // Declared outside the loop because all planes share one arithmetic-coded run: the decoder
  // position and the adapted contexts carry over from plane to plane.
  JBIG2MQDecoder decoder;
  JBIG2ContextTable contexts;
  if (!mmr && bitsPerPixel > 0) {
    decoder.init(reader);
    contexts = JBIG2ContextTable(kGenericContexts);
  }
  for (int plane = bitsPerPixel - 1; plane >= 0; --plane) {
    JBIG2Bitmap bits;
    bits.create(gridWidth, gridHeight, 0);
    if (mmr) {
      JBIG2MMRDecoder::decode(reader, bits, true);
    } else {
      JBIG2GenericParams params = planeParams(bits, gbTemplate, gbTemplate <= 1 ? 3 : 2, -1);
      params.useSkip = enableSkip;
      params.skip = &skip;
      JBIG2GenericDecode(decoder, contexts, params, bits);
    }
    // Must precede the merge into gray and the move into above, which both need the plain bits.
    // Coded planes 1, 1, 0 become 1, 0, 0, which is value 4.
    if (above.hasPixels()) bits.compose(above, 0, 0, kComposeXor);
    for (uint32_t m = 0; m < gridHeight; ++m) {
      for (uint32_t n = 0; n < gridWidth; ++n) {
        gray[size_t{m} * gridWidth + n] |= static_cast<uint32_t>(bits.pixel(n, m)) << plane;
      }
    }
    above = std::move(bits);
  }
  for (uint32_t m = 0; m < gridHeight; ++m) {
    for (uint32_t n = 0; n < gridWidth; ++n) {
      uint32_t value = gray[size_t{m} * gridWidth + n];
      // Planes can express more than the dictionary holds: with 5 patterns, 3 bits reach 7. Such a
      // value would address columns past the collective bitmap. Cells outside the region are
      // checked too.
      if (value >= patternCount) fail(kStatusInvalid);
      int64_t x = cellX(m, n);
      int64_t y = cellY(m, n);
      // Needed before the casts below: x and y can exceed 32 bits until this test bounds them by
      // the pattern and region sizes.
      if (x + pw <= 0 || x >= regionBitmap.width() || y + ph <= 0 || y >= regionBitmap.height()) continue;
      regionBitmap.composeColumnsClipped(dictionary.collective, value * dictionary.patternWidth,
                                         dictionary.patternWidth, static_cast<uint32_t>(x),
                                         static_cast<uint32_t>(y), combinationOperator);
    }
  }
  finishRegion();
}

}  // namespace quorrin::jbig2
