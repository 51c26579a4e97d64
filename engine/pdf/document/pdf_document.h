#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rect.h"
#include "pdf/document/error_reporter.h"
#include "pdf/document/page_geometry.h"
#include "pdf/document/pdf_location.h"
#include "pdf/store/object.h"
#include "platform/document.h"
#include "runtime/app_context.h"
#include "runtime/counted.h"
#include "runtime/try_frame.h"

class ErrorList;

namespace quorrin::pdf::store {
class FileSource;
class Store;
}  // namespace quorrin::pdf::store

namespace quorrin::pdf::render {
class ProgramCache;
}  // namespace quorrin::pdf::render

namespace quorrin::pdf::text {
class CachedPageText;
class FoldedPageText;
class FoldedTextCache;
class FontCache;
class PageTextCache;
struct EmitOptions;
struct TextPosition;
}  // namespace quorrin::pdf::text

namespace dpdoc {
// An annotation of a PDF document as the application holds it; the PDF
// annotation objects derive from it.
class Annotation {
 public:
  virtual ~Annotation() = default;
};
}  // namespace dpdoc

namespace empdf {

// The annotation list of a document, attached by the annotations area the
// first time it is asked for (the document forwards its annotation
// operations to it and destroys it before the store).
class DocumentAnnotations {
 public:
  virtual ~DocumentAnnotations() = default;
  [[nodiscard]] virtual dpdoc::Annotation* create(const uft::Value& properties) = 0;
  virtual void remove(dpdoc::Annotation* annotation) = 0;
  // The annotation of `page` under a page-space point at a view scale,
  // which fills `properties`; null when none. Raises what reading the
  // page's annotations raises.
  [[nodiscard]] virtual dpdoc::Annotation* hitTest(double x, double y, double scale, int32_t page,
                                                   uft::Value& properties) = 0;
};

class PDFStreamDataSource;
class PDFStreamReceiver;

// The widest rotated page width and, per page, the sum of the rotated
// heights up to it.
struct ScrollablePageInfo {
  double maxPageWidth = 0;
  std::vector<double> pageBottoms;
};

// A PDF file as a document of the engine: opened from the stream of its URL
// through the object store, it answers page count, locations and bookmarks,
// the outline, page labels, metadata, renderers and saving.
//
// Lifetime: the document counts its holders. The application holds it
// until release; every renderer, location and outline item it hands out
// holds it too, so the document (and the store their handles point into)
// goes only when the last of them is released.
//
// Every public operation catches the errors of the core and reports them
// (operation name, severity) through the document's ErrorReporter, then
// answers its failure value. An operation of a document that is not open
// answers its empty value without a report. Nothing here throws.
class PDFDocument final : public dpdoc::Document {
 public:
  // Every allocation and try frame of the document and of what it hands out
  // runs in context, which must outlive the document.
  PDFDocument(dpdoc::DocumentClient* client, quorrin::AppContext& context);
  PDFDocument(const PDFDocument&) = delete;
  PDFDocument& operator=(const PDFDocument&) = delete;

  // --- dpdoc::Document ---
  void release() override;
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] int getCapabilities() override { return 1; }
  // Keeps the URL and asks the client for its stream; the open sequence
  // starts when the stream reports its length. A second call is an internal
  // error and changes nothing.
  void setURL(const dp::String& url) override;
  // "DC.title", "DC.creator" and "DC.date" from the trailer's "Info",
  // "page-progression-direction" from the catalog's "ViewerPreferences";
  // null for other names and for an index above 0.
  [[nodiscard]] dp::String getMetadata(const dp::String& name, int index) override;
  [[nodiscard]] dpdoc::TOCItem* getTOCRoot() override;
  [[nodiscard]] dpdoc::Location* getBeginning() override;
  [[nodiscard]] dpdoc::Location* getEnd() override;
  [[nodiscard]] dpdoc::Location* getLocationFromBookmark(const dp::String& bookmark) override;
  // Searches the text from `start` to `end` (flags: 1 match case, 2
  // backwards, 4 whole words, 8 wrap, 16 fold accents); the match goes to
  // `found` as two new locations. Asks the client whether to go on before
  // each page.
  bool findText(dpdoc::Location* start, dpdoc::Location* end, int flags, const dp::String& text,
                dpdoc::Range* found) override;
  // The text between two locations (in either order), or null.
  [[nodiscard]] dp::String getText(dpdoc::Location* start, dpdoc::Location* end) override;
  [[nodiscard]] double getPageCount() override { return getIntPageCount(); }
  [[nodiscard]] dpdoc::Location* getLocationFromPagePosition(double position) override;
  [[nodiscard]] dp::String getPageName(double position) override;
  [[nodiscard]] double getPagePosition(const dp::String& pageName) override;
  // Variant 1: reads the text unit by unit from `start`; null otherwise.
  [[nodiscard]] dpdoc::ContentIterator* getContentIterator(int variant, dpdoc::Location* start) override;
  [[nodiscard]] dpdoc::Renderer* createRenderer(dpdoc::RendererClient* client) override;
  [[nodiscard]] dp::ErrorList* getErrorList() override;
  // Opens an encrypted document with a user or owner password; a null
  // password ends the password dialogue. A wrong or unencodable password is
  // reported ("W_PDF_STD_SECURITY_PASSWORD") and asked for again.
  void setDocumentPassword(const dp::String& password) override;
  [[nodiscard]] int getPageProgressionDirection() override;
  // Appends the changes to the document's own file; false (reported) when
  // that fails or the document is not open.
  bool updateDocument() override;
  // Writes a copy with the changes to a new file; 1 on success.
  uintptr_t saveDocument(const dp::String& url) override;
  // True when the store lists changed objects.
  [[nodiscard]] bool hasUnsavedChanges() override;
  // The report of the last failed save or update; null after a success.
  [[nodiscard]] dp::String saveFailure() override;
  // Through the attached annotation list: null, or nothing, without one.
  [[nodiscard]] dpdoc::Annotation* createAnnotation(const uft::Value& properties) override;
  void deleteAnnotation(dpdoc::Annotation* annotation) override;

