/*
 * Loads a PDF from the client's stream and answers the application's questions about it from one
 * object store. Loading runs from setURL through streamLengthReady to openCore, where tryPassword
 * sets m_open; when the empty password does not fit, setDocumentPassword carries on from there.
 * The queries test m_open and then work inside guarded, which turns a raised error into a report
 * and a fixed failure value. pageGeometry raises instead and relies on its caller's guard. The
 * object deletes itself when the count in m_holders reaches zero.
 */
#include "pdf/document/pdf_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string.h>  // explicit_bzero

#include "pdf/document/document_metadata.h"
#include "pdf/document/document_saver.h"
#include "pdf/document/page_label_tree.h"
#include "pdf/document/pdf_location.h"
#include "pdf/document/pdf_renderer.h"
#include "pdf/document/pdf_toc_item.h"
#include "pdf/document/stream_data_source.h"
#include "pdf/document/text_string.h"
#include "pdf/paint/program_cache.h"
#include "pdf/store/store.h"
#include "pdf/text/folded_page_text.h"
#include "pdf/text/page_text_cache.h"
#include "pdf/fonts/font_cache.h"
#include "platform/error_list.h"

namespace empdf {

namespace {

using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::ObjectType;

// Asks the client for the stream "for the document itself".
constexpr int kDocumentStreamFlags = 3;

// A null string becomes an empty view. The view borrows the string's bytes, so it must not outlive
// the string.
std::string_view viewOf(const dp::String& text) {
  size_t length = 0;
  const char* bytes = text.data(&length);
  return bytes == nullptr ? std::string_view() : std::string_view(bytes, length);
}

dp::String stringOf(const std::string& text) { return dp::String::fromBytes(text.data(), text.size()); }

// A page position truncated to a page index (NaN as 0, far values clamped).
int32_t truncatePosition(double position) {
  // NaN fails both comparisons below and would reach the cast, where converting it to an integer
  // is undefined.
  if (std::isnan(position)) return 0;
  // Values outside int32_t are clamped before the cast for the same reason. Inside the range the
  // cast drops the fraction towards zero: 2.9 gives 2 and -0.5 gives 0.
  if (position <= -2147483648.0) return INT32_MIN;
  if (position >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(position);
}

// Overwrites key material before its memory goes back.
void wipe(std::string& secret) {
  // Unlike a plain memset, explicit_bzero is not optimised away. It has to run before clear(),
  // which sets the size it needs to 0.
  explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace

PDFDocument::PDFDocument(dpdoc::DocumentClient* client, quorrin::AppContext& context)
    : m_context(context), m_client(client), m_reporter(client, new ::ErrorList()) {}

// The order matters: annotations, text caches and programs go before the store they draw on, the
// store before the two sources it was built on, and the data source before the receiver it reads
// from.
PDFDocument::~PDFDocument() {
  m_annotations.reset();
  m_foldedText.reset();
  m_pageText.reset();
  m_textFonts.reset();
  m_programs.reset();
  m_store.reset();
  m_fileSource.reset();
  m_source.reset();
  m_receiver.reset();
}

dpdoc::Annotation* PDFDocument::createAnnotation(const uft::Value& properties) {
  return m_annotations && m_open ? m_annotations->create(properties) : nullptr;
}

void PDFDocument::deleteAnnotation(dpdoc::Annotation* annotation) {
  if (m_annotations && m_open) m_annotations->remove(annotation);
}

// The flag lets one call give up the application's reference. A repeated call must not drop a
// count that belongs to a renderer, location or outline item still in use.
void PDFDocument::release() {
  if (m_released) return;
  m_released = true;
  dropHolder();
}

void PDFDocument::dropHolder() {
  // May destroy the object, so no member can be touched after this call.
  if (--m_holders == 0) delete this;
}

uint32_t PDFDocument::streamLength() const { return m_receiver ? m_receiver->totalLength() : 0; }

dp::ErrorList* PDFDocument::getErrorList() {
  ::ErrorList* errors = m_reporter.errors();
  // The added reference is the caller's; the reporter keeps using the same list.
  errors->addRef();
  return errors;
}

void PDFDocument::setURL(const dp::String& url) {
  if (m_urlSet) {
    m_reporter.reportInternalError("PDFDocument::setURL", kError);
    return;
  }
  // Set before the stream is requested, so a URL whose stream could not be opened also counts as
  // the one permitted call.
  m_urlSet = true;
  m_reporter.setURL(std::string(viewOf(url)));
  dpio::Stream* stream = m_client != nullptr ? m_client->getResourceStream(url, kDocumentStreamFlags) : nullptr;
  if (stream == nullptr) {
    m_reporter.reportErrorMessage(kNoPage, "E_EMBED_CANNOT_OPEN", "empdf::PDFDocument::setURL");
    failLoading();
    return;
  }
  guarded("PDFDocument::setURL", kFatal, false, [&] {
    // The receiver has to be stored before the information is requested, because openCore
    // dereferences m_receiver once the length arrives.
    m_receiver = std::make_unique<PDFStreamReceiver>(stream, this);
    m_receiver->stream()->requestInfo();
    return true;
  });
}

void PDFDocument::streamLengthReady(uint32_t length) {
  if (length == 0) {
    m_reporter.reportErrorMessage(kNoPage, "E_EMBED_EMPTY_STREAM", "empdf::PDFStreamReceiver::totalLengthReady");
    failLoading();
    return;
  }
  const bool done = guarded("PDFStreamReceiver::totalLengthReady", kFatal, false, [&] {
    openCore(length);
    return true;
  });
  // guarded has already reported the error; what remains is to tell the client that loading ended.
  if (!done) failLoading();
}

// Builds the store for a stream of the given length and tries to open it. Earlier state is dropped
// first, the store before the sources it reads, and m_open stays false until a password is
// accepted. Errors are raised to streamLengthReady.
void PDFDocument::openCore(uint32_t length) {
  m_open = false;
  m_pageTreeChecked = false;
  m_store.reset();
  m_fileSource.reset();
  m_source = quorrin::newCounted<PDFStreamDataSource>(m_context, m_context, *m_receiver, int64_t{length});
  m_fileSource = std::make_unique<quorrin::pdf::store::FileSource>(int64_t{length}, false);
  // Kept in a local until the file structure is read and the trailer has an integer "Size". If
  // either step raises, m_store stays null, and setDocumentPassword then reports that the document
  // cannot be opened.
  auto store = std::make_unique<quorrin::pdf::store::Store>(*m_source, *m_fileSource);
  store->openFileStructure();
  if (!store->trailer().get("Size").is(ObjectType::kInteger)) quorrin::raiseMalformedData();
  m_store = std::move(store);
  // Trying the empty password first means that a document it opens never causes a password
  // request.
  if (tryPassword("")) return;
  Object encrypt = m_store->trailer().get("Encrypt");
  Object filter = encrypt.is(ObjectType::kDictionary) ? Dictionary(encrypt).get("Filter") : Object();
  // A password can help with the "Standard" handler alone. Any other filter ends loading, with its
  // name as the error detail, or an empty detail when the entry is no name.
  if (filter.isName("Standard")) {
    if (m_client != nullptr) m_client->requestDocumentPassword();
    return;
  }
  m_reporter.addErrorMessage(kNoPage, "E_PDF_UNKNOWN_SECURITY_HANDLER",
                             filter.is(ObjectType::kName) ? filter.nameText() : std::string_view());
  failLoading();
}

bool PDFDocument::tryPassword(const char* password) {
  if (!m_store->encryption().openSecurityHandler("Standard", password)) return false;
  // Set before the client is notified, so a client that queries the document from within the
  // callback finds it open.
  m_open = true;
  if (m_client != nullptr) m_client->reportLoadingState(dpdoc::kLoadingDone, 0);
  return true;
}

void PDFDocument::failLoading() {
  if (m_client != nullptr) m_client->reportLoadingState(dpdoc::kLoadingFailed, 0);
}

// Reports and asks again, so the dialogue repeats until a password fits or the client answers with
// the null password.
void PDFDocument::passwordRefused() {
  m_reporter.reportErrorMessage(kNoPage, "W_PDF_STD_SECURITY_PASSWORD", "incorrect password");
  if (m_client != nullptr) m_client->requestDocumentPassword();
}

void PDFDocument::setDocumentPassword(const dp::String& password) {
  if (!m_store) {
    m_reporter.reportErrorMessage(kNoPage, "E_EMBED_CANNOT_OPEN", "empdf::PDFDocument::setDocumentPassword");
    return;
  }
  // The null password ends the dialogue; an open document needs none.
  if (password.data() == nullptr || m_open) return;
  enum class Outcome { kOpened, kIllegal, kRefused, kFailed };
  // The lambda classifies the attempt, and the switch below reacts after the guard has been left.
  // kFailed comes from a raised error, which is already reported, so it ends loading instead of
  // asking again.
  const Outcome outcome = guarded("PDFDocument::setDocumentPassword", kWarning, Outcome::kFailed, [&] {
    Object encrypt = m_store->trailer().get("Encrypt");
    if (encrypt.isNull()) return tryPassword("") ? Outcome::kOpened : Outcome::kRefused;
    const int32_t version = Dictionary(encrypt).getIntegerOrDefault("V", 0);
    // A missing "V" counts as 0, so it takes the same encoding path as version 4; 5 and above take
    // the other. No result means the password has a character that cannot be encoded.
    std::optional<std::string> bytes = passwordBytes(viewOf(password), version >= 5);
    if (!bytes) return Outcome::kIllegal;
    const bool opened = tryPassword(bytes->c_str());
    wipe(*bytes);
    return opened ? Outcome::kOpened : Outcome::kRefused;
  });
  switch (outcome) {
    case Outcome::kOpened:
      break;
    case Outcome::kIllegal:
      m_reporter.reportErrorMessage(kNoPage, "W_PDF_STD_SECURITY_PASSWORD", "illegal character in password");
      if (m_client != nullptr) m_client->requestDocumentPassword();
      break;
    case Outcome::kRefused:
      passwordRefused();
      break;
    case Outcome::kFailed:
      failLoading();
      break;
  }
}

int32_t PDFDocument::getIntPageCount() {
  if (!m_open) return 0;
  return guarded("PDFDocument::getIntPageCount", kError, 0, [&] {
    const int32_t count = m_store->pages().pageCount();
    // Shares the guard with the count, so an error raised while looking for damage makes the
    // answer 0 as well.
    reportPageTreeDamage();
    return count;
  });
}

void PDFDocument::reportPageTreeDamage() {
  // A linearized file takes its count from its own dictionary, so the tree is not walked just to
  // look for damage.
  if (m_pageTreeChecked || m_store->linearization().linearizationDictionary()) return;
  // Set before the walk: if the walk raises, later page counts do not repeat it. openCore clears
  // the flag for a new store.
  m_pageTreeChecked = true;
  const int32_t skipped = m_store->pages().pageTree().skippedKids;
  if (skipped == 0) return;
  m_reporter.addErrorMessage(kNoPage, "W_PDF_PAGE_TREE_DAMAGED",
                             std::to_string(skipped) + " kids skipped (loops, repeats or no pages)");
}

dpdoc::Location* PDFDocument::getBeginning() {
  if (!m_open) return nullptr;
  return guarded("PDFDocument::getBeginning", kWarning, static_cast<dpdoc::Location*>(nullptr),
                 [&] { return static_cast<dpdoc::Location*>(PDFLocation::create(this, LocationFields{})); });
}

dpdoc::Location* PDFDocument::getEnd() {
  if (!m_open) return nullptr;
  const int32_t count = getIntPageCount();
  // Covers an empty document and a count that failed, since both arrive as 0; page count - 1 would
  // be -1.
  if (count < 1) return nullptr;
  return guarded("PDFDocument::getEnd", kWarning, static_cast<dpdoc::Location*>(nullptr), [&] {
    LocationFields fields;
    fields.kind = LocationKind::kContent;
    fields.page = count - 1;
    fields.position = quorrin::pdf::text::contentEnd(count - 1);
    return static_cast<dpdoc::Location*>(PDFLocation::create(this, fields));
  });
}

dpdoc::Location* PDFDocument::getLocationFromPagePosition(double position) {
  if (!m_open) return nullptr;
  const int32_t page = truncatePosition(position);
  const int32_t count = getIntPageCount();
  if (page < 0) {
    m_reporter.reportErrorMessage(kNoPage, "W_PDF_POSITION_INVALID", "Negative position, " + std::to_string(page));
    return getBeginning();
  }
  if (page >= count) {
    m_reporter.reportErrorMessage(kNoPage, "W_PDF_POSITION_INVALID",
                                  "Position beyond end of document, " + std::to_string(page) +
                                      ", document length " + std::to_string(count));
    return getEnd();
  }
  return guarded("PDFDocument::getLocationFromPagePosition", kWarning, static_cast<dpdoc::Location*>(nullptr), [&] {
    // A fraction names a character of the page's text (see pagePositionOf).
    const double fraction = position - page;
    // The difference is negative for positions between -1 and 0, which truncate to page 0; they
    // get the start of that page.
    if (fraction > 0) return static_cast<dpdoc::Location*>(textLocationAtFraction(page, fraction));
    LocationFields fields;
    fields.page = page;
    return static_cast<dpdoc::Location*>(PDFLocation::create(this, fields));
  });
}

dpdoc::Location* PDFDocument::getLocationFromBookmark(const dp::String& bookmark) {
  if (!m_open) return nullptr;
  const int32_t count = getIntPageCount();
  return guarded("PDFDocument::getLocationFromBookmark", kWarning, static_cast<dpdoc::Location*>(nullptr), [&] {
    std::optional<LocationFields> fields = parseBookmark(viewOf(bookmark), count);
    // The bookmark is escaped for the report because it is outside text that did not parse.
    if (!fields) {
      m_reporter.reportErrorMessage(kNoPage, "W_PDF_BKMK_INVALID", escapeBookmark(viewOf(bookmark)));
      return static_cast<dpdoc::Location*>(nullptr);
    }
    return static_cast<dpdoc::Location*>(PDFLocation::create(this, *fields));
  });
}

dpdoc::TOCItem* PDFDocument::getTOCRoot() {
  if (!m_open) return nullptr;
  return guarded("PDFDocument::getTOCRoot", kWarning, static_cast<dpdoc::TOCItem*>(nullptr),
                 [&] { return static_cast<dpdoc::TOCItem*>(PDFTOCItem::createRoot(this)); });
}

dp::String PDFDocument::getPageName(double position) {
  if (!m_open) return dp::String();
  // A label that cannot be read shows as "?", whereas a document that is not open gives a null
  // string. Position 2.7 is labelled as page index 2.
  const std::string name = guarded("PDFDocument::getPageName", kWarning, std::string("?"), [&] {
    return quorrin::pdf::pageLabel(m_store->trailer().getDictionary("Root"), truncatePosition(position));
  });
  return stringOf(name);
}

double PDFDocument::getPagePosition(const dp::String& pageName) {
  if (!m_open) return 0.0;
  const int32_t count = getIntPageCount();
  // The literal -1 makes the guard's result type int, widened to double on return. A raised error
  // thus gives -1.0, while a document that is not open gives 0.0.
  return guarded("PDFDocument::getPagePosition", kWarning, -1, [&] {
    return quorrin::pdf::pageForLabel(m_store->trailer().getDictionary("Root"), viewOf(pageName), count);
  });
}

std::optional<std::string> PDFDocument::getInfoOrEncryptionDictMetadata(std::string_view key) {
  if (!m_open) return std::nullopt;
  return guarded("PDFDocument::getInfoOrEncryptionDictMetadata", kWarning, std::optional<std::string>(),
                 [&] { return infoEntry(*m_store, key); });
}

std::optional<std::string> PDFDocument::getViewerPreferencesMetadata(std::string_view key) {
  if (!m_open) return std::nullopt;
  return guarded("PDFDocument::getViewerPreferencesMetadata", kWarning, std::optional<std::string>(),
                 [&] { return viewerPreference(*m_store, key); });
}

dp::String PDFDocument::getMetadata(const dp::String& name, int index) {
  // Each name has a single value, at index 0.
  if (!m_open || index >= 1) return dp::String();
  std::optional<MetadataSource> source = metadataSource(viewOf(name));
  if (!source) return dp::String();
  // The table entry found for the name decides which dictionary is read and whether the raw value
  // is then rewritten as an ISO date.
  std::optional<std::string> value = source->viewerPreference ? getViewerPreferencesMetadata(source->key)
                                                              : getInfoOrEncryptionDictMetadata(source->key);
  if (!value) return dp::String();
  return stringOf(source->date ? isoDate(*value) : *value);
}

int PDFDocument::getPageProgressionDirection() {
  if (!m_open) return 0;
  return guarded("PDFDocument::getPageProgressionDirection", kWarning, 0,
                 [&] { return pageProgressionDirection(*m_store); });
}

void PDFDocument::pageGeometry(int32_t page, PageBox& box, int32_t& rotation) {
  quorrin::FloatRect rect{};
  m_store->pages().pageBox(m_store->pages().pageDictionary(page), rect, rotation);
  box = PageBox{rect.x0, rect.y0, rect.x1, rect.y1};
}

// Stacks the pages from top to bottom, using their sizes after rotation. Heights of 792 and 612
// give bottoms of 792 and 1404, so a page's top is the bottom of the one before it.
const PDFDocument::ScrollableInfo& PDFDocument::calculateScrollablePageModeInfo() {
  if (m_scrollable) return *m_scrollable;
  const int32_t count = getIntPageCount();
  // Stored before anything is measured, so the fallback layout is kept too and a damaged page is
  // not read and reported again on each call. The reference stays valid as long as the optional is
  // not replaced.
  ScrollableInfo& info = m_scrollable.emplace();
  info.pageBottoms.resize(static_cast<size_t>(count));
  const bool read = guarded("PDFDocument::calculateScrollablePageModeInfo", kWarning, false, [&] {
    double bottom = 0;
    for (int32_t page = 0; page < count; ++page) {
      PageBox box;
      int32_t rotation = 0;
      pageGeometry(page, box, rotation);
      const PageBox size = rotatedSize(box, rotation);
      info.maxPageWidth = std::max(info.maxPageWidth, size.x1);
      bottom += size.y1;
      info.pageBottoms[static_cast<size_t>(page)] = bottom;
    }
    return true;
  });
  // The loop may have stopped midway, so every bottom is rewritten from the default box: three
  // pages give 792, 1584 and 2376. The width is at least 612 but keeps a wider page measured
  // before the error.
  if (!read) {
    const PageBox letter;
    info.maxPageWidth = std::max(info.maxPageWidth, letter.x1);
    for (size_t page = 0; page < info.pageBottoms.size(); ++page) {
      info.pageBottoms[page] = letter.y1 * static_cast<double>(page + 1);
    }
  }
  return info;
}

dpdoc::Renderer* PDFDocument::createRenderer(dpdoc::RendererClient* client) {
  if (!m_open) return nullptr;
  return guarded("PDFDocument::createRenderer", kError, static_cast<dpdoc::Renderer*>(nullptr),
                 [&] { return static_cast<dpdoc::Renderer*>(new PDFRenderer(this, client)); });
}

bool PDFDocument::updateDocument() {
  m_saveFailure.clear();
  if (!m_open) return false;
  const bool updated = guarded("PDFDocument::updatePDF", kError, false, [&] {
    // False is no failure here: the receiver is then left as it is and the update still answers
    // true. Failures arrive as raised errors.
    if (updateDocumentFile(*m_store, m_reporter.url())) {
      m_receiver->refresh();
    }
    return true;
  });
  // Copied right after the guard, before another report can replace the reporter's last message.
  if (!updated) m_saveFailure = m_reporter.lastExceptionMessage();
  return updated;
}

uintptr_t PDFDocument::saveDocument(const dp::String& url) {
  m_saveFailure.clear();
  if (!m_open) return 0;
  const uintptr_t saved = guarded("PDFDocument::savePDF", kError, uintptr_t{0}, [&] {
    // Raised inside the guard so that a null URL is reported and leaves a message for saveFailure,
    // like any other failed save.
    if (url.data() == nullptr) quorrin::raiseMalformedData();
    saveDocumentCopy(*m_store, std::string(viewOf(url)));
    return uintptr_t{1};
  });
  if (saved == 0) m_saveFailure = m_reporter.lastExceptionMessage();
  return saved;
}

dp::String PDFDocument::saveFailure() {
  return m_saveFailure.empty() ? dp::String() : dp::String::fromBytes(m_saveFailure.data(), m_saveFailure.size());
}

// m_open is tested first because m_store is null until openCore has built it.
bool PDFDocument::hasUnsavedChanges() { return m_open && !m_store->updates().changedObjects().empty(); }

}  // namespace empdf
