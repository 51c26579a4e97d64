/*
 * Selects the parts of an area tree that painting would enter, and hands the remaining elements to
 * a subclass. `node` dispatches on the kind: structural nodes go to `container`, page sets to
 * `pageSet`, the rest to the virtual `element`. While children are visited, an Entered on the
 * stack holds their parent's scope and paint state in the shared RenderPass, so nesting in the
 * tree is nesting of C++ frames.
 */
#include "arearender/shown_page_walk.h"

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/paint_state.h"
#include "arearender/style_scope.h"
#include "dom/traversal.h"

namespace mrend {

namespace {

constexpr int32_t kMaxNesting = 256;

// The scope and state of an element entered by the walk, counted against
// the nesting limit.
class Entered {
 public:
  // m_state reads the effects of m_scope, so m_scope must stay declared before it. The depth is
  // raised last: if a member's constructor throws, the destructor does not run and the count is
  // still right.
  Entered(RenderPass& pass, const mdom::Node& node)
      : m_pass(pass),
        m_scope(pass, node),
        m_state(pass, node, m_scope.effects().clipPathElement, m_scope.effects().clipPathValue,
                m_scope.effects().maskElement, m_scope.effects().opacity) {
    ++m_pass.depth;
  }
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;
  ~Entered() { --m_pass.depth; }

 private:
  RenderPass& m_pass;
  StyleScope m_scope;
  PaintState m_state;
};

quorrin::imaging::PlaneSetRequest rgbPixelLayout() {
  quorrin::imaging::PlaneSetRequest layout;
  layout.count = 3;
  layout.bytesPerPixel = 3;
  layout.rect = quorrin::IntRect{0, 0, 1, 1};
  return layout;
}

}  // namespace

// m_initial and m_canvas take the address of m_view, which views m_pixel, so the member order
// matters and the object must stay where it was built.
PixelCanvas::PixelCanvas(quorrin::AppContext& context)
    : m_view{m_pixel, quorrin::IntRect{0, 0, 1, 1}, quorrin::imaging::PixelLayout{3, 0, 1, 3, 3, 1}},
      m_space(quorrin::imaging::getDeviceColorSpace(context, quorrin::imaging::kFamilyRgb)),
      m_initial(context, {nullptr, nullptr, &m_view}),
      m_canvas(context, quorrin::imaging::RasterBounds{0, 0, 1, 1, 0, 1}, {nullptr, nullptr, &m_view}, *m_space,
               rgbPixelLayout(), m_initial, false) {}

void ShownPageWalk::node(const mdom::Node& node) {
  const int32_t kind = kindOf(node);
  switch (kind) {
    case kDocumentKind:
    case kGroupKind:
    case kContainerKind:
    case kPageKind:
      container(node);
      break;
    case kPageSetKind:
      pageSet(node);
      break;
    default:
      element(node, kind);
      break;
  }
}

void ShownPageWalk::container(const mdom::Node& node) {
  if (m_pass.depth >= kMaxNesting) return;
  Entered entered(m_pass, node);
  mdom::Node child = node;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) this->node(child);
}

void ShownPageWalk::pageSet(const mdom::Node& set) {
  const Renderer& r = *m_pass.renderer;
  if (r.paginated() == 0) return container(set);
  if (static_cast<int32_t>(numberValue(attributeOf(set, kPageSetNumberAttribute), 0)) != r.pageSetNumber()) return;
  // The count runs over the whole page set, nested groups included. With page index 2, a group of
  // two pages raises it to 2, the next page matches, and 3 ends the loops.
  int32_t counter = 0;
  pageChildren(set, counter);
}

// The shown page of a page set, through its groups and containers.
void ShownPageWalk::pageChildren(const mdom::Node& node, int32_t& counter) {
  if (m_pass.depth >= kMaxNesting) return;
  Entered entered(m_pass, node);
  const int32_t shown = m_pass.renderer->pageIndex();
  mdom::Node child = node;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull() && counter <= shown; child.traversal()->moveToSibling(child, 1, true)) {
    const int32_t kind = kindOf(child);
    if (kind == kGroupKind || kind == kContainerKind) {
      pageChildren(child, counter);
    } else if (kind == kPageKind && counter++ == shown) {
      container(child);
    }
  }
}

}  // namespace mrend
