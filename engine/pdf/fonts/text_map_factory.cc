#include "pdf/fonts/text_map_factory.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/fonts/cid_text_map.h"
#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/cmap_cache.h"
#include "pdf/fonts/embedded_cmap.h"
#include "pdf/fonts/glyph_list.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "pdf/fonts/simple_encoding.h"
#include "pdf/fonts/sfnt_unicodes.h"
#include "pdf/fonts/simple_glyph_table.h"
#include "pdf/store/decode_stream.h"
#include "pdf/store/object.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {

namespace {

using store::Dictionary;
using store::Object;
using store::ObjectType;

AppContext& contextOf(const Dictionary& font) { return font.heap()->context(); }

// The CMap of a stream object, read in `mode`.
RCPtr<EmbeddedCMap> readCMapStream(const Dictionary& stream, EmbeddedCMap::Mode mode) {
  if (stream.store() == nullptr) raiseMalformedData();
  AppContext& context = contextOf(stream);
  RCPtr<BlockStream> data = stream.store()->openStreamData(stream, false);
  return newCounted<EmbeddedCMap>(context, context, *data, mode);
}

// The characters of 256 glyph names (null where unused).
RCPtr<TextMap> glyphNamesTextMap(AppContext& context, const char* const* names) {
  RCPtr<EncodingTextMap> map = newCounted<EncodingTextMap>(context, true);
  for (size_t code = 0; code < 256; ++code) {
    const char* name = names[code];
    if (name != nullptr) (void)map->setGlyphName(static_cast<uint8_t>(code), name);
  }
  return map;
}

// A simple font's Encoding says nothing usable: the names of the program's
// own encoding, or codes that are Unicode for a symbolic sfnt font.
RCPtr<TextMap> programTextMap(AppContext& context, const SimpleFontFacts& facts) {
  if (facts.usable && facts.charsetKind == 0 && facts.builtinEncoding != nullptr) {
    return glyphNamesTextMap(context, facts.builtinEncoding);
  }
  return makeIdentityTextMap(context, facts.usable && facts.charsetKind == 1 && facts.symbolic);
}

// The built-in text table of Symbol and ZapfDingbats (by BaseFont), or
// null for other fonts.
const uint16_t* standardBuiltinTable(const Dictionary& font) {
  const Object baseFont = font.get("BaseFont");
  return baseFont.is(ObjectType::kName) ? builtinTextTable(standardFontIndex(baseFont.nameText())) : nullptr;
}

RCPtr<TextMap> simpleFontTextMap(const Dictionary& font,
                                 const std::function<SimpleFontFacts()>& fontFacts) {
  AppContext& context = contextOf(font);
  const uint16_t* builtin = standardBuiltinTable(font);
  Object encoding = font.get("Encoding");
  std::string baseName;
  if (encoding.is(ObjectType::kName)) {
    baseName = encoding.nameText();
  } else if (encoding.is(ObjectType::kDictionary)) {
    Dictionary dictionary(encoding);
    Object base = dictionary.get("BaseEncoding");
    if (base.is(ObjectType::kName)) baseName = base.nameText();
    if (std::optional<store::Array> differences = dictionary.getOptionalArray("Differences")) {
      const uint16_t* table = textTableForEncoding(baseName);
      if (table == nullptr && base.isNull()) table = builtin;
      if (table == nullptr) table = textTableForEncoding("WinAnsiEncoding");
      return newCounted<EncodingTextMap>(context, table, *differences);
    }
  } else if (!encoding.isNull()) {
    raiseMalformedData();
  }
  if (const uint16_t* table = textTableForEncoding(baseName)) {
    return newCounted<EncodingTextMap>(context, table);
  }
  const SimpleFontFacts facts = fontFacts();
  if (builtin != nullptr && !facts.embedded) return newCounted<EncodingTextMap>(context, builtin);
  // A standard Latin Type 1 font without a program and without an Encoding
  // reads its codes in its built-in encoding, StandardEncoding (where 0x27
  // is the right single quote, not the apostrophe).
  const Object baseFont = font.get("BaseFont");
  if (!facts.embedded && encoding.isNull() && font.get("Subtype").isName("Type1") && baseFont.is(ObjectType::kName) &&
      standardFontIndex(baseFont.nameText()) < kSymbolFont) {
    return glyphNamesTextMap(context, standardEncodingNames());
  }
  return programTextMap(context, facts);
}

// The text of a Type 0 font whose codes are its CIDs, read from its
// embedded sfnt program: a CID's glyph (through the CIDToGIDMap's two bytes
// per CID, the CID itself without one) and the character the program's
// cmap gives that glyph.
class CidGlyphTextMap final : public TextMap {
 public:
  CidGlyphTextMap(std::vector<uint32_t> unicodes, std::vector<uint8_t> cidToGid)
      : m_unicodes(std::move(unicodes)), m_cidToGid(std::move(cidToGid)) {}

