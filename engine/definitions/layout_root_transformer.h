#pragma once

#include "expansion/expansion_services.h"
#include "expansion/layout_transformer.h"

namespace xda {

// The transformer of the formatting roots (fo:root, atf:root, svg:text,
// svg:textArea, and the xhtml:body, css:block and oo:body containers): the
// element, shown in mode 8, is laid out by the layout root object the
// layout engine makes, and the root of its area tree is the element's
// child. It applies in documents whose services have a layout root maker;
// elsewhere formatting roots show their children unchanged.
class LayoutRootTransformer final : public LayoutTransformer {
 public:
  LayoutRootTransformer() : LayoutTransformer(2, 8) {}

  [[nodiscard]] bool needsLayoutEngine() const override { return true; }

  [[nodiscard]] layout::LayoutHook* createLayoutObject(const ExpansionServices& services) override {
    return services.layoutRootMaker();
  }
};

}  // namespace xda
