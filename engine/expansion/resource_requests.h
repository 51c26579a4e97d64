#pragma once

// Resources that code working for a node of a document asks for by URL (a
// style sheet, a font, a dictionary): the document's processor keeps one
// pending request per URL and its owner loads the bytes into the request's
// receiver. When they are complete, the nodes that asked are marked changed
// and ask again.

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace xda {

class Processor;

// Collects the bytes of one URL for the processor that asked for them. The
// owner keeps the receiver it was given, feeds it and deletes it when done.
class ResourceReceiver {
 public:
  ResourceReceiver(Processor* processor, const uft::Value& url, const uft::Value& firstNode,
                   uint32_t maxSize);
  ResourceReceiver(const ResourceReceiver&) = delete;
  ResourceReceiver& operator=(const ResourceReceiver&) = delete;
  // Detaches (unless it completed or was detached).
  ~ResourceReceiver();

  // Appends a chunk (a Buffer; null is ignored) and answers the bytes
  // received so far. Past the size limit the bytes are dropped for good and
  // the answer is null.
  [[nodiscard]] uft::Value receive(const uft::Value& chunk);
  // The load ended: marks every node that asked as changed, leaves the
  // processor's pending requests (the next request for the URL loads again)
  // and is detached; answers the bytes (null when there are none or they
  // went past the limit).
  [[nodiscard]] uft::Value complete();
  // Leaves the processor's pending requests and forgets the processor and
  // its nodes.
  void detach();

  // Another node asks for the same URL (a node reference; null for none).
  void addWaitingNode(const uft::Value& reference);
  [[nodiscard]] const uft::Value& url() const { return m_url; }
  [[nodiscard]] uint32_t maxSize() const { return m_maxSize; }

 private:
  Processor* m_processor;  // not owned; null once detached
  uft::Value m_url;
  uft::Value m_waitingNodes;  // Set of node references; null once detached
  uft::Value m_data;          // Buffer of the bytes so far, or null
  uint32_t m_maxSize;
  bool m_overflowed = false;
};

namespace resource_context {

// The most bytes a resource may have, whatever a caller asks for.
constexpr uint32_t kMaxResourceSize = 64u << 20;

// Asks for url on behalf of node (may be null). The bytes when the owner has
// them at once (a Buffer); otherwise null, and the node is marked changed
// when they have arrived. One request per URL without its fragment is
// pending at a time; a URL outside the document's package is refused.
// maxSize is capped at kMaxResourceSize.
[[nodiscard]] uft::Value requestResource(Processor* processor, const uft::Value& url,
                                         const mdom::Node& node, uint32_t maxSize);
// Hands url to the owner to load as a resource of node (the owner reports
// it back through notifyResourceLoaded). Refused like requestResource.
void forwardToHost(Processor* processor, const mdom::Node& node, const uft::Value& url);

// Whether url may be loaded for a document at documentURL: data: and res:
// URLs always, otherwise when it lies in the document's package.
[[nodiscard]] bool isInsideDocumentPackage(const uft::Value& documentURL, const uft::Value& url);
// Whether url lies in the package of the document at documentURL: the same
// scheme and authority, and for a file: document the storage partition
// that holds it (a path inside its folder when none does).
[[nodiscard]] bool isSamePackage(const uft::Value& documentURL, const uft::Value& url);

}  // namespace resource_context
}  // namespace xda
