#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "dom/node.h"

namespace layout {
class FormattingRootHook;
}

namespace mrend {
class Renderer;
}

namespace xda {
class EmbeddedObject;
class Processor;
}

namespace pxf {

struct PaintRequest;

// The pages of one expanded document: its first formatting root (the body
// of a chapter) laid out by the layout engine into
// pages of the page size its processor's owner answers, and the area tree
// handed to an area-tree renderer to paint; an SVG document's expanded
// tree is its area tree. Borrows the processor, which
// must outlive the pages or see release() first.
class ChapterPages {
 public:
  ChapterPages();
  ~ChapterPages();
  ChapterPages(const ChapterPages&) = delete;
  ChapterPages& operator=(const ChapterPages&) = delete;

  // Lays out the page set the processor's owner shows, as far as the
  // owner's page count of that set asks: anew (what an earlier layout made
  // is dropped first), or, with `afresh` clear, on from where its layout
  // stopped (the page sets near it keep their pages). False when the
  // document shows no formatting root.
  bool layOut(xda::Processor* processor, bool afresh = true);
  // Drops the area tree; a later layOut starts again.
  void release();
  [[nodiscard]] bool isLaidOut() const { return !m_pages.isNull(); }
  // Pages of the shown page set laid out so far; 0 before a successful
  // layout.
  [[nodiscard]] int32_t pageCount() const { return m_pageCount; }
  // Whether the shown page set is laid out to its end (an SVG document's
  // pages always are).
  [[nodiscard]] bool isComplete() const { return m_complete; }
  // Counts the layouts and releases: what was read of the pages (their
  // boundaries, say) holds while it stays the same.
  [[nodiscard]] uint32_t layoutSerial() const { return m_layoutSerial; }
  // The page element of index `page` (from 0, in the order pages are
  // counted and painted), or the null node.
  [[nodiscard]] mdom::Node page(int32_t page) const;
  // The first (last) text of a page that shows characters, as its text
  // element and the cluster at its start (the cluster count: its end); a
  // page without such text gives its first (last) shape or embedded
  // object, cluster -1. False when the page shows neither.
  bool pageBoundary(int32_t page, bool last, mdom::Node* areaNode, int32_t* cluster) const;
  // The first text element of a page, in document order, that shows
  // characters and for which `wanted` (given it and its cluster count)
  // holds; the null node when none does.
  [[nodiscard]] mdom::Node findText(int32_t page,
                                    const std::function<bool(const mdom::Node& text, int32_t clusters)>& wanted) const;
  // Paints page `page` (from 0) through `renderer` into the request's view
  // rectangle, the page's origin at the view's through the request's
  // matrix (which the renderer keeps, with the backdrop), the request's
  // labels and highlights over it. The renderer's errors go to `errors` as
  // lines.
  void paint(mrend::Renderer& renderer, int32_t page, const PaintRequest& request, std::string* errors) const;
  // Runs `pass` while `renderer` shows page `page` (from 0) of the area
  // tree: hit tests and range geometry. Nothing runs before a layout.
  void withPage(mrend::Renderer& renderer, int32_t page, std::string* errors, const std::function<void()>& pass) const;
  // How many times page `page` shows each embedded object (its embed
  // elements, by their object).
  [[nodiscard]] std::map<const xda::EmbeddedObject*, int32_t> shownObjects(int32_t page) const;
  // The node of the expansion's layer that an area-tree element of the
  // layout stands for (a text element: its source text); other nodes (an
  // SVG document's own pages) as they are.
  [[nodiscard]] mdom::Node layerNodeOf(const mdom::Node& areaNode) const;

 private:
  // Finds the shown page set in the area tree, its pages and whether it
  // is finished.
  void findPageSet();

  std::unique_ptr<layout::FormattingRootHook> m_hook;
  mdom::Node m_root;     // the formatting root, in the layout's view
  mdom::Node m_pages;    // the root of its area tree
  mdom::Node m_pageSet;  // the shown page set in it (an SVG document: its root)
  int32_t m_pageSetNumber = 0;  // the number of that page set
  int32_t m_pageCount = 0;
  bool m_complete = false;
  uint32_t m_layoutSerial = 0;
};

}  // namespace pxf
