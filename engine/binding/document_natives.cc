// The natives of documents: loading, reloading, closing, saving, and the
// page count, title, metadata and page labels.

#include <cstdint>
#include <string>

#include "binding/document_host.h"
#include "binding/engine.h"
#include "binding/jni_bridge.h"
#include "binding/lookups.h"
#include "binding/native_guard.h"
#include "binding/natives.h"

namespace {

using tarn::Engine;

// Raises the load's failure, if any.
void reportLoad(JNIEnv* env, const tarn::LoadFailure& failure) {
  if (failure.code != 0) tarn::raiseException(env, failure.code, failure.message.c_str());
}

// Refuses a URL that holds U+0000 as a failed load: as a C text it would
// name another file.
bool refuseCutUrl(JNIEnv* env, Engine* engine, const tarn::JavaUtf8& url) {
  if (!url.holdsNul()) return false;
  engine->closeDocument();
  tarn::raiseException(env, tarn::kErrorLoadFailed, "the document could not be opened: the URL holds U+0000");
  return true;
}

// The whole text of a string argument; null after raising code 2, naming
// the native and the argument, when the string is null or holds U+0000.
const char* argumentText(JNIEnv* env, const tarn::JavaUtf8& text, const char* native, const char* argument) {
  if (text.getWhole()) return text.getWhole();
  const std::string message =
      std::string(native) + ": " + argument + (text.get() ? " holds U+0000" : " is null");
  tarn::raiseException(env, tarn::kErrorNoDocument, message.c_str());
  return nullptr;
}

// A metadata value of the document as a Java string, or null.
jstring metadata(JNIEnv* env, const char* name, jint index) {
  dpdoc::Document* document = tarn::lookupDocument(env);
  if (!document) return nullptr;
  dp::String value = document->getMetadata(dp::String(name), index);
  size_t length = 0;
  const char* text = value.data(&length);
  return text ? tarn::newJavaString(env, text, length) : nullptr;
}

// Raises the failure of a save or update: `what`, then the document's
// report of it (which names the cause).
void raiseSaveFailure(JNIEnv* env, dpdoc::Document& document, const char* what) {
  size_t length = 0;
  const dp::String failure = document.saveFailure();
  const char* text = failure.data(&length);
  std::string message = what;
  message += text != nullptr ? ": " + std::string(text, length) : std::string(": the document does not save its changes");
  tarn::raiseException(env, tarn::kErrorSaveFailed, message.c_str());
}

}  // namespace

void loadDocument(JNIEnv* env, jobject /*self*/, jstring url) {
  tarn::traceNative("loadDocument\n");
  tarn::guardNative(env, [&] {
    Engine* engine = tarn::lookupEngine(env);
    if (!engine) return;
    tarn::JavaUtf8 urlText(env, url);
    if (refuseCutUrl(env, engine, urlText)) return;
    reportLoad(env, engine->loadDocument(urlText.get()));
  });
}

void loadDocumentWithPassword(JNIEnv* env, jobject self, jstring url, jstring password) {
  tarn::traceNative("loadDocumentWithPassword\n");
  if (!password) {
    loadDocument(env, self, url);
    return;
  }
  tarn::guardNative(env, [&] {
    Engine* engine = tarn::lookupEngine(env);
    if (!engine) return;
    tarn::JavaUtf8 urlText(env, url);
    tarn::JavaUtf8 passwordText(env, password);
    if (refuseCutUrl(env, engine, urlText)) return;
    reportLoad(env, engine->loadDocumentWithPassword(urlText.get(), passwordText.get()));
  });
}

void reloadDocument(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("reloadDocument\n");
  tarn::guardNative(env, [env] {
    if (tarn::DocumentHost* host = tarn::lookupDocumentHost(env)) host->reload();
  });
}

void closeDocument(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("closeDocument\n");
  tarn::guardNative(env, [env] {
    if (Engine* engine = tarn::lookupEngine(env)) engine->closeDocument();
  });
}

