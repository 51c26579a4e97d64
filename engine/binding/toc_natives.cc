// The table-of-contents natives: the tree reaches Java one level at a time
// as NativeTOCItem objects, each owning one native item through its _ptr.

#include <cstdint>

#include "binding/java_classes.h"
#include "binding/jni_bridge.h"
#include "binding/lookups.h"
#include "binding/native_guard.h"
#include "binding/natives.h"
#include "platform/document.h"

namespace {

// The native item an object owns, or null.
dpdoc::TOCItem* ownedItem(JNIEnv* env, jobject item) {
  if (!item) return nullptr;
  jlong address = env->GetLongField(item, tarn::javaMemberIds().tocItemPtr);
  return reinterpret_cast<dpdoc::TOCItem*>(static_cast<uintptr_t>(address));
}

void setOwnedItem(JNIEnv* env, jobject item, dpdoc::TOCItem* native) {
  env->SetLongField(item, tarn::javaMemberIds().tocItemPtr,
                    static_cast<jlong>(reinterpret_cast<uintptr_t>(native)));
}

// A new item object owning `native` (whose reference it takes over); null
// when there is no item or no object could be made (the item is then
// released).
jobject newItemObject(JNIEnv* env, dpdoc::TOCItem* native) {
  if (!native) return nullptr;
  jmethodID constructor = tarn::javaMemberIds().tocItemConstructor;
  jclass cls = tarn::javaClass(tarn::JavaClass::kNativeTOCItem);
  if (!constructor || !cls) {
    native->release();
    return nullptr;
  }
  dp::String title = native->getTitle();
  size_t length = 0;
  const char* text = title.data(&length);
  jstring titleString = text ? tarn::newJavaString(env, text, length) : nullptr;
  dpdoc::Location* location = native->getLocation();
  double position = location ? location->getPagePosition() : -1.0;
  if (location) location->release();
  jobject item = env->NewObject(cls, constructor, titleString, position);
  if (titleString) env->DeleteLocalRef(titleString);
  if (!item) {
    native->release();
    return nullptr;
  }
  setOwnedItem(env, item, native);
  return item;
}

// Attaches the subtree of `native` below `object` (both made from the same
// item), depth first, children in index order. Each child's native item is
// released once its object is attached, so no object of the tree owns one.
// Nesting deeper than kMaxTocDepth (document data) is left out.
constexpr int kMaxTocDepth = 64;

void attachChildren(JNIEnv* env, jobject object, dpdoc::TOCItem* native, jmethodID addChild,
                    int depth) {
  if (depth >= kMaxTocDepth) return;
  for (int index = 0; index < native->getChildCount(); ++index) {
    // Each child's references live in a frame of their own, so a deep tree
    // never piles them up.
    if (env->PushLocalFrame(8) != 0) return;
    jobject child = newItemObject(env, native->getChild(index));
    dpdoc::TOCItem* childNative = child ? ownedItem(env, child) : nullptr;
    bool failed = false;
    if (childNative) {
      attachChildren(env, child, childNative, addChild, depth + 1);
      failed = env->ExceptionCheck();
      if (!failed) {
        env->CallVoidMethod(object, addChild, child);
        failed = env->ExceptionCheck();
      }
      if (!failed) setOwnedItem(env, child, nullptr);
      childNative->release();
    }
    env->PopLocalFrame(nullptr);
    if (failed) return;
  }
}

}  // namespace

jobject getTOCRoot(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("getTOCRoot\n");
  return tarn::guardNative(env, jobject{}, [env]() -> jobject {
    dpdoc::Document* document = tarn::lookupDocument(env);
    return document ? newItemObject(env, document->getTOCRoot()) : nullptr;
  });
}

// Exported for applications that want the whole tree at once; not
// registered. None of the tree's objects owns a native item.
jobject getFullTOC(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("getFullTOC\n");
  return tarn::guardNative(env, jobject{}, [env]() -> jobject {
    dpdoc::Document* document = tarn::lookupDocument(env);
    if (!document) return nullptr;
    jclass cls = tarn::javaClass(tarn::JavaClass::kNativeTOCItem);
    jmethodID addChild = cls ? env->GetMethodID(cls, "addChild", "(Lcom/trelvik/pomaxe/NativeTOCItem;)V")
                             : nullptr;
    if (!addChild) {
      env->ExceptionClear();
      return nullptr;
    }
    jobject root = newItemObject(env, document->getTOCRoot());
    if (!root) return nullptr;
    dpdoc::TOCItem* native = ownedItem(env, root);
    attachChildren(env, root, native, addChild, 0);
    setOwnedItem(env, root, nullptr);
    native->release();
    return root;
  });
}

void releaseTOCItem(JNIEnv* env, jobject item) {
  tarn::traceNative("releaseTOCItem\n");
  tarn::guardNative(env, [env, item] {
    dpdoc::TOCItem* native = ownedItem(env, item);
    if (!native) return;
    // Cleared first: a second release finds nothing to give back.
    setOwnedItem(env, item, nullptr);
    native->release();
  });
}

jint getTOCItemChildCount(JNIEnv* env, jobject item) {
  tarn::traceNative("getTOCItemChildCount\n");
  return tarn::guardNative(env, jint{0}, [env, item]() -> jint {
    dpdoc::TOCItem* native = ownedItem(env, item);
    if (!native) {
      tarn::raiseNullPointer(env);
      return 0;
    }
    return native->getChildCount();
  });
}

jobject getTOCItemChild(JNIEnv* env, jobject item, jint index) {
  tarn::traceNative("getTOCItemChild\n");
  return tarn::guardNative(env, jobject{}, [env, item, index]() -> jobject {
    dpdoc::TOCItem* native = ownedItem(env, item);
    if (!native) {
      tarn::raiseNullPointer(env);
      return nullptr;
    }
    // A negative index is as far out of range as one past the end.
    if (index < 0 || index >= native->getChildCount()) {
      tarn::raiseIndexOutOfBounds(env);
      return nullptr;
    }
    return newItemObject(env, native->getChild(index));
  });
}
