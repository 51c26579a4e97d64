#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dom/node.h"
#include "foundation/value.h"
#include "platform/document.h"
#include "reflow/main_stream_feed.h"
#include "reflow/page_map_reader.h"

namespace dpio {
class Stream;
}

namespace xda {
class ResourceReceiver;
}

namespace pxf {

class PXFDocument;
class StreamReceiver;

// What a reflow document reads, all through its client's streams (data:
// URLs it decodes itself): its own file, parsed into its source DOM as the
// bytes arrive (MainStreamFeed); the style sheets and fonts that its
// processor asks for while it expands the tree; and its page map. Each read
// has a stream receiver (stream_receivers.h), owned here until its stream
// ends.
//
// Resources: only URLs of the document's own container (for a file, its
// folder; for a chapter, the entries of its package, which its client
// serves), data: and res:/// URLs are opened; every read is capped. Owned
// by its document, which outlives it; nothing raises.
class DocumentLoader {
 public:
  // The most bytes a style sheet or other resource read keeps.
  static constexpr uint32_t kMaxResourceBytes = 4u << 20;

  // servedAsHtml: the file's type is an HTML one.
  DocumentLoader(PXFDocument& document, bool servedAsHtml);
  DocumentLoader(const DocumentLoader&) = delete;
  DocumentLoader& operator=(const DocumentLoader&) = delete;
  ~DocumentLoader();

  // Whether the document's own file was asked for (its URL set).
  [[nodiscard]] bool mainRequested() const { return m_mainRequested; }
  // Asks the client for the document's own file, at url (the document's
  // URL, set), and opens the page map; a missing stream fails the loading.
  void readMain(const dp::String& url);
  // The main stream's bytes (parsed as they come) and its end.
  void mainBytes(const char* bytes, uint32_t length, bool final);
  // The document is loaded and its tree built.
  [[nodiscard]] bool isReady() const { return m_ready; }
  [[nodiscard]] uint32_t byteSize() const { return m_byteSize; }

  // A stream for url when the document may read it, else null: its own
  // URL and its container's URLs through the client, data: decoded here.
  [[nodiscard]] dpio::Stream* openResource(const uft::Value& url);
  // A resource asked with a byte budget (a font): read once, counted as it
  // arrives; past the budget "W_PXF_FONTS_TOO_LONG <url>" and no bytes.
  bool requestResource(const uft::Value& url, xda::ResourceReceiver* receiver, uint32_t maxSize, uft::Value* available);
  // A budgeted read ended with these bytes (null past the budget): later
  // requests of url are answered from them.
  void keepResource(const std::string& url, const uft::Value& bytes);
  // A style sheet of node: its bytes reach the node's handler once the
  // current pass is over.
  void requestNodeResource(const mdom::Node& node, const uft::Value& url);
  // A style sheet or other resource of node arrived (node reference, bytes
  // or null, URL, content type).
  void nodeResourceArrived(const uft::Value& node, const uft::Value& bytes, const uft::Value& url,
                           const uft::Value& contentType);
  // Hands the node resources that arrived to their nodes, unless one is
  // being handed over already or the document is not loaded.
  void deliverNodeResources();
  // A receiver's read ended: it is destroyed.
  void receiverFinished(StreamReceiver* receiver);
  // Stops the reads under way and forgets what was read.
  void stop();

  // Reads the page map at url (a URL the document may read); an empty URL
  // drops the page map. Its page list is built once both it and the
  // document are loaded.
  void setPageMapURL(const dp::String& url);
  // Bytes of the page map, and its end.
  void pageMapBytes(const char* bytes, uint32_t length, bool final);

 private:
  void finishLoading();
  void addReceiver(std::unique_ptr<StreamReceiver> receiver, dpio::Stream* stream, bool withInfo);
  // Opens the page map's stream.
  void readPageMap();
  void buildPageList();

  PXFDocument& m_document;
  // Reads under way, each destroyed when its stream ends.
  std::map<StreamReceiver*, std::unique_ptr<StreamReceiver>> m_receivers;
  // Resources read to the end, by URL text: asked again, they are answered
  // from here.
  std::map<std::string, uft::Value> m_loadedResources;
  struct ArrivedResource {
    uft::Value node, bytes, url, contentType;
  };
  std::vector<ArrivedResource> m_arrived;
  int m_delivering = 0;

  // Main stream.
  MainStreamFeed m_mainFeed;
  bool m_mainRequested = false;
  bool m_servedAsHtml = false;
  bool m_ready = false;
  uint32_t m_byteSize = 0;

  // Page map: its URL text, its reader while it is read and whether its
  // stream has ended.
  std::string m_pageMapURL;
  std::unique_ptr<PageMapReader> m_pageMapReader;
  uint32_t m_pageMapBytes = 0;
  bool m_pageMapEnded = false;
};

}  // namespace pxf
