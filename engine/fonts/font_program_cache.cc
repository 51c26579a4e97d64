#include "fonts/font_program_cache.h"

#include "fonts/font_program_loader.h"
#include "fonts/font_resources.h"

namespace quorrin::fonts {

namespace {

// Units an entry charges the context's cache total.
constexpr uint32_t kEntrySize = 116;

}  // namespace

RCPtr<FontProgram> FontProgramCache::acquire(const char* url) {
  if (url == nullptr) return RCPtr<FontProgram>();
  return m_programs.findOrLoad<FontProgram>(
      url,
      [&] {
        RCPtr<pdf::BlockSource> source = openFontResource(m_context, url);
        if (!source) return RCPtr<FontProgram>();
        return createFontProgram(m_context, sniffProgramFormat(*source), *source);
      },
      [](FontProgram&) { return kEntrySize; }, [](FontProgram&, CacheEntry&) {});
}

}  // namespace quorrin::fonts
