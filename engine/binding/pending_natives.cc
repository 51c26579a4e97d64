// Natives whose document, layout and annotation work is not built yet. Each
// keeps its registered signature and does what it does when no document is
// loaded: the lookup raises its POMAXEException (1 without an engine, 2
// without a document) and the native returns its neutral value.

#include "binding/document_host.h"
#include "binding/engine.h"
#include "binding/jni_bridge.h"
#include "binding/lookups.h"
#include "binding/native_guard.h"
#include "binding/natives.h"

namespace {

using tarn::Engine;

// Traces the native and raises what the document or layout lookup raises.
void withoutDocument(JNIEnv* env, const char* name) {
  tarn::traceNative(name);
  tarn::guardNative(env, [env] { static_cast<void>(tarn::lookupDocument(env)); });
}

void withoutLayout(JNIEnv* env, const char* name) {
  tarn::traceNative(name);
  tarn::guardNative(env, [env] { static_cast<void>(tarn::lookupLayout(env)); });
}

// The same for the natives that need only a document host.
void withoutDocumentHost(JNIEnv* env, const char* name) {
  tarn::traceNative(name);
  tarn::guardNative(env, [env] { static_cast<void>(tarn::lookupDocumentHost(env)); });
}

}  // namespace

// Documents. With no document kind registered, every load fails as a load
// of an unknown type does: the engine is left without a document and
// POMAXEException 9 carries the (empty) list of the document's errors.
void loadDocument(JNIEnv* env, jobject /*self*/, jstring /*url*/) {
  tarn::traceNative("loadDocument\n");
  tarn::guardNative(env, [env] {
    Engine* engine = tarn::lookupEngine(env);
    if (!engine) return;
    engine->closeDocument();
    tarn::logMessage(tarn::kLogError, "Document loading was not successful\n");
    tarn::raiseException(env, tarn::kErrorLoadFailed, "");
  });
}

void loadDocumentWithPassword(JNIEnv* env, jobject self, jstring url, jstring /*password*/) {
  tarn::traceNative("loadDocumentWithPassword\n");
  loadDocument(env, self, url);
}

void closeDocument(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("closeDocument\n");
  tarn::guardNative(env, [env] {
    if (Engine* engine = tarn::lookupEngine(env)) engine->closeDocument();
  });
}

void reloadDocument(JNIEnv* env, jobject /*self*/) {
  withoutDocumentHost(env, "reloadDocument\n");
}

jint getPageCount(JNIEnv* env, jobject) {
  withoutDocument(env, "getPageCount\n");
  return 0;
}
jstring getTitle(JNIEnv* env, jobject) {
  withoutDocument(env, "getTitle\n");
  return nullptr;
}
jstring getMetadata(JNIEnv* env, jobject, jstring, jint) {
  withoutDocument(env, "getMetadata\n");
  return nullptr;
}
jboolean saveDocument(JNIEnv* env, jobject, jstring) {
  withoutDocument(env, "saveDocument\n");
  return JNI_FALSE;
}
void updateDocument(JNIEnv* env, jobject) { withoutDocument(env, "updateDocument\n"); }

// Table of contents. No native item exists yet, so an item object never
// holds one: the item natives behave as for a released item.
jobject getTOCRoot(JNIEnv* env, jobject) {
  withoutDocument(env, "getTOCRoot\n");
  return nullptr;
}
jobject getFullTOC(JNIEnv* env, jobject) {
  withoutDocument(env, "getFullTOC\n");
  return nullptr;
}
void releaseTOCItem(JNIEnv*, jobject) { tarn::traceNative("releaseTOCItem\n"); }
jint getTOCItemChildCount(JNIEnv* env, jobject) {
  tarn::traceNative("getTOCItemChildCount\n");
  tarn::guardNative(env, [env] { tarn::raiseNullPointer(env); });
  return 0;
}
jobject getTOCItemChild(JNIEnv* env, jobject, jint) {
  tarn::traceNative("getTOCItemChild\n");
  tarn::guardNative(env, [env] { tarn::raiseNullPointer(env); });
  return nullptr;
}

