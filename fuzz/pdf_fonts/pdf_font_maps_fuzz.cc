// Character maps of PDF fonts: the first byte picks what the rest is. Odd:
// a CMap program, read into a CMap (code-to-Unicode when bit 1 is set, else
// code-to-CID) whose lookups then walk the input's own bytes. Even: a font
// dictionary in PDF syntax, read for CID widths, the collection's UCS2 CMap
// name and a simple font's Differences, then loaded as a font object whose
// decoder walks the input's bytes, and read for its text map. With bit 1
// set, the dictionary (up to a zero byte) is object 1 of a small document
// whose object 2 is a stream of the bytes after the zero byte, so that
// "2 0 R" names a font file, an encoding CMap, a CIDToGIDMap or a glyph
// procedure.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "../../tests/pdf/store/memory_source.h"
#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/embedded_cmap.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/fonts/simple_encoding.h"
#include "pdf/fonts/text_map.h"
#include "runtime/block.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

using namespace quorrin;

namespace {

void readCMap(AppContext& context, const uint8_t* data, size_t size, bool unicode) {
  auto source = pdf::store::testing::memorySource(context, data, size);
  auto program = newCounted<BlockSourceStream>(context, *source);
  auto cmap = newCounted<pdf::text::EmbeddedCMap>(
      context, context, *program,
      unicode ? pdf::text::EmbeddedCMap::kCodeToUnicode : pdf::text::EmbeddedCMap::kCodeToCid);
  const uint8_t* end = data + size;
  bool space = false;
  for (const uint8_t* cursor = data; cursor < end;) (void)cmap->lookup(cursor, end, &space);
  (void)cmap->memoryCost();
}

void readFontDictionary(AppContext& context, const pdf::store::Dictionary& font,
                        const uint8_t* data, size_t size) {
  try {
    pdf::text::CIDWidths widths(font);
    for (uint32_t cid = 0; cid < 70000; cid += 997) {
      (void)widths.width(cid);
      (void)widths.verticalMetrics(cid);
    }
  } catch (const ErrorRecord&) {
  }
  try {
    int32_t collection = 0;
    (void)pdf::text::cidToUnicodeCMapName(font, collection);
  } catch (const ErrorRecord&) {
  }
  try {
    if (std::optional<pdf::store::Array> differences = font.getOptionalArray("Differences")) {
      pdf::text::EncodingTextMap map(pdf::text::textTableForEncoding("WinAnsiEncoding"),
                                     *differences);
      (void)map.hasUnicode();
    }
  } catch (const ErrorRecord&) {
  }
  pdf::text::FontCache cache(context);
  try {
    RCPtr<pdf::text::Font> loaded = cache.get(font);
    if (const pdf::text::GlyphDecoder* decoder = loaded->decoder()) {
      const uint8_t* end = data + size;
      for (const uint8_t* cursor = data; cursor < end;) {
        pdf::text::GlyphInfo info;
        decoder->decodeNext(cursor, end, info);
      }
    }
    imaging::FloatPoint top{}, bottom{};
    loaded->textExtent({1, 0, 0, 1}, top, bottom);
    (void)loaded->fontBox();
    (void)loaded->memoryCost();
  } catch (const ErrorRecord&) {
  }
  try {
    RCPtr<pdf::text::TextMap> map = cache.textMap(font);
    const uint8_t* end = data + size;
    for (const uint8_t* cursor = data; cursor < end;) (void)map->nextUnicode(cursor, end, nullptr);
  } catch (const ErrorRecord&) {
  }
}

// A document of `dictionary` (object 1) and a stream of `stream` (object 2).
std::string documentOf(const std::string& dictionary, std::string_view stream) {
  std::string pdf = "%PDF-1.4\n";
  std::string offsets;
  const std::string objects[] = {
      dictionary, "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" +
                      std::string(stream) + "\nendstream"};
  for (size_t i = 0; i < 2; ++i) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", pdf.size());
    offsets += line;
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  return pdf + "xref\n0 3\n0000000000 65535 f \n" + offsets +
         "trailer\n<< /Size 3 >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

void readFontDocument(AppContext& context, const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = std::min(input.find('\0'), input.size());
  const std::string bytes =
      documentOf(std::string(input.substr(0, split)), input.substr(std::min(split + 1, input.size())));
  auto source = pdf::store::testing::memorySource(context, bytes);
  pdf::store::FileSource description(static_cast<int64_t>(bytes.size()), false);
  pdf::store::Store store(*source, description);
  store.openFileStructure();
  pdf::store::Dictionary font(store.resolveReference(pdf::store::Reference{1, 0}));
  readFontDictionary(context, font, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AppContext* context = new AppContext();
  if (size < 1) return 0;
  TransientHeapMark mark(context->transientHeap());
  try {
    if ((data[0] & 1) != 0) {
      readCMap(*context, data + 1, size - 1, (data[0] & 2) != 0);
    } else if ((data[0] & 2) != 0) {
      readFontDocument(*context, data + 1, size - 1);
    } else {
      std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
      pdf::store::Dictionary font(pdf::store::testing::parseObject(*context, text));
      readFontDictionary(*context, font, data + 1, size - 1);
    }
  } catch (const ErrorRecord&) {
  }
  return 0;
}
