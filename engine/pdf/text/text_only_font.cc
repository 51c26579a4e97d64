/*
 * Finds the font that a page's text is read with, falling back to one that knows only advances.
 * The source looks among the fallbacks it made before, then asks the cache, and last builds a new
 * fallback and keeps it. The fallback's constructor fills one table of advances from the first
 * width source that applies and hands it over as its decoder. Load errors end here in a default,
 * while a thread cancel is passed on.
 */
#include "pdf/text/text_only_font.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "pdf/store/object.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {

namespace {

constexpr float kDefaultAdvance = 0.5f;

// The scale of a Type 3 font's glyph space, 1/1000 when it has no usable
// FontMatrix.
float widthScale(const store::Dictionary& font) {
  if (!font.get("Subtype").isName("Type3")) return 0.001f;
  const std::optional<store::Array> matrix = font.getOptionalArray("FontMatrix");
  if (!matrix || matrix->count() < 6 || !matrix->get(0).isNumber()) return 0.001f;
  const float scale = matrix->getNumber(0);
  // Only the matrix's first number counts, and zero or a negative one gives the default. A matrix
  // starting with 0.01 makes a width of 50 an advance of 0.5.
  return scale > 0 ? scale : 0.001f;
}

}  // namespace

TextOnlyFont::TextOnlyFont(const store::Dictionary& dictionary, AppContext& context)
    : Font(Kind::kSimple, dictionary, context) {
  m_usable = false;
  auto decoder = std::make_unique<SimpleGlyphDecoder>();
  SimpleGlyphTable& table = decoder->table;
  auto fill = [&](float advance) { std::fill(std::begin(table.advances), std::end(table.advances), advance); };
  const bool hasWidths = !dictionary.get("Widths").isNull();
  const store::Object baseFont = dictionary.get("BaseFont");
  const int32_t standard =
      standardFontIndex(baseFont.is(store::ObjectType::kName) ? baseFont.nameText() : std::string_view());
  withTryFrame(
      context,
      [&] {
        if (hasWidths) {
          table.loadWidths(dictionary, kDefaultAdvance, widthScale(dictionary));
        } else if (standard != kNotStandardFont) {
          TransientHeapMark mark(context.transientHeap());
          const char* scratch[256];
          table.loadStandardWidths(
              standard, encodingGlyphNames(dictionary.get("Encoding"), nullptr, false, standard >= 12, scratch));
        } else {
          fill(kDefaultAdvance);
        }
      },
      [&](const ErrorRecord& error) {
        passOnThreadCancel(error);
        // Overwrites whatever a load that failed midway left in the table.
        fill(kDefaultAdvance);
      });
  // Reached after a failed load too, so the fallback still gets a decoder.
  m_decoder = std::move(decoder);
}

RCPtr<Font> TextFontSource::get(const store::Dictionary& dictionary) {
  // Asked before the cache, so that a dictionary that failed once is not loaded again at its next
  // use.
  const auto known = m_textOnly.find(FontCache::keyOf(dictionary));
  if (known != m_textOnly.end()) return known->second.ref;
  RCPtr<Font> font;
  withTryFrame(
      m_fonts.context(), [&] { font = m_fonts.get(dictionary); },
      [](const ErrorRecord& error) { passOnThreadCancel(error); });
  // An error above leaves `font` null; a font without a decoder is treated the same way.
  if (font && font->decoder() != nullptr) return font;
  if (dictionary.get("Subtype").isName("Type0")) return RCPtr<Font>();
  font = newCounted<TextOnlyFont>(m_fonts.context(), dictionary, m_fonts.context());
  m_textOnly.emplace(FontCache::keyOf(dictionary), HeldRef(font));
  return font;
}

}  // namespace quorrin::pdf::text
