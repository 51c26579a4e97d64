#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/jbig2/jbig2_arith.h"
#include "codecs/jbig2/jbig2_bitmap.h"
#include "codecs/jbig2/jbig2_huffman.h"
#include "codecs/jbig2/jbig2_internal.h"

namespace quorrin::jbig2 {

// Segment types the decoder knows.
enum JBIG2SegmentType : uint8_t {
  kSymbolDictionary = 0,
  kIntermediateTextRegion = 4,
  kImmediateTextRegion = 6,
  kImmediateLosslessTextRegion = 7,
  kPatternDictionary = 16,
  kIntermediateHalftoneRegion = 20,
  kImmediateHalftoneRegion = 22,
  kImmediateLosslessHalftoneRegion = 23,
  kIntermediateGenericRegion = 36,
  kImmediateGenericRegion = 38,
  kImmediateLosslessGenericRegion = 39,
  kIntermediateRefinementRegion = 40,
  kImmediateRefinementRegion = 42,
  kImmediateLosslessRefinementRegion = 43,
  kPageInformation = 48,
  kEndOfPage = 49,
  kEndOfStripe = 50,
  kEndOfFile = 51,
  kProfiles = 52,
  kTables = 53,
  kExtension = 62,
};

[[nodiscard]] bool JBIG2IsKnownSegmentType(uint8_t type);
[[nodiscard]] bool JBIG2IsRegionType(uint8_t type);
[[nodiscard]] bool JBIG2IsIntermediateRegionType(uint8_t type);

// Page information fields.
struct JBIG2PageInformation {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t xResolution = 0;
  uint32_t yResolution = 0;
  uint8_t flags = 0;
  uint16_t striping = 0;

  [[nodiscard]] int defaultPixel() const { return (flags >> 2) & 1; }
  [[nodiscard]] int defaultOperator() const { return (flags >> 3) & 3; }
  [[nodiscard]] bool operatorOverridden() const { return (flags & 0x40) != 0; }
  [[nodiscard]] bool striped() const { return (striping & 0x8000) != 0; }
};

// Region segment information field.
struct JBIG2RegionInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  uint8_t flags = 0;

  [[nodiscard]] int externalOperator() const { return flags & 7; }
};

// A decoded symbol dictionary: the exported symbols in order. New symbols it
// decoded itself are owned here; re-exported input symbols stay owned by
// their own dictionaries, which the referring segment keeps alive.
struct JBIG2SymbolDictionary {
  std::vector<const JBIG2Bitmap*> exported;
  std::vector<std::unique_ptr<JBIG2Bitmap>> owned;
  bool contextsRetained = false;
  JBIG2ContextTable genericContexts;
  JBIG2ContextTable refinementContexts;
};

// A decoded pattern dictionary: its collective bitmap, pattern g in columns
// [g * patternWidth, (g + 1) * patternWidth).
struct JBIG2PatternDictionary {
  JBIG2Bitmap collective;
  uint32_t count = 0;
  uint32_t patternWidth = 0;
  uint32_t patternHeight = 0;
};

// One segment: its header, where its data lies and what decoding it left.
struct JBIG2Segment {
  uint32_t number = 0;
  uint8_t type = 0;
  bool pageAssociationSize = false;
  bool deferredNonRetain = false;  // parsed, not used
  bool retainThis = false;
  uint32_t referredCount = 0;
  std::vector<uint8_t> retainFlags;  // parsed, not used
  std::vector<uint32_t> referredNumbers;
  std::vector<JBIG2Segment*> referred;  // resolved, in reference order
  uint32_t pageAssociation = 0;
  uint32_t dataLength = 0;
  const uint8_t* data = nullptr;
  bool unknownLength = false;
  uint32_t rowCount = 0;
  bool decoded = false;
  uint32_t useCount = 0;

  // Results the type keeps.
  JBIG2RegionInfo region;
  JBIG2Bitmap regionBitmap;  // intermediate regions
  std::unique_ptr<JBIG2SymbolDictionary> symbols;
  std::unique_ptr<JBIG2PatternDictionary> patterns;
  std::unique_ptr<JBIG2HuffmanTable> table;
  JBIG2PageInformation page;
  uint32_t endRow = 0;

  // The page a region segment composes onto.
  JBIG2Bitmap* pageBitmap = nullptr;
  const JBIG2Segment* pageInfo = nullptr;

  // Reads the header at the reader's position (which must hold at least the
  // first five bytes). Fails with a status; raises the data error.
  void parseHeader(JBIG2ByteReader& reader);
  // Measures an immediate generic region whose data length is unknown, from
  // the reader at its data; leaves the reader after it. Fails with a status.
  void findGenericRegionEnd(JBIG2ByteReader& reader);
  // Decodes the segment by type. Fails with a status; raises the data error.
  void decode();

  [[nodiscard]] JBIG2ByteReader dataReader() const { return JBIG2ByteReader(data, dataLength); }
  [[nodiscard]] static JBIG2PageInformation parsePageInformation(JBIG2ByteReader& reader);
  [[nodiscard]] static JBIG2RegionInfo parseRegionInformation(JBIG2ByteReader& reader);

  // Handlers by type; each throws JBIG2Failure for a status.
  void decodeGenericRegion();
  void decodeRefinementRegion();
  void decodeTables();
  void decodeSymbolDictionary();
  void decodeTextRegion();
  void decodePatternDictionary();
  void decodeHalftoneRegion();

  // Creates the region bitmap for the region information (status on failure).
  void createRegionBitmap(int defaultPixel);
  // Composes the region bitmap onto the page (immediate regions) and frees
  // it, or keeps it (intermediate regions).
  void finishRegion();
};

}  // namespace quorrin::jbig2
