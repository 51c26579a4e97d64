#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dom/node.h"
#include "foundation/value.h"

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
  // document shows no formatting root. A layout made anew with countOnly
  // set is count-only (layout::LayoutContext::countOnly): its pages are
  // counted and hold their areas, but their texts have no glyphs; one that
  // goes on keeps its mode.
  bool layOut(xda::Processor* processor, bool afresh = true, bool countOnly = false);
  // Drops the area tree and the layouts kept aside; a later layOut starts
  // again.
  void release();
  // The view settings a layout is made for: viewport width and height, font
  // size, margins (top, right, bottom, left).
  using ViewSettings = std::array<double, 7>;
  // The most layouts kept aside beside the one shown (the oldest goes
  // first).
  static constexpr size_t kKeptLayouts = 1;
  // Keeps the layout shown, when it is laid out to its end, aside as the
  // layout of `view` (one kept for `view` before goes), for showKept; the
  // pages are then empty, as after release. Layouts that are not complete
  // are let go: their suspended state reads the tree as it is now.
  void keepAside(const ViewSettings& view);
  // Shows the layout kept aside for `view`, the one shown until then kept
  // aside for `shown` in its place; false, nothing changed, when none is
  // kept for `view`.
  // Only a layout of the page set the processor's owner shows is shown.
  bool showKept(xda::Processor* processor, const ViewSettings& view, const ViewSettings& shown);
  // Lets go of the layouts kept aside (the tree or what it shows changed).
  void dropKept();
  // Counts the runs of the layout engine (afresh or going on): a layout
  // shown again from those kept aside takes none.
  [[nodiscard]] uint32_t layoutRuns() const { return m_layoutRuns; }
  [[nodiscard]] bool isLaidOut() const { return !m_pages.isNull(); }
  // Whether the layout shown is count-only (see layOut): it serves page
  // counts, never painting, hit tests or positions.
  [[nodiscard]] bool isCountOnly() const { return m_countOnly && isLaidOut(); }
  // Whether a page shows a position: some text of it shows characters, or
  // it shows a shape or an embedded object (pageBoundary finds one). A
  // count-only layout answers kUnknown for a page whose texts it cannot
  // tell.
  enum class Shows { kNo, kYes, kUnknown };
  [[nodiscard]] Shows showsPosition(int32_t page) const;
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
  // element and the cluster position where its text begins (ends: the
  // cluster count in a left-to-right text); a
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

  // A complete layout kept aside for a view: its hook, its formatting root
  // and the layout record taken off that root.
  struct KeptLayout {
    ViewSettings view{};
    std::unique_ptr<layout::FormattingRootHook> hook;
    mdom::Node root;
    uft::Value record;
    int32_t pageSetNumber = 0;
  };
  // Drops the area tree shown; the layouts kept aside stay.
  void releaseShown();
  // Whether the layout shown can be kept aside: a formatting root laid out,
  // the page set shown to its end, no page set suspended.
  [[nodiscard]] bool canKeepShown() const;
  // Takes the layout shown off the formatting root; the pages are empty.
  [[nodiscard]] KeptLayout takeShown(const ViewSettings& view);
  // Lets a layout kept aside go, with its area tree.
  static void releaseKept(KeptLayout& kept);

  std::unique_ptr<layout::FormattingRootHook> m_hook;
  mdom::Node m_root;     // the formatting root, in the layout's view
  mdom::Node m_pages;    // the root of its area tree
  mdom::Node m_pageSet;  // the shown page set in it (an SVG document: its root)
  int32_t m_pageSetNumber = 0;  // the number of that page set
  int32_t m_pageCount = 0;
  bool m_countOnly = false;  // the layout shown was made count-only
  bool m_complete = false;
  uint32_t m_layoutSerial = 0;
  uint32_t m_layoutRuns = 0;
  // The layouts kept aside, the latest first.
  std::vector<KeptLayout> m_kept;
};

}  // namespace pxf
