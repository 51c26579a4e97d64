// The natives that move through pages by position, hit-test links and
// locations, drive the text selection and manage highlights: each looks up
// the layout, calls one operation of it or of its renderer, and answers a
// Java value. Without a layout the lookup raises and the native answers its
// neutral value.

#include <jni.h>

#include <vector>

#include "binding/java_classes.h"
#include "binding/java_objects.h"
#include "binding/jni_bridge.h"
#include "binding/layout.h"
#include "binding/lookups.h"
#include "binding/native_guard.h"
#include "binding/natives.h"
#include "platform/document.h"

namespace {

using tarn::Layout;
using tarn::LocationRef;

// Runs `body` with the layout; `neutral` when there is none (the lookup
// raised).
template <typename Result, typename Body>
Result withLayout(JNIEnv *env, const char *name, Result neutral, Body &&body) {
  // The trace comes before the guard and the lookup, so a call that finds no layout is traced too.
  // The names end in a newline because they are handed on as they stand.
  tarn::traceNative(name);
  return tarn::guardNative(env, neutral, [&]() -> Result {
    Layout *layout = tarn::lookupLayout(env);
    // Result is deduced from `neutral`, not from the body. That is why callers write
    // static_cast<jobject>(nullptr): a bare nullptr would make Result std::nullptr_t, and no
    // jobject could be returned through it.
    return layout ? body(*layout) : neutral;
  });
}

// The same with the layout's renderer; nothing happens without one.
template <typename Result, typename Body>
Result withRenderer(JNIEnv *env, const char *name, Result neutral, Body &&body) {
  return withLayout(env, name, neutral, [&](Layout &layout) -> Result {
    dpdoc::Renderer *renderer = layout.renderer();
    // A missing layout raises in the lookup, but a missing renderer raises nothing here. Java then
    // sees the plain neutral value, so a highlight count of 0 can mean no highlights or no
    // renderer.
    return renderer ? body(*renderer) : neutral;
  });
}

// A page position, or -1.0 with code 6 "No more pages" at the end.
jdouble pageOrEnd(JNIEnv *env, double position, bool atEnd) {
  // The flag decides, not the number: with atEnd set, a position of 12.0 is dropped and Java gets
  // the exception.
  if (!atEnd) return position;
  tarn::raiseException(env, tarn::kErrorNoMorePages, "No more pages");
  return -1.0;
}

jobject selectionOf(JNIEnv *env, const tarn::SelectionState &selection) {
  return tarn::newJavaSelection(env, selection);
}

// Answers null when the class or its constructor cannot be found, which the caller passes to Java
// just like a point without a link.
jobject newLinkInfo(JNIEnv *env, const tarn::LinkHit &hit) {
  jclass cls = tarn::javaClass(tarn::JavaClass::kLinkInfo);
  jmethodID constructor = cls ? env->GetMethodID(cls, "<init>",
                                                 "(Lcom/trelvik/pomaxe/Location;Ljava/lang/"
                                                 "String;Landroid/graphics/RectF;)V")
                              : nullptr;
  // A failed GetMethodID leaves a Java error pending. It is cleared so that the null answer
  // reaches Java without an exception.
  if (!constructor) {
    env->ExceptionClear();
    return nullptr;
  }
  size_t length = 0;
  // The text may have no data pointer, so an empty string of length 0 stands in for it.
  const char *url = hit.url.data(&length);
  jstring urlString = tarn::newJavaString(env, url ? url : "", url ? length : 0);
  jobject box = tarn::newJavaRectF(env, hit.box[0], hit.box[1], hit.box[2], hit.box[3]);
  jobject target = tarn::toJavaLocation(env, hit.target.get());
  // NewObject takes variadic arguments that the compiler cannot check against the signature. Their
  // order must stay Location, String, RectF, as in the constructor lookup above.
  jobject info = env->NewObject(cls, constructor, target, urlString, box);
  // The new object holds its own references to the parts, so the local ones can go now. The cast
  // gives the list a single element type, since jstring and jobject differ in C++.
  for (jobject part : {target, static_cast<jobject>(urlString), box}) {
    if (part) env->DeleteLocalRef(part);
  }
  return info;
}

}  // namespace

// Navigation.
jdouble getStartLocation(JNIEnv *env, jobject) {
  return withLayout(env, "getStartLocation\n", -1.0, [](Layout &layout) { return layout.getStartLocation(); });
}

