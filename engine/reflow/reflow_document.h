#pragma once

#include <memory>
#include <string>

#include "expansion/document_processor.h"
#include "platform/counted_ref.h"
#include "foundation/value.h"
#include "platform/document.h"
#include "platform/error_list.h"
#include "reflow/cfi_path.h"
#include "reflow/document_layout.h"
#include "reflow/document_loader.h"
#include "reflow/document_sections.h"
#include "reflow/embedded_documents.h"
#include "reflow/pagination.h"
#include "reflow/reflow_location.h"
#include "reflow/reflow_processor_owner.h"
#include "reflow/reflow_view_host.h"

namespace mdom {
class KorvelDOM;
}
namespace quorrin {
class AppContext;
}

namespace pxf {

class ReflowRenderer;

// One reflowable XML file (XHTML, HTML written as XML, SVG, DTBook, OEB 1
// content or plain XML) as a document, whether the binding opens it or an
// EPUB package opens it as a chapter: the document face over its parts. It
// owns its source DOM and the expansion processor over it. Its loader
// (DocumentLoader) reads what it reads; its processor owner
// (ReflowProcessorOwner) answers what the processor asks; its layout
// (DocumentLayout) makes its pages, cut into sections (DocumentSections) and
// counted into page positions (Pagination); its view host (ReflowViewHost)
// is its area-tree renderer's host; EmbeddedDocuments lists the documents it
// embeds. It is the host of its locations (LocationHost). Every
// chapter has its own DOM, processor and area tree. The layout (viewport,
// font size, margins) is the document's: its renderer sets it and the page
// count follows it.
//
// Lifetime: release destroys the document unless its renderer is still
// alive; then the renderer's release destroys both. Nothing here throws.
class PXFDocument final : public dpdoc::Document, public LocationHost {
 public:
  // The document, its layout and its renderers run in context, which must
  // outlive the document. servedAsHtml: the file's type is an HTML one.
  PXFDocument(dpdoc::DocumentClient* client, quorrin::AppContext& context, bool servedAsHtml = false);
  PXFDocument(const PXFDocument&) = delete;
  PXFDocument& operator=(const PXFDocument&) = delete;

  // --- dpdoc::Document ---
  void release() override;
  // dpdoc::kCFIPathsInterface: the EPUB CFI paths of its locations.
  [[nodiscard]] void* getOptionalInterface(const char* name) override;
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] int getCapabilities() override { return 0; }
  void setURL(const dp::String& url) override;
  [[nodiscard]] dp::String getMetadata(const dp::String& name, int index) override;
  [[nodiscard]] dpdoc::TOCItem* getTOCRoot() override { return nullptr; }
  [[nodiscard]] dpdoc::Location* getBeginning() override;
  [[nodiscard]] dpdoc::Location* getEnd() override;
  // The location of a reflow bookmark (see locationFromBookmark), or null.
  [[nodiscard]] dpdoc::Location* getLocationFromBookmark(const dp::String& bookmark) override;
  // The next (previous) occurrence of pattern from start (see pxf::findText),
  // both taken as text locations (textLocationOf). A limit without text
  // location finds nothing rather than search past it.
  bool findText(dpdoc::Location* start, dpdoc::Location* limit, int flags, const dp::String& pattern,
                dpdoc::Range* found) override;
  // The plain text between two locations (see plainText); null when either
  // is not a location of this document's text (textLocationOf).
  [[nodiscard]] dp::String getText(dpdoc::Location* start, dpdoc::Location* end) override;
  // Page positions: see Pagination.
  [[nodiscard]] double getPageCount() override;
  [[nodiscard]] dpdoc::Location* getLocationFromPagePosition(double position) override;
  [[nodiscard]] dp::String getPageName(double position) override;
  [[nodiscard]] double getPagePosition(const dp::String& name) override;
  // Keeps the first-page offset; the page count is the layout's, which is
  // the one an owner announces back.
  void setPageNumbering(int firstPageOffset, int pageCount) override;
  // See DocumentLoader::setPageMapURL.
  void setPageMapURL(const dp::String& url) override;
  // Variety 1 only: a ReflowContentIterator at the start's node and offset
  // (the start is not kept); null for other varieties or starts.
  [[nodiscard]] dpdoc::ContentIterator* getContentIterator(int variety, dpdoc::Location* start) override;
  // The document's one renderer (owned by the caller); null while one is
  // alive.
  [[nodiscard]] dpdoc::Renderer* createRenderer(dpdoc::RendererClient* client) override;
  [[nodiscard]] dp::ErrorList* getErrorList() override;
  void setDocumentPassword(const dp::String&) override {}
  [[nodiscard]] int getPageProgressionDirection() override { return 0; }

