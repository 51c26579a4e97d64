#pragma once

#include <string_view>

#include "fonts/font_program.h"
#include "runtime/counted_cache.h"

namespace quorrin::fonts {

// The font programs of the host's font files (the standard and CJK fallback
// fonts), opened once and shared by every font that uses the same file.
// Beneath the caches of the documents, the process keeps what it read of
// the resources in the default context (see sharedFontProgram): a document
// in that context shares those programs with every other document.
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

// Font file bytes whose programs the process keeps when no document uses
// them; beyond it the least recently used go first.
constexpr int64_t kSharedFontProgramBytes = 40ll << 20;

// True when the host delivers the font resource `url` (static text). The
// process asks the provider once per resource: the answer (and the
// program read) holds until another resource provider is installed.
[[nodiscard]] bool hasFontResource(const char* url);

}  // namespace quorrin::fonts
