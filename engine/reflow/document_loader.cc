#include "reflow/document_loader.h"

#include <algorithm>
#include <cstring>

#include "dom/korvel_dom.h"
#include "dom/traversal.h"
#include "expansion/binding_pass.h"
#include "expansion/resource_requests.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/data_url_stream.h"
#include "platform/stream.h"
#include "reflow/reflow_document.h"
#include "reflow/stream_receivers.h"
#include "reflow/value_text.h"

namespace pxf {

namespace {

dp::String platformString(const std::string& text) { return dp::String::fromBytes(text.data(), text.size()); }

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool hasRootElement(mdom::DOM* dom) {
  mdom::Node child;
  dom->getRootNode(&child);
  if (child.isNull()) return false;
  for (child.traversal()->moveToChild(child, 0, false); !child.isNull();
       child.traversal()->moveToSibling(child, 1, false)) {
    if (mdom::nodeKind(child.traversal()->nodeType(child)) == mdom::kElementNode) return true;
  }
  return false;
}

}  // namespace

DocumentLoader::DocumentLoader(PXFDocument& document, bool servedAsHtml)
    : m_document(document),
      m_mainFeed([this](const std::string& error) { m_document.reportError(error); }),
      m_servedAsHtml(servedAsHtml) {}

DocumentLoader::~DocumentLoader() = default;

void DocumentLoader::readMain(const dp::String& url) {
  m_mainRequested = true;
  m_mainFeed.begin(m_document.sourceDOM(), m_document.url(), m_document.urlText(), m_servedAsHtml);
  readPageMap();
  // The document's own stream always comes from the client.
  dpdoc::DocumentClient* client = m_document.client();
  dpio::Stream* stream = client != nullptr ? client->getResourceStream(url, 0) : nullptr;
  if (stream == nullptr) {
    if (client != nullptr) client->reportLoadingState(dpdoc::kLoadingFailed, 0);
    return;
  }
  addReceiver(std::make_unique<MainStreamReceiver>(&m_document, stream, m_document.urlText()), stream, true);
}

void DocumentLoader::addReceiver(std::unique_ptr<StreamReceiver> receiver, dpio::Stream* stream, bool withInfo) {
  StreamReceiver* client = receiver.get();
  m_receivers.emplace(client, std::move(receiver));
  stream->setStreamClient(client);
  // A stream may deliver everything, and end the receiver, inside these.
  if (withInfo) stream->requestInfo();
  if (m_receivers.count(client) == 0) return;
  stream->requestBytes(0, 0xFFFFFFFFu);
}

void DocumentLoader::receiverFinished(StreamReceiver* receiver) {
  auto found = m_receivers.find(receiver);
  if (found != m_receivers.end()) m_receivers.erase(found);
}

void DocumentLoader::stop() {
  m_receivers.clear();
  m_arrived.clear();
  m_loadedResources.clear();
}

void DocumentLoader::mainBytes(const char* bytes, uint32_t length, bool final) {
  if (m_ready) return;
  m_mainFeed.write(bytes, length, final);
  if (final) finishLoading();
}

void DocumentLoader::finishLoading() {
  m_byteSize = m_mainFeed.bytesReceived();
  dpdoc::DocumentClient* client = m_document.client();
  // A document that is not well-formed shows nothing rather than the part
  // before its fault; one cut at the size limit shows what was read.
  if (m_mainFeed.parseFailed() || !hasRootElement(&m_document.sourceDOM())) {
    if (!m_mainFeed.parseFailed()) m_document.reportError("F_PKG_NO_ROOT " + m_document.urlText());
    if (client != nullptr) client->reportLoadingState(dpdoc::kLoadingFailed, 0);
    return;
  }
  mdom::Node documentNode;
  m_document.sourceDOM().getRootNode(&documentNode);
  // The load binding pass: the user sheet, then every handler of the tree
  // (style sheets among them).
  ++m_delivering;
  m_document.processor()->documentLoad().attachUserStyleSheet(documentNode);
  m_document.sections().computeArtificialSections(m_mainFeed.needsSections());
  m_document.processor()->documentLoad().fireLoadEvent(documentNode);
  --m_delivering;
  m_ready = true;
  // The viewport reaches the processor's environment again: the layout is
  // out of date.
  DocumentLayout& layout = m_document.layout();
  layout.setViewport(layout.viewportWidth(), layout.viewportHeight());
  deliverNodeResources();
  if (m_pageMapEnded) buildPageList();
  if (client != nullptr) client->reportLoadingState(dpdoc::kLoadingDone, 0);
}

dpio::Stream* DocumentLoader::openResource(const uft::Value& url) {
  if (uft::URL::fromValue(url) == nullptr) return nullptr;
  const std::string text = textOf(uft::URL::toString(url));
  if (startsWith(text, "data:")) return dpio::openDataUrlStream(platformString(text), nullptr, nullptr);
  // Only the document's own container, and the engine's resources.
  dpdoc::DocumentClient* client = m_document.client();
  if (!xda::resource_context::isInsideDocumentPackage(m_document.url(), url) || client == nullptr) return nullptr;
  return client->getResourceStream(platformString(text), 0);
}

bool DocumentLoader::requestResource(const uft::Value& url, xda::ResourceReceiver* receiver, uint32_t,
                                     uft::Value* available) {
  const std::string text = textOf(uft::URL::fromValue(url) != nullptr ? uft::URL::toString(url) : url);
  auto kept = m_loadedResources.find(text);
  if (kept == m_loadedResources.end()) {
    dpio::Stream* stream = openResource(url);
    if (stream == nullptr) return false;
    addReceiver(std::make_unique<BudgetedResourceReceiver>(&m_document, stream, text, receiver), stream, false);
    kept = m_loadedResources.find(text);
    // Still reading: the receiver tells the waiting nodes at the end.
    if (kept == m_loadedResources.end()) return true;
  } else {
    delete receiver;
  }
  if (available != nullptr) *available = kept->second;
  return true;
}

void DocumentLoader::keepResource(const std::string& url, const uft::Value& bytes) { m_loadedResources[url] = bytes; }

void DocumentLoader::requestNodeResource(const mdom::Node& node, const uft::Value& url) {
  dpio::Stream* stream = openResource(url);
  if (stream == nullptr) return;
  uft::Value reference;
  if (!node.isNull()) node.traversal()->getReference(&reference, node, mdom::kWeakReference);
  const std::string text = textOf(uft::URL::toString(url));
  addReceiver(std::make_unique<NodeResourceReceiver>(&m_document, stream, text, reference, url), stream, true);
}

void DocumentLoader::nodeResourceArrived(const uft::Value& node, const uft::Value& bytes, const uft::Value& url,
                                         const uft::Value& contentType) {
  m_arrived.push_back(ArrivedResource{node, bytes, url, contentType});
  deliverNodeResources();
}

void DocumentLoader::deliverNodeResources() {
  // Handed over outside the binding pass that asked for them, one at a
  // time (a sheet may ask for more).
  if (m_delivering > 0 || !m_ready) return;
  ++m_delivering;
  while (!m_arrived.empty()) {
    const ArrivedResource resource = m_arrived.front();
    m_arrived.erase(m_arrived.begin());
    const mdom::Node node = mdom::Node::fromValue(resource.node);
    if (!node.isNull() && !resource.bytes.isNull()) {
      xda::notifyResourceLoaded(*m_document.processor(), node, resource.bytes, resource.url, resource.contentType);
      m_document.layout().resourceLoaded();
    }
  }
  --m_delivering;
}

void DocumentLoader::setPageMapURL(const dp::String& url) {
  const char* text = url.data();
  m_pageMapURL = text != nullptr ? text : "";
  m_pageMapReader.reset();
  m_pageMapBytes = 0;
  m_pageMapEnded = false;
  PagePositions& positions = m_document.pagination().textPositions();
  positions.setPageMap(!m_pageMapURL.empty());
  positions.setPageList({});
  // What the document may read is known once its own URL is.
  if (m_mainRequested) readPageMap();
}

void DocumentLoader::readPageMap() {
  if (m_pageMapURL.empty()) return;
  const uft::Value href = uft::URL::parse(uft::String::fromCString(m_pageMapURL.c_str()));
  dpio::Stream* stream = openResource(href);
  if (stream == nullptr) return;
  // The reader is made now; the page list waits for the document's URL and
  // tree.
  m_pageMapReader =
      std::make_unique<PageMapReader>(&m_document, &m_document.pagination().textPositions(), href, uft::Value(),
                                      [this](const std::string& warning) { m_document.reportError(warning); });
  addReceiver(std::make_unique<PageMapReceiver>(&m_document, stream, m_pageMapURL), stream, false);
}

void DocumentLoader::pageMapBytes(const char* bytes, uint32_t length, bool final) {
  if (m_pageMapReader == nullptr || m_pageMapEnded) return;
  // A page map is read up to the resource cap; past it the rest is left
  // out (and the parser then reports the page map unfinished).
  const uint32_t room = kMaxResourceBytes - m_pageMapBytes;
  const uint32_t fed = std::min(length, room);
  if (fed > 0 && bytes != nullptr) m_pageMapReader->feed(bytes, fed);
  m_pageMapBytes += fed;
  if (!final) return;
  m_pageMapEnded = true;
  if (m_ready) buildPageList();
}

void DocumentLoader::buildPageList() {
  if (m_pageMapReader == nullptr) return;
  m_pageMapReader->setDocumentURL(m_document.url());
  m_pageMapReader->finish();
  m_pageMapReader.reset();
}

}  // namespace pxf
