#include "reflow/laid_out_chapter.h"

#include "arearender/renderer.h"
#include "definitions/element_definition_table.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "expansion/splicer_dom.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/url.h"
#include "layout/area_tree_record.h"
#include "layout/formatting_root_hook.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "stylesheets/style_sheet_service.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_table.h"

namespace pxf {

namespace {

// The mode in which a formatting root shows its element to the layout.
constexpr int32_t kLayoutMode = 8;

std::string text(const uft::Value& value) {
  if (value.isNull()) return std::string();
  const uft::Value form = value.isString() ? value : value.toString();
  return std::string(uft::String::data(form), uft::String::length(form));
}

// element (a node of the splicing layer) as the layout sees it.
mdom::Node inLayoutMode(const mdom::Node& element, xda::SplicerDOM* layer) {
  auto* splice = static_cast<xda::SplicerTraversal*>(element.traversal());
  mdom::Node inner(element.handle(), splice->target());
  static const uft::Value key = uft::Token::create();
  xda::SplicerTraversal::enterSplice(
      inner, layer, xda::SpliceSite{mdom::Node(), element, element, inner, 0, kLayoutMode, key, uft::Value()});
  return inner;
}

// The first element child of the document element that the expansion
// makes a formatting root (the body of a chapter), or the empty node.
mdom::Node formattingRoot(xda::SplicerDOM* layer) {
  mdom::Node element;
  layer->getRootNode(&element);
  element.traversal()->moveToChild(element, 0, true);
  if (element.isNull()) return element;
  element.traversal()->moveToChild(element, 0, true);
  const auto rootKind = static_cast<int>(xda::nameIdOf(xda::kAtfRoot));
  for (; !element.isNull(); element.traversal()->moveToSibling(element, 1, true)) {
    const mdom::Node view = inLayoutMode(element, layer);
    if (view.traversal()->nodeType(view) == rootKind) return view;
  }
  return element;
}

// The renderer's view of a laid-out tree: errors are collected as text.
class PageSource final : public mrend::TreeSource, public mrend::TreeErrorHandler {
 public:
  PageSource(const mdom::Node& root, std::string* errors) : m_root(root), m_errors(errors) {}
  mdom::Node rootNode(uintptr_t) override { return m_root; }
  TreeErrorHandler* errorHandler() override { return this; }
  uft::Value contextString() override { return uft::String::fromCString("chapter"); }
  void reportDataError(const uft::Value& message) override { reportError(message); }
  void reportError(const uft::Value& message) override { m_errors->append(text(message)).push_back('\n'); }

 private:
  mdom::Node m_root;
  std::string* m_errors;
};

// The pages of a page set, counted as the renderer walks them: groups and
// containers are entered, pages are not.
int32_t pagesBelow(const mdom::Node& node) {
  static const int groupKind = static_cast<int>(xda::nameIdOf(xda::kRvtGroup));
  static const int containerKind = static_cast<int>(xda::nameIdOf(xda::kXdaContainer));
  static const int pageSetKind = static_cast<int>(xda::nameIdOf(xda::kRvtPageset));
  static const int pageKind = static_cast<int>(xda::nameIdOf(xda::kRvtPage));
  int32_t count = 0;
  mdom::Node child = node;
  for (child.traversal()->moveToChild(child, 0, true); !child.isNull();
       child.traversal()->moveToSibling(child, 1, true)) {
    const int kind = child.traversal()->nodeType(child);
    if (kind == pageKind) {
      ++count;
    } else if (kind == groupKind || kind == containerKind || kind == pageSetKind) {
      count += pagesBelow(child);
    }
  }
  return count;
}

}  // namespace

LaidOutChapter::LaidOutChapter(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}

LaidOutChapter::~LaidOutChapter() {
  // The area tree and its record (a property of the source element) point
  // into the processor's layers, which point into the source DOM: released
  // in that order.
  m_pages = mdom::Node();
  if (!m_root.isNull()) m_root.traversal()->setNodeProperty(m_root, layout::AreaTreeRecord::key(), uft::Value());
  m_root = mdom::Node();
  m_hook.reset();
  m_processor.reset();
  m_dom.reset();
}

bool LaidOutChapter::load(const char* bytes, size_t length, const uft::Value& url) {
  xda::installElementDefinitions();
  xda::initElementDefinitions();
  xda::installStyleSheetService();
  m_dom.reset(mdom::KorvelDOM::create(0, 0));
  m_processor = std::make_unique<xda::Processor>();
  m_processor->setOwner(this);
  m_processor->attachSourceDOM(m_dom.get());
  // Pages of the page size, in pixels.
  m_processor->setViewportEnvironment(0, css::Length::make(float(m_width), "px"), css::Length::make(float(m_height), "px"));
  m_dom->begin(url.isNull() ? nullptr : &url);
  mdom::ParseError parseError;
  if (!m_dom->write(nullptr, bytes, static_cast<int>(length), &parseError, nullptr) ||
      !m_dom->write(nullptr, nullptr, 0, &parseError, nullptr)) {
    m_error = "E_PKG_XML_PARSE_ERROR " + text(url.isNull() ? url : uft::URL::toString(url)) + " " +
              text(parseError.message());
    return false;
  }
  m_root = formattingRoot(m_processor->splicerDOM());
  m_hook = std::make_unique<layout::FormattingRootHook>();
  m_hook->setEnvironment(m_processor.get());
  if (m_root.isNull() || m_hook->relayout(m_root, 0) != 2) {
    m_error = "F_PKG_NO_ROOT " + text(url.isNull() ? url : uft::URL::toString(url));
    return false;
  }
  m_hook->root(&m_pages, m_root);
  if (m_pages.isNull()) {
    m_error = "F_PKG_NO_ROOT " + text(url.isNull() ? url : uft::URL::toString(url));
    return false;
  }
  return true;
}

int32_t LaidOutChapter::pageCount() const { return m_pages.isNull() ? 0 : pagesBelow(m_pages); }

void LaidOutChapter::paint(int32_t page, const double matrix[6], int32_t pixelLayout, int32_t x0, int32_t y0,
                           int32_t x1, int32_t y1, uint8_t* pixels, int32_t stride) {
  if (m_pages.isNull()) return;
  PageSource source(m_pages, &m_paintErrors);
  mrend::Renderer renderer;
  renderer.setTreeSource(&source);
  renderer.setBackgroundColor(css::RGBColor::make(1, 1, 1, uft::Value()));
  renderer.setMatrix(quorrin::imaging::Matrix{float(matrix[0]), float(matrix[1]), float(matrix[2]), float(matrix[3]),
                                              float(matrix[4]), float(matrix[5])});
  renderer.setPagePosition(1, 0, page);
  renderer.renderTo(pixelLayout, x0, y0, x1, y1, pixels, stride, nullptr);
}

}  // namespace pxf
