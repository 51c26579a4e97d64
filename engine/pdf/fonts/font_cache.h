#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "fonts/font_program_cache.h"
#include "pdf/fonts/cmap_cache.h"
#include "pdf/fonts/font.h"
#include "pdf/fonts/text_map.h"
#include "pdf/store/object.h"
#include "pdf/store/object_reads.h"
#include "runtime/counted_cache.h"

namespace quorrin::pdf::text {

// The font resources of one document: font objects and their text maps by
// font dictionary, predefined CMaps, and the font programs of the host's
// fallback and standard fonts. A font dictionary is loaded once; later
// requests share the object while the cache keeps it (memory pressure may
// purge entries that no one else holds) and none of the objects its font
// and text map read (the dictionary, its descriptor, widths, encoding,
// CMaps and programs) was edited; after such an edit both are loaded again
// on their next use. A request inside a read scope (store::ObjectReadScope)
// notes those objects there. One per document, on its core thread.
class FontCache {
 public:
  explicit FontCache(AppContext& context);
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The font object of `dictionary`, loaded on a miss (see loadFont; its
  // errors propagate and nothing is cached).
  [[nodiscard]] RCPtr<Font> get(const store::Dictionary& dictionary);
  // The font a Tf operator names: entry `name` of the Font dictionary of
  // `resources`. Raises runtime code 2 when there are no resources, no Font
  // dictionary, no such entry, or it is not a dictionary.
  [[nodiscard]] RCPtr<Font> getResource(const std::optional<store::Dictionary>& resources,
                                        std::string_view name);
  // The code-to-Unicode map of `dictionary` (see makeTextMap), loaded on a
  // miss; the font object is loaded only when the map needs its facts.
  [[nodiscard]] RCPtr<TextMap> textMap(const store::Dictionary& dictionary);

  // The map that draws the CIDs of `collection` with the fallback face
  // `face` of the resource `url` (static text; see makeFallbackGlyphMap),
  // made once; null when the face cannot say.
  [[nodiscard]] RCPtr<Block> fallbackGlyphMap(const char* url, int32_t collection,
                                              fonts::FontProgram& face);

  [[nodiscard]] AppContext& context() const { return m_context; }
  [[nodiscard]] CMapCache& cmaps() { return m_cmaps; }
  [[nodiscard]] fonts::FontProgramCache& programs() { return m_programs; }

  // The identity of a font dictionary: its object number and generation
  // when it is an indirect object, else the address of its value slot
  // (which the cached font keeps alive through its dictionary handle).
  struct Key {
    uintptr_t first;
    int64_t second;
    friend bool operator<(const Key& a, const Key& b) {
      return std::tie(a.first, a.second) < std::tie(b.first, b.second);
    }
  };
  [[nodiscard]] static Key keyOf(const store::Dictionary& dictionary);

 private:
  // A dictionary's identity and the version of what its font (or its text
  // map) read: what was loaded before an edit of those objects is never
  // found again.
  struct VersionedKey {
    Key identity;
    uint32_t version;
    friend bool operator<(const VersionedKey& a, const VersionedKey& b) {
      return std::tie(a.identity, a.version) < std::tie(b.identity, b.version);
    }
  };

  // The entry of `cache` for `dictionary` (see CountedCache::findOrLoad)
  // under the version `versions` keeps for the dictionary (see
  // store::ReadVersions).
  template <typename T, typename Load, typename Size, typename Inserted>
  [[nodiscard]] RCPtr<T> findOrLoadNoting(CountedCache<VersionedKey>& cache, store::ReadVersions<Key>& versions,
                                          const store::Dictionary& dictionary, Load load, Size size, Inserted inserted);

  AppContext& m_context;
  CMapCache m_cmaps;
  fonts::FontProgramCache m_programs;
  store::ReadVersions<Key> m_fontVersions;
  CountedCache<VersionedKey> m_fonts;
  store::ReadVersions<Key> m_textMapVersions;
  CountedCache<VersionedKey> m_textMaps;
  struct FallbackKey {
    std::string_view url;
    int32_t collection;
    friend bool operator<(const FallbackKey& a, const FallbackKey& b) {
      return a.url != b.url ? a.url < b.url : a.collection < b.collection;
    }
  };
  CountedCache<FallbackKey> m_fallbackMaps;
};

}  // namespace quorrin::pdf::text
