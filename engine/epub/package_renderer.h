#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/data_string.h"
#include "platform/renderer_base.h"

namespace package {

class PackageDocument;
class PackageLocation;

// The view of a package: it shows one chapter at a time through that
// chapter's own renderer (made on first need, kept until the view goes)
// and moves to the next or previous chapter when a sub-renderer reaches its
// end or beginning. The view's settings (viewport, matrices, font size,
// margins, paging mode, page numbers, renderer string and value) are
// replayed on every new sub-renderer. Combined answers: capabilities are
// the bitwise AND of the sub-renderers' masks (0 with none); an event kind
// is accepted when every sub-renderer accepts it (1 with none); the
// renderer flag is set when any sub-renderer's is. Highlights are kept as
// package locations and given to the chapter's renderer when both ends lie
// in one chapter. Owned by the caller of createRenderer; must be released
// before the document.
class PackageRenderer final : public dpdoc::RendererBase {
 public:
  PackageRenderer(PackageDocument* document, dpdoc::RendererClient* client);
  ~PackageRenderer() override;
  PackageRenderer(const PackageRenderer&) = delete;
  PackageRenderer& operator=(const PackageRenderer&) = delete;

  [[nodiscard]] int getCapabilities() override;
  void navigateToLocation(dpdoc::Location* location) override;
  [[nodiscard]] dpdoc::Location* getCurrentLocation() override;
  [[nodiscard]] bool acceptsEvent(int kind) override;
  [[nodiscard]] dpdoc::Location* getScreenBeginning() override;
  [[nodiscard]] dpdoc::Location* getScreenEnd() override;
  bool getScreenPageRange(int32_t* range) override;
  int getNaturalSize(dpdoc::Rectangle* size, int flags) override;
  int getMarkedArea(dpdoc::Rectangle* area, int flags) override;
  void setViewport(double width, double height, int flags) override;
  void setViewMatrix(const dpdoc::Matrix& matrix) override;
  void setNavigationMatrix(const dpdoc::Matrix& matrix) override;
  void getNavigationMatrix(dpdoc::Matrix* matrix) override;
  int paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) override;
  // Passed with the callback object to the current sub-renderer.
  void rendererNotification(dp::Interface* callback, int value) override;
  void handleEvent(dpdoc::Event* event) override;
  [[nodiscard]] dpdoc::Location* hitTest(double x, double y, int flags) override;
  [[nodiscard]] bool queryRendererFlag() override;
  [[nodiscard]] int getPagingMode() override { return m_pagingMode; }
  void setPagingMode(int mode) override;
  bool setSecondaryMatrix(const dpdoc::Matrix& matrix) override;
  bool nextScreen() override;
  bool previousScreen() override;
  [[nodiscard]] bool isAtBeginning() override;
  [[nodiscard]] bool isAtEnd() override;
  [[nodiscard]] double getFontSize() override { return m_fontSize; }
  void setFontSize(double size) override;
  int addHighlight(int type, dpdoc::Location* start, dpdoc::Location* end) override;
  void setHighlightColor(int type, int index, int color) override;
  [[nodiscard]] int getHighlightColor(int type, int index) override;
  void navigateToHighlight(int type, int index) override;
  [[nodiscard]] int getHighlightCount(int type) override;
  bool getHighlight(int type, int index, dpdoc::Location** start, dpdoc::Location** end) override;
  void removeHighlight(int type, int index) override;
  void removeAllHighlights(int type) override;
  [[nodiscard]] int getLinkCount() override;
  bool getLinkInfo(int index, dpdoc::LinkInfo* info) override;
  [[nodiscard]] int getExternalLinkCount() override;
  bool getExternalLinkInfo(int index, dpdoc::LinkInfo* info) override;
  [[nodiscard]] dpdoc::RangeInfo* getRangeInfo(dpdoc::Location* start,
                                               dpdoc::Location* end) override;
  void setMargins(double top, double right, double bottom, double left) override;
  void setRendererString(const dp::String& text) override;
  void setPlayMode(int mode) override;
  [[nodiscard]] int getPlayMode() override { return m_playMode; }
  void showPageNumbers(bool show) override;
  void setRendererValue(int value) override;
  [[nodiscard]] bool queryRendererValue() override { return false; }

  // The document opened a chapter: it gets its renderer now when the view
  // has its size, so that it is laid out (and its pages counted) for this
  // view.
  void chapterOpened(int index);

 private:
  class SubClient;
  struct Highlight;
  // The sub-renderer of a chapter, made (with the settings replayed) on
  // first need; null when the chapter has no document or no renderer.
  dpdoc::Renderer* rendererOf(int index);
  // Gives a chapter's renderer the view's size; a fixed-layout page of a
  // size of its own is laid out at that size (paint scales it to the view).
  void giveViewport(int index, dpdoc::Renderer* renderer);
  // The view matrix of a chapter's renderer: the view's, after the fit of a
  // fixed-layout page into the view.
  void giveViewMatrix(int index, dpdoc::Renderer* renderer);
  [[nodiscard]] dpdoc::Renderer* current() const;
  // Shows chapter index at the chapter location (borrowed; null: its
  // beginning, or its end when atEnd).
  bool show(int index, dpdoc::Location* sub, bool atEnd);
  // Wraps a chapter location of the current chapter (reference taken over).
  dpdoc::Location* wrap(dpdoc::Location* sub);
  // A chapter's link record with its start and end wrapped; true.
  bool wrapEnds(dpdoc::LinkInfo* info);
  // The highlight's chapter index, or -1 when its ends lie in two chapters.
  [[nodiscard]] static int chapterOf(const Highlight& highlight);
  // Gives a highlight of a chapter to the chapter's renderer, in its
  // colour: its index there (subIndex), -1 when the chapter refuses it.
  // The indexes of the chapter's other highlights of its type follow it.
  void giveHighlight(Highlight& highlight, int chapter, dpdoc::Renderer* renderer);
  // Tells the document the settings that the chapters' page counts follow.
  void giveViewSettings();
  template <class Apply>
  void forEachRenderer(Apply apply);

  PackageDocument* m_document;
  std::unique_ptr<SubClient> m_subClient;
  std::map<int, dpdoc::Renderer*> m_renderers;  // chapter index -> sub-renderer
  int m_current = -1;
  std::vector<Highlight> m_highlights;
  // Settings replayed on new sub-renderers.
  bool m_hasViewport = false;
  double m_width = 0, m_height = 0;
  int m_viewportFlags = 0;
  dpdoc::Matrix m_viewMatrix;
  dpdoc::Matrix m_navigationMatrix;
  double m_fontSize = 12.0;
  bool m_hasMargins = false;
  double m_margins[4] = {0, 0, 0, 0};
  int m_pagingMode = 0;
  int m_playMode = 0;
  bool m_hasPageNumbers = false;
  bool m_showPageNumbers = false;
  bool m_hasRendererValue = false;
  int m_rendererValue = 0;
  dp::String m_rendererString;
};

}  // namespace package
