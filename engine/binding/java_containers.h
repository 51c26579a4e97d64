#pragma once

#include <jni.h>

// Boxed numbers, SparseArray and Vector through their Java members, looked
// up at each call. A missing member is logged; the operation then answers
// null or 0 and leaves no exception pending.

namespace tarn {

[[nodiscard]] jobject newSparseArray(JNIEnv* env);
[[nodiscard]] jobject newVector(JNIEnv* env);
[[nodiscard]] jobject newInteger(JNIEnv* env, jint value);
[[nodiscard]] jint integerValue(JNIEnv* env, jobject integer);
[[nodiscard]] jobject newDouble(JNIEnv* env, jdouble value);
[[nodiscard]] jdouble doubleValue(JNIEnv* env, jobject number);
[[nodiscard]] jobject newFloat(JNIEnv* env, jfloat value);
// 0 for a null object.
[[nodiscard]] jfloat floatValue(JNIEnv* env, jobject number);

void sparseArrayPut(JNIEnv* env, jobject array, jint key, jobject value);
[[nodiscard]] jint sparseArraySize(JNIEnv* env, jobject array);
[[nodiscard]] jint sparseArrayKeyAt(JNIEnv* env, jobject array, jint index);
[[nodiscard]] jobject sparseArrayValueAt(JNIEnv* env, jobject array, jint index);
[[nodiscard]] jobject sparseArrayGet(JNIEnv* env, jobject array, jint key);

[[nodiscard]] jint vectorSize(JNIEnv* env, jobject vector);
[[nodiscard]] jobject vectorElementAt(JNIEnv* env, jobject vector, jint index);
void vectorAdd(JNIEnv* env, jobject vector, jobject element);

}  // namespace tarn
