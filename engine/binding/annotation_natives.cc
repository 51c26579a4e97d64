// The annotation natives: Java finds, creates, reads, changes and deletes the
// annotations of the open PDF document. An annotation reaches Java as an
// Annot whose _ptr holds the engine's annotation object; properties travel
// as a SparseArray keyed by property id, geometry in the view of the page at
// its natural size under identity matrices (the page reset below). The
// engine, document and layout lookups come first, so that a native called
// too early raises what every native raises then; argument checks follow.
// Every refusal raises POMAXEException 21 with a message naming the native
// and the argument, before anything (the layout's page included) changes.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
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
using tarn::JavaClass;

// A refused call: the message after "<native>: ".
using Refusal = std::optional<std::string>;

// Leaves a Java exception pending; the callers return straight after it without touching the
// engine again.
void raiseRefusal(JNIEnv* env, const char* native, const std::string& why) {
  tarn::raiseException(env, tarn::kErrorAnnotation, (std::string(native) + ": " + why).c_str());
}

// Page space and view space of one page after the reset.
struct PageView {
  // The two matrices undo each other, so a point read from an annotation and written back
  // unchanged returns to its place up to rounding; when the first has no inverse, the second is
  // the identity.
  dpdoc::Matrix toViewMatrix;
  dpdoc::Matrix toPageMatrix;

  void toView(float x, float y, float& vx, float& vy) const { apply(toViewMatrix, x, y, vx, vy); }
  void toPage(float x, float y, float& px, float& py) const { apply(toPageMatrix, x, y, px, py); }

 private:
  static void apply(const dpdoc::Matrix& m, float x, float y, float& outX, float& outY) {
    // The coordinates come in by value and the sums are made in double, so a caller may pass the
    // same variables as input and output, and rounding to float happens once per result.
    const double inX = x, inY = y;
    outX = static_cast<float>(m.a * inX + m.c * inY + m.e);
    outY = static_cast<float>(m.b * inX + m.d * inY + m.f);
  }
};

// Moves the layout to `page` and shows the page at its natural size under
// identity matrices. The view is that of a PDF renderer; otherwise none.
std::optional<PageView> resetForPage(JNIEnv* env, int32_t page) {
  // Callers finish their argument checks before coming here, since the layout changes page on the
  // way and is not moved back.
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
  PageView view;
  // Read after the viewport and both matrices are set, so that the matrix belongs to the reset
  // view and not to the zoom or scroll shown before.
  view.toViewMatrix = renderer->view().pageToViewMatrix(page);
  if (!dpdoc::invertMatrix(view.toViewMatrix, &view.toPageMatrix)) view.toPageMatrix = dpdoc::Matrix();
  return view;
}

// An annotation this document handed to Java, with the page it was listed
// on.
struct BoundAnnot {
  // Taken from the manager's list, not made from the number Java sent.
  PDFAnnot* annot;
  int32_t page;
};

// The annotation an Annot stands for: an address this document handed to
// Java that is still among the annotations of its page. Any other address
// (zero, junk, a deleted annotation's or another document's) is never
// followed: the refusal says so.
std::optional<BoundAnnot> boundAnnot(JNIEnv* env, empdf::PDFDocument& document, jobject annot, const char* native) {
  // GetLongField needs an object, so null is refused before the field is read.
  if (annot == nullptr) {
    raiseRefusal(env, native, "the annotation is null");
    return std::nullopt;
  }
  // Java's long is kept as a plain number and only compared. The host's record tells which page to
  // search, and the page's current list then confirms that the annotation still exists, since a
  // record alone could outlive it.
  const auto address = static_cast<uintptr_t>(env->GetLongField(annot, tarn::javaMemberIds().annotPtr));
  tarn::DocumentHost* host = tarn::lookupDocumentHost(env);
  const std::optional<int32_t> page = host != nullptr ? host->annotationPage(address) : std::nullopt;
  if (page) {
    for (PDFAnnot* live : empdf::annotationManager(document).annotationsOfPage(*page)) {
      if (reinterpret_cast<uintptr_t>(live) == address) return BoundAnnot{live, *page};
    }
  }
  raiseRefusal(env, native,
               "the annotation is not one of the open document's (deleted, never handed out, or of a document "
               "since closed)");
  return std::nullopt;
}

