#include "expansion/resource_requests.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/buffer.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/package_roots.h"
#include "platform/partition.h"

namespace xda {
namespace {

// The key of a URL's pending request: its text without the fragment; null
// for no URL (one the document may not load).
uft::Value requestKey(const uft::Value& url) {
  if (uft::URL::fromValue(url) == nullptr) return uft::Value();
  uft::Value text = uft::URL::text(url);
  return text.isString() ? text.atomize() : uft::Value();
}

bool schemeIs(const uft::Value& url, const char* scheme) {
  uft::Value text = uft::URL::scheme(url);
  return text.isString() && uft::String::length(text) == std::strlen(scheme) &&
         std::memcmp(uft::String::data(text), scheme, std::strlen(scheme)) == 0;
}

bool sameText(const uft::Value& a, const uft::Value& b) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  uft::Value x = a.toString();
  uft::Value y = b.toString();
  return uft::String::length(x) == uft::String::length(y) &&
         std::memcmp(uft::String::data(x), uft::String::data(y), uft::String::length(x)) == 0;
}

// The whole text of a URL value.
std::string urlText(const uft::Value& url) {
  const uft::Value text = uft::URL::text(url);
  return text.isString() ? std::string(uft::String::data(text), uft::String::length(text)) : std::string();
}

// The document URL of the processor's source document, or null.
uft::Value documentURLOf(Processor* processor) {
  mdom::DOM* dom = processor->sourceDOM();
  if (dom == nullptr) return uft::Value();
  mdom::Node root;
  dom->getRootNode(&root);
  if (root.isNull()) return uft::Value();
  uft::Value url;
  root.traversal()->baseURL(&url, root);
  return uft::URL::fromValue(url) != nullptr ? url : uft::Value();
}

// The URL when the document may load it, else null.
uft::Value allowedURL(Processor* processor, const uft::Value& url) {
  if (uft::URL::fromValue(url) == nullptr) return uft::Value();
  return resource_context::isInsideDocumentPackage(documentURLOf(processor), url) ? url
                                                                                   : uft::Value();
}

}  // namespace

ResourceReceiver::ResourceReceiver(Processor* processor, const uft::Value& url,
                                   const uft::Value& firstNode, uint32_t maxSize)
    : m_processor(processor),
      m_url(url),
      m_waitingNodes(uft::Set::single(firstNode)),
      m_maxSize(maxSize) {}

ResourceReceiver::~ResourceReceiver() { detach(); }

void ResourceReceiver::addWaitingNode(const uft::Value& reference) {
  if (uft::Set::isSet(m_waitingNodes)) {
    uft::Set::lookup(m_waitingNodes, reference, uft::kLookupFindOrInsert);
  }
}

uft::Value ResourceReceiver::receive(const uft::Value& chunk) {
  if (!uft::Buffer::isBuffer(chunk) || m_overflowed) return m_overflowed ? uft::Value() : m_data;
  uint32_t have = m_data.isNull() ? 0 : uft::Buffer::length(m_data);
  uint32_t size = uft::Buffer::length(chunk);
  if (size > m_maxSize - have) {
    // Past the limit the resource is refused, not cut: half a font or
    // sheet is worse than none.
    m_overflowed = true;
    m_data = uft::Value();
    return uft::Value();
  }
  if (m_data.isNull()) m_data = uft::Buffer::create(size, 1);
  uft::Buffer::pin(chunk);
  uft::Buffer::appendBuffer(&m_data, chunk);
  uft::Buffer::unpin(chunk);
  return m_data;
}

uft::Value ResourceReceiver::complete() {
  if (uft::Set::isSet(m_waitingNodes)) {
    const uft::Value* member = nullptr;
    for (uint32_t i = uft::Set::next(m_waitingNodes, 0, &member); i != 0;
         i = uft::Set::next(m_waitingNodes, i, &member)) {
      // A request made without a node waits under null: it marks nothing,
      // and the nodes after it are still marked.
      mdom::Node node = mdom::Node::fromValue(*member);
      if (!node.isNull()) node.traversal()->markChanged(node, 1);
    }
  }
  // Done: a node that asks from now on would wait for marks that never
  // come, so the next request loads anew, and the processor may go before
  // the owner deletes this receiver.
  detach();
  return m_overflowed ? uft::Value() : m_data;
}

