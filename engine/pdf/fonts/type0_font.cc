#include <cstring>
#include <string>

#include "pdf/fonts/cjk_fallback_fonts.h"
#include "pdf/fonts/fallback_glyph_map.h"
#include "pdf/fonts/font.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "pdf/fonts/standard_fonts.h"
#include "pdf/store/decode_stream.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {

using store::Dictionary;
using store::Object;
using store::ObjectType;

namespace {

constexpr uint32_t kSerifFlag = 2;

// The collection of a CIDSystemInfo dictionary. Raises runtime code 2 when
// Registry or Ordering is not a string or Supplement not an integer.
int32_t collectionOf(const Dictionary& systemInfo, bool& adobe) {
  std::string_view registry = systemInfo.get("Registry").stringBytes();
  std::string_view ordering = systemInfo.get("Ordering").stringBytes();
  (void)systemInfo.get("Supplement").integerValue();
  adobe = registry == "Adobe";
  if (!adobe) return kCollectionUnknown;
  if (ordering == "Japan1") return kCollectionJapan1;
  if (ordering == "GB1") return kCollectionGB1;
  if (ordering == "CNS1") return kCollectionCNS1;
  if (ordering == "Korea1") return kCollectionKorea1;
  return kCollectionUnknown;
}

// The CJK fallback font that draws a font without a program of its own:
// the one its BaseFont names, else the collection's face of its style (a
// Japan1 font tries the other style too); null when there is none.
const char* fallbackFontUrl(std::string_view baseFont, int32_t collection, bool serif) {
  if (hasCJKFallbackFont(baseFont)) return cjkFallbackFontUrl(baseFont);
  const char* prefix = collectionOrdering(collection);
  if (prefix == nullptr) return nullptr;
  const std::string first = std::string(prefix) + (serif ? "_Mincho" : "_Gothic");
  if (hasCJKFallbackFont(first)) return cjkFallbackFontUrl(first);
  if (collection != kCollectionJapan1) return nullptr;
  const std::string second = std::string(prefix) + (serif ? "_Gothic" : "_Mincho");
  return hasCJKFallbackFont(second) ? cjkFallbackFontUrl(second) : nullptr;
}

// The map that draws a font without a program of its own that no CJK face
// serves with stand-in face `face`: its CIDs through the codes that encode
// them (`encoding`, its codes themselves under Identity when null) and its
// ToUnicode to the face's glyphs. Null without a ToUnicode or when it cannot
// be read.
RCPtr<Block> standInGlyphMap(AppContext& context, const Dictionary& font, fonts::FontProgram& face,
                             const EmbeddedCMap* encoding) {
  const Object entry = font.get("ToUnicode");
  if (!entry.is(ObjectType::kDictionary) || !Dictionary(entry).isStream()) return RCPtr<Block>();
  const Dictionary stream(entry);
  if (stream.store() == nullptr) return RCPtr<Block>();
  return withTryFrame(
      context,
      [&] {
        RCPtr<BlockStream> data = stream.store()->openStreamData(stream, false);
        RCPtr<EmbeddedCMap> toUnicode =
            newCounted<EmbeddedCMap>(context, context, *data, EmbeddedCMap::kCodeToUnicode);
        return makeFallbackGlyphMap(face, *toUnicode, true, encoding);
      },
      [](const ErrorRecord& error) {
        if (!isContentError(error)) raiseError(error);
        return RCPtr<Block>();
      });
}

}  // namespace