// A new Annot for an annotation of `page`, whose address the host then
// accepts back.
jobject handOut(JNIEnv* env, PDFAnnot* annotation, int32_t page) {
  jobject annot = tarn::newJavaAnnot(env, annotation);
  // The host records the address only when Java received an object for it; without the record
  // boundAnnot would refuse the Annot on its way back.
  tarn::DocumentHost* host = annot != nullptr ? tarn::lookupDocumentHost(env) : nullptr;
  if (host != nullptr) host->adoptAnnotation(reinterpret_cast<uintptr_t>(annotation), page);
  return annot;
}

// The open PDF document; for another kind the refusal says so (the lookup
// raises without a document).
empdf::PDFDocument* pdfDocument(JNIEnv* env, const char* native) {
  // A null answer means that an exception is already raised, by the lookup or here, so callers
  // return without adding one.
  dpdoc::Document* document = tarn::lookupDocument(env);
  if (document == nullptr) return nullptr;
  auto* pdf = dynamic_cast<empdf::PDFDocument*>(document);
  if (pdf == nullptr) raiseRefusal(env, native, "the open document is no PDF document and has no annotations");
  return pdf;
}

// A page index of the document, or the refusal naming it.
Refusal checkPage(empdf::PDFDocument& document, jint page) {
  const int32_t count = document.getIntPageCount();
  if (page >= 0 && page < count) return std::nullopt;
  return "page " + std::to_string(page) + " is outside the document's pages 0 to " + std::to_string(count - 1);
}

// Local references otherwise last until the native returns, and the loops over strokes and
// properties would pile them up in a table of limited size.
void dropLocal(JNIEnv* env, jobject object) {
  if (object != nullptr) env->DeleteLocalRef(object);
}

// JNI's IsInstanceOf answers true for a null object, so null has to be ruled out before the call;
// checkValue and the loops over container elements do that.
bool isInstance(JNIEnv* env, jobject value, JavaClass which) {
  jclass cls = tarn::javaClass(which);
  return cls != nullptr && env->IsInstanceOf(value, cls);
}

bool isFloatArray(JNIEnv* env, jobject value) {
  jclass floatArray = env->FindClass("[F");
  const bool is = floatArray != nullptr && env->IsInstanceOf(value, floatArray);
  dropLocal(env, floatArray);
  return is;
}

