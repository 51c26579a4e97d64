/*
 * Turns a graphics-state parameter dictionary into a flat record that replay hands to a consumer.
 * The constructor does all the reading: a present key fills its field and then raises its flag,
 * with helpers for values that need more than one conversion. A wrong type raises out of the
 * constructor, so no half-read record is replayed.
 */
#include "pdf/content/parsed_ext_gstate.h"

#include "pdf/content/content_consumer.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::content {

using store::ObjectType;

uint8_t renderingIntentByte(std::string_view name) {
  if (name == "AbsoluteColorimetric") return 3;
  if (name == "Saturation") return 2;
  if (name == "Perceptual") return 0;
  return 1;
}

// The index is written on failure too, so a caller that ignores the answer ends up with Normal.
bool blendModeIndex(std::string_view name, int32_t& index) {
  for (size_t i = 0; i < kBlendModes.size(); ++i) {
    if (kBlendModes[i] == name) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  index = 0;
  return false;
}

ParsedExtGState::ParsedExtGState(std::string_view name, const store::Dictionary& dictionary, TransientHeap& heap) {
  // The name is copied so that the record does not depend on the caller's buffer.
  auto* copy = static_cast<char*>(heap.alloc(name.size() + 1));
  name.copy(copy, name.size());
  copy[name.size()] = 0;
  m_name = std::string_view(copy, name.size());
  // Each key in turn; an absent key and an explicit null alike are skipped.
  auto read = [&](std::string_view key, ExtGStateKey flag, auto apply) {
    store::Object value = dictionary.get(key);
    if (value.isNull()) return;
    apply(value);
    set(flag);
  };
  read("LW", ExtGStateKey::kLW, [&](const store::Object& v) { lineWidth = v.numberValue(); });
  read("LC", ExtGStateKey::kLC, [&](const store::Object& v) { lineCap = v.integerValue(); });
  read("LJ", ExtGStateKey::kLJ, [&](const store::Object& v) { lineJoin = v.integerValue(); });
  read("ML", ExtGStateKey::kML, [&](const store::Object& v) { miterLimit = v.numberValue(); });
  read("D", ExtGStateKey::kD, [&](const store::Object& v) { readDash(v, heap); });
  // read() raises the flag after readDash returns, so a rejected dash has to be cleared here, not
  // inside readDash.
  if (dashRejected) m_present[static_cast<size_t>(ExtGStateKey::kD)] = false;
  read("RI", ExtGStateKey::kRI, [&](const store::Object& v) { renderingIntent = renderingIntentByte(v.nameText()); });
  readOverprint(dictionary);
  read("BM", ExtGStateKey::kBM, [&](const store::Object& v) { readBlendMode(v); });
  read("AIS", ExtGStateKey::kAIS, [&](const store::Object& v) { alphaIsShape = v.booleanValue(); });
  read("ca", ExtGStateKey::kca, [&](const store::Object& v) { fillAlpha = v.numberValue(); });
  read("CA", ExtGStateKey::kCA, [&](const store::Object& v) { strokeAlpha = v.numberValue(); });
  read("Font", ExtGStateKey::kFont, [&](const store::Object& v) { readFont(v, dictionary); });
  read("SMask", ExtGStateKey::kSMask, [](const store::Object&) {});
  read("TK", ExtGStateKey::kTK, [&](const store::Object& v) { textKnockout = v.booleanValue(); });
}

void ParsedExtGState::readDash(const store::Object& value, TransientHeap& heap) {
  store::Array pair(value);
  dashPhase = pair.getNumber(1);
  store::Array lengths(pair.get(0));
  dashCount = lengths.count();
  // An empty dash array still gets room for one float, so the heap is not asked for zero bytes.
  auto* array = static_cast<float*>(heap.alloc(sizeof(float) * (dashCount == 0 ? 1 : dashCount)));
  float sum = 0;
  for (uint32_t i = 0; i < dashCount; ++i) {
    array[i] = lengths.getNumber(i);
    dashRejected = dashRejected || array[i] < 0;
    sum += array[i];
  }
  // Lengths [0 0] sum to 0 and are rejected, [3 0] passes, and an empty array passes with
  // dashCount 0.
  dashRejected = dashRejected || (dashCount != 0 && sum == 0);
  dashArray = array;
}

// The pair bypasses read() because the fill depends on both keys. OP true alone makes both true;
// op false with OP true keeps the fill false; op alone leaves OP unflagged.
void ParsedExtGState::readOverprint(const store::Dictionary& dictionary) {
  store::Object fill = dictionary.get("op");
  store::Object stroke = dictionary.get("OP");
  if (!fill.isNull()) {
    fillOverprint = fill.booleanValue();
    set(ExtGStateKey::kop);
  }
  if (!stroke.isNull()) {
    strokeOverprint = stroke.booleanValue();
    set(ExtGStateKey::kOP);
    // Without op, OP sets the fill too.
    if (fill.isNull()) {
      fillOverprint = strokeOverprint;
      set(ExtGStateKey::kop);
    }
  }
}

void ParsedExtGState::readBlendMode(const store::Object& value) {
  if (value.is(ObjectType::kName)) {
    blendModeIndex(value.nameText(), blendMode);
    return;
  }
  // An array names modes in order of preference: the first known one wins.
  store::Array modes(value);
  // When no name is known, blendMode ends at 0 and BM still counts as present, so the record asks
  // for Normal.
  for (uint32_t i = 0; i < modes.count(); ++i) {
    if (blendModeIndex(modes.get(i).nameText(), blendMode)) return;
  }
}

void ParsedExtGState::readFont(const store::Object& value, const store::Dictionary& dictionary) {
  store::Array font(value);
  if (font.count() < 2) raiseMalformedData();
  // The slot itself is wrapped, not fetched with get(), because the record keeps the reference and
  // not the font it points to.
  store::Object reference(font.slotAt(0), font.heap(), font.store());
  if (!reference.is(ObjectType::kReference)) raiseMalformedData();
  fontRef = reference.reference();
  fontScope = dictionary.slot()->value;
  fontSize = font.getNumber(1);
}

bool ParsedExtGState::changesTransparency() const {
  // A value counts only with its flag: a present ca of 0.5 gives true, while ca 1 or BM Normal
  // alone gives false.
  return (has(ExtGStateKey::kBM) && blendMode != 0) || (has(ExtGStateKey::kCA) && strokeAlpha != 1.0f) ||
         (has(ExtGStateKey::kca) && fillAlpha != 1.0f);
}

int ParsedExtGState::replay(ContentConsumer& consumer, RecordingReader&) const {
  return consumer.setExtGState(*this);
}

}  // namespace quorrin::pdf::content
