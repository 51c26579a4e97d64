/*
 * Builds font objects from PDF font dictionaries and turns the bytes of shown strings into glyph
 * selectors and advances. Loading picks a font class by Subtype; the font then owns one decoder,
 * which a caller steps through a string code by code. An embedded glyph program is read from a
 * stream, tried inside an error frame, and either kept or passed over. Type 3 fonts have no such
 * program: their glyphs are numbered from the CharProcs entries, and the start of each procedure
 * is scanned once, at construction, for its box. Costs reported to the font cache are fixed sizes
 * plus the decoder's own.
 */
#include "pdf/fonts/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pdf/fonts/font_cache.h"
#include "fonts/font_program_loader.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "pdf/store/decode_stream.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {

using store::Dictionary;
using store::Object;
using store::ObjectType;

// Glyph decoders.

void SimpleGlyphDecoder::decodeNext(const uint8_t*& cursor, const uint8_t* end,
                                    GlyphInfo& info) const {
  // The reset comes before the end test, so an exhausted string yields glyph 0 with no advance and
  // leaves the cursor where it was. It also clears whatever the caller's last code left in the
  // fields not set below.
  info = GlyphInfo{};
  if (cursor >= end) return;
  const uint8_t code = *cursor++;
  info.glyph = table.glyphs[code];
  info.advance = table.advances[code];
  info.space = code == 32;
  if (fits != nullptr) {
    info.scaleX = fits[code].scale;
    info.shiftX = fits[code].shift;
  }
}

CIDGlyphDecoder::CIDGlyphDecoder(AppContext& context, EmbeddedCMap* cmap, bool vertical,
                                 const Dictionary& descendant)
    : m_context(context), m_cmap(cmap), m_vertical(vertical), m_widths(descendant) {
  // This reference is paired with the release in the destructor, which needs the context; that is
  // why the decoder keeps it.
  if (m_cmap != nullptr) m_cmap->addRef();
}

CIDGlyphDecoder::~CIDGlyphDecoder() {
  if (m_cmap != nullptr) m_cmap->release(m_context);
}

void CIDGlyphDecoder::setCidToGidMap(const RCPtr<Block>& map) {
  m_cidToGid = map;
  // The capped length is kept beside the map because it serves twice: as the bound for lookups in
  // decodeNext and as the map's share of memoryCost.
  m_cidToGidLength = map ? std::min(map->length(), kMaxCidToGidBytes) : 0;
}

void CIDGlyphDecoder::decodeNext(const uint8_t*& cursor, const uint8_t* end,
                                 GlyphInfo& info) const {
  info = GlyphInfo{};
  if (cursor >= end) return;
  uint32_t cid = 0;
  if (m_cmap == nullptr) {
    // The bytes 0x12 0x34 give CID 0x1234. A lone last byte is still consumed, as CID 0, so a loop
    // over the string ends. The space flag stays false on this path, since no code here is a
    // single byte 32.
    if (end - cursor >= 2) {
      cid = uint32_t{cursor[0]} << 8 | cursor[1];
      cursor += 2;
    } else {
      ++cursor;
    }
  } else {
    MappedValue value = m_cmap->lookup(cursor, end, &info.space);
    // A list in the result means that the code maps to something other than one CID, which has no
    // single glyph to draw.
    if (value.listBegin != nullptr) raiseMalformedData();
    // CIDs of a collection fit 16 bits; a CMap may say more.
    cid = std::min(value.value, CIDWidths::kMaxCid);
  }
  // The replacement happens before the glyph and width lookups, so both describe the substitute.
  // With 633 set, CID 0 takes the glyph and the advance of CID 633. A substitute of 0 changes
  // nothing.
  if (cid == 0) cid = m_substituteCid;
  if (m_cidToGid) {
    const size_t at = size_t{cid} * 2;
    const uint8_t* map = m_cidToGid->data();
    // CID 633 reads bytes 1266 and 1267. Testing the second byte's index keeps an odd last byte of
    // the map from being read as half a glyph number.
    info.glyph = at + 1 < m_cidToGidLength ? uint32_t{map[at]} << 8 | map[at + 1] : 0;
  } else {
    info.glyph = cid;
  }
  info.advance = m_widths.width(cid);
  if (m_vertical) {
    CIDVerticalMetrics metrics = m_widths.verticalMetrics(cid);
    info.verticalAdvance = metrics.w1y;
    info.originX = metrics.vx;
    info.originY = metrics.vy;
  }
}