// The numbers of a float[] (empty for anything else).
std::vector<float> floatsOf(JNIEnv* env, jobject value) {
  std::vector<float> out;
  if (value == nullptr || !isFloatArray(env, value)) return out;
  auto array = static_cast<jfloatArray>(value);
  out.resize(static_cast<size_t>(env->GetArrayLength(array)));
  // Copies the numbers out, so no array elements stay pinned and the caller may drop its reference
  // right away.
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

// True for an empty list, which is why a stroke without points passes checkInkList.
bool allFinite(const std::vector<float>& values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// x, y pairs between the two spaces.
std::vector<float> pairsToPage(const PageView& view, std::vector<float> values) {
  // Rewrites the copy it was given. A number left over at the end stays unmapped, so 5 numbers are
  // two mapped pairs and an untouched fifth; pairsToView does the same for the engine's lists,
  // whose length nothing here has checked.
  for (size_t i = 0; i + 1 < values.size(); i += 2) view.toPage(values[i], values[i + 1], values[i], values[i + 1]);
  return values;
}
std::vector<float> pairsToView(const PageView& view, std::vector<float> values) {
  for (size_t i = 0; i + 1 < values.size(); i += 2) view.toView(values[i], values[i + 1], values[i], values[i + 1]);
  return values;
}

// How each property travels from Java, and whether setAnnotParam may change
// it (the page and the kind are given to createAnnot only).
enum class Form { kText, kInteger, kRect, kColour, kInkList, kQuads };
struct PropertyForm {
  int32_t id;
  const char* name;
  Form form;
  bool settable;
};
// checkValue and putJavaValue both go by this table, so a new property needs a row here, and a new
// form a case in each of their switches. The names appear only in refusals.
constexpr std::array<PropertyForm, 11> kPropertyForms = {{
    {empdf::kPropContents, "Contents", Form::kText, true},
    {empdf::kPropRect, "Rect", Form::kRect, true},
    {empdf::kPropFlags, "flags", Form::kInteger, true},
    {empdf::kPropTitle, "author", Form::kText, true},
    {empdf::kPropColor, "colour", Form::kColour, true},
    {empdf::kPropModDate, "modification date", Form::kText, true},
    {empdf::kPropCreationDate, "creation date", Form::kText, true},
    {empdf::kPropPage, "page", Form::kInteger, false},
    {empdf::kPropInkList, "ink list", Form::kInkList, true},
    {empdf::kPropSubtype, "kind", Form::kInteger, false},
    {empdf::kPropQuadPoints, "quad points", Form::kQuads, true},
}};

// Null for an id without a row. putJavaValue follows the answer untested, so checkValue has to
// accept the id first.
const PropertyForm* formOf(int32_t id) {
  for (const PropertyForm& form : kPropertyForms) {
    if (form.id == id) return &form;
  }
  return nullptr;
}

Refusal checkRect(JNIEnv* env, jobject value) {
  if (!isInstance(env, value, JavaClass::kSparseArray)) return std::string("must be a SparseArray of four Floats");
  // Relies on the four corner ids being consecutive, here and wherever a rectangle is converted.
  // The order of the corners is not checked, because putJavaValue sorts them.
  for (int key = empdf::kPropRectX0; key <= empdf::kPropRectY1; ++key) {
    jobject number = tarn::sparseArrayGet(env, value, key);
    const bool isFloat = number != nullptr && isInstance(env, number, JavaClass::kFloat);
    // floatValue runs only on a proven Float, and the reference is dropped before either refusal
    // returns.
    const bool finite = isFloat && std::isfinite(tarn::floatValue(env, number));
    dropLocal(env, number);
    if (!isFloat) return "needs a Float under key " + std::to_string(key);
    if (!finite) return "holds a number under key " + std::to_string(key) + " that is not finite";
  }
  return std::nullopt;
}

Refusal checkColour(JNIEnv* env, jobject value) {
  if (!isFloatArray(env, value)) return std::string("must be a float[] of 1, 3 or 4 components");
  const std::vector<float> colour = floatsOf(env, value);
  if (colour.size() != 1 && colour.size() != 3 && colour.size() != 4) {
    return "has " + std::to_string(colour.size()) + " components: it takes 1, 3 or 4";
  }
  // Has to precede the range test: NaN is neither below 0 nor above 1 and would slip through it.
  if (!allFinite(colour)) return std::string("holds a component that is not finite");
  if (std::any_of(colour.begin(), colour.end(), [](float c) { return c < 0 || c > 1; })) {
    return std::string("holds a component outside 0 to 1");
  }
  return std::nullopt;
}

Refusal checkInkList(JNIEnv* env, jobject value) {
  if (!isInstance(env, value, JavaClass::kVector)) return std::string("must be a Vector of float[] strokes");
  // Returns at the first bad stroke, with its index in the message; a Vector of no strokes passes.
  for (jint i = 0, n = tarn::vectorSize(env, value); i < n; ++i) {
    jobject stroke = tarn::vectorElementAt(env, value, i);
    const bool isArray = stroke != nullptr && isFloatArray(env, stroke);
    const std::vector<float> points = floatsOf(env, stroke);
    dropLocal(env, stroke);
    const std::string which = "stroke " + std::to_string(i);
    if (!isArray) return which + " is no float[]";
    if (points.size() % 2 != 0) return which + " holds an odd count of numbers: it takes x, y pairs";
    if (!allFinite(points)) return which + " holds a number that is not finite";
  }
  return std::nullopt;
}

Refusal checkQuads(JNIEnv* env, jobject value) {
  if (!isFloatArray(env, value)) return std::string("must be a float[] of quadrilaterals (8 numbers each)");
  // Count and limit are settled before the numbers are copied, so an oversized array is refused
  // without copying it. 12 numbers leave a remainder of 4 and are refused; 16 make two
  // quadrilaterals.
  const auto count = static_cast<uint32_t>(env->GetArrayLength(static_cast<jfloatArray>(value)));
  if (count == 0 || count % 8 != 0) {
    return "holds " + std::to_string(count) + " numbers: it takes one or more quadrilaterals of 8";
  }
  if (count > empdf::kMaxQuadPointNumbers) {
    return "holds " + std::to_string(count / 8) + " quadrilaterals: at most " +
           std::to_string(empdf::kMaxQuadPointNumbers / 8) + " are taken";
  }
  if (!allFinite(floatsOf(env, value))) return std::string("holds a number that is not finite");
  return std::nullopt;
}

// Whether `value` may stand under property `id`; the refusal names both.
Refusal checkValue(JNIEnv* env, int32_t id, jobject value) {
  const PropertyForm* form = formOf(id);
  if (form == nullptr) return "property " + std::to_string(id) + " is no annotation property";
  const std::string name = "property " + std::to_string(id) + " (" + form->name + ") ";
  // Must come before the switch, whose instance tests would accept null.
  if (value == nullptr) return name + "has no value";
  Refusal why;
  switch (form->form) {
    case Form::kText:
      if (!isInstance(env, value, JavaClass::kString)) why = "must be a String";
      break;
    case Form::kInteger:
      if (!isInstance(env, value, JavaClass::kInteger)) why = "must be an Integer";
      break;
    case Form::kRect: why = checkRect(env, value); break;
    case Form::kColour: why = checkColour(env, value); break;
    case Form::kInkList: why = checkInkList(env, value); break;
    case Form::kQuads: why = checkQuads(env, value); break;
  }
  // The helpers answer only the end of the sentence; the joined text reads, for instance,
  // "property 1 (Rect) must be a SparseArray of four Floats".
  return why ? Refusal(name + *why) : std::nullopt;
}

// Whether an annotation of `kind` takes property `id`: ink strokes belong to
// Ink, quad points to Highlight.
Refusal checkKindTakes(int32_t kind, int32_t id) {
  // Any other id gets the annotation's own kind as owner and so passes. The ink list on a
  // Highlight gets Ink, which differs, and is refused.
  const int32_t owner = id == empdf::kPropInkList      ? empdf::kSubtypeInk
                        : id == empdf::kPropQuadPoints ? empdf::kSubtypeHighlight
                                                       : kind;
  if (owner == kind) return std::nullopt;
  // Just the two owned ids reach this line, and both have rows in the table, so formOf is not
  // null.
  return "property " + std::to_string(id) + " (" + formOf(id)->name + ") is for " +
         (owner == empdf::kSubtypeInk ? "Ink" : "Highlight") + " annotations only";
}

// Java value to engine value under `id` of `properties`; the value passed
// checkValue.
void putJavaValue(JNIEnv* env, const PageView& view, int32_t id, jobject value, uft::Value& properties) {
  switch (formOf(id)->form) {
    case Form::kText: {
      const char* text = env->GetStringUTFChars(static_cast<jstring>(value), nullptr);
      // Out of memory, with the Java exception already pending; the property is left out.
      if (text == nullptr) return;
      empdf::putProperty(properties, id, uft::String::fromCString(text));
      env->ReleaseStringUTFChars(static_cast<jstring>(value), text);
      return;
    }
    case Form::kInteger:
      empdf::putProperty(properties, id, uft::Value::fromInt(tarn::integerValue(env, value)));
      return;
    case Form::kRect: {
      float corner[4];
      for (int key = empdf::kPropRectX0; key <= empdf::kPropRectY1; ++key) {
        jobject number = tarn::sparseArrayGet(env, value, key);
        corner[key - empdf::kPropRectX0] = tarn::floatValue(env, number);
        dropLocal(env, number);
      }
      // Two opposite corners are enough for an upright box, but mapping can exchange their order.
      // With a view matrix that flips y over a height of 800, y = 20 and y = 60 become 780 and
      // 740, so the smaller is stored as Y0.
      view.toPage(corner[0], corner[1], corner[0], corner[1]);
      view.toPage(corner[2], corner[3], corner[2], corner[3]);
      uft::Value rect = uft::Dict::create(4);
      empdf::putProperty(rect, empdf::kPropRectX0, uft::Value::fromFloat(std::min(corner[0], corner[2])));
      empdf::putProperty(rect, empdf::kPropRectY0, uft::Value::fromFloat(std::min(corner[1], corner[3])));
      empdf::putProperty(rect, empdf::kPropRectX1, uft::Value::fromFloat(std::max(corner[0], corner[2])));
      empdf::putProperty(rect, empdf::kPropRectY1, uft::Value::fromFloat(std::max(corner[1], corner[3])));
      empdf::putProperty(properties, id, rect);
      return;
    }
    case Form::kColour: {
      // A single 0.5 gives g = b = 0 and is stored as 0.5, 0.5, 0.5; with three components the
      // indices are 1 and 2.
      const std::vector<float> colour = floatsOf(env, value);
      // One gray level stands for its three equal components.
      const size_t g = colour.size() == 1 ? 0 : 1, b = colour.size() == 1 ? 0 : 2;
      empdf::putProperty(properties, id, floatVector({colour[0], colour[g], colour[b]}));
      return;
    }
    case Form::kInkList: {
      uft::Value strokes = uft::Vector::create(0, 1);
      // Strokes keep their order, and each one's reference goes before the next is fetched, so a
      // long list holds one at a time.
      for (jint i = 0, n = tarn::vectorSize(env, value); i < n; ++i) {
        jobject stroke = tarn::vectorElementAt(env, value, i);
        uft::Vector::append(strokes, floatVector(pairsToPage(view, floatsOf(env, stroke))));
        dropLocal(env, stroke);
      }
      empdf::putProperty(properties, id, strokes);
      return;
    }
    case Form::kQuads:
      empdf::putProperty(properties, id, floatVector(pairsToPage(view, floatsOf(env, value))));
      return;
  }
}

// Every entry of `properties` into `out`, shaped by the id asked for.
void putEngineValues(JNIEnv* env, const PageView& view, int32_t asked, const uft::Value& properties, jobject out) {
  // Scalars are converted by their own type whatever id was asked for; containers only when their
  // shape is the one the asked id calls for, since a plain vector does not tell whether it holds a
  // colour, strokes or points.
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
      // Ints and floats were taken above, so what is left of the numbers goes out as a Double.
      converted = tarn::newDouble(env, value->toDouble());
    } else if (asked == empdf::kPropRect && uft::Dict::isDict(*value)) {
      float c[4];
      for (int k = 0; k < 4; ++k) {
        const uft::Value* corner = empdf::findProperty(*value, empdf::kPropRectX0 + k);
        c[k] = corner != nullptr ? corner->asFloat() : 0;
      }
      // The corners are sorted again after mapping, for the same reason as in putJavaValue; a
      // missing corner counts as 0.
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
      // Neither a scalar nor the asked id's container: the entry is logged and missing from the
      // result, and the others still go through.
      tarn::logMessage(tarn::kLogError, "unknown Value type %d", asked);
      continue;
    }
    if (converted == nullptr) continue;
    // Filed under the entry's own key, not under asked, which only picks the shape.
    tarn::sparseArrayPut(env, out, key->asInt(), converted);
    dropLocal(env, converted);
  }
}

