#pragma once

#include <cstdint>
#include <functional>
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

// Bytes of font files, and of the objects made from them and from static
// tables (see sharedObject), that the process keeps when no document uses
// them; beyond it the least recently used go first.
constexpr int64_t kSharedFontProgramBytes = 40ll << 20;

// What an object the process shares was made from: the static table
// `table` (its address; never null) read in `variant`, and, when `url`
// (static text) is not empty, `program`, the program of that font
// resource. An object made from another program than the one the process
// keeps for `url` now is not shared.
struct SharedObjectKey {
  std::string_view url;
  const void* table;
  uint32_t variant;
  const FontProgram* program = nullptr;
};

// The object of the default context made from `key`, made once per
// process (per resource provider when it reads a resource) and kept beside
// the font programs, within the same budget, for every document of the
// default context. On a miss `make(bytes)` builds it in the default
// context and sets its size; a null result is answered and not kept, and
// what `make` raises passes. The object must not change once made: every
// document of the default context reads it.
[[nodiscard]] RCPtr<CountedObject> sharedObject(const SharedObjectKey& key,
                                                const std::function<RCPtr<CountedObject>(int64_t& bytes)>& make);

// sharedObject for objects of type T, `size(object)` giving their bytes.
template <typename T, typename Make, typename Size>
[[nodiscard]] RCPtr<T> sharedObject(const SharedObjectKey& key, Make make, Size size) {
  RCPtr<CountedObject> object = sharedObject(key, [&](int64_t& bytes) {
    RCPtr<T> made = make();
    if (made) bytes = static_cast<int64_t>(size(*made));
    return RCPtr<CountedObject>(made);
  });
  return RCPtr<T>::share(defaultAppContext(), static_cast<T*>(object.get()));
}

// True when the host delivers the font resource `url` (static text). The
// process asks the provider once per resource: the answer (and the
// program read) holds until another resource provider is installed.
[[nodiscard]] bool hasFontResource(const char* url);

}  // namespace quorrin::fonts
