#pragma once

#include <cstdint>

#include "text/text_client.h"

// Which fonts to try for a character, in order: the primary fonts as added;
// then the fonts registered for the character's script and the text's
// locale, walking the locale's parent chain from the most specific record to
// the root; then likewise the fonts registered for the character's Unicode
// block group. The map stores opaque font values; the caller's resolver turns
// a value into a font object when an iterator hands it out. Locale keys are
// LocaleRecord pointers compared by identity.
//
// Failures are coded statuses recorded first-error-wins: the map's own
// operations into the map's status, create operations into the caller's word.
namespace mtext::cts {

struct LocaleRecord;

constexpr int32_t kFallbackMapFailed = 0x010D3601;
constexpr int32_t kFallbackFontNodeFailed = 0x01283601;
constexpr int32_t kFallbackLocaleEntryFailed = 0x01483601;
constexpr int32_t kFallbackIteratorFailed = 0x01EE3601;

constexpr int32_t kFallbackScriptCount = 78;  // scripts 0-77
constexpr int32_t kBlockGroupCount = 97;      // groups 0-96

// Turns a stored font value into a font object (null when it has none).
struct FontResolver {
  void* (*resolve)(FontResolver* resolver, Client* client, int32_t* status, uintptr_t font);
};

// The block group 0-96 of a code point (values outside U+0000-U+10FFFF fall
// in the first or the last group).
int32_t unicodeBlockGroup(int32_t cp);

class FontFallbackMap {
 public:
  // An empty map, owned by the caller (destroy); null after recording
  // kFallbackMapFailed in *status.
  static FontFallbackMap* create(Client* client, int32_t* status, FontResolver* resolver);
  // Calls release(client, value) for every stored value when release is not
  // null, then frees the map with its lists.
  static void destroy(FontFallbackMap* map, void (*release)(Client*, uintptr_t));
  static void addDefaultFont(FontFallbackMap* map, uintptr_t font);
  // A script above 77 is ignored.
  static void addScriptFont(FontFallbackMap* map, int32_t script, const LocaleRecord* locale,
                            uintptr_t font);
  // A group outside 0-96 is ignored.
  static void addBlockFont(FontFallbackMap* map, int32_t group, const LocaleRecord* locale,
                           uintptr_t font);
  static int32_t status(const FontFallbackMap* map) { return map->m_status; }

  // List records, private to the map's source.
  struct FontNode;
  struct LocaleEntry;

 private:
  friend class FontFallbackIterator;

  void appendFont(FontNode** list, uintptr_t font);
  void addLocaleFont(LocaleEntry** list, const LocaleRecord* locale, uintptr_t font);
  static const FontNode* fontsOf(const LocaleEntry* list, const LocaleRecord* locale);

  int32_t m_status = 0;
  Client* m_client = nullptr;
  FontResolver* m_resolver = nullptr;
  FontNode* m_primary = nullptr;
  LocaleEntry* m_scriptLists[kFallbackScriptCount] = {};
  LocaleEntry* m_blockLists[kBlockGroupCount] = {};
};

// A walk over the fonts of a map for one character; it must not outlive the
// map.
class FontFallbackIterator {
 public:
  // An iterator positioned on the first font for the character, owned by the
  // caller (destroy); null after recording kFallbackIteratorFailed in
  // *status. A script above 77 (127: unresolved) skips the script lists; a
  // null locale yields only the primary fonts.
  static FontFallbackIterator* create(FontFallbackMap* map, int32_t script, int32_t cp,
                                      const LocaleRecord* locale, int32_t* status);
  static void destroy(FontFallbackIterator* iterator);
  static int32_t hasNext(const FontFallbackIterator* iterator) {
    return iterator->m_node != nullptr ? 1 : 0;
  }
  // The resolver's font object for the current value (null when there is no
  // current value), then moves on.
  static void* next(FontFallbackIterator* iterator);

 private:
  void searchLocales(const FontFallbackMap::LocaleEntry* list);
  void switchToBlocks();
  void refill();

  Client* m_client = nullptr;
  int32_t m_status = 0;
  FontFallbackMap* m_map = nullptr;
  int32_t m_script = 0;  // kFallbackScriptCount once the block phase began
  int32_t m_group = 0;
  const FontFallbackMap::FontNode* m_node = nullptr;
  const LocaleRecord* m_startLocale = nullptr;
  const LocaleRecord* m_locale = nullptr;
};

}  // namespace mtext::cts