// A new SparseArray of the annotation's properties `first` to `last`, each
// shaped by its id.
jobject readProperties(JNIEnv* env, jobject annot, int32_t first, int32_t last, const char* native) {
  return tarn::guardNative(env, static_cast<jobject>(nullptr), [&]() -> jobject {
    empdf::PDFDocument* document = pdfDocument(env, native);
    const std::optional<BoundAnnot> target = document != nullptr ? boundAnnot(env, *document, annot, native)
                                                                 : std::nullopt;
    if (!target) return nullptr;
    const std::optional<PageView> view = resetForPage(env, target->page);
    jobject out = tarn::newSparseArray(env);
    // Without a view there is nothing to convert the geometry with: the answer is then an empty
    // SparseArray, not null.
    if (!view || out == nullptr) return out;
    for (int32_t id = first; id <= last; ++id) {
      // A fresh dictionary for each id keeps earlier properties out: putEngineValues would
      // otherwise read them under the wrong asked id and skip their containers.
      uft::Value properties = uft::Dict::create(2);
      target->annot->getProperty(properties, id);
      putEngineValues(env, *view, id, properties, out);
    }
    return out;
  });
}

// The refusal of the first entry of a createAnnot property array that may
// not be used; the kind must be one that makes an annotation, and a
// rectangle is needed.
Refusal checkCreation(JNIEnv* env, jobject params) {
  bool hasRect = false;
  std::optional<jint> kind;
  // The kind may follow properties that depend on it, so the ids are kept and matched with it
  // after the loop.
  std::vector<jint> ids;
  for (jint i = 0, n = tarn::sparseArraySize(env, params); i < n; ++i) {
    const jint id = tarn::sparseArrayKeyAt(env, params, i);
    jobject value = tarn::sparseArrayValueAt(env, params, i);
    // The table would accept the page as an Integer, so it is turned away before checkValue sees
    // it.
    Refusal why = id == empdf::kPropPage ? Refusal("property 16 (page) is given as the first argument")
                                         : checkValue(env, id, value);
    if (!why && id == empdf::kPropSubtype) {
      kind = tarn::integerValue(env, value);
      if (kind != empdf::kSubtypeText && kind != empdf::kSubtypeHighlight && kind != empdf::kSubtypeFreeText &&
          kind != empdf::kSubtypeInk) {
        why = "property 31 (kind) " + std::to_string(*kind) +
              " makes no annotation: the kinds are 0 Text, 2 Highlight, 3 FreeText and 4 Ink";
      }
    }
    dropLocal(env, value);
    if (why) return why;
    hasRect = hasRect || id == empdf::kPropRect;
    ids.push_back(id);
  }
  if (!kind) return std::string("property 31 (kind) is needed");
  if (!hasRect) return std::string("property 1 (Rect) is needed");
  for (const jint id : ids) {
    if (Refusal why = checkKindTakes(*kind, id)) return why;
  }
  return std::nullopt;
}

}  // namespace

