#include "binding/engine.h"

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <mutex>
#include <string>
#include <utility>

#include <jpeglib.h>

#include "binding/document_host.h"
#include "binding/document_kinds.h"
#include "binding/jni_bridge.h"
#include "binding/lookups.h"
#include "binding/native_guard.h"
#include "binding/natives.h"
#include "binding/net_provider.h"
#include "binding/page_buffer.h"
#include "binding/resource_provider.h"
#include "binding/timer.h"
#include "platform/crypto_provider.h"
#include "platform/device_registry.h"
#include "platform/primary_devices.h"
#include "platform/provider_slots.h"
#include "platform/never_destroyed.h"
#include "platform/version_info.h"
#include "runtime/app_context.h"
#include "runtime/entry_scope.h"

namespace tarn {
namespace {

// What initEngine keeps: the Java engine object and its class (global
// references), and the engine it made last. Only one engine lives at a
// time: the next initEngine, closeEngine or the library's unload gives it
// up. An engine given up while a native runs stays alive until the
// outermost native returns.
//
// The engine's holder is never destroyed: an application that ends its
// process with a book open (System.exit without closeEngine) runs the
// library's exit handlers while the engine lives, and tearing the engine
// down then would reach statics that exit has already destroyed.
jobject s_javaEngine = nullptr;
jclass s_javaEngineClass = nullptr;
dp::NeverDestroyed<std::unique_ptr<Engine>> s_currentEngine;

void dropJavaEngine(JNIEnv* env) {
  if (s_javaEngine) env->DeleteGlobalRef(s_javaEngine);
  if (s_javaEngineClass) env->DeleteGlobalRef(s_javaEngineClass);
  s_javaEngine = nullptr;
  s_javaEngineClass = nullptr;
}

void keepJavaEngine(JNIEnv* env, jobject self) {
  dropJavaEngine(env);
  jclass cls = env->GetObjectClass(self);
  s_javaEngine = env->NewGlobalRef(self);
  s_javaEngineClass = static_cast<jclass>(env->NewGlobalRef(cls));
  env->DeleteLocalRef(cls);
}

void retireCurrentEngine() { quorrin::retire(std::move(s_currentEngine.get())); }

// Hands the engine's address to the Java object's setEngine(long).
void publishEngine(JNIEnv* env, Engine* engine) {
  jmethodID setEngine =
      s_javaEngineClass ? env->GetMethodID(s_javaEngineClass, "setEngine", "(J)V") : nullptr;
  if (!s_javaEngine || !setEngine) {
    env->ExceptionClear();
    logMessage(kLogInfo, "Can't invoke setEngine\n");
    return;
  }
  env->CallVoidMethod(s_javaEngine, setEngine,
                      static_cast<jlong>(reinterpret_cast<uintptr_t>(engine)));
}

// The platform and version-information step, once per process. Answers
// false when this call ran it and a text was missing (the empty value is
// stored then).
bool initializeProcessOnce(const char* product, const char* clientVersion) {
  bool textMissing = false;
  static std::once_flag s_once;
  std::call_once(s_once, [&] {
    textMissing = !product || !clientVersion;
    dp::initPlatform(-1);
    dp::setVersionInfo(dp::String("product"), dp::String(product ? product : ""));
    dp::setVersionInfo(dp::String("clientVersion"), dp::String(clientVersion ? clientVersion : ""));
  });
  return !textMissing;
}

}  // namespace

EngineBase::EngineBase() = default;

EngineBase::~EngineBase() {
  m_documentHost.reset();
  // A destroyed provider must not stay reachable through the slots.
  if (dp::getNetProvider() == m_netProvider.get()) dp::setNetProvider(nullptr);
  m_netProvider.reset();
  if (dp::getResourceProvider() == m_resourceProvider.get()) dp::setResourceProvider(nullptr);
  m_resourceProvider.reset();
}

bool EngineBase::initialize(const char* product, const char* clientVersion) {
  bool textsPresent = initializeProcessOnce(product, clientVersion);
  startHost();
  return textsPresent;
}

void EngineBase::closeDocument() { quorrin::retire(std::move(m_documentHost)); }

LoadFailure EngineBase::loadDocument(const char* url) { return load(url, nullptr, false); }

LoadFailure EngineBase::loadDocumentWithPassword(const char* url, const char* password) {
  return load(url, password, true);
}

LoadFailure EngineBase::load(const char* url, const char* password, bool withPassword) {
  closeDocument();
  m_documentHost = std::make_unique<DocumentHost>(dp::String(url), m_resourceProvider.get());
  DocumentHost& host = *m_documentHost;
  if (withPassword) host.setPassword(password);
  host.openStream();
  if (!host.document()) {
    if (!withPassword && m_epubEnabled) host.createDocumentFor(dp::String("application/epub+zip"));
    if (!host.document()) host.createDocumentFor(dp::String("application/pdf"));
  }
  if (host.loadSucceeded()) return {};
  return failLoad(host);
}

LoadFailure EngineBase::failLoad(DocumentHost& host) {
  logMessage(kLogError, "Document loading was not successful\n");
  LoadFailure failure;
  failure.message = host.errorText();
  // A load always says why it failed, with the URL (its password left out).
  size_t length = 0;
  const char* url = host.url().data(&length);
  const std::string shownUrl = withoutPassword(url ? std::string(url, length) : std::string());
  if (!host.streamOpened()) {
    failure.message = "the document could not be opened: " + shownUrl;
  } else if (!host.typeAccepted()) {
    failure.message = "not a recognised document: " + shownUrl;
  }
  failure.code = !host.passwordRequested() ? kErrorLoadFailed
                 : host.hasPassword()      ? kErrorPasswordRefused
                                           : kErrorPasswordNeeded;
  if (failure.message.empty()) {
    // A document that reported nothing still says whether a password held it shut.
    const char* reason = failure.code == kErrorPasswordNeeded    ? "the document needs a password: "
                         : failure.code == kErrorPasswordRefused ? "the password was refused: "
                                                                 : "the document could not be loaded: ";
    failure.message = reason + shownUrl;
  }
  if (m_documentHost.get() == &host) closeDocument();
  return failure;
}

void EngineBase::installProviders() {
  m_netProvider = std::make_unique<NetProvider>();
  dp::setNetProvider(m_netProvider.get());
  m_resourceProvider = std::make_unique<ResourceProvider>(dp::String(""), 1);
  dp::setResourceProvider(m_resourceProvider.get());
}

Engine::Engine() = default;

Engine::~Engine() = default;

void Engine::startHost() {
  // The JPEG library's version as its installed header gives it.
  dp::setVersionInfo(dp::String("jpeg"), dp::String(std::to_string(JPEG_LIB_VERSION).c_str()));
  dp::installCryptoProvider();
  dp::registerMobileDeviceProvider();
  registerDocumentKinds();
  // The engine's own diagnostics (what memory is left at exit) go to the log.
  quorrin::setDiagnosticLog([](const char* text) { logMessage(kLogInfo, "%s", text); });
  Timer::install();
  installProviders();
}

jobject javaEngineObject() { return s_javaEngine; }

jclass javaEngineClass() { return s_javaEngineClass; }

Engine* liveEngineAt(uintptr_t address) {
  Engine* engine = s_currentEngine.get().get();
  return engine && reinterpret_cast<uintptr_t>(engine) == address ? engine : nullptr;
}

void destroyCurrentEngine(JNIEnv* env) {
  quorrin::EntryScope scope;
  retireCurrentEngine();
  dropJavaEngine(env);
}

}  // namespace tarn

