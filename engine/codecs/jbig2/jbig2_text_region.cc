/*
 * Places symbol bitmaps into a region, strip by strip, from arithmetic or Huffman coded positions
 * and symbol IDs. JBIG2TextRegionDecode drives the loop and gets its numbers through ValueSource,
 * which hides the choice of coder; refineInstance makes an altered copy of a symbol when the
 * stream asks for one. The order of the reads, and the conditions under which one is left out,
 * must match the stream, or later values are misread. Symbol dictionaries use the same routines
 * for aggregate and refined symbols.
 */
#include "codecs/jbig2/jbig2_text_region.h"

#include "codecs/jbig2/jbig2_generic.h"
#include "codecs/jbig2/jbig2_internal.h"

namespace quorrin::jbig2 {

namespace {

// Integer decoding through either coder.
class ValueSource {
 public:
  explicit ValueSource(const JBIG2TextRegionParams& p) : m_p(p) {}

  int32_t value(int procedure, const JBIG2HuffmanTable* table, bool& oob) {
    if (!m_p.huffman) return m_p.integers->decodeInteger(*m_p.decoder, procedure, oob);
    if (table == nullptr) fail(kStatusInvalid);
    return table->decode(*m_p.reader, oob);
  }
  // A value that may not be out-of-band.
  int32_t required(int procedure, const JBIG2HuffmanTable* table) {
    bool oob = false;
    int32_t v = value(procedure, table, oob);
    if (oob) fail(kStatusInvalid);
    return v;
  }
  // An ID comes from the arithmetic decoder, from fixed-length bits when no ID table is set, or
  // from the ID table. The caller checks it against the symbol list.
  uint32_t symbolId() {
    if (!m_p.huffman) return m_p.integers->decodeSymbolId(*m_p.decoder);
    if (m_p.symbolIds == nullptr) return m_p.reader->readBits(static_cast<int>(m_p.symbolCodeLength));
    int64_t id = m_p.symbolIds->decodeSymbolId(*m_p.reader);
    if (id < 0) fail(kStatusBadValue);
    return static_cast<uint32_t>(id);
  }
  // The offset of an instance within its strip. Strips of size 1 store no offset, so nothing may
  // be read for them.
  int32_t stripT() {
    if (m_p.logStrips == 0) return 0;
    if (m_p.huffman) return static_cast<int32_t>(m_p.reader->readBits(static_cast<int>(m_p.logStrips)));
    return required(kIAIT, nullptr);
  }
  bool refinement() {
    if (!m_p.refine) return false;
    if (m_p.huffman) return m_p.reader->readBit() != 0;
    return required(kIARI, nullptr) != 0;
  }

 private:
  const JBIG2TextRegionParams& m_p;
};

// Halves rounding down, where plain division rounds towards 0: 3 gives 1, and -3 gives -((3 + 1) /
// 2) = -2. Widening first lets INT32_MIN be negated.
int64_t floorHalf(int32_t v) { return v >= 0 ? v / 2 : -((int64_t{-int64_t{v}} + 1) / 2); }

// The refined instance of `symbol` (T.88 6.4.11).
JBIG2Bitmap refineInstance(const JBIG2TextRegionParams& p, ValueSource& values,
                           const JBIG2Bitmap& symbol) {
  int32_t rdw = values.required(kIARDW, p.rdw);
  int32_t rdh = values.required(kIARDH, p.rdh);
  int32_t rdx = values.required(kIARDX, p.rdx);
  int32_t rdy = values.required(kIARDY, p.rdy);
  int64_t width = int64_t{symbol.width()} + rdw;
  int64_t height = int64_t{symbol.height()} + rdh;
  // Half of the size change is added to the coded offset: rdw = -3 and rdx = 1 give -2 + 1 = -1.
  int64_t dx = floorHalf(rdw) + rdx;
  int64_t dy = floorHalf(rdh) + rdy;
  // Tested in 64 bits, before the casts below could change the value.
  if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) fail(kStatusInvalid);
  if (p.huffman) {
    uint32_t size = static_cast<uint32_t>(values.required(0, p.rsize));
    return JBIG2DecodeHuffmanRefinement(*p.reader, size, *p.refinementContexts,
                                        p.refinementTemplate, p.refinementAtX, p.refinementAtY,
                                        symbol, width, height, static_cast<int32_t>(dx),
                                        static_cast<int32_t>(dy));
  }
  JBIG2Bitmap refined;
  refined.create(width, height, 0);
  JBIG2RefinementParams rp;
  rp.width = refined.width();
  rp.height = refined.height();
  rp.grTemplate = p.refinementTemplate;
  rp.reference = &symbol;
  rp.dx = static_cast<int32_t>(dx);
  rp.dy = static_cast<int32_t>(dy);
  rp.atX[0] = p.refinementAtX[0];
  rp.atX[1] = p.refinementAtX[1];
  rp.atY[0] = p.refinementAtY[0];
  rp.atY[1] = p.refinementAtY[1];
  JBIG2RefinementDecode(*p.decoder, *p.refinementContexts, rp, refined);
  return refined;
}

}  // namespace

