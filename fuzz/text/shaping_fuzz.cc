// Font bytes and document text through the itemisation passes, the
// shaping pass, line composition and the glyph program builder. Input: two
// bytes giving the font's length n (big-endian), n font bytes, then UTF-8
// text (ill-formed sequences become U+FFFD); the text's first byte also
// picks the paragraph level, the language, the justification and the line
// width, its last byte an annotation (the text's first characters over a
// few items of it) and how it is fitted.
#include <cstddef>
#include <cstdint>

#include "fontscaler/font.h"
#include "fontscaler/font_stream.h"
#include "text/bidi_levels.h"
#include "text/glyph_program_builder.h"
#include "text/break_classification.h"
#include "text/line_breaker.h"
#include "text/line_composition.h"
#include "text/locale_record.h"
#include "text/orientation.h"
#include "text/property_resolution.h"
#include "text/shaped_word_cache.h"
#include "text/shaping_pass.h"
#include "text/text_run.h"

namespace {

using namespace mtext::cts;

int32_t lenientUtf8(const void* text, int32_t* position, int32_t end) {
  int32_t c = nextUtf8(text, position, end);
  return c == -2 ? 0xFFFD : c;
}

// Sets every line of the run and plays each line's program.
void composeAndBuild(TextRun* run, int32_t end, LineBreaker* breaker, float width) {
  GlyphProgramSink sink{};
  for (int32_t start = 0; start < end && TextRun::errorCode(run) == 0;) {
    LineResult line{};
    end = composeLines(run, start, end, width, 1, 0, breaker, nullptr, nullptr, nullptr, &line);
    if (TextRun::errorCode(run) != 0) break;
    if (line.nextStart <= start || line.nextStart > end) __builtin_trap();
    GlyphProgram* program = buildLineProgram(run, start, 0, line.nextStart, nullptr, nullptr);
    GlyphProgram::play(program, &sink);
    GlyphProgram::destroy(TextRun::client(run), program);
    start = line.nextStart;
  }
}

// Gives the items of the run the font, size and locale of the text.
void dressItems(TextRun* run, Font* font, const LocaleRecord* locale) {
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) {
    TextRun::setItemFont(run, i, font);
    TextRun::setItemScale(run, i, 12.0f);
    TextRun::setItemObject(run, i, const_cast<LocaleRecord*>(locale));
  }
}

// Attaches up to eight bytes of the text, as a child run, to a base of one
// to four items picked by `pick`, fitted by its bits.
void annotate(TextRun* run, const uint8_t* text, size_t length, uint8_t pick, Font* font,
              const LocaleRecord* locale) {
  const int32_t count = TextRun::itemCount(run);
  ChildRunNode* node = TextRun::addChildRun(run, 0);
  if (node == nullptr || node->run == nullptr || count == 0) return;
  const int32_t n = static_cast<int32_t>(length < 8 ? length : 8);
  TextRun::appendText(node->run, text, 0, n, lenientUtf8, 0);
  dressItems(node->run, font, locale);
  const int32_t start = pick % count;
  const int32_t end = start + 1 + (pick >> 6) < count ? start + 1 + (pick >> 6) : count;
  node->fit = {pick & 7, (pick >> 3) & 1, (pick >> 1) & 7, (pick >> 2) & 7, pick % 3,
               (pick >> 4) & 3, (pick >> 5) & 1, 0};
  TextRun::setBoundaryAttachment(run, start, 0, node->run, 0);
  if (end - start >= 2) TextRun::setBoundaryAttachment(run, start + 1, 1, node->run, 1);
  TextRun::setBoundaryAttachment(run, end, 2, node->run, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 1 << 16) return 0;
  size_t fontLength = (size_t(data[0]) << 8) | data[1];
  if (fontLength > size - 2) return 0;
  const uint8_t* text = data + 2 + fontLength;
  size_t textLength = size - 2 - fontLength;
  if (textLength == 0 || textLength > 1 << 12) return 0;
  int32_t status = 0;
  FontStream* stream = FontStream::create(mallocClientMemory(), &status, data + 2, fontLength, 0, nullptr);
  Font* font = stream == nullptr || status != 0 ? nullptr
                                                : Font::open(mallocClientMemory(), &status, stream, 0);
  status = 0;
  TextRun* run = TextRun::create(heapClient(), &status, text[0] & 1);
  TextRun::appendText(run, text, 0, static_cast<int32_t>(textLength), lenientUtf8, 0);
  int32_t count = TextRun::itemCount(run);
  const LocaleRecord* locale = parseLocaleTag((text[0] & 2) != 0 ? "he" : "en");
  dressItems(run, font, locale);
  resolveBidiLevels(run, count);
  annotate(run, text, textLength, text[textLength - 1], font, locale);
  resolveCharacterProperties(run, 0, count);
  markClusters(run, 0, count, 1, 0);
  LineBreaker* breaker = LineBreaker::createForLanguage(heapClient(), &status, locale);
  classifyBreaks(run, 0, count, breaker);
  // Texts of odd length shape through a book's word cache, so that the
  // face's tables are read for whether its space keeps words apart and,
  // where it does, words are shaped one by one and taken from the cache.
  ShapedWordCache words;
  int32_t end = shapeItems(run, 0, count, nullptr, 0, (textLength & 1) != 0 ? &words : nullptr);
  if (end < 0 || end > TextRun::itemCount(run)) __builtin_trap();
  LineBreaker::setJustify(breaker, (text[0] >> 2) & 3);
  composeAndBuild(run, end, breaker, 20.0f + float(text[0] >> 4) * 40.0f);
  invokeSlot2(breaker);
  TextRun::destroy(run);
  Font::close(font);
  if (stream != nullptr) stream->destroy();
  return 0;
}
