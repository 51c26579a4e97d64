#include "reflow/reflow_document.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arearender/area_attributes.h"
#include "base/checked_size.h"
#include "dom/korvel_dom.h"
#include "dom/traversal.h"
#include "expansion/binding_pass.h"
#include "expansion/expander_dom.h"
#include "expansion/resource_requests.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/data_url_stream.h"
#include "platform/document_provider_registry.h"
#include "platform/never_destroyed.h"
#include "platform/renderer.h"
#include "platform/stream.h"
#include "reflow/content_iterator.h"
#include "reflow/content_walk.h"
#include "reflow/external_object.h"
#include "reflow/page_labels.h"
#include "reflow/paint_request.h"
#include "reflow/plain_text.h"
#include "reflow/reflow_bookmark.h"
#include "reflow/reflow_renderer.h"
#include "reflow/reflow_services.h"
#include "reflow/stream_receivers.h"
#include "reflow/text_search.h"
#include "reflow/value_text.h"
#include "runtime/app_context.h"
#include "style/css_length.h"
#include "textlayout/font_dict.h"
#include "textlayout/text_context.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"

namespace pxf {

namespace {

// The attribute that holds an element's sections (first × 32768 + last).
constexpr int64_t kSectionPacking = 32768;
// Weights of the artificial sections.
constexpr int64_t kSectionBreakWeight = 153599;
constexpr int64_t kImageWeight = 1024;
constexpr int64_t kTableWeight = 3072;

dp::String platformString(const std::string& text) { return dp::String::fromBytes(text.data(), text.size()); }

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

int32_t nodeTypeOf(const mdom::Node& node) { return node.traversal()->nodeType(node); }

bool isKind(int32_t type, std::initializer_list<xda::KnownName> kinds) {
  for (xda::KnownName kind : kinds) {
    if (type == static_cast<int32_t>(xda::nameIdOf(kind))) return true;
  }
  return false;
}

// The weight a block element brings before it; -1 for other elements.
int64_t leadWeightOf(int32_t type) {
  using namespace xda;
  if (isKind(type, {kXhtmlH1})) return 46080;
  if (isKind(type, {kXhtmlH2})) return 30720;
  if (isKind(type, {kXhtmlH3, kXhtmlH4, kXhtmlH5, kXhtmlH6, kXhtmlDiv})) return 23040;
  if (isKind(type, {kXhtmlP, kXhtmlUl, kXhtmlOl, kXhtmlDl})) return 0;
  return -1;
}

bool isSectionContainer(int32_t type) {
  using namespace xda;
  return isKind(type, {kXhtmlP, kXhtmlUl, kXhtmlOl, kXhtmlTable, kSvgSvg});
}

bool isSkippedForSections(int32_t type) {
  using namespace xda;
  return isKind(type, {kXhtmlHead, kXhtmlMeta, kXhtmlScript, kXhtmlStyle});
}

// The walk that cuts a long document into sections of about 153600 weight
// units: text bytes, images and tables, with breaks before headings and
// divisions outside containers.
class SectionCutter {
 public:
  explicit SectionCutter(int32_t maxSections) : m_maxSections(maxSections) {}

  // Walks node's subtree in document order, with a stack of its own: a
  // document nests as deep as the store takes, past what the thread's
  // stack would hold a frame of recursion for each level.
  void visit(const mdom::Node& root) {
    std::vector<Open> open;
    mdom::Node node = root;
    for (;;) {
      if (enter(node, &open)) {
        mdom::Node child = node;
        child.traversal()->moveToChild(child, 0, false);
        if (!child.isNull()) {
          node = std::move(child);
          continue;
        }
      }
      // The node is done: leave the elements that end with it, up to one
      // with a next sibling.
      for (;;) {
        if (!open.empty() && open.back().node == node) {
          leave(open.back());
          open.pop_back();
        }
        if (node == root || open.empty()) return;
        mdom::Node next = node;
        next.traversal()->moveToSibling(next, 1, false);
        if (!next.isNull()) {
          node = std::move(next);
          break;
        }
        node = open.back().node;
      }
    }
  }

  [[nodiscard]] int32_t sectionCount() const { return static_cast<int32_t>(m_section + 1); }

 private:
  // An element (or the document) whose children are being walked.
  struct Open {
    mdom::Node node;
    int64_t first;  // the section it begins in
    bool element;
    bool container;
  };

  // Counts the node's weight; answers whether its children are walked, the
  // node then pushed onto open.
  bool enter(const mdom::Node& node, std::vector<Open>* open) {
    const int32_t type = nodeTypeOf(node);
    if (mdom::nodeKind(type) == mdom::kTextNode || mdom::nodeKind(type) == mdom::kCDATASectionNode) {
      uft::Value text;
      node.traversal()->textValue(&text, node, 0, -1);
      if (text.isString()) m_weight += uft::String::length(text);
      return false;
    }
    if (mdom::nodeKind(type) != mdom::kElementNode && type != mdom::kDocumentNode) return false;
    const bool element = mdom::nodeKind(type) == mdom::kElementNode;
    if (element && isSkippedForSections(type)) return false;
    if (element) {
      if (type == static_cast<int32_t>(xda::nameIdOf(xda::kXhtmlImg))) m_weight += kImageWeight;
      if (type == static_cast<int32_t>(xda::nameIdOf(xda::kXhtmlTable))) m_weight += kTableWeight;
      const int64_t lead = leadWeightOf(type);
      if (lead >= 0 && m_depth == 0 && m_weight + lead > kSectionBreakWeight && m_section + 1 < m_maxSections) {
        ++m_section;
        m_weight = 0;
      }
    }
    const int64_t first = m_section;
    if (element) setChunks(node, first * kSectionPacking + first);
    const bool container = element && isSectionContainer(type);
    if (container) ++m_depth;
    open->push_back(Open{node, first, element, container});
    return true;
  }

