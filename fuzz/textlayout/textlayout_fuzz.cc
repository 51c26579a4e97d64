// The outside bytes of the reflow text layer: hyphenation dictionaries and
// the words broken with them, font files opened for their metrics, and
// language tags with words holding soft hyphens. The first byte chooses:
//   0: a dictionary, then a NUL, then a word;
//   1: font bytes;
//   2: a language tag, then a NUL, then a word (soft hyphens only);
//   3: a language tag, then a NUL, then paragraph text, set into lines of
//      the quality engine (the library's own faces only) and read back
//      through the glyph sets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../tests/textlayout/hyphen_leak_suppression.h"
#include "foundation/buffer.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "textlayout/font_core.h"
#include "textlayout/font_set.h"
#include "textlayout/glyph_set.h"
#include "textlayout/text_context.h"
#include "textlayout/text_engine.h"
#include "textlayout/hyphenation.h"
#include "textlayout/locale.h"

using namespace mtext;

namespace {

// Every break must lie inside the word.
void checkBreaks(std::string_view word, const std::vector<cts::HyphenationBreak>& breaks) {
  for (const cts::HyphenationBreak& b : breaks) {
    if (b.prefixBytes > word.size() || b.resumeBytes > word.size()) __builtin_trap();
  }
}

// Reads every glyph and cluster of a run's glyph-set list.
void readGlyphSets(const uft::Value& sets) {
  const GlyphSetListAccessor* list = glyphSetListAccessorOf(sets);
  if (list == nullptr) return;
  const int32_t clusters = list->getClusterCount(sets);
  for (int32_t k = 0; k <= clusters + 1; ++k) {
    (void)list->getTextOffsetOfCluster(sets, uint32_t(k), 1, 1, true, 0);
  }
  for (int32_t s = 0; s < list->getGlyphSetCount(sets); ++s) {
    uft::Value set = list->getGlyphSet(sets, s);
    const GlyphSetAccessor* glyphs = glyphSetAccessorOf(set);
    for (int32_t g = 0; g <= glyphs->getGlyphCount(set); ++g) (void)glyphs->getGlyphX(set, g);
    (void)glyphs->getBoundingBox(set);
    float dx = 0, dy = 0;
    (void)glyphs->getClusterAtPoint(set, 3, 3, &dx, &dy);
  }
}

void setParagraph(uint8_t mode, const std::string_view tag, std::string_view text) {
  namespace atoms = uft::atoms;
  static const uft::Value context = makeTextContext(uft::Value(), 1, uft::Value());
  TextEngine* engine = cts::getTextEngine();
  uft::Value properties = uft::Dict::create(1);
  *uft::Dict::lookup(properties, uft::predefinedAtom(atoms::k_font_size),
                     uft::kLookupFindOrInsert) = uft::Value::fromInt(12);
  uft::Value locale = parseLocale(uft::String::fromBytes(tag.data(), tag.size()));
  const uft::Value vertical = uft::predefinedAtom((mode & 4) != 0 ? atoms::k_vertical_rl
                                                                   : atoms::k_horizontal_tb);
  GlyphRunSettings settings;
  settings.locale = locale;
  settings.font = createCSSFont(properties, context);
  settings.hyphenationMode = mode & 3;
  settings.writingMode = vertical;
  settings.preserveWhiteSpace = (mode >> 3) & 1;
  settings.combineMode = (mode >> 4) % 3;
  std::vector<Ref<LineItem>> items;
  Ref<ListOfGlyphRuns> list = engine->createListOfGlyphRuns(
      uft::predefinedAtom((mode & 32) != 0 ? atoms::k_justify : atoms::k_off), context, vertical,
      uft::predefinedAtom(atoms::k_strict), locale);
  // Runs of at most 16 bytes, with an inline object after every third.
  for (size_t at = 0; at < text.size(); at += 16) {
    std::string_view chunk = text.substr(at, 16);
    settings.text = uft::String::fromBytes(chunk.data(), chunk.size());
    items.push_back(engine->createGlyphRun(context, settings));
    list->appendItem(items.back().get());
    if (at % 48 == 32) {
      items.push_back(engine->createExternalObject(7, mode & 3, vertical, locale, 0, 0));
      list->appendItem(items.back().get());
    }
  }
  const float width = float(20 + (mode & 0xC0));
  for (int lines = 0; lines < 1000 && list; ++lines) {
    float lineWidth = 0;
    uft::Value point;
    const bool last = list->composeLine(width, &lineWidth, nullptr, nullptr, &point, 12, 0);
    for (int32_t i = 0; i < list->getItemCount(); ++i) {
      Ref<LineItem> item = list->getItem(i);
      float start = 0, end = 0, trailing = 0;
      item->extent(&start, &end, &trailing);
      if (item->isGlyphRun()) readGlyphSets(static_cast<GlyphRun*>(item.get())->getRenderingGlyphSets());
    }
    if (last) break;
    int32_t moved = 0;
    bool cut = false;
    Ref<ListOfGlyphRuns> rest = list->split(point, 0, &moved, &cut, 0);
    list = rest;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t split = input.find('\0');
  const std::string_view head = input.substr(0, split);
  const std::string_view word = split == std::string_view::npos ? "" : input.substr(split + 1);
  switch (data[0] % 4) {
    case 0: {
      auto dictionary = cts::HyphenDictionary::load(reinterpret_cast<const uint8_t*>(head.data()),
                                                    head.size());
      if (dictionary != nullptr) checkBreaks(word, dictionary->breaks(word));
      break;
    }
    case 1: {
      auto core = cts::FontCore::open(uft::Buffer::fromBytes(input.data(),
                                                             static_cast<uint32_t>(input.size())));
      if (core != nullptr) {
        (void)core->metrics();
        (void)core->xHeight();
        (void)core->underlinePosition();
      }
      break;
    }
    case 3:
      setParagraph(uint8_t(data[0] >> 2), head, word);
      break;
    default: {
      const std::string tag(head);
      uft::Value locale = parseLocale(uft::String::fromBytes(tag.data(), tag.size()));
      if (uft::String::length(localeLanguage(locale)) > 6) __builtin_trap();
      checkBreaks(word, cts::wordBreaks(word, cts::kHyphenateAuto, nullptr));
      break;
    }
  }
  return 0;
}
