#include "epub/package_document.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "epub/chapter_client.h"
#include "epub/font_deobfuscation.h"
#include "epub/ncx_toc_item.h"
#include "epub/package_location.h"
#include "epub/package_renderer.h"
#include "epub/package_xml_internal.h"
#include "epub/stream_collector.h"
#include "epub/zip_entry_stream.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/cfi_paths.h"
#include "platform/data_url_stream.h"
#include "platform/document_provider_registry.h"
#include "platform/metadata.h"
#include "platform/package_roots.h"
#include "platform/stream.h"

namespace package {

namespace {

constexpr char kDefaultContentType[] = "application/octet-stream";
// A book of at most these chapter bytes (about 70 ms of layout for prose)
// is counted whole at its first page position.
constexpr uint64_t kShortBookBytes = 64 * 1024;
// A chapter not counted yet ends before a page position at least this many
// times its estimated pages (plus one) past its first page, when the
// estimate comes from at least kSureEstimateBytes of counted chapters.
// While it comes from less, a chapter of fewer bytes than that is taken to
// end there too: counting it costs less than laying it out in full to be
// shown, and a wrong guess costs only the count of a short chapter.
constexpr double kSurePagesBeyond = 1.25;
constexpr uint64_t kSureEstimateBytes = 64 * 1024;
// The views whose page counts are remembered, the current one among them.
constexpr size_t kRememberedViews = 4;

std::string textOf(const dp::String& text) {
  return text.isNull() ? std::string() : std::string(text.data(), text.length());
}

dp::String platformString(const std::string& text) {
  return dp::String::fromBytes(text.data(), text.size());
}

uft::Value urlValue(const std::string& text) {
  return uft::URL::parse(uft::String::fromBytes(text.data(), text.size()));
}

// The text before any "#".
std::string withoutFragment(const std::string& url, std::string* fragment) {
  size_t hash = url.find('#');
  if (fragment != nullptr) *fragment = hash == std::string::npos ? "" : url.substr(hash + 1);
  return hash == std::string::npos ? url : url.substr(0, hash);
}

}  // namespace

// One spine item's subdocument, opened on first need.
struct PackageDocument::Chapter {
  std::unique_ptr<ChapterClient> client;
  dpdoc::Document* document = nullptr;
  uft::Value errorList;  // the wrapper of its list in the group
  bool opened = false;
  uint32_t bytes = 0;  // of its entry
  // The numbering last told to it: its first page position and its count,
  // its own or estimated.
  int pageOffset = -1;
  int pageCount = -1;
};

PackageDocument::PackageDocument(dpdoc::DocumentClient* client)
    : m_client(client), m_errors(new ErrorListGroup()) {
  m_errors->addRef();
  // A serial, never an address: a book opened where a closed one was
  // finds nothing the closed one loaded.
  static std::atomic<uint64_t> packages{0};
  m_packageKey = "package:" + std::to_string(++packages);
}

PackageDocument::~PackageDocument() {
  m_collector.reset();
  for (Chapter& chapter : m_chapters) {
    if (chapter.document == nullptr) continue;
    // Keep the chapter's strings after its list goes.
    m_errors->copyList(chapter.errorList);
    chapter.document->release();
  }
  m_chapters.clear();
  dpdoc::removePackageRoot(m_root);
  m_errors->release();
}

// Held by the loading work, which calls out to the client: a release from
// inside a callback takes effect when the outermost scope ends, and nothing
// of the document may be touched after that.
class PackageDocument::WorkScope {
 public:
  explicit WorkScope(PackageDocument* document) : m_document(document) { ++m_document->m_busy; }
  ~WorkScope() {
    if (--m_document->m_busy == 0 && m_document->m_released) delete m_document;
  }
  WorkScope(const WorkScope&) = delete;
  WorkScope& operator=(const WorkScope&) = delete;

