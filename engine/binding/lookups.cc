#include "binding/lookups.h"

#include <cstdint>

#include "binding/document_host.h"
#include "binding/engine.h"
#include "binding/jni_bridge.h"

namespace tarn {
namespace {

constexpr char kNoEngine[] = "Kelvane engine not initialized";
constexpr char kNoDocument[] = "Document not loaded";
constexpr char kNoLayout[] = "Layout not initialized";

// The address the Java engine object reports. *failed is set when nothing
// could be asked (an exception is then pending).
Engine* askJavaForEngine(JNIEnv* env, bool* failed) {
  *failed = true;
  jobject object = javaEngineObject();
  jclass cls = javaEngineClass();
  jmethodID getEngine = cls ? env->GetMethodID(cls, "getEngine", "()J") : nullptr;
  if (!object || !getEngine) {
    env->ExceptionClear();
    logMessage(kLogInfo, "Can't invoke getEngine\n");
    raiseException(env, kErrorNoEngine, kNoEngine);
    return nullptr;
  }
  // getEngine may run natives that drop the global reference: call it
  // through a local one.
  jobject local = env->NewLocalRef(object);
  jlong address = env->CallLongMethod(local, getEngine);
  env->DeleteLocalRef(local);
  if (env->ExceptionCheck()) return nullptr;
  if (address == 0) {
    *failed = false;
    return nullptr;
  }
  // Java may answer any number: a closed engine's address, one it kept
  // from an earlier engine, or junk. Only the live engine is used.
  Engine* engine = liveEngineAt(static_cast<uintptr_t>(address));
  if (!engine) raiseException(env, kErrorNoEngine, kNoEngine);
  return engine;
}

// The engine, raising 1 when there is none.
Engine* requireEngine(JNIEnv* env) {
  bool failed = false;
  Engine* engine = askJavaForEngine(env, &failed);
  if (!engine && !failed) raiseException(env, kErrorNoEngine, kNoEngine);
  return engine;
}

}  // namespace

Engine* lookupEngine(JNIEnv* env) {
  bool failed = false;
  return askJavaForEngine(env, &failed);
}

DocumentHost* lookupDocumentHost(JNIEnv* env) {
  Engine* engine = requireEngine(env);
  if (!engine) return nullptr;
  DocumentHost* host = engine->documentHost();
  if (!host) raiseException(env, kErrorNoDocument, kNoDocument);
  return host;
}

DocumentHost* lookupLoadedDocumentHost(JNIEnv* env) {
  DocumentHost* host = lookupDocumentHost(env);
  if (!host || host->document()) return host;
  raiseException(env, kErrorNoDocument, kNoDocument);
  return nullptr;
}

dpdoc::Document* lookupDocument(JNIEnv* env) {
  DocumentHost* host = lookupLoadedDocumentHost(env);
  return host ? host->document() : nullptr;
}

Layout* lookupLayout(JNIEnv* env) {
  DocumentHost* host = lookupDocumentHost(env);
  if (!host) return nullptr;
  Layout* layout = host->layout();
  if (!layout) raiseException(env, kErrorNoLayout, kNoLayout);
  return layout;
}

}  // namespace tarn