// Layout and rendering.
void setBackgroundColor(JNIEnv* env, jobject /*self*/, jint color) {
  tarn::traceNative("setBackgroundColor\n");
  tarn::guardNative(env, [env, color] {
    if (Engine* engine = tarn::lookupEngine(env))
      engine->setBackgroundColor(static_cast<uint32_t>(color));
  });
}
void setFontSize(JNIEnv* env, jobject, jint) { withoutLayout(env, "setFontSize\n"); }
void setupLayout(JNIEnv* env, jobject, jdouble, jdouble, jint, jint, jdouble, jstring, jdouble,
                 jint, jdouble, jdouble, jdouble, jdouble, jboolean) {
  withoutDocumentHost(env, "setupLayout\n");
}
void setupLayoutPDF(JNIEnv* env, jobject, jdouble, jdouble, jint, jint, jdouble, jboolean) {
  withoutDocumentHost(env, "setupLayoutPDF\n");
}
jdouble getMaxPageWidth(JNIEnv* env, jobject) {
  withoutLayout(env, "getMaxPageWidth\n");
  return -1.0;
}
void showPageNumbers(JNIEnv* env, jobject, jboolean) { withoutLayout(env, "showPageNumbers\n"); }
jobject getPageSize(JNIEnv* env, jobject) {
  withoutLayout(env, "getPageSize\n");
  return nullptr;
}
jobject renderPage(JNIEnv* env, jobject, jdouble, jint) {
  withoutLayout(env, "renderPage\n");
  return nullptr;
}
jobject renderPageRect(JNIEnv* env, jobject, jdouble, jint, jint, jint, jint, jint) {
  withoutLayout(env, "renderPageRect\n");
  return nullptr;
}
void renderPageInBitmap(JNIEnv* env, jobject, jobject, jdouble, jint) {
  withoutLayout(env, "renderPageInBitmap\n");
}
void renderPageRectInBitmap(JNIEnv* env, jobject, jobject, jdouble, jint, jint, jint, jint, jint,
                            jdouble) {
  withoutLayout(env, "renderPageRectInBitmap\n");
}
jobject renderPDFPage(JNIEnv* env, jobject, jdouble, jint, jdouble) {
  withoutLayout(env, "renderPDFPage\n");
  return nullptr;
}
void renderPDFPageRectInBitmap(JNIEnv* env, jobject, jobject, jdouble, jint, jint, jint, jint, jint,
                               jdouble) {
  withoutLayout(env, "renderPDFPageRectInBitmap\n");
}
jobject renderPDFPageRect(JNIEnv* env, jobject, jdouble, jint, jint, jint, jint, jint, jdouble) {
  withoutLayout(env, "renderPDFPageRect\n");
  return nullptr;
}

// Navigation.
jdouble getStartLocation(JNIEnv* env, jobject) {
  withoutLayout(env, "getStartLocation\n");
  return -1.0;
}
jdouble getEndLocation(JNIEnv* env, jobject) {
  withoutLayout(env, "getEndLocation\n");
  return -1.0;
}
jdouble nextPageLocation(JNIEnv* env, jobject, jdouble) {
  withoutLayout(env, "nextPageLocation\n");
  return -1.0;
}
jdouble findPageLocation(JNIEnv* env, jobject, jdouble, jint) {
  withoutLayout(env, "findPageLocation\n");
  return -1.0;
}

// Text and search.
jobject findText(JNIEnv* env, jobject, jobject, jobject, jint, jstring, jint, jint) {
  withoutDocument(env, "findText\n");
  return nullptr;
}
jobject findTextSimple(JNIEnv* env, jobject, jobject, jobject, jint, jstring) {
  withoutDocument(env, "findTextSimple\n");
  return nullptr;
}
jstring getText(JNIEnv* env, jobject, jdouble, jdouble) {
  withoutDocument(env, "getText\n");
  return nullptr;
}
jstring getTextAfter(JNIEnv* env, jobject, jdouble, jint, jint) {
  withoutDocument(env, "getTextAfter\n");
  return nullptr;
}
jobject getSearchTextBoxes(JNIEnv* env, jobject, jobject, jstring) {
  withoutLayout(env, "getSearchTextBoxes\n");
  return nullptr;
}