jobject hitTestForAnnotation(JNIEnv* env, jobject, jdouble x, jdouble y, jint page) {
  tarn::traceNative("hitTestForAnnotation\n");
  return tarn::guardNative(env, static_cast<jobject>(nullptr), [&]() -> jobject {
    constexpr const char* kNative = "hitTestForAnnotation";
    // Only tested here, so that a missing layout raises before the document is looked up;
    // resetForPage looks it up again.
    if (tarn::lookupLayout(env) == nullptr) return nullptr;
    empdf::PDFDocument* document = pdfDocument(env, kNative);
    if (document == nullptr) return nullptr;
    Refusal why = checkPage(*document, page);
    // Each check runs only while no reason is found, so the message names the first thing wrong.
    if (!why && !(std::isfinite(x) && std::isfinite(y))) why = "the point (x, y) must be finite";
    if (why) {
      raiseRefusal(env, kNative, *why);
      return nullptr;
    }
    const std::optional<PageView> view = resetForPage(env, page);
    if (!view) return nullptr;
    float px = 0, py = 0;
    view->toPage(static_cast<float>(x), static_cast<float>(y), px, py);
    uft::Value properties = uft::Dict::create(4);
    PDFAnnot* hit = empdf::annotationManager(*document).hitTestPDFAnnots(px, py, 1.0, page, properties);
    return hit != nullptr ? handOut(env, hit, page) : nullptr;
  });
}

