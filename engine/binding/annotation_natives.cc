// The annotation natives: Java finds, creates, reads, changes and deletes the
// annotations of the open PDF document. An annotation reaches Java as an
// Annot whose _ptr holds the engine's annotation object; properties travel
// as a SparseArray keyed by property id, geometry in the view of the page at
// its natural size under identity matrices (the page reset below). The
// engine, document and layout lookups come first, so that a native called
// too early raises what every native raises then; argument checks follow.

#include <algorithm>
#include <vector>

#include "binding/document_host.h"
#include "binding/java_classes.h"
#include "binding/java_containers.h"
#include "binding/java_objects.h"
#include "binding/jni_bridge.h"
#include "binding/layout.h"
#include "binding/lookups.h"
#include "binding/native_guard.h"
#include "binding/natives.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "pdf/annotations/annotation_manager.h"
#include "pdf/annotations/pdf_annot.h"
#include "pdf/document/page_geometry.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_renderer.h"

namespace {

using empdf::PDFAnnot;
using empdf::PDFRenderer;

// Page space and view space of one page after the reset.
struct PageView {
  PDFRenderer* renderer = nullptr;
  int32_t page = 0;

  void toView(float x, float y, float& vx, float& vy) const {
    const dpdoc::Matrix m = renderer->pageToViewMatrix(page);
    vx = static_cast<float>(m.a * x + m.c * y + m.e);
    vy = static_cast<float>(m.b * x + m.d * y + m.f);
  }
  void toPage(float x, float y, float& px, float& py) const {
    dpdoc::Matrix inverse;
    if (!empdf::invertMatrix(renderer->pageToViewMatrix(page), &inverse)) inverse = dpdoc::Matrix();
    px = static_cast<float>(inverse.a * x + inverse.c * y + inverse.e);
    py = static_cast<float>(inverse.b * x + inverse.d * y + inverse.f);
  }
};

// Moves the layout to `page` and shows the page at its natural size under
// identity matrices. The view is that of a PDF renderer; otherwise none.
std::optional<PageView> resetForPage(JNIEnv* env, int32_t page) {
  tarn::Layout* layout = tarn::lookupLayout(env);
  if (layout == nullptr) return std::nullopt;
  layout->navigateToPosition(page);
  auto* renderer = dynamic_cast<PDFRenderer*>(layout->renderer());
  if (renderer == nullptr) return std::nullopt;
  dpdoc::Rectangle size;
  renderer->getNaturalSize(&size, 0);
  renderer->setViewport(size.x1 - size.x0, size.y1 - size.y0, 0);
  renderer->setNavigationMatrix(dpdoc::Matrix());
  renderer->setViewMatrix(dpdoc::Matrix());
  return PageView{renderer, page};
}

// The annotation an Annot stands for: an address this document handed to
// Java that is still among the annotations of its page. Null for a null
// object and for any other address (zero, junk, a deleted annotation's or
// another document's), which is never followed.
PDFAnnot* annotOf(JNIEnv* env, empdf::PDFDocument& document, jobject annot) {
  if (annot == nullptr) return nullptr;
  const auto address = static_cast<uintptr_t>(env->GetLongField(annot, tarn::javaMemberIds().annotPtr));
  tarn::DocumentHost* host = tarn::lookupDocumentHost(env);
  const std::optional<int32_t> page = host != nullptr ? host->annotationPage(address) : std::nullopt;
  if (!page) return nullptr;
  for (PDFAnnot* live : empdf::annotationManager(document).annotationsOfPage(*page)) {
    if (reinterpret_cast<uintptr_t>(live) == address) return live;
  }
  return nullptr;
}

// A new Annot for an annotation of `page`, whose address the host then
// accepts back.
jobject handOut(JNIEnv* env, PDFAnnot* annotation, int32_t page) {
  jobject annot = tarn::newJavaAnnot(env, annotation);
  tarn::DocumentHost* host = annot != nullptr ? tarn::lookupDocumentHost(env) : nullptr;
  if (host != nullptr) host->adoptAnnotation(reinterpret_cast<uintptr_t>(annotation), page);
  return annot;
}

// The open PDF document (null for another kind; the lookup raises without
// one).
empdf::PDFDocument* pdfDocument(JNIEnv* env) { return dynamic_cast<empdf::PDFDocument*>(tarn::lookupDocument(env)); }

void dropLocal(JNIEnv* env, jobject object) {
  if (object != nullptr) env->DeleteLocalRef(object);
}

bool isInstance(JNIEnv* env, jobject value, tarn::JavaClass which) {
  jclass cls = tarn::javaClass(which);
  return cls != nullptr && env->IsInstanceOf(value, cls);
}

// The numbers of a float[] (empty for anything else).
std::vector<float> floatsOf(JNIEnv* env, jobject value) {
  std::vector<float> out;
  jclass floatArray = env->FindClass("[F");
  const bool isArray = floatArray != nullptr && env->IsInstanceOf(value, floatArray);
  dropLocal(env, floatArray);
  if (!isArray) return out;
  auto array = static_cast<jfloatArray>(value);
  out.resize(static_cast<size_t>(env->GetArrayLength(array)));
  if (!out.empty()) env->GetFloatArrayRegion(array, 0, static_cast<jsize>(out.size()), out.data());
  return out;
}

jfloatArray newFloatArray(JNIEnv* env, const std::vector<float>& values) {
  jfloatArray array = env->NewFloatArray(static_cast<jsize>(values.size()));
  if (array != nullptr && !values.empty()) {
    env->SetFloatArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
  }
  return array;
}

uft::Value floatVector(const std::vector<float>& values) {
  uft::Value vector = uft::Vector::create(0, static_cast<uint32_t>(values.size()));
  for (float v : values) uft::Vector::append(vector, uft::Value::fromFloat(v));
  return vector;
}

std::vector<float> floatsOfVector(const uft::Value& vector) {
  std::vector<float> out;
  if (!uft::Vector::isVector(vector)) return out;
  for (uint32_t i = 0; i < uft::Vector::length(vector); ++i) {
    const uft::Value& v = *uft::Vector::at(vector, i);
    out.push_back(v.isFloat() ? v.asFloat() : static_cast<float>(v.toDouble()));
  }
  return out;
}

// x, y pairs between the two spaces.
std::vector<float> pairsToPage(const PageView& view, std::vector<float> values) {
  for (size_t i = 0; i + 1 < values.size(); i += 2) view.toPage(values[i], values[i + 1], values[i], values[i + 1]);
  return values;
}
std::vector<float> pairsToView(const PageView& view, std::vector<float> values) {
  for (size_t i = 0; i + 1 < values.size(); i += 2) view.toView(values[i], values[i + 1], values[i], values[i + 1]);
  return values;
}

// Java value to engine value under `id` of `properties`.
void putJavaValue(JNIEnv* env, const PageView& view, int32_t id, jobject value, uft::Value& properties) {
  using tarn::JavaClass;
  if (value == nullptr) return;
  if (isInstance(env, value, JavaClass::kInteger)) {
    empdf::putProperty(properties, id, uft::Value::fromInt(tarn::integerValue(env, value)));
  } else if (isInstance(env, value, JavaClass::kFloat)) {
    empdf::putProperty(properties, id, uft::Value::fromFloat(tarn::floatValue(env, value)));
  } else if (isInstance(env, value, JavaClass::kDouble)) {
    empdf::putProperty(properties, id, uft::Value::boxDouble(tarn::doubleValue(env, value)));
  } else if (isInstance(env, value, JavaClass::kString)) {
    const char* text = env->GetStringUTFChars(static_cast<jstring>(value), nullptr);
    if (text == nullptr) return;
    empdf::putProperty(properties, id, uft::String::fromCString(text));
    env->ReleaseStringUTFChars(static_cast<jstring>(value), text);
  } else if (id == empdf::kPropRect && isInstance(env, value, JavaClass::kSparseArray)) {
    float corner[4] = {0, 0, 0, 0};
    for (int key = empdf::kPropRectX0; key <= empdf::kPropRectY1; ++key) {
      jobject number = tarn::sparseArrayGet(env, value, key);
      if (number != nullptr) corner[key - empdf::kPropRectX0] = tarn::floatValue(env, number);
      dropLocal(env, number);
    }
    view.toPage(corner[0], corner[1], corner[0], corner[1]);
    view.toPage(corner[2], corner[3], corner[2], corner[3]);
    uft::Value rect = uft::Dict::create(4);
    empdf::putProperty(rect, empdf::kPropRectX0, uft::Value::fromFloat(std::min(corner[0], corner[2])));
    empdf::putProperty(rect, empdf::kPropRectY0, uft::Value::fromFloat(std::min(corner[1], corner[3])));
    empdf::putProperty(rect, empdf::kPropRectX1, uft::Value::fromFloat(std::max(corner[0], corner[2])));
    empdf::putProperty(rect, empdf::kPropRectY1, uft::Value::fromFloat(std::max(corner[1], corner[3])));
    empdf::putProperty(properties, id, rect);
  } else if (id == empdf::kPropInkList && isInstance(env, value, JavaClass::kVector)) {
    uft::Value strokes = uft::Vector::create(0, 1);
    for (jint i = 0, n = tarn::vectorSize(env, value); i < n; ++i) {
      jobject stroke = tarn::vectorElementAt(env, value, i);
      uft::Vector::append(strokes, floatVector(pairsToPage(view, floatsOf(env, stroke))));
      dropLocal(env, stroke);
    }
    empdf::putProperty(properties, id, strokes);
  } else if (id == empdf::kPropColor) {
    const std::vector<float> colour = floatsOf(env, value);
    if (colour.size() == 1) {
      // One gray level: its three equal components.
      empdf::putProperty(properties, id, floatVector({colour[0], colour[0], colour[0]}));
    } else if (colour.size() == 3 || colour.size() == 4) {
      empdf::putProperty(properties, id, floatVector({colour[0], colour[1], colour[2]}));
    } else {
      tarn::logMessage(tarn::kLogError, "color array length <> 1 or 3 or 4");
    }
  } else if (id == empdf::kPropQuadPoints) {
    empdf::putProperty(properties, id, floatVector(pairsToPage(view, floatsOf(env, value))));
  } else {
    tarn::logMessage(tarn::kLogError, "unknown Value type %d", id);
  }
}

// Every entry of `properties` into `out`, shaped by the id asked for.
void putEngineValues(JNIEnv* env, const PageView& view, int32_t asked, const uft::Value& properties, jobject out) {
  const uft::Value* key = nullptr;
  uft::Value* value = nullptr;
  const uft::DictPayload* payload = uft::Dict::payload(properties);
  for (uint32_t at = uft::Dict::next(payload, 0, &key, &value); at != 0;
       at = uft::Dict::next(payload, at, &key, &value)) {
    jobject converted = nullptr;
    if (value->isInt()) {
      converted = tarn::newInteger(env, value->asInt());
    } else if (value->isFloat()) {
      converted = tarn::newFloat(env, value->asFloat());
    } else if (value->isString()) {
      converted = tarn::newJavaString(env, uft::String::data(*value), uft::String::length(*value));
    } else if (value->isNumber()) {
      converted = tarn::newDouble(env, value->toDouble());
    } else if (asked == empdf::kPropRect && uft::Dict::isDict(*value)) {
      float c[4];
      for (int k = 0; k < 4; ++k) {
        const uft::Value* corner = empdf::findProperty(*value, empdf::kPropRectX0 + k);
        c[k] = corner != nullptr ? corner->asFloat() : 0;
      }
      view.toView(c[0], c[1], c[0], c[1]);
      view.toView(c[2], c[3], c[2], c[3]);
      converted = tarn::newSparseArray(env);
      const float sorted[4] = {std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]), std::max(c[1], c[3])};
      for (int k = 0; k < 4 && converted != nullptr; ++k) {
        jobject number = tarn::newFloat(env, sorted[k]);
        tarn::sparseArrayPut(env, converted, empdf::kPropRectX0 + k, number);
        dropLocal(env, number);
      }
    } else if (asked == empdf::kPropInkList && uft::Vector::isVector(*value)) {
      converted = tarn::newVector(env);
      for (uint32_t i = 0; i < uft::Vector::length(*value) && converted != nullptr; ++i) {
        jfloatArray stroke = newFloatArray(env, pairsToView(view, floatsOfVector(*uft::Vector::at(*value, i))));
        tarn::vectorAdd(env, converted, stroke);
        dropLocal(env, stroke);
      }
    } else if (asked == empdf::kPropColor && uft::Vector::isVector(*value)) {
      std::vector<float> colour = floatsOfVector(*value);
      colour.resize(3, 0.0f);
      converted = newFloatArray(env, colour);
    } else if (asked == empdf::kPropQuadPoints && uft::Vector::isVector(*value)) {
      converted = newFloatArray(env, pairsToView(view, floatsOfVector(*value)));
    } else {
      tarn::logMessage(tarn::kLogError, "unknown Value type %d", asked);
      continue;
    }
    if (converted == nullptr) continue;
    tarn::sparseArrayPut(env, out, key->asInt(), converted);
    dropLocal(env, converted);
  }
}

