/*
 * Turns the engine's locations, rectangles, selections and annotations into Java objects, and Java
 * locations back into engine ones. Nearly every object is made by newObject(), which finds the
 * constructor by its signature in a class of the load table. Composite objects are built from the
 * inside out: the parts first, then the whole that takes them as arguments, after which the local
 * references to the parts are deleted. A part that could not be made is passed on as null, so a
 * result may be present with some of its parts absent.
 */
#include "binding/java_objects.h"

#include <cstdarg>
#include <cstdint>

#include "binding/java_classes.h"
#include "binding/jni_bridge.h"
#include "binding/lookups.h"
#include "platform/document.h"

namespace tarn {
namespace {

// A new object of a class of the table through the constructor of the
// signature; null (nothing pending) when the class or constructor is
// missing.
jobject newObject(JNIEnv* env, JavaClass which, const char* signature, ...) {
  // The variable arguments must match the signature exactly, with a double for each D or F and an
  // int for each I, because they are read by the signature alone.
  jclass cls = javaClass(which);
  jmethodID constructor = cls ? env->GetMethodID(cls, "<init>", signature) : nullptr;
  if (!constructor) {
    env->ExceptionClear();
    return nullptr;
  }
  va_list args;
  va_start(args, signature);
  // A constructor that throws also gives null, but then its exception stays pending.
  jobject object = env->NewObjectV(cls, constructor, args);
  va_end(args);
  return object;
}

void deleteLocal(JNIEnv* env, jobject object) {
  if (object) env->DeleteLocalRef(object);
}

jmethodID locationMethod(JNIEnv* env, const char* name, const char* signature) {
  jclass cls = javaClass(JavaClass::kLocation);
  jmethodID method = cls ? env->GetMethodID(cls, name, signature) : nullptr;
  if (!method) env->ExceptionClear();
  return method;
}

}  // namespace

dpdoc::Location* fromJavaLocation(JNIEnv* env, jobject location) {
  if (!location) return nullptr;
  jmethodID asDouble = locationMethod(env, "asDouble", "()D");
  jmethodID getBookmark = locationMethod(env, "getBookmark", "()Ljava/lang/String;");
  // Both methods are required even though only one value may be used. This test comes before
  // lookupDocument(), so a missing method gives null without raising a document error.
  if (!asDouble || !getBookmark) return nullptr;
  dpdoc::Document* document = lookupDocument(env);
  if (!document) return nullptr;
  auto bookmark = static_cast<jstring>(env->CallObjectMethod(location, getBookmark));
  // No further Java call may be made while an exception is pending, so each call is checked before
  // the next.
  if (env->ExceptionCheck()) return nullptr;
  // Without a bookmark the numeric page position decides; with one, asDouble is not called at all.
  if (!bookmark) {
    double position = env->CallDoubleMethod(location, asDouble);
    if (env->ExceptionCheck()) return nullptr;
    return document->getLocationFromPagePosition(position);
  }
  dpdoc::Location* result;
  {
    // The converted text lives only in this block, which ends before the Java string's reference
    // is deleted.
    JavaUtf8 text(env, bookmark);
    result = document->getLocationFromBookmark(dp::String(text.get()));
  }
  env->DeleteLocalRef(bookmark);
  if (!result) logMessage(kLogInfo, "Can't create location\n");
  return result;
}

jobject toJavaLocation(JNIEnv* env, dpdoc::Location* location) {
  if (!location) return nullptr;
  dp::String bookmarkText = location->getBookmark();
  size_t length = 0;
  // `chars` points into `bookmarkText`, which must stay alive until the Java string is made. Null
  // text yields a null bookmark, and fromJavaLocation() then falls back to the page position.
  const char* chars = bookmarkText.data(&length);
  jstring bookmark = newJavaString(env, chars, length);
  jobject result = newObject(env, JavaClass::kLocation, "(DLjava/lang/String;)V",
                             location->getPagePosition(), bookmark);
  deleteLocal(env, bookmark);
  return result;
}

jobject newJavaRect(JNIEnv* env, const IntRect& rect) {
  if (rect.empty) return nullptr;
  return newObject(env, JavaClass::kRect, "(IIII)V", rect.x0, rect.y0, rect.x1, rect.y1);
}

jobject newJavaRectD(JNIEnv* env, double x0, double y0, double x1, double y1) {
  return newObject(env, JavaClass::kRectD, "(DDDD)V", x0, y0, x1, y1);
}

jobject newJavaRectF(JNIEnv* env, double x0, double y0, double x1, double y1) {
  // Floats travel through "..." as doubles; the constructor reads floats.
  return newObject(env, JavaClass::kRectF, "(FFFF)V", static_cast<double>(static_cast<float>(x0)),
                   static_cast<double>(static_cast<float>(y0)),
                   static_cast<double>(static_cast<float>(x1)),
                   static_cast<double>(static_cast<float>(y1)));
}

jobject newJavaSelection(JNIEnv* env, const SelectionState& selection) {
  if (selection.empty) return nullptr;
  // An empty caret rectangle gives null here and reaches the constructor as a null argument.
  jobject first = newJavaRect(env, selection.startCaret);
  jobject second = newJavaRect(env, selection.endCaret);
  jobject start = toJavaLocation(env, selection.start.get());
  jobject end = toJavaLocation(env, selection.end.get());
  jobject result = newObject(env, JavaClass::kSelection,
                             "(Lcom/trelvik/pomaxe/Rect;Lcom/trelvik/pomaxe/Rect;"
                             "Lcom/trelvik/pomaxe/Location;Lcom/trelvik/pomaxe/Location;)V",
                             first, second, start, end);
  // The new Selection refers to its parts itself, so these local references are no longer needed.
  for (jobject part : {first, second, start, end}) deleteLocal(env, part);
  return result;
}

jobject newJavaSearchTextBoxes(JNIEnv* env, const SearchBoxes& boxes) {
  jobject start = toJavaLocation(env, boxes.start.get());
  jobject end = toJavaLocation(env, boxes.end.get());
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(boxes.boxes.size()),
                                           javaClass(JavaClass::kRectD), nullptr);
  jobject result = nullptr;
  // When the array can't be allocated, its exception stays pending and control goes straight to
  // the cleanup, which is allowed in that state.
  if (array) {
    for (size_t i = 0; i < boxes.boxes.size(); ++i) {
      const auto& rect = boxes.boxes[i];
      jobject element = newJavaRectD(env, rect[0], rect[1], rect[2], rect[3]);
      env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
      // The array slot keeps the element reachable. Without this, 1000 rectangles would hold 1000
      // local references at once instead of one at a time.
      deleteLocal(env, element);
    }
    result = newObject(env, JavaClass::kSearchTextBoxes,
                       "(Lcom/trelvik/pomaxe/Location;Lcom/trelvik/pomaxe/Location;"
                       "[Lcom/trelvik/pomaxe/RectD;)V",
                       start, end, array);
  }
  for (jobject part : {start, end, static_cast<jobject>(array)}) deleteLocal(env, part);
  return result;
}