jobject createAnnot(JNIEnv* env, jobject, jint page, jobject params) {
  tarn::traceNative("createAnnot\n");
  return tarn::guardNative(env, static_cast<jobject>(nullptr), [&]() -> jobject {
    constexpr const char* kNative = "createAnnot";
    empdf::PDFDocument* document = pdfDocument(env, kNative);
    if (document == nullptr) return nullptr;
    Refusal why = checkPage(*document, page);
    if (!why && params == nullptr) why = "the properties are null";
    // Runs only once params is known not to be null, and goes through the whole array before the
    // view is reset, so a bad last entry leaves page and document as they were.
    if (!why) why = checkCreation(env, params);
    if (why) {
      raiseRefusal(env, kNative, *why);
      return nullptr;
    }
    const std::optional<PageView> view = resetForPage(env, page);
    if (!view) return nullptr;
    uft::Value properties = uft::Dict::create(8);
    // Second walk over the same array, now converting; each id and value was accepted by
    // checkCreation.
    for (jint i = 0, n = tarn::sparseArraySize(env, params); i < n; ++i) {
      jobject value = tarn::sparseArrayValueAt(env, params, i);
      putJavaValue(env, *view, tarn::sparseArrayKeyAt(env, params, i), value, properties);
      dropLocal(env, value);
    }
    // checkCreation refuses a page in the array, so this argument is the page's only source.
    empdf::putProperty(properties, empdf::kPropPage, uft::Value::fromInt(page));
    tarn::DocumentHost* host = tarn::lookupDocumentHost(env);
    // Marks where the engine's error list stands, so that a failure below quotes only messages
    // added by this call.
    const uint32_t errorsBefore = host != nullptr ? host->errorCount() : 0;
    // The document's annotation list is attached on first use.
    (void)empdf::annotationManager(*document);
    auto* made = static_cast<PDFAnnot*>(document->createAnnotation(properties));
    if (made == nullptr) {
      // With no new messages the text ends after "could not be made", without a dangling colon.
      const std::string errors = host != nullptr ? host->errorText(errorsBefore) : std::string();
      raiseRefusal(env, kNative, "the annotation could not be made" + (errors.empty() ? "" : ": " + errors));
      return nullptr;
    }
    return handOut(env, made, page);
  });
}

