#pragma once

// The layouts the layout fuzz targets run their documents through: a chapter
// paged by the paginator, and an element of a document laid out by a flow
// processor with the library's own faces.

#include <cstdint>
#include <memory>
#include <string>

#include "../../tests/layout/layout_stand_ins.h"
#include "layout/layout_context.h"
#include "layout/paginator.h"
#include "layout/text_engine_adapter.h"
#include "textlayout/text_context.h"

namespace layout_fuzz {

// The chapter as the flow of a page sequence on one master, 300 px wide and
// height px high, whose body region has the attributes given (each with a
// leading space); the paginator has started when started() says so.
struct PagedChapter {
  PagedChapter(int height, const std::string& regionAttributes, const std::string& chapter)
      : document(layout::test::parseLayoutDocument(
            "<atf:root xmlns:atf='http://ns.trelvik.com/2004/atf'><atf:layout><atf:layout-master "
            "master-name='page' host-width='300px' host-height='" +
            std::to_string(height) + "px'><atf:region-general region-name='body'" + regionAttributes +
            "/></atf:layout-master></atf:layout><atf:page-sequence master-reference='page'><atf:flow "
            "flow-name='body'>" +
            chapter + "</atf:flow></atf:page-sequence></atf:root>")),
        context(&environment, layout::documentTextEngines(), false, -1, nullptr) {
    mdom::Node root = document.root;
    if (root.isNull()) return;
    root.traversal()->moveToChild(root, 0, true);
    if (root.isNull()) return;
    context.pushElement(root, 0);
    paginator = std::make_unique<layout::Paginator>(&context);
    paginator->start();
  }
  [[nodiscard]] bool started() const { return paginator != nullptr && paginator->selector() != nullptr; }

  layout::test::ParsedDocument document;
  layout::test::TestEnvironment environment;
  layout::LayoutContext context;
  std::unique_ptr<layout::Paginator> paginator;  // null when the document did not parse
};

// The document's root element pushed on a context whose environment has the
// library's own faces, and the root's first child (not yet pushed); ready()
// is false when the text did not parse or the root holds no element.
struct ElementLayout {
  ElementLayout(const std::string& xml, bool singleFlow, int32_t pageSet)
      : document(layout::test::parseLayoutDocument(xml)) {
    static const uft::Value fonts = mtext::makeTextContext(uft::Value(), 1, uft::Value());
    environment.fonts = fonts;
    context = std::make_unique<layout::LayoutContext>(&environment, layout::documentTextEngines(), singleFlow, pageSet,
                                                      nullptr);
    root = document.root;
    if (root.isNull()) return;
    root.traversal()->moveToChild(root, 0, true);
    if (root.isNull()) return;
    element = root;
    element.traversal()->moveToChild(element, 0, true);
    if (ready()) context->pushElement(root, 0);
  }
  [[nodiscard]] bool ready() const { return !root.isNull() && !element.isNull(); }

  layout::test::ParsedDocument document;
  mdom::Node root;
  mdom::Node element;
  layout::test::TestEnvironment environment;
  std::unique_ptr<layout::LayoutContext> context;  // made once the environment has its faces
};

}  // namespace layout_fuzz