  void leave(const Open& done) {
    if (done.container) --m_depth;
    if (done.element && m_section != done.first) setChunks(done.node, done.first * kSectionPacking + m_section);
  }

  static void setChunks(const mdom::Node& node, int64_t packed) {
    const uft::Value value = packed <= uft::Value::kMaxInt ? uft::Value::fromInt(static_cast<int32_t>(packed))
                                                           : uft::Value::boxInt64(packed);
    node.traversal()->setAttribute(node, xda::attributeConfig(xda::kXdaChunksOrdinal), value);
  }

  int32_t m_maxSections;
  int64_t m_section = 0;
  int64_t m_weight = 0;
  int32_t m_depth = 0;
};

bool hasRootElement(mdom::DOM* dom) {
  mdom::Node child;
  dom->getRootNode(&child);
  if (child.isNull()) return false;
  for (child.traversal()->moveToChild(child, 0, false); !child.isNull();
       child.traversal()->moveToSibling(child, 1, false)) {
    if (mdom::nodeKind(nodeTypeOf(child)) == mdom::kElementNode) return true;
  }
  return false;
}

}  // namespace

PXFDocument::PXFDocument(dpdoc::DocumentClient* client, quorrin::AppContext& context, bool servedAsHtml)
    : m_client(client),
      m_errors(dp::CountedRef<ErrorListGroup>::share(new ErrorListGroup())),
      m_context(context),
      m_servedAsHtml(servedAsHtml) {
  xda::ExpansionServices services = reflowServices();
  m_dom.reset(xda::createSourceDOM(services));
  m_areaRenderer.setHost(&m_viewHost);
  m_processor = std::make_unique<xda::Processor>(std::move(services));
  m_processor->setOwner(this);
  m_processor->setDocumentElementIsBlock(true);
  m_processor->attachSourceDOM(m_dom.get());
  m_processor->setRootFontSize(std::floor(m_processor->resolution() * 0.16666667f + 0.5f));
}

PXFDocument::~PXFDocument() {
  // Locations a reader still holds let go of the trees first; then reads
  // still under way stop; then the area tree, which points into the
  // processor's layers, which point into the source DOM.
  detachLocations();
  m_receivers.clear();
  m_arrived.clear();
  m_loadedResources.clear();
  m_pages.release();
  m_processor.reset();
  m_dom.reset();
  // The font records only this document held go.
  mtext::sweepFontDataCache();
}

void* PXFDocument::getOptionalInterface(const char* name) {
  if (name != nullptr && std::strcmp(name, dpdoc::kCFIPathsInterface) == 0) {
    return static_cast<dpdoc::CFIPaths*>(&m_cfiPaths);
  }
  return nullptr;
}

void PXFDocument::release() {
  m_released = true;
  if (m_renderer == nullptr) delete this;
}

void PXFDocument::rendererReleased(ReflowRenderer* renderer) {
  if (renderer != m_renderer) return;
  m_renderer = nullptr;
  if (m_released) delete this;
}

dpdoc::Renderer* PXFDocument::createRenderer(dpdoc::RendererClient* client) {
  if (m_renderer != nullptr) return nullptr;
  m_renderer = new ReflowRenderer(this, client);
  return m_renderer;
}

dp::ErrorList* PXFDocument::getErrorList() {
  m_errors->addRef();
  return m_errors.get();
}

void PXFDocument::reportError(const std::string& error) {
  if (m_errors->addError(platformString(error)) && m_client != nullptr) m_client->reportDocumentEvent(0, 0);
}

void PXFDocument::report(const uft::Value& warning) { reportError(textOf(warning)); }

void PXFDocument::setURL(const dp::String& url) {
  if (m_mainRequested) return;
  m_mainRequested = true;
  if (m_client != nullptr) {
    auto* top = static_cast<dpdoc::Document*>(m_client->getOptionalInterface("dpdoc::Document_topLevel"));
    if (top != nullptr) {
      const dp::String language = top->getMetadata(dp::String("DC.language"), 0);
      if (!language.isNull()) m_processor->setDefaultLanguage(dp::String::uftString(language).atomize());
    }
    // The chapters of a book load its fonts once, not each chapter again.
    mtext::setPackageKey(m_processor->textContext(),
                         static_cast<const char*>(m_client->getOptionalInterface(dpdoc::kPackageKeyInterface)));
  }
  const char* text = url.data();
  m_urlText = text != nullptr ? text : "";
  m_url = uft::URL::parse(uft::String::fromCString(m_urlText.c_str()));
  m_mainFeed.begin(*m_dom, m_url, m_urlText, m_servedAsHtml);
  readPageMap();
  // The document's own stream always comes from the client.
  dpio::Stream* stream = m_client != nullptr ? m_client->getResourceStream(url, 0) : nullptr;
  if (stream == nullptr) {
    if (m_client != nullptr) m_client->reportLoadingState(dpdoc::kLoadingFailed, 0);
    return;
  }
  addReceiver(std::make_unique<MainStreamReceiver>(this, stream, m_urlText), stream, true);
}

void PXFDocument::addReceiver(std::unique_ptr<StreamReceiver> receiver, dpio::Stream* stream, bool withInfo) {
  StreamReceiver* client = receiver.get();
  m_receivers.emplace(client, std::move(receiver));
  stream->setStreamClient(client);
  // A stream may deliver everything, and end the receiver, inside these.
  if (withInfo) stream->requestInfo();
  if (m_receivers.count(client) == 0) return;
  stream->requestBytes(0, 0xFFFFFFFFu);
}

void PXFDocument::receiverFinished(StreamReceiver* receiver) {
  auto found = m_receivers.find(receiver);
  if (found != m_receivers.end()) m_receivers.erase(found);
}

void PXFDocument::mainBytes(const char* bytes, uint32_t length, bool final) {
  if (m_ready) return;
  m_mainFeed.write(bytes, length, final);
  if (final) finishLoading();
}

void PXFDocument::finishLoading() {
  m_byteSize = m_mainFeed.bytesReceived();
  // A document that is not well-formed shows nothing rather than the part
  // before its fault; one cut at the size limit shows what was read.
  if (m_mainFeed.parseFailed() || !hasRootElement(m_dom.get())) {
    if (!m_mainFeed.parseFailed()) reportError("F_PKG_NO_ROOT " + m_urlText);
    if (m_client != nullptr) m_client->reportLoadingState(dpdoc::kLoadingFailed, 0);
    return;
  }
  mdom::Node documentNode;
  m_dom->getRootNode(&documentNode);
  // The load binding pass: the user sheet, then every handler of the tree
  // (style sheets among them).
  ++m_delivering;
  m_processor->documentLoad().attachUserStyleSheet(documentNode);
  computeArtificialSections();
  m_processor->documentLoad().fireLoadEvent(documentNode);
  --m_delivering;
  m_ready = true;
  m_layoutValid = false;
  setViewport(m_viewportWidth, m_viewportHeight);
  deliverNodeResources();
  if (m_pageMapEnded) buildPageList();
  if (m_client != nullptr) m_client->reportLoadingState(dpdoc::kLoadingDone, 0);
}

void PXFDocument::computeArtificialSections() {
  if (!m_mainFeed.needsSections()) {
    m_sectionCount = 1;
    return;
  }
  mdom::Node documentNode;
  m_dom->getRootNode(&documentNode);
  SectionCutter cutter(kMaxSections);
  cutter.visit(documentNode);
  m_sectionCount = cutter.sectionCount();
}

dpio::Stream* PXFDocument::openResource(const uft::Value& url) {
  if (uft::URL::fromValue(url) == nullptr) return nullptr;
  const std::string text = textOf(uft::URL::toString(url));
  if (startsWith(text, "data:")) return dpio::openDataUrlStream(platformString(text), nullptr, nullptr);
  // Only the document's own container, and the engine's resources.
  if (!xda::resource_context::isInsideDocumentPackage(m_url, url) || m_client == nullptr) return nullptr;
  return m_client->getResourceStream(platformString(text), 0);
}

bool PXFDocument::requestResource(const uft::Value& url, xda::ResourceReceiver* receiver, uint32_t,
                                  uft::Value* available) {
  const std::string text = textOf(uft::URL::fromValue(url) != nullptr ? uft::URL::toString(url) : url);
  auto kept = m_loadedResources.find(text);
  if (kept == m_loadedResources.end()) {
    dpio::Stream* stream = openResource(url);
    if (stream == nullptr) return false;
    addReceiver(std::make_unique<BudgetedResourceReceiver>(this, stream, text, receiver), stream, false);
    kept = m_loadedResources.find(text);
    // Still reading: the receiver tells the waiting nodes at the end.
    if (kept == m_loadedResources.end()) return true;
  } else {
    delete receiver;
  }
  if (available != nullptr) *available = kept->second;
  return true;
}

void PXFDocument::keepResource(const std::string& url, const uft::Value& bytes) { m_loadedResources[url] = bytes; }

void PXFDocument::requestNodeResource(const mdom::Node& node, const uft::Value& url) {
  dpio::Stream* stream = openResource(url);
  if (stream == nullptr) return;
  uft::Value reference;
  if (!node.isNull()) node.traversal()->getReference(&reference, node, mdom::kWeakReference);
  const std::string text = textOf(uft::URL::toString(url));
  addReceiver(std::make_unique<NodeResourceReceiver>(this, stream, text, reference, url), stream, true);
}

void PXFDocument::nodeResourceArrived(const uft::Value& node, const uft::Value& bytes, const uft::Value& url,
                                      const uft::Value& contentType) {
  m_arrived.push_back(ArrivedResource{node, bytes, url, contentType});
  deliverNodeResources();
}

void PXFDocument::deliverNodeResources() {
  // Handed over outside the binding pass that asked for them, one at a
  // time (a sheet may ask for more).
  if (m_delivering > 0 || !m_ready) return;
  ++m_delivering;
  while (!m_arrived.empty()) {
    const ArrivedResource resource = m_arrived.front();
    m_arrived.erase(m_arrived.begin());
    const mdom::Node node = mdom::Node::fromValue(resource.node);
    if (!node.isNull() && !resource.bytes.isNull()) {
      xda::notifyResourceLoaded(*m_processor, node, resource.bytes, resource.url, resource.contentType);
      m_layoutValid = false;
      m_contentChanged = true;
    }
  }
  --m_delivering;
}

void PXFDocument::openLink(const uft::Value& url, const uft::Value& target) { m_viewHost.openLink(url, target); }

void PXFDocument::documentChanged() {
  if (m_inLayout) return;
  m_layoutValid = false;
  // What the processor reports while it takes a setting is the setting's.
  if (!m_applyingSettings) m_contentChanged = true;
}

void PXFDocument::applySettings(const std::function<void()>& apply) {
  m_applyingSettings = true;
  apply();
  m_applyingSettings = false;
  m_layoutValid = false;
}

ChapterPages::ViewSettings PXFDocument::layoutSettings() const {
  return {m_viewportWidth, m_viewportHeight, m_fontSize, m_margins[0], m_margins[1], m_margins[2], m_margins[3]};
}

void PXFDocument::pageSize(unsigned* width, unsigned* height) {
  *width = static_cast<unsigned>(m_viewportWidth);
  *height = static_cast<unsigned>(m_viewportHeight);
}

void PXFDocument::setViewport(double width, double height) {
  m_viewportWidth = width;
  m_viewportHeight = height;
  applySettings([&] {
    m_processor->environment().setViewportEnvironment(0, css::Length::make(float(width), "px"),
                                                      css::Length::make(float(height), "px"));
  });
  // A viewport past the int range (an embedded picture's box) saturates.
  m_areaRenderer.setViewport(0, 0, quorrin::truncateToInt(width), quorrin::truncateToInt(height));
}

void PXFDocument::setFontSize(double size) {
  m_fontSize = size;
  applySettings(
      [&] { m_processor->setRootFontSize(std::floor(float(size) * m_processor->resolution() / 72.0f + 0.5f)); });
}

void PXFDocument::setMargins(double top, double right, double bottom, double left) {
  m_margins[0] = top;
  m_margins[1] = right;
  m_margins[2] = bottom;
  m_margins[3] = left;
  applySettings(
      [&] { m_processor->environment().setViewportInsets(float(top), float(right), float(bottom), float(left)); });
}

void PXFDocument::removeExternalObject(ExternalObject* object) {
  m_externalObjects.erase(std::remove(m_externalObjects.begin(), m_externalObjects.end(), object),
                          m_externalObjects.end());
}

void PXFDocument::flushExternalObjects() {
  if (!m_externalRepaintPending) return;
  m_externalRepaintPending = false;
  const bool viewed = m_renderer != nullptr && m_renderer->client() != nullptr;
  const auto shown =
      viewed ? m_pages.shownObjects(m_renderer->currentPage()) : std::map<const xda::EmbeddedObject*, int32_t>();
  for (ExternalObject* object : m_externalObjects) {
    int32_t dirty[4];
    if (!object->takeDirtyRectangle(dirty) || !viewed) continue;
    const auto found = shown.find(object);
    if (found == shown.end()) continue;
    if (found->second == 1) {
      m_viewHost.invalidate(dirty[0], dirty[1], dirty[2], dirty[3]);
    } else {
      // Shown more than once: the rectangle is one placement's.
      m_viewHost.invalidateAll();
    }
  }
}

void PXFDocument::countLayoutPass() {
  m_layoutValid = true;
  m_laidOutSettings = layoutSettings();
  m_sectionChanged = false;
  ++m_layoutGeneration;
  ++m_layoutPasses;
}

void PXFDocument::ensureLayout() {
  if (!m_ready) return;
  deliverNodeResources();
  if (!m_layoutValid && !m_contentChanged && m_pages.isLaidOut() && layoutSettings() == m_laidOutSettings) {
    // The settings came back to those of the pages kept: the pages are
    // theirs, nothing to lay out.
    m_layoutValid = true;
  }
  if (!m_layoutValid && !m_contentChanged && m_pages.showKept(m_processor.get(), layoutSettings(), m_laidOutSettings)) {
    // A layout of these settings was kept aside: shown again, the layout of
    // the settings before it kept aside in its place.
    countLayoutPass();
  }
  if (m_layoutValid && m_sectionChanged) {
    // Another section of the same layout: its first page, and the layout of
    // the sections beside it kept.
    m_sectionChanged = false;
    ++m_layoutGeneration;
    m_requestedPages = 1;
    m_inLayout = true;
    m_pages.layOut(m_processor.get(), false);
    m_inLayout = false;
  }
  for (int pass = 0; pass < kMaxLayoutPasses && !m_layoutValid; ++pass) {
    // The layout of other settings is kept aside for their return; one of a
    // tree that changed since is not theirs any more.
    if (m_contentChanged) {
      m_pages.dropKept();
    } else if (m_laidOutSettings != layoutSettings()) {
      m_pages.keepAside(m_laidOutSettings);
    }
    m_contentChanged = false;
    countLayoutPass();
    m_requestedPages = 1;
    m_inLayout = true;
    // The layout pass: update events reach the expanded tree's handlers
    // first (a font-face element registers its face there).
    m_processor->processingStep().configureDocument();
    m_pages.layOut(m_processor.get());
    // The step ends once the pages are laid out: the expanding layer's
    // changes are cleared, so that the next step sees only what changes
    // from here on.
    m_processor->processingStep().flushUpdates();
    m_inLayout = false;
    // Then the nodes queued by the step hear "post-update", which empties
    // the queue. A handler that changes the document asks for another pass.
    m_processor->postUpdates().dispatch();
  }
  flushExternalObjects();
}

int32_t PXFDocument::laidOutPageCount() {
  ensureLayout();
  return m_pages.pageCount();
}

int32_t PXFDocument::laidOutPages(int32_t wanted) {
  ensureLayout();
  wanted = std::min(wanted, kMaxSectionPages);
  if (m_ready && !m_inLayout && m_pages.isLaidOut() && !m_pages.isComplete() && m_pages.pageCount() < wanted) {
    // The layout goes on where it stopped, up to the pages wanted.
    m_requestedPages = wanted;
    m_inLayout = true;
    m_pages.layOut(m_processor.get(), false);
    m_inLayout = false;
  }
  if (!m_pages.isComplete()) return m_pages.pageCount();
  if (m_shownPagesGeneration != m_layoutGeneration) {
    // The last pages of a section that show no position (the space after
    // its content) are no pages to show.
    m_shownPages = m_pages.pageCount();
    mdom::Node node;
    int32_t cluster = -1;
    while (m_shownPages > 1 && !m_pages.pageBoundary(m_shownPages - 1, false, &node, &cluster)) --m_shownPages;
    m_shownPagesGeneration = m_layoutGeneration;
  }
  return m_shownPages;
}

void PXFDocument::paintPage(int32_t page, const PaintRequest& request) {
  ensureLayout();
  m_paintErrors.clear();
  m_pages.paint(m_areaRenderer, page, request, &m_paintErrors);
  m_viewHost.reportPaintErrors(m_paintErrors);
}

namespace {

// Where the printed pages of a shown page begin, for its labels: the
// pages of the page map by their index in its page list, else the numbered
// pages by their page position.
class ShownPageLabels final : public PageLabelSource {
 public:
  ShownPageLabels(PXFDocument& document, int32_t page, const mrend::Renderer& renderer,
                  const std::vector<PageMap>* printed)
      : m_document(document), m_page(page), m_renderer(renderer), m_printed(printed) {}

