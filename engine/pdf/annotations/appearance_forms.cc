/*
 * Turns what a CLayout has collected into objects of the document store. makeFormXObject creates
 * the stream, derives "BBox" and "Matrix" from the tracked box and has writeResources fill
 * "Resources", which in turn creates one ExtGState per opacity record. drawXObject reads the
 * stored form back to grow the box, so an XObject has to be listed with addXObject before it is
 * drawn. wrapFormWithOpacity nests two temporary layouts around an existing form by the same
 * route.
 */
#include <algorithm>
#include <string>

#include "pdf/annotations/content_writer.h"
#include "pdf/annotations/pdf_date.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace empdf {

using quorrin::pdf::store::Array;
using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::ObjectType;
using quorrin::pdf::store::Reference;
using quorrin::pdf::store::Store;

namespace {

// Content of at most this many bytes is saved without a filter.
constexpr size_t kUnfilteredContent = 256;

// Sets `key` of `dictionary` to `reference`; a present value must be a
// reference.
void setReferenceEntry(Dictionary& dictionary, std::string_view key, Reference reference) {
  Object present(dictionary.findSlot(key), dictionary.heap(), dictionary.store());
  if (!present.isNull() && !present.is(ObjectType::kReference)) quorrin::raiseMalformedData();
  dictionary.setReference(key, reference);
}

void fillReals(Array array, std::initializer_list<float> values) {
  uint32_t i = 0;
  for (float value : values) array.setReal(i++, value);
}

}  // namespace

void CLayout::drawXObject(Store& store, std::string_view xobject, bool grow) {
  name(xobject);
  op("Do");
  if (grow) extendBBoxByXObject(store, xobject);
}

// The name is matched against the listed name, not an alias, and the latest match is used. An
// unlisted name leaves the box as it is.
void CLayout::extendBBoxByXObject(Store& store, std::string_view xobject) {
  auto entry = std::find_if(m_resources.rbegin(), m_resources.rend(), [&](const ResourceRec& r) {
    return r.category == "XObject" && r.name == xobject;
  });
  if (entry == m_resources.rend()) return;
  // These defaults stand for a missing "BBox" (a single point) and a missing "Matrix" (the
  // identity).
  float box[4] = {0, 0, 0, 0};
  float m[6] = {1, 0, 0, 1, 0, 0};
  Object object = store.resolveReference(entry->reference);
  if (object.is(ObjectType::kDictionary)) {
    Dictionary form(object);
    if (Object bbox = form.get("BBox"); !bbox.isNull()) {
      Array array(bbox);
      for (uint32_t i = 0; i < 4; ++i) box[i] = array.getNumber(i);
    }
    if (Object matrix = form.get("Matrix"); !matrix.isNull()) {
      Array array(matrix);
      for (uint32_t i = 0; i < 6; ++i) m[i] = array.getNumber(i);
    }
  }
  // All four corners are mapped because under a turning matrix any of them can be the extreme one:
  // box [0 0 10 20] with matrix [0 1 -1 0 0 0] covers x from -20 to 0 and y from 0 to 10.
  const float corners[4][2] = {{box[0], box[3]}, {box[2], box[3]}, {box[2], box[1]}, {box[0], box[1]}};
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const float x = m[0] * corners[i][0] + m[2] * corners[i][1] + m[4];
    const float y = m[1] * corners[i][0] + m[3] * corners[i][1] + m[5];
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || y > maxY) maxY = y;
  }
  extendBBox(minX, maxY, false);
  extendBBox(maxX, minY, false);
}

// A negative alpha is left out of the dictionary, so applying the state keeps the alpha already in
// force.
Reference CLayout::createExtGState(Store& store, const OpacityInfoRec& record) {
  Dictionary state(store.createObject(ObjectType::kDictionary));
  state.setName("Type", "ExtGState");
  state.setBoolean("AIS", false);
  state.setName("BM", blendModeName(record.blendMode));
  if (record.fillAlpha >= 0) state.setReal("ca", record.fillAlpha);
  if (record.strokeAlpha >= 0) state.setReal("CA", record.strokeAlpha);
  return Reference{state.heap()->number, state.heap()->generation};
}