  // --- LocationHost ---
  [[nodiscard]] xda::Processor* processor() override { return m_processor.get(); }
  // The location's page position (see Pagination).
  [[nodiscard]] double pagePositionOf(const ReflowLocation& location) override;
  // The layer node an area-tree node of the pages stands for (see
  // ChapterPages::layerNodeOf).
  [[nodiscard]] mdom::Node layerNodeOf(const mdom::Node& areaNode) override {
    return m_layout.chapterPages().layerNodeOf(areaNode);
  }

  // --- The document's parts ---
  [[nodiscard]] DocumentLoader& loader() { return m_loader; }
  [[nodiscard]] DocumentLayout& layout() { return m_layout; }
  [[nodiscard]] DocumentSections& sections() { return m_sections; }
  [[nodiscard]] Pagination& pagination() { return m_pagination; }
  [[nodiscard]] EmbeddedDocuments& embedded() { return m_embedded; }
  [[nodiscard]] ReflowViewHost& viewHost() { return m_viewHost; }
  // The source DOM, which the loader parses the document's file into.
  [[nodiscard]] mdom::KorvelDOM& sourceDOM() const { return *m_dom; }

  // Adds the error string to the list; tells the client when it is new.
  void reportError(const std::string& error);
  // The document's URL value, null before setURL, and its text.
  [[nodiscard]] const uft::Value& url() const { return m_url; }
  [[nodiscard]] const std::string& urlText() const { return m_urlText; }
  // The renderer goes: forgotten (and the document destroyed when its
  // holder has released it).
  void rendererReleased(ReflowRenderer* renderer);
  [[nodiscard]] ReflowRenderer* renderer() const { return m_renderer; }
  [[nodiscard]] dpdoc::DocumentClient* client() const { return m_client; }

 private:
  ~PXFDocument() override;
  // location as a reflow location of this document, or empty.
  [[nodiscard]] LocationRef textLocationOf(dpdoc::Location* location);

  dpdoc::DocumentClient* m_client;       // borrowed
  ReflowRenderer* m_renderer = nullptr;  // alive while not null; not owned
  ReflowViewHost m_viewHost{*this};
  dp::CountedRef<ErrorListGroup> m_errors;
  // Outlives the processor, whose trees hold the objects.
  EmbeddedDocuments m_embedded{*this};
  ReflowProcessorOwner m_owner{*this};
  std::unique_ptr<mdom::KorvelDOM> m_dom;
  std::unique_ptr<xda::Processor> m_processor;
  DocumentLayout m_layout;
  DocumentSections m_sections{*this};
  Pagination m_pagination{*this};
  DocumentLoader m_loader;
  DocumentCFIPaths m_cfiPaths{this};
  uft::Value m_url;  // a URL value, null before setURL
  std::string m_urlText;
  bool m_released = false;
};

// Registers the provider of reflow documents with the document-provider
// registry on the first call; later calls do nothing. It answers
// "application/xhtml+xml", "image/svg+xml", "text/html", "text/xml",
// "application/x-dtbook+xml", "text/x-oeb1-document" and "application/xml".
void registerReflowDocumentProvider();

}  // namespace pxf
