#pragma once

#include <string_view>

#include "fonts/font_program.h"
#include "runtime/counted_cache.h"

namespace quorrin::fonts {

// The font programs of the host's font files (the standard and CJK fallback
// fonts), opened once and shared by every font that uses the same file.
class FontProgramCache {
 public:
  explicit FontProgramCache(AppContext& context) : m_context(context), m_programs(context) {}

  // The program of the font resource `url` (static text), loaded on a miss;
  // null when the resource is missing or holds no readable program.
  [[nodiscard]] RCPtr<FontProgram> acquire(const char* url);

 private:
  AppContext& m_context;
  CountedCache<std::string_view> m_programs;
};

}  // namespace quorrin::fonts