uint32_t JBIG2SymbolCodeLength(uint64_t count) {
  if (count <= 1) return 0;
  if (count > INT32_MAX) return 32;
  // Finds the smallest length that numbers the symbols: 5 or 8 symbols need 3 bits, 9 need 4.
  uint32_t bits = 0;
  while ((uint64_t{1} << bits) < count) ++bits;
  return bits;
}

JBIG2Bitmap JBIG2DecodeHuffmanRefinement(JBIG2ByteReader& reader, uint32_t size,
                                         JBIG2ContextTable& contexts, int grTemplate,
                                         const int8_t (&atX)[2], const int8_t (&atY)[2],
                                         const JBIG2Bitmap& reference, int64_t width,
                                         int64_t height, int32_t dx, int32_t dy) {
  reader.alignToByte();
  if (size == 0 || size > reader.remaining()) fail(kStatusInvalid);
  // The new decoder gets just these `size` bytes, while `contexts` belongs to the caller and
  // carries over between refinements. Skipping the full size afterwards puts the reader at the
  // next code however much the decoder used.
  JBIG2ByteReader part(reader.position(), size);
  JBIG2Bitmap refined;
  refined.create(width, height, 0);
  JBIG2MQDecoder decoder;
  decoder.init(part);
  JBIG2RefinementParams rp;
  rp.width = refined.width();
  rp.height = refined.height();
  rp.grTemplate = grTemplate;
  rp.reference = &reference;
  rp.dx = dx;
  rp.dy = dy;
  rp.atX[0] = atX[0];
  rp.atX[1] = atX[1];
  rp.atY[0] = atY[0];
  rp.atY[1] = atY[1];
  JBIG2RefinementDecode(decoder, contexts, rp, refined);
  reader.skip(size);
  return refined;
}

void JBIG2TextRegionDecode(const JBIG2TextRegionParams& p, JBIG2Bitmap& region) {
  ValueSource values(p);
  const int64_t strips = int64_t{1} << p.logStrips;
  const std::vector<const JBIG2Bitmap*>& symbols = *p.symbols;
  // The start is stored negated and in units of strips. With logStrips 2, a first value of 1 gives
  // -4, and a strip delta of 3 then gives 8.
  int64_t stripT = -int64_t{values.required(kIADT, p.dt)} * strips;
  int64_t firstS = 0;
  uint64_t placed = 0;
  bool overflow = false;
  while (placed < p.instances && !overflow) {
    stripT += int64_t{values.required(kIADT, p.dt)} * strips;
    bool first = true;
    int64_t curS = 0;
    for (;;) {
      if (first) {
        // The first instance of a strip is placed relative to the first one of the strip before,
        // so firstS is kept across strips while curS starts again.
        firstS += values.required(kIAFS, p.fs);
        curS = firstS;
        first = false;
      } else {
        bool oob = false;
        int32_t ds = values.value(kIADS, p.ds, oob);
        if (oob) break;
        curS += int64_t{ds} + p.dsOffset;
      }
      // Tested after the next delta is read, so the out-of-band code that closes the last strip is
      // consumed even when all instances are placed.
      if (placed >= p.instances) {
        // More instances than announced: the rest is ignored.
        overflow = true;
        break;
      }
      int64_t t = stripT + values.stripT();
      uint32_t id = values.symbolId();
      if (id >= symbols.size() || symbols[id] == nullptr) fail(kStatusBadValue);
      const JBIG2Bitmap* symbol = symbols[id];
      JBIG2Bitmap refined;
      if (values.refinement()) {
        refined = refineInstance(p, values, *symbol);
        symbol = &refined;
      }
      int64_t w = symbol->width();
      int64_t h = symbol->height();
      bool right = p.refCorner == kTopRight || p.refCorner == kBottomRight;
      bool bottom = p.refCorner == kBottomLeft || p.refCorner == kBottomRight;
      // curS ends on the last column of the instance, or its last row when transposed, whichever
      // corner is used. At curS 100 with width 10, a right corner moves to 109 first and gets x =
      // 100; a left corner draws at 100 and moves to 109 below.
      if (!p.transposed && right) curS += w - 1;
      if (p.transposed && bottom) curS += h - 1;
      int64_t x, y;
      if (!p.transposed) {
        x = right ? curS - w + 1 : curS;
        y = bottom ? t - h + 1 : t;
      } else {
        x = right ? t - w + 1 : t;
        y = bottom ? curS - h + 1 : curS;
      }
      // Positions may be negative or far outside. Instances that miss the region are not drawn,
      // yet they still advance curS and count as placed.
      bool visible = x < region.width() && y < region.height() && x + w > 0 && y + h > 0;
      if (symbol->hasPixels() && visible) {
        region.composeClipped(*symbol, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                              p.combinationOperator);
      }
      if (!p.transposed && !right) curS += w - 1;
      if (p.transposed && !bottom) curS += h - 1;
      ++placed;
    }
  }
}

}  // namespace quorrin::jbig2
