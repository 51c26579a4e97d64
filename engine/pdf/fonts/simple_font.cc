#include <cmath>
#include <cstring>

#include "pdf/fonts/font.h"
#include "pdf/fonts/font_cache.h"
#include "fonts/font_tables.h"
#include "pdf/fonts/standard_fonts.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::text {

using store::Dictionary;
using store::Object;
using store::ObjectType;

namespace {

constexpr uint32_t kNonsymbolicFlag = 32;

// The sfnt code-table kind of an Encoding: 1 MacRoman, 2 MacExpert, 3
// WinAnsi, 0 anything else.
int32_t sfntEncodingKind(const Object& encoding) {
  if (!encoding.is(ObjectType::kName)) return 0;
  std::string_view name = encoding.nameText();
  if (name == "MacRomanEncoding") return 1;
  if (name == "MacExpertEncoding") return 2;
  if (name == "WinAnsiEncoding") return 3;
  return 0;
}

// A symbolic font without a program of its own is drawn by a substitute only
// when its codes are standard ones: no Encoding, or one that names the
// glyphs by a standard encoding (Differences may name private glyphs).
bool encodingNamesStandardGlyphs(const Object& encoding) {
  if (encoding.is(ObjectType::kName)) {
    std::string_view name = encoding.nameText();
    return name == "MacRomanEncoding" || name == "MacExpertEncoding" ||
           name == "WinAnsiEncoding" || name == "PDFDocEncoding";
  }
  return encoding.isNull() ||
         (encoding.is(ObjectType::kDictionary) && Dictionary(encoding).get("Differences").isNull());
}

// A descriptor entry that must be a number when present, floored.
int32_t flooredNumber(const Dictionary& descriptor, std::string_view key, int32_t fallback) {
  Object value = descriptor.get(key);
  if (value.isNull()) return fallback;
  const double floored = std::floor(static_cast<double>(value.numberValue()));
  return static_cast<int32_t>(std::fmax(-2147483648.0, std::fmin(floored, 2147483647.0)));
}

// The descriptor's MissingWidth in text space (0 when absent).
float missingWidth(const std::optional<Dictionary>& descriptor) {
  return descriptor ? static_cast<float>(flooredNumber(*descriptor, "MissingWidth", 0)) * 0.001f
                    : 0.0f;
}

// Differences of a TrueType font's Encoding reach glyphs by the program's
// own glyph names: the first glyph of each name.
void applyDifferencesByGlyphName(const Dictionary& encoding, const char* const* glyphNames,
                                 uint32_t glyphCount, SimpleGlyphTable& table) {
  store::Array differences(encoding.get("Differences"));
  if (differences.count() == 0 || !differences.get(0).is(ObjectType::kInteger)) {
    raiseMalformedData();
  }
  forEachDifference(differences, [&](uint32_t code, std::string_view name) {
    for (uint32_t glyph = 0; glyph < glyphCount; ++glyph) {
      if (glyphNames[glyph] != nullptr && name == glyphNames[glyph]) {
        table.glyphs[code] = glyph;
        return;
      }
    }
  });
}

// The glyph table of a host face under an Encoding that is a name or
// absent, which every document of the default context shares.
class SharedStandardTable final : public CountedObject {
 public:
  SimpleGlyphTable table;
};

}  // namespace

SimpleFont::SimpleFont(const Dictionary& dictionary, FontCache& cache)
    : Font(Kind::kSimple, dictionary, cache.context()) {
  std::optional<Dictionary> descriptor = dictionary.getOptionalDictionary("FontDescriptor");
  if (descriptor) {
    m_symbolic = (static_cast<uint32_t>(descriptor->get("Flags").integerValue()) &
                  kNonsymbolicFlag) == 0;
  }
  m_standardIndex = standardFontIndex(baseFontName(dictionary));
  if (!descriptor || !loadEmbeddedProgram(*descriptor, true)) {
    RCPtr<fonts::FontProgram> standard = makeStandardFont(cache.programs(), m_standardIndex);
    if (!standard) {
      if (m_symbolic && !encodingNamesStandardGlyphs(dictionary.get("Encoding"))) {
        m_usable = false;
      } else if (!installSubstitute(descriptor, cache)) {
        m_usable = false;
      }
      return;
    }
    // The host's face, shared with other fonts: it charges no font's entry.
    setProgram(standard, true);
    m_standardProgram = true;
  }
  const int32_t kind = m_program->getProgramKind();
  if (kind != fonts::kProgramCff && kind != fonts::kProgramSfnt) {
    m_usable = false;
    return;
  }
  auto decoder = std::make_unique<SimpleGlyphDecoder>();
  TransientHeapMark mark(m_context.transientHeap());
  const bool ownWidths = descriptor && !dictionary.get("Widths").isNull();
  if (!copySharedStandardTable(decoder->table)) {
    if (ownWidths) {
      buildGlyphTable(decoder->table);
    } else {
      buildStandardTable(decoder->table);
    }
  }
  // The font's own widths replace the standard ones.
  if (ownWidths) decoder->table.loadWidths(dictionary, missingWidth(descriptor), 0.001f);
  m_decoder = std::move(decoder);
}

void SimpleFont::buildStandardTable(SimpleGlyphTable& table) {
  buildGlyphTable(table);
  const char* scratch[256];
  table.loadStandardWidths(m_standardIndex, encodingNames(scratch));
}