  MappedValue nextUnicode(const uint8_t*& cursor, const uint8_t* end, bool* space) const override {
    if (space != nullptr) *space = false;
    uint32_t cid = 0;
    for (int i = 0; i < 2 && cursor < end; ++i) cid = (cid << 8) | *cursor++;
    uint32_t glyph = cid;
    if (!m_cidToGid.empty()) {
      const size_t at = size_t{cid} * 2;
      glyph = at + 1 < m_cidToGid.size() ? (uint32_t{m_cidToGid[at]} << 8) | m_cidToGid[at + 1] : 0;
    }
    return MappedValue{glyph < m_unicodes.size() ? m_unicodes[glyph] : 0};
  }
  size_t memoryCost() const override { return m_unicodes.size() * sizeof(uint32_t) + m_cidToGid.size(); }
  bool hasUnicode() const override { return true; }

 private:
  std::vector<uint32_t> m_unicodes;
  std::vector<uint8_t> m_cidToGid;
};

// The CidGlyphTextMap of a Type 0 font with an embedded sfnt program whose
// cmap gives characters, or null.
RCPtr<TextMap> programCidTextMap(const Dictionary& font, const std::function<SimpleFontFacts()>& fontFacts) {
  const SimpleFontFacts facts = fontFacts();
  if (!facts.usable || !facts.embedded || facts.program == nullptr) return RCPtr<TextMap>();
  std::vector<uint32_t> unicodes = sfntGlyphUnicodes(*facts.program);
  if (std::none_of(unicodes.begin(), unicodes.end(), [](uint32_t c) { return c != 0; })) return RCPtr<TextMap>();
  std::vector<uint8_t> cidToGid;
  const Object descendants = font.get("DescendantFonts");
  if (descendants.is(ObjectType::kArray) && store::Array(descendants).count() > 0) {
    const Object map = Dictionary(store::Array(descendants).get(0)).get("CIDToGIDMap");
    if (map.is(ObjectType::kDictionary) && Dictionary(map).isStream() && Dictionary(map).store() != nullptr) {
      const Dictionary stream(map);
      RCPtr<BlockStream> data = stream.store()->openStreamData(stream, false);
      filters::WholeStreamBuffer whole(contextOf(font));
      whole.readAll(*data);
      cidToGid.assign(whole.data(), whole.data() + whole.size());
    }
  }
  return newCounted<CidGlyphTextMap>(contextOf(font), std::move(unicodes), std::move(cidToGid));
}

// A Type 0 font over a CIDFontType2 without a CIDToGIDMap stream: under an
// Identity encoding its codes are the glyph numbers of its program, whatever
// collection it names (the subset programs of most files number their
// glyphs anew), so the program's cmap tells their text, not the
// collection's.
bool cidsAreGlyphs(const Dictionary& font) {
  const Object descendants = font.get("DescendantFonts");
  if (!descendants.is(ObjectType::kArray) || store::Array(descendants).count() == 0) return false;
  const Object descendant = store::Array(descendants).get(0);
  if (!descendant.is(ObjectType::kDictionary)) return false;
  const Dictionary cidFont(descendant);
  const Object map = cidFont.get("CIDToGIDMap");
  return cidFont.get("Subtype").isName("CIDFontType2") &&
         !(map.is(ObjectType::kDictionary) && Dictionary(map).isStream());
}

RCPtr<TextMap> type0TextMap(const Dictionary& font, CMapCache& cmaps,
                            const std::function<SimpleFontFacts()>& fontFacts) {
  AppContext& context = contextOf(font);
  Object encoding = font.get("Encoding");
  if (encoding.isNull()) raiseMalformedData();
  int32_t collection = kCollectionUnknown;
  std::string unicodeName = cidToUnicodeCMapName(font, collection);
  unsigned int size = 0;
  if (encoding.is(ObjectType::kName)) {
    std::string name(encoding.nameText());
    bool identity = name == "Identity-H" || name == "Identity-V";
    if (identity && cidsAreGlyphs(font)) {
      if (RCPtr<TextMap> map = programCidTextMap(font, fontFacts)) return map;
    }
    if ((!identity && findPredefinedCMap(collection, name.c_str(), size) == nullptr) ||
        findPredefinedCMap(collection, unicodeName.c_str(), size) == nullptr) {
      if (identity) {
        if (RCPtr<TextMap> map = programCidTextMap(font, fontFacts)) return map;
      }
      return makeIdentityTextMap(context);
    }
    RCPtr<EmbeddedCMap> toUnicode =
        cmaps.get(collection, unicodeName.c_str(), EmbeddedCMap::kCodeToUnicode);
    RCPtr<EmbeddedCMap> codes;
    if (!identity) codes = cmaps.get(collection, name.c_str(), EmbeddedCMap::kCodeToCid);
    return newCounted<CIDTextMap>(context, codes.get(), *toUnicode);
  }
  Dictionary stream(encoding);
  if (!stream.isStream()) raiseMalformedData();
  if (collection == kCollectionUnknown) return makeIdentityTextMap(context);
  RCPtr<EmbeddedCMap> toUnicode =
      cmaps.get(collection, unicodeName.c_str(), EmbeddedCMap::kCodeToUnicode);
  RCPtr<EmbeddedCMap> codes = readCMapStream(stream, EmbeddedCMap::kCodeToCid);
  return newCounted<CIDTextMap>(context, codes.get(), *toUnicode);
}

// The map `make` answers, or null when making it raises an error of the
// document's data.
template <typename Make>
RCPtr<TextMap> readableMap(AppContext& context, Make make) {
  return withTryFrame(context, make, [](const ErrorRecord& error) {
    if (!isContentError(error)) raiseError(error);
    return RCPtr<TextMap>();
  });
}

// A font's ToUnicode over the map of its encoding: a code the first maps to
// nothing reads through the second.
class LayeredTextMap final : public TextMap {
 public:
  LayeredTextMap(AppContext& context, TextMap& first, TextMap& second)
      : m_context(context), m_first(first), m_second(second) {
    m_first.addRef();
    m_second.addRef();
  }
  ~LayeredTextMap() override {
    m_second.release(m_context);
    m_first.release(m_context);
  }
  LayeredTextMap(const LayeredTextMap&) = delete;
  LayeredTextMap& operator=(const LayeredTextMap&) = delete;