// Reads m[0] to m[5]. For {2, 1, 0, 3, 10, 20} the values become 2, 0, 10, 1, 3, 20, 0, 0, 1, and
// the point (1, 1) maps to (12, 24).
jobject newJavaMatrix(JNIEnv* env, const double* m) {
  jobject matrix = newObject(env, JavaClass::kMatrix, "()V");
  if (!matrix) return nullptr;
  jmethodID setValues = env->GetMethodID(javaClass(JavaClass::kMatrix), "setValues", "([F)V");
  if (!setValues) {
    env->ExceptionClear();
    // The matrix is still usable but stays the identity that its constructor made.
    return matrix;
  }
  // The engine's matrix maps x' = a·x + c·y + e, y' = b·x + d·y + f; the
  // Android matrix is row-major: scale x, skew x, translate x, skew y, scale
  // y, translate y.
  const jfloat values[9] = {static_cast<jfloat>(m[0]),
                            static_cast<jfloat>(m[2]),
                            static_cast<jfloat>(m[4]),
                            static_cast<jfloat>(m[1]),
                            static_cast<jfloat>(m[3]),
                            static_cast<jfloat>(m[5]),
                            0.0f,
                            0.0f,
                            1.0f};
  jfloatArray array = env->NewFloatArray(9);
  // If this allocation fails, the identity matrix is returned with the allocation's exception
  // pending.
  if (array) {
    env->SetFloatArrayRegion(array, 0, 9, values);
    env->CallVoidMethod(matrix, setValues, array);
    // A throw is seen here and stays pending for the native to return.
    static_cast<void>(env->ExceptionCheck());
    env->DeleteLocalRef(array);
  }
  return matrix;
}

jobject newJavaBox(JNIEnv* env, const Box& box) {
  jobject rect = newJavaRectD(env, box.rect[0], box.rect[1], box.rect[2], box.rect[3]);
  jobject matrix = newJavaMatrix(env, box.matrix.data());
  jobject result = newObject(
      env, JavaClass::kBox, "(Lcom/trelvik/pomaxe/RectD;Landroid/graphics/Matrix;)V", rect, matrix);
  // Deleted for each box, as newJavaBoxArray() may call this many times within one native call.
  deleteLocal(env, rect);
  deleteLocal(env, matrix);
  return result;
}

jobjectArray newJavaBoxArray(JNIEnv* env, const std::vector<Box>& boxes) {
  // An empty list gives an array of length 0, not null; null means that the allocation failed.
  jobjectArray array =
      env->NewObjectArray(static_cast<jsize>(boxes.size()), javaClass(JavaClass::kBox), nullptr);
  if (!array) return nullptr;
  for (size_t i = 0; i < boxes.size(); ++i) {
    jobject element = newJavaBox(env, boxes[i]);
    env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
    deleteLocal(env, element);
  }
  return array;
}

jobject newJavaAnnot(JNIEnv* env, void* annotation) {
  if (!annotation) return nullptr;
  jobject annot = newObject(env, JavaClass::kAnnot, "()V");
  if (annot) {
    // The Java object stores just the number and takes no share in the annotation's lifetime.
    // Going through the unsigned uintptr_t keeps a 32-bit address such as 0x80001000 positive in
    // the 64-bit field instead of extending its sign.
    env->SetLongField(annot, javaMemberIds().annotPtr,
                      static_cast<jlong>(reinterpret_cast<uintptr_t>(annotation)));
  }
  return annot;
}

jobject newJavaBitmapBuffer(JNIEnv* env, jintArray pixels, jint length, dpdoc::Location* start,
                            dpdoc::Location* end) {
  jobject startObject = toJavaLocation(env, start);
  jobject endObject = toJavaLocation(env, end);
  jobject result = newObject(env, JavaClass::kBitmapBuffer,
                             "([IILcom/trelvik/pomaxe/Location;Lcom/trelvik/pomaxe/Location;)V",
                             pixels, length, startObject, endObject);
  // Only the two locations made here are deleted; the `pixels` reference remains the caller's.
  deleteLocal(env, startObject);
  deleteLocal(env, endObject);
  return result;
}

}  // namespace tarn