// The page of an annotation (its property 16).
int32_t pageOf(PDFAnnot* annot) {
  uft::Value page = uft::Dict::create(1);
  annot->getProperty(page, empdf::kPropPage);
  const uft::Value* index = empdf::findProperty(page, empdf::kPropPage);
  return index != nullptr && index->isInt() ? index->asInt() : 0;
}

void throwNullPointer(JNIEnv* env) {
  jclass cls = env->FindClass("java/lang/NullPointerException");
  if (cls != nullptr) env->ThrowNew(cls, "annotation");
  dropLocal(env, cls);
}

// A new SparseArray of the annotation's properties `first` to `last`, each
// shaped by its id; NullPointerException for a null or unbound object.
jobject readProperties(JNIEnv* env, jobject annot, int32_t first, int32_t last) {
  return tarn::guardNative(env, static_cast<jobject>(nullptr), [&]() -> jobject {
    empdf::PDFDocument* document = pdfDocument(env);
    if (document == nullptr) return nullptr;
    PDFAnnot* target = annotOf(env, *document, annot);
    if (target == nullptr) {
      throwNullPointer(env);
      return nullptr;
    }
    const std::optional<PageView> view = resetForPage(env, pageOf(target));
    jobject out = tarn::newSparseArray(env);
    if (!view || out == nullptr) return out;
    for (int32_t id = first; id <= last; ++id) {
      uft::Value properties = uft::Dict::create(2);
      target->getProperty(properties, id);
      putEngineValues(env, *view, id, properties, out);
    }
    return out;
  });
}

}  // namespace

