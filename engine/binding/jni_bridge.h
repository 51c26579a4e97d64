#pragma once

#include <jni.h>

#include <cstddef>

#include "platform/data_string.h"

// The binding's basic traffic with the Java VM: the VM and the calling
// thread's environment, logging, and raising Java exceptions. A raise leaves
// the exception pending and returns; the native that raised then returns its
// neutral value to Java. Only running out of memory throws here
// (std::bad_alloc); natives keep it from the VM through native_guard.h.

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

// The calling thread's environment for one scope: the thread's own when it
// is attached to the VM, else that of an attachment made for the scope
// (detached at its end). get() is null when no VM is kept or the attachment
// fails.
class ThreadEnv {
 public:
  ThreadEnv();
  ~ThreadEnv();
  ThreadEnv(const ThreadEnv&) = delete;
  ThreadEnv& operator=(const ThreadEnv&) = delete;

  [[nodiscard]] JNIEnv* get() const { return m_env; }

 private:
  JNIEnv* m_env = nullptr;
  bool m_attached = false;
};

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
  kErrorSaveFailed = 20,       // a save or update wrote nothing; the edits stay
  kErrorAnnotation = 21,       // an annotation call refused; nothing changed
};

// Throws a new POMAXEException(code, message); when that class or its
// constructor cannot be used, a java.lang.Exception with the message.
void raiseException(JNIEnv* env, int code, const char* message);
// Throws a new instance of the named class with the message (null: none);
// java.lang.Exception when the class is not found.
void raiseNamedException(JNIEnv* env, const char* className, const char* message);
// True after raising code 2 "<native>: <argument> is not a number" when
// `position` is NaN: a page position must be a number to name a page.
bool refuseNotANumber(JNIEnv* env, const char* native, const char* argument, double position);

// A new Java string of UTF-8 text of any origin: malformed sequences become
// U+FFFD (the VM's own conversion accepts only well-formed modified UTF-8).
// Null for null text.
[[nodiscard]] jstring newJavaString(JNIEnv* env, const char* utf8, size_t length);
[[nodiscard]] jstring newJavaString(JNIEnv* env, const char* utf8);

// The text of a Java string as standard UTF-8 for one scope (the VM's own
// "UTF" form encodes characters beyond U+FFFF and NUL differently; lone
// surrogates become U+FFFD). get() is null for a null string and "" for an
// empty one.
class JavaUtf8 {
 public:
  JavaUtf8(JNIEnv* env, jstring string);
  JavaUtf8(const JavaUtf8&) = delete;
  JavaUtf8& operator=(const JavaUtf8&) = delete;

  [[nodiscard]] const char* get() const { return m_text.data(); }
  // The length in bytes (0 for a null string).
  [[nodiscard]] size_t length() const { return m_text.length(); }
  // True when the string holds U+0000: as a C text it would end early, so
  // URLs, file names and names holding one are refused.
  [[nodiscard]] bool holdsNul() const { return m_holdsNul; }
  // get() when the string is present and holds no U+0000, else null.
  [[nodiscard]] const char* getWhole() const { return m_holdsNul ? nullptr : get(); }

 private:
  dp::String m_text;
  bool m_holdsNul = false;
};

}  // namespace tarn
