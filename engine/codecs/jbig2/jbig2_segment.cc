/*
 * Parses segment headers and decodes segment data by type. parseHeader() fills the header fields
 * and points data at the first byte after the header; decode() then picks the routine for the
 * type, and the routines shown here read through a fresh dataReader(). Region routines read the
 * region information, create regionBitmap, decode into it and then either compose it onto the page
 * or, for intermediate types, keep it for a later refinement segment. Segments referred to must
 * therefore be decoded first.
 */
#include "codecs/jbig2/jbig2_segment.h"

#include "codecs/jbig2/jbig2_generic.h"
#include "codecs/jbig2/jbig2_mmr.h"

namespace quorrin::jbig2 {

namespace {

// Data length of a segment whose end has to be searched for, see findGenericRegionEnd().
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

}  // namespace

bool JBIG2IsKnownSegmentType(uint8_t type) {
  switch (type) {
    case 0: case 4: case 6: case 7: case 16: case 20: case 22: case 23: case 36: case 38:
    case 39: case 40: case 42: case 43: case 48: case 49: case 50: case 51: case 52: case 53:
    case 62:
      return true;
    default:
      return false;
  }
}

bool JBIG2IsRegionType(uint8_t type) {
  switch (type) {
    case 4: case 6: case 7: case 20: case 22: case 23: case 36: case 38: case 39: case 40:
    case 42: case 43:
      return true;
    default:
      return false;
  }
}

bool JBIG2IsIntermediateRegionType(uint8_t type) {
  return type == kIntermediateTextRegion || type == kIntermediateHalftoneRegion ||
         type == kIntermediateGenericRegion || type == kIntermediateRefinementRegion;
}

// Leaves the reader at the first data byte, without skipping the data. Counts from the data are
// checked against the bytes remaining before any vector is resized, so a huge count in a short
// stream raises instead of allocating.
void JBIG2Segment::parseHeader(JBIG2ByteReader& reader) {
  number = reader.readInt(4);
  uint8_t flags = reader.readByte();
  type = flags & 0x3F;
  pageAssociationSize = (flags & 0x40) != 0;
  deferredNonRetain = (flags & 0x80) != 0;
  uint8_t countByte = reader.readByte();
  uint32_t count = countByte >> 5;
  if (count == 5 || count == 6) fail(kStatusBadReferCount);
  if (count == 7) {
    // Long form: the low 5 bits and three more bytes make a 29-bit count. Retention bits follow,
    // bit 0 for this segment and bit i + 1 for referred segment i, rounded up to bytes: 8 referred
    // segments need 9 bits, hence 2 bytes.
    count = ((countByte & 0x1Fu) << 24) | reader.readInt(3);
    uint64_t retentionBytes = (uint64_t{count} + 1 + 7) / 8;
    if (retentionBytes > reader.remaining()) JBIG2RaiseDataError();
    const uint8_t* bytes = reader.position();
    retainThis = bytes[0] & 1;
    retainFlags.resize(count);
    for (uint32_t i = 0; i < count; ++i) retainFlags[i] = (bytes[(i + 1) >> 3] >> ((i + 1) & 7)) & 1;
    reader.skip(static_cast<size_t>(retentionBytes));
  } else {
    retainThis = countByte & 1;
    retainFlags.resize(count);
    // Short form: at most 4 referred segments, whose flags sit in bits 1 to 4 of the count byte.
    for (uint32_t i = 0; i < count; ++i) retainFlags[i] = (countByte >> (i + 1)) & 1;
  }
  referredCount = count;
  // The size of each referred number depends on this segment's own number: segment 256 uses 1 byte
  // each, segment 257 uses 2.
  int width = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
  if (uint64_t{count} * width > reader.remaining()) JBIG2RaiseDataError();
  referredNumbers.resize(count);
  for (uint32_t i = 0; i < count; ++i) referredNumbers[i] = reader.readInt(width);
  pageAssociation = reader.readInt(pageAssociationSize ? 4 : 1);
  if (pageAssociation > 1) fail(kStatusBadLength);
  dataLength = reader.readInt(4);
  // Only an immediate generic region may leave its length open. dataLength keeps the marker value
  // until findGenericRegionEnd() replaces it.
  if (dataLength == kUnknownLength && type == kImmediateGenericRegion) {
    unknownLength = true;
  } else if (dataLength > reader.remaining()) {
    fail(kStatusBadLength);
  }
  data = reader.position();
}

// Finds the length by scanning for the end marker: 0x00 0x00 for MMR data, 0xFF 0xAC for
// arithmetic coding. The reader must stand at the start of the data and ends up after the 4-byte
// row count that follows the marker. dataLength covers all of it: 18 bytes of region information
// and flags, 8 of adaptive pixels, 10 of coded data, 2 of marker and 4 of row count give 42.
void JBIG2Segment::findGenericRegionEnd(JBIG2ByteReader& reader) {
  if (type != kImmediateGenericRegion || !unknownLength) fail(kStatusNotUnknownLength);
  const uint8_t* start = reader.position();
  // Region information: four 4-byte fields and a flag byte, as parseRegionInformation() reads
  // them.
  reader.skip(17);
  uint8_t flags = reader.readByte();
  uint8_t marker0 = 0x00, marker1 = 0x00;
  if ((flags & 1) == 0) {
    // Steps over the adaptive pixels, so that their bytes cannot be taken for the marker: four x,
    // y pairs for template 0, one pair otherwise.
    reader.skip(((flags >> 1) & 3) == 0 ? 8 : 2);
    marker0 = 0xFF;
    marker1 = 0xAC;
  }
  for (;;) {
    if (reader.remaining() < 2) JBIG2RaiseDataError();
    if (reader.peekByte(0) == marker0 && reader.peekByte(1) == marker1) break;
    // Moves one byte at a time, since the marker may start at any offset.
    reader.skip(1);
  }
  reader.skip(2);
  rowCount = reader.readInt(4);
  dataLength = static_cast<uint32_t>(reader.position() - start);
}

JBIG2PageInformation JBIG2Segment::parsePageInformation(JBIG2ByteReader& reader) {
  JBIG2PageInformation info;
  info.width = reader.readInt(4);
  info.height = reader.readInt(4);
  info.xResolution = reader.readInt(4);
  info.yResolution = reader.readInt(4);
  info.flags = reader.readByte();
  info.striping = static_cast<uint16_t>(reader.readInt(2));
  return info;
}

JBIG2RegionInfo JBIG2Segment::parseRegionInformation(JBIG2ByteReader& reader) {
  JBIG2RegionInfo info;
  info.width = reader.readInt(4);
  info.height = reader.readInt(4);
  info.x = reader.readInt(4);
  info.y = reader.readInt(4);
  info.flags = reader.readByte();
  return info;
}

void JBIG2Segment::createRegionBitmap(int defaultPixel) {
  regionBitmap.create(static_cast<int32_t>(region.width), static_cast<int32_t>(region.height), defaultPixel);
}

// Intermediate regions return early and keep their pixels for the segment that refers to them.
// Others are drawn on the page, with the region's own operator only where the page permits
// overriding its default, and their pixels are freed.
void JBIG2Segment::finishRegion() {
  if (JBIG2IsIntermediateRegionType(type)) return;
  if (pageBitmap == nullptr || pageInfo == nullptr) fail(kStatusInvalid);
  int op = pageInfo->page.operatorOverridden() ? region.externalOperator()
                                               : pageInfo->page.defaultOperator();
  pageBitmap->compose(regionBitmap, region.x, region.y, op);
  regionBitmap.release();
}

void JBIG2Segment::decode() {
  switch (type) {
    case kSymbolDictionary: decodeSymbolDictionary(); break;
    case kIntermediateTextRegion: case kImmediateTextRegion: case kImmediateLosslessTextRegion:
      decodeTextRegion();
      break;
    case kPatternDictionary: decodePatternDictionary(); break;
    case kIntermediateHalftoneRegion: case kImmediateHalftoneRegion:
    case kImmediateLosslessHalftoneRegion:
      decodeHalftoneRegion();
      break;
    case kIntermediateGenericRegion: case kImmediateGenericRegion:
    case kImmediateLosslessGenericRegion:
      decodeGenericRegion();
      break;
    case kIntermediateRefinementRegion: case kImmediateRefinementRegion:
    case kImmediateLosslessRefinementRegion:
      decodeRefinementRegion();
      break;
    case kPageInformation: {
      JBIG2ByteReader reader = dataReader();
      page = parsePageInformation(reader);
      break;
    }
    case kEndOfStripe: {
      JBIG2ByteReader reader = dataReader();
      endRow = reader.readInt(4);
      break;
    }
    case kTables: decodeTables(); break;
    default: break;  // end of page, end of file, profiles, extensions
  }
  // Reached only when nothing was thrown; decodeRefinementRegion() relies on it before using a
  // referred region.
  decoded = true;
}

void JBIG2Segment::decodeGenericRegion() {
  JBIG2ByteReader reader = dataReader();
  region = parseRegionInformation(reader);
  uint8_t flags = reader.readByte();
  JBIG2GenericParams params;
  params.mmr = flags & 1;
  params.gbTemplate = (flags >> 1) & 3;
  params.tpgdon = (flags >> 3) & 1;
  // MMR data has no adaptive pixels; its coded bytes follow the flags directly.
  if (!params.mmr) {
    readAdaptivePixels(reader, JBIG2GenericAdaptivePixelCount(params.gbTemplate), params.atX, params.atY);
  }
  createRegionBitmap(0);
  // The size is taken from the created bitmap, so createRegionBitmap() has to come first.
  params.width = regionBitmap.width();
  params.height = regionBitmap.height();
  if (params.mmr) {
    reader.alignToByte();
    // No end-of-block code is demanded after the last row.
    JBIG2MMRDecoder::decode(reader, regionBitmap, false);
  } else {
    JBIG2MQDecoder decoder;
    decoder.init(reader);
    JBIG2ContextTable contexts(kGenericContexts);
    JBIG2GenericDecode(decoder, contexts, params, regionBitmap);
  }
  finishRegion();
}

// Refines a reference bitmap into regionBitmap. Composition is done here and not through
// finishRegion(), because the operator depends on where the reference came from.
void JBIG2Segment::decodeRefinementRegion() {
  JBIG2ByteReader reader = dataReader();
  region = parseRegionInformation(reader);
  uint8_t flags = reader.readByte();
  JBIG2RefinementParams params;
  params.grTemplate = flags & 1;
  params.tpgron = (flags >> 1) & 1;
  readAdaptivePixels(reader, JBIG2RefinementAdaptivePixelCount(params.grTemplate), params.atX, params.atY);
  createRegionBitmap(0);
  params.width = regionBitmap.width();
  params.height = regionBitmap.height();
  JBIG2MQDecoder decoder;
  decoder.init(reader);
  JBIG2ContextTable contexts(kGenericContexts);
  // The reference: the page under the region, or the referred intermediate
  // region, whose pixels serve once and are freed after the decode.
  JBIG2Bitmap pageArea;
  // Stays null when the page is the reference; the release guard and the choice of operator below
  // both depend on that.
  JBIG2Segment* source = nullptr;
  if (referred.empty()) {
    if (pageBitmap == nullptr) fail(kStatusInvalid);
    // A separate bitmap holds the page area, and it must outlive the decode because
    // params.reference points at it.
    pageArea = pageBitmap->extract(region.x, region.y, region.width, region.height);
    params.reference = &pageArea;
  } else {
    if (referred.size() > 1) fail(kStatusInvalid);
    source = referred[0];
    if (!JBIG2IsIntermediateRegionType(source->type) || !source->decoded ||
        !source->regionBitmap.hasPixels()) {
      fail(kStatusInvalid);
    }
    params.reference = &source->regionBitmap;
  }
  {
    // The referred region's pixels serve this decode alone, whatever its end.
    struct ReleaseSource {
      JBIG2Segment* segment;
      ~ReleaseSource() {
        if (segment != nullptr) segment->regionBitmap.release();
      }
    } releaseSource{source};
    JBIG2RefinementDecode(decoder, contexts, params, regionBitmap);
  }
  if (type == kIntermediateRefinementRegion) return;
  if (pageBitmap == nullptr) fail(kStatusInvalid);
  // Pixels refined from the page already include what was there, so they replace it; those refined
  // from another region are combined with the region's operator.
  int op = source != nullptr ? region.externalOperator() : kComposeReplace;
  pageBitmap->compose(regionBitmap, region.x, region.y, op);
  regionBitmap.release();
}

// Reads a user-defined Huffman table. The lines must be appended in the order build() expects:
// normal lines, lower range, upper range, then the out-of-band line if flagged.
void JBIG2Segment::decodeTables() {
  JBIG2ByteReader reader = dataReader();
  uint8_t flags = reader.readByte();
  bool oob = flags & 1;
  int prefixBits = ((flags >> 1) & 7) + 1;
  int rangeBits = ((flags >> 4) & 7) + 1;
  int32_t low = reader.readSigned32();
  int32_t high = reader.readSigned32();
  reader.alignToByte();
  std::vector<JBIG2HuffmanLine> lines;
  // Each line covers 2^range values from current on: with low 0 and a range length of 4, the next
  // line starts at 16. current is 64 bits wide so that stepping past a high near the int32_t limit
  // does not overflow, and the test on range bounds the shift.
  for (int64_t current = low; current < high;) {
    int32_t prefix = static_cast<int32_t>(reader.readBits(prefixBits));
    int32_t range = static_cast<int32_t>(reader.readBits(rangeBits));
    lines.push_back({prefix, range, static_cast<int32_t>(current)});
    if (range < 32) current += int64_t{1} << range;
  }
  // The lower range line starts at low - 1; the subtraction is unsigned because low may be the
  // smallest int32_t.
  lines.push_back({static_cast<int32_t>(reader.readBits(prefixBits)), 32,
                   static_cast<int32_t>(static_cast<uint32_t>(low) - 1)});
  lines.push_back({static_cast<int32_t>(reader.readBits(prefixBits)), 32, high});
  if (oob) lines.push_back({static_cast<int32_t>(reader.readBits(prefixBits)), 0, 0});
  table = JBIG2HuffmanTable::build(lines.data(), lines.size(), low, oob);
}

}  // namespace quorrin::jbig2
