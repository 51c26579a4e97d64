/*
 * Decodes a symbol dictionary segment into a list of exported symbol bitmaps.
 * decodeSymbolDictionary reads the header, joins the symbols of the referred dictionaries into one
 * input list and hands both to SymbolDictionaryDecoder, whose run works through height classes and
 * then the export flags. New symbols are appended to the same list as the inputs, so a later
 * symbol can refine or combine an earlier one by index. The reader, the arithmetic decoder and the
 * contexts carry state from one value to the next, so values must be read in exactly the order of
 * the stream.
 */
#include <memory>
#include <vector>

#include "codecs/jbig2/jbig2_generic.h"
#include "codecs/jbig2/jbig2_mmr.h"
#include "codecs/jbig2/jbig2_segment.h"
#include "codecs/jbig2/jbig2_text_region.h"
#include "runtime/decoder_limits.h"

namespace quorrin::jbig2 {

namespace {

constexpr uint32_t kMaxExported = (1u << 30) - 1;
// Bounds on what one dictionary may ask for, far above real documents: new
// symbols, and the symbols of its input set (re-exports can double the set
// with every dictionary).
constexpr uint32_t kMaxNewSymbols = 1u << 22;
constexpr size_t kMaxInputSymbols = size_t{1} << 22;
// The new symbols of one dictionary together cover at most the pixels of the
// largest page. Blank symbols cost almost no data, so a few hundred bytes can
// declare millions of large symbols: without this bound such a dictionary
// decodes for seconds until memory runs out.
constexpr int64_t kMaxNewSymbolPixels = kMaxDecodedPixels;

// Offsets that readHeader does not read stay 0, so the arrays can be copied whole whatever number
// of them the template needs.
struct SymbolDictionaryHeader {
  bool huffman, refAgg;
  int dhSelection, dwSelection;
  bool bmSizeUser, aggInstUser, contextUsed, contextRetained;
  int gbTemplate, grTemplate;
  int8_t atX[4] = {0, 0, 0, 0}, atY[4] = {0, 0, 0, 0};
  int8_t rAtX[2] = {0, 0}, rAtY[2] = {0, 0};
  uint32_t exportedCount, newCount;
};

SymbolDictionaryHeader readHeader(JBIG2ByteReader& reader) {
  SymbolDictionaryHeader h;
  uint32_t flags = reader.readInt(2);
  h.huffman = flags & 1;
  h.refAgg = (flags >> 1) & 1;
  h.dhSelection = (flags >> 2) & 3;
  h.dwSelection = (flags >> 4) & 3;
  h.bmSizeUser = (flags >> 6) & 1;
  h.aggInstUser = (flags >> 7) & 1;
  h.contextUsed = (flags >> 8) & 1;
  h.contextRetained = (flags >> 9) & 1;
  // With Huffman coding the template field is ignored and the value is fixed at 0.
  h.gbTemplate = h.huffman ? 0 : (flags >> 10) & 3;
  h.grTemplate = (flags >> 12) & 1;
  // Huffman coding without refinement uses no arithmetic contexts, and run allocates none for it.
  // Clearing both flags keeps the segment from demanding retained contexts and keeps run from
  // handing on empty tables.
  if (h.huffman && !h.refAgg) h.contextUsed = h.contextRetained = false;
  // The flags decide which pixel offsets are present. The two counts come after them, so reading
  // too many or too few offsets would garble both.
  if (!h.huffman) readAdaptivePixels(reader, JBIG2GenericAdaptivePixelCount(h.gbTemplate), h.atX, h.atY);
  if (h.refAgg) readAdaptivePixels(reader, JBIG2RefinementAdaptivePixelCount(h.grTemplate), h.rAtX, h.rAtY);
  h.exportedCount = reader.readInt(4);
  h.newCount = reader.readInt(4);
  return h;
}

// The state of one symbol dictionary decode.
class SymbolDictionaryDecoder {
 public:
  SymbolDictionaryDecoder(const SymbolDictionaryHeader& h, JBIG2ByteReader& reader,
                          std::vector<const JBIG2Bitmap*> inputs,
                          std::vector<const JBIG2HuffmanTable*> userTables)
      : m_h(h), m_reader(reader), m_symbols(std::move(inputs)), m_inputCount(m_symbols.size()),
        m_userTables(std::move(userTables)) {}

  std::unique_ptr<JBIG2SymbolDictionary> run(const JBIG2SymbolDictionary* reuse);