using tarn::Engine;

namespace {
constexpr char kInvalidProduct[] = "Invalid product name or version";
}  // namespace

void initEngine(JNIEnv* env, jobject self, jstring product, jstring version) {
  tarn::traceNative("initEngine\n");
  tarn::guardNative(env, [&] {
    tarn::JavaUtf8 productText(env, product);
    tarn::JavaUtf8 versionText(env, version);
    if (productText.holdsNul() || versionText.holdsNul()) {
      // As C texts they would be stored cut: refused before anything changes.
      tarn::raiseException(env, tarn::kErrorNoEngine, kInvalidProduct);
      return;
    }
    // Lookups go through the Java object kept below, so an engine made
    // earlier is unreachable from now on.
    tarn::retireCurrentEngine();
    tarn::keepJavaEngine(env, self);
    tarn::s_currentEngine.get() = std::make_unique<Engine>();
    Engine* engine = tarn::s_currentEngine.get().get();
    bool textsPresent = engine->initialize(productText.get(), versionText.get());
    tarn::publishEngine(env, engine);
    // Raised last, so that no Java call runs with the exception pending.
    if (!textsPresent && !env->ExceptionCheck()) {
      tarn::raiseException(env, tarn::kErrorNoEngine, kInvalidProduct);
    }
  });
}

void enableEpubFormat(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("enableEpubFormat\n");
  tarn::guardNative(env, [&] {
    if (Engine* engine = tarn::lookupEngine(env)) engine->enableEpub();
  });
}

void initBitmapBuffer(JNIEnv* env, jobject /*self*/, jint width, jint height) {
  tarn::traceNative("initBitmapBuffer\n");
  tarn::guardNative(env, [&] {
    Engine* engine = tarn::lookupEngine(env);
    if (engine && tarn::checkBufferSize(env, "Page buffer", width, height)) {
      engine->setBufferSize(width, height);
    }
  });
}

void closeEngine(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("closeEngine\n");
  tarn::guardNative(env, [&] {
    // The lookup answers only the live engine, which is the current one.
    if (tarn::lookupEngine(env)) tarn::retireCurrentEngine();
    tarn::dropJavaEngine(env);
  });
}
