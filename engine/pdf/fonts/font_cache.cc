/*
 * Hands out fonts, text maps and fallback glyph maps, loading them on a miss. Font and text map
 * requests go through findOrLoadNoting(), which joins the dictionary's identity with a version
 * that depends on what the load read, so an edit leads to a new key instead of a stale hit.
 * textMap() gives makeTextMap() a callback that comes back to get() when the font's facts are
 * wanted; the two kinds therefore keep separate versions. Fallback maps are keyed by url and
 * collection and do not depend on the document's objects.
 */
#include "pdf/fonts/font_cache.h"

#include <string>

#include "pdf/fonts/fallback_glyph_map.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "pdf/fonts/text_map_factory.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {

using store::Dictionary;

FontCache::FontCache(AppContext& context)
    : m_context(context), m_cmaps(context), m_programs(context), m_fonts(context),
      m_textMaps(context), m_fallbackMaps(context) {}

FontCache::Key FontCache::keyOf(const Dictionary& dictionary) {
  store::ObjectHeap* heap = dictionary.heap();
  // The slot test matters for a dictionary nested directly in another object: one inside object 12
  // has the same heap but a different slot, and would otherwise share the key of object 12 itself.
  // Such a dictionary is known by its address, with -1 as a generation no indirect object has.
  if (heap != nullptr && heap->number > 0 && &heap->value() == dictionary.slot()) {
    return Key{static_cast<uintptr_t>(heap->number), heap->generation};
  }
  return Key{reinterpret_cast<uintptr_t>(dictionary.slot()), -1};
}

template <typename T, typename Load, typename Size, typename Inserted>
RCPtr<T> FontCache::findOrLoadNoting(CountedCache<VersionedKey>& cache, store::ReadVersions<Key>& versions,
                                     const Dictionary& dictionary, Load load, Size size, Inserted inserted) {
  return versions.template find<T>(
      cache, keyOf(dictionary), dictionary.store(),
      [&](store::ObjectReads& reads) {
        // The dictionary itself, which the caller resolved, by value: it may
        // sit directly in a resources dictionary.
        reads.noteEntries(dictionary, nullptr, 0);
        return load();
      },
      size, inserted);
}

RCPtr<Font> FontCache::get(const Dictionary& dictionary) {
  return findOrLoadNoting<Font>(
      m_fonts, m_fontVersions, dictionary, [&] { return loadFont(dictionary, *this); },
      [](Font& font) { return static_cast<uint32_t>(font.memoryCost()); },
      [](Font& font, CacheEntry& entry) { font.attachCacheEntry(entry); });
}

RCPtr<Font> FontCache::getResource(const std::optional<Dictionary>& resources,
                                   std::string_view name) {
  if (!resources) raiseMalformedData();
  return get(Dictionary(resources->getDictionary("Font").get(name)));
}

RCPtr<Block> FontCache::fallbackGlyphMap(const char* url, int32_t collection,
                                         fonts::FontProgram& face) {
  const char* ordering = collectionOrdering(collection);
  if (ordering == nullptr) return RCPtr<Block>();
  // Collection 1, for example, gives "Adobe-Japan1-UCS2". The unknown collection has no ordering
  // and has already returned null, so the search over several collections is not reached from
  // here.
  const std::string name = std::string("Adobe-") + ordering + "-UCS2";
  unsigned int size = 0;
  const uint8_t* table = findPredefinedCMap(collection, name.c_str(), size);
  if (table == nullptr) return RCPtr<Block>();
  const auto footprint = [](Block& map) { return static_cast<uint32_t>(map.footprint()); };
  // The key keeps a view of the url, not a copy, and leaves out the face: a caller must pass the
  // same face whenever it passes the same url.
  return m_fallbackMaps.findOrLoad<Block>(
      FallbackKey{url, collection},
      [&] {
        auto make = [&] {
          RCPtr<EmbeddedCMap> toUnicode = m_cmaps.get(collection, name.c_str(), EmbeddedCMap::kCodeToUnicode);
          return toUnicode ? makeFallbackGlyphMap(face, *toUnicode) : RCPtr<Block>();
        };
        // In the default context the map made from the face the process
        // keeps under `url` is shared too.
        if (&m_context != &defaultAppContext()) return make();
        // The table's address stands for the collection in the shared key, and the face's address
        // keeps maps of different faces apart.
        return fonts::sharedObject<Block>(fonts::SharedObjectKey{url, table, 0, &face}, make, footprint);
      },
      footprint, [](Block&, CacheEntry&) {});
}

RCPtr<TextMap> FontCache::textMap(const Dictionary& dictionary) {
  auto facts = [&] {
    SimpleFontFacts facts;
    // A font that fails to load does not fail its text map: the facts keep what was set before the
    // error, and the map is made from those. A thread cancel is passed on by the handler.
    withTryFrame(
        m_context,
        [&] {
          // This request runs inside the text map's own load, so what the font read counts as read
          // by the map too.
          RCPtr<Font> font = get(dictionary);
          facts.usable = font->usable() && font->program() != nullptr;
          facts.symbolic = font->symbolic();
          facts.embedded = font->embedded();
          if (facts.usable) {
            facts.program = font->program();
            facts.charsetKind = font->program()->getProgramKind();
            facts.builtinEncoding = font->program()->getBuiltinEncoding();
          }
        },
        [](const ErrorRecord& error) { passOnThreadCancel(error); });
    return facts;
  };
  return findOrLoadNoting<TextMap>(
      m_textMaps, m_textMapVersions, dictionary,
      [&] {
        // The program's encoding lives in the transient heap while the map
        // reads it.
        TransientHeapMark mark(m_context.transientHeap());
        return makeTextMap(dictionary, m_cmaps, facts);
      },
      [](TextMap& map) { return static_cast<uint32_t>(map.memoryCost()); }, [](TextMap&, CacheEntry&) {});
}

}  // namespace quorrin::pdf::text
