#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/rect.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/content_bounds.h"
#include "pdf/paint/image_rasters.h"
#include "pdf/paint/paint_errors.h"
#include "pdf/paint/program_cache.h"
#include "pdf/paint/type3_glyph_set.h"
#include "pdf/store/object_reads.h"

namespace quorrin::pdf::render {

// What painting keeps from one paint of a document to the next: its fonts,
// the parsed programs of appearance streams and glyph procedures, the
// masks of Type 3 glyphs, the rasters of images and the content bounds of
// each page. One
// per document, on its core thread; a paint without one makes its own for
// that paint.
class PaintCaches {
 public:
  // With a program cache of their own.
  explicit PaintCaches(AppContext& context)
      : m_fonts(context),
        m_ownPrograms(std::make_unique<ProgramCache>(context)),
        m_programs(*m_ownPrograms),
        m_type3GlyphSets(context) {}
  // With the document's program cache `programs` (shared with its page
  // text), which must outlive the caches.
  PaintCaches(AppContext& context, ProgramCache& programs)
      : m_fonts(context), m_programs(programs), m_type3GlyphSets(context) {}

  [[nodiscard]] text::FontCache& fonts() { return m_fonts; }
  [[nodiscard]] ProgramCache& programs() { return m_programs; }
  [[nodiscard]] Type3GlyphSets& type3GlyphSets() { return m_type3GlyphSets; }
  [[nodiscard]] ImageRasters& imageRasters() { return m_imageRasters; }
  // Pages whose content bounds are kept at most.
  static constexpr size_t kMaxPageBounds = 64;
  // The content bounds of a page (pageContentBounds), kBoundsNotComputed
  // until computed, and what computing them read: the page's program, its
  // forms, fonts and graphics states.
  struct PageBounds {
    FloatRect bounds = kBoundsNotComputed;
    store::ObjectReads reads;
    uint64_t lastUse = 0;
  };
  // The content-bounds entry of page `pageIndex`, made anew (not computed)
  // once an object its computation read was edited. An entry made past
  // kMaxPageBounds drops the least recently asked for, so the entries
  // (and the objects their reads hold) stay few; an entry stays valid
  // until the next call.
  [[nodiscard]] PageBounds& pageBounds(int32_t pageIndex) {
    const auto [found, made] = m_pageBounds.try_emplace(pageIndex);
    PageBounds& entry = found->second;
    if (!entry.reads.current()) entry = PageBounds{};
    entry.lastUse = ++m_boundsClock;
    if (made && m_pageBounds.size() > kMaxPageBounds) {
      m_pageBounds.erase(std::min_element(m_pageBounds.begin(), m_pageBounds.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
      }));
    }
    return entry;
  }
  // The errors of the paints of page `pageIndex`, kept with the caches so
  // that repaints do not report them again; `report` (which must outlive the
  // caches) receives them, as given by the first call for the page.
  PaintErrors& pageErrors(int32_t pageIndex, const std::function<void(const ErrorRecord&)>& report) {
    return m_pageErrors.try_emplace(pageIndex, report).first->second;
  }
  // Where the paint in progress reports the errors it goes past (null: they
  // are not reported); the caller keeps `errors` alive while it is set.
  void setErrors(PaintErrors* errors) { m_errors = errors; }
  void reportError(const ErrorRecord& error) {
    if (m_errors != nullptr) m_errors->add(error);
  }
  // The groups of the soft masks whose content is being painted, the
  // innermost last (buildSoftMask).
  [[nodiscard]] std::vector<const store::Container*>& softMaskGroups() { return m_softMaskGroups; }

 private:
  text::FontCache m_fonts;
  std::unique_ptr<ProgramCache> m_ownPrograms;
  ProgramCache& m_programs;
  std::unordered_map<int32_t, PageBounds> m_pageBounds;
  uint64_t m_boundsClock = 0;
  std::unordered_map<int32_t, PaintErrors> m_pageErrors;
  PaintErrors* m_errors = nullptr;
  std::vector<const store::Container*> m_softMaskGroups;
  ImageRasters m_imageRasters;
  // Last: its sets hold fonts and use the programs.
  Type3GlyphSets m_type3GlyphSets;
};

// Makes `errors` the caches' error list until the scope ends.
class PaintErrorsScope {
 public:
  PaintErrorsScope(PaintCaches& caches, PaintErrors& errors) : m_caches(caches) { caches.setErrors(&errors); }
  ~PaintErrorsScope() { m_caches.setErrors(nullptr); }
  PaintErrorsScope(const PaintErrorsScope&) = delete;
  PaintErrorsScope& operator=(const PaintErrorsScope&) = delete;

 private:
  PaintCaches& m_caches;
};

}  // namespace quorrin::pdf::render
