#pragma once

#include <jni.h>

#include <vector>

#include "binding/layout_records.h"

namespace dpdoc {
class Location;
}

// The Java objects that the natives answer, made from the engine's records.
// Each answers a new local reference, or null when a needed constructor is
// missing (no exception is left pending then) or the record says "none".

namespace tarn {

// The engine location of a Java Location: its bookmark when it has one,
// else its page position, resolved by the open document. Carries one
// reference for the caller. Null for a null object or an unresolvable
// location; raises 1 or 2 (as lookupDocument) without an engine or a
// document.
[[nodiscard]] dpdoc::Location* fromJavaLocation(JNIEnv* env, jobject location);
// A Java Location of (page position, bookmark or null); null for null. The
// location's reference stays with the caller.
[[nodiscard]] jobject toJavaLocation(JNIEnv* env, dpdoc::Location* location);

// Null when the rectangle is empty.
[[nodiscard]] jobject newJavaRect(JNIEnv* env, const IntRect& rect);
[[nodiscard]] jobject newJavaRectD(JNIEnv* env, double x0, double y0, double x1, double y1);
// The four values narrowed to floats.
[[nodiscard]] jobject newJavaRectF(JNIEnv* env, double x0, double y0, double x1, double y1);
// Null when the selection is empty.
[[nodiscard]] jobject newJavaSelection(JNIEnv* env, const SelectionState& selection);
[[nodiscard]] jobject newJavaSearchTextBoxes(JNIEnv* env, const SearchBoxes& boxes);
// A Matrix of a, b, c, d, e, f: its values are a, b, e, c, d, f, 0, 0, 1.
[[nodiscard]] jobject newJavaMatrix(JNIEnv* env, const double* matrix);
[[nodiscard]] jobject newJavaBox(JNIEnv* env, const Box& box);
[[nodiscard]] jobjectArray newJavaBoxArray(JNIEnv* env, const std::vector<Box>& boxes);
// An Annot whose _ptr holds the address; null for a null address.
[[nodiscard]] jobject newJavaAnnot(JNIEnv* env, void* annotation);
// A BitmapBuffer of the pixels, their count and the screen's two ends.
[[nodiscard]] jobject newJavaBitmapBuffer(JNIEnv* env, jintArray pixels, jint length,
                                          dpdoc::Location* start, dpdoc::Location* end);

}  // namespace tarn
