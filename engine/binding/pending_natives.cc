// Natives whose navigation, text, selection and annotation work is not built
// yet. Each keeps its registered signature and does what it does when no
// document is loaded: the lookup raises its POMAXEException (1 without an
// engine, 2 without a document, 3 without a layout) and the native returns
// its neutral value.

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
  // The trace runs before the guarded lookup, so a call is traced even when the lookup raises. The
  // name carries its own newline, as in every other traceNative call.
  tarn::traceNative(name);
  // The looked-up pointer is dropped on purpose: the call is made only for the exception it may
  // leave pending. When the lookup succeeds nothing is raised, and the caller still returns its
  // neutral value.
  tarn::guardNative(env, [env] { static_cast<void>(tarn::lookupDocument(env)); });
}

// Stricter than withoutDocument: a document that is loaded but not laid out raises here and passes
// there. Choosing between the two decides which exceptions Java can see from a native.
void withoutLayout(JNIEnv* env, const char* name) {
  tarn::traceNative(name);
  tarn::guardNative(env, [env] { static_cast<void>(tarn::lookupLayout(env)); });
}

}  // namespace

// Navigation.
jdouble getStartLocation(JNIEnv* env, jobject) {
  withoutLayout(env, "getStartLocation\n");
  // Page locations run from 0, so -1.0 cannot be mistaken for the first page.
  return -1.0;
}
jdouble getEndLocation(JNIEnv* env, jobject) {
  withoutLayout(env, "getEndLocation\n");
  return -1.0;
}
jdouble nextPageLocation(JNIEnv* env, jobject, jdouble) {
  withoutLayout(env, "nextPageLocation\n");
  // The location passed in is ignored: 0.0 and 7.0 both give -1.0.
  return -1.0;
}
jdouble findPageLocation(JNIEnv* env, jobject, jdouble, jint) {
  withoutLayout(env, "findPageLocation\n");
  return -1.0;
}

// Text and search.
jobject findText(JNIEnv* env, jobject, jobject, jobject, jint, jstring, jint, jint) {
  // Needs a document but no layout, so a search before layout set-up raises nothing and gives
  // null.
  withoutDocument(env, "findText\n");
  return nullptr;
}
jobject findTextSimple(JNIEnv* env, jobject, jobject, jobject, jint, jstring) {
  withoutDocument(env, "findTextSimple\n");
  return nullptr;
}
jstring getText(JNIEnv* env, jobject, jdouble, jdouble) {
  withoutDocument(env, "getText\n");
  // Null rather than an empty string, so the result differs from a range that holds no text.
  return nullptr;
}
jstring getTextAfter(JNIEnv* env, jobject, jdouble, jint, jint) {
  withoutDocument(env, "getTextAfter\n");
  return nullptr;
}
jobject getSearchTextBoxes(JNIEnv* env, jobject, jobject, jstring) {
  // Unlike the other natives of this group, this one looks up the layout.
  withoutLayout(env, "getSearchTextBoxes\n");
  return nullptr;
}

// Highlights.
jint addHighlight(JNIEnv* env, jobject, jint, jobject, jobject) {
  withoutLayout(env, "addHighlight\n");
  return -1;
}
void setHighlightColor(JNIEnv* env, jobject, jint, jint, jint) {
  // With no return value, a pending exception is the only thing Java can notice; no colour is
  // stored.
  withoutLayout(env, "setHighlightColor\n");
}
void setDefaultHighlightColor(JNIEnv* env, jobject, jint, jint) {
  withoutLayout(env, "setDefaultHighlightColor\n");
}
jint getHighlightColor(JNIEnv* env, jobject, jint, jint) {
  withoutLayout(env, "getHighlightColor\n");
  // Stays 0 whatever setHighlightColor was given before.
  return 0;
}
jint getHighlightCount(JNIEnv* env, jobject, jint) {
  withoutLayout(env, "getHighlightCount\n");
  // Agrees with addHighlight, which adds nothing: a loop from 0 to this count runs no steps.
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
  // Null here does not tell whether there was a selection.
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
  // A null array, not an empty one: Java code must test for null before reading its length.
  return nullptr;
}

