#pragma once

// The shared handler of the elements that hold a document's page masters
// (the layout vocabulary's "layout" and XSL-FO's "layout-master-set"): it
// keeps the references of those in the document in the page-layout record
// of the processor, and marks the expanded tree changed when the list
// changes.

#include "vocabulary/processor_extension.h"

namespace xda {

class HandlerTable;

class LayoutMasterHandler final : public ProcessorExtension {
 public:
  // Appends the element's expanded reference to the list.
  void bind(BindingScope& scope, const mdom::Node& node, uint32_t nameId) override;
  // Removes it; the list of the last element becomes null, not empty.
  void unbind(HandlerContext& context, const mdom::Node& node, uint32_t nameId) override;

  // Makes the one handler the page-layout kind's in `handlers`.
  static void addTo(HandlerTable& handlers);
};

}  // namespace xda
