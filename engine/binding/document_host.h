#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binding/layout.h"
#include "binding/search_cancel_callback.h"
#include "platform/counted_ref.h"
#include "platform/data_string.h"
#include "platform/document.h"
#include "platform/stream.h"

namespace dp {
class ResourceProvider;
}

namespace tarn {

using DocumentRef = dp::CountedRef<dpdoc::Document>;
using StreamRef = dp::CountedRef<dpio::Stream>;
using TocItemRef = dp::CountedRef<dpdoc::TOCItem>;

class DocumentHost;

// The binding's side of one open document: the client the document reports
// to, the client of the stream whose "Content-Type" decides which kind of
// document to make, and the owner of the page layout built on the document.
class DocumentHost final : public dpdoc::DocumentClient {
 public:
  // `resources` (not owned) serves every URL but "builtin://".
  DocumentHost(const dp::String& url, dp::ResourceProvider* resources);
  // Destroys the layout, then releases the document and the stream.
  ~DocumentHost() override;
  DocumentHost(const DocumentHost&) = delete;
  DocumentHost& operator=(const DocumentHost&) = delete;

  // Opens the URL's stream and waits for its "Content-Type" (which creates
  // the document, hands it the URL and lets it load).
  void openStream();
  // Creates the document for a MIME type and hands it the URL.
  void createDocumentFor(const dp::String& mimeType);
  // A non-empty password given with the load.
  void setPassword(const char* password);

  [[nodiscard]] dpdoc::Document* document() const { return m_document.get(); }
  [[nodiscard]] Layout* layout() const { return m_layout.get(); }
  [[nodiscard]] bool loadSucceeded() const { return m_loadSucceeded; }
  [[nodiscard]] bool passwordRequested() const { return m_passwordRequested; }
  [[nodiscard]] bool hasPassword() const { return !m_password.isNull(); }
  [[nodiscard]] bool isPDF() const { return m_isPDF; }
  // True when the URL gave a stream.
  [[nodiscard]] bool streamOpened() const { return m_streamOpened; }
  // True when a document kind accepted the stream's own content type.
  [[nodiscard]] bool typeAccepted() const { return m_typeAccepted; }
  [[nodiscard]] const dp::String& url() const { return m_url; }
  // The texts of the document's error list from entry `first` on, one a
  // line (no newline after the last).
  [[nodiscard]] std::string errorText(uint32_t first = 0);
  // The number of entries of the document's error list.
  [[nodiscard]] uint32_t errorCount();
  // True when the document announced errors and one of them is fatal.
  [[nodiscard]] bool hasFatalErrors();

  // Build the layout (re-opening the document first when a layout exists);
  // nothing happens without a document. Re-opening gives up the old layout
  // and document at once (natives find neither), and destroys them when the
  // outermost native returns.
  void setupLayout(const LayoutSettings& settings);
  void setupLayoutPDF(double viewportWidth, double viewportHeight, double resolution,
                      bool showPageNumbers);
  // Re-opens the document and rebuilds the layout with the old settings.
  void reload();

  // The table-of-contents items of the document handed to Java, by the id
  // their objects hold. adoptTocItem takes over the reference of `item` (an
  // item of this host's document) and answers its id, never 0 and never
  // given before in this process, so an id that outlived its item, a forged
  // one or one of another document finds nothing. The items are released
  // when the document goes.
  [[nodiscard]] int64_t adoptTocItem(TocItemRef item);
  // The item under `id`, or null.
  [[nodiscard]] dpdoc::TOCItem* tocItem(int64_t id) const;
  // Releases the item under `id` and forgets the id; nothing when unknown.
  void releaseTocItem(int64_t id);

  // The annotations of the document handed to Java, by address with their
  // page: an address that comes back from Java is used only when it is one
  // of these. They are forgotten when the document goes.
  void adoptAnnotation(uintptr_t address, int32_t page);
  void forgetAnnotation(uintptr_t address);
  [[nodiscard]] std::optional<int32_t> annotationPage(uintptr_t address) const;

  // While a search runs, processing checks of kinds 1 and 2 ask the
  // callback (not owned) at every poll; null removes it.
  void setSearchCancel(SearchCancelCallback* callback);

  // dpdoc::DocumentClient.
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] dpio::Stream* getResourceStream(const dp::String& url, int flags) override;
  [[nodiscard]] bool canContinueProcessing(int kind) override;
  void reportLoadingState(int state, uintptr_t word) override;
  void reportDocumentError(const dp::String& error) override;
  // The document's error list changed.
  void reportDocumentEvent(uintptr_t first, uintptr_t second) override;
  void requestDocumentPassword() override;
  void notifyDocumentHost(uintptr_t) override {}

 private:
  // Hears the URL's stream until its "Content-Type" arrives.
  class StreamListener final : public dpio::StreamClient {
   public:
    explicit StreamListener(DocumentHost& host) : m_host(host) {}
    void propertyReady(const dp::String& name, const dp::String& value) override;
    void totalLengthReady(uint32_t) override {}
    void propertiesReady() override {}
    void bytesReady(uint32_t, const dp::Data&, bool) override {}
    void reportError(const dp::String& error) override;

   private:
    DocumentHost& m_host;
  };

  void releaseStream();
  // Releases the tracked table-of-contents items and forgets their ids.
  void releaseTocItems();
  // Releases the tracked table-of-contents items, then the document.
  void releaseDocument();
  void reopen();
  // Before a set-up builds a new layout: the old layout goes, and the
  // document is opened again unless that would drop its unsaved edits.
  void reopenForNewLayout();
  void contentTypeReady(const dp::String& mimeType);
  // Counts a processing check of a search; asks the cancel callback when due.
  bool pollSearchCancel();

  dp::ResourceProvider* m_resources;  // not owned
  StreamListener m_listener{*this};
  StreamRef m_stream;
  DocumentRef m_document;
  std::unique_ptr<Layout> m_layout;
  std::map<int64_t, TocItemRef> m_tocItems;  // handed to Java: id, item (a reference held)
  std::map<uintptr_t, int32_t> m_annotations;  // handed to Java: address, page
  dp::String m_mimeType;
  dp::String m_url;
  dp::String m_password;
  bool m_errorsReported = false;
  bool m_loadFinished = false;
  bool m_loadSucceeded = false;
  bool m_passwordRequested = false;
  SearchCancelCallback* m_searchCancel = nullptr;  // not owned
  int32_t m_searchPolls = 1;  // processing checks of kinds 1 and 2 until the next poll
  int32_t m_budget = -1;      // processing kind 0 (-1: unlimited)
  int32_t m_sharedBudget = -1;  // kinds 3 and 4
  bool m_isPDF = false;
  bool m_streamOpened = false;
  bool m_typeAccepted = false;
  bool m_handingOn = false;  // the type's document is being made: m_stream goes to it
};

}  // namespace tarn
