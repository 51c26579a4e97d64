// The table-of-contents natives: the tree reaches Java one level at a time
// as NativeTOCItem objects. Each object's _ptr holds the id under which the
// document host keeps its native item (0: none). Ids from Java are only
// looked up, never used as addresses: a released, forged or copied id, or
// one of a document that went, finds no item and raises code 2.

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "binding/document_host.h"
#include "binding/java_classes.h"
#include "binding/jni_bridge.h"
#include "binding/layout.h"
#include "binding/lookups.h"
#include "binding/native_guard.h"
#include "binding/natives.h"
#include "platform/document.h"

namespace {

constexpr char kNoItem[] = "TOC item holds no native item (released, or not made by the engine)";
constexpr char kUnknownItem[] =
    "TOC item is not an item of the loaded document (released, copied, forged or of a closed document)";

int64_t idOf(JNIEnv* env, jobject item) { return env->GetLongField(item, tarn::javaMemberIds().tocItemPtr); }

// The native item `item` stands for in the loaded document; null after
// raising a POMAXEException (1 or 2).
dpdoc::TOCItem* heldItem(JNIEnv* env, jobject item, tarn::DocumentHost*& host) {
  const int64_t id = idOf(env, item);
  if (id == 0) {
    tarn::raiseException(env, tarn::kErrorNoDocument, kNoItem);
    return nullptr;
  }
  host = tarn::lookupLoadedDocumentHost(env);
  if (!host) return nullptr;
  dpdoc::TOCItem* native = host->tocItem(id);
  if (!native) tarn::raiseException(env, tarn::kErrorNoDocument, kUnknownItem);
  return native;
}

// Clears the object's _ptr and releases its item when the loaded document
// still keeps it. Quiet: an item whose document went, or a second release,
// has nothing to give back.
void releaseHandle(JNIEnv* env, jobject item, tarn::DocumentHost* host) {
  const int64_t id = idOf(env, item);
  if (id == 0) return;
  env->SetLongField(item, tarn::javaMemberIds().tocItemPtr, 0);
  if (host) host->releaseTocItem(id);
}

// The position a reader opens for an entry: its target's, or the next
// page's where the target's page shows only white space after it (a
// section whose first text begins the next page). A page without text
// after the target (a picture, a scanned page) keeps it.
double entryPosition(dpdoc::Document* document, dpdoc::Location* target) {
  const double position = target->getPagePosition();
  const double next = std::ceil(position);
  if (next == position) return position;
  auto pageEnd = tarn::LocationRef::adopt(document->getLocationFromPagePosition(next));
  if (!pageEnd || pageEnd->compare(target) <= 0) return position;
  const dp::String text = document->getText(target, pageEnd.get());
  size_t length = 0;
  const char* bytes = text.data(&length);
  if (bytes == nullptr || length == 0) return position;
  for (size_t i = 0; i < length; ++i) {
    if (std::isspace(static_cast<unsigned char>(bytes[i])) == 0) return position;
  }
  // Not past the last page: the next page's start is not the end.
  auto end = tarn::LocationRef::adopt(document->getEnd());
  return end && pageEnd->compare(end.get()) < 0 ? next : position;
}

// A new item object owning `native` (whose reference it takes over), an
// item of `host`'s document, tracked by the host; null when there is no item,
// no document or no object could be made (the item is then released).
jobject newItemObject(JNIEnv* env, dpdoc::TOCItem* native, tarn::DocumentHost* host) {
  tarn::TocItemRef held = tarn::TocItemRef::adopt(native);
  if (!held) return nullptr;
  jmethodID constructor = tarn::javaMemberIds().tocItemConstructor;
  jclass cls = tarn::javaClass(tarn::JavaClass::kNativeTOCItem);
  dpdoc::Document* document = host ? host->document() : nullptr;
  if (!constructor || !cls || !document) return nullptr;
  dp::String title = native->getTitle();
  size_t length = 0;
  const char* text = title.data(&length);
  jstring titleString = text ? tarn::newJavaString(env, text, length) : nullptr;
  const tarn::LocationRef location = tarn::LocationRef::adopt(native->getLocation());
  const double position = location ? entryPosition(document, location.get()) : -1.0;
  jobject item = env->NewObject(cls, constructor, titleString, position);
  if (titleString) env->DeleteLocalRef(titleString);
  // Java code run by the location lookup may have re-opened the document:
  // the item belongs to the one that went.
  if (!item || host->document() != document) {
    if (item) env->DeleteLocalRef(item);
    return nullptr;
  }
  env->SetLongField(item, tarn::javaMemberIds().tocItemPtr, static_cast<jlong>(host->adoptTocItem(std::move(held))));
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
    dpdoc::TOCItem* childNative = child ? host->tocItem(idOf(env, child)) : nullptr;
    bool failed = false;
    if (childNative) {
      attachChildren(env, child, childNative, host, addChild, depth + 1);
      failed = env->ExceptionCheck();
      if (!failed) {
        env->CallVoidMethod(object, addChild, child);
        failed = env->ExceptionCheck();
      }
      releaseHandle(env, child, host);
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
    dpdoc::TOCItem* rootNative = host->tocItem(idOf(env, root));
    if (rootNative) attachChildren(env, root, rootNative, host, addChild, 0);
    releaseHandle(env, root, host);
    return root;
  });
}

void releaseTOCItem(JNIEnv* env, jobject item) {
  tarn::traceNative("releaseTOCItem\n");
  tarn::guardNative(env, [env, item] {
    if (idOf(env, item) == 0) return;
    // The document may have gone: the item went with it, nothing to raise.
    tarn::DocumentHost* host = tarn::lookupDocumentHost(env);
    if (!host) env->ExceptionClear();
    releaseHandle(env, item, host);
  });
}

jint getTOCItemChildCount(JNIEnv* env, jobject item) {
  tarn::traceNative("getTOCItemChildCount\n");
  return tarn::guardNative(env, jint{0}, [env, item]() -> jint {
    tarn::DocumentHost* host = nullptr;
    dpdoc::TOCItem* native = heldItem(env, item, host);
    return native ? native->getChildCount() : 0;
  });
}

jobject getTOCItemChild(JNIEnv* env, jobject item, jint index) {
  tarn::traceNative("getTOCItemChild\n");
  return tarn::guardNative(env, jobject{}, [env, item, index]() -> jobject {
    tarn::DocumentHost* host = nullptr;
    dpdoc::TOCItem* native = heldItem(env, item, host);
    if (!native) return nullptr;
    const int count = native->getChildCount();
    if (index < 0 || index >= count) {
      const std::string message = "TOC item has no child " + std::to_string(index) + " (children: " +
                                  std::to_string(count) + ")";
      tarn::raiseException(env, tarn::kErrorNoDocument, message.c_str());
      return nullptr;
    }
    return newItemObject(env, native->getChild(index), host);
  });
}