  uft::Value pageName(int32_t page) override {
    if (m_printed != nullptr) return (*m_printed)[static_cast<size_t>(page)].name;
    const dp::String name = m_document.getPageName(page);
    return name.isNull() ? uft::Value() : dp::String::uftString(name);
  }
  bool layOut(const uft::Value& name, LabelLine* line) override {
    xda::Processor* processor = m_document.processor();
    m_lines.emplace_back();
    if (!layOutLabelLine(processor->textContext(), processor->defaultLanguage(), name, &m_lines.back())) return false;
    *line = m_lines.back();
    return true;
  }
  bool pageStart(int32_t page, float labelWidth, float* x, float* originY) override {
    const LocationRef start = m_printed != nullptr
                                  ? (*m_printed)[static_cast<size_t>(page)].location
                                  : LocationRef::adopt(ReflowLocation::of(m_document.getLocationFromPagePosition(page)));
    if (!start) return false;
    // The first text of the shown page that reaches the page's start.
    const mdom::Node text = m_document.chapterPages().findText(m_page, [&](const mdom::Node& node, int32_t clusters) {
      const LocationRef end = LocationRef::adopt(ReflowLocation::fromHit(&m_document, node, clusters, 1));
      return end && end->compareTo(*start) >= 0;
    });
    if (text.isNull()) return false;
    *originY = m_renderer.getNodeOriginY(text);
    // At the right edge of the nearest box the layout gave the text.
    *x = static_cast<float>(m_document.viewportWidth()) - labelWidth;
    const mdom::Node shown = m_document.chapterPages().page(m_page);
    for (mdom::Node box = text; !box.isNull() && !(box == shown); box.traversal()->moveToParent(box)) {
      const uft::Value width = mrend::attributeOf(box, mrend::kWidthAttribute);
      if (!width.isNumber()) continue;
      *x = mrend::transformBelow(box, shown).e + static_cast<float>(width.toDouble()) - labelWidth;
      break;
    }
    return true;
  }
  float viewportHeight() override { return static_cast<float>(m_document.viewportHeight()); }

