/*
 * Builds and owns the stack of layers over a source document: an expander over the source, a
 * splicer over the expander and a filter over the splicer. Nodes are mapped back down through
 * these layers to reach the source, and a new resolution or root font size marks the expanded tree
 * as changed. Until a source DOM is attached, or where no owner is set, queries answer with fixed
 * defaults or null. The text context is kept on the source root, while loaded external documents
 * are cached in the processor by URL.
 */
#include "expansion/document_processor.h"

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/expander_dom.h"
#include "expansion/filter_dom.h"
#include "expansion/source_value_parser.h"
#include "expansion/splicer_dom.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "style/css_values.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_services.h"

namespace xda {
namespace {

// The largest 32-bit signed integer, the answer for a page count when there is no owner to give
// one.
constexpr int kLargestPageCount = 2147483647;

// The atom of url's text without its fragment.
uft::Value urlKey(const uft::Value& url) {
  uft::Value text = url.toString();
  // A null key makes externalDocument skip its cache, for reading and for storing.
  if (!text.isString()) return uft::Value();
  const char* bytes = uft::String::data(text);
  size_t length = uft::String::length(text);
  for (size_t i = 0; i < length; ++i) {
    // The URLs a.svg#x and a.svg#y both give a.svg, so they share one cache entry.
    if (bytes[i] == '#') return uft::String::fromBytes(bytes, i).atomize();
  }
  return text.atomize();
}

// The node property of the source root that holds its text context.
const uft::Value& textContextKey() {
  // Created once and shared by all processors, so a second processor over the same DOM finds the
  // context the first one stored.
  static const uft::Value key = uft::Token::create();
  return key;
}

// Serial numbers of text contexts, process-wide like the documents' one
// processing thread.
int32_t nextTextContextSerial() {
  static int32_t serial = 0;
  return ++serial;
}

}  // namespace

uft::Value Processor::textContext() {
  if (m_sourceDOM == nullptr) return uft::Value();
  mdom::Node root;
  m_sourceDOM->getRootNode(&root);
  if (root.isNull()) return uft::Value();
  uft::Value context;
  root.traversal()->getNodeProperty(&context, root, textContextKey());
  const TextContextMaker maker = m_services.textContextMaker;
  // A stored context is returned as it is, and without a maker the result is null. Only making a
  // new context uses up a serial number.
  if (!context.isNull() || maker == nullptr) return context;
  uft::Value reference;
  root.traversal()->getReference(&reference, root, mdom::kStrongReference);
  context = maker(reference, nextTextContextSerial());
  root.traversal()->setNodeProperty(root, textContextKey(), context);
  return context;
}

uft::Value Processor::sharedDocumentCache() {
  if (m_splicerDOM == nullptr) return uft::Value();
  const uft::Value& key = environmentConfig(EnvironmentKey::kPageLayout);
  uft::Value record = m_splicerDOM->getEnvironmentValue(key);
  // A missing value and a value of another type are both replaced by a new record. The derived
  // rule kPageLayout reads the same environment key.
  if (css::PageLayout::fromValue(record) == nullptr) {
    record = css::PageLayout::make();
    m_splicerDOM->setEnvironmentValue(key, record);
  }
  return record;
}

Processor::Processor(const ExpansionServices& services) : m_services(services) {
  initElementDefinitions(m_services.definitions);
}

Processor::~Processor() {
  // The work added last runs first, while the layers still exist. Each item is taken off the list
  // before it runs, so work that adds more work is handled by this loop too.
  while (!m_teardown.empty()) {
    std::function<void()> work = std::move(m_teardown.back());
    m_teardown.pop_back();
    work();
  }
  m_pendingResources.detachAll();
  // Top layer first, because each layer was built on a raw pointer to the one below it.
  m_filterDOM.reset();
  m_splicerDOM.reset();
  m_expanderDOM.reset();
  // The source DOM outlives the processor.
  m_attachment.detach();
}

mdom::Node Processor::sourceDocumentNodeOf(const mdom::Node& node) {
  if (node.isNull() || m_splicerDOM == nullptr) return mdom::Node();
  mdom::Node inner = m_splicerDOM->innerNodeOf(node, nullptr);
  if (inner.isNull()) return mdom::Node();
  mdom::Node source = ExpanderDOM::sourceNodeOf(inner);
  source.traversal()->moveToRoot(source);
  return source;
}

int Processor::canContinueProcessing(int a, int b) {
  return m_owner != nullptr ? m_owner->canContinueProcessing(a, b) : 1;
}

float Processor::resolution() const {
  return m_splicerDOM != nullptr ? m_splicerDOM->dpi() : kDefaultResolution;
}

float Processor::rootFontSize() const {
  return m_splicerDOM != nullptr ? m_splicerDOM->rootFontSize() : kDefaultRootFontSize;
}

uft::Value Processor::externalDocument(const uft::Value& url) {
  uft::Value key = urlKey(url);
  // The dictionary is made only when the first document is stored, so it may not exist yet.
  if (const uft::Value* cached = uft::Dict::isDict(m_externalDocuments) && !key.isNull()
                                     ? uft::Dict::find(m_externalDocuments, key)
                                     : nullptr) {
    if (!cached->isNull()) return *cached;
  }
  if (m_owner == nullptr) return uft::Value();
  uft::Value referrer;
  if (m_sourceDOM != nullptr) {
    mdom::Node root;
    m_sourceDOM->getRootNode(&root);
    if (!root.isNull()) root.traversal()->getReference(&referrer, root, mdom::kStrongReference);
  }
  // The owner gets the URL with its fragment; only the cache key lacks it.
  uft::Value document = m_owner->loadExternalDocument(url, referrer);
  // A failed load is not stored, so the next request for the same URL asks the owner again.
  if (document.isNull() || key.isNull()) return document;
  if (!uft::Dict::isDict(m_externalDocuments)) m_externalDocuments = uft::Dict::create(1);
  *uft::Dict::lookup(m_externalDocuments, key, uft::kLookupFindOrInsert) = document;
  return document;
}

int Processor::pageSetCount() { return m_owner != nullptr ? m_owner->pageSetCount() : 1; }

int Processor::currentPageSet() { return m_owner != nullptr ? m_owner->currentPageSet() : 0; }

int Processor::pageCountOfSet(int pageSet) {
  return m_owner != nullptr ? m_owner->pageCountOfSet(pageSet) : kLargestPageCount;
}

void Processor::attachSourceDOM(mdom::DOM* dom) {
  // Only the first DOM is accepted; a later call changes nothing.
  if (dom == nullptr || m_sourceDOM != nullptr) return;
  m_sourceDOM = dom;
  // The names and the value parser are set on the DOM before any layer is built over it.
  registerKnownNames(*dom);
  dom->setValueParser(sourceExpressionParser());
  // Built from the bottom up, since each constructor takes the layer below. The destructor undoes
  // this in reverse.
  m_expanderDOM = std::make_unique<ExpanderDOM>(dom, this);
  m_splicerDOM = std::make_unique<SplicerDOM>(m_expanderDOM.get(), 1, this);
  m_filterDOM = std::make_unique<FilterDOM>(m_splicerDOM.get());

  m_attachment.attach(*dom, *m_expanderDOM);

  if (m_owner != nullptr) m_owner->documentChanged();
}

void Processor::notifyHost(int pageSet, int page) {
  if (m_host != nullptr) m_host->pagePositionChanged(1, pageSet, page);
}

mdom::Node Processor::sourceNodeOf(const mdom::Node& node) const {
  return ExpanderDOM::sourceNodeOf(node);
}

mdom::Node Processor::expandedNodeOf(const mdom::Node& sourceNode) const {
  return m_expanderDOM != nullptr ? m_expanderDOM->expandedNodeOf(sourceNode) : mdom::Node();
}

void Processor::invalidateExpandedTree() {
  if (m_expanderDOM == nullptr) return;
  mdom::Node root;
  m_expanderDOM->getRootNode(&root);
  if (!root.isNull()) root.traversal()->markChanged(root, 3);
}

void Processor::setResolution(float dpi) {
  // Before a source DOM is attached the value is dropped, and resolution() keeps answering the
  // default. An equal value also returns here, which spares marking the whole tree as changed.
  if (m_splicerDOM == nullptr || dpi == m_splicerDOM->dpi()) return;
  invalidateExpandedTree();
  m_splicerDOM->setDpi(dpi);
}

void Processor::setRootFontSize(float size) {
  // As in setResolution, a size given before a source DOM is attached is not remembered.
  if (m_splicerDOM == nullptr || size == m_splicerDOM->rootFontSize()) return;
  invalidateExpandedTree();
  m_splicerDOM->setRootFontSize(size);
}

void Processor::treeChanged() {
  // The change is counted and the processing step reset before the owner is told, so an owner that
  // reacts at once already meets the new state.
  if (m_expanderDOM != nullptr) m_expanderDOM->countChange();
  m_processingStep.setConfigured(false);
  if (m_owner != nullptr) m_owner->documentChanged();
}

}  // namespace xda
