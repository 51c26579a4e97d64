#pragma once

#include <cstdint>
#include <string>

#include "foundation/value.h"
#include "platform/counted_ref.h"
#include "platform/stream.h"

namespace xda {
class ResourceReceiver;
}

namespace pxf {

class PXFDocument;

// One read of a reflow document: the client of one stream, owned by the
// document from the request until the stream's end, when it tells the
// document (which destroys it; nothing of it is used after that). Stream
// errors end nothing: a read that fails stays pending until the document
// goes. The stream is released with the receiver.
class StreamReceiver : public dpio::StreamClient {
 public:
  StreamReceiver(PXFDocument* document, dpio::Stream* stream, std::string url);
  ~StreamReceiver() override;
  StreamReceiver(const StreamReceiver&) = delete;
  StreamReceiver& operator=(const StreamReceiver&) = delete;

  void propertyReady(const dp::String&, const dp::String&) override {}
  void totalLengthReady(uint32_t) override {}
  void propertiesReady() override {}
  void reportError(const dp::String&) override {}

  [[nodiscard]] const std::string& url() const { return m_url; }

 protected:
  PXFDocument* m_document;  // not owned

 private:
  dp::CountedRef<dpio::Stream> m_stream;
  std::string m_url;
};

// The document's own file: every chunk goes to the document's parser.
class MainStreamReceiver final : public StreamReceiver {
 public:
  using StreamReceiver::StreamReceiver;
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override;
};

// The document's page map: every chunk goes to the document's page-map
// reader.
class PageMapReceiver final : public StreamReceiver {
 public:
  using StreamReceiver::StreamReceiver;
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override;
};

// A style sheet (or other resource) of a node: the bytes, up to the
// document's resource cap (past it none), with the stream's "Content-Type",
// reach the node at the end.
class NodeResourceReceiver final : public StreamReceiver {
 public:
  NodeResourceReceiver(PXFDocument* document, dpio::Stream* stream, std::string url, uft::Value node,
                       uft::Value urlValue);
  void propertyReady(const dp::String& name, const dp::String& value) override;
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override;

 private:
  uft::Value m_node;  // weak node reference, or null
  uft::Value m_urlValue;
  uft::Value m_bytes;  // Buffer, or null
  uft::Value m_contentType;
  bool m_overflowed = false;
};

// A resource with a byte budget (a font): the processor's receiver counts
// the bytes as they arrive and refuses them past the budget, which is
// reported once as "W_PXF_FONTS_TOO_LONG <url>"; at the end the waiting
// nodes are told and the document keeps the bytes. The processor's receiver is
// owned from here on.
class BudgetedResourceReceiver final : public StreamReceiver {
 public:
  BudgetedResourceReceiver(PXFDocument* document, dpio::Stream* stream, std::string url,
                           xda::ResourceReceiver* receiver);
  ~BudgetedResourceReceiver() override;
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override;

 private:
  xda::ResourceReceiver* m_receiver;  // owned
  bool m_overflowed = false;
};

}  // namespace pxf
