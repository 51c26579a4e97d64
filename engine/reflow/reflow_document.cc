/*
 * Builds a reflow document from its parts and passes the document interface on to them: setURL
 * starts the loader, page questions go to the pagination, and text, search and bookmark calls go
 * to free functions. Locations handed in for text, search and iteration pass through
 * textLocationOf first, which turns away those of other documents. The document deletes itself
 * once it has been released and no renderer is left, whichever comes last. The provider at the end
 * picks the MIME types for which such a document is made.
 */
#include "reflow/reflow_document.h"

#include <cmath>
#include <cstring>

#include "dom/korvel_dom.h"
#include "expansion/expander_dom.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/document_provider_registry.h"
#include "platform/never_destroyed.h"
#include "reflow/content_iterator.h"
#include "reflow/plain_text.h"
#include "reflow/reflow_bookmark.h"
#include "reflow/reflow_renderer.h"
#include "reflow/reflow_services.h"
#include "reflow/text_search.h"
#include "runtime/app_context.h"
#include "textlayout/font_dict.h"
#include "textlayout/text_context.h"

namespace pxf {

// The parts are constructed while m_dom and m_processor are still null, as both are filled in the
// body; a part's constructor must not use them.
PXFDocument::PXFDocument(dpdoc::DocumentClient* client, quorrin::AppContext& context, bool servedAsHtml)
    : m_client(client),
      m_errors(dp::CountedRef<ErrorListGroup>::share(new ErrorListGroup())),
      m_layout(*this, context, &m_viewHost),
      m_loader(*this, servedAsHtml) {
  xda::ExpansionServices services = reflowServices();
  // The DOM is made from the services before they are moved into the processor, so these two lines
  // can't change places.
  m_dom.reset(xda::createSourceDOM(services));
  m_processor = std::make_unique<xda::Processor>(std::move(services));
  m_processor->setOwner(&m_owner);
  m_processor->setDocumentElementIsBlock(true);
  m_processor->attachSourceDOM(m_dom.get());
  // A sixth of the resolution, rounded to the nearest whole number: 96 gives 16, 160 gives 27.
  m_processor->setRootFontSize(std::floor(m_processor->resolution() * 0.16666667f + 0.5f));
}

PXFDocument::~PXFDocument() {
  // Locations a reader still holds let go of the trees first; then reads
  // still under way stop; then the area tree, which points into the
  // processor's layers, which point into the source DOM.
  detachLocations();
  m_loader.stop();
  m_layout.releasePages();
  // Reset here rather than left to the members' own destruction, so that the font sweep below runs
  // after the processor is gone.
  m_processor.reset();
  m_dom.reset();
  // The font records only this document held go.
  mtext::sweepFontDataCache();
}

void* PXFDocument::getOptionalInterface(const char* name) {
  if (name != nullptr && std::strcmp(name, dpdoc::kCFIPathsInterface) == 0) {
    // The cast to CFIPaths comes before the conversion to void*, because the caller casts the
    // pointer back to that type and a base may lie at another address than the whole object.
    return static_cast<dpdoc::CFIPaths*>(&m_cfiPaths);
  }
  return nullptr;
}

void PXFDocument::release() {
  m_released = true;
  // With a renderer alive, only the flag is set and rendererReleased does the deleting. After
  // either delete no member may be touched.
  if (m_renderer == nullptr) delete this;
}

void PXFDocument::rendererReleased(ReflowRenderer* renderer) {
  // A renderer that is not the current one changes nothing.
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
  // The caller gets a reference of its own, so the list can outlive the document.
  m_errors->addRef();
  return m_errors.get();
}

void PXFDocument::reportError(const std::string& error) {
  if (m_errors->addError(dp::String::fromBytes(error.data(), error.size())) && m_client != nullptr) {
    m_client->reportDocumentEvent(0, 0);
  }
}

void PXFDocument::setURL(const dp::String& url) {
  // Only the first URL counts: once the main file has been requested, a later call leaves URL,
  // language and package key as they are.
  if (m_loader.mainRequested()) return;
  if (m_client != nullptr) {
    // Asks the client for the document this one is part of, whose language becomes the default
    // here. Without such a document, or without a language in it, the processor keeps its own
    // default.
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
  // Comes last, so that the language, the package key and the URL are in place before any content
  // is read.
  m_loader.readMain(url);
}

double PXFDocument::getPageCount() { return m_pagination.pageCount(); }

dpdoc::Location* PXFDocument::getBeginning() { return ReflowLocation::beginning(this); }

dpdoc::Location* PXFDocument::getEnd() { return ReflowLocation::end(this); }

dpdoc::Location* PXFDocument::getLocationFromBookmark(const dp::String& bookmark) {
  if (bookmark.isNull() || m_processor == nullptr) return nullptr;
  return locationFromBookmark(this, dp::String::uftString(bookmark));
}

LocationRef PXFDocument::textLocationOf(dpdoc::Location* location) {
  ReflowLocation* reflow = ReflowLocation::of(location);
  // A location of another document is refused, since its node belongs to that document's trees.
  if (reflow == nullptr || reflow->host() != this) return LocationRef();
  // adopt takes over a reference without adding one, so the reference is added here and given back
  // when the LocationRef goes.
  reflow->addRef();
  return LocationRef::adopt(reflow);
}

bool PXFDocument::findText(dpdoc::Location* start, dpdoc::Location* limit, int flags, const dp::String& pattern,
                           dpdoc::Range* found) {
  if (found == nullptr || m_processor == nullptr) return false;
  const LocationRef bound = textLocationOf(limit);
  // Tells a missing limit from an unusable one: a null limit passes on as no bound, while a limit
  // that textLocationOf refuses ends the search.
  if (limit != nullptr && !bound) return false;
  const LocationRef from = textLocationOf(start);
  // The namespace is needed: inside the class the plain name finds this member, not the free
  // function.
  return pxf::findText(this, m_client, m_url, from.get(), bound.get(), flags, pattern, found);
}

dp::String PXFDocument::getText(dpdoc::Location* start, dpdoc::Location* end) {
  // Both references hold until plainText returns. A refused location arrives there as null, which
  // gives a null string.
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

double PXFDocument::pagePositionOf(const ReflowLocation& location) { return m_pagination.pagePositionOf(location); }

dpdoc::Location* PXFDocument::getLocationFromPagePosition(double position) {
  return m_pagination.locationFromPagePosition(position);
}

dp::String PXFDocument::getPageName(double position) { return m_pagination.pageName(position); }

double PXFDocument::getPagePosition(const dp::String& name) { return m_pagination.pagePosition(name); }

void PXFDocument::setPageNumbering(int firstPageOffset, int) { m_pagination.setFirstPageOffset(firstPageOffset); }

void PXFDocument::setPageMapURL(const dp::String& url) { m_loader.setPageMapURL(url); }

// Answers null for every name; a reflow file offers no metadata through this interface.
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
    // The flag tells the document whether its type counts as HTML.
    static constexpr Accepted kTypes[] = {
        {"application/xhtml+xml", true},     {"image/svg+xml", false},       {"text/html", true},
        {"text/xml", false},                 {"application/x-dtbook+xml", false},
        {"text/x-oeb1-document", true},      {"application/xml", false}};
    size_t length = 0;
    const char* type = mimeType.data(&length);
    if (type == nullptr) return nullptr;
    for (const Accepted& accepted : kTypes) {
      // The length is compared first, so a type matches only as a whole and byte for byte:
      // "text/html; charset=utf-8" has 24 bytes, not 9, and gets no document.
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
  // A local static is initialised once, even with several threads calling; the comma expression
  // makes the registration part of that and yields the true that is stored.
  static const bool registered = (dpdoc::registerDocumentProvider(&provider.get()), true);
  (void)registered;
}

}  // namespace pxf
