#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "epub/publication.h"
#include "epub/zip_archive.h"
#include "foundation/value.h"
#include "platform/document.h"
#include "platform/error_list.h"

namespace dpio {
class Stream;
}

namespace package {

class ChapterClient;
class PackageLocation;
class PackageRenderer;
class StreamCollector;

// The document of an EPUB package: it reads the zip container through the
// client, then its package files, and opens one subdocument (a chapter) per
// spine item, on first need, through the document-provider registry with
// the item's media type. Chapters read their resources from the package
// through a client of their own, which answers "dpdoc::Document_topLevel"
// with this document. Page positions count the chapters' pages one after
// the other (each chapter is told its first-page offset and page count).
// A chapter's page count is its own once it was asked for (which lays the
// chapter out to its end). The book's page count is exact: every chapter
// is counted. Page positions count the chapters up to the one they fall
// in, not those after it, so that a page shows without laying out the rest
// of the book and its number stays what it was shown as once the rest is
// counted (a short book is counted whole at its first position); a
// chapter not counted yet is estimated from the size of its entry and the
// pages per byte of the chapters counted so far (a fixed-layout page
// counts 1), for the book's page count until it is counted. The
// counts of the last few views (viewport, font size, margins) are
// remembered, so that coming back to a view finds them known.
// Locations are a spine index plus the chapter's own location; their
// bookmarks read "#epubcfi(/6/N!)" followed by the chapter's bookmark.
// Problems go to the client and to the document's error list, which also
// shows the lists of the chapters. Nothing here throws.
class PackageDocument final : public dpdoc::Document {
 public:
  explicit PackageDocument(dpdoc::DocumentClient* client);
  PackageDocument(const PackageDocument&) = delete;
  PackageDocument& operator=(const PackageDocument&) = delete;

  // Destroys the document, at once or, when the holder releases it from a
  // callback of loading, as soon as that work ends.
  void release() override;
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] int getCapabilities() override { return 0; }
  void setURL(const dp::String& url) override;
  [[nodiscard]] dp::String getMetadata(const dp::String& name, int index) override;
  // The table of contents as an NCXTOCItem: the navMap of the NCX the
  // spine names, else the navigation document's toc nav, else the navMap of
  // the manifest's NCX; null when the package has none.
  [[nodiscard]] dpdoc::TOCItem* getTOCRoot() override;
  [[nodiscard]] dpdoc::Location* getBeginning() override;
  [[nodiscard]] dpdoc::Location* getEnd() override;
  // Takes a bookmark of this kind ("#epubcfi(/6/N!)..."), or the URL of a
  // resource of the package ("text/ch1.xhtml#frag", relative to the package
  // document, or resolved), which designates that spine item at the
  // fragment (at its beginning without one, or when the chapter does not
  // know the fragment).
  [[nodiscard]] dpdoc::Location* getLocationFromBookmark(const dp::String& bookmark) override;
  bool findText(dpdoc::Location* start, dpdoc::Location* end, int flags, const dp::String& text,
                dpdoc::Range* found) override;
  [[nodiscard]] dp::String getText(dpdoc::Location* start, dpdoc::Location* end) override;
  [[nodiscard]] double getPageCount() override;
  [[nodiscard]] dpdoc::Location* getLocationFromPagePosition(double position) override;
  [[nodiscard]] dp::String getPageName(double position) override;
  [[nodiscard]] double getPagePosition(const dp::String& pageName) override;
  [[nodiscard]] dpdoc::ContentIterator* getContentIterator(int variety,
                                                           dpdoc::Location* start) override;
  // A new PackageRenderer (owned by the caller), or null before loading.
  [[nodiscard]] dpdoc::Renderer* createRenderer(dpdoc::RendererClient* client) override;
  [[nodiscard]] dp::ErrorList* getErrorList() override;
  void setDocumentPassword(const dp::String& /*password*/) override {}
  [[nodiscard]] int getPageProgressionDirection() override { return m_direction; }

