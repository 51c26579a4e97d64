#pragma once

// A processor owner for tests, benchmarks and fuzz targets: a page of a
// given size in pixels, one page set of one page, no external documents;
// it records the resources that nodes ask it for and the values its binding
// passes hand over, and answers resource requests from a table of bytes.

#include <map>
#include <string>
#include <deque>
#include <vector>

#include "dom/node.h"
#include "expansion/document_processor.h"
#include "expansion/resource_requests.h"
#include "foundation/buffer.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "foundation/value.h"

namespace xda {
namespace test {

class PageOwner final : public ProcessorOwner {
 public:
  PageOwner(unsigned width, unsigned height) : m_width(width), m_height(height) {}
  void documentChanged() override {}
  void requestNodeResource(const mdom::Node& node, const uft::Value& url) override {
    requests.push_back({node, url});
  }
  // The bytes of resources (by URL text) are there at once (the receiver
  // is then done with); others are not loaded.
  bool requestResource(const uft::Value& url, ResourceReceiver* receiver, uint32_t,
                       uft::Value* available) override {
    const uft::Value text = uft::URL::toString(url);
    const auto found = resources.find(std::string(uft::String::data(text), uft::String::length(text)));
    if (found == resources.end()) return false;
    *available = uft::Buffer::fromBytes(found->second.data(), static_cast<uint32_t>(found->second.size()));
    delete receiver;
    return true;
  }
  void scopeFinished(const uft::Value& pending) override { finishedScopes.push_back(pending); }
  uft::Value loadExternalDocument(const uft::Value&, const uft::Value&) override {
    return uft::Value();
  }
  void pageSize(unsigned* width, unsigned* height) override {
    *width = m_width;
    *height = m_height;
  }
  int canContinueProcessing(int, int) override { return 0; }
  int pageSetCount() override { return 1; }
  int currentPageSet() override { return 0; }
  int pageCountOfSet(int) override { return 1; }

  struct Request {
    mdom::Node node;
    uft::Value url;
  };
  // A deque: a request handed to a loaded sheet stays where it is while
  // that sheet asks for more.
  std::deque<Request> requests;
  std::vector<uft::Value> finishedScopes;  // the pending Vectors, in order
  std::map<std::string, std::string> resources;  // URL text -> bytes

 private:
  unsigned m_width;
  unsigned m_height;
};

}  // namespace test
}  // namespace xda
