/*
 * Rethrows the C++ exception being handled to learn its type, then throws the matching Java class
 * with a message.
 */
#include "binding/native_guard.h"

#include <exception>
#include <new>

namespace tarn {
namespace {

constexpr char kRuntimeException[] = "java/lang/RuntimeException";

void throwJava(JNIEnv* env, const char* className, const char* message) {
  // FindClass must not run with an exception pending; when it fails, its own exception stays
  // pending instead.
  env->ExceptionClear();
  jclass cls = env->FindClass(className);
  if (!cls) return;
  env->ThrowNew(cls, message);
  env->DeleteLocalRef(cls);
}

}  // namespace

void raiseCurrentException(JNIEnv* env) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    throwJava(env, "java/lang/OutOfMemoryError", "Native memory exhausted");
  } catch (const std::exception& error) {
    throwJava(env, kRuntimeException, error.what());
  } catch (...) {
    throwJava(env, kRuntimeException, "Native failure");
  }
}

}  // namespace tarn
