/*
 * Turns the callbacks of a stream into calls on a document's loader. The main-file and page-map
 * receivers pass each chunk on as it comes, while the node receiver gathers its bytes and the
 * budgeted one feeds them to a processor's receiver until the final chunk. That chunk also ends
 * the receiver: receiverFinished() destroys it, so what is needed afterwards must be on the stack
 * by then, and what uses members must run before.
 */
#include "reflow/stream_receivers.h"

#include <cstring>
#include <utility>

#include "expansion/resource_requests.h"
#include "foundation/buffer.h"
#include "foundation/string.h"
#include "platform/data_string.h"
#include "reflow/reflow_document.h"

namespace pxf {

StreamReceiver::StreamReceiver(PXFDocument* document, dpio::Stream* stream, std::string url)
    : m_document(document), m_stream(dp::CountedRef<dpio::Stream>::adopt(stream)), m_url(std::move(url)) {}

StreamReceiver::~StreamReceiver() {
  // The stream is counted and may outlive this receiver, so it must drop its pointer to it.
  if (m_stream) m_stream->setStreamClient(nullptr);
}

namespace {

// Hands a chunk of a whole-stream read to the document, ending the receiver
// first at the stream's end.
template <typename Deliver>
void deliverChunk(StreamReceiver* receiver, PXFDocument* document, const dp::Data& bytes, bool final, Deliver deliver) {
  size_t length = 0;
  const uint8_t* data = bytes.data(&length);
  if (final) document->loader().receiverFinished(receiver);  // destroys the receiver
  // An empty chunk still goes out, with length 0, because a final one carries the news that the
  // stream has ended.
  deliver(reinterpret_cast<const char*>(data), data != nullptr ? static_cast<uint32_t>(length) : 0);
}

}  // namespace

void MainStreamReceiver::bytesReady(uint32_t, const dp::Data& bytes, bool final) {
  // The lambda runs after the receiver may be gone, so it captures this local and not m_document.
  PXFDocument* document = m_document;
  deliverChunk(this, document, bytes, final,
               [&](const char* data, uint32_t length) { document->loader().mainBytes(data, length, final); });
}

void PageMapReceiver::bytesReady(uint32_t, const dp::Data& bytes, bool final) {
  PXFDocument* document = m_document;
  deliverChunk(this, document, bytes, final,
               [&](const char* data, uint32_t length) { document->loader().pageMapBytes(data, length, final); });
}

NodeResourceReceiver::NodeResourceReceiver(PXFDocument* document, dpio::Stream* stream, std::string url,
                                           uft::Value node, uft::Value urlValue)
    : StreamReceiver(document, stream, std::move(url)),
      m_node(std::move(node)),
      m_urlValue(std::move(urlValue)),
      m_contentType(uft::String::atomFromCString("")) {}

void NodeResourceReceiver::propertyReady(const dp::String& name, const dp::String& value) {
  const char* text = name.data();
  // The name is compared with its case, and a repeated property replaces the earlier value.
  if (text != nullptr && std::strcmp(text, "Content-Type") == 0) m_contentType = dp::String::uftString(value);
}

void NodeResourceReceiver::bytesReady(uint32_t, const dp::Data& bytes, bool final) {
  size_t length = 0;
  const uint8_t* data = bytes.data(&length);
  if (data != nullptr && length > 0 && !m_overflowed) {
    const uint32_t have = m_bytes.isNull() ? 0 : uft::Buffer::length(m_bytes);
    // Written as a subtraction so that no sum can overflow; what is held never exceeds the cap, so
    // it cannot wrap either. With a cap of 100 and 90 held, 10 more bytes fit and 11 do not.
    if (length > DocumentLoader::kMaxResourceBytes - have) {
      // Half a sheet is worse than none.
      m_overflowed = true;
      // The flag makes later chunks pass unread, and the node gets a null value at the end.
      m_bytes = uft::Value();
    } else {
      // Made by the first chunk that has bytes, so an empty stream also ends with null.
      if (m_bytes.isNull()) m_bytes = uft::Buffer::create(static_cast<uint32_t>(length), 1);
      uft::Buffer::appendBytes(&m_bytes, data, static_cast<uint32_t>(length));
    }
  }
  if (!final) return;
  PXFDocument* document = m_document;
  const uft::Value node = m_node;
  const uft::Value collected = m_bytes;
  const uft::Value url = m_urlValue;
  const uft::Value type = m_contentType;
  document->loader().receiverFinished(this);  // destroys this receiver
  document->loader().nodeResourceArrived(node, collected, url, type);
}

BudgetedResourceReceiver::BudgetedResourceReceiver(PXFDocument* document, dpio::Stream* stream, std::string url,
                                                   xda::ResourceReceiver* receiver)
    : StreamReceiver(document, stream, std::move(url)), m_receiver(receiver) {}

BudgetedResourceReceiver::~BudgetedResourceReceiver() { delete m_receiver; }

void BudgetedResourceReceiver::bytesReady(uint32_t, const dp::Data& bytes, bool final) {
  size_t length = 0;
  const uint8_t* data = bytes.data(&length);
  if (data != nullptr && length > 0 && !m_overflowed) {
    const uft::Value chunk = uft::Buffer::fromBytes(data, static_cast<uint32_t>(length));
    // A null answer is a refusal. The flag stops further chunks and a second report, but the final
    // chunk still completes the resource.
    if (m_receiver->receive(chunk).isNull()) {
      m_overflowed = true;
      m_document->reportError("W_PXF_FONTS_TOO_LONG " + url());
    }
  }
  if (!final) return;
  // Must come before receiverFinished(), since both arguments are read from this receiver.
  m_document->loader().keepResource(url(), m_receiver->complete());
  m_document->loader().receiverFinished(this);  // destroys this receiver
}

}  // namespace pxf
