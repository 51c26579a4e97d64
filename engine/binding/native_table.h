#pragma once

#include <jni.h>

#include <cstddef>

namespace tarn {

// One record of the registration table.
struct NativeRecord {
  const char* name;
  const char* signature;
  void* function;
};

// The registration table: the first kEngineNativeCount records belong to
// NativeKelvaneEngine, the rest to NativeTOCItem.
constexpr size_t kEngineNativeCount = 62;
constexpr size_t kTocItemNativeCount = 3;
[[nodiscard]] const NativeRecord* nativeTable();

// Registers both parts of the table on their (loaded) classes; answers the
// first non-zero answer of RegisterNatives, or 0. When the first part was
// accepted and the second refused, the first stays registered.
[[nodiscard]] jint registerNativeTables(JNIEnv* env);

}  // namespace tarn
