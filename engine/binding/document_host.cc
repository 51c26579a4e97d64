#include "binding/document_host.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "binding/jni_bridge.h"
#include "platform/error_list.h"
#include "platform/memory_stream.h"
#include "platform/provider_slots.h"
#include "platform/document_provider_registry.h"
#include "runtime/entry_scope.h"

namespace tarn {
namespace {

constexpr char kBuiltinUrl[] = "builtin://";
constexpr char kBuiltinDocument[] =
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><h1>Dummy document</h1></body></html>";

// Requests of a password made while another is being answered.
int s_passwordRequests = 0;

const char* textOf(const dp::String& string) {
  const char* text = string.data();
  return text ? text : "";
}

bool isBuiltin(const dp::String& url) {
  size_t length = 0;
  const char* text = url.data(&length);
  return text && length == sizeof kBuiltinUrl - 1 && std::memcmp(text, kBuiltinUrl, length) == 0;
}

// A processing budget: 0 or less is unlimited, 1 is spent, more counts down.
bool spendBudget(int32_t& budget) {
  if (budget <= 0) return true;
  if (budget == 1) return false;
  --budget;
  return true;
}

using ErrorListRef = dp::CountedRef<dp::ErrorList>;

}  // namespace

DocumentHost::DocumentHost(const dp::String& url, dp::ResourceProvider* resources)
    : m_resources(resources), m_url(url) {}

DocumentHost::~DocumentHost() {
  if (m_errorsReported && m_document) {
    logMessage(kLogInfo, "Document error list for %s\n", textOf(m_url));
    auto list = ErrorListRef::adopt(m_document->getErrorList());
    if (list) {
      std::vector<std::string> texts;
      for (uint32_t i = 0; i < list->count(); ++i) texts.emplace_back(textOf(list->item(i)));
      std::sort(texts.begin(), texts.end());
      for (const std::string& text : texts) logMessage(kLogInfo, "\t%s\n", text.c_str());
    }
  }
  m_layout.reset();
  releaseDocument();
  releaseStream();
}

void DocumentHost::setPassword(const char* password) {
  if (password && *password) m_password = dp::String(password);
}

void DocumentHost::releaseStream() {
  if (!m_stream) return;
  const StreamRef stream = std::move(m_stream);
  stream->setStreamClient(nullptr);
}

int64_t DocumentHost::adoptTocItem(TocItemRef item) {
  // Ids count up for the whole process: a new document never gives out an
  // id an item of an old one held.
  static std::atomic<int64_t> s_lastId{0};
  const int64_t id = ++s_lastId;
  m_tocItems.emplace(id, std::move(item));
  return id;
}

dpdoc::TOCItem* DocumentHost::tocItem(int64_t id) const {
  const auto found = m_tocItems.find(id);
  return found == m_tocItems.end() ? nullptr : found->second.get();
}

void DocumentHost::releaseTocItem(int64_t id) {
  const auto found = m_tocItems.find(id);
  if (found == m_tocItems.end()) return;
  // The item leaves the table before its release runs.
  const TocItemRef item = std::move(found->second);
  m_tocItems.erase(found);
}

void DocumentHost::adoptAnnotation(uintptr_t address, int32_t page) { m_annotations[address] = page; }

void DocumentHost::forgetAnnotation(uintptr_t address) { m_annotations.erase(address); }

std::optional<int32_t> DocumentHost::annotationPage(uintptr_t address) const {
  const auto found = m_annotations.find(address);
  if (found == m_annotations.end()) return std::nullopt;
  return found->second;
}

void DocumentHost::releaseTocItems() {
  std::map<int64_t, TocItemRef> items;
  items.swap(m_tocItems);
}

void DocumentHost::releaseDocument() {
  releaseTocItems();
  m_annotations.clear();
  m_document.reset();
}

void DocumentHost::openStream() {
  releaseStream();
  dpio::Stream* stream = getResourceStream(m_url, 0);
  if (!stream) {
    logMessage(kLogError, "Could not create stream from URL\n");
    return;
  }
  m_streamOpened = true;
  m_stream = StreamRef::adopt(stream);
  stream->setStreamClient(&m_listener);
  stream->requestInfo();
}

dpio::Stream* DocumentHost::getResourceStream(const dp::String& url, int flags) {
  if (m_handingOn && m_stream && std::strcmp(textOf(url), textOf(m_url)) == 0) {
    // The document becomes the stream's client when it binds itself.
    return m_stream.release();
  }
  if (isBuiltin(url)) {
    return dpio::createMemoryStream(dp::String("application/xhtml+xml"),
                                    dp::Data(kBuiltinDocument, sizeof kBuiltinDocument - 1),
                                    nullptr, nullptr);
  }
  return m_resources ? m_resources->getResourceStream(url, flags) : nullptr;
}

void DocumentHost::StreamListener::propertyReady(const dp::String& name, const dp::String& value) {
  if (std::strcmp(textOf(name), "Content-Type") != 0) return;
  m_host.contentTypeReady(value);
}

void DocumentHost::StreamListener::reportError(const dp::String& error) {
  logMessage(kLogInfo, "Stream reading error %s\n", textOf(m_host.m_url));
  logMessage(kLogInfo, "\t%s\n", textOf(error));
}

void DocumentHost::contentTypeReady(const dp::String& mimeType) {
  m_isPDF = std::strcmp(textOf(mimeType), "application/pdf") == 0;
  // The stream that told the type is handed on to the document's first
  // request for the URL, so that the URL is opened once; a stream the
  // document did not take is released.
  m_handingOn = true;
  createDocumentFor(mimeType);
  m_handingOn = false;
  m_typeAccepted = static_cast<bool>(m_document);
  releaseStream();
}

void DocumentHost::createDocumentFor(const dp::String& mimeType) {
  m_mimeType = mimeType;
  dpdoc::Document* document = dpdoc::createDocument(this, mimeType);
  if (!document) return;
  releaseDocument();
  m_document = DocumentRef::adopt(document);
  m_document->setURL(m_url);
  if (m_loadFinished && !m_loadSucceeded) {
    logMessage(kLogError, "No dp::NetProvider implementation for this platform\n");
  }
}

void DocumentHost::setSearchCancel(SearchCancelCallback* callback) {
  m_searchCancel = callback;
  m_searchPolls = 1;
}

bool DocumentHost::canContinueProcessing(int kind) {
  switch (kind) {
    case 0:
      return spendBudget(m_budget);
    case 1:
    case 2:
      return pollSearchCancel();
    case 3:
    case 4:
      return spendBudget(m_sharedBudget);
    default:
      return true;
  }
}

bool DocumentHost::pollSearchCancel() {
  if (--m_searchPolls > 0) return true;
  m_searchPolls = 1;
  if (!m_searchCancel) return true;
  bool goOn = m_searchCancel->canContinue();
  logMessage(kLogInfo, goOn ? "Processing NOT aborted\n" : "Processing aborted\n");
  return goOn;
}

void DocumentHost::reportLoadingState(int state, uintptr_t /*word*/) {
  // State 1 is a document opened whose content is read when first needed
  // (image documents); like 2 it can be shown.
  if (state == 1 || state == dpdoc::kLoadingDone) m_loadSucceeded = true;
  if (state == dpdoc::kLoadingFailed) logMessage(kLogInfo, "Document loading failed\n");
  m_loadFinished = true;
}

void DocumentHost::reportDocumentError(const dp::String& error) {
  logMessage(kLogInfo, "Document process error detected in %s\n", textOf(m_url));
  logMessage(kLogInfo, "\t%s\n", textOf(error));
}

void DocumentHost::reportDocumentEvent(uintptr_t, uintptr_t) { m_errorsReported = true; }

void DocumentHost::requestDocumentPassword() {
  m_passwordRequested = true;
  // A document that asks again while it handles the answer gets no
  // password: a wrong one is never offered twice.
  bool nested = s_passwordRequests++ > 0;
  if (m_document) m_document->setDocumentPassword(nested ? dp::String() : m_password);
  --s_passwordRequests;
}

std::string DocumentHost::errorText(uint32_t first) {
  std::string message;
  if (!m_document) return message;
  auto list = ErrorListRef::adopt(m_document->getErrorList());
  if (!list) return message;
  for (uint32_t i = first; i < list->count(); ++i) {
    if (!message.empty()) message += '\n';
    message += textOf(list->item(i));
  }
  return message;
}

uint32_t DocumentHost::errorCount() {
  if (!m_document) return 0;
  auto list = ErrorListRef::adopt(m_document->getErrorList());
  return list ? list->count() : 0;
}

bool DocumentHost::hasFatalErrors() {
  if (!m_errorsReported || !m_document) return false;
  auto list = ErrorListRef::adopt(m_document->getErrorList());
  return list && list->hasFatal();
}

void DocumentHost::reopen() {
  // Java code run while the stream opens (getAssetBytes) may call natives,
  // and the native that re-opens may itself run inside one that uses the
  // layout or the document: the layout (built on the document) goes first,
  // and both stay alive until the outermost native returns.
  quorrin::retire(std::move(m_layout));
  releaseTocItems();
  m_annotations.clear();
  if (m_document) quorrin::retire(std::make_unique<DocumentRef>(std::move(m_document)));
  openStream();
}

void DocumentHost::reopenForNewLayout() {
  // A document with unsaved edits (an application sets up again on every
  // rotation) keeps them: only the layout is replaced.
  if (m_layout && !m_document->hasUnsavedChanges()) {
    reopen();
    return;
  }
  quorrin::retire(std::move(m_layout));
}

void DocumentHost::setupLayout(const LayoutSettings& settings) {
  if (!m_document) return;
  reopenForNewLayout();
  if (!m_document) return;
  m_layout = std::make_unique<Layout>(m_document.get());
  m_layout->setupLayout(settings, m_isPDF);
}

void DocumentHost::setupLayoutPDF(double viewportWidth, double viewportHeight, double resolution,
                                  bool showPageNumbers) {
  if (!m_document) return;
  reopenForNewLayout();
  if (!m_document) return;
  m_layout = std::make_unique<Layout>(m_document.get());
  m_layout->setupLayoutPDF(viewportWidth, viewportHeight, resolution, m_isPDF, showPageNumbers);
}

void DocumentHost::reload() {
  if (!m_document) return;
  bool laidOut = m_layout != nullptr;
  LayoutSettings settings = laidOut ? m_layout->settings() : LayoutSettings();
  reopen();
  if (!laidOut || !m_document) return;
  m_layout = std::make_unique<Layout>(m_document.get());
  m_layout->setupLayout(settings, m_isPDF);
}

}  // namespace tarn
