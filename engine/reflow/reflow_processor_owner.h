#pragma once

#include <cstdint>
#include <string>

#include "expansion/document_processor.h"
#include "foundation/value.h"
#include "layout/layout_context.h"

namespace pxf {

class PXFDocument;

// The owner side of a reflow document's expansion processor, and the
// reporter of its layout's warnings: what the processor and the layout ask
// of the document, answered by the document's parts (its loader, layout,
// sections and view host). Owned by its document, which outlives it.
class ReflowProcessorOwner final : public xda::ProcessorOwner, public layout::ProblemReporter {
 public:
  explicit ReflowProcessorOwner(PXFDocument& document) : m_document(document) {}
  ReflowProcessorOwner(const ReflowProcessorOwner&) = delete;
  ReflowProcessorOwner& operator=(const ReflowProcessorOwner&) = delete;

  // The tree changed: the layout is out of date (see
  // DocumentLayout::treeChanged).
  void documentChanged() override;
  // An ExternalObject (external_object.h) of url, or null.
  [[nodiscard]] uft::Value loadExternalDocument(const uft::Value& url, const uft::Value& referrer) override;
  // The viewport, truncated to whole pixels.
  void pageSize(unsigned* width, unsigned* height) override;
  // Layout is never cut short: a refusal would leave pages half made.
  int canContinueProcessing(int, int) override { return 1; }
  // One page set per section; the layout lays out the current section as
  // far as the pages asked of it (DocumentLayout::laidOutPages).
  int pageSetCount() override;
  int currentPageSet() override;
  int pageCountOfSet(int) override;
  // A resource asked with a byte budget (a font): see
  // DocumentLoader::requestResource.
  bool requestResource(const uft::Value& url, xda::ResourceReceiver* receiver, uint32_t maxSize,
                       uft::Value* available) override;
  // A style sheet of node: see DocumentLoader::requestNodeResource.
  void requestNodeResource(const mdom::Node& node, const uft::Value& url) override;
  void openLink(const uft::Value& url, const uft::Value& target) override;
  // Into the document's error list.
  void reportWarning(const std::string& warning) override;
  // layout::ProblemReporter: a warning of layout goes to the error list.
  void report(const uft::Value& warning) override;

 private:
  PXFDocument& m_document;
};

}  // namespace pxf