uint32_t substituteCidOf(int32_t collection) {
  // The result is meant for setSubstituteCid; 0, for other collections, leaves CID 0 as it is.
  switch (collection) {
    case kCollectionJapan1:
      return 633;
    case kCollectionCNS1:
      return 99;
    case kCollectionGB1:
      return 96;
    case kCollectionKorea1:
      return 101;
    default:
      return 0;
  }
}

// Font.

Font::Font(Kind kind, const Dictionary& dictionary, AppContext& context)
    : m_context(context), m_kind(kind), m_dictionary(dictionary) {}

Font::~Font() {
  // A program that outlives the font must not charge its freed entry.
  if (m_program && m_entry != nullptr && m_program->accountingEntry() == m_entry) {
    m_program->setAccountingEntry(nullptr);
  }
}

void Font::textExtent(const float (&m)[4], imaging::FloatPoint& top,
                      imaging::FloatPoint& bottom) const {
  // For the matrix (12, 0, 0, 12), vertical text gives (6, 0) and (-6, 0). Horizontal text with
  // the default ascent 0.85 and descent -0.3 gives (0, 10.2) and (0, -3.6).
  if (m_decoder != nullptr && m_decoder->isVertical()) {
    top = {0.5f * m[0], 0.5f * m[1]};
    bottom = {-0.5f * m[0], -0.5f * m[1]};
    return;
  }
  top = {m_ascent * m[2], m_ascent * m[3]};
  bottom = {m_descent * m[2], m_descent * m[3]};
}

FloatRect Font::fontBox() const {
  return m_program ? m_program->getFontBBox() : FloatRect{0, 0, 0, 0};
}

size_t Font::memoryCost() const {
  const size_t decoder = m_decoder != nullptr ? m_decoder->memoryCost() : 0;
  // A substitute program is not charged to this font, so the figures equal those of a font without
  // a program: 224 - 116 = 108 with a decoder, and 4 less without one.
  if (m_substituted) return (m_decoder != nullptr ? 108 : 104) + decoder;
  return 224 - (m_program ? 0 : 116) - (m_decoder != nullptr ? 0 : 4) + decoder;
}

void Font::attachCacheEntry(CacheEntry& entry) {
  m_entry = &entry;
  // The entry is recorded for every font, but a substitute program is not told of it, so its
  // growth is not charged here.
  if (!m_substituted && m_program) m_program->setAccountingEntry(&entry);
}

void Font::setProgram(const RCPtr<fonts::FontProgram>& program, bool substituted) {
  m_program = program;
  m_substituted = substituted;
}

