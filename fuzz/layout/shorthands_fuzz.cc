// Shorthand declarations: the first byte picks the shorthand, the rest is
// its value text, read as CSS terms and expanded into longhands; the same
// terms also go through the border, background and font classifiers. A
// declaration expands to longhands or to nothing, never to the shorthand.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/dict.h"
#include "layout/layout_context.h"
#include "layout/shorthands.h"
#include "style/css_terms.h"
#include "vocabulary/element_definitions.h"

namespace {

constexpr int32_t kShorthands[] = {10, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};

class CountingReporter final : public layout::ProblemReporter {
 public:
  void report(const uft::Value& warning) override {
    if (!warning.isString()) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kReady = (xda::initElementDefinitions(), true);
  (void)kReady;
  if (size < 1) return 0;
  const int32_t ordinal = kShorthands[data[0] % (sizeof kShorthands / sizeof kShorthands[0])];
  const char* text = reinterpret_cast<const char*>(data + 1);
  const uft::Value terms = css::parseTermList(text, text + size - 1);
  CountingReporter reporter;
  uft::Value longhands;
  if (!layout::expandShorthand(ordinal, terms, &longhands, &reporter)) std::abort();
  if (!longhands.isNull() && !uft::Dict::isDict(longhands)) std::abort();
  layout::Border border;
  layout::initBorder(&border);
  uft::Value width;
  (void)layout::parseBorder(&border, terms, nullptr, &reporter, &width);
  layout::Background background;
  (void)layout::parseBackground(&background, terms, nullptr, &reporter);
  uft::Value font;
  layout::expandFont(&font, terms);
  if (!uft::Dict::isDict(font)) std::abort();
  return 0;
}
