#pragma once

#include <jni.h>

namespace dpdoc {
class Document;
}

namespace tarn {

class DocumentHost;
class Engine;
class Layout;

// Find what the Java engine object stands for. Each raises at most one
// POMAXEException and then answers null:
// - every lookup raises 1 "Kelvane engine not initialized" when no Java
//   engine object is held (before initEngine, after closeEngine) or it has
//   no getEngine method;
// - lookupEngine answers null without raising when getEngine answers 0; the
//   others raise 1 then;
// - lookupDocumentHost, lookupLoadedDocumentHost and lookupDocument raise 2
//   "Document not loaded" without a host (the last two also when it holds no
//   document); lookupLayout raises 2 without a host
//   and 3 "Layout not initialized" without a layout.
[[nodiscard]] Engine* lookupEngine(JNIEnv* env);
[[nodiscard]] DocumentHost* lookupDocumentHost(JNIEnv* env);
[[nodiscard]] DocumentHost* lookupLoadedDocumentHost(JNIEnv* env);
[[nodiscard]] dpdoc::Document* lookupDocument(JNIEnv* env);
[[nodiscard]] Layout* lookupLayout(JNIEnv* env);

}  // namespace tarn
