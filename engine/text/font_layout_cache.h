#pragma once

// The lookup plans of a font's layout requests and the glyphs each planned
// lookup can start at, kept with the font so that a request made again (the
// same table, script, language, vertical addition and tags) neither builds
// its feature set and plan again nor tries lookups at glyphs they do not
// cover, the order of its GPOS PairSets, the number that names the font's
// shaped groups, and whether its space glyph keeps words apart.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fontscaler/font.h"
#include "text/lookup_start_glyphs.h"
#include "text/opentype_layout.h"
#include "text/pair_class_memo.h"
#include "text/pair_set_order.h"
#include "text/shaped_group_cache.h"

namespace mtext::cts {

// What a request asks of one table.
struct LayoutRequest {
  uint32_t tableTag = 0;
  uint32_t scriptTag = 0;
  uint32_t languageTag = 0;
  int32_t addVertical = 0;
  const uint32_t* tags = nullptr;
  int32_t count = 0;
};

// The plan of one request: the font's cached plan, or (when building it
// recorded an error, which every use must record again) one built for this
// use alone and destroyed with the handle. get() is none when no plan could
// be built.
class RequestPlan {
 public:
  RequestPlan(const LookupPlan* cached, LookupPlan* owned)
      : m_plan(owned != nullptr ? owned : cached), m_owned(owned) {}
  ~RequestPlan() { LookupPlan::destroy(m_owned); }
  RequestPlan(const RequestPlan&) = delete;
  RequestPlan& operator=(const RequestPlan&) = delete;
  [[nodiscard]] const LookupPlan* get() const { return m_plan; }

 private:
  const LookupPlan* m_plan;
  LookupPlan* m_owned;
};

class FontLayoutCache final : public LayoutCache {
 public:
  // The plan of the request on the font's table `window`; errors of its
  // build go to the status word.
  static RequestPlan plan(const Font* font, TableWindow* window, const LayoutRequest& request, int32_t* status);

  // The number that names the font in the shaped-group cache.
  static uint64_t serialOf(const Font* font) { return of(font)->m_serial; }
  // spaceSeparatesWords of the font, read once.
  static bool separatesWords(const Font* font);

  ~FontLayoutCache() override;

 private:
  // Plans kept per font: requests differ by script, language and the
  // settings of the text, so a few cover a book; the least recently used
  // goes first.
  static constexpr size_t kMaxPlans = 32;

  struct Entry {
    uint32_t tableTag;
    uint32_t scriptTag;
    uint32_t languageTag;
    int32_t addVertical;
    std::vector<uint32_t> tags;
    LookupPlan* plan;
    std::vector<const LookupStartGlyphs*> startGlyphs;
    uint64_t lastUse;  // m_uses when it was last found or kept

    bool answers(const LayoutRequest& request) const;
  };

  static FontLayoutCache* of(const Font* font);
  const LookupPlan* find(const LayoutRequest& request);
  const LookupPlan* keep(const Font* font, TableWindow* window, const LayoutRequest& request, LookupPlan* plan);
  const LookupStartGlyphs* startGlyphs(const Font* font, LayoutTable* table, uint32_t tableTag, uint32_t lookup);

  const uint64_t m_serial = ShapedGroupCache::newFontSerial();
  enum class Answer : uint8_t { kUnknown, kNo, kYes };
  Answer m_separatesWords = Answer::kUnknown;
  // In the order they were kept: a find moves none.
  std::vector<Entry> m_entries;
  uint64_t m_uses = 0;
  // Per table (GSUB, GPOS) and lookup offset; a null set: any glyph.
  std::unordered_map<uint64_t, std::unique_ptr<LookupStartGlyphs>> m_startGlyphs;
  // Of the font's GPOS table, for every plan of that table.
  PairSetOrder m_pairSetOrder;
  PairClassMemo m_pairClasses;
};

}  // namespace mtext::cts
