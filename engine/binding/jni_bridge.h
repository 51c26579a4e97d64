#pragma once

#include <jni.h>

// The binding's basic traffic with the Java VM: the VM and the calling
// thread's environment, logging, and raising Java exceptions. A raise leaves
// the exception pending and returns; the native that raised then returns its
// neutral value to Java. Nothing here throws a C++ exception.

namespace tarn {

// The VM handed to the load entry.
void setJavaVM(JavaVM* vm);
[[nodiscard]] JavaVM* javaVM();

// The calling thread's environment (JNI 1.2), or null when the thread is not
// attached to the VM or no VM is kept.
[[nodiscard]] JNIEnv* currentEnv();
// Attaches the calling thread to the VM; answers the VM's status (JNI_OK on
// success, with *env set).
[[nodiscard]] jint attachCurrentThread(JNIEnv** env);
[[nodiscard]] jint detachCurrentThread();

// Priorities of logMessage: kLogError writes at the log's error priority,
// every other value at information priority.
constexpr int kLogError = 2;
constexpr int kLogInfo = 4;

// Formats and writes one line to the platform log (tag "Vandrel"), cut to
// 999 bytes, only while logging is enabled. Logging starts disabled and no
// engine operation enables it.
void logMessage(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setLoggingEnabled(bool enabled);

// Called first by every native with its own name; does nothing.
void traceNative(const char* name);

// Binding error codes carried by POMAXEException.
enum ErrorCode : int {
  kErrorNoEngine = 1,
  kErrorNoDocument = 2,
  kErrorNoLayout = 3,
  kErrorNoBuffer = 4,
  kErrorBitmap = 5,
  kErrorNoMorePages = 6,
  kErrorLoadFailed = 9,
  kErrorFatalDocument = 12,
  kErrorPasswordNeeded = 17,
  kErrorPasswordRefused = 18,
};

// Throws a new POMAXEException(code, message); when that class or its
// constructor cannot be used, a java.lang.Exception with the message.
void raiseException(JNIEnv* env, int code, const char* message);
// Throws a new instance of the named class with the message (null: none);
// java.lang.Exception when the class is not found.
void raiseNamedException(JNIEnv* env, const char* className, const char* message);
void raiseNullPointer(JNIEnv* env);
void raiseIndexOutOfBounds(JNIEnv* env);

// The UTF-8 characters of a Java string for one scope; null for a null
// string.
class JavaUtf8 {
 public:
  JavaUtf8(JNIEnv* env, jstring string);
  ~JavaUtf8();
  JavaUtf8(const JavaUtf8&) = delete;
  JavaUtf8& operator=(const JavaUtf8&) = delete;

  [[nodiscard]] const char* get() const { return m_chars; }

 private:
  JNIEnv* m_env;
  jstring m_string;
  const char* m_chars;
};

}  // namespace tarn
