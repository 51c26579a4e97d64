#pragma once

#include <cstdint>
#include <vector>

#include "codecs/jbig2/jbig2_arith.h"
#include "codecs/jbig2/jbig2_bitmap.h"
#include "codecs/jbig2/jbig2_huffman.h"

namespace quorrin::jbig2 {

// Reference corners of symbol instances.
enum JBIG2ReferenceCorner : int {
  kBottomLeft = 0,
  kTopLeft = 1,
  kBottomRight = 2,
  kTopRight = 3,
};

// Parameters of the text region decoding procedure, shared by text region
// segments and by the aggregate symbols of symbol dictionaries.
struct JBIG2TextRegionParams {
  bool huffman = false;
  bool refine = false;
  uint32_t logStrips = 0;
  int refCorner = kTopLeft;
  bool transposed = false;
  int combinationOperator = kComposeOr;
  int32_t dsOffset = 0;
  int refinementTemplate = 0;
  int8_t refinementAtX[2] = {0, 0};
  int8_t refinementAtY[2] = {0, 0};
  uint32_t instances = 0;
  const std::vector<const JBIG2Bitmap*>* symbols = nullptr;
  uint32_t symbolCodeLength = 0;

  // Arithmetic coding: the decoder, the integer contexts and the refinement
  // contexts.
  JBIG2MQDecoder* decoder = nullptr;
  JBIG2IntegerContexts* integers = nullptr;
  JBIG2ContextTable* refinementContexts = nullptr;

  // Huffman coding: the reader and the tables. A null symbol ID table means
  // fixed-length IDs of symbolCodeLength bits.
  JBIG2ByteReader* reader = nullptr;
  const JBIG2HuffmanTable* fs = nullptr;
  const JBIG2HuffmanTable* ds = nullptr;
  const JBIG2HuffmanTable* dt = nullptr;
  const JBIG2HuffmanTable* rdw = nullptr;
  const JBIG2HuffmanTable* rdh = nullptr;
  const JBIG2HuffmanTable* rdx = nullptr;
  const JBIG2HuffmanTable* rdy = nullptr;
  const JBIG2HuffmanTable* rsize = nullptr;
  const JBIG2HuffmanTable* symbolIds = nullptr;
};

// Places the instances into `region` (already filled with the default pixel).
// Throws JBIG2Failure for a status; raises the data error.
void JBIG2TextRegionDecode(const JBIG2TextRegionParams& params, JBIG2Bitmap& region);

// Decodes a refinement of `reference` from BMSIZE bytes of a Huffman-coded
// segment: aligns the reader, decodes from the next `size` bytes with a fresh
// arithmetic decoder and skips them. Status 15 for a size of 0 or past the
// data.
JBIG2Bitmap JBIG2DecodeHuffmanRefinement(JBIG2ByteReader& reader, uint32_t size,
                                         JBIG2ContextTable& contexts, int grTemplate,
                                         const int8_t (&atX)[2], const int8_t (&atY)[2],
                                         const JBIG2Bitmap& reference, int64_t width,
                                         int64_t height, int32_t dx, int32_t dy);

// SBSYMCODELEN for `count` symbols: 0 up to one symbol, else the bits that
// number them all (32 for a count beyond the signed range).
uint32_t JBIG2SymbolCodeLength(uint64_t count);

}  // namespace quorrin::jbig2