jdouble getEndLocation(JNIEnv *env, jobject) {
  return withLayout(env, "getEndLocation\n", -1.0, [](Layout &layout) { return layout.getEndLocation(); });
}

jdouble nextPageLocation(JNIEnv *env, jobject, jdouble position) {
  return withLayout(env, "nextPageLocation\n", -1.0, [&](Layout &layout) {
    // NaN is turned away before the layout sees it, because comparisons with NaN are false and a
    // page search could not order it.
    if (tarn::refuseNotANumber(env, "nextPageLocation", "the position", position)) return -1.0;
    bool atEnd = false;
    // The call stands in its own statement so that atEnd is written before it is read. Nested in
    // the pageOrEnd arguments, the order of the two would be unspecified.
    const double next = layout.nextPageLocation(position, &atEnd);
    return pageOrEnd(env, next, atEnd);
  });
}

jdouble findPageLocation(JNIEnv *env, jobject, jdouble position, jint count) {
  return withLayout(env, "findPageLocation\n", -1.0, [&](Layout &layout) {
    if (tarn::refuseNotANumber(env, "findPageLocation", "the position", position)) return -1.0;
    bool atLimit = false;
    // The count goes to the layout unchanged, zero and negative values included. Reaching the
    // limit raises the same code 6 as nextPageLocation.
    const double found = layout.findPageLocation(position, count, &atLimit);
    return pageOrEnd(env, found, atLimit);
  });
}

// Highlights.
jint addHighlight(JNIEnv *env, jobject, jint type, jobject start, jobject end) {
  return withLayout(env, "addHighlight\n", -1, [&](Layout &layout) -> jint {
    auto from = LocationRef::adopt(tarn::fromJavaLocation(env, start));
    // Converting the second location would call into JNI, which is not allowed while an exception
    // from the first is pending. It is skipped then, and the null `to` leads to the -1 below.
    auto to = LocationRef::adopt(env->ExceptionCheck() ? nullptr : tarn::fromJavaLocation(env, end));
    if (!from || !to) return -1;
    // The layout gets borrowed pointers; both references stay owned here until the lambda ends,
    // after the call.
    return layout.addHighlight(type, from.get(), to.get());
  });
}

void setHighlightColor(JNIEnv *env, jobject, jint type, jint index, jint color) {
  // The 0 is there because the helpers must return something; this native is void and drops it.
  withRenderer(env, "setHighlightColor\n", 0, [&](dpdoc::Renderer &renderer) {
    renderer.setHighlightColor(type, index, color);
    return 0;
  });
}

void setDefaultHighlightColor(JNIEnv *env, jobject, jint type, jint color) {
  // This goes to the layout itself, unlike setHighlightColor, so the call is made even when there
  // is no renderer.
  withLayout(env, "setDefaultHighlightColor\n", 0, [&](Layout &layout) {
    layout.setDefaultHighlightColor(type, color);
    return 0;
  });
}

jint getHighlightColor(JNIEnv *env, jobject, jint type, jint index) {
  return withRenderer(env, "getHighlightColor\n", 0, [&](dpdoc::Renderer &renderer) {
    // Java's int is signed, so a colour with its top bit set arrives negative: 0xFF0000FF becomes
    // -16776961.
    return static_cast<jint>(renderer.getHighlightColor(type, index));
  });
}

jint getHighlightCount(JNIEnv *env, jobject, jint type) {
  return withRenderer(env, "getHighlightCount\n", 0,
                      [&](dpdoc::Renderer &renderer) { return static_cast<jint>(renderer.getHighlightCount(type)); });
}

void removeHighlight(JNIEnv *env, jobject, jint type, jint index) {
  withRenderer(env, "removeHighlight\n", 0, [&](dpdoc::Renderer &renderer) {
    renderer.removeHighlight(type, index);
    return 0;
  });
}

void removeAllHighlights(JNIEnv *env, jobject, jint type) {
  withRenderer(env, "removeAllHighlights\n", 0, [&](dpdoc::Renderer &renderer) {
    renderer.removeAllHighlights(type);
    return 0;
  });
}

// Links, hit tests and selection.
jobject getLinkAtPoint(JNIEnv *env, jobject, jobject location, jdouble x, jdouble y, jdouble radius) {
  return withLayout(env, "getLinkAtPoint\n", static_cast<jobject>(nullptr), [&](Layout &layout) -> jobject {
    auto screen = LocationRef::adopt(tarn::fromJavaLocation(env, location));
    // Just a raised exception stops the call. Unlike in addHighlight, a location that converts to
    // null without raising is passed on as a null screen.
    if (env->ExceptionCheck()) return nullptr;
    const tarn::LinkHit hit = layout.getLinkAtPoint(screen.get(), x, y, radius);
    return hit.kind == tarn::LinkHit::kNone ? nullptr : newLinkInfo(env, hit);
  });
}

