#pragma once

#include <cstdint>
#include <memory>

#include "arearender/render_request.h"
#include "base/matrix.h"
#include "dom/node.h"
#include "foundation/value.h"

namespace quorrin {
class AppContext;
struct ErrorRecord;
}

namespace mrend {

class LocationMaker;
class RenderPass;
class ScreenWalker;
struct HitResult;
struct PageName;
struct PaintHighlight;
struct TextRange;

// What the renderer's owner is told and asked.
class RendererHost {
 public:
  virtual ~RendererHost() = default;
  // The view rectangle must be repainted. A rectangle whose minimum exceeds
  // its maximum is empty; one reaching the int32 extremes is the whole view.
  virtual void invalidate(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
  [[nodiscard]] virtual uft::Value getBaseURL() = 0;
  // Asked before each group is painted: false skips it.
  [[nodiscard]] virtual bool canContinue() = 0;
};

// Where the errors of a tree's passes go.
class TreeErrorHandler {
 public:
  virtual ~TreeErrorHandler() = default;
  // Identifies the document in messages.
  [[nodiscard]] virtual uft::Value contextString() = 0;
  virtual void reportDataError(const uft::Value& message) = 0;
  virtual void reportError(const uft::Value& message) = 0;
};

// The tree a renderer paints: its root node and its error handler.
class TreeSource {
 public:
  virtual ~TreeSource() = default;
  // The root (document node) of the tree; `word` comes from the pass's caller.
  [[nodiscard]] virtual mdom::Node rootNode(uintptr_t word) = 0;
  [[nodiscard]] virtual TreeErrorHandler* errorHandler() = 0;
};

// Paints and measures an area tree: the document node's groups, pages of
// page sets, shapes and text runs, with their transforms, clips, masks and
// group opacity, into client pixel memory. It owns none of the objects it
// points to. Used by one thread at a time; nothing it does throws.
class Renderer {
 public:
  // Paints and measures in `context`, the execution context of the document
  // that owns the renderer (not owned; it outlives the renderer).
  explicit Renderer(quorrin::AppContext& context) : m_context(context) {}
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer() = default;

  void setHost(RendererHost* host) { m_host = host; }
  [[nodiscard]] RendererHost* getHost() const { return m_host; }
  void setTreeSource(TreeSource* source);
  // Any colour value (a css::RGBColor) turns the white backdrop on, null
  // turns it off; the colour itself is not used.
  void setBackgroundColor(const uft::Value& colour) { m_hasBackground = !colour.isNull(); }
  void setMatrix(const quorrin::imaging::Matrix& matrix) { m_matrix = matrix; }
  // Asks the host to repaint the strips right of and below the old size.
  // Without a host nothing is asked.
  void setViewport(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  // The page shown; any change asks the host for a whole repaint.
  void setPagePosition(int32_t paginated, int32_t pageSetNumber, int32_t pageIndex);

  // Paints the request's view rectangle into its pixels. With a background
  // the rectangle starts white; without, painting composes over the pixels
  // there. An empty rectangle or no pixels paints nothing. Errors are
  // reported to the tree's error handler with the operation "renderTo".
  void renderTo(const RenderRequest& request);

  // Recomputes the device bounds of the elements that changed since the
  // last call (all of them after a new tree source) and asks the host to
  // repaint their old and new boxes. Errors go to "layout".
  void layout(uintptr_t word);

  // Reports the text runs of the shown page (flags bit 2; value 4) to the
  // walker, each with its box and transform, without painting. Errors go
  // to "walkScreen".
  void walkScreen(ScreenWalker* walker, int32_t flags, LocationMaker* maker);

  // What lies at view point (x, y): the topmost shape or text element of
  // the shown page and, for text, the cluster under the point. With flags
  // bit 2 (value 4) a point that hits no text snaps to the nearest text
  // element: its first cluster when the text lies right of the point, its
  // last when left of it, else the cluster level with the point. `out` is
  // always written; after an error it holds no node and zeros. Errors go to
  // "hitTest".
  void hitTest(HitResult& out, int32_t x, int32_t y, int32_t reserved, int32_t flags);

  // Hands the range's receiver one box per run of text of the range on the
  // shown page, in the page's user space (the view matrix not applied).
  // Raises the heap's errors.
  void getRangeBoxes(const TextRange& range);
  // Whether view point (x, y) lies on the boxes of the highlight's range on
  // the shown page.
  [[nodiscard]] bool isPointInRange(float x, float y, const PaintHighlight& highlight) const;
  // The page coordinate (y when vertical, else x) of the origin of the
  // first text element at or after `node`; -1 when there is none or it lies
  // on no page.
  [[nodiscard]] float getNodeOrigin(const mdom::Node& node, bool vertical) const;
  [[nodiscard]] float getNodeOriginY(const mdom::Node& node) const { return getNodeOrigin(node, true); }

  [[nodiscard]] quorrin::AppContext& context() const { return m_context; }
  [[nodiscard]] const quorrin::imaging::Matrix& matrix() const { return m_matrix; }
  [[nodiscard]] bool hasBackground() const { return m_hasBackground; }
  [[nodiscard]] int32_t paginated() const { return m_paginated; }
  [[nodiscard]] int32_t pageIndex() const { return m_pageIndex; }
  [[nodiscard]] int32_t pageSetNumber() const { return m_pageSetNumber; }
  [[nodiscard]] bool treeChanged() const { return m_treeChanged; }
  [[nodiscard]] const int32_t* viewport() const { return m_viewport; }
  [[nodiscard]] TreeSource* treeSource() const { return m_treeSource; }
  [[nodiscard]] RenderPass* currentPass() const { return m_currentPass; }

  // Reports an error of a pass: "E_ZRR_ZR_EXCEPTION " + context + " " +
  // operation + " " + domain + " " + code, data errors of the runtime (codes
  // 1, 2, 5, 6) as data errors; an error with the runtime's flag (an aborted
  // thread) is not reported. A record without domain reads as "%2F 0".
  void reportError(const char* operation, const quorrin::ErrorRecord& error) const;

 private:
  friend class RenderPass;

  quorrin::AppContext& m_context;
  RenderPass* m_currentPass = nullptr;
  int32_t m_viewport[4] = {0, 0, 0, 0};
  bool m_hasBackground = false;
  quorrin::imaging::Matrix m_matrix;
  RendererHost* m_host = nullptr;
  TreeSource* m_treeSource = nullptr;
  bool m_treeChanged = true;
  int32_t m_paginated = 1;
  int32_t m_pageIndex = 0;
  int32_t m_pageSetNumber = 0;
};

}  // namespace mrend
