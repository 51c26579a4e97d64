/*
 * Looks up the binding's Java classes in table order and keeps each as a global reference, along
 * with a few field and constructor identifiers. The load loop stores a class before it resolves
 * the members tied to it, because the member step reads the class back through javaClass(). This
 * state is shared without a lock, so loading has to finish before other threads read it and
 * release has to follow the last use.
 */
#include "binding/java_classes.h"

#include <array>

namespace tarn {
namespace {

// Indexed by the value of JavaClass: an entry moved here must move in the enum too, or javaClass()
// hands out the wrong class.
constexpr std::array<const char*, kJavaClassCount> kClassNames = {
    "com/trelvik/pomaxe/NativeKelvaneEngine",
    "com/trelvik/pomaxe/NativeTOCItem",
    "com/trelvik/pomaxe/FileResult",
    "com/trelvik/pomaxe/SearchResult",
    "com/trelvik/pomaxe/Location",
    "com/trelvik/pomaxe/SearchTextBoxes",
    "com/trelvik/pomaxe/RectD",
    "com/trelvik/pomaxe/Rect",
    "android/graphics/RectF",
    "android/util/SparseArray",
    "java/util/Vector",
    "java/lang/Float",
    "java/lang/Double",
    "java/lang/Integer",
    "java/lang/String",
    "com/trelvik/pomaxe/POMAXEException",
    "java/lang/Exception",
    "com/trelvik/pomaxe/Selection",
    "com/trelvik/pomaxe/BitmapBuffer",
    "com/trelvik/pomaxe/LinkInfo",
    "com/trelvik/pomaxe/Annot",
    "com/trelvik/pomaxe/Box",
    "android/graphics/Matrix",
};

std::array<jclass, kJavaClassCount> s_classes{};
JavaMemberIds s_ids;

size_t indexOf(JavaClass which) { return static_cast<size_t>(which); }

// The member lookups that follow a class of the table; false when a
// required identifier is missing.
bool resolveMembersAfter(JNIEnv* env, JavaClass loaded) {
  switch (loaded) {
    case JavaClass::kNativeTOCItem:
      s_ids.tocItemPtr = env->GetFieldID(javaClass(loaded), "_ptr", "J");
      return s_ids.tocItemPtr != nullptr;
    case JavaClass::kLinkInfo:
      // Kept without a check, as the constructor is only needed by the
      // table-of-contents natives.
      s_ids.tocItemConstructor = env->GetMethodID(javaClass(JavaClass::kNativeTOCItem), "<init>",
                                                  "(Ljava/lang/String;D)V");
      // A failed GetMethodID leaves an exception pending, and the next round's FindClass must not
      // run with one.
      env->ExceptionClear();
      return true;
    case JavaClass::kAnnot:
      s_ids.annotPtr = env->GetFieldID(javaClass(loaded), "_ptr", "J");
      if (!s_ids.annotPtr) return false;
      s_ids.annotConstructor = env->GetMethodID(javaClass(loaded), "<init>", "()V");
      env->ExceptionClear();
      return true;
    default:
      return true;
  }
}

void deleteClass(JNIEnv* env, size_t index) {
  if (s_classes[index]) env->DeleteGlobalRef(s_classes[index]);
  s_classes[index] = nullptr;
}

}  // namespace

jclass javaClass(JavaClass which) { return s_classes[indexOf(which)]; }

const JavaMemberIds& javaMemberIds() { return s_ids; }

bool loadJavaClasses(JNIEnv* env) {
  for (size_t i = 0; i < kJavaClassCount; ++i) {
    jclass local = env->FindClass(kClassNames[i]);
    if (!local) return false;
    // The global reference outlives this native call and keeps the class loaded, which keeps its
    // member identifiers valid.
    s_classes[i] = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (!resolveMembersAfter(env, static_cast<JavaClass>(i))) return false;
  }
  return true;
}

void releaseJavaClasses(JNIEnv* env) {
  deleteClass(env, indexOf(JavaClass::kNativeTOCItem));
  deleteClass(env, indexOf(JavaClass::kNativeKelvaneEngine));
  // Slots already deleted, or never filled by a load that stopped early, are null and are passed
  // over.
  for (size_t i = 0; i < kJavaClassCount; ++i) deleteClass(env, i);
  s_ids = JavaMemberIds{};
}

}  // namespace tarn
