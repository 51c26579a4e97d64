// The table-of-contents natives: the tree reaches Java one level at a time
// as NativeTOCItem objects, each owning one native item through the handle
// in its _ptr. The document host releases the item when its document goes
// (an item must not outlive it); the object then answers as a released one.

#include <cstdint>

#include "binding/document_host.h"
#include "binding/java_classes.h"
#include "binding/jni_bridge.h"
#include "binding/lookups.h"
#include "binding/native_guard.h"
#include "binding/natives.h"
#include "platform/document.h"

namespace {

using tarn::TocItemHandle;

// The handle an object holds, or null.
TocItemHandle* handleOf(JNIEnv* env, jobject item) {
  if (!item) return nullptr;
  jlong address = env->GetLongField(item, tarn::javaMemberIds().tocItemPtr);
  return reinterpret_cast<TocItemHandle*>(static_cast<uintptr_t>(address));
}

// The native item an object owns, or null (released, or its document gone).
dpdoc::TOCItem* ownedItem(JNIEnv* env, jobject item) {
  TocItemHandle* handle = handleOf(env, item);
  return handle ? handle->item : nullptr;
}

// Gives back what the object holds and clears its _ptr: a second release
// finds nothing.
void releaseHandle(JNIEnv* env, jobject item) {
  TocItemHandle* handle = handleOf(env, item);
  if (!handle) return;
  env->SetLongField(item, tarn::javaMemberIds().tocItemPtr, 0);
  if (handle->host) handle->host->forgetTocItem(handle);
  if (handle->item) handle->item->release();
  delete handle;
}

// A new item object owning `native` (whose reference it takes over), an
// item of `host`'s document, tracked by the host; null when there is no item,
// no document or no object could be made (the item is then released).
jobject newItemObject(JNIEnv* env, dpdoc::TOCItem* native, tarn::DocumentHost* host) {
  if (!native) return nullptr;
  jmethodID constructor = tarn::javaMemberIds().tocItemConstructor;
  jclass cls = tarn::javaClass(tarn::JavaClass::kNativeTOCItem);
  dpdoc::Document* document = host ? host->document() : nullptr;
  if (!constructor || !cls || !document) {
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
  // Java code run by the location lookup may have re-opened the document:
  // the item belongs to the one that went.
  if (!item || host->document() != document) {
    if (item) env->DeleteLocalRef(item);
    native->release();
    return nullptr;
  }
  auto* handle = new TocItemHandle{native, nullptr};
  host->adoptTocItem(handle);
  env->SetLongField(item, tarn::javaMemberIds().tocItemPtr,
                    static_cast<jlong>(reinterpret_cast<uintptr_t>(handle)));
  return item;
}

// Attaches the subtree of `native` below `object` (both made from the same
// item), depth first, children in index order. Each child's native item is
// released once its object is attached, so no object of the tree owns one.
// Nesting deeper than kMaxTocDepth (document data) is left out.
constexpr int kMaxTocDepth = 64;

void attachChildren(JNIEnv* env, jobject object, dpdoc::TOCItem* native, tarn::DocumentHost* host,
                    jmethodID addChild, int depth) {
  if (depth >= kMaxTocDepth) return;
  for (int index = 0; index < native->getChildCount(); ++index) {
    // Each child's references live in a frame of their own, so a deep tree
    // never piles them up.
    if (env->PushLocalFrame(8) != 0) return;
    jobject child = newItemObject(env, native->getChild(index), host);
    dpdoc::TOCItem* childNative = child ? ownedItem(env, child) : nullptr;
    bool failed = false;
    if (childNative) {
      attachChildren(env, child, childNative, host, addChild, depth + 1);
      failed = env->ExceptionCheck();
      if (!failed) {
        env->CallVoidMethod(object, addChild, child);
        failed = env->ExceptionCheck();
      }
      releaseHandle(env, child);
    }
    env->PopLocalFrame(nullptr);
    if (failed) return;
  }
}

}  // namespace

jobject getTOCRoot(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("getTOCRoot\n");
  return tarn::guardNative(env, jobject{}, [env]() -> jobject {
    tarn::DocumentHost* host = tarn::lookupLoadedDocumentHost(env);
    return host ? newItemObject(env, host->document()->getTOCRoot(), host) : nullptr;
  });
}

// Exported for applications that want the whole tree at once; not
// registered. None of the tree's objects owns a native item.
jobject getFullTOC(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("getFullTOC\n");
  return tarn::guardNative(env, jobject{}, [env]() -> jobject {
    tarn::DocumentHost* host = tarn::lookupLoadedDocumentHost(env);
    if (!host) return nullptr;
    jclass cls = tarn::javaClass(tarn::JavaClass::kNativeTOCItem);
    jmethodID addChild = cls ? env->GetMethodID(cls, "addChild", "(Lcom/trelvik/pomaxe/NativeTOCItem;)V")
                             : nullptr;
    if (!addChild) {
      env->ExceptionClear();
      return nullptr;
    }
    jobject root = newItemObject(env, host->document()->getTOCRoot(), host);
    if (!root) return nullptr;
    attachChildren(env, root, ownedItem(env, root), host, addChild, 0);
    releaseHandle(env, root);
    return root;
  });
}

void releaseTOCItem(JNIEnv* env, jobject item) {
  tarn::traceNative("releaseTOCItem\n");
  tarn::guardNative(env, [env, item] { releaseHandle(env, item); });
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
    return newItemObject(env, native->getChild(index), handleOf(env, item)->host);
  });
}