 private:
  // Turns a selection field into a table: 3 asks for a user table, 0 and 1 index `standard`, and 2
  // has no table here and fails. m_userCursor is shared by the calls, so the order in which run
  // makes them matters for user tables.
  const JBIG2HuffmanTable* select(int selection, const int (&standard)[3]) {
    if (selection == 2) fail(kStatusInvalid);
    const JBIG2HuffmanTable* table = JBIG2SelectHuffmanTable(selection, m_userCursor, m_userTables, standard);
    if (table == nullptr) fail(kStatusInvalid);
    return table;
  }
  // Arithmetic coding picks its contexts by `procedure` and ignores `table`; Huffman coding does
  // the reverse, which is why Huffman-only reads pass 0 as the procedure.
  int32_t value(int procedure, const JBIG2HuffmanTable* table, bool& oob) {
    if (!m_h.huffman) return m_integers.decodeInteger(m_decoder, procedure, oob);
    if (table == nullptr) fail(kStatusInvalid);
    return table->decode(m_reader, oob);
  }
  int32_t required(int procedure, const JBIG2HuffmanTable* table) {
    bool oob = false;
    int32_t v = value(procedure, table, oob);
    if (oob) fail(kStatusInvalid);
    return v;
  }
  void decodeHeightClass(int64_t height);
  std::unique_ptr<JBIG2Bitmap> decodeSymbol(int64_t width, int64_t height);
  std::unique_ptr<JBIG2Bitmap> decodeAggregate(int64_t width, int64_t height);
  void decodeCollective(int64_t height, int64_t totalWidth, const std::vector<int64_t>& widths);
  // A new all-0 symbol bitmap; a size that cannot be made fails the decode.
  std::unique_ptr<JBIG2Bitmap> blankSymbol(int64_t width, int64_t height) {
    auto symbol = std::make_unique<JBIG2Bitmap>();
    symbol->create(width, height, 0);
    return symbol;
  }
  // Counts a new symbol's pixels before it is decoded.
  void chargePixels(int64_t width, int64_t height) {
    // decodeHeightClass and run have limited both factors to INT32_MAX, so the product fits 64
    // bits. Charging first stops an oversized symbol before memory for it is requested.
    m_newPixels += width * height;
    if (m_newPixels > kMaxNewSymbolPixels) fail(kStatusNoMemory);
  }
  void addNew(std::unique_ptr<JBIG2Bitmap> symbol) {
    // The raw pointer is taken before the move empties `symbol`. Both lists grow together, so
    // m_symbols[m_inputCount + i] is m_new[i]; the export loop relies on that.
    m_symbols.push_back(symbol.get());
    m_new.push_back(std::move(symbol));
  }

