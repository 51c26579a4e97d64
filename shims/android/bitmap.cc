/*
 * Answers bitmap queries by reading the fields of a Java object through JNI. Size and format come
 * from int fields, the pixel address from a direct buffer held in another field. Locking pins
 * nothing and keeps no state, so unlocking only checks its arguments.
 */
#include <android/bitmap.h>

namespace {

// Reads an int field of the stand-in Java bitmap; false when it is missing
// (a Java exception is then pending).
bool readIntField(JNIEnv* env, jobject bitmap, const char* name, jint* value) {
  jclass cls = env->GetObjectClass(bitmap);
  jfieldID field = env->GetFieldID(cls, name, "I");
  // The field ID is not a reference and outlives this one; deleting a local reference is allowed
  // while an exception is pending.
  env->DeleteLocalRef(cls);
  if (!field) return false;
  *value = env->GetIntField(bitmap, field);
  return true;
}

// The direct buffer that holds the pixels (a new local reference), or null.
jobject pixelBuffer(JNIEnv* env, jobject bitmap) {
  jclass cls = env->GetObjectClass(bitmap);
  jfieldID field = env->GetFieldID(cls, "pixels", "Ljava/nio/ByteBuffer;");
  env->DeleteLocalRef(cls);
  return field ? env->GetObjectField(bitmap, field) : nullptr;
}

}  // namespace

int AndroidBitmap_getInfo(JNIEnv* env, jobject jbitmap, AndroidBitmapInfo* info) {
  if (!env || !jbitmap || !info) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jint width = 0, height = 0, format = 0, stride = 0;
  // Evaluation stops at the first missing field, so no further lookup runs with an exception
  // pending, and info stays untouched.
  if (!readIntField(env, jbitmap, "width", &width) ||
      !readIntField(env, jbitmap, "height", &height) ||
      !readIntField(env, jbitmap, "format", &format) ||
      !readIntField(env, jbitmap, "stride", &stride)) {
    return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  info->width = static_cast<uint32_t>(width);
  info->height = static_cast<uint32_t>(height);
  info->stride = static_cast<uint32_t>(stride);
  info->format = format;
  info->flags = 0;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

int AndroidBitmap_lockPixels(JNIEnv* env, jobject jbitmap, void** addrPtr) {
  if (!env || !jbitmap) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jobject buffer = pixelBuffer(env, jbitmap);
  if (!buffer) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  void* address = env->GetDirectBufferAddress(buffer);
  // The address stays usable only while the bitmap's own field keeps the buffer alive.
  env->DeleteLocalRef(buffer);
  // JNI gives null here for a buffer that is not direct.
  if (!address) return ANDROID_BITMAP_RESULT_ALLOCATION_FAILED;
  if (addrPtr) *addrPtr = address;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

int AndroidBitmap_unlockPixels(JNIEnv* env, jobject jbitmap) {
  return env && jbitmap ? ANDROID_BITMAP_RESULT_SUCCESS : ANDROID_BITMAP_RESULT_BAD_PARAMETER;
}