namespace {

uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// A TrueType collection ("ttcf") made the plain program of its first font:
// that font's table directory moved to the start, where a program's
// directory lies (table offsets count from the file's start in both). Left
// as it is when the directory or a table would not stay whole.
void takeFirstFontOfCollection(std::vector<uint8_t>& program) {
  const size_t size = program.size();
  // The size test must come first: the font count is read from bytes 8 to 11 and the first
  // directory's offset from bytes 12 to 15.
  if (size < 16 || std::memcmp(program.data(), "ttcf", 4) != 0 || bigEndian32(&program[8]) == 0) return;
  const size_t directory = bigEndian32(&program[12]);
  // Comparing the offset with the size first keeps the unsigned subtraction from wrapping around.
  if (directory > size || size - directory < 12) return;
  const size_t tables = size_t{program[directory + 4]} << 8 | program[directory + 5];
  // A 12-byte header and 16 bytes per table: 10 tables make 172 bytes.
  const size_t directoryLength = 12 + 16 * tables;
  if (size - directory < directoryLength) return;
  for (size_t i = 0; i < tables; ++i) {
    // A table that starts inside the new directory's space would be overwritten by the move. All
    // records are checked before anything is written, so a refusal leaves the bytes unchanged.
    if (bigEndian32(&program[directory + 12 + 16 * i + 8]) < directoryLength) return;
  }
  // Source and target may overlap, as with a directory at offset 16, hence memmove. The vector
  // keeps its size, so the table offsets stay valid.
  std::memmove(program.data(), program.data() + directory, directoryLength);
}

// The decoded data of a stream in a block source of its own. Raises what
// opening and decoding raise.
RCPtr<BlockSource> readProgramData(AppContext& context, const Dictionary& stream) {
  if (stream.store() == nullptr) raiseMalformedData();
  RCPtr<BlockStream> data = stream.store()->openStreamData(stream, false);
  filters::WholeStreamBuffer whole(context);
  whole.readAll(*data);
  // Null tells loadEmbeddedProgram that there is nothing to load; it then counts the entry as
  // rejected.
  if (whole.size() == 0) return RCPtr<BlockSource>();
  if (whole.size() >= 4 && std::memcmp(whole.data(), "ttcf", 4) == 0) {
    std::vector<uint8_t> program(whole.data(), whole.data() + whole.size());
    takeFirstFontOfCollection(program);
    return newCounted<OwnedMemoryBlockSource>(context, context, program.data(), program.size());
  }
  return newCounted<OwnedMemoryBlockSource>(context, context, whole.data(), whole.size());
}

bool acceptsSimpleUse(fonts::FontProgram& program) {
  const int32_t kind = program.getProgramKind();
  // A simple font has one-byte codes and no CIDs, so a CID-keyed program is refused. An sfnt
  // program passes only with a built-in code map; other kinds pass as they are.
  if (kind == fonts::kProgramCidCff) return false;
  return kind != fonts::kProgramSfnt || program.hasBuiltinCodeMap();
}

}  // namespace

std::string_view baseFontName(const Dictionary& font) {
  const Object name = font.get("BaseFont");
  return name.is(ObjectType::kName) || name.is(ObjectType::kString) ? name.text() : std::string_view();
}

bool Font::loadEmbeddedProgram(const Dictionary& descriptor, bool requireSimpleUse) {
  static constexpr const char* kKeys[] = {"FontFile", "FontFile2", "FontFile3"};
  for (int32_t k = 0; k < 3; ++k) {
    Object value = descriptor.get(kKeys[k]);
    // An entry that is missing or not a stream is skipped without marking a program as rejected.
    if (!value.is(ObjectType::kDictionary) || !Dictionary(value).isStream()) continue;
    const Dictionary stream(value);
    // Declared outside the frame so that the format found inside it is still known when the
    // program is accepted.
    fonts::ProgramFormat format = fonts::ProgramFormat::kUnknown;
    RCPtr<fonts::FontProgram> program = withTryFrame(
        m_context,
        [&] {
          RCPtr<BlockSource> data = readProgramData(m_context, stream);
          if (!data) return RCPtr<fonts::FontProgram>();
          format = fonts::sniffProgramFormat(*data);
          return fonts::createFontProgram(m_context, format, *data);
        },
        [](const ErrorRecord& error) {
          // A program that cannot be loaded leaves the font to the stand-in
          // faces, as a font without a program.
          const bool memory = std::strcmp(error.category, kRuntimeDomain) == 0 && error.code == kOutOfMemory;
          // Content errors and lack of memory end as a null program; any other error is raised
          // again and stops the loading of the font.
          if (!isContentError(error) && !memory) raiseError(error);
          return RCPtr<fonts::FontProgram>();
        });
    if (program && program->isUsable() && (!requireSimpleUse || acceptsSimpleUse(*program))) {
      setProgram(program, false);
      m_embeddedKey = k + 1;
      m_embeddedFormat = format;
      return true;
    }
    // The search goes on with the next key, and the flag stays set even if a later entry is
    // accepted.
    m_programRejected = true;
  }
  return false;
}

// Type 3 fonts.