  MappedValue nextUnicode(const uint8_t*& cursor, const uint8_t* end, bool* space) const override {
    const uint8_t* const code = cursor;
    const MappedValue value = m_first.nextUnicode(cursor, end, space);
    if (value.listBegin != nullptr || value.value != 0) return value;
    cursor = code;
    return m_second.nextUnicode(cursor, end, space);
  }
  size_t memoryCost() const override { return m_first.memoryCost() + m_second.memoryCost(); }
  bool hasUnicode() const override { return m_first.hasUnicode(); }

 private:
  AppContext& m_context;
  TextMap& m_first;
  TextMap& m_second;
};

}  // namespace

RCPtr<TextMap> makeTextMap(const Dictionary& font, CMapCache& cmaps,
                           const std::function<SimpleFontFacts()>& fontFacts) {
  const bool type0 = font.getName("Subtype").nameText() == "Type0";
  Object toUnicode = font.get("ToUnicode");
  if (toUnicode.is(ObjectType::kDictionary) && Dictionary(toUnicode).isStream()) {
    // A ToUnicode that cannot be read leaves the font the text of its
    // encoding, as though it had none.
    RCPtr<TextMap> map = readableMap(contextOf(font), [&] {
      return RCPtr<TextMap>(readCMapStream(Dictionary(toUnicode), EmbeddedCMap::kCodeToUnicode));
    });
    if (map) {
      // The codes it leaves out read as the encoding gives them.
      RCPtr<TextMap> encoding = readableMap(contextOf(font), [&] {
        return type0 ? type0TextMap(font, cmaps, fontFacts) : simpleFontTextMap(font, fontFacts);
      });
      // A Type 0 font's map of codes that are no characters adds nothing.
      if (encoding && (!type0 || encoding->hasUnicode())) {
        return newCounted<LayeredTextMap>(contextOf(font), contextOf(font), *map, *encoding);
      }
    }
    if (map) return map;
  }
  if (type0) return type0TextMap(font, cmaps, fontFacts);
  return simpleFontTextMap(font, fontFacts);
}

}  // namespace quorrin::pdf::text
