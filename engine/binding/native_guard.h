#pragma once

#include <jni.h>

#include <utility>

#include "runtime/entry_scope.h"

// Keeps C++ exceptions out of the VM. Whatever a native's body throws (the
// engine's text and container types throw std::bad_alloc when a size
// overflows or memory runs out) is reported as a pending Java exception, and
// the native returns its neutral value. The body runs inside an EntryScope:
// one thread at a time, and nothing it gives up is destroyed before the
// outermost native returns.

namespace tarn {

// Raises the C++ exception being handled as a Java exception: a
// java.lang.OutOfMemoryError for std::bad_alloc, a java.lang.RuntimeException
// otherwise (with the exception's text when it has one). Replaces any Java
// exception already pending. Call only while an exception is being handled.
void raiseCurrentException(JNIEnv* env) noexcept;

// Runs a native's body in an EntryScope; answers its result, or `neutral`
// after raising what it threw.
template <typename Result, typename Body>
Result guardNative(JNIEnv* env, Result neutral, Body&& body) noexcept {
  try {
    quorrin::EntryScope scope;
    return std::forward<Body>(body)();
  } catch (...) {
    raiseCurrentException(env);
    return neutral;
  }
}

// The same for a native that returns nothing.
template <typename Body>
void guardNative(JNIEnv* env, Body&& body) noexcept {
  try {
    quorrin::EntryScope scope;
    std::forward<Body>(body)();
  } catch (...) {
    raiseCurrentException(env);
  }
}

}  // namespace tarn
