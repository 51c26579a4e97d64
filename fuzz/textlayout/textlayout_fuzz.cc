// The outside bytes of the reflow text layer: hyphenation dictionaries and
// the words broken with them, font files opened for their metrics, and
// language tags with words holding soft hyphens. The first byte chooses:
//   0: a dictionary, then a NUL, then a word;
//   1: font bytes;
//   2: a language tag, then a NUL, then a word (soft hyphens only).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../tests/textlayout/hyphen_leak_suppression.h"
#include "foundation/buffer.h"
#include "foundation/string.h"
#include "textlayout/font_core.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t split = input.find('\0');
  const std::string_view head = input.substr(0, split);
  const std::string_view word = split == std::string_view::npos ? "" : input.substr(split + 1);
  switch (data[0] % 3) {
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