// Highlights.
jint addHighlight(JNIEnv* env, jobject, jint, jobject, jobject) {
  withoutLayout(env, "addHighlight\n");
  return -1;
}
void setHighlightColor(JNIEnv* env, jobject, jint, jint, jint) {
  withoutLayout(env, "setHighlightColor\n");
}
void setDefaultHighlightColor(JNIEnv* env, jobject, jint, jint) {
  withoutLayout(env, "setDefaultHighlightColor\n");
}
jint getHighlightColor(JNIEnv* env, jobject, jint, jint) {
  withoutLayout(env, "getHighlightColor\n");
  return 0;
}
jint getHighlightCount(JNIEnv* env, jobject, jint) {
  withoutLayout(env, "getHighlightCount\n");
  return 0;
}
void removeHighlight(JNIEnv* env, jobject, jint, jint) { withoutLayout(env, "removeHighlight\n"); }
void removeAllHighlights(JNIEnv* env, jobject, jint) {
  withoutLayout(env, "removeAllHighlights\n");
}

// Links, hit tests and selection.
jobject getLinkAtPoint(JNIEnv* env, jobject, jobject, jdouble, jdouble, jdouble) {
  withoutLayout(env, "getLinkAtPoint\n");
  return nullptr;
}
jobject getLocationAtPoint(JNIEnv* env, jobject, jobject, jdouble, jdouble) {
  withoutLayout(env, "getLocationAtPoint\n");
  return nullptr;
}
jobject selectWordAtPoint(JNIEnv* env, jobject, jdouble, jint, jint) {
  withoutLayout(env, "selectWordAtPoint\n");
  return nullptr;
}
jobject getInvalidRect(JNIEnv* env, jobject) {
  withoutLayout(env, "getInvalidRect\n");
  return nullptr;
}
jobject moveSelectionRightEndTo(JNIEnv* env, jobject, jint, jint) {
  withoutLayout(env, "moveSelectionRightEndTo\n");
  return nullptr;
}
jobject moveSelectionLeftEndTo(JNIEnv* env, jobject, jint, jint) {
  withoutLayout(env, "moveSelectionLeftEndTo\n");
  return nullptr;
}
jobject clearSelection(JNIEnv* env, jobject) {
  withoutLayout(env, "clearSelection\n");
  return nullptr;
}
jobject getLastSelection(JNIEnv* env, jobject) {
  withoutLayout(env, "getLastSelection\n");
  return nullptr;
}
jobject selectRange(JNIEnv* env, jobject, jdouble, jdouble) {
  withoutLayout(env, "selectRange\n");
  return nullptr;
}
jobjectArray getBoxesFromPointToPoint(JNIEnv* env, jobject, jdouble, jdouble, jdouble, jdouble,
                                      jdouble) {
  withoutLayout(env, "getBoxesFromPointToPoint\n");
  return nullptr;
}

// Annotations.
jobject hitTestForAnnotation(JNIEnv* env, jobject, jdouble, jdouble, jint) {
  withoutLayout(env, "hitTestForAnnotation\n");
  return nullptr;
}
jobject getAnnotParam(JNIEnv* env, jobject, jobject, jint) {
  withoutDocument(env, "getAnnotParam\n");
  return nullptr;
}
jobject getAnnotParams(JNIEnv* env, jobject, jobject) {
  withoutDocument(env, "getAnnotParams\n");
  return nullptr;
}
void deleteAnnot(JNIEnv* env, jobject, jobject) { withoutDocument(env, "deleteAnnot\n"); }
jobject createAnnot(JNIEnv* env, jobject, jint, jobject) {
  withoutDocument(env, "createAnnot\n");
  return nullptr;
}
void setAnnotParam(JNIEnv* env, jobject, jobject, jint, jobject) {
  withoutDocument(env, "setAnnotParam\n");
}
