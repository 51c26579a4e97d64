/*
 * Connects native code to the Java VM: it keeps the VM pointer, finds or attaches the current
 * thread's environment, writes log lines, raises exceptions and converts strings. Exceptions are
 * raised in two stages, first the requested class and then, if that fails, a plain
 * java.lang.Exception with the same message. Strings cross in both directions as UTF-16 units,
 * which avoids the VM's modified UTF-8. setJavaVM() has to come first, since without a VM no
 * environment can be obtained.
 */
#include "binding/jni_bridge.h"

#include <android/log.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "binding/java_classes.h"

namespace tarn {
namespace {

constexpr char kLogTag[] = "Vandrel";
constexpr size_t kLogLineBytes = 1000;

JavaVM* s_vm = nullptr;
// Atomic because threads may log while another one switches logging.
std::atomic<bool> s_loggingEnabled{false};

// Throws a new instance of `cls` made by its (String) constructor.
bool throwWithMessage(JNIEnv* env, jclass cls, const char* message) {
  return cls && env->ThrowNew(cls, message) == 0;
}

void throwPlainException(JNIEnv* env, const char* message) {
  // FindClass must not run with an exception pending, so both callers clear it first.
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
  // GetEnv only asks and never attaches: a thread unknown to the VM ends here with null.
  if (s_vm->GetEnv(&env, JNI_VERSION_1_2) != JNI_OK) return nullptr;
  return static_cast<JNIEnv*>(env);
}

jint attachCurrentThread(JNIEnv** env) {
  if (!s_vm) return JNI_ERR;
  return s_vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr);
}

jint detachCurrentThread() { return s_vm ? s_vm->DetachCurrentThread() : JNI_ERR; }

ThreadEnv::ThreadEnv() {
  m_env = currentEnv();
  // An existing attachment is borrowed and m_attached stays false. With two nested scopes on a
  // native thread, the inner one finds the outer one's environment and only the outer one
  // detaches.
  if (m_env || !javaVM()) return;
  jint status = attachCurrentThread(&m_env);
  if (status != JNI_OK) {
    logMessage(kLogInfo, "Error : AttachCurrentThread returned %d\n", static_cast<int>(status));
    m_env = nullptr;
    return;
  }
  m_attached = true;
}

ThreadEnv::~ThreadEnv() {
  // Detaching acts on the calling thread, so the object must be destroyed on the thread that
  // created it; the environment is invalid afterwards.
  if (m_attached) static_cast<void>(detachCurrentThread());
}

void setLoggingEnabled(bool enabled) { s_loggingEnabled = enabled; }

void logMessage(int priority, const char* format, ...) {
  // Tested before formatting, so a disabled log costs no more than this check.
  if (!s_loggingEnabled) return;
  char line[kLogLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  __android_log_write(priority == kLogError ? ANDROID_LOG_ERROR : ANDROID_LOG_INFO, kLogTag, line);
}

void traceNative(const char* /*name*/) {}

bool refuseNotANumber(JNIEnv* env, const char* native, const char* argument, double position) {
  // NaN is the one value that differs from itself; infinities pass.
  if (position == position) return false;
  raiseException(env, kErrorNoDocument, (std::string(native) + ": " + argument + " is not a number").c_str());
  return true;
}

void raiseException(JNIEnv* env, int code, const char* message) {
  // Texts gathered from error lists and logs may end in line breaks; a
  // message carries none at its end.
  std::string shown = message != nullptr ? message : "";
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
  jclass cls = javaClass(JavaClass::kPomaxeException);
  jmethodID constructor = cls ? env->GetMethodID(cls, "<init>", "(ILjava/lang/String;)V") : nullptr;
  if (constructor) {
    jstring text = newJavaString(env, shown.data(), shown.size());
    jobject exception = text ? env->NewObject(cls, constructor, code, text) : nullptr;
    if (text) env->DeleteLocalRef(text);
    if (exception) {
      // Once thrown, the exception is held by the VM, so the local reference can go.
      env->Throw(static_cast<jthrowable>(exception));
      env->DeleteLocalRef(exception);
      return;
    }
  }
  // A failed lookup or allocation left its own exception pending: replace it
  // by the plain exception that carries our message.
  env->ExceptionClear();
  logMessage(kLogInfo, "Can't throw POMAXE exception\n");
  // The plain exception has no place for `code`, so only the message reaches Java.
  throwPlainException(env, shown.c_str());
}

void raiseNamedException(JNIEnv* env, const char* className, const char* message) {
  // On a thread attached from native code this lookup may not see the application's classes; the
  // plain exception is then raised instead.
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

jstring newJavaString(JNIEnv* env, const char* utf8, size_t length) {
  if (!utf8) return nullptr;
  dp::UTF16String text = dp::UTF16String::fromUTF8(dp::String::fromBytes(utf8, length));
  size_t byteLength = 0;
  const uint16_t* units = text.data(&byteLength);
  static const uint16_t kNoUnits = 0;
  // NewString counts 16-bit units, not bytes: "Ok" takes 4 bytes, so 2 units. The static zero
  // gives it a valid pointer when there are no units.
  return env->NewString(reinterpret_cast<const jchar*>(units ? units : &kNoUnits),
                        static_cast<jsize>(byteLength / sizeof(uint16_t)));
}

jstring newJavaString(JNIEnv* env, const char* utf8) {
  return newJavaString(env, utf8, utf8 ? std::strlen(utf8) : 0);
}

JavaUtf8::JavaUtf8(JNIEnv* env, jstring string) {
  if (!string) return;
  std::vector<jchar> units(static_cast<size_t>(env->GetStringLength(string)));
  if (units.empty()) {
    m_text = dp::String("");
    return;
  }
  // Copies the units out, so nothing has to be released later.
  env->GetStringRegion(string, 0, static_cast<jsize>(units.size()), units.data());
  // Searched before conversion: for "a", U+0000, "b" a C reader of get() would see just "a", while
  // getWhole() answers null.
  m_holdsNul = std::find(units.begin(), units.end(), jchar{0}) != units.end();
  m_text = dp::String::fromUTF16(reinterpret_cast<const uint16_t*>(units.data()), units.size());
}

}  // namespace tarn
