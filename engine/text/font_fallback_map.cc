/*
 * Keeps the fallback fonts of a client and hands them out one at a time in order of preference for
 * a script, code point and locale. The map holds default fonts, then lists by script and by block
 * group, each split by locale. An iterator goes through the defaults, then the script's fonts from
 * the given locale up through its parents, then the block group's fonts along the same locale
 * chain. Fonts are stored as plain handles, and the map's resolver turns one into a usable object
 * when next is called. Iterators point into the map's nodes, so the map must outlive them.
 */
#include "text/font_fallback_map.h"

#include <array>
#include <new>

#include "text/locale_record.h"

namespace mtext::cts {

// One font handle in a singly linked list; the list order is the order in which the fonts are
// tried.
struct FontFallbackMap::FontNode {
  uintptr_t font;
  FontNode* next;
};

// The fonts of one locale. Locales are compared by address, so the same record must be used for
// adding and for lookup.
struct FontFallbackMap::LocaleEntry {
  const LocaleRecord* locale;
  FontNode* fonts;
  LocaleEntry* next;
};

namespace {

struct BlockRange {
  int32_t first;
  // Several ranges may share a group: 0x3400, 0x4E00 and 0xF900 all start ranges of group 61.
  int32_t group;
};

// First code point and group of each range; a range runs to the next start.
constexpr std::array<BlockRange, 140> kBlockRanges = {{
    {0x0000, 0}, {0x0370, 1}, {0x0400, 2}, {0x0530, 3},
    {0x0590, 5}, {0x0600, 6}, {0x0700, 7}, {0x0750, 6},
    {0x0780, 8}, {0x07C0, 9}, {0x0900, 10}, {0x0980, 11},
    {0x0A00, 12}, {0x0A80, 13}, {0x0B00, 14}, {0x0B80, 15},
    {0x0C00, 16}, {0x0C80, 17}, {0x0D00, 18}, {0x0D80, 19},
    {0x0E00, 20}, {0x0E80, 21}, {0x0F00, 22}, {0x1000, 23},
    {0x10A0, 4}, {0x1100, 24}, {0x1200, 25}, {0x13A0, 26},
    {0x1400, 27}, {0x1680, 28}, {0x16A0, 29}, {0x1700, 30},
    {0x1720, 31}, {0x1740, 32}, {0x1760, 33}, {0x1780, 34},
    {0x1800, 35}, {0x1900, 36}, {0x1950, 37}, {0x1980, 38},
    {0x19E0, 34}, {0x1A00, 39}, {0x1B00, 40}, {0x1B80, 41},
    {0x1C00, 42}, {0x1C50, 43}, {0x1D00, 0}, {0x1F00, 1},
    {0x2000, 44}, {0x2070, 45}, {0x20D0, 46}, {0x2100, 45},
    {0x2190, 46}, {0x2200, 47}, {0x2300, 46}, {0x2440, 48},
    {0x2460, 60}, {0x2500, 46}, {0x27C0, 47}, {0x27F0, 46},
    {0x2800, 49}, {0x2900, 46}, {0x2980, 47}, {0x2B00, 46},
    {0x2C00, 50}, {0x2C60, 0}, {0x2C80, 1}, {0x2D00, 4},
    {0x2D30, 51}, {0x2D80, 25}, {0x2DE0, 2}, {0x2E00, 44},
    {0x2E80, 52}, {0x2F00, 53}, {0x2FF0, 54}, {0x3000, 55},
    {0x3040, 56}, {0x3100, 57}, {0x3130, 24}, {0x3190, 58},
    {0x31A0, 57}, {0x31C0, 59}, {0x31F0, 56}, {0x3200, 24},
    {0x3220, 60}, {0x3260, 24}, {0x3280, 60}, {0x3400, 61},
    {0x4DC0, 62}, {0x4E00, 61}, {0xA000, 63}, {0xA500, 64},
    {0xA640, 2}, {0xA700, 65}, {0xA720, 0}, {0xA800, 66},
    {0xA840, 67}, {0xA880, 68}, {0xA900, 69}, {0xA930, 70},
    {0xAA00, 71}, {0xAC00, 24}, {0xF900, 61}, {0xFB00, 0},
    {0xFB10, 3}, {0xFB1D, 5}, {0xFB50, 6}, {0xFE10, 72},
    {0xFE20, 0}, {0xFE30, 55}, {0xFE70, 6}, {0xFF00, 55},
    {0xFFA0, 24}, {0xFFE0, 55}, {0xFFF0, 73}, {0x10000, 74},
    {0x10100, 75}, {0x10190, 45}, {0x101D0, 76}, {0x10280, 77},
    {0x102A0, 78}, {0x10300, 79}, {0x10330, 80}, {0x10380, 81},
    {0x103A0, 82}, {0x10400, 83}, {0x10450, 84}, {0x10480, 85},
    {0x10800, 86}, {0x10900, 87}, {0x10920, 88}, {0x10A00, 89},
    {0x12000, 90}, {0x1D000, 91}, {0x1D300, 92}, {0x1D360, 93},
    {0x1D400, 47}, {0x1F000, 94}, {0x1F030, 95}, {0x20000, 96},
}};
// unicodeBlockGroup begins at entry 0 without testing it, which is right when that entry covers
// the lowest code point.
static_assert(kBlockRanges.front().first == 0, "the first range starts at U+0000");

template <typename T>
T* allocateRecord(Client* client) {
  void* block = client->allocate(client, sizeof(T));
  // The braces initialize the record, so list pointers in the nodes start as null. A failed
  // allocation sets no status here; each caller reports its own error.
  return block == nullptr ? nullptr : new (block) T{};
}

void releaseFonts(Client* client, FontFallbackMap::FontNode* node,
                  void (*release)(Client*, uintptr_t)) {
  while (node != nullptr) {
    // The link must be read before the node is released.
    FontFallbackMap::FontNode* next = node->next;
    // Called once for each node, so a font added twice is released twice. Without a callback the
    // nodes go and the fonts are left alone.
    if (release != nullptr) release(client, node->font);
    client->release(client, node);
    node = next;
  }
}

}  // namespace

// Finds the range by binary search: 0x0760 lies between the starts 0x0750 and 0x0780 and gives
// group 6, the same as 0x0600. A negative code point moves no lower bound and ends in group 0.
int32_t unicodeBlockGroup(int32_t cp) {
  if (cp >= 0x20000) return kBlockRanges.back().group;
  // For code points from 0 up, entry lo starts at or below cp and entry hi, where there is one,
  // starts above it. The loop ends when the two are neighbours. This needs the table in ascending
  // order.
  size_t lo = 0;
  size_t hi = kBlockRanges.size();
  // The last range whose first code point is at most cp.
  while (hi - lo > 1) {
    size_t mid = lo + (hi - lo) / 2;
    if (kBlockRanges[mid].first <= cp) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return kBlockRanges[lo].group;
}

FontFallbackMap* FontFallbackMap::create(Client* client, int32_t* status, FontResolver* resolver) {
  auto* map = allocateRecord<FontFallbackMap>(client);
  if (map == nullptr) {
    setError(status, kFallbackMapFailed);
    return nullptr;
  }
  // The client is kept because later nodes are allocated from it and destroy releases through it.
  // The resolver is borrowed and not released with the map.
  map->m_client = client;
  map->m_resolver = resolver;
  return map;
}

void FontFallbackMap::destroy(FontFallbackMap* map, void (*release)(Client*, uintptr_t)) {
  if (map == nullptr) return;
  // Copied out first, since it is still needed to release the map after the destructor has run.
  Client* client = map->m_client;
  releaseFonts(client, map->m_primary, release);
  auto releaseEntries = [&](LocaleEntry* entry) {
    while (entry != nullptr) {
      LocaleEntry* next = entry->next;
      releaseFonts(client, entry->fonts, release);
      client->release(client, entry);
      entry = next;
    }
  };
  for (LocaleEntry* list : map->m_scriptLists) releaseEntries(list);
  for (LocaleEntry* list : map->m_blockLists) releaseEntries(list);
  map->~FontFallbackMap();
  client->release(client, map);
}

void FontFallbackMap::appendFont(FontNode** list, uintptr_t font) {
  auto* node = allocateRecord<FontNode>(m_client);
  if (node == nullptr) {
    // The add functions return nothing, so a failure shows in the map's status alone; the list
    // stays as it was.
    setError(&m_status, kFallbackFontNodeFailed);
    return;
  }
  node->font = font;
  // Walks the links themselves and not the nodes, so an empty list needs no special case.
  // Appending at the end keeps the fonts in the order they were added.
  FontNode** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
}

// Keeps at most one entry per locale in a list, so fontsOf can stop at the first match.
void FontFallbackMap::addLocaleFont(LocaleEntry** list, const LocaleRecord* locale,
                                    uintptr_t font) {
  for (LocaleEntry* entry = *list; entry != nullptr; entry = entry->next) {
    if (entry->locale == locale) {
      appendFont(&entry->fonts, font);
      return;
    }
  }
  auto* entry = allocateRecord<LocaleEntry>(m_client);
  if (entry == nullptr) {
    setError(&m_status, kFallbackLocaleEntryFailed);
    return;
  }
  entry->locale = locale;
  // If this fails, the entry is still linked in without fonts. fontsOf then returns null for it,
  // and a search moves on to the parent locale.
  appendFont(&entry->fonts, font);
  // New entries go to the front. Their order has no effect on the result, because a lookup matches
  // one locale exactly.
  entry->next = *list;
  *list = entry;
}

void FontFallbackMap::addDefaultFont(FontFallbackMap* map, uintptr_t font) {
  map->appendFont(&map->m_primary, font);
}

void FontFallbackMap::addScriptFont(FontFallbackMap* map, int32_t script,
                                    const LocaleRecord* locale, uintptr_t font) {
  // Fonts for a script outside the lists are dropped without an error. kFallbackScriptCount itself
  // is no valid script, which lets the iterator use it as a mark for the block phase.
  if (script < 0 || script >= kFallbackScriptCount) return;
  map->addLocaleFont(&map->m_scriptLists[script], locale, font);
}

void FontFallbackMap::addBlockFont(FontFallbackMap* map, int32_t group,
                                   const LocaleRecord* locale, uintptr_t font) {
  // A group outside the table would index past the lists: it is ignored.
  if (group < 0 || group >= kBlockGroupCount) return;
  map->addLocaleFont(&map->m_blockLists[group], locale, font);
}

const FontFallbackMap::FontNode* FontFallbackMap::fontsOf(const LocaleEntry* list,
                                                          const LocaleRecord* locale) {
  for (const LocaleEntry* entry = list; entry != nullptr; entry = entry->next) {
    if (entry->locale == locale) return entry->fonts;
  }
  return nullptr;
}

FontFallbackIterator* FontFallbackIterator::create(FontFallbackMap* map, int32_t script,
                                                   int32_t cp, const LocaleRecord* locale,
                                                   int32_t* status) {
  auto* iterator = allocateRecord<FontFallbackIterator>(map->m_client);
  if (iterator == nullptr) {
    setError(status, kFallbackIteratorFailed);
    return nullptr;
  }
  iterator->m_client = map->m_client;
  iterator->m_map = map;
  // A negative script skips the script phase, as does a number at or above the count, and the
  // block lists follow directly after the default fonts.
  iterator->m_script = script < 0 ? kFallbackScriptCount : script;
  iterator->m_group = unicodeBlockGroup(cp);
  // Kept unchanged, because m_locale moves up the parents and the block phase has to start from
  // the original locale again.
  iterator->m_startLocale = locale;
  iterator->m_locale = locale;
  iterator->m_node = map->m_primary;
  // Keeps the rule that m_node is the next font to hand out, and null when none is left.
  if (iterator->m_node == nullptr) iterator->refill();
  return iterator;
}

void FontFallbackIterator::destroy(FontFallbackIterator* iterator) {
  if (iterator == nullptr) return;
  Client* client = iterator->m_client;
  iterator->~FontFallbackIterator();
  client->release(client, iterator);
}

// Moves m_locale past each locale it tries, including the one that matched, so the next call
// resumes at the parent. If a locale and its grandparent have fonts but the parent has none, the
// first call finds the former and the second passes the parent and finds the grandparent's.
void FontFallbackIterator::searchLocales(const FontFallbackMap::LocaleEntry* list) {
  while (m_locale != nullptr && m_node == nullptr) {
    m_node = FontFallbackMap::fontsOf(list, m_locale);
    m_locale = parentLocale(m_locale);
  }
}

void FontFallbackIterator::switchToBlocks() {
  // This mark is what makes later refills go to the block lists and keeps the script phase from
  // running twice.
  m_script = kFallbackScriptCount;
  m_locale = m_startLocale;
  if (m_node == nullptr && m_locale != nullptr) searchLocales(m_map->m_blockLists[m_group]);
}

void FontFallbackIterator::refill() {
  if (m_script < kFallbackScriptCount) {
    searchLocales(m_map->m_scriptLists[m_script]);
    // Must happen in the same call: a null m_node after refill means the end to next, which would
    // stop before the block fonts.
    if (m_node == nullptr) switchToBlocks();
    return;
  }
  searchLocales(m_map->m_blockLists[m_group]);
}

// A font that stands in several lists comes up once for each. After the last font, further calls
// keep returning null.
void* FontFallbackIterator::next(FontFallbackIterator* iterator) {
  const FontFallbackMap::FontNode* node = iterator->m_node;
  if (node == nullptr) return nullptr;
  iterator->m_node = node->next;
  // The next font is looked up before the current one is resolved, so m_node already points ahead
  // when the caller gets its result.
  if (iterator->m_node == nullptr) iterator->refill();
  FontResolver* resolver = iterator->m_map->m_resolver;
  return resolver->resolve(resolver, iterator->m_client, &iterator->m_status, node->font);
}

}  // namespace mtext::cts