bool SimpleFont::copySharedStandardTable(SimpleGlyphTable& table) {
  if (!m_standardProgram || &m_context != &defaultAppContext()) return false;
  const Object encoding = m_dictionary.get("Encoding");
  // A named encoding selects names of its own; any other name, like none,
  // takes the face's own.
  uint32_t named = kNamedEncodingCount;
  if (encoding.is(ObjectType::kName)) {
    named = namedEncodingIndex(encoding.nameText());
  } else if (!encoding.isNull()) {
    return false;
  }
  // The face and the encoding select the glyphs and their names; a
  // TrueType face's code table depends on the symbolic flag too.
  static const char kSharedTable = 0;
  const fonts::SharedObjectKey key{standardFontUrl(m_standardIndex), &kSharedTable,
                                   named * 2 + (m_symbolic ? 1 : 0), m_program.get()};
  RCPtr<SharedStandardTable> shared = fonts::sharedObject<SharedStandardTable>(
      key,
      [&] {
        RCPtr<SharedStandardTable> made = newCounted<SharedStandardTable>(defaultAppContext());
        buildStandardTable(made->table);
        return made;
      },
      [](const SharedStandardTable& made) { return sizeof(made); });
  if (!shared) return false;
  table = shared->table;
  return true;
}

const char* const* SimpleFont::builtinEncoding() const {
  // The host's symbol face keeps its glyphs under the standard codes.
  if (m_standardProgram && m_standardIndex == 12) return fonts::kSymbolNames;
  return m_program->getBuiltinEncoding();
}

const char* const* SimpleFont::encodingNames(const char* (&scratch)[256]) const {
  return encodingGlyphNames(m_dictionary.get("Encoding"), builtinEncoding(), true, m_symbolic,
                            scratch);
}

void SimpleFont::buildGlyphTable(SimpleGlyphTable& table) {
  fonts::FontProgram& program = *m_program;
  const uint32_t glyphCount = program.getGlyphCount();
  const char* scratch[256];
  if (program.getProgramKind() != fonts::kProgramSfnt) {
    table.selectGlyphsByName(program.getGlyphNames(), glyphCount, encodingNames(scratch));
    return;
  }
  Object encoding = m_dictionary.get("Encoding");
  const char* const* codeNames = nullptr;
  const uint16_t* codes =
      program.getCodeToGlyphTable(sfntEncodingKind(encoding), m_symbolic, &codeNames);
  if (codeNames != nullptr) {
    table.selectGlyphsByName(codeNames, glyphCount, encodingNames(scratch));
  } else {
    for (size_t code = 0; code < 256; ++code) table.glyphs[code] = codes[code];
  }
  if (encoding.is(ObjectType::kDictionary) && !Dictionary(encoding).get("Differences").isNull()) {
    if (const char* const* glyphNames = program.getGlyphNames()) {
      applyDifferencesByGlyphName(Dictionary(encoding), glyphNames, glyphCount, table);
    }
  }
}

SubstituteParameters substituteParametersOf(const std::optional<Dictionary>& descriptor) {
  // Without a descriptor the regular sans face stands in.
  SubstituteParameters parameters;
  parameters.stemV = 0;
  if (descriptor) {
    parameters.flags = static_cast<uint32_t>(descriptor->get("Flags").integerValue());
    parameters.capHeight = flooredNumber(*descriptor, "CapHeight", 680);
    parameters.stemV = flooredNumber(*descriptor, "StemV", 130);
    parameters.xHeight = flooredNumber(*descriptor, "XHeight", 0);
    parameters.italicAngle = std::min(flooredNumber(*descriptor, "ItalicAngle", 0), 0);
  }
  return parameters;
}

bool SimpleFont::installSubstitute(const std::optional<Dictionary>& descriptor,
                                   FontCache& cache) {
  const float missing = missingWidth(descriptor);
  const int32_t face = substituteFontIndex(substituteParametersOf(descriptor));
  RCPtr<fonts::FontProgram> program = makeStandardFont(cache.programs(), face);
  if (!program) return false;
  setProgram(program, true);
  auto decoder = std::make_unique<SimpleGlyphDecoder>();
  TransientHeapMark mark(m_context.transientHeap());
  const char* scratch[256];
  const char* const* names = encodingNames(scratch);
  decoder->table.selectGlyphsByName(program->getGlyphNames(), program->getGlyphCount(), names);
  decoder->table.loadWidths(m_dictionary, missing, 0.001f);
  // The face's own advances, fitted to the font's: a wider glyph is
  // narrowed to the width, a narrower one centred in it.
  SimpleGlyphTable natural;
  natural.loadStandardWidths(face, names);
  decoder->fits.reset(new SimpleGlyphDecoder::GlyphFit[256]);
  for (size_t code = 0; code < 256; ++code) {
    const float target = decoder->table.advances[code];
    const float own = natural.advances[code];
    SimpleGlyphDecoder::GlyphFit& fit = decoder->fits[code];
    fit = {1.0f, 0.0f};
    if (target <= 0 || own <= 0) continue;
    if (own > target) {
      fit.scale = target / own;
    } else {
      fit.shift = (target - own) / 2;
    }
  }
  m_decoder = std::move(decoder);
  return true;
}

}  // namespace quorrin::pdf::text