  const SymbolDictionaryHeader& m_h;
  JBIG2ByteReader& m_reader;
  std::vector<const JBIG2Bitmap*> m_symbols;  // inputs, then new symbols
  // Must stay declared after m_symbols: members are initialised in declaration order, and this one
  // reads the size of that list.
  size_t m_inputCount;
  std::vector<std::unique_ptr<JBIG2Bitmap>> m_new;
  std::vector<const JBIG2HuffmanTable*> m_userTables;
  size_t m_userCursor = 0;
  int64_t m_newPixels = 0;
  uint32_t m_codeLength = 0;
  JBIG2MQDecoder m_decoder;
  JBIG2IntegerContexts m_integers;
  JBIG2ContextTable m_generic;
  JBIG2ContextTable m_refinement;
  const JBIG2HuffmanTable* m_dh = nullptr;
  const JBIG2HuffmanTable* m_dw = nullptr;
  const JBIG2HuffmanTable* m_bmSize = nullptr;
  const JBIG2HuffmanTable* m_aggInst = nullptr;
};

// Works with the dictionary-wide decoder and generic contexts, so what one symbol teaches the
// contexts affects the next, and symbols cannot be decoded out of order or skipped.
std::unique_ptr<JBIG2Bitmap> SymbolDictionaryDecoder::decodeSymbol(int64_t width, int64_t height) {
  std::unique_ptr<JBIG2Bitmap> symbol = blankSymbol(width, height);
  JBIG2GenericParams params;
  params.width = symbol->width();
  params.height = symbol->height();
  params.gbTemplate = m_h.gbTemplate;
  for (int i = 0; i < 4; ++i) {
    params.atX[i] = m_h.atX[i];
    params.atY[i] = m_h.atY[i];
  }
  JBIG2GenericDecode(m_decoder, m_generic, params, *symbol);
  return symbol;
}

// Builds a symbol from ones already in the list. One instance is a plain refinement of a single
// symbol; another count runs the text region procedure with the new symbol as its region. A count
// of 0 takes that path too: it reads the initial strip value and leaves the bitmap blank.
std::unique_ptr<JBIG2Bitmap> SymbolDictionaryDecoder::decodeAggregate(int64_t width, int64_t height) {
  int32_t instances = required(kIAAI, m_aggInst);
  if (instances < 0 || static_cast<uint32_t>(instances) > kMaxNewSymbols) fail(kStatusInvalid);
  if (instances == 1) {
    uint32_t id;
    int32_t rdx, rdy;
    if (m_h.huffman) {
      static constexpr int kB15[3] = {15, 15, 15};
      size_t none = 0;
      const JBIG2HuffmanTable* b15 = JBIG2SelectHuffmanTable(0, none, {}, kB15);
      id = m_reader.readBits(static_cast<int>(m_codeLength));
      rdx = required(0, b15);
      rdy = required(0, b15);
      static constexpr int kB1[3] = {1, 1, 1};
      uint32_t size = static_cast<uint32_t>(required(0, JBIG2SelectHuffmanTable(0, none, {}, kB1)));
      // m_codeLength covers all announced symbols, not just those decoded so far, so an ID can
      // point past the list. With 3 inputs and 5 new symbols, IDs have 3 bits; while the second
      // new symbol is decoded the list holds 4, and IDs 4 to 7 fail.
      if (id >= m_symbols.size()) fail(kStatusInvalid);
      JBIG2Bitmap refined = JBIG2DecodeHuffmanRefinement(m_reader, size, m_refinement, m_h.grTemplate,
                                                         m_h.rAtX, m_h.rAtY, *m_symbols[id], width,
                                                         height, rdx, rdy);
      return std::make_unique<JBIG2Bitmap>(std::move(refined));
    }
    id = m_integers.decodeSymbolId(m_decoder);
    rdx = required(kIARDX, nullptr);
    rdy = required(kIARDY, nullptr);
    if (id >= m_symbols.size()) fail(kStatusInvalid);
    std::unique_ptr<JBIG2Bitmap> symbol = blankSymbol(width, height);
    JBIG2RefinementParams rp;
    rp.width = symbol->width();
    rp.height = symbol->height();
    rp.grTemplate = m_h.grTemplate;
    rp.reference = m_symbols[id];
    rp.dx = rdx;
    rp.dy = rdy;
    for (int i = 0; i < 2; ++i) {
      rp.atX[i] = m_h.rAtX[i];
      rp.atY[i] = m_h.rAtY[i];
    }
    JBIG2RefinementDecode(m_decoder, m_refinement, rp, *symbol);
    return symbol;
  }
  std::unique_ptr<JBIG2Bitmap> symbol = blankSymbol(width, height);
  JBIG2TextRegionParams tp;
  tp.huffman = m_h.huffman;
  tp.refine = true;
  tp.refCorner = kTopLeft;
  tp.refinementTemplate = m_h.grTemplate;
  for (int i = 0; i < 2; ++i) {
    tp.refinementAtX[i] = m_h.rAtX[i];
    tp.refinementAtY[i] = m_h.rAtY[i];
  }
  tp.instances = static_cast<uint32_t>(instances);
  // The list can be lent out by pointer because addNew runs after this symbol is finished, so the
  // list does not change during the call.
  tp.symbols = &m_symbols;
  tp.symbolCodeLength = m_codeLength;
  tp.decoder = &m_decoder;
  tp.integers = &m_integers;
  tp.refinementContexts = &m_refinement;
  if (m_h.huffman) {
    tp.reader = &m_reader;
    tp.fs = JBIG2StandardTable(6);
    tp.ds = JBIG2StandardTable(8);
    tp.dt = JBIG2StandardTable(11);
    tp.rdw = tp.rdh = tp.rdx = tp.rdy = JBIG2StandardTable(15);
    tp.rsize = JBIG2StandardTable(1);
  }
  JBIG2TextRegionDecode(tp, *symbol);
  return symbol;
}

// Decodes a height class stored as one wide bitmap, its symbols side by side, and cuts it up. A
// size of 0 means the rows are stored uncompressed; otherwise `size` bytes of MMR data follow.
void SymbolDictionaryDecoder::decodeCollective(int64_t height, int64_t totalWidth,
                                               const std::vector<int64_t>& widths) {
  uint32_t size = static_cast<uint32_t>(required(0, m_bmSize));
  m_reader.alignToByte();
  JBIG2Bitmap collective;
  collective.create(totalWidth, height, 0);
  if (size == 0) {
    uint64_t bytes = collective.rowBytes() * static_cast<uint64_t>(collective.height());
    if (bytes > m_reader.remaining()) JBIG2RaiseDataError();
    for (int32_t y = 0; y < collective.height(); ++y) {
      for (size_t b = 0; b < collective.rowBytes(); ++b) collective.row(y)[b] = m_reader.readByte();
      // Clears the bits after the last pixel of the row. For a total width of 13 the remainder is
      // 5, 0xFF << 3 is cut to 0xF8, and the top five bits of the last byte stay.
      if (totalWidth % 8 != 0) {
        collective.row(y)[collective.rowBytes() - 1] &= static_cast<uint8_t>(0xFF << (8 - totalWidth % 8));
      }
    }
  } else {
    if (size > m_reader.remaining()) JBIG2RaiseDataError();
    // A reader of its own confines the MMR decoder to `size` bytes, and the skip below moves on by
    // the announced size however much of it was used.
    JBIG2ByteReader part(m_reader.position(), size);
    JBIG2MMRDecoder::decode(part, collective, false);
    m_reader.skip(size);
  }
  // The widths follow each other without gaps: 5 and 8 take columns 0 to 4 and 5 to 12.
  int64_t x = 0;
  for (int64_t width : widths) {
    auto symbol = std::make_unique<JBIG2Bitmap>(
        collective.extract(static_cast<uint32_t>(x), 0, width, height));
    if (!symbol->hasPixels()) fail(kStatusNoMemory);
    addNew(std::move(symbol));
    x += width;
  }
}

// Decodes the symbols of one height. Widths are coded as differences, so 10, 2 and -3 give widths
// of 10, 12 and 9 and a total of 31; an out-of-band value ends the class.
void SymbolDictionaryDecoder::decodeHeightClass(int64_t height) {
  int64_t symbolWidth = 0;
  int64_t totalWidth = 0;
  std::vector<int64_t> widths;
  bool collective = m_h.huffman && !m_h.refAgg;
  for (;;) {
    bool oob = false;
    int32_t dw = value(kIADW, m_dw, oob);
    if (oob) break;
    // Collective symbols wait in `widths` until the class ends, so both lists count towards the
    // announced number.
    if (m_new.size() + widths.size() >= m_h.newCount) fail(kStatusInvalid);
    symbolWidth += dw;
    totalWidth += symbolWidth;
    // No width added so far is negative, so limiting the total limits symbolWidth as well.
    if (symbolWidth < 0 || totalWidth > INT32_MAX) fail(kStatusBadValue);
    chargePixels(symbolWidth, height);
    if (collective) {
      widths.push_back(symbolWidth);
    } else if (!m_h.refAgg) {
      addNew(decodeSymbol(symbolWidth, height));
    } else {
      addNew(decodeAggregate(symbolWidth, height));
    }
  }
  if (collective) decodeCollective(height, totalWidth, widths);
}

std::unique_ptr<JBIG2SymbolDictionary> SymbolDictionaryDecoder::run(const JBIG2SymbolDictionary* reuse) {
  // Counts the announced new symbols along with the inputs, so the ID length stays fixed while the
  // list grows. It has to be set before m_integers.create below.
  m_codeLength = JBIG2SymbolCodeLength(uint64_t{m_inputCount} + m_h.newCount);
  if (m_h.huffman) {
    // The entries are standard table numbers; 0 fills places that select never looks up.
    static constexpr int kDh[3] = {4, 5, 0};
    static constexpr int kDw[3] = {2, 3, 0};
    static constexpr int kB1[3] = {1, 0, 0};
    m_dh = select(m_h.dhSelection, kDh);
    m_dw = select(m_h.dwSelection, kDw);
    m_bmSize = select(m_h.bmSizeUser ? 3 : 0, kB1);
    m_aggInst = select(m_h.aggInstUser ? 3 : 0, kB1);
  } else {
    // Arithmetic decoding starts where the header ended, so the header must be fully read by now.
    m_decoder.init(m_reader);
  }
  if (!m_h.huffman || m_h.refAgg) {
    m_generic = JBIG2ContextTable(kGenericContexts);
    m_refinement = JBIG2ContextTable(kGenericContexts);
    // Copied, not moved, because the earlier dictionary keeps its contexts and may be referred to
    // again. Integer contexts are not carried over.
    if (reuse != nullptr) {
      m_generic.copyFrom(reuse->genericContexts);
      m_refinement.copyFrom(reuse->refinementContexts);
    }
    m_integers.create(m_codeLength);
  }
  int64_t height = 0;
  uint64_t classes = 0;
  while (m_new.size() < m_h.newCount) {
    // Every height class but an empty one adds a symbol.
    if (++classes > m_h.newCount) fail(kStatusInvalid);
    // Heights are differences too: 20 and then 3 give classes of height 20 and 23. The sum is
    // checked in each round, before it reaches the pixel count.
    height += required(kIADH, m_dh);
    if (height < 0 || height > INT32_MAX) fail(kStatusBadValue);
    decodeHeightClass(height);
  }
  // Export flags: runs alternate between not exported and exported.
  auto dictionary = std::make_unique<JBIG2SymbolDictionary>();
  const uint64_t total = m_symbols.size();
  static constexpr int kB1[3] = {1, 1, 1};
  size_t none = 0;
  const JBIG2HuffmanTable* exTable = m_h.huffman ? JBIG2SelectHuffmanTable(0, none, {}, kB1) : nullptr;
  std::vector<bool> keep(m_new.size(), false);
  bool exporting = false;
  uint64_t runs = 0;
  // The first run is of symbols left out. With 2 inputs and 3 new symbols, runs of 2 and 3 skip
  // the inputs and export the new ones: index goes 0, 2, 5 and the loop ends.
  for (uint64_t index = 0; index < total; exporting = !exporting) {
    // Runs of length 0 make no progress; past this many the flags are bad.
    if (++runs > 2 * total + 2) fail(kStatusInvalid);
    int32_t run = required(kIAEX, exTable);
    if (run < 0 || index + static_cast<uint64_t>(run) > total) fail(kStatusInvalid);
    if (exporting) {
      for (uint64_t i = index; i < index + static_cast<uint64_t>(run); ++i) {
        if (dictionary->exported.size() >= m_h.exportedCount) fail(kStatusListFull);
        dictionary->exported.push_back(m_symbols[i]);
        if (i >= m_inputCount) keep[i - m_inputCount] = true;
      }
    }
    index += static_cast<uint64_t>(run);
  }
  // Exported new symbols change owner, but the bitmaps stay where they are, so the pointers in
  // `exported` remain valid. New symbols that are not exported are freed with the decoder.
  for (size_t i = 0; i < m_new.size(); ++i) {
    if (keep[i]) dictionary->owned.push_back(std::move(m_new[i]));
  }
  if (m_h.contextRetained) {
    dictionary->contextsRetained = true;
    dictionary->genericContexts = std::move(m_generic);
    dictionary->refinementContexts = std::move(m_refinement);
  }
  return dictionary;
}

}  // namespace

void JBIG2Segment::decodeSymbolDictionary() {
  JBIG2ByteReader reader = dataReader();
  SymbolDictionaryHeader header = readHeader(reader);
  // Checked before decoding starts, as newCount sets the ID length and the loop bounds.
  if (header.exportedCount > kMaxExported || header.newCount > kMaxNewSymbols) fail(kStatusNoMemory);
  std::vector<const JBIG2Bitmap*> inputs;
  std::vector<const JBIG2HuffmanTable*> userTables;
  const JBIG2SymbolDictionary* reuse = nullptr;
  // The order of references fixes the symbol IDs: exports of the first dictionary come first. If
  // several dictionaries retained contexts, the last one supplies them.
  for (const JBIG2Segment* other : referred) {
    if (other->type == kSymbolDictionary) {
      if (!other->decoded) fail(kStatusInvalid);
      if (other->symbols == nullptr) fail(kStatusBadValue);
      if (inputs.size() + other->symbols->exported.size() > kMaxInputSymbols) fail(kStatusNoMemory);
      inputs.insert(inputs.end(), other->symbols->exported.begin(), other->symbols->exported.end());
      if (other->symbols->contextsRetained) reuse = other->symbols.get();
    } else if (other->type == kTables && header.huffman) {
      if (!other->decoded || other->table == nullptr) fail(kStatusBadValue);
      userTables.push_back(other->table.get());
    } else {
      fail(kStatusWrongReference);
    }
  }
  if (header.contextUsed && reuse == nullptr) fail(kStatusNoRetainedContext);
  // The decoder keeps references to `header` and `reader`, so both must outlive it.
  SymbolDictionaryDecoder decoder(header, reader, std::move(inputs), std::move(userTables));
  symbols = decoder.run(header.contextUsed ? reuse : nullptr);
}

}  // namespace quorrin::jbig2
