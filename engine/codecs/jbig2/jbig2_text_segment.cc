/*
 * Decodes a text region segment: reads its header, gathers symbols and tables from the referred
 * segments, and runs the shared text region procedure on a new region bitmap. For Huffman coding,
 * one helper builds the symbol ID table from the stream and another picks the value tables. The ID
 * table lies between the header and the instance data and has one length per symbol, so the symbol
 * list must be complete before it is read. finishRegion then takes over the finished bitmap.
 */
#include <memory>
#include <vector>

#include "codecs/jbig2/jbig2_generic.h"
#include "codecs/jbig2/jbig2_segment.h"
#include "codecs/jbig2/jbig2_text_region.h"

namespace quorrin::jbig2 {

namespace {

// Bounds far above real documents: instances of one region and symbols of
// its input set.
constexpr uint32_t kMaxInstances = 1u << 22;
constexpr size_t kMaxSymbols = size_t{1} << 22;

// The symbol ID code table of a Huffman text region: 35 run-code lengths,
// then the code length of every symbol in run-length form.
std::unique_ptr<JBIG2HuffmanTable> readSymbolIdTable(JBIG2ByteReader& reader, size_t symbolCount) {
  uint8_t runLengths[35];
  for (uint8_t& length : runLengths) length = static_cast<uint8_t>(reader.readBits(4));
  std::unique_ptr<JBIG2HuffmanTable> runCodes = JBIG2HuffmanTable::buildSymbolIdTable(runLengths, 35);
  if (runCodes == nullptr) fail(kStatusInvalid);
  std::vector<uint8_t> lengths;
  // Caps what is reserved up front; beyond that, memory grows only as codes are actually read.
  lengths.reserve(symbolCount < 65536 ? symbolCount : 65536);
  while (lengths.size() < symbolCount) {
    int64_t code = runCodes->decodeSymbolId(reader);
    if (code < 0) fail(kStatusInvalid);
    // Codes 33 and 34 keep this 0 and write runs of 3 to 10 or 11 to 138 zero lengths.
    uint8_t length = 0;
    uint32_t repeat = 1;
    if (code < 32) {
      length = static_cast<uint8_t>(code);
    } else if (code == 32) {
      // Code 32 repeats the previous length 3 to 6 times, so there must be one.
      if (lengths.empty()) fail(kStatusInvalid);
      length = lengths.back();
      repeat = 3 + reader.readBits(2);
    } else if (code == 33) {
      repeat = 3 + reader.readBits(3);
    } else {
      repeat = 11 + reader.readBits(7);
    }
    // A run may not pass the end, so the loop leaves exactly symbolCount lengths.
    if (lengths.size() + repeat > symbolCount) fail(kStatusInvalid);
    lengths.insert(lengths.end(), repeat, length);
  }
  reader.alignToByte();
  std::unique_ptr<JBIG2HuffmanTable> table = JBIG2HuffmanTable::buildSymbolIdTable(lengths.data(), lengths.size());
  if (table == nullptr) fail(kStatusInvalid);
  return table;
}

const JBIG2HuffmanTable* selectTable(int selection, size_t& cursor,
                                     const std::vector<const JBIG2HuffmanTable*>& user,
                                     const int (&standard)[3]) {
  // Selection 3 means a user table and must skip the lookup, since `standard` has just three
  // entries. An entry of 0 marks a selection without a table.
  if (selection != 3 && standard[selection] == 0) fail(kStatusInvalid);
  const JBIG2HuffmanTable* table = JBIG2SelectHuffmanTable(selection, cursor, user, standard);
  if (table == nullptr) fail(kStatusInvalid);
  return table;
}

}  // namespace

void JBIG2Segment::decodeTextRegion() {
  JBIG2ByteReader reader = dataReader();
  region = parseRegionInformation(reader);
  uint32_t flags = reader.readInt(2);
  JBIG2TextRegionParams p;
  p.huffman = flags & 1;
  p.refine = (flags >> 1) & 1;
  p.logStrips = (flags >> 2) & 3;
  p.refCorner = (flags >> 4) & 3;
  p.transposed = (flags >> 6) & 1;
  p.combinationOperator = (flags >> 7) & 3;
  int defaultPixel = (flags >> 9) & 1;
  int32_t dsOffset = (flags >> 10) & 0x1F;
  // Reads the 5 bits as a signed number: 15 stays 15, 16 becomes -16 and 31 becomes -1.
  p.dsOffset = dsOffset >= 16 ? dsOffset - 32 : dsOffset;
  p.refinementTemplate = (flags >> 15) & 1;
  // The field is present only with Huffman coding; reading it otherwise would shift the rest of
  // the header.
  uint32_t huffmanFlags = p.huffman ? reader.readInt(2) : 0;
  if (p.refine) {
    readAdaptivePixels(reader, JBIG2RefinementAdaptivePixelCount(p.refinementTemplate), p.refinementAtX,
                       p.refinementAtY);
  }
  p.instances = reader.readInt(4);
  if (p.instances > kMaxInstances) fail(kStatusNoMemory);
  createRegionBitmap(defaultPixel);

  std::vector<const JBIG2Bitmap*> symbols;
  std::vector<const JBIG2HuffmanTable*> userTables;
  bool haveDictionary = false;
  // Symbol IDs count through the dictionaries in reference order. Unlike a symbol dictionary, a
  // text region accepts a table reference with arithmetic coding too, where the table goes unused.
  for (const JBIG2Segment* other : referred) {
    if (other->type == kSymbolDictionary) {
      if (!other->decoded) fail(kStatusInvalid);
      if (other->symbols == nullptr) fail(kStatusBadValue);
      if (symbols.size() + other->symbols->exported.size() > kMaxSymbols) fail(kStatusNoMemory);
      symbols.insert(symbols.end(), other->symbols->exported.begin(), other->symbols->exported.end());
      haveDictionary = true;
    } else if (other->type == kTables) {
      if (!other->decoded || other->table == nullptr) fail(kStatusBadValue);
      userTables.push_back(other->table.get());
    } else {
      fail(kStatusWrongReference);
    }
  }
  // This asks for a dictionary, not for symbols: one with no exports still passes.
  if (!haveDictionary) fail(kStatusInvalid);
  p.symbols = &symbols;

  // Declared at this level because `p` holds plain pointers to them until the decode ends.
  JBIG2MQDecoder decoder;
  JBIG2IntegerContexts integers;
  JBIG2ContextTable refinementContexts;
  std::unique_ptr<JBIG2HuffmanTable> symbolIds;
  if (p.refine) refinementContexts = JBIG2ContextTable(kGenericContexts);
  p.refinementContexts = &refinementContexts;
  if (p.huffman) {
    symbolIds = readSymbolIdTable(reader, symbols.size());
    // One cursor runs through the calls below, so they must keep their order, from fs to rsize,
    // for user tables to reach the right fields.
    size_t cursor = 0;
    static constexpr int kFs[3] = {6, 7, 0};
    static constexpr int kDs[3] = {8, 9, 10};
    static constexpr int kDt[3] = {11, 12, 13};
    static constexpr int kRd[3] = {14, 15, 0};
    static constexpr int kRsize[3] = {1, 0, 0};
    p.fs = selectTable(huffmanFlags & 3, cursor, userTables, kFs);
    p.ds = selectTable((huffmanFlags >> 2) & 3, cursor, userTables, kDs);
    p.dt = selectTable((huffmanFlags >> 4) & 3, cursor, userTables, kDt);
    // The refinement tables are read only when instances are refined.
    if (p.refine) {
      p.rdw = selectTable((huffmanFlags >> 6) & 3, cursor, userTables, kRd);
      p.rdh = selectTable((huffmanFlags >> 8) & 3, cursor, userTables, kRd);
      p.rdx = selectTable((huffmanFlags >> 10) & 3, cursor, userTables, kRd);
      p.rdy = selectTable((huffmanFlags >> 12) & 3, cursor, userTables, kRd);
      // This field is a single bit, mapped to 3 for a user table or 0 for the standard one.
      p.rsize = selectTable((huffmanFlags >> 14) & 1 ? 3 : 0, cursor, userTables, kRsize);
    }
    p.reader = &reader;
    p.symbolIds = symbolIds.get();
  } else {
    p.symbolCodeLength = JBIG2SymbolCodeLength(symbols.size());
    integers.create(p.symbolCodeLength);
    // Arithmetic data follows the header directly, so this must come after the last header read.
    decoder.init(reader);
    p.decoder = &decoder;
    p.integers = &integers;
  }
  JBIG2TextRegionDecode(p, regionBitmap);
  finishRegion();
}

}  // namespace quorrin::jbig2
