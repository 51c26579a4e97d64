#pragma once

// A document read under a processor with the built-in definitions, for a
// page of a given size, as the renderer's tree source: its splicing layer's
// root, its errors dropped. Shared by the renderer's fuzz target and
// benchmark.

#include <cstdint>
#include <memory>
#include <string>

#include "../definitions/page_owner.h"
#include "../layout/laid_out_services.h"
#include "arearender/area_renderer.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "expansion/document_processor.h"
#include "expansion/splicer_dom.h"
#include "vocabulary/element_definitions.h"

namespace mrend::test {

class ExpandedDocument final : public TreeSource, public TreeErrorHandler {
 public:
  ExpandedDocument(unsigned width, unsigned height)
      : m_owner(width, height),
        m_dom(xda::createSourceDOM(layout::test::laidOutServices())),
        m_processor(std::make_unique<xda::Processor>(layout::test::laidOutServices())) {
    m_processor->setOwner(&m_owner);
    m_processor->attachSourceDOM(m_dom.get());
  }
  ~ExpandedDocument() override { m_processor.reset(); }

  // False when the text is no well-formed XML.
  bool load(const std::string& text) {
    mdom::ParseError error;
    return m_dom->write(nullptr, text.data(), static_cast<int>(text.size()), &error, nullptr) &&
           m_dom->write(nullptr, nullptr, 0, &error, nullptr);
  }

  mdom::Node rootNode(uintptr_t) override {
    mdom::Node root;
    m_processor->splicerDOM()->getRootNode(&root);
    return root;
  }
  TreeErrorHandler* errorHandler() override { return this; }
  uft::Value contextString() override { return uft::Value(); }
  void reportDataError(const uft::Value&) override {}
  void reportError(const uft::Value&) override {}

 private:
  xda::test::PageOwner m_owner;
  std::unique_ptr<mdom::KorvelDOM> m_dom;
  std::unique_ptr<xda::Processor> m_processor;
};

}  // namespace mrend::test
