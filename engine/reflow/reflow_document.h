#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arearender/page_name.h"
#include "arearender/range_geometry.h"
#include "arearender/renderer.h"
#include "expansion/document_processor.h"
#include "foundation/value.h"
#include "layout/layout_context.h"
#include "platform/document.h"
#include "platform/error_list.h"
#include "reflow/cfi_path.h"
#include "reflow/chapter_pages.h"
#include "reflow/main_stream_feed.h"
#include "reflow/page_map_reader.h"
#include "reflow/page_positions.h"
#include "reflow/reflow_location.h"
#include "reflow/reflow_view_host.h"

namespace mdom {
class KorvelDOM;
}
namespace quorrin {
class AppContext;
}

namespace dpio {
class Stream;
}

namespace pxf {

class ExternalObject;
class ReflowRenderer;
class StreamReceiver;

// What the embedded documents below one top-level document take: the
// documents alive, and the bytes of the chapters among them (documents laid
// out in full as text, not SVG pictures) loaded so far.
struct EmbeddedBudget {
  int32_t documents = 0;
  uint64_t chapterBytes = 0;
};

// One reflowable XML file (XHTML, HTML written as XML, SVG, DTBook, OEB 1
// content or plain XML) as a document, whether the binding opens it or an
// EPUB package opens it as a chapter. It reads everything through its
// client's streams (data: URLs it decodes itself): its own file, parsed into
// its source DOM as the bytes arrive (MainStreamFeed), then the style sheets
// and fonts that its processor asks for while it expands the tree. It is its
// processor's owner; its view host (ReflowViewHost) is its area-tree
// renderer's host. Every chapter has its own DOM, processor and area tree.
// The layout (viewport, font size, margins) is the document's: its renderer
// sets it and the page count follows it.
//
// Resources: only URLs of the document's own container (for a file, its
// folder; for a chapter, the entries of its package, which its client
// serves), data: and res:/// URLs are opened; every read is capped.
//
// Lifetime: release destroys the document unless its renderer is still
// alive; then the renderer's release destroys both. Nothing here throws.
class PXFDocument final : public dpdoc::Document,
                          public xda::ProcessorOwner,
                          public layout::ProblemReporter,
                          public LocationHost {
 public:
  // The most sections a document is cut into (they are packed in 15 bits).
  static constexpr int32_t kMaxSections = 32767;
  // The most bytes a style sheet or other resource read keeps.
  static constexpr uint32_t kMaxResourceBytes = 4u << 20;
  // Passes of one layout update at most.
  static constexpr int kMaxLayoutPasses = 51;
  // The most pages a section is laid out into.
  static constexpr int32_t kMaxSectionPages = 32767;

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
  // Page positions: without a page map, the screens of the current layout
  // (the whole part the screen that shows a location, the fraction the part
  // of that screen's text before it), pages named by their number plus the
  // first-page offset; with one, its pages (PagePositions). A document cut
  // into sections, whose other sections' pages are not laid out, divides
  // its text evenly into the pages its laid-out section's share gives; so
  // does one without any laid-out page.
  [[nodiscard]] double getPageCount() override;
  [[nodiscard]] dpdoc::Location* getLocationFromPagePosition(double position) override;
  [[nodiscard]] dp::String getPageName(double position) override;
  [[nodiscard]] double getPagePosition(const dp::String& name) override;
  // Keeps the first-page offset; the page count is the layout's, which is
  // the one an owner announces back.
  void setPageNumbering(int firstPageOffset, int pageCount) override;
  // Reads the page map at url (a URL the document may read); an empty URL
  // drops the page map. Its page list is built once both it and the
  // document are loaded.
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

  // --- xda::ProcessorOwner ---
  void documentChanged() override;
  // An ExternalObject (external_object.h) of url, or null.
  [[nodiscard]] uft::Value loadExternalDocument(const uft::Value& url, const uft::Value& referrer) override;
  void pageSize(unsigned* width, unsigned* height) override;
  // Layout is never cut short: a refusal would leave pages half made.
  int canContinueProcessing(int, int) override { return 1; }
  // One page set per section; the layout lays out the current section as
  // far as the pages asked of it (laidOutPages).
  int pageSetCount() override { return m_sectionCount > 1 ? m_sectionCount : 1; }
  int currentPageSet() override { return m_currentSection; }
  int pageCountOfSet(int) override { return m_requestedPages; }
  // A resource asked with a byte budget (a font): read once, counted as it
  // arrives; past the budget "W_PXF_FONTS_TOO_LONG <url>" and no bytes.
  bool requestResource(const uft::Value& url, xda::ResourceReceiver* receiver, uint32_t maxSize,
                       uft::Value* available) override;
  // A style sheet of node: its bytes reach the node's handler once the
  // current pass is over.
  void requestNodeResource(const mdom::Node& node, const uft::Value& url) override;
  void openLink(const uft::Value& url, const uft::Value& target) override;
  // Into the document's error list.
  void reportWarning(const std::string& warning) override { reportError(warning); }

  // --- LocationHost ---
  [[nodiscard]] xda::Processor* processor() override { return m_processor.get(); }
  // The location's page position (see getPageCount).
  [[nodiscard]] double pagePositionOf(const ReflowLocation& location) override;
  // The layer node an area-tree node of the pages stands for (see
  // ChapterPages::layerNodeOf).
  [[nodiscard]] mdom::Node layerNodeOf(const mdom::Node& areaNode) override { return m_pages.layerNodeOf(areaNode); }

  // --- For the renderer and the stream receivers ---
  // The main stream's bytes (parsed as they come) and its end.
  void mainBytes(const char* bytes, uint32_t length, bool final);
  // A budgeted read ended with these bytes (null past the budget): later
  // requests of url are answered from them.
  void keepResource(const std::string& url, const uft::Value& bytes);
  // A receiver's read ended: it is destroyed.
  void receiverFinished(StreamReceiver* receiver);
  // Bytes of the page map, and its end.
  void pageMapBytes(const char* bytes, uint32_t length, bool final);
  // A style sheet or other resource of node arrived (node reference, bytes
  // or null, URL, content type).
  void nodeResourceArrived(const uft::Value& node, const uft::Value& bytes, const uft::Value& url,
                           const uft::Value& contentType);
  // Adds the error string to the list; tells the client when it is new.
  void reportError(const std::string& error);
  // layout::ProblemReporter: a warning of layout goes to the error list.
  void report(const uft::Value& warning) override;
  // A stream for url when the document may read it, else null: its own
  // URL and its container's URLs through the client, data: decoded here.
  [[nodiscard]] dpio::Stream* openResource(const uft::Value& url);

  [[nodiscard]] bool isReady() const { return m_ready; }
  // The document's URL value, null before setURL, and its text.
  [[nodiscard]] const uft::Value& url() const { return m_url; }
  [[nodiscard]] const std::string& urlText() const { return m_urlText; }
  // What the embedded documents below this document take when it is a
  // top-level one; an embedded document's own budget stays unused, its
  // embeds counting into its top-level document's (ExternalObject).
  [[nodiscard]] const std::shared_ptr<EmbeddedBudget>& embeddedBudget() const { return m_embeddedBudget; }
  // The documents this document embeds, while they live (not owned).
  void addExternalObject(ExternalObject* object) { m_externalObjects.push_back(object); }
  void removeExternalObject(ExternalObject* object);
  // An embedded document asked for a repaint: the next layout update
  // flushes the embedded documents' dirty rectangles.
  void externalRepaintPending() { m_externalRepaintPending = true; }
  // Sends each embedded document's dirty rectangle to the view: as it is
  // when the shown page shows the document once, the whole view when it
  // shows it more than once, nothing when it does not show it; each
  // rectangle is emptied.
  void flushExternalObjects();
  [[nodiscard]] xda::Processor* processor() const { return m_processor.get(); }
  [[nodiscard]] int32_t sectionCount() const { return m_sectionCount; }
  // The section laid out (its pages are the layout's); another one is laid
  // out at the next layout.
  [[nodiscard]] int32_t currentSection() const { return m_currentSection; }
  void setCurrentSection(int32_t section);
  // The section that holds a location of this document: the first for the
  // beginning, the last for the end.
  [[nodiscard]] int32_t sectionOf(const ReflowLocation& location);
  [[nodiscard]] uint32_t byteSize() const { return m_byteSize; }
  // The sections, from the first, whose pages the page positions of this
  // layout have counted to their end: those before the pages asked for.
  [[nodiscard]] int32_t countedSections() const {
    return m_pageStartsPass == m_layoutPasses ? m_countedSections : 0;
  }

  // Layout settings of the renderer face. Settings that come back to those
  // of the pages laid out last, with the tree unchanged, find those pages
  // valid: a font size changed and changed back before the document was
  // laid out again costs no layout.
  void setViewport(double width, double height);
  [[nodiscard]] double viewportWidth() const { return m_viewportWidth; }
  [[nodiscard]] double viewportHeight() const { return m_viewportHeight; }
  void setFontSize(double size);
  [[nodiscard]] double fontSize() const { return m_fontSize; }
  void setMargins(double top, double right, double bottom, double left);
  // Brings the pages up to date with the settings, the tree and the
  // current section; only the pages asked for so far are laid out.
  void ensureLayout();
  // The pages of the current section laid out so far.
  [[nodiscard]] int32_t laidOutPageCount();
  // Lays the current section out up to `wanted` pages (fewer when it has
  // fewer, kMaxSectionPages at most); the pages laid out then, without the
  // last pages of a complete section that show no position.
  int32_t laidOutPages(int32_t wanted);
  // Lays the current section out to its end: its page count.
  [[nodiscard]] int32_t completePageCount() { return laidOutPages(kMaxSectionPages); }
  // Counts the layout passes: caches of the current layout keep it.
  [[nodiscard]] int32_t layoutGeneration() const { return m_layoutGeneration; }
  // The first (last) position that a laid-out page shows, with the affinity
  // that keeps it on that page (forward for the first, backward for the
  // last); empty when the page shows none. Found once per layout of the
  // section: the location shared by every caller.
  [[nodiscard]] LocationRef pageBoundary(int32_t page, bool last);
  // The laid-out page that shows a location of this document (its section
  // laid out first): the last page that begins at or before it (a position
  // both ending one page and beginning the next is on the next one unless
  // its affinity is backward); the beginning is on the first page and the
  // end on the last. -1 when nothing is laid out.
  [[nodiscard]] int32_t pageOfLocation(const ReflowLocation& location);
  [[nodiscard]] const ChapterPages& chapterPages() const { return m_pages; }
  // Paints a page of the current layout (see ChapterPages::paint) through
  // the area-tree renderer; the renderer's errors go to the view's client.
  void paintPage(int32_t page, const PaintRequest& request);
  // The labels of the printed pages that begin on a shown page (see
  // pageNumberLabels), from the page positions of its beginning and end.
  [[nodiscard]] std::vector<mrend::PageName> pageLabels(int32_t page, double beginning, double end);
  // Runs `pass` with the area-tree renderer showing a page of the current
  // layout under the view matrix (see ChapterPages::withPage).
  void withShownPage(int32_t page, const quorrin::imaging::Matrix& matrix,
                     const std::function<void(mrend::Renderer&)>& pass);
  // The renderer goes: forgotten (and the document destroyed when its
  // holder has released it).
  void rendererReleased(ReflowRenderer* renderer);
  [[nodiscard]] ReflowRenderer* renderer() const { return m_renderer; }
  [[nodiscard]] dpdoc::DocumentClient* client() const { return m_client; }

 private:
  ~PXFDocument() override;
  void finishLoading();
  // Runs apply, which hands a layout setting to the processor; the layout
  // is then out of date.
  void applySettings(const std::function<void()>& apply);
  // Viewport width and height, font size, margins (top, right, bottom,
  // left).
  [[nodiscard]] ChapterPages::ViewSettings layoutSettings() const;
  // The pages now shown are those of the current settings, from a new
  // layout pass or one kept aside: the layout is valid for them and counts
  // one more generation and pass.
  void countLayoutPass();
  void computeArtificialSections();
  void deliverNodeResources();
  void addReceiver(std::unique_ptr<StreamReceiver> receiver, dpio::Stream* stream, bool withInfo);
  // location as a reflow location of this document, or empty.
  [[nodiscard]] LocationRef textLocationOf(dpdoc::Location* location);
  // The pages of the page positions (see getPageCount).
  [[nodiscard]] int32_t positionPageCount();
  // The page numbering of the positions brought up to those pages.
  PagePositions& numberedPositions();
  // The text offset where a page's first position lies (0 when it shows
  // none); past the last page, the end of the text. Pages count through
  // all sections.
  [[nodiscard]] uint32_t pageStartOffset(int32_t page);
  // Makes the section of a page (counted through all sections) current:
  // the page within it, or -1 past the last page.
  [[nodiscard]] int32_t showSectionOfPage(int32_t page);
  // Notes where each page begins (m_pageStarts, m_sectionFirstPages),
  // section after section from the first, once a layout pass: on until the
  // pages noted pass `page` or one begins after text offset `offset`, or
  // every section is counted. The current section stays.
  void countSectionPages(int32_t page, uint32_t offset);
  // Opens the page map's stream.
  void readPageMap();
  void buildPageList();

  dpdoc::DocumentClient* m_client;       // borrowed
  ReflowRenderer* m_renderer = nullptr;  // alive while not null; not owned
  ReflowViewHost m_viewHost{*this};
  dp::CountedRef<ErrorListGroup> m_errors;
  // Outlives the processor, whose trees hold the objects.
  std::vector<ExternalObject*> m_externalObjects;
  bool m_externalRepaintPending = false;
  std::unique_ptr<mdom::KorvelDOM> m_dom;
  std::unique_ptr<xda::Processor> m_processor;
  ChapterPages m_pages;
  PagePositions m_textPositions{this};
  DocumentCFIPaths m_cfiPaths{this};
  // The execution context the area renderer paints in.
  quorrin::AppContext& m_context;
  mrend::Renderer m_areaRenderer{m_context};
  uft::Value m_url;  // a URL value, null before setURL
  std::string m_urlText;
  std::shared_ptr<EmbeddedBudget> m_embeddedBudget = std::make_shared<EmbeddedBudget>();
  // Reads under way, each destroyed when its stream ends.
  std::map<StreamReceiver*, std::unique_ptr<StreamReceiver>> m_receivers;
  // Resources read to the end, by URL text: asked again, they are answered
  // from here.
  std::map<std::string, uft::Value> m_loadedResources;
  struct ArrivedResource {
    uft::Value node, bytes, url, contentType;
  };
  std::vector<ArrivedResource> m_arrived;

  // Main stream.
  MainStreamFeed m_mainFeed{[this](const std::string& error) { reportError(error); }};
  bool m_mainRequested = false;
  bool m_servedAsHtml = false;
  bool m_ready = false;
  uint32_t m_byteSize = 0;
  int32_t m_sectionCount = 0;
  int32_t m_currentSection = 0;

  // Layout.
  double m_viewportWidth = 300.0;
  double m_viewportHeight = 150.0;
  double m_fontSize = 12.0;
  double m_margins[4] = {0, 0, 0, 0};
  bool m_layoutValid = false;
  // The settings of the last layout pass, and whether the tree or its
  // resources changed since.
  ChapterPages::ViewSettings m_laidOutSettings{};
  bool m_contentChanged = true;
  bool m_applyingSettings = false;
  // Only the current section changed since the last layout: the layout
  // goes on with it, the sections beside it keeping their pages.
  bool m_sectionChanged = false;
  bool m_inLayout = false;
  // The pages of the current section the layout is asked for.
  int32_t m_requestedPages = 1;
  int32_t m_layoutGeneration = 0;
  // The pages of the complete current section that laidOutPages answers,
  // counted for layout generation m_shownPagesGeneration.
  int32_t m_shownPages = 0;
  int32_t m_shownPagesGeneration = -1;
  // Layout passes that laid out from the settings (not a section change).
  int32_t m_layoutPasses = 0;
  // A document of several sections: the text offset of the first position
  // of every page, the pages of all sections in order, and the first page
  // of each section; counted for layout pass m_pageStartsPass.
  // The sections counted to their end are the first m_countedSections;
  // the pages noted after theirs are the first ones of the next section.
  std::vector<uint32_t> m_pageStarts;
  std::vector<int32_t> m_sectionFirstPages;
  int32_t m_countedSections = 0;
  int32_t m_pageStartsPass = -1;
  // The boundaries of the current section's pages (first, then last) found
  // so far, for layout m_boundariesLayout of the pages (layoutSerial): the
  // source position of an area node takes a style resolution.
  struct PageBoundaries {
    std::array<LocationRef, 2> locations;
    std::array<bool, 2> found{false, false};
  };
  std::vector<PageBoundaries> m_boundaries;
  uint32_t m_boundariesLayout = 0;
  int m_firstPageOffset = 0;

  // Page map: its URL text, its reader while it is read and whether its
  // stream has ended.
  std::string m_pageMapURL;
  std::unique_ptr<PageMapReader> m_pageMapReader;
  uint32_t m_pageMapBytes = 0;
  bool m_pageMapEnded = false;

  int m_delivering = 0;
  bool m_released = false;
  std::string m_paintErrors;
};

// Registers the provider of reflow documents with the document-provider
// registry on the first call; later calls do nothing. It answers
// "application/xhtml+xml", "image/svg+xml", "text/html", "text/xml",
// "application/x-dtbook+xml", "text/x-oeb1-document" and "application/xml".
void registerReflowDocumentProvider();

}  // namespace pxf