  // --- The open sequence, driven by the stream receiver ---
  void streamLengthReady(uint32_t length);

  // --- For locations, outline items and renderers ---
  void addHolder() { ++m_holders; }
  void dropHolder();
  [[nodiscard]] bool isOpen() const { return m_open; }
  [[nodiscard]] ErrorReporter& reporter() { return m_reporter; }
  // The client's answer to canContinueProcessing (true without a client).
  [[nodiscard]] bool canContinueProcessing(int kind) {
    return m_client == nullptr || m_client->canContinueProcessing(kind);
  }
  [[nodiscard]] quorrin::AppContext& context() const { return m_context; }
  [[nodiscard]] dpdoc::DocumentClient* client() const { return m_client; }
  // The store of an open document (null before).
  [[nodiscard]] quorrin::pdf::store::Store* store() const { return m_store.get(); }
  [[nodiscard]] DocumentAnnotations* annotations() const { return m_annotations.get(); }
  void attachAnnotations(std::unique_ptr<DocumentAnnotations> annotations) { m_annotations = std::move(annotations); }
  // The stream's total length, the document's identity in bookmarks.
  [[nodiscard]] uint32_t streamLength() const;
  // The page count ("N" of a linearized file, else "Count" of the page
  // tree); 0 when not open or damaged (reported).
  [[nodiscard]] int32_t getIntPageCount();
  // An "Info" entry (names as their text, text strings as UTF-8), or nothing.
  [[nodiscard]] std::optional<std::string> getInfoOrEncryptionDictMetadata(std::string_view key);
  // A "ViewerPreferences" entry of the catalog, or nothing.
  [[nodiscard]] std::optional<std::string> getViewerPreferencesMetadata(std::string_view key);

  // The box (the crop box within the media box) and rotation (0, 90, 180 or
  // 270) of a page. Raises runtime code 2 for a damaged page.
  void pageGeometry(int32_t page, PageBox& box, int32_t& rotation);

  // The text of a page of the open document, built once and kept in the
  // document's page-text cache. Raises what building it raises.
  [[nodiscard]] quorrin::RCPtr<quorrin::pdf::text::CachedPageText> pageText(int32_t page);
  // The same for text extraction and search, which go on past a damaged
  // page: a page of the document whose text raises an error of its data is
  // reported and answers no text (not kept; `failed`, when given, is set
  // then); other errors, and those of a page index outside the document,
  // are raised.
  [[nodiscard]] quorrin::RCPtr<quorrin::pdf::text::CachedPageText> readablePageText(int32_t page,
                                                                                      bool* failed = nullptr);
  // The readable text of a page folded by `folds` as search reads it, kept
  // for the searches that follow until the document is edited (see
  // FoldedTextCache; the text of a page that failed is not kept).
  [[nodiscard]] std::shared_ptr<const quorrin::pdf::text::FoldedPageText> foldedPageText(
      int32_t page, const quorrin::pdf::text::EmitOptions& folds);
  // That text when it is kept, else null; builds nothing.
  [[nodiscard]] std::shared_ptr<const quorrin::pdf::text::FoldedPageText> keptFoldedPageText(
      int32_t page, const quorrin::pdf::text::EmitOptions& folds);
  // The recordings of the open document's contents, made on first use and
  // shared by its renderers' paints and its page text, so that a page's
  // content is parsed once for all of them.
  [[nodiscard]] quorrin::pdf::render::ProgramCache& programs();
  // The text position a location names: a content location's place in its
  // page text, the start of the page for the other kinds.
  [[nodiscard]] quorrin::pdf::text::TextPosition textPosition(const LocationFields& location);
  // A new content location (one reference for the caller) at a text
  // position; `after` names it as the end of the characters before it.
  [[nodiscard]] PDFLocation* textLocation(const quorrin::pdf::text::TextPosition& position, bool after);
  // The page position of a location: the page index for a page start, an
  // item or a destination; for a content location the page index plus its
  // character's share of the page text (ordinal / (count + 1)), and plus
  // kPageEndFraction at the end of the page's text. So the positions of a
  // text range's ends differ and lead back to the same characters through
  // getLocationFromPagePosition. Raises what building the page text raises.
  [[nodiscard]] double pagePositionOf(const LocationFields& location);
  // The fraction of a page's position at the end of its text: below 1, so
  // the position still truncates to the page.
  static constexpr double kPageEndFraction = 1.0 - 1.0 / 1048576.0;
  // A new content location (one reference for the caller) at the character
  // that the fraction (0 to 1) of a page position names on `page`.
  [[nodiscard]] PDFLocation* textLocationAtFraction(int32_t page, double fraction);