jobject getLocationAtPoint(JNIEnv *env, jobject, jobject location, jdouble x, jdouble y) {
  return withLayout(env, "getLocationAtPoint\n", static_cast<jobject>(nullptr), [&](Layout &layout) -> jobject {
    auto screen = LocationRef::adopt(tarn::fromJavaLocation(env, location));
    if (env->ExceptionCheck()) return nullptr;
    // `hit` owns the location found and outlives the conversion, which borrows the pointer; the
    // reference is given back when the lambda returns.
    LocationRef hit = layout.getLocationAtPoint(screen.get(), x, y);
    return tarn::toJavaLocation(env, hit.get());
  });
}

jobject selectWordAtPoint(JNIEnv *env, jobject, jdouble position, jint x, jint y) {
  return withLayout(env, "selectWordAtPoint\n", static_cast<jobject>(nullptr), [&](Layout &layout) -> jobject {
    // The position alone needs the test: x and y are integers and cannot be NaN.
    if (tarn::refuseNotANumber(env, "selectWordAtPoint", "the position", position)) return nullptr;
    return selectionOf(env, layout.selectWordAtPoint(position, x, y));
  });
}

jobject getInvalidRect(JNIEnv *env, jobject) {
  return withLayout(env, "getInvalidRect\n", static_cast<jobject>(nullptr),
                    [&](Layout &layout) { return tarn::newJavaRect(env, layout.invalidRect()); });
}

jobject moveSelectionRightEndTo(JNIEnv *env, jobject, jint x, jint y) {
  // The natives that change the selection answer the state after the change, so Java needs no
  // second call to getLastSelection.
  return withLayout(env, "moveSelectionRightEndTo\n", static_cast<jobject>(nullptr),
                    [&](Layout &layout) { return selectionOf(env, layout.moveSelectionRightEndTo(x, y)); });
}

jobject moveSelectionLeftEndTo(JNIEnv *env, jobject, jint x, jint y) {
  return withLayout(env, "moveSelectionLeftEndTo\n", static_cast<jobject>(nullptr),
                    [&](Layout &layout) { return selectionOf(env, layout.moveSelectionLeftEndTo(x, y)); });
}

jobject clearSelection(JNIEnv *env, jobject) {
  return withLayout(env, "clearSelection\n", static_cast<jobject>(nullptr),
                    [&](Layout &layout) { return selectionOf(env, layout.clearSelection()); });
}

jobject getLastSelection(JNIEnv *env, jobject) {
  return withLayout(env, "getLastSelection\n", static_cast<jobject>(nullptr),
                    [&](Layout &layout) { return selectionOf(env, layout.getLastSelection()); });
}

jobject selectRange(JNIEnv *env, jobject, jdouble start, jdouble end) {
  return withLayout(env, "selectRange\n", static_cast<jobject>(nullptr), [&](Layout &layout) -> jobject {
    // The || stops at the first refusal, so a NaN start leaves the end unchecked and a second
    // exception is not attempted. The order of the two is not checked here: selectRange(5.0, 2.0)
    // reaches the layout as given.
    if (tarn::refuseNotANumber(env, "selectRange", "the start", start) ||
        tarn::refuseNotANumber(env, "selectRange", "the end", end)) {
      return nullptr;
    }
    return selectionOf(env, layout.selectRange(start, end));
  });
}

jobjectArray getBoxesFromPointToPoint(JNIEnv *env, jobject, jdouble position, jdouble x1, jdouble y1, jdouble x2,
                                      jdouble y2) {
  return withLayout(env, "getBoxesFromPointToPoint\n", static_cast<jobjectArray>(nullptr),
                    [&](Layout &layout) -> jobjectArray {
                      if (tarn::refuseNotANumber(env, "getBoxesFromPointToPoint", "the position", position)) {
                        return nullptr;
                      }
                      std::vector<tarn::Box> boxes;
                      layout.getBoxesFromPointToPoint(position, x1, y1, x2, y2, boxes);
                      // An empty list is converted as well, so finding no boxes takes a different
                      // path from the null of a refused position.
                      return tarn::newJavaBoxArray(env, boxes);
                    });
}
