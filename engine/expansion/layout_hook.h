#pragma once

#include "dom/node.h"

namespace mdom {
class NodeList;
}
namespace xda {
class PathStep;
class Processor;
struct PositionContext;
}  // namespace xda

namespace layout {

// The layout object of one flow-root element: the layout engine's side of a
// layout transformer. The transformer hands it the element as its inner
// view (the element shown in the transformer's inner mode) and shows the
// root of its result in the element's place. Made by the transformer's
// createLayoutObject and owned by the element's layout state.
class LayoutHook {
 public:
  virtual ~LayoutHook() = default;

  // The processor of the document laid out (not owned).
  virtual void setEnvironment(xda::Processor* processor) = 0;
  // The root of the layout result held for view, without laying out; the
  // empty node when there is none.
  virtual void root(mdom::Node* out, const mdom::Node& view) = 0;
  // Lays view out where its result is missing or out of date (all of it
  // with force); 2 when complete.
  virtual int relayout(const mdom::Node& view, int force) = 0;
  // The node of hostView that node of the result stands for; reads and
  // writes the offsets of context (which may be null).
  virtual void sourcePosition(mdom::Node* out, const mdom::Node& hostView, const mdom::Node& node,
                              xda::PositionContext* context) = 0;
  // A step over the result for path (owned by the caller); null when the
  // path does not enter the result; xda::noPathStep() when it continues
  // unchanged.
  virtual xda::PathStep* translationList(mdom::NodeList& path, xda::PositionContext* context) = 0;
};

}  // namespace layout
