// The speed text engine over outside font files and text: the input is a
// mode byte, a font file's length (two bytes, big-endian), the font file,
// then paragraph text. The font is the document's only face; the text is
// set in runs of at most 16 bytes with an inline object after every third,
// composed into lines (justified, with tab stops, reordered right to left by
// the mode's bits) and read back through the glyph sets.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "../../tests/textlayout/face_context.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "textlayout/font_set.h"
#include "textlayout/glyph_set.h"
#include "textlayout/locale.h"
#include "textlayout/text_context.h"
#include "textlayout/text_engine.h"

using namespace mtext;

namespace {

// Indexes run past both ends of what the accessors report, so the accessors must answer
// out-of-range clusters, sets and glyphs themselves. A value that yields no list accessor is
// skipped.
void readGlyphSets(const uft::Value& sets) {
  const GlyphSetListAccessor* list = glyphSetListAccessorOf(sets);
  if (list == nullptr) return;
  const int32_t clusters = list->getClusterCount(sets);
  float dx = 0, dy = 0;
  for (int32_t k = 0; k <= clusters + 1; ++k) {
    const int32_t offset = list->getTextOffsetOfCluster(sets, uint32_t(k), 1, 1, k % 2 == 1, k % 4);
    // A negative offset is not mapped back, since the cast to unsigned would turn -1 into
    // 4294967295.
    if (offset >= 0) (void)list->getClusterOfTextOffset(sets, uint32_t(offset), &dx, &dy);
  }
  for (int32_t s = 0; s <= list->getGlyphSetCount(sets); ++s) {
    uft::Value set = list->getGlyphSet(sets, s);
    const GlyphSetAccessor* glyphs = glyphSetAccessorOf(set);
    if (glyphs == nullptr) continue;
    // With three glyphs this asks for -1, 0, 1, 2 and 3.
    for (int32_t g = -1; g <= glyphs->getGlyphCount(set); ++g) {
      (void)glyphs->getGlyphX(set, g);
      (void)glyphs->getGlyphID(set, g);
      (void)glyphs->getClusterBottom(set, g);
    }
    (void)glyphs->getStartTextOffset(set);
    (void)glyphs->getClusterAtPoint(set, 3, 3, &dx, &dy);
    (void)glyphs->getRenderingFont(set);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace atoms = uft::atoms;
  // The three header bytes must exist, or size - 3 below would wrap around to a huge length.
  if (size < 3) return 0;
  const uint8_t mode = data[0];
  // The stated length is cut to what is left: bytes 01 02 ask for 258, but an input of 100 bytes
  // gives a font of 97 and empty text.
  const size_t fontLength = std::min(size - 3, size_t(data[1]) << 8 | data[2]);
  const std::string_view text(reinterpret_cast<const char*>(data) + 3 + fontLength,
                              size - 3 - fontLength);
  uft::Value context = textlayout_test::emptyTextContext(7);
  textlayout_test::addFace(context, "F", data + 3, fontLength, "file:///f.ttf");
  TextEngine* engine = min::getTextEngine();
  uft::Value locale = parseLocale(uft::String::fromCString((mode & 1) != 0 ? "he" : "en"));
  const uft::Value horizontal = uft::predefinedAtom(atoms::k_horizontal_tb);
  GlyphRunSettings settings;
  settings.locale = locale;
  settings.font = textlayout_test::cssFont(context, "F", uft::Value::fromInt(12));
  settings.writingMode = horizontal;
  // The same bit decides below whether lines before the last are reordered.
  settings.noWrap = (mode >> 1) & 1;
  std::vector<Ref<LineItem>> items;
  Ref<ListOfGlyphRuns> list = engine->createListOfGlyphRuns(
      uft::predefinedAtom((mode & 4) != 0 ? atoms::k_justify : atoms::k_off), context, horizontal,
      uft::predefinedAtom(atoms::k_normal), locale);
  // Chunks are cut by bytes, so a multi-byte UTF-8 character can be split between two runs. The
  // settings are shared, and only the text changes from run to run.
  for (size_t at = 0; at < text.size(); at += 16) {
    const std::string_view chunk = text.substr(at, 16);
    settings.text = uft::String::fromBytes(chunk.data(), chunk.size());
    items.push_back(engine->createGlyphRun(context, settings));
    list->appendItem(items.back().get());
    // True at offsets 32, 80, 128 and so on, the third chunk of each group of three.
    if (at % 48 == 32) {
      items.push_back(engine->createExternalObject(7, mode >> 6, horizontal, locale, 0, 0));
      list->appendItem(items.back().get());
    }
  }
  items.clear();  // the lists hold their items
  // Three mode bits give eight widths from 20 to 244 in steps of 32; 0x08 gives 20 + 8 * 4 = 52.
  const float width = float(20 + (mode & 0x38) * 4);
  // The cap ends the loop even if splitting never reaches a last line, and a null remainder ends
  // it too.
  for (int lines = 0; lines < 1000 && list; ++lines) {
    float lineWidth = 0, widest = 0;
    uft::Value point;
    const bool last = list->composeLine(width, &lineWidth, nullptr, &widest, &point, 9, 24);
    if (!last) {
      int32_t moved = 0;
      bool cut = false;
      // The split uses the point that composeLine has just set. From here on, list is read as the
      // finished line, while rest waits to be composed on the next pass.
      Ref<ListOfGlyphRuns> rest = list->split(point, 0, &moved, &cut, 0);
      if ((mode & 2) != 0) list->reorderRightToLeft();
      for (int32_t i = 0; i < list->getItemCount(); ++i) {
        Ref<LineItem> item = list->getItem(i);
        float start = 0, end = 0, trailing = 0;
        item->extent(&start, &end, &trailing);
        if (item->isGlyphRun()) {
          // The downcast relies on the isGlyphRun test, because inline objects share the list.
          auto* run = static_cast<GlyphRun*>(item.get());
          float box[4];
          run->getInkBounds(box);
          (void)run->getUnderlineOffset();
          readGlyphSets(run->getRenderingGlyphSets());
        }
      }
      list = rest;
      continue;
    }
    // The last line is reordered whatever the mode, and needs no split.
    list->reorderRightToLeft();
    for (int32_t i = 0; i < list->getItemCount(); ++i) {
      Ref<LineItem> item = list->getItem(i);
      if (item->isGlyphRun()) readGlyphSets(static_cast<GlyphRun*>(item.get())->getRenderingGlyphSets());
    }
    break;
  }
  return 0;
}
