#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "arearender/render_request.h"
#include "expansion/document_processor.h"
#include "foundation/value.h"
#include "reflow/chapter_pages.h"

namespace mdom {
class KorvelDOM;
}
namespace quorrin {
class AppContext;
}

namespace pxf {

// One XHTML chapter read from its bytes: parsed into the DOM with the
// built-in definitions, expanded by the processor (with its style sheets),
// its body laid out into pages of the page size by the layout engine, and
// any page painted into client pixels by the area-tree renderer. It is the
// processor's owner: a single page set, no external documents, no
// resources yet. Used by one thread at a time.
class LaidOutChapter final : public xda::ProcessorOwner {
 public:
  // The chapter lays out and paints in context, which must outlive it.
  LaidOutChapter(uint32_t width, uint32_t height, quorrin::AppContext& context);
  ~LaidOutChapter() override;
  LaidOutChapter(const LaidOutChapter&) = delete;
  LaidOutChapter& operator=(const LaidOutChapter&) = delete;

  // Parses and lays out the chapter (url, may be null, is its own); false
  // with error() set when it is not well-formed or shows no body.
  bool load(const char* bytes, size_t length, const uft::Value& url);
  // "E_PKG_XML_PARSE_ERROR <url> <cause> <line> <column>" or
  // "F_PKG_NO_ROOT <url>" after a failed load.
  [[nodiscard]] const std::string& error() const { return m_error; }
  // Pages laid out; 0 before a successful load.
  [[nodiscard]] int32_t pageCount() const;
  // Paints page `page` (from 0) as `render` asks (its view rectangle of
  // client pixels, x1 and y1 exclusive), on a white backdrop, the page's
  // origin at the view's; `matrix` maps page pixels to view pixels. Errors
  // of the renderer go to paintErrors().
  void paint(int32_t page, const double matrix[6], const mrend::RenderRequest& render);
  [[nodiscard]] const std::string& paintErrors() const { return m_paintErrors; }

  // --- xda::ProcessorOwner ---
  void documentChanged() override {}
  [[nodiscard]] uft::Value loadExternalDocument(const uft::Value&, const uft::Value&) override { return uft::Value(); }
  void pageSize(unsigned* width, unsigned* height) override {
    *width = m_width;
    *height = m_height;
  }
  // Layout is never cut short: every page is laid out at load.
  int canContinueProcessing(int, int) override { return 1; }
  int pageSetCount() override { return 1; }
  int currentPageSet() override { return 0; }
  // Every page of the chapter is laid out at once.
  int pageCountOfSet(int) override { return kPagesLaidOut; }

 private:
  static constexpr int kPagesLaidOut = 32767;

  uint32_t m_width;
  uint32_t m_height;
  // The execution context its pages are painted in.
  quorrin::AppContext& m_context;
  std::unique_ptr<mdom::KorvelDOM> m_dom;
  std::unique_ptr<xda::Processor> m_processor;
  ChapterPages m_pages;
  std::string m_error;
  std::string m_paintErrors;
};

}  // namespace pxf