namespace {

bool isNumberStart(uint8_t c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

bool isWhite(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

// Reads "wx wy llx lly urx ury d1" at the start of a glyph procedure into
// `box`; false when the procedure starts otherwise.
bool readGlyphBox(const uint8_t* p, const uint8_t* end, FloatRect& box) {
  float numbers[6];
  for (float& number : numbers) {
    // White space and comments may alternate before an operand, so both are skipped until neither
    // is found.
    for (;;) {
      while (p < end && isWhite(*p)) ++p;
      if (p >= end || *p != '%') break;
      while (p < end && *p != '\r' && *p != '\n') ++p;
    }
    if (p >= end || !isNumberStart(*p)) return false;
    char text[32];
    size_t n = 0;
    // The bound leaves room for the terminating zero that strtof needs.
    while (p < end && n + 1 < sizeof text && (isNumberStart(*p) || (*p >= '0' && *p <= '9'))) {
      text[n++] = static_cast<char>(*p++);
    }
    text[n] = 0;
    number = std::strtof(text, nullptr);
  }
  while (p < end && isWhite(*p)) ++p;
  if (end - p < 2 || p[0] != 'd' || p[1] != '1') return false;
  // The operands "500 0 400 700 0 -10 d1" give the box (0, -10, 400, 700): corners may come in
  // either order. The two width operands are read only to get past them.
  box = {std::min(numbers[2], numbers[4]), std::min(numbers[3], numbers[5]),
         std::max(numbers[2], numbers[4]), std::max(numbers[3], numbers[5])};
  return true;
}

bool isEmpty(const FloatRect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

// The first bytes of a glyph procedure: enough for its d1 operands.
constexpr size_t kGlyphBoxBytes = 512;

}  // namespace

Type3Font::Type3Font(const Dictionary& dictionary, AppContext& context)
    : Font(Kind::kType3, dictionary, context), m_charProcs(dictionary.get("CharProcs")) {
  store::Array matrix(dictionary.get("FontMatrix"));
  if (matrix.count() < 6) raiseMalformedData();
  m_fontMatrix = {matrix.getNumber(0), matrix.getNumber(1), matrix.getNumber(2),
                  matrix.getNumber(3), matrix.getNumber(4), matrix.getNumber(5)};
  auto decoder = std::make_unique<SimpleGlyphDecoder>();
  {
    TransientHeapMark mark(context.transientHeap());
    const uint32_t n = m_charProcs.count();
    auto** names = static_cast<const char**>(
        context.transientHeap().alloc((size_t{n} + 1) * sizeof(char*)));
    // Slot 0 has no name, so entry i gets glyph number i + 1, the numbering that glyphProcedure
    // undoes with glyph - 1. The two must stay in step.
    names[0] = nullptr;
    for (uint32_t i = 0; i < n; ++i) names[i + 1] = m_charProcs.entryAt(i).first.data();
    const char* scratch[256];
    const char* const* encoding =
        encodingGlyphNames(dictionary.get("Encoding"), nullptr, false, true, scratch);
    decoder->table.selectGlyphsByName(names, n + 1, encoding);
  }
  decoder->table.loadWidths(dictionary, 0, m_fontMatrix.a);
  m_decoder = std::move(decoder);
  // The scan needs m_charProcs and m_fontMatrix, so it runs after both are set.
  scanGlyphBoxes();
}

std::optional<Dictionary> Type3Font::resources() const {
  return m_dictionary.getOptionalDictionary("Resources");
}

std::optional<Dictionary> Type3Font::glyphProcedure(uint32_t glyph) const {
  if (glyph == 0 || glyph > m_charProcs.count()) return std::nullopt;
  Object procedure = m_charProcs.entryAt(glyph - 1).second;
  if (!procedure.is(ObjectType::kDictionary) || !Dictionary(procedure).isStream()) {
    return std::nullopt;
  }
  return Dictionary(procedure);
}

bool Type3Font::glyphUncoloured(uint32_t glyph) const {
  return glyph < m_uncoloured.size() && m_uncoloured[glyph];
}

void Type3Font::scanGlyphBoxes() {
  bool first = true;
  // One element more than there are entries, since glyph numbers start at 1; element 0 stays
  // false.
  m_uncoloured.assign(size_t{m_charProcs.count()} + 1, false);
  for (uint32_t glyph = 1; glyph <= m_charProcs.count(); ++glyph) {
    std::optional<Dictionary> procedure = glyphProcedure(glyph);
    FloatRect box{};
    bool read = false;
    if (procedure && procedure->store() != nullptr) {
      read = withTryFrame(
          m_context,
          [&] {
            RCPtr<BlockStream> data = procedure->store()->openStreamData(*procedure, false);
            filters::WholeStreamBuffer head(m_context);
            // Blocks are appended whole, so more than 512 bytes may be gathered. A null or empty
            // block ends the loop for shorter procedures.
            while (head.size() < kGlyphBoxBytes) {
              BlockRef block = data->nextBlock();
              if (!block || block->length() == 0) break;
              head.append(block->data(), block->length());
            }
            return readGlyphBox(head.data(), head.data() + head.size(), box);
          },
          [](const ErrorRecord& error) {
            // Apart from what this call raises, a failure counts as a glyph without a d1 box and
            // does not stop the font from loading.
            passOnThreadCancel(error);
            return false;
          });
    }
    // Every glyph is looked at: those described with d1 take the text's
    // colour also when the others make the font's glyphs run each time.
    if (!read) {
      // One such glyph is enough to set this for the whole font, and the union gathered from the
      // others is then replaced below.
      m_uncached = true;
      continue;
    }
    m_uncoloured[glyph] = true;
    // An empty box never widens the union. If the first box is empty, it is only held until the
    // next one read replaces it.
    if (first || isEmpty(m_glyphBox)) {
      m_glyphBox = box;
    } else if (!isEmpty(box)) {
      m_glyphBox = {std::min(m_glyphBox.x0, box.x0), std::min(m_glyphBox.y0, box.y0),
                    std::max(m_glyphBox.x1, box.x1), std::max(m_glyphBox.y1, box.y1)};
    }
    first = false;
  }
  if (m_uncached) {
    const imaging::Matrix& m = m_fontMatrix;
    // A matrix with a and d of 0.001 gives a side of 1000, which is 1 in text space. With rotation
    // or skew the root of the determinant serves as the mean scale: (0, 0.001, -0.001, 0) also
    // gives 0.001.
    const float scale = std::fabs(m.a) == std::fabs(m.d) && m.b == 0 && m.c == 0
                            ? std::fabs(m.a)
                            : std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    // A matrix that flattens everything has scale 0; the box is then empty instead of the result
    // of a division by zero.
    const float side = scale > 0 ? 1.0f / scale : 0.0f;
    m_glyphBox = {0, 0, side, side};
  }
  // This comes last because the box may just have been replaced by the square.
  imaging::transformRect(m_textBox, m_glyphBox, m_fontMatrix);
}

void Type3Font::textExtent(const float (&matrix)[4], imaging::FloatPoint& top,
                           imaging::FloatPoint& bottom) const {
  imaging::Matrix m;
  // The translation is zero because the results are vectors, not positions. With a font matrix
  // scale of 0.001, a box top of 700 and a text matrix scale of 12, the top is (0, 8.4).
  imaging::concatMatrix(m, m_fontMatrix, imaging::Matrix{matrix[0], matrix[1], matrix[2], matrix[3], 0, 0});
  top = {m_glyphBox.y1 * m.c, m_glyphBox.y1 * m.d};
  bottom = {m_glyphBox.y0 * m.c, m_glyphBox.y0 * m.d};
}

size_t Type3Font::memoryCost() const {
  // No glyph program of its own: the painter keeps the glyphs.
  return 316 - 116 - (m_decoder != nullptr ? 0 : 4) +
         (m_decoder != nullptr ? m_decoder->memoryCost() : 0);
}

// Loading.

RCPtr<Font> loadFont(const Dictionary& dictionary, FontCache& cache) {
  AppContext& context = cache.context();
  std::string_view subtype = dictionary.getName("Subtype").nameText();
  if (subtype == "Type1" || subtype == "MMType1" || subtype == "TrueType") {
    return newCounted<SimpleFont>(context, dictionary, cache);
  }
  if (subtype == "Type0") return newCounted<Type0Font>(context, dictionary, cache);
  if (subtype == "Type3") return newCounted<Type3Font>(context, dictionary, context);
  raiseRuntimeError(kUnsupported);
}

}  // namespace quorrin::pdf::text
