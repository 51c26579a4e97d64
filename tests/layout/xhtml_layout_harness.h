#pragma once

// An XHTML document expanded through the built-in definitions and the flow
// of its body laid out into pages, text in the square face of the corpus.

#include <memory>
#include <string>
#include <vector>

#include "../definitions/definitions_test_util.h"
#include "../dom/korvel_test_util.h"
#include "block_layout_harness.h"
#include "foundation/dict.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "textlayout/font_set.h"

namespace layout {
namespace test {

// Pushes the element children on the way to the first element of kind,
// depth first; false when there is none.
inline bool pushDownTo(LayoutContext& context, uint32_t kind) {
  if (static_cast<uint32_t>(context.elements().top().nodeType) == kind) return true;
  mdom::Node child = context.elements().top().node;
  child.traversal()->moveToChild(child, 0, false);
  for (int32_t ordinal = 0; !child.isNull(); ++ordinal) {
    if (mdom::nodeKind(child.traversal()->nodeType(child)) == mdom::kElementNode) {
      context.pushElement(child, ordinal);
      if (pushDownTo(context, kind)) return true;
      context.popElement();
    }
    child.traversal()->moveToSibling(child, 1, false);
  }
  return false;
}

#ifdef BOOKENGINE_CORPUS_DIR

// The body of xhtml (the second child of its root) shown as a layout root and its flow laid out in pages
// of width by height. With squareRoot the root's text is the square face at 16px, which the elements
// inherit unless they name a face of their own.
struct XhtmlFlow {
  XhtmlFlow(const std::string& xhtml, float width, float height, bool squareRoot = false) : book(xhtml, width, height, nullptr, laidOutServices()) {
    const mdom::Node body = mdom::elementAt(book.splicedRoot(), {0, 1});
    if (body.isNull()) return;
    const mdom::Node root = book.inMode(body, 8);
    environment.fonts = ahemTextContext(BOOKENGINE_CORPUS_DIR);
    context = std::make_unique<LayoutContext>(&environment, documentTextEngines(), false, -1, &reporter);
    context->pushElement(root, 0);
    if (squareRoot) {
      const uft::Value family = uft::String::atomFromCString("Ahem");
      uft::Value description = uft::Dict::create(2);
      *slotIn(description, uft::predefinedAtom(uft::atoms::k_font_family)) = family;
      *slotIn(description, uft::predefinedAtom(uft::atoms::k_font_size)) = uft::Value::fromFloat(16);
      context->elements().setInherited(config(kFontFamilyOrdinal), family);
      context->elements().setInherited(uft::predefinedAtom(uft::atoms::k_font),
                                       mtext::createCSSFont(description, environment.fonts));
    }
    found = pushDownTo(*context, xda::nameIdOf(xda::kAtfFlow));
    if (!found) return;
    level = context->elements().depth();
    sourceRoot = context->elements().frame(level - 1).node;
    pages = valueOf(context->areas().openArea(xda::nameIdOf(xda::kRvtPageset), level - 1, 0, -1, kContainerArea));
    flow = std::make_unique<FlowProcessor>(*context);
    flow->writingMode = uft::atoms::k_horizontal_tb;
    flow->inlineSize = width;
    flow->maxBlockPosition = height;
    flow->pageNumber = 1;
    context->elements().setBases(context->elements().depth(), width, height);
    flow->startBlock();
    pageCount = runInRegions(*context, *flow, width, level, 1000);
  }
  // What page i shows, in page coordinates.
  [[nodiscard]] AreaWalk page(int32_t i) const {
    AreaWalk walk;
    walk.sourceRoot = sourceRoot;
    AreaTreeNode* region = childAt(nodeOf(pages), i);
    if (region == nullptr) {
      ADD_FAILURE() << "no page " << i << ": the layout made " << pageCount;
      return walk;
    }
    walk.walk(region, 0, 0, false);
    return walk;
  }

  xda::test::Book book;
  TestEnvironment environment;
  RecordingReporter reporter;
  std::unique_ptr<LayoutContext> context;
  std::unique_ptr<FlowProcessor> flow;
  uft::Value pages;
  mdom::Node sourceRoot;
  int32_t level = 0;
  int32_t pageCount = 0;
  bool found = false;
};

#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace test
}  // namespace layout