  // --- For the chapters, their clients, locations and iterators ---
  [[nodiscard]] bool isLoaded() const { return m_publication != nullptr; }
  // The view's settings that the chapters' page counts depend on: viewport
  // width and height, font size, margins (top, right, bottom, left).
  using ViewSettings = std::array<double, 7>;
  // The view changed: the counts known for these settings, if any, come
  // back; the other chapters are estimated until counted again.
  void setViewSettings(const ViewSettings& settings);
  // Whether every chapter is counted: page positions are exact.
  [[nodiscard]] bool pageCountIsExact() const;
  [[nodiscard]] int chapterCount() const;
  // True when the chapter is a fixed-layout page (false out of range).
  [[nodiscard]] bool isPrePaginated(int index) const;
  // The chapter's document, opened on first need; null when no provider
  // takes its media type (reported once).
  [[nodiscard]] dpdoc::Document* chapter(int index);
  // Whether the chapter's document was asked for (and opened, when it could
  // be).
  [[nodiscard]] bool isChapterOpen(int index) const;
  // The renderers of the document, registered while they live, hear of each
  // chapter it opens before anything lays the chapter out
  // (PackageRenderer::chapterOpened).
  void addRenderer(PackageRenderer* renderer) { m_renderers.push_back(renderer); }
  void removeRenderer(PackageRenderer* renderer);
  // The URL of an entry: the package URL, "/", the entry name encoded.
  [[nodiscard]] std::string entryURL(const std::string& path) const;
  // The spine item's entry URL.
  [[nodiscard]] std::string chapterURL(int index) const;
  // The first page position of a chapter, exact: the chapters before it
  // are counted (a short book is counted whole).
  [[nodiscard]] double chapterPageOffset(int index);
  // A new stream over a resource of the package ("data:" URLs inline, URLs
  // of other places through the host client); null, with an error reported,
  // for a missing entry or a URL of the package's own place outside it.
  [[nodiscard]] dpio::Stream* openResource(const dp::String& url);
  [[nodiscard]] dpdoc::DocumentClient* hostClient() const { return m_client; }
  // The key, unique in the process, under which the chapters share what
  // they load (dpdoc::kPackageKeyInterface).
  [[nodiscard]] const char* packageKey() const { return m_packageKey.c_str(); }
  // Adds the error string to the list and tells the client.
  void reportError(const std::string& error);
  // A new location (one reference for the caller) of a spine item at the
  // chapter location `sub` (whose reference it takes over; may be null).
  [[nodiscard]] PackageLocation* makeLocation(int index, dpdoc::Location* sub);

 private:
  struct Chapter;
  class WorkScope;
  ~PackageDocument() override;
  // The counts of one view, by chapter (-1: not counted).
  struct ViewCounts {
    ViewSettings settings;
    std::vector<int> counts;
  };
  void packageRead(const dp::Data& bytes, const std::string& error);
  // Asks the chapter for its page count, which lays it out to its end.
  void countChapter(int index);
  // The counted chapters asked again (a chapter's count follows its
  // layout), the offsets and estimates worked out and told to the chapters
  // that are open.
  void updatePageOffsets();
  // Counts the chapters up to index (every chapter: countAll) not counted
  // yet; then updatePageOffsets.
  void countThrough(int index);
  void countAll();
  // Counts the chapters up to index (a short book: every chapter) for the
  // page positions of index; then updatePageOffsets.
  void countForPositions(int index);
  // The chapter whose pages hold a page position, the chapters before it
  // counted (in order, until one holds it or the first one not counted
  // holds it in the pages it lays out for it); -1 outside the book's
  // pages.
  int chapterAtPosition(double position);
  // Whether a chapter has a page at its own page position, laid
  // out as far as that page only: a location before its end.
  bool chapterHolds(int index, double position);
  // The spine index of an entry URL (fragment in *fragment), or -1.
  int spineIndexOfURL(const std::string& url, std::string* fragment) const;
  // The location's spine index and chapter location, for null the
  // beginning (or the end when atEnd): sub gets one reference.
  bool resolve(dpdoc::Location* location, bool atEnd, int* index, dpdoc::Location** sub);

  dpdoc::DocumentClient* m_client;
  ErrorListGroup* m_errors;  // one reference held
  std::string m_url;
  std::string m_base;  // m_url + "/"
  std::string m_root;  // m_base as parsed URLs spell it, while registered
  std::string m_packageKey;
  std::unique_ptr<StreamCollector> m_collector;
  std::shared_ptr<const zip::Archive> m_archive;
  std::unique_ptr<Publication> m_publication;
  std::vector<uint8_t> m_fontKey;
  std::vector<Chapter> m_chapters;
  std::vector<PackageRenderer*> m_renderers;
  int m_direction = 0;
  double m_pageCount = 0;
  uint64_t m_bookBytes = 0;  // of all chapters' entries
  // The entry bytes of the counted chapters the estimates come from.
  uint64_t m_estimatedFrom = 0;
  // The current view's counts first, then the views before it.
  std::vector<ViewCounts> m_views;
  // Loading work under way, and whether the holder released the document
  // meanwhile (it is then destroyed when the work ends).
  int m_busy = 0;
  bool m_released = false;
};

}  // namespace package