  // The first (or with `last` the last) text position of the characters of
  // `page` that meet `rect` (page space, edges excluded); false when none
  // does. Raises what building the page text raises.
  [[nodiscard]] bool scanTextInRect(int32_t page, const quorrin::FloatRect& rect, bool last,
                                    quorrin::pdf::text::TextPosition& position);
  // A new location (one reference for the caller) at the end of the text of
  // the page `position` names (truncated): a content location, or the
  // page's start when it has no text; null for a page outside the document
  // (reported).
  [[nodiscard]] PDFLocation* getPageEnd(double position);

  // The pages stacked for the scrollable page mode, computed once. A page
  // that cannot be read turns every page into 612 by 792 (reported).
  using ScrollableInfo = ScrollablePageInfo;
  [[nodiscard]] const ScrollableInfo& calculateScrollablePageModeInfo();

  // Runs `body` under a try frame: a core error or any other failure is
  // reported under `operation` with `severity` and `failure` answered.
  template <typename Body, typename Result>
  Result guarded(std::string_view operation, Severity severity, Result failure, Body&& body,
                 int32_t page = kNoPage);

 private:
  // Reports once, as a warning in the error list, the kids the page-tree
  // walk skipped. Raises what reading the tree raises.
  void reportPageTreeDamage();
  ~PDFDocument() override;

  void openCore(uint32_t length);
  // Installs the standard security handler for `password`; on success the
  // document is open and the client hears loading state 2.
  bool tryPassword(const char* password);
  void passwordRefused();
  void failLoading();

  quorrin::AppContext& m_context;
  dpdoc::DocumentClient* m_client;  // borrowed
  ErrorReporter m_reporter;
  std::string m_saveFailure;  // the report of the last failed save or update
  int32_t m_holders = 1;  // the application's, until release
  bool m_released = false;
  bool m_open = false;
  // The page tree's damage was looked at (and reported, once).
  bool m_pageTreeChecked = false;
  bool m_urlSet = false;
  std::unique_ptr<PDFStreamReceiver> m_receiver;
  // Destroyed in reverse: the store first, then what it reads.
  quorrin::RCPtr<PDFStreamDataSource> m_source;
  std::unique_ptr<quorrin::pdf::store::FileSource> m_fileSource;
  std::unique_ptr<quorrin::pdf::store::Store> m_store;
  // The recordings (programs()), made on first use and gone before the
  // store.
  std::unique_ptr<quorrin::pdf::render::ProgramCache> m_programs;
  // The page text, made on first use (and gone before the store).
  std::unique_ptr<quorrin::pdf::text::FontCache> m_textFonts;
  std::unique_ptr<quorrin::pdf::text::PageTextCache> m_pageText;
  std::unique_ptr<quorrin::pdf::text::FoldedTextCache> m_foldedText;
  // Holds handles into the store: gone before it.
  std::unique_ptr<DocumentAnnotations> m_annotations;
  std::optional<ScrollableInfo> m_scrollable;
};

template <typename Body, typename Result>
Result PDFDocument::guarded(std::string_view operation, Severity severity, Result failure, Body&& body,
                            int32_t page) {
  try {
    return quorrin::withTryFrame(
        m_context, [&]() -> Result { return body(); },
        [&](const quorrin::ErrorRecord& error) -> Result {
          m_reporter.reportCoreException(page, operation, error, severity);
          return failure;
        });
  } catch (...) {
    // Nothing may leave a public operation (memory exhaustion of the
    // standard library, for one).
    m_reporter.reportUnknownException(page, operation, severity);
    return failure;
  }
}

}  // namespace empdf