 private:
  PackageDocument* m_document;
};

void PackageDocument::release() {
  m_released = true;
  if (m_busy == 0) delete this;
}

void PackageDocument::reportError(const std::string& error) {
  dp::String text = platformString(error);
  m_errors->addError(text);
  m_client->reportDocumentError(text);
}

void PackageDocument::setURL(const dp::String& url) {
  WorkScope work(this);
  if (!m_url.empty() || m_collector != nullptr) {
    reportError("E_PKG_URL_ALREADY_SET " + textOf(url));
    return;
  }
  m_url = textOf(url);
  m_base = m_url + "/";
  // Chapters read the whole package, as parsed URLs spell it.
  m_root = stringOf(uft::URL::text(urlValue(m_base)));
  dpdoc::addPackageRoot(m_root);
  dpio::Stream* stream = m_client->getResourceStream(url, 0);
  if (stream == nullptr) {
    packageRead(dp::Data(), "E_PKG_NO_STREAM");
    return;
  }
  m_collector = std::make_unique<StreamCollector>(
      [this](const dp::Data& bytes, const std::string& error) { packageRead(bytes, error); });
  m_collector->start(stream);
}

void PackageDocument::packageRead(const dp::Data& bytes, const std::string& error) {
  WorkScope work(this);
  std::string failure = error;
  std::vector<std::string> problems;
  if (failure.empty()) {
    m_archive = zip::Archive::open(bytes, &failure, &problems);
  }
  if (m_archive != nullptr) {
    m_publication = Publication::read(m_archive, m_url, &problems);
  }
  for (const std::string& problem : problems) reportError(problem);
  if (!failure.empty()) reportError(failure);
  if (m_publication == nullptr) {
    reportError("F_PKG_DOC_OPEN_FAILED " + m_url);
    m_client->reportLoadingState(dpdoc::kLoadingFailed, 0);
    return;
  }
  if (!m_publication->uniqueIdentifier().empty()) {
    m_fontKey = deobfuscationKey(m_publication->uniqueIdentifier());
  }
  m_chapters.resize(m_publication->spine().size());
  for (int i = 0; i < chapterCount(); ++i) {
    const zip::Entry* entry = m_archive->find(
        m_publication->manifest()[m_publication->spine()[i].manifestIndex].path);
    m_chapters[i].bytes = entry != nullptr ? entry->size : 0;
    m_bookBytes += m_chapters[i].bytes;
  }
  m_views.push_back(ViewCounts{ViewSettings{}, std::vector<int>(m_chapters.size(), -1)});
  std::string direction = textOf(getMetadata(dp::String("page-progression-direction"), 0));
  m_direction = direction == "rtl" ? 2 : direction == "ltr" ? 1 : 0;
  m_client->reportLoadingState(dpdoc::kLoadingDone, 0);
}

dp::String PackageDocument::getMetadata(const dp::String& name, int index) {
  if (!isLoaded() || name.isNull() || index < 0) return dp::String();
  return meta::Metadata::getEntryValue(m_publication->metadata(), name,
                                       static_cast<uint32_t>(index));
}

dpdoc::TOCItem* PackageDocument::getTOCRoot() {
  if (!isLoaded()) return nullptr;
  if (m_publication->tocFromNavigation()) {
    return NCXTOCItem::create(this, m_publication->navigationList("toc"), m_publication->navigation(),
                              NCXTOCItem::Format::kNavigation);
  }
  return NCXTOCItem::create(this, m_publication->ncxNavMap(), m_publication->ncx());
}

int PackageDocument::chapterCount() const { return static_cast<int>(m_chapters.size()); }

bool PackageDocument::isPrePaginated(int index) const {
  return index >= 0 && index < chapterCount() && m_publication->spine()[index].prePaginated;
}

std::string PackageDocument::entryURL(const std::string& path) const {
  uft::Value value = uft::String::fromBytes(path.data(), path.size());
  return m_base + stringOf(uft::URL::percentEncode(value, false));
}

std::string PackageDocument::chapterURL(int index) const {
  return entryURL(m_publication->manifest()[m_publication->spine()[index].manifestIndex].path);
}

dpdoc::Document* PackageDocument::chapter(int index) {
  if (index < 0 || index >= chapterCount()) return nullptr;
  Chapter& chapter = m_chapters[index];
  if (chapter.opened) return chapter.document;
  chapter.opened = true;
  const ManifestItem& item = m_publication->manifest()[m_publication->spine()[index].manifestIndex];
  std::string url = chapterURL(index);
  chapter.client = std::make_unique<ChapterClient>(this);
  chapter.document = dpdoc::createDocument(chapter.client.get(), platformString(item.mediaType));
  if (chapter.document == nullptr) {
    reportError("E_PKG_ERROR_IN_SUBDOC " + url + " getDocument");
    return nullptr;
  }
  dp::ErrorList* list = chapter.document->getErrorList();
  chapter.errorList = m_errors->addList(list);
  if (list != nullptr) list->release();
  if (!m_publication->pageMapPath().empty()) {
    chapter.document->setPageMapURL(platformString(entryURL(m_publication->pageMapPath())));
  }
  chapter.document->setURL(platformString(url));
  if (chapter.pageOffset >= 0) chapter.document->setPageNumbering(chapter.pageOffset, chapter.pageCount);
  // A copy: a renderer may go while it hears.
  for (PackageRenderer* renderer : std::vector<PackageRenderer*>(m_renderers)) renderer->chapterOpened(index);
  return chapter.document;
}

bool PackageDocument::isChapterOpen(int index) const {
  return index >= 0 && index < chapterCount() && m_chapters[index].opened;
}

void PackageDocument::removeRenderer(PackageRenderer* renderer) {
  m_renderers.erase(std::remove(m_renderers.begin(), m_renderers.end(), renderer), m_renderers.end());
}

void PackageDocument::setViewSettings(const ViewSettings& settings) {
  if (!isLoaded() || m_views.front().settings == settings) return;
  // A view that counted nothing (the settings a renderer passes through
  // while it is set up) is not remembered: it would push out a view whose
  // counts a reader comes back to.
  const std::vector<int>& current = m_views.front().counts;
  if (std::all_of(current.begin(), current.end(), [](int count) { return count < 0; })) {
    m_views.erase(m_views.begin());
  }
  auto known = m_views.begin();
  while (known != m_views.end() && known->settings != settings) ++known;
  ViewCounts view = known != m_views.end()
                        ? std::move(*known)
                        : ViewCounts{settings, std::vector<int>(m_chapters.size(), -1)};
  if (known != m_views.end()) m_views.erase(known);
  m_views.insert(m_views.begin(), std::move(view));
  if (m_views.size() > kRememberedViews) m_views.pop_back();
}

bool PackageDocument::pageCountIsExact() const {
  if (!isLoaded()) return true;
  const std::vector<int>& counts = m_views.front().counts;
  return std::find(counts.begin(), counts.end(), -1) == counts.end();
}

void PackageDocument::countChapter(int index) {
  dpdoc::Document* document = chapter(index);
  double pages = document != nullptr ? document->getPageCount() : 0;
  m_views.front().counts[index] =
      std::isfinite(pages) && pages > 0 && pages < 1e9 ? static_cast<int>(pages) : 0;
}

void PackageDocument::updatePageOffsets() {
  std::vector<int>& counts = m_views.front().counts;
  // Pages per byte of the counted reflowing chapters; without one, every
  // chapter is taken for a page.
  uint64_t countedPages = 0, countedBytes = 0;
  for (int i = 0; i < chapterCount(); ++i) {
    if (counts[i] >= 0) countChapter(i);
    if (isPrePaginated(i) || counts[i] < 0) continue;
    countedPages += counts[i];
    countedBytes += m_chapters[i].bytes;
  }
  const double pagesPerByte = countedBytes > 0 ? double(countedPages) / double(countedBytes) : 0;
  m_estimatedFrom = countedBytes;
  int offset = 0;
  for (int i = 0; i < chapterCount(); ++i) {
    Chapter& entry = m_chapters[i];
    int count = counts[i];
    if (count < 0) {
      const double estimate = isPrePaginated(i) ? 1 : std::round(entry.bytes * pagesPerByte);
      count = static_cast<int>(std::clamp(estimate, 1.0, 1e9));
    }
    if (entry.document != nullptr && (entry.pageOffset != offset || entry.pageCount != count)) {
      entry.document->setPageNumbering(offset, count);
    }
    entry.pageOffset = offset;
    entry.pageCount = count;
    offset = offset + count > 1000000000 ? offset : offset + count;
  }
  m_pageCount = offset;
}

void PackageDocument::countAll() { countThrough(chapterCount() - 1); }

void PackageDocument::countThrough(int index) {
  for (int i = 0; i <= index && i < chapterCount(); ++i) {
    if (m_views.front().counts[i] < 0) countChapter(i);
  }
  updatePageOffsets();
}

void PackageDocument::countForPositions(int index) {
  countThrough(m_bookBytes <= kShortBookBytes ? chapterCount() - 1 : index);
}

int PackageDocument::chapterAtPosition(double position) {
  if (!(position >= 0)) return -1;
  updatePageOffsets();
  // The chapters are counted in order until one holds the position: the
  // positions of the chapters before the first not counted are exact. Each
  // turn counts a chapter: at most as many turns as chapters.
  for (;;) {
    const std::vector<int>& counts = m_views.front().counts;
    const int uncounted = static_cast<int>(std::find(counts.begin(), counts.end(), -1) - counts.begin());
    const double exactEnd = uncounted < chapterCount() ? m_chapters[uncounted].pageOffset : m_pageCount;
    if (position < exactEnd) break;
    if (uncounted == chapterCount()) return -1;
    // The first chapter not counted holds the position when its own pages
    // reach it: it is laid out only as far as that page. One whose estimate
    // ends well before the position is counted instead, which costs less
    // than laying its pages out to be shown: when the estimate comes from
    // enough text counted, or the chapter is short.
    const Chapter& next = m_chapters[uncounted];
    const double own = position - next.pageOffset;
    const bool estimateHolds = m_estimatedFrom >= kSureEstimateBytes || next.bytes < kSureEstimateBytes;
    const bool surelyBefore = estimateHolds && own >= kSurePagesBeyond * next.pageCount + 1;
    if (m_bookBytes > kShortBookBytes && !surelyBefore && chapterHolds(uncounted, own)) return uncounted;
    countForPositions(uncounted);
  }
  int index = 0;
  while (index + 1 < chapterCount() && position >= m_chapters[index + 1].pageOffset) ++index;
  return index;
}

bool PackageDocument::chapterHolds(int index, double position) {
  dpdoc::Document* document = chapter(index);
  if (document == nullptr) return false;
  dpdoc::Location* at = document->getLocationFromPagePosition(position);
  dpdoc::Location* end = at != nullptr ? document->getEnd() : nullptr;
  const bool holds = end != nullptr && at->compare(end) < 0;
  if (at != nullptr) at->release();
  if (end != nullptr) end->release();
  return holds;
}

double PackageDocument::chapterPageOffset(int index) {
  if (index < 0 || index >= chapterCount()) return 0;
  // The chapters before it: its own positions are the chapter's.
  countForPositions(index - 1);
  return m_chapters[index].pageOffset;
}

double PackageDocument::getPageCount() {
  if (!isLoaded()) return 0;
  countAll();
  return m_pageCount;
}

PackageLocation* PackageDocument::makeLocation(int index, dpdoc::Location* sub) {
  auto* location = new PackageLocation(this, index, sub);
  location->addRef();
  return location;
}

dpdoc::Location* PackageDocument::getBeginning() {
  if (!isLoaded() || chapterCount() == 0) return nullptr;
  dpdoc::Document* first = chapter(0);
  return makeLocation(0, first != nullptr ? first->getBeginning() : nullptr);
}

dpdoc::Location* PackageDocument::getEnd() {
  if (!isLoaded() || chapterCount() == 0) return nullptr;
  int last = chapterCount() - 1;
  dpdoc::Document* document = chapter(last);
  return makeLocation(last, document != nullptr ? document->getEnd() : nullptr);
}

int PackageDocument::spineIndexOfURL(const std::string& url, std::string* fragment) const {
  // Relative references are read against the package document.
  uft::Value base = urlValue(entryURL(m_publication->packagePath()));
  uft::Value resolved = uft::URL::resolve(base, urlValue(url));
  std::string text = withoutFragment(stringOf(uft::URL::toString(resolved)), nullptr);
  *fragment = stringOf(uft::URL::fragment(resolved));
  if (text.compare(0, m_base.size(), m_base) != 0) return -1;
  std::string path = stringOf(uft::URL::percentDecode(
      uft::String::fromBytes(text.data() + m_base.size(), text.size() - m_base.size())));
  const auto& spine = m_publication->spine();
  for (size_t i = 0; i < spine.size(); ++i) {
    if (m_publication->manifest()[spine[i].manifestIndex].path == path) return static_cast<int>(i);
  }
  return -1;
}

dpdoc::Location* PackageDocument::getLocationFromBookmark(const dp::String& bookmark) {
  if (!isLoaded() || bookmark.isNull()) return nullptr;
  std::string text = textOf(bookmark);
  int index = -1;
  std::string rest;
  std::string fragment;
  std::string path;
  if (PackageLocation::parseBookmark(text, &index, &rest, &path)) {
    if (index >= chapterCount()) return nullptr;
  } else {
    index = spineIndexOfURL(text, &fragment);
    if (index < 0) return nullptr;
    if (!fragment.empty()) {
      uft::Value encoded = uft::URL::percentEncode(
          uft::String::fromBytes(fragment.data(), fragment.size()), false);
      rest = "#" + stringOf(encoded);
    }
  }
  // A bookmark answers its true page number: the chapters up to its own
  // are counted.
  countThrough(index);
  dpdoc::Document* document = chapter(index);
  dpdoc::Location* sub = nullptr;
  if (document != nullptr) {
    if (!path.empty()) {
      auto* paths = static_cast<dpdoc::CFIPaths*>(document->getOptionalInterface(dpdoc::kCFIPathsInterface));
      if (paths != nullptr) sub = paths->locationFromCFIPath(platformString(path));
    } else if (!rest.empty()) {
      sub = document->getLocationFromBookmark(platformString(rest));
    }
    if (sub == nullptr) sub = document->getBeginning();
  }
  return makeLocation(index, sub);
}

bool PackageDocument::resolve(dpdoc::Location* location, bool atEnd, int* index,
                              dpdoc::Location** sub) {
  auto* own = dynamic_cast<PackageLocation*>(location);
  if (own != nullptr && own->document() == this) {
    *index = own->index();
    *sub = own->sub();
    if (*sub != nullptr) (*sub)->addRef();
    return true;
  }
  if (location != nullptr || chapterCount() == 0) return false;
  *index = atEnd ? chapterCount() - 1 : 0;
  dpdoc::Document* document = chapter(*index);
  *sub = document == nullptr ? nullptr : atEnd ? document->getEnd() : document->getBeginning();
  return true;
}

bool PackageDocument::findText(dpdoc::Location* start, dpdoc::Location* end, int flags,
                               const dp::String& text, dpdoc::Range* found) {
  int first = 0, last = 0;
  dpdoc::Location* from = nullptr;
  dpdoc::Location* to = nullptr;
  if (!isLoaded() || !resolve(start, false, &first, &from)) return false;
  if (!resolve(end, true, &last, &to)) {
    if (from != nullptr) from->release();
    return false;
  }
  bool hit = false;
  for (int i = first; i <= last && !hit; ++i) {
    dpdoc::Document* document = chapter(i);
    if (document == nullptr) continue;
    dpdoc::Location* a = i == first ? from : document->getBeginning();
    dpdoc::Location* b = i == last ? to : document->getEnd();
    dpdoc::Range range;
    if (document->findText(a, b, flags, text, &range)) {
      found->beginning = makeLocation(i, range.beginning);
      found->end = makeLocation(i, range.end);
      hit = true;
    }
    if (i != first && a != nullptr) a->release();
    if (i != last && b != nullptr) b->release();
  }
  if (from != nullptr) from->release();
  if (to != nullptr) to->release();
  return hit;
}

dp::String PackageDocument::getText(dpdoc::Location* start, dpdoc::Location* end) {
  int first = 0, last = 0;
  dpdoc::Location* from = nullptr;
  dpdoc::Location* to = nullptr;
  if (!isLoaded() || !resolve(start, false, &first, &from)) return dp::String();
  if (!resolve(end, true, &last, &to)) {
    if (from != nullptr) from->release();
    return dp::String();
  }
  std::string text;
  bool refused = false;
  for (int i = first; i <= last && !refused; ++i) {
    dpdoc::Document* document = chapter(i);
    if (document == nullptr) continue;
    dpdoc::Location* a = i == first ? from : document->getBeginning();
    dpdoc::Location* b = i == last ? to : document->getEnd();
    const dp::String part = document->getText(a, b);
    // A chapter refuses a text past its limit: the book answers none
    // rather than a text without that chapter's part.
    refused = part.isNull() && a != nullptr && b != nullptr && a->compare(b) < 0;
    text += textOf(part);
    if (i != first && a != nullptr) a->release();
    if (i != last && b != nullptr) b->release();
  }
  if (from != nullptr) from->release();
  if (to != nullptr) to->release();
  return refused ? dp::String() : platformString(text);
}

dpdoc::Location* PackageDocument::getLocationFromPagePosition(double position) {
  if (!isLoaded()) return nullptr;
  const int index = chapterAtPosition(position);
  // The page count is the position of the book's end.
  if (index < 0 && position == m_pageCount && chapterCount() > 0) return getEnd();
  if (index < 0) {
    reportError("W_PKG_POSITION_INVALID " + m_url);
    return nullptr;
  }
  const Chapter& entry = m_chapters[index];
  return makeLocation(index, entry.document->getLocationFromPagePosition(position - entry.pageOffset));
}

dp::String PackageDocument::getPageName(double position) {
  if (!isLoaded()) return dp::String();
  const int index = chapterAtPosition(position);
  if (index < 0 || m_chapters[index].document == nullptr) return dp::String();
  return m_chapters[index].document->getPageName(position - m_chapters[index].pageOffset);
}

double PackageDocument::getPagePosition(const dp::String& pageName) {
  if (!isLoaded()) return -1;
  countAll();
  for (int i = 0; i < chapterCount(); ++i) {
    const Chapter& entry = m_chapters[i];
    if (entry.pageCount == 0 || chapter(i) == nullptr) continue;
    double position = entry.document->getPagePosition(pageName);
    if (position >= 0) return entry.pageOffset + position;
  }
  return -1;
}

dpdoc::ContentIterator* PackageDocument::getContentIterator(int variety, dpdoc::Location* start) {
  int index = 0;
  dpdoc::Location* from = nullptr;
  if (!isLoaded() || variety != 1 || !resolve(start, false, &index, &from)) return nullptr;
  auto* iterator = new PackageContentIterator(this, index, from);
  if (from != nullptr) from->release();
  return iterator;
}

dpdoc::Renderer* PackageDocument::createRenderer(dpdoc::RendererClient* client) {
  if (!isLoaded() || client == nullptr) return nullptr;
  return new PackageRenderer(this, client);
}

dp::ErrorList* PackageDocument::getErrorList() {
  m_errors->addRef();
  return m_errors;
}

dpio::Stream* PackageDocument::openResource(const dp::String& url) {
  std::string text = textOf(url);
  if (text.compare(0, 5, "data:") == 0) return dpio::openDataUrlStream(url, nullptr, nullptr);
  if (isLoaded() && text.compare(0, m_base.size(), m_base) == 0) {
    std::string rest = withoutFragment(text.substr(m_base.size()), nullptr);
    rest = rest.substr(0, rest.find('?'));
    std::string path = stringOf(uft::URL::percentDecode(
        uft::String::fromBytes(rest.data(), rest.size())));
    const zip::Entry* entry = m_archive->find(path);
    if (entry == nullptr) {
      reportError("E_PKG_MISSING_FILE " + m_url + " " + path);
      return nullptr;
    }
    const ManifestItem* item = m_publication->itemAtPath(path);
    std::string type = item != nullptr && !item->mediaType.empty() ? item->mediaType
                                                                  : kDefaultContentType;
    std::vector<uint8_t> key;
    if (m_publication->isObfuscated(path)) key = m_fontKey;
    return new zip::EntryStream(m_archive, entry, platformString(type), std::move(key));
  }
  // A URL of the package's own place that is not inside the package (a
  // reference that climbed out of it) is refused; other places are the
  // host's to open.
  uft::Value own = urlValue(m_url);
  uft::Value asked = urlValue(text);
  if (stringOf(uft::URL::scheme(own).toStringKeepNull()) ==
          stringOf(uft::URL::scheme(asked).toStringKeepNull()) &&
      stringOf(uft::URL::authority(own)) == stringOf(uft::URL::authority(asked))) {
    reportError("E_PKG_OUTSIDE_PACKAGE " + m_url + " " + text);
    return nullptr;
  }
  return m_client->getResourceStream(url, 0);
}

}  // namespace package