jobject hitTestForAnnotation(JNIEnv* env, jobject, jdouble x, jdouble y, jint page) {
  tarn::traceNative("hitTestForAnnotation\n");
  return tarn::guardNative(env, static_cast<jobject>(nullptr), [&]() -> jobject {
    const std::optional<PageView> view = resetForPage(env, page);
    empdf::PDFDocument* document = view ? pdfDocument(env) : nullptr;
    if (document == nullptr) return nullptr;
    float px = 0, py = 0;
    view->toPage(static_cast<float>(x), static_cast<float>(y), px, py);
    uft::Value properties = uft::Dict::create(4);
    PDFAnnot* hit = empdf::annotationManager(*document).hitTestPDFAnnots(px, py, 1.0, page, properties);
    return handOut(env, hit, page);
  });
}

jobject createAnnot(JNIEnv* env, jobject, jint page, jobject params) {
  tarn::traceNative("createAnnot\n");
  return tarn::guardNative(env, static_cast<jobject>(nullptr), [&]() -> jobject {
    empdf::PDFDocument* document = pdfDocument(env);
    if (document == nullptr) return nullptr;
    if (params == nullptr) {
      throwNullPointer(env);
      return nullptr;
    }
    const std::optional<PageView> view = resetForPage(env, page);
    if (!view) return nullptr;
    uft::Value properties = uft::Dict::create(8);
    for (jint i = 0, n = tarn::sparseArraySize(env, params); i < n; ++i) {
      jobject value = tarn::sparseArrayValueAt(env, params, i);
      putJavaValue(env, *view, tarn::sparseArrayKeyAt(env, params, i), value, properties);
      dropLocal(env, value);
    }
    empdf::putProperty(properties, empdf::kPropPage, uft::Value::fromInt(page));
    (void)empdf::annotationManager(*document);
    return handOut(env, static_cast<PDFAnnot*>(document->createAnnotation(properties)), page);
  });
}