void ResourceReceiver::detach() {
  // When the processor detaches all its receivers it has already let go
  // of their entries, so this finds none.
  if (m_processor != nullptr) m_processor->pendingResources().remove(requestKey(m_url), this);
  m_processor = nullptr;
  m_waitingNodes = uft::Value();
}

namespace resource_context {

bool isInsideDocumentPackage(const uft::Value& documentURL, const uft::Value& url) {
  if (uft::URL::fromValue(url) == nullptr) return false;
  if (schemeIs(url, "data") || schemeIs(url, "res")) return true;
  return isSamePackage(documentURL, url);
}

bool isSamePackage(const uft::Value& documentURL, const uft::Value& url) {
  if (uft::URL::fromValue(url) == nullptr || uft::URL::fromValue(documentURL) == nullptr ||
      !uft::URL::hasScheme(url)) {
    return false;
  }
  if (!sameText(uft::URL::scheme(documentURL), uft::URL::scheme(url)) ||
      !sameText(uft::URL::authority(documentURL), uft::URL::authority(url))) {
    return false;
  }
  // A chapter of an open package may read the whole package, which refuses
  // what lies outside it. Resolution has removed the dot segments.
  const std::string root = dpdoc::packageRootOf(urlText(documentURL));
  if (!root.empty()) return urlText(url).compare(0, root.size(), root) == 0;
  if (!schemeIs(url, "file")) return true;
  // A loose file in a storage partition may read what lies in that
  // partition (its reader refuses ".." and encoded separators that would
  // leave it), nothing else of the disk.
  const std::string documentText = urlText(documentURL);
  const dpio::Partition* partition =
      dpio::findPartitionForUrl(dp::String::fromBytes(documentText.data(), documentText.size()));
  if (partition != nullptr) {
    const std::string text = urlText(url);
    return partition == dpio::findPartitionForUrl(dp::String::fromBytes(text.data(), text.size()));
  }
  // Elsewhere its own folder and below it.
  uft::Value folderPath = uft::URL::path(documentURL).toString();
  uft::Value path = uft::URL::path(url).toString();
  if (!folderPath.isString() || !path.isString()) return false;
  std::string_view documentPath(uft::String::data(folderPath), uft::String::length(folderPath));
  size_t slash = documentPath.rfind('/');
  if (slash == std::string_view::npos) return false;
  std::string_view folder = documentPath.substr(0, slash + 1);
  std::string_view target(uft::String::data(path), uft::String::length(path));
  return target.substr(0, folder.size()) == folder;
}

uft::Value requestResource(Processor* processor, const uft::Value& url, const mdom::Node& node,
                           uint32_t maxSize) {
  if (processor == nullptr || processor->owner() == nullptr) return uft::Value();
  uft::Value allowed = allowedURL(processor, url);
  uft::Value key = requestKey(allowed);
  if (key.isNull()) return uft::Value();
  uft::Value reference;
  if (!node.isNull()) node.traversal()->getReference(&reference, node, mdom::kWeakReference);
  if (ResourceReceiver* pending = processor->pendingResources().find(key)) {
    pending->addWaitingNode(reference);
    return uft::Value();
  }
  auto* receiver = new ResourceReceiver(processor, allowed, reference,
                                        std::min(maxSize, kMaxResourceSize));
  processor->pendingResources().put(key, receiver);
  uft::Value available;
  if (!processor->owner()->requestResource(allowed, receiver, receiver->maxSize(), &available)) {
    delete receiver;  // leaves the pending requests again
    return uft::Value();
  }
  return uft::Buffer::isBuffer(available) ? available : uft::Value();
}

void forwardToHost(Processor* processor, const mdom::Node& node, const uft::Value& url) {
  if (processor == nullptr || processor->owner() == nullptr) return;
  uft::Value allowed = allowedURL(processor, url);
  if (!allowed.isNull()) processor->owner()->requestNodeResource(node, allowed);
}

}  // namespace resource_context

}  // namespace xda
