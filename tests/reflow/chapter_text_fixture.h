#pragma once

// A chapter parsed and expanded, without layout: what the text features of
// reflow documents (locations, text, search, bookmarks, offsets) read.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../test_value_text.h"
#include "dom/dom.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/data_string.h"
#include "platform/document.h"
#include "reflow/reflow_location.h"
#include "reflow/reflow_services.h"

namespace pxf {
namespace test {

using testtext::textOf;

inline std::string textOf(const dp::String& text) {
  if (text.isNull()) return "<null>";
  size_t length = 0;
  const char* bytes = text.data(&length);
  return std::string(bytes, length);
}

// The node reached from node by child indexes (text nodes counted).
inline mdom::Node child(mdom::Node node, std::initializer_list<int> path) {
  for (const int index : path) node.traversal()->moveToChild(node, index, false);
  return node;
}

class Owner final : public xda::ProcessorOwner {
 public:
  void documentChanged() override {}
  uft::Value loadExternalDocument(const uft::Value&, const uft::Value&) override { return uft::Value(); }
  void pageSize(unsigned* width, unsigned* height) override {
    *width = 600;
    *height = 800;
  }
  int canContinueProcessing(int, int) override { return 1; }
  int pageSetCount() override { return 1; }
  int currentPageSet() override { return 0; }
  int pageCountOfSet(int) override { return 1; }
};

// A document client that records the errors reported to it and lets a
// search go on for a number of questions.
class RecordingClient final : public dpdoc::DocumentClient {
 public:
  int interfaceVersion() override { return 1; }
  dpio::Stream* getResourceStream(const dp::String&, int) override { return nullptr; }
  bool canContinueProcessing(int) override { return questionsLeft < 0 || questionsLeft-- > 0; }
  void reportLoadingState(int, uintptr_t) override {}
  void reportDocumentError(const dp::String& error) override { errors.push_back(textOf(error)); }
  void reportDocumentEvent(uintptr_t, uintptr_t) override {}
  void requestDocumentPassword() override {}
  void notifyDocumentHost(uintptr_t) override {}

  std::vector<std::string> errors;
  int questionsLeft = -1;  // negative: never cancel
};

// The chapter's DOM and processor, and the location host over them (page
// positions are a fixed value here).
class Chapter final : public LocationHost {
 public:
  explicit Chapter(const std::string& xhtml, const char* url = "file:///chapter.xhtml") {
    xda::ExpansionServices services = reflowServices();
    m_dom.reset(xda::createSourceDOM(services));
    m_processor = std::make_unique<xda::Processor>(std::move(services));
    m_processor->setOwner(&m_owner);
    m_processor->attachSourceDOM(m_dom.get());
    const uft::Value address = uft::URL::parse(uft::String::fromCString(url));
    m_dom->begin(&address);
    mdom::ParseError error;
    ok = m_dom->write(nullptr, xhtml.data(), static_cast<int>(xhtml.size()), &error, nullptr) &&
         m_dom->write(nullptr, nullptr, 0, &error, nullptr);
    if (!ok) this->error = textOf(error.message());
    if (ok) m_processor->documentLoad().attachUserStyleSheet(sourceRoot());
  }
  ~Chapter() override {
    detachLocations();
    m_processor.reset();
    m_dom.reset();
  }

  xda::Processor* processor() override { return m_processor.get(); }
  double pagePositionOf(const ReflowLocation&) override { return pagePosition; }

  mdom::Node expandedRoot() const {
    mdom::Node root;
    m_processor->expanderDOM()->getRootNode(&root);
    return root;
  }
  mdom::Node sourceRoot() const {
    mdom::Node root;
    m_dom->getRootNode(&root);
    return root;
  }

  bool ok = false;
  std::string error;
  double pagePosition = 0;

 private:
  Owner m_owner;
  std::unique_ptr<mdom::KorvelDOM> m_dom;
  std::unique_ptr<xda::Processor> m_processor;
};

}  // namespace test
}  // namespace pxf