Type0Font::Type0Font(const Dictionary& dictionary, FontCache& cache)
    : Font(Kind::kType0, dictionary, cache.context()) {
  store::Array descendants(dictionary.get("DescendantFonts"));
  if (descendants.count() == 0) raiseMalformedData();
  const Dictionary cidFont(descendants.get(0));
  // A CID font without a descriptor (files that omit it are still drawn)
  // has no program of its own.
  const std::optional<Dictionary> descriptor = cidFont.getOptionalDictionary("FontDescriptor");
  const bool embedded = descriptor && loadEmbeddedProgram(*descriptor, false);
  bool adobe = false;
  m_collection = collectionOf(Dictionary(cidFont.get("CIDSystemInfo")), adobe);
  const std::string_view cidSubtype = cidFont.getName("Subtype").nameText();

  Object encoding = dictionary.get("Encoding");
  bool identity = false;
  // The code-to-CID CMap of a font not under Identity.
  RCPtr<EmbeddedCMap> codes;
  if (encoding.is(ObjectType::kName)) {
    std::string_view name = encoding.nameText();
    identity = name == "Identity-H" || name == "Identity-V";
    if (identity) {
      m_decoder = std::make_unique<CIDGlyphDecoder>(m_context, nullptr, name == "Identity-V", cidFont);
    } else if ((codes = cache.cmaps().get(m_collection, std::string(name).c_str(), EmbeddedCMap::kCodeToCid))) {
      m_decoder = std::make_unique<CIDGlyphDecoder>(m_context, codes.get(), codes->isVertical(), cidFont);
    } else {
      m_usable = false;
    }
  } else {
    const Dictionary stream(encoding);
    if (!stream.isStream() || stream.store() == nullptr) raiseMalformedData();
    RCPtr<BlockStream> data = stream.store()->openStreamData(stream, false);
    codes = newCounted<EmbeddedCMap>(m_context, m_context, *data, EmbeddedCMap::kCodeToCid);
    m_decoder = std::make_unique<CIDGlyphDecoder>(m_context, codes.get(), codes->isVertical(), cidFont);
  }

  if (!embedded && m_usable) {
    const std::string_view baseFont = baseFontName(cidFont);
    Object flags = descriptor ? descriptor->get("Flags") : Object();
    const bool serif = flags.is(ObjectType::kInteger) && (flags.integerValue() & kSerifFlag) != 0;
    RCPtr<fonts::FontProgram> fallback;
    const char* url = fallbackFontUrl(baseFont, m_collection, serif);
    if (url != nullptr) fallback = cache.programs().acquire(url);
    if (fallback) {
      setProgram(fallback, true);
      if (RCPtr<Block> map = cache.fallbackGlyphMap(url, m_collection, *fallback)) {
        static_cast<CIDGlyphDecoder&>(*m_decoder).setCidToGidMap(map);
      }
    } else if (RCPtr<fonts::FontProgram> face =
                   makeStandardFont(cache.programs(), substituteFontIndex(substituteParametersOf(descriptor)))) {
      // No CJK face serves it: the stand-in face draws its text by the
      // characters its ToUnicode gives.
      RCPtr<Block> map = standInGlyphMap(m_context, dictionary, *face, codes.get());
      if (map) {
        setProgram(face, true);
        static_cast<CIDGlyphDecoder&>(*m_decoder).setCidToGidMap(map);
      } else {
        m_usable = false;
      }
    } else {
      m_usable = false;
    }
  }
  // A usable font has its decoder.
  auto* decoder = static_cast<CIDGlyphDecoder*>(m_decoder.get());
  if (m_usable && adobe) decoder->setSubstituteCid(substituteCidOf(m_collection));
  if (m_usable && cidSubtype == "CIDFontType2") {
    Object map = cidFont.get("CIDToGIDMap");
    bool mapStream = false;
    if (map.is(ObjectType::kDictionary)) {
      const Dictionary stream(map);
      if (!stream.isStream()) raiseMalformedData();
      mapStream = true;
      // The map addresses the embedded program's glyphs, not a fallback
      // face's.
      if (embedded && stream.store() != nullptr) {
        RCPtr<BlockStream> data = stream.store()->openStreamData(stream, false);
        filters::WholeStreamBuffer whole(m_context);
        whole.readAll(*data);
        RCPtr<BufferBlock> bytes = newCounted<BufferBlock>(m_context, m_context, whole.size());
        if (whole.size() > 0) std::memcpy(bytes->buffer(), whole.data(), whole.size());
        bytes->setLength(whole.size());
        decoder->setCidToGidMap(bytes);
      }
    } else if (!map.isNull() && !map.is(ObjectType::kName)) {
      raiseMalformedData();
    }
    if (m_programRejected && identity && !mapStream) m_usable = false;
  }
}

}  // namespace quorrin::pdf::text
