#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>

#include "binding/page_buffer.h"

namespace tarn {

class DocumentHost;
class NetProvider;
class ResourceProvider;

// Why a load failed: the code of the POMAXEException and its message.
struct LoadFailure {
  int code = 0;  // 0: the load succeeded
  std::string message;
};

// The root of what the binding owns for one Java engine: the network and
// resource providers it installed, the document host of the open document,
// the background colour and the EPUB switch.
class EngineBase {
 public:
  EngineBase();
  // Destroys the document host, then the network and resource providers,
  // emptying the process-wide provider slots that still name them.
  virtual ~EngineBase();
  EngineBase(const EngineBase&) = delete;
  EngineBase& operator=(const EngineBase&) = delete;

  // The first call in the process initialises the platform and stores the
  // version pairs "product" and "clientVersion" (a missing text stores the
  // empty value); every call then runs the host start-up. Answers false
  // when the first call lacked a text, which the caller reports.
  [[nodiscard]] bool initialize(const char* product, const char* clientVersion);

  [[nodiscard]] bool epubEnabled() const { return m_epubEnabled; }
  void enableEpub() { m_epubEnabled = true; }
  [[nodiscard]] DocumentHost* documentHost() const { return m_documentHost.get(); }
  // Destroys the document host, if any.
  void closeDocument();
  // Replaces the document by the one at the URL (UTF-8). When the stream's
  // type makes no document, EPUB (when enabled) then PDF are tried. On
  // failure the engine is left without a document and the answer says why:
  // 17 a password was asked and none given, 18 the one given was refused,
  // 9 otherwise; the message lists the document's errors.
  [[nodiscard]] LoadFailure loadDocument(const char* url);
  // The same with a password; only PDF is tried as the fallback.
  [[nodiscard]] LoadFailure loadDocumentWithPassword(const char* url, const char* password);
  [[nodiscard]] uint32_t backgroundColor() const { return m_backgroundColor; }
  void setBackgroundColor(uint32_t color) { m_backgroundColor = color; }
  [[nodiscard]] NetProvider* netProvider() const { return m_netProvider.get(); }
  [[nodiscard]] ResourceProvider* resourceProvider() const { return m_resourceProvider.get(); }

 protected:
  // Installs the platform services and the engine's providers.
  virtual void startHost() = 0;

  void installProviders();

 private:
  [[nodiscard]] LoadFailure load(const char* url, const char* password, bool withPassword);
  // Reports the failure of `host`'s load and closes it when it is still the
  // current document (Java code run by the load may have closed or replaced it).
  [[nodiscard]] LoadFailure failLoad(DocumentHost& host);

  std::unique_ptr<NetProvider> m_netProvider;
  std::unique_ptr<ResourceProvider> m_resourceProvider;
  bool m_epubEnabled = false;
  std::unique_ptr<DocumentHost> m_documentHost;
  uint32_t m_backgroundColor = 0xFFFFFFFFu;  // opaque white
};

class Engine final : public EngineBase {
 public:
  Engine();
  ~Engine() override;

  // The size the next int[] render asks for.
  void setBufferSize(int32_t width, int32_t height) {
    m_bufferWidth = width;
    m_bufferHeight = height;
  }
  [[nodiscard]] int32_t bufferWidth() const { return m_bufferWidth; }
  [[nodiscard]] int32_t bufferHeight() const { return m_bufferHeight; }
  // The pixel memory of the int[] renders, handed on from one to the next.
  [[nodiscard]] PixelStore& pixelStore() { return m_pixelStore; }

 protected:
  // Version pair "jpeg", crypto provider, device provider, document
  // providers, timer, network provider, resource provider.
  void startHost() override;

 private:
  int32_t m_bufferWidth = 0;
  int32_t m_bufferHeight = 0;
  PixelStore m_pixelStore;
};

// The Java engine object and its class, held as global references from
// initEngine until closeEngine; null outside that span.
[[nodiscard]] jobject javaEngineObject();
[[nodiscard]] jclass javaEngineClass();

// The live engine whose address is `address`, or null: addresses of
// engines given up, and any other value, answer null.
[[nodiscard]] Engine* liveEngineAt(uintptr_t address);

// Gives up the engine that initEngine made last, if any, and the Java
// engine references (library unload).
void destroyCurrentEngine(JNIEnv* env);

}  // namespace tarn
