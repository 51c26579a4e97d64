#pragma once

// Lines shaped for the shaping cache tests, and what shaping left of each
// item, compared field by field.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fontscaler/font.h"
#include "text/property_resolution.h"
#include "text/shaping_pass.h"
#include "text/text_client.h"
#include "text/text_encoding.h"
#include "text/text_run.h"
#include "text/text_run_internal.h"

namespace mtext::cts::testing {

// What shaping left of one item: its whole record but the address of its
// style record, the style record's fields, its merged list and the
// boundary before it.
struct Shaped {
  Item item;
  StyleFields style;
  std::vector<int32_t> merged;
  uint32_t boundaryValue, boundarySettings;
  bool operator==(const Shaped& o) const {
    auto itemWords = [](const Item& i) {
      return std::tie(i.code, i.character, i.mirroredGlyph, i.flags, i.userData, i.userValue, i.advance, i.extent,
                      i.size, i.spaceAfter, i.object, i.font, i.fallback, i.traits);
    };
    auto styleWords = [](const StyleFields& f) {
      return std::tie(f.shift, f.baselineCodes, f.replacementCount, f.letterSpacingBefore, f.letterSpacingAfter,
                      f.baselineShift, f.ligatureComponent, f.componentCount, f.xOffset, f.yOffset, f.acrossAdvance,
                      f.extentLeft, f.spaceBefore, f.settings);
    };
    return itemWords(item) == itemWords(o.item) && styleWords(style) == styleWords(o.style) && merged == o.merged &&
           boundaryValue == o.boundaryValue && boundarySettings == o.boundarySettings;
  }
};

inline void PrintTo(const Shaped& s, std::ostream* os) {
  *os << "{glyph " << s.item.code << " of " << s.item.character << " user " << s.item.userValue << " flags "
      << s.item.flags << " advance " << s.item.advance << " merged " << s.merged.size() << " boundary "
      << s.boundarySettings << "}";
}

using Change = std::function<void(TextRun*)>;

// The user value shapeLine gives item k: shaping must carry it.
constexpr int32_t kUserValueBase = 1000;

// The UTF-8 line shaped in `font` at em size `em`, every boundary joined
// (so kerning applies) unless `change` (applied before shaping) says
// otherwise, through `words` when given. Each item carries kUserValueBase +
// its index; every shaped item must carry one of them.
inline std::vector<Shaped> shapeLine(const Font* font, const std::string& text, float em, int32_t level = 0,
                                     const Change& change = nullptr, ShapedWordCache* words = nullptr) {
  int32_t status = 0;
  TextRun* run = TextRun::create(heapClient(), &status, level);
  TextRun::appendText(run, text.data(), 0, int32_t(text.size()), nextUtf8, 0);
  resolveCharacterProperties(run, 0, TextRun::itemCount(run));
  const int32_t count = TextRun::itemCount(run);
  for (int32_t k = 0; k < count; ++k) {
    TextRun::setItemFont(run, k, const_cast<Font*>(font));
    TextRun::setItemScale(run, k, em);
    TextRun::setItemUserValue(run, k, kUserValueBase + k);
    if (k > 0) TextRun::setBoundaryBits6to7(run, k, 1);
  }
  if (change) change(run);
  const int32_t n = shapeItems(run, 0, count, nullptr, 0, words);
  std::vector<Shaped> out;
  for (int32_t k = 0; k < n; ++k) {
    Shaped s{RunRecords::item(run, k),
             TextRun::itemStyle(run, k).fields,
             {},
             TextRun::boundaryValue(run, k),
             TextRun::boundarySettings(run, k)};
    s.item.style = nullptr;
    if (const int32_t* list = TextRun::itemMergedList(run, k)) s.merged.assign(list, list + 2 * list[0] + 2);
    EXPECT_GE(s.item.userValue, kUserValueBase) << text << " item " << k;
    EXPECT_LT(s.item.userValue, kUserValueBase + count) << text << " item " << k;
    out.push_back(s);
  }
  EXPECT_EQ(TextRun::errorCode(run), 0) << text;
  TextRun::destroy(run);
  return out;
}

}  // namespace mtext::cts::testing