 private:
  PXFDocument& m_document;
  int32_t m_page;
  const mrend::Renderer& m_renderer;
  const std::vector<PageMap>* m_printed;
  std::vector<LabelLine> m_lines;
};

}  // namespace

std::vector<mrend::PageName> PXFDocument::pageLabels(int32_t page, double beginning, double end) {
  ensureLayout();
  if (!m_textPositions.hasPageMap()) {
    ShownPageLabels source(*this, page, m_areaRenderer, nullptr);
    return pageNumberLabels(labelledPages(beginning, end, page == 0), source);
  }
  // The printed pages that begin on the screen, last first.
  std::vector<int32_t> printed;
  if (std::isfinite(beginning) && beginning >= 0) {
    for (const size_t index : m_textPositions.printedPagesOn(static_cast<int64_t>(beginning))) {
      printed.insert(printed.begin(), static_cast<int32_t>(index));
    }
  }
  ShownPageLabels source(*this, page, m_areaRenderer, &m_textPositions.pageList());
  return pageNumberLabels(printed, source);
}

void PXFDocument::withShownPage(int32_t page, const quorrin::imaging::Matrix& matrix,
                                const std::function<void(mrend::Renderer&)>& pass) {
  ensureLayout();
  m_areaRenderer.setMatrix(matrix);
  m_pages.withPage(m_areaRenderer, page, nullptr, [&] { pass(m_areaRenderer); });
}

LocationRef PXFDocument::pageBoundary(int32_t page, bool last) {
  if (page < 0 || laidOutPages(page + 1) <= page) return LocationRef();
  if (m_boundariesLayout != m_pages.layoutSerial()) {
    m_boundaries.clear();
    m_boundariesLayout = m_pages.layoutSerial();
  }
  if (m_boundaries.size() <= static_cast<size_t>(page)) m_boundaries.resize(static_cast<size_t>(page) + 1);
  PageBoundaries& kept = m_boundaries[static_cast<size_t>(page)];
  if (!kept.found[last]) {
    kept.found[last] = true;
    mdom::Node node;
    int32_t cluster = -1;
    // The hit flag is the inverse of the affinity: 0 keeps forward.
    if (m_pages.pageBoundary(page, last, &node, &cluster)) {
      kept.locations[last] = LocationRef::adopt(ReflowLocation::fromHit(this, node, cluster, last ? 1 : 0));
    }
  }
  return kept.locations[last];
}

namespace {

bool isTextNode(const mdom::Node& node) {
  const int kind = mdom::nodeKind(node.traversal()->nodeType(node));
  return kind == mdom::kTextNode || kind == mdom::kCDATASectionNode;
}

bool hasVisibleText(const mdom::Node& node) {
  uft::Value text;
  node.traversal()->textValue(&text, node, 0, -1);
  if (!text.isString()) return false;
  const char* bytes = uft::String::data(text);
  for (size_t i = 0, n = uft::String::length(text); i < n; ++i) {
    if (bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r') return true;
  }
  return false;
}

}  // namespace

void PXFDocument::setCurrentSection(int32_t section) {
  if (section == m_currentSection || section < 0 || section >= std::max(m_sectionCount, 1)) return;
  m_currentSection = section;
  m_sectionChanged = true;
}

int32_t PXFDocument::sectionOf(const ReflowLocation& location) {
  const int32_t last = std::max(m_sectionCount, 1) - 1;
  if (location.onDocumentNode()) return location.offset() == 0 ? 0 : last;
  // The first section of the nearest element that the cut marked.
  for (mdom::Node node = m_processor->sourceNodeOf(location.node()); !node.isNull();
       node.traversal()->moveToParent(node)) {
    if (mdom::nodeKind(node.traversal()->nodeType(node)) != mdom::kElementNode) continue;
    uft::Value chunks;
    node.traversal()->getAttribute(&chunks, node, xda::attributeConfig(xda::kXdaChunksOrdinal));
    if (chunks.isInt()) return std::clamp(static_cast<int32_t>(chunks.asInt() / kSectionPacking), 0, last);
  }
  return 0;
}

int32_t PXFDocument::pageOfLocation(const ReflowLocation& location) {
  setCurrentSection(sectionOf(location));
  if (laidOutPages(1) == 0) return -1;
  if (location.onDocumentNode()) return location.offset() == 0 ? 0 : completePageCount() - 1;
  // The start of an element is where its first text begins: a page that
  // begins inside the element may still begin after its start. An element
  // without text of its own (a picture) is where it is.
  LocationRef target;
  if (!isTextNode(location.node()) && location.offset() == 0) {
    ContentWalk walk(location.node(), location.node(), true, true);
    while (walk.next()) {
      if (!isTextNode(walk.node()) || !hasVisibleText(walk.node())) continue;
      target = LocationRef::adopt(ReflowLocation::create(this, walk.node(), 0, location.affinity()));
      break;
    }
  }
  const ReflowLocation& wanted = target ? *target : location;
  // Pages are laid out, twice as many each time, until one begins after
  // the location or the section ends.
  int32_t count = laidOutPageCount();
  while (!m_pages.isComplete()) {
    const LocationRef first = pageBoundary(count - 1, false);
    if (first && first->compareTo(wanted) > 0) break;
    const int32_t more = laidOutPages(count * 2);
    if (more <= count) break;
    count = more;
  }
  // The last page whose first position is not after the location; pages
  // without a position are passed over.
  int32_t low = 0;
  int32_t high = count - 1;
  LocationRef lowFirst;
  while (low < high) {
    const int32_t middle = low + (high - low + 1) / 2;
    int32_t probe = middle;
    LocationRef first;
    for (; probe <= high && !(first = pageBoundary(probe, false)); ++probe) {
    }
    if (first && first->compareTo(wanted) <= 0) {
      low = probe;
      lowFirst = first;
    } else {
      high = middle - 1;
    }
  }
  if (low > 0 && wanted.affinity() == kAffinityBackward) {
    if (!lowFirst) lowFirst = pageBoundary(low, false);
    const LocationRef previousLast = pageBoundary(low - 1, true);
    if (lowFirst && previousLast && lowFirst->compareTo(wanted) == 0 && previousLast->compareTo(wanted) == 0) --low;
  }
  return low;
}

int32_t PXFDocument::positionPageCount() {
  if (m_sectionCount <= 1) return completePageCount();
  // Every section's pages: a count that promises no page the sections do
  // not have.
  countSectionPages(INT32_MAX, UINT32_MAX);
  return static_cast<int32_t>(m_pageStarts.size());
}

void PXFDocument::countSectionPages(int32_t page, uint32_t offset) {
  ensureLayout();
  if (m_pageStartsPass != m_layoutPasses) {
    m_pageStarts.clear();
    m_sectionFirstPages.clear();
    m_countedSections = 0;
    m_pageStartsPass = m_layoutPasses;
  }
  const auto enough = [&] {
    return m_countedSections >= m_sectionCount || static_cast<int64_t>(m_pageStarts.size()) > page ||
           (!m_pageStarts.empty() && m_pageStarts.back() > offset);
  };
  if (enough()) return;
  const int32_t shown = m_currentSection;
  while (!enough()) {
    // The section counted now: its pages from the one after those noted,
    // as far as the page or offset asks (twice as many each time), each
    // noted once its section shows it will stay (a complete section drops
    // its last pages that show no position).
    const int32_t section = m_countedSections;
    setCurrentSection(section);
    if (static_cast<int32_t>(m_sectionFirstPages.size()) == section) {
      m_sectionFirstPages.push_back(static_cast<int32_t>(m_pageStarts.size()));
    }
    const int32_t noted = static_cast<int32_t>(m_pageStarts.size()) - m_sectionFirstPages.back();
    const int64_t laidOut = std::max(laidOutPageCount(), 1);
    const int64_t asked = std::max(page < INT32_MAX    ? int64_t{page} + 1 - m_sectionFirstPages.back()
                                   : offset < UINT32_MAX ? 2 * laidOut
                                                         : int64_t{kMaxSectionPages},
                                   2 * laidOut);
    const int32_t pages = laidOutPages(static_cast<int32_t>(std::min<int64_t>(asked, kMaxSectionPages)));
    const bool complete = m_pages.isComplete() || pages >= kMaxSectionPages;
    int32_t kept = pages;
    if (!complete) {
      // The last page with a position may not be the section's last.
      while (kept > noted && !pageBoundary(kept - 1, false)) --kept;
    }
    for (int32_t at = noted; at < kept; ++at) {
      // A page without a position begins where the one before it does.
      const LocationRef first = pageBoundary(at, false);
      const uint32_t before = m_pageStarts.empty() ? 0 : m_pageStarts.back();
      m_pageStarts.push_back(first ? std::max(m_textPositions.textOffsetOf(*first), before) : before);
    }
    if (complete) ++m_countedSections;
  }
  setCurrentSection(shown);
}

int32_t PXFDocument::showSectionOfPage(int32_t page) {
  if (page < 0) return -1;
  if (m_sectionCount <= 1) return laidOutPages(page + 1) > page ? page : -1;
  countSectionPages(page, UINT32_MAX);
  if (page >= static_cast<int32_t>(m_pageStarts.size())) return -1;
  const auto section = std::upper_bound(m_sectionFirstPages.begin(), m_sectionFirstPages.end(), page) - 1;
  setCurrentSection(static_cast<int32_t>(section - m_sectionFirstPages.begin()));
  return page - *section;
}

PagePositions& PXFDocument::numberedPositions() {
  m_textPositions.setPageNumbering(m_firstPageOffset, positionPageCount());
  return m_textPositions;
}

double PXFDocument::getPageCount() {
  return positionPageCount();
}

dpdoc::Location* PXFDocument::getBeginning() { return ReflowLocation::beginning(this); }

dpdoc::Location* PXFDocument::getEnd() { return ReflowLocation::end(this); }

dpdoc::Location* PXFDocument::getLocationFromBookmark(const dp::String& bookmark) {
  if (bookmark.isNull() || m_processor == nullptr) return nullptr;
  return locationFromBookmark(this, dp::String::uftString(bookmark));
}

LocationRef PXFDocument::textLocationOf(dpdoc::Location* location) {
  ReflowLocation* reflow = ReflowLocation::of(location);
  if (reflow == nullptr || reflow->host() != this) return LocationRef();
  reflow->addRef();
  return LocationRef::adopt(reflow);
}

bool PXFDocument::findText(dpdoc::Location* start, dpdoc::Location* limit, int flags, const dp::String& pattern,
                           dpdoc::Range* found) {
  if (found == nullptr || m_processor == nullptr) return false;
  const LocationRef bound = textLocationOf(limit);
  if (limit != nullptr && !bound) return false;
  const LocationRef from = textLocationOf(start);
  return pxf::findText(this, m_client, m_url, from.get(), bound.get(), flags, pattern, found);
}

dp::String PXFDocument::getText(dpdoc::Location* start, dpdoc::Location* end) {
  const LocationRef from = textLocationOf(start);
  const LocationRef to = textLocationOf(end);
  return plainText(from.get(), to.get());
}

dpdoc::ContentIterator* PXFDocument::getContentIterator(int variety, dpdoc::Location* start) {
  if (variety != 1) return nullptr;
  const LocationRef from = textLocationOf(start);
  if (!from) return nullptr;
  return new ReflowContentIterator(this, from->node(), from->offset());
}

uint32_t PXFDocument::pageStartOffset(int32_t page) {
  if (m_sectionCount > 1) {
    countSectionPages(page, UINT32_MAX);
    return page < static_cast<int32_t>(m_pageStarts.size()) ? m_pageStarts[page] : m_textPositions.documentLength() + 1;
  }
  if (laidOutPages(page + 1) <= page) return m_textPositions.documentLength() + 1;
  const LocationRef first = pageBoundary(page, false);
  return first ? m_textPositions.textOffsetOf(*first) : 0;
}

double PXFDocument::pagePositionOf(const ReflowLocation& location) {
  // The text is measured once: not before it is all there.
  if (!m_ready) return 0;
  if (laidOutPages(1) == 0) return numberedPositions().pagePositionOf(location);
  const uint32_t offset = m_textPositions.textOffsetOf(location);
  int32_t page = 0;
  if (m_sectionCount > 1) {
    // The last page that begins at or before the location; a position that
    // both ends a page and begins the next is on the next one unless its
    // affinity is backward. Sections other than the current one stay as
    // they are; the pages are counted up to the first that begins after
    // it.
    countSectionPages(INT32_MAX, offset);
    const auto after = std::upper_bound(m_pageStarts.begin(), m_pageStarts.end(), offset);
    page = std::max(static_cast<int32_t>(after - m_pageStarts.begin()) - 1, 0);
    if (page > 0 && m_pageStarts[page] == offset && location.affinity() == kAffinityBackward) --page;
  } else {
    page = pageOfLocation(location);
  }
  // The screen that shows the location, and its share of that screen's
  // text: exact, so that getLocationFromPagePosition finds the same text
  // offset again; below the next page whatever the share.
  const uint32_t start = pageStartOffset(page);
  const uint32_t next = pageStartOffset(page + 1);
  if (next <= start || offset <= start) return page;
  return std::min(page + double(offset - start) / double(next - start), std::nextafter(page + 1.0, 0.0));
}

dpdoc::Location* PXFDocument::getLocationFromPagePosition(double position) {
  if (!m_ready) return nullptr;
  if (laidOutPages(1) == 0) {
    return numberedPositions().locationFromPagePosition(position);
  }
  if (!(position >= 0) || position >= INT32_MAX) return nullptr;
  const auto page = static_cast<int32_t>(position);
  const int32_t shown = showSectionOfPage(page);
  // The page count is the position of the document's end.
  if (shown < 0) return position == positionPageCount() ? ReflowLocation::end(this) : nullptr;
  const double fraction = position - page;
  LocationRef first = pageBoundary(shown, false);
  if (fraction == 0 && first) return first.release();
  const uint32_t start = pageStartOffset(page);
  const uint32_t next = pageStartOffset(page + 1);
  const double span = next > start ? double(next - start) : 0;
  // Rounded: the share pagePositionOf gave a text offset multiplies back to
  // that offset within a rounding error either way.
  return m_textPositions.locationAtTextOffset(start + static_cast<uint32_t>(std::llround(span * fraction)));
}

dp::String PXFDocument::getPageName(double position) {
  if (!std::isfinite(position) || std::fabs(position) > 1e15) return dp::String();
  const uft::Value name = numberedPositions().pageName(position);
  return name.isNull() ? dp::String() : dp::String::fromUftString(name);
}

double PXFDocument::getPagePosition(const dp::String& name) {
  if (name.isNull()) return -1;
  return numberedPositions().pagePositionOfName(dp::String::uftString(name));
}

void PXFDocument::setPageNumbering(int firstPageOffset, int) { m_firstPageOffset = firstPageOffset; }

void PXFDocument::setPageMapURL(const dp::String& url) {
  const char* text = url.data();
  m_pageMapURL = text != nullptr ? text : "";
  m_pageMapReader.reset();
  m_pageMapBytes = 0;
  m_pageMapEnded = false;
  m_textPositions.setPageMap(!m_pageMapURL.empty());
  m_textPositions.setPageList({});
  // What the document may read is known once its own URL is.
  if (m_mainRequested) readPageMap();
}

void PXFDocument::readPageMap() {
  if (m_pageMapURL.empty()) return;
  const uft::Value href = uft::URL::parse(uft::String::fromCString(m_pageMapURL.c_str()));
  dpio::Stream* stream = openResource(href);
  if (stream == nullptr) return;
  // The reader is made now; the page list waits for the document's URL and
  // tree.
  m_pageMapReader = std::make_unique<PageMapReader>(this, &m_textPositions, href, uft::Value(),
                                                    [this](const std::string& warning) { reportError(warning); });
  addReceiver(std::make_unique<PageMapReceiver>(this, stream, m_pageMapURL), stream, false);
}

void PXFDocument::pageMapBytes(const char* bytes, uint32_t length, bool final) {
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

void PXFDocument::buildPageList() {
  if (m_pageMapReader == nullptr) return;
  m_pageMapReader->setDocumentURL(m_url);
  m_pageMapReader->finish();
  m_pageMapReader.reset();
}

dp::String PXFDocument::getMetadata(const dp::String&, int) { return dp::String(); }

namespace {

class ReflowDocumentProvider final : public dpdoc::DocumentProvider {
 public:
  explicit ReflowDocumentProvider(quorrin::AppContext& context) : m_context(context) {}

  // A new document in the provider's context for the reflowable types, else
  // null.
  [[nodiscard]] dpdoc::Document* createDocument(dpdoc::DocumentClient* client, const dp::String& mimeType) override {
    struct Accepted {
      const char* type;
      bool html;
    };
    static constexpr Accepted kTypes[] = {
        {"application/xhtml+xml", true},     {"image/svg+xml", false},       {"text/html", true},
        {"text/xml", false},                 {"application/x-dtbook+xml", false},
        {"text/x-oeb1-document", true},      {"application/xml", false}};
    size_t length = 0;
    const char* type = mimeType.data(&length);
    if (type == nullptr) return nullptr;
    for (const Accepted& accepted : kTypes) {
      if (length == std::strlen(accepted.type) && std::memcmp(type, accepted.type, length) == 0) {
        return new PXFDocument(client, m_context, accepted.html);
      }
    }
    return nullptr;
  }

 private:
  quorrin::AppContext& m_context;
};

}  // namespace

void registerReflowDocumentProvider() {
  // Built and registered once; the registry keeps it until the process ends,
  // so its documents run in the process's context.
  static dp::NeverDestroyed<ReflowDocumentProvider> provider(quorrin::defaultAppContext());
  static const bool registered = (dpdoc::registerDocumentProvider(&provider.get()), true);
  (void)registered;
}

}  // namespace pxf