jobject getAnnotParam(JNIEnv* env, jobject, jobject annot, jint id) {
  tarn::traceNative("getAnnotParam\n");
  return readProperties(env, annot, id, id);
}

jobject getAnnotParams(JNIEnv* env, jobject, jobject annot) {
  tarn::traceNative("getAnnotParams\n");
  return readProperties(env, annot, 0, empdf::kPropQuadPoints);
}

void setAnnotParam(JNIEnv* env, jobject, jobject annot, jint id, jobject value) {
  tarn::traceNative("setAnnotParam\n");
  tarn::guardNative(env, [&] {
    empdf::PDFDocument* document = pdfDocument(env);
    PDFAnnot* target = document != nullptr ? annotOf(env, *document, annot) : nullptr;
    if (target == nullptr) return;
    const std::optional<PageView> view = resetForPage(env, pageOf(target));
    if (!view) return;
    uft::Value properties = uft::Dict::create(2);
    putJavaValue(env, *view, id, value, properties);
    target->setProperty(properties, id);
  });
}

void deleteAnnot(JNIEnv* env, jobject, jobject annot) {
  tarn::traceNative("deleteAnnot\n");
  tarn::guardNative(env, [&] {
    empdf::PDFDocument* document = pdfDocument(env);
    PDFAnnot* target = document != nullptr ? annotOf(env, *document, annot) : nullptr;
    if (target == nullptr) return;
    document->deleteAnnotation(target);
    tarn::lookupDocumentHost(env)->forgetAnnotation(reinterpret_cast<uintptr_t>(target));
  });
}
