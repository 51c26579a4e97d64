#include "binding/jni_bridge.h"

#include <android/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "binding/java_classes.h"

namespace tarn {
namespace {

constexpr char kLogTag[] = "Vandrel";
constexpr size_t kLogLineBytes = 1000;

JavaVM* s_vm = nullptr;
std::atomic<bool> s_loggingEnabled{false};

// Throws a new instance of `cls` made by its (String) constructor.
bool throwWithMessage(JNIEnv* env, jclass cls, const char* message) {
  return cls && env->ThrowNew(cls, message) == 0;
}

void throwPlainException(JNIEnv* env, const char* message) {
  jclass fallback = env->FindClass("java/lang/Exception");
  if (fallback) {
    throwWithMessage(env, fallback, message);
    env->DeleteLocalRef(fallback);
  }
}

}  // namespace

void setJavaVM(JavaVM* vm) { s_vm = vm; }

JavaVM* javaVM() { return s_vm; }

JNIEnv* currentEnv() {
  if (!s_vm) return nullptr;
  void* env = nullptr;
  if (s_vm->GetEnv(&env, JNI_VERSION_1_2) != JNI_OK) return nullptr;
  return static_cast<JNIEnv*>(env);
}

jint attachCurrentThread(JNIEnv** env) {
  if (!s_vm) return JNI_ERR;
  return s_vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr);
}

jint detachCurrentThread() { return s_vm ? s_vm->DetachCurrentThread() : JNI_ERR; }

void setLoggingEnabled(bool enabled) { s_loggingEnabled = enabled; }

void logMessage(int priority, const char* format, ...) {
  if (!s_loggingEnabled) return;
  char line[kLogLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  __android_log_write(priority == kLogError ? ANDROID_LOG_ERROR : ANDROID_LOG_INFO, kLogTag,
                      line);
}

void traceNative(const char* /*name*/) {}

void raiseException(JNIEnv* env, int code, const char* message) {
  jclass cls = javaClass(JavaClass::kPomaxeException);
  jmethodID constructor = cls ? env->GetMethodID(cls, "<init>", "(ILjava/lang/String;)V") : nullptr;
  if (constructor) {
    jstring text = env->NewStringUTF(message);
    jobject exception = text ? env->NewObject(cls, constructor, code, text) : nullptr;
    if (text) env->DeleteLocalRef(text);
    if (exception) {
      env->Throw(static_cast<jthrowable>(exception));
      env->DeleteLocalRef(exception);
      return;
    }
  }
  // A failed lookup or allocation left its own exception pending: replace it
  // by the plain exception that carries our message.
  env->ExceptionClear();
  logMessage(kLogInfo, "Can't throw POMAXE exception\n");
  throwPlainException(env, message);
}

void raiseNamedException(JNIEnv* env, const char* className, const char* message) {
  jclass cls = env->FindClass(className);
  if (cls) {
    throwWithMessage(env, cls, message);
    env->DeleteLocalRef(cls);
    return;
  }
  env->ExceptionClear();
  logMessage(kLogInfo, "Can't throw exception\n");
  throwPlainException(env, message);
}

void raiseNullPointer(JNIEnv* env) {
  raiseNamedException(env, "java/lang/NullPointerException", nullptr);
}

void raiseIndexOutOfBounds(JNIEnv* env) {
  raiseNamedException(env, "java/lang/IndexOutOfBoundsException", nullptr);
}

JavaUtf8::JavaUtf8(JNIEnv* env, jstring string)
    : m_env(env), m_string(string), m_chars(string ? env->GetStringUTFChars(string, nullptr) : nullptr) {}

JavaUtf8::~JavaUtf8() {
  if (m_chars) m_env->ReleaseStringUTFChars(m_string, m_chars);
}

}  // namespace tarn
