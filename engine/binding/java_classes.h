#pragma once

#include <jni.h>

#include <cstddef>

// The Java classes of the binding, resolved once at load and held as global
// references until unload, with the field and constructor identifiers that
// the natives use. Written only by the load and unload entries; read-only
// in between.

namespace tarn {

// In the order of lookup at load.
enum class JavaClass : int {
  kNativeKelvaneEngine,
  kNativeTOCItem,
  kFileResult,
  kSearchResult,
  kLocation,
  kSearchTextBoxes,
  kRectD,
  kRect,
  kRectF,
  kSparseArray,
  kVector,
  kFloat,
  kDouble,
  kInteger,
  kString,
  kPomaxeException,
  kException,
  kSelection,
  kBitmapBuffer,
  kLinkInfo,
  kAnnot,
  kBox,
  kMatrix,
  kCount
};

constexpr size_t kJavaClassCount = static_cast<size_t>(JavaClass::kCount);

// The held global reference, or null before load, after unload, or for a
// class whose lookup failed.
[[nodiscard]] jclass javaClass(JavaClass which);

// Identifiers resolved at load; zero before.
struct JavaMemberIds {
  jfieldID tocItemPtr = nullptr;           // NativeTOCItem._ptr (J)
  jmethodID tocItemConstructor = nullptr;  // NativeTOCItem(String, double)
  jfieldID annotPtr = nullptr;             // Annot._ptr (J)
  jmethodID annotConstructor = nullptr;    // Annot()
};
[[nodiscard]] const JavaMemberIds& javaMemberIds();

// Resolves every class in table order, with the member identifiers after
// their classes. Stops at the first failure and answers false: a missing
// class leaves the VM's exception pending, and the references taken before
// it stay held.
[[nodiscard]] bool loadJavaClasses(JNIEnv* env);
// Deletes every held class reference.
void releaseJavaClasses(JNIEnv* env);

}  // namespace tarn