void CLayout::writeResources(Store& store, Dictionary& resources) const {
  Array procSet = resources.getOrCreateArray("ProcSet");
  procSet.setName(0, "PDF");
  for (auto entry = m_resources.rbegin(); entry != m_resources.rend(); ++entry) {
    Dictionary category = resources.getOrCreateDictionary(entry->category);
    setReferenceEntry(category, entry->hasAlias ? entry->alias : entry->name, entry->reference);
  }
  if (m_opacities.empty()) return;
  Dictionary states = resources.getOrCreateDictionary("ExtGState");
  // The index has to match the number setExtGState wrote into the content: "/R0 gs" refers to
  // m_opacities[0].
  for (size_t i = 0; i < m_opacities.size(); ++i) {
    setReferenceEntry(states, "R" + std::to_string(i), createExtGState(store, m_opacities[i]));
  }
}

// Each call makes a new stream and new ExtGState objects, while listed XObjects are shared by
// reference.
Reference CLayout::makeFormXObject(Store& store) const {
  const Reference reference = store.createStreamObject();
  Dictionary form(store.resolveReference(reference));
  form.setStreamData(m_content.data(), m_content.size());
  if (m_content.size() > kUnfilteredContent) form.setName("Filter", "FlateDecode");
  form.setName("Type", "XObject");
  form.setName("Subtype", "Form");
  form.setInteger("FormType", 1);
  LayoutRect box = getBBox();
  // Nothing drawn leaves the box inverted; such a form gets a unit box at
  // the origin instead (readers map a form's box onto the annotation's
  // rectangle and refuse one without area).
  if (box.left > box.right || box.bottom > box.top) box = LayoutRect{0, 1, 1, 0};
  // "BBox" goes left, bottom, right, top, unlike the member order of LayoutRect.
  fillReals(form.getOrCreateArray("BBox"), {box.left, box.bottom, box.right, box.top});
  // A box with its lower left corner at (100, 200) gets [1 0 0 1 -100 -200]. Subtracting from 0.0f
  // gives plain 0 for a zero edge, where negation would give -0.
  fillReals(form.getOrCreateArray("Matrix"), {1, 0, 0, 1, 0.0f - box.left, 0.0f - box.bottom});
  Dictionary resources = form.getOrCreateDictionary("Resources");
  writeResources(store, resources);
  if (m_group) {
    Dictionary group = form.getOrCreateDictionary("Group");
    group.setName("S", "Transparency");
    if (m_isolated) group.setBoolean("I", true);
    if (m_knockout) group.setBoolean("K", true);
  }
  return reference;
}

Reference CLayout::wrapFormWithOpacity(Store& store, Reference form, float opacity, int32_t blend) {
  // Blend mode 0 with opacity 1 or a negative opacity (not given) needs no wrapping; any other
  // blend mode wraps even at full opacity.
  if (blend == 0 && (opacity < 0 || opacity >= 1)) return form;
  CLayout inner;
  Dictionary drawn(store.resolveReference(form));
  // The group makes opacity apply to the finished drawing rather than to each overlapping shape. A
  // form that already has a "Group" serves as that group itself.
  if (drawn.get("Group").isNull()) {
    inner.setGroup(false, false);
  } else {
    (void)Dictionary(drawn.get("Group"));
  }
  inner.addXObject("Form", form);
  inner.drawXObject(store, "Form", true);

  CLayout outer;
  if (opacity >= 0 && (opacity != outer.fillOpacity() || opacity != outer.strokeOpacity())) {
    outer.setExtGState(opacity, opacity, 0, true);
  }
  // Negative alphas keep this second state from undoing the first: opacity 0.5 with blend mode 3
  // writes "/R0 gs" for the alpha, then "/R1 gs" for the blend mode. Both must precede the "Do"
  // they affect.
  if (blend != outer.blendMode()) outer.setExtGState(-1, -1, blend, false);
  const Reference middle = inner.makeFormXObject(store);
  outer.addXObject("MWFOForm", middle);
  outer.drawXObject(store, "MWFOForm", true);
  return outer.makeFormXObject(store);
}

}  // namespace empdf