void updateDocument(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("updateDocument\n");
  tarn::guardNative(env, [env] {
    dpdoc::Document* document = tarn::lookupDocument(env);
    if (document == nullptr) return;
    if (!document->updateDocument()) raiseSaveFailure(env, *document, "the document could not be updated");
  });
}

jboolean saveDocument(JNIEnv* env, jobject /*self*/, jstring url) {
  tarn::traceNative("saveDocument\n");
  return tarn::guardNative(env, jboolean{JNI_FALSE}, [&]() -> jboolean {
    dpdoc::Document* document = tarn::lookupDocument(env);
    if (document == nullptr) return JNI_FALSE;
    tarn::JavaUtf8 urlText(env, url);
    if (url == nullptr) {
      tarn::raiseException(env, tarn::kErrorSaveFailed, "the document could not be saved: no target URL");
      return JNI_FALSE;
    }
    // A URL holding U+0000 would name another file: refused.
    if (!urlText.getWhole()) {
      tarn::raiseException(env, tarn::kErrorSaveFailed, "the document could not be saved: the URL holds U+0000");
      return JNI_FALSE;
    }
    if (document->saveDocument(dp::String(urlText.getWhole())) != 0) return JNI_TRUE;
    raiseSaveFailure(env, *document, "the document could not be saved");
    return JNI_FALSE;
  });
}

jint getPageCount(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("getPageCount\n");
  return tarn::guardNative(env, jint{0}, [env]() -> jint {
    dpdoc::Document* document = tarn::lookupDocument(env);
    if (!document) return 0;
    double count = document->getPageCount();
    // Truncated toward zero; beyond the int range (or NaN) saturates.
    if (!(count > -2147483648.0)) return count != count ? 0 : INT32_MIN;
    if (count >= 2147483647.0) return INT32_MAX;
    return static_cast<jint>(count);
  });
}

jstring getTitle(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("getTitle\n");
  return tarn::guardNative(env, jstring{}, [env] { return metadata(env, "DC.title", 0); });
}

jstring getMetadata(JNIEnv* env, jobject /*self*/, jstring name, jint index) {
  tarn::traceNative("getMetadata\n");
  return tarn::guardNative(env, jstring{}, [&]() -> jstring {
    if (!tarn::lookupDocument(env)) return nullptr;
    tarn::JavaUtf8 nameText(env, name);
    const char* text = argumentText(env, nameText, "getMetadata", "the name");
    if (!text) return nullptr;
    if (index < 0) {
      const std::string message = "getMetadata: index " + std::to_string(index) + " is negative";
      tarn::raiseException(env, tarn::kErrorNoDocument, message.c_str());
      return nullptr;
    }
    return metadata(env, text, index);
  });
}

jstring getPageName(JNIEnv* env, jobject /*self*/, jdouble position) {
  tarn::traceNative("getPageName\n");
  return tarn::guardNative(env, jstring{}, [&]() -> jstring {
    dpdoc::Document* document = tarn::lookupDocument(env);
    if (!document || tarn::refuseNotANumber(env, "getPageName", "the position", position)) return nullptr;
    if (position < 0) {
      tarn::raiseException(env, tarn::kErrorNoDocument, "getPageName: the position is negative");
      return nullptr;
    }
    dp::String name = document->getPageName(position);
    size_t length = 0;
    const char* text = name.data(&length);
    return text ? tarn::newJavaString(env, text, length) : nullptr;
  });
}

jdouble getPagePosition(JNIEnv* env, jobject /*self*/, jstring name) {
  tarn::traceNative("getPagePosition\n");
  // -1 is the answer of every position native that fails.
  return tarn::guardNative(env, jdouble{-1.0}, [&]() -> jdouble {
    dpdoc::Document* document = tarn::lookupDocument(env);
    if (!document) return -1.0;
    tarn::JavaUtf8 nameText(env, name);
    const char* text = argumentText(env, nameText, "getPagePosition", "the label");
    return text ? document->getPagePosition(dp::String(text)) : -1.0;
  });
}