jobject getAnnotParam(JNIEnv* env, jobject, jobject annot, jint id) {
  tarn::traceNative("getAnnotParam\n");
  // A range of one id: the answer is still a SparseArray keyed by property id, not the bare value.
  return readProperties(env, annot, id, id, "getAnnotParam");
}

jobject getAnnotParams(JNIEnv* env, jobject, jobject annot) {
  tarn::traceNative("getAnnotParams\n");
  // The range ends at the quad points id, so a property with a higher id would be left out.
  return readProperties(env, annot, 0, empdf::kPropQuadPoints, "getAnnotParams");
}

void setAnnotParam(JNIEnv* env, jobject, jobject annot, jint id, jobject value) {
  tarn::traceNative("setAnnotParam\n");
  tarn::guardNative(env, [&] {
    constexpr const char* kNative = "setAnnotParam";
    empdf::PDFDocument* document = pdfDocument(env, kNative);
    const std::optional<BoundAnnot> target = document != nullptr ? boundAnnot(env, *document, annot, kNative)
                                                                 : std::nullopt;
    if (!target) return;
    const PropertyForm* form = formOf(id);
    // checkValue would accept an Integer for the page or the kind, so these are refused first; an
    // unknown id falls through to checkValue, which refuses it.
    Refusal why = form != nullptr && !form->settable
                      ? Refusal("property " + std::to_string(id) + " (" + form->name + ") is given at creation only")
                      : checkValue(env, id, value);
    // The kind comes from the live annotation, as a single change carries none.
    if (!why) why = checkKindTakes(target->annot->getSubtye(), id);
    if (why) {
      raiseRefusal(env, kNative, *why);
      return;
    }
    const std::optional<PageView> view = resetForPage(env, target->page);
    if (!view) return;
    uft::Value properties = uft::Dict::create(2);
    putJavaValue(env, *view, id, value, properties);
    // The dictionary holds this one entry, any geometry already in page space, under the id passed
    // beside it.
    target->annot->setProperty(properties, id);
  });
}

void deleteAnnot(JNIEnv* env, jobject, jobject annot) {
  tarn::traceNative("deleteAnnot\n");
  tarn::guardNative(env, [&] {
    constexpr const char* kNative = "deleteAnnot";
    empdf::PDFDocument* document = pdfDocument(env, kNative);
    const std::optional<BoundAnnot> target = document != nullptr ? boundAnnot(env, *document, annot, kNative)
                                                                 : std::nullopt;
    // No page view is needed, so the layout stays where it is.
    if (!target) return;
    document->deleteAnnotation(target->annot);
    // After the deletion the pointer serves only as a number. The record is forgotten so that a
    // later annotation at the same address is not accepted through the old Annot before being
    // handed out itself. The host is used untested because boundAnnot found the annotation through
    // it.
    tarn::lookupDocumentHost(env)->forgetAnnotation(reinterpret_cast<uintptr_t>(target->annot));
  });
}
