/*
 * Translates between an annotation's dictionary in the document and a property Dict keyed by
 * integer ids. Loaders copy dictionary entries out into property values, and writers check the
 * property values and store them back as entries. Both work on the shared m_dictionary handle with
 * no cache between, so a read sees the last write. Most access runs through guarded() or framed(),
 * which turn a failure into a logged warning and a default, while the unframed getters and
 * setNormalAppearance let errors reach the caller. An edit enters through setProperty, which picks
 * the writer and then stamps the modification date; a new annotation enters through initNewAnnot
 * or initCommonEntries.
 */
#include "pdf/annotations/pdf_annot.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "foundation/date.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "pdf/annotations/annotation_manager.h"
#include "pdf/annotations/pdf_date.h"
#include "pdf/document/pdf_document.h"
#include "pdf/paint/annotation_painter.h"
#include "pdf/document/text_string.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace empdf {

using quorrin::pdf::store::Array;
using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::ObjectType;
using quorrin::pdf::store::Reference;

// Answers nullptr both for a missing key and for a value that is not a Dict, so writers can treat
// bad input as an absent property.
const uft::Value* findProperty(const uft::Value& properties, int32_t id) {
  if (!uft::Dict::isDict(properties)) return nullptr;
  return uft::Dict::find(properties, uft::Value::fromInt(id));
}

// Replaces the value when the key is already there. Unlike findProperty it does not test for a
// Dict, so callers pass one they have created or been handed as such.
void putProperty(uft::Value& properties, int32_t id, const uft::Value& value) {
  *uft::Dict::lookup(properties, uft::Value::fromInt(id), uft::kLookupFindOrInsert) = value;
}

namespace {

uft::Value stringValue(std::string_view utf8) { return uft::String::fromBytes(utf8.data(), utf8.size()); }

// A float of a property value: floats and integers; runtime code 2 else.
float floatOf(const uft::Value& value) {
  if (value.isFloat()) return value.asFloat();
  if (value.isInt()) return static_cast<float>(value.asInt());
  if (value.isNumber()) return static_cast<float>(value.toDouble());
  quorrin::raiseMalformedData();
}

// A missing coordinate is an error here, not a zero: a rectangle with three of its four keys is
// refused as a whole.
float floatProperty(const uft::Value& dict, int32_t id) {
  const uft::Value* value = findProperty(dict, id);
  if (value == nullptr) quorrin::raiseMalformedData();
  return floatOf(*value);
}

// The floats of a number Vector; runtime code 2 for anything else.
std::vector<float> floatsOf(const uft::Value& vector) {
  // Checked before the length is read, so a string or Dict handed in as a colour, stroke or quad
  // list raises instead of being walked as a Vector.
  if (!uft::Vector::isVector(vector)) quorrin::raiseMalformedData();
  std::vector<float> out;
  for (uint32_t i = 0, n = uft::Vector::length(vector); i < n; ++i) out.push_back(floatOf(*uft::Vector::at(vector, i)));
  return out;
}

uft::Value numberVector(const Array& array) {
  const std::vector<float> numbers = array.numbers();
  uft::Value vector = uft::Vector::create(0, static_cast<uint32_t>(numbers.size()));
  for (float number : numbers) uft::Vector::append(vector, uft::Value::fromFloat(number));
  return vector;
}

// The array's elements become exactly `values`: they are dropped from the
// end and appended, each in constant time (setting an element by its index
// walks the array from its start).
void replaceReals(Array array, const std::vector<float>& values) {
  // Counting down from the end keeps every remaining index valid while elements go.
  for (uint32_t n = array.count(); n > 0; --n) array.removeAt(n - 1);
  // The array is empty by now, so each index equals the current count and the write appends. With
  // no values the array stays in place, empty.
  for (uint32_t i = 0; i < values.size(); ++i) array.setReal(i, values[i]);
}

}  // namespace

PDFAnnot::PDFAnnot(const Dictionary& annotation, PDFAnnotManager& manager)
    : m_dictionary(annotation), m_manager(manager) {}

PDFAnnot::~PDFAnnot() = default;

// This and store() go through m_manager, which is held by reference, so the manager has to outlive
// the annotation object.
PDFDocument& PDFAnnot::document() const { return m_manager.document(); }

quorrin::pdf::store::Store& PDFAnnot::store() const { return *document().store(); }

int32_t PDFAnnot::getSubtye() {
  return document().guarded("PDFAnnot::getSubtye", kWarning, int32_t{kSubtypeOther}, [&]() -> int32_t {
    const std::string_view name = m_dictionary.get("Subtype").nameText();
    if (name == "Text") return kSubtypeText;
    if (name == "Highlight") return kSubtypeHighlight;
    if (name == "Ink") return kSubtypeInk;
    if (name == "FreeText") return kSubtypeFreeText;
    if (name == "Popup") return kSubtypePopup;
    return kSubtypeOther;
  });
}

// An absent entry and one that fails to read both give an empty string; only the second logs a
// warning. The text is copied to a std::string inside the frame, so the result does not depend on
// the dictionary's own bytes.
std::string PDFAnnot::getName(std::string_view key) {
  return document().guarded("PDFAnnot::getName", kWarning, std::string(), [&] {
    Object value = m_dictionary.get(key);
    return value.isNull() ? std::string() : std::string(value.nameText());
  });
}

void PDFAnnot::setName(std::string_view key, std::string_view text) {
  framed("PDFAnnot::setName", [&] { m_dictionary.setName(key, text); });
}

void PDFAnnot::setIntent(std::string_view text) { setName("IT", text); }

// nullopt stands for an absent entry as well as a failed read, while an entry that holds an empty
// string gives an empty string. Callers that need the difference must test the optional before
// using value_or.
std::optional<std::string> PDFAnnot::getString(std::string_view key) {
  return document().guarded("PDFAnnot::getString", kWarning, std::optional<std::string>(),
                            [&]() -> std::optional<std::string> {
                              Object value = m_dictionary.get(key);
                              if (value.isNull()) return std::nullopt;
                              return textStringToUTF8(value.stringBytes());
                            });
}

void PDFAnnot::setString(std::string_view key, std::string_view utf8) {
  framed("PDFAnnot::setString", [&] {
    const std::string bytes = encodeTextString(utf8);
    // The length is passed explicitly because text encoded as UTF-16BE holds zero bytes, which
    // would cut a string measured by its terminator.
    m_dictionary.setString(key, bytes.data(), bytes.size());
  });
}

// The fallback serves twice: for an absent key, silently, and for a failed read, after a warning.
int32_t PDFAnnot::getInt(std::string_view key, int32_t fallback) {
  return document().guarded("PDFAnnot::getInt", kWarning, fallback, [&] {
    Object value = m_dictionary.get(key);
    return value.isNull() ? fallback : value.integerValue();
  });
}

void PDFAnnot::setInt(std::string_view key, int32_t value) {
  framed("PDFAnnot::setInt", [&] { m_dictionary.setInteger(key, value); });
}

int32_t PDFAnnot::getPageNum() {
  return document().guarded("PDFAnnot::getPageNum", kWarning, int32_t{-1}, [&] {
    Object page = m_dictionary.get("P");
    // -1 means no "P" entry here, and the same value is the guarded default after a failure.
    return page.isNull() ? -1 : store().pages().pageIndexOf(Dictionary(page));
  });
}

bool PDFAnnot::isAnnotSimpleReply() {
  return document().guarded("PDFAnnot::isAnnotSimpleReply", kWarning, false,
                            [&] { return quorrin::pdf::render::isSimpleReply(m_dictionary); });
}

PDFAnnot* PDFAnnot::getInReplyTo() {
  return document().guarded("PDFAnnot::getInReplyTo", kWarning, static_cast<PDFAnnot*>(nullptr),
                            [&]() -> PDFAnnot* {
                              const quorrin::pdf::store::Slot* irt = m_dictionary.findSlot("IRT");
                              if (irt->type == ObjectType::kNull) return nullptr;
                              if (irt->type != ObjectType::kReference) quorrin::raiseMalformedData();
                              Dictionary parent(store().resolveReference(*reinterpret_cast<const Reference*>(irt->value)));
                              return m_manager.getPDFAnnot(parent);
                            });
}

// Follows getInReplyTo upwards until it gives nullptr or an annotation already visited. If A
// replies to B, B to C and C to B, the walk goes A, B, C, finds B in the set and returns C. An
// annotation without a parent, or one that names itself, is its own root.
PDFAnnot* PDFAnnot::getThreadRoot() {
  PDFAnnot* current = this;
  std::set<PDFAnnot*> seen{this};
  while (PDFAnnot* parent = current->getInReplyTo()) {
    if (!seen.insert(parent).second) break;
    current = parent;
  }
  return current;
}

std::optional<Dictionary> PDFAnnot::getPopup() {
  Object popup = m_dictionary.get("Popup");
  if (popup.isNull()) return std::nullopt;
  return Dictionary(popup);
}

float PDFAnnot::getOpacity() {
  float opacity = 1.0f;
  // A "CA" that slotNumber does not accept as a number counts as fully opaque.
  return quorrin::pdf::store::slotNumber(*m_dictionary.get("CA").slot(), opacity) ? opacity : 1.0f;
}

// Keeps the components in their own colour space for the appearance generators, where loadColor
// converts to RGB.
ColorRec PDFAnnot::getColorRec() {
  ColorRec colour;
  colour.kind = ColorRec::kNone;
  Object value = m_dictionary.get("C");
  if (value.isNull()) return colour;
  Array array(value);
  const uint32_t n = array.count();
  // Other counts, including an empty array, give kNone with no error; loadColor raises for the
  // same counts.
  if (n != 1 && n != 3 && n != 4) return colour;
  colour.kind = n == 1 ? ColorRec::kGray : n == 3 ? ColorRec::kRGB : ColorRec::kCMYK;
  for (uint32_t i = 0; i < n; ++i) colour.c[i] = array.getNumber(i);
  return colour;
}

PDFAnnot::BorderStyle PDFAnnot::getBorderStyle() {
  BorderStyle border;
  Object bs = m_dictionary.get("BS");
  // A "BS" dictionary takes precedence: once it is found, "Border" is not looked at, even if "BS"
  // has no width or style and the defaults stand.
  if (bs.is(ObjectType::kDictionary)) {
    Dictionary style(bs);
    if (Object s = style.get("S"); s.is(ObjectType::kName)) border.style = std::string(s.nameText());
    (void)quorrin::pdf::store::slotNumber(*style.get("W").slot(), border.width);
    if (border.style == "Dashed") {
      if (Object d = style.get("D"); d.is(ObjectType::kArray)) {
        Array dashes(d);
        border.dash.count = static_cast<int32_t>(std::min<uint32_t>(dashes.count(), 10));
        for (int32_t i = 0; i < border.dash.count; ++i) border.dash.lengths[i] = dashes.getNumber(static_cast<uint32_t>(i));
      }
      if (border.dash.count == 0) border.style = "Solid";
    }
    return border;
  }
  if (Object b = m_dictionary.get("Border"); b.is(ObjectType::kArray)) {
    Array array(b);
    if (array.count() > 3) {
      border.style = "Dashed";
      border.dash.count = 1;
      border.dash.lengths[0] = 3.0f;
    }
    border.width = array.getNumber(2);
  }
  return border;
}

// ---- Loaders ----

void PDFAnnot::loadText(uft::Value& out, int32_t id, std::string_view key) {
  // An absent or unreadable entry becomes an empty string, so the property is added in both cases.
  putProperty(out, id, stringValue(getString(key).value_or(std::string())));
}

void PDFAnnot::loadRect(uft::Value& out) {
  framed("PDFAnnot::getRect", [&] {
    const quorrin::FloatRect r = quorrin::pdf::store::readRect(m_dictionary.getArray("Rect"));
    uft::Value rect = uft::Dict::create(4);
    putProperty(rect, kPropRectX0, uft::Value::fromFloat(r.x0));
    putProperty(rect, kPropRectY0, uft::Value::fromFloat(r.y0));
    putProperty(rect, kPropRectX1, uft::Value::fromFloat(r.x1));
    putProperty(rect, kPropRectY1, uft::Value::fromFloat(r.y1));
    // Added last, once all four coordinates are in, so a failed read leaves no partial rectangle
    // in the result.
    putProperty(out, kPropRect, rect);
  });
}

void PDFAnnot::loadFlags(uft::Value& out) { putProperty(out, kPropFlags, uft::Value::fromInt(getInt("F", 0))); }

// An absent "C" is reported as black. One component is grey and is copied to all three channels,
// three are taken as RGB, and four are converted from CMYK: 0.2, 0, 0.5, 0.1 becomes about 0.7,
// 0.9, 0.4.
void PDFAnnot::loadColor(uft::Value& out) {
  framed("PDFAnnot::getColor", [&] {
    float rgb[3] = {0, 0, 0};
    if (auto c = m_dictionary.getOptionalArray("C")) {
      const uint32_t n = c->count();
      float v[4] = {0, 0, 0, 0};
      for (uint32_t i = 0; i < std::min<uint32_t>(n, 4); ++i) v[i] = c->getNumber(i);
      if (n == 1) {
        rgb[0] = rgb[1] = rgb[2] = v[0];
      } else if (n == 3) {
        std::copy(v, v + 3, rgb);
      } else if (n == 4) {
        // CMYK as the RGB a reader shows without a colour profile.
        for (int i = 0; i < 3; ++i) rgb[i] = 1.0f - std::min(1.0f, v[i] + v[3]);
      } else {
        // Reached for 0, 2 or more than 4 components. It raises before the property is stored, so
        // the result then has no colour at all, not black.
        quorrin::raiseMalformedData();
      }
    }
    putProperty(out, kPropColor,
                uft::Vector::triple(uft::Value::fromFloat(rgb[0]), uft::Value::fromFloat(rgb[1]),
                                    uft::Value::fromFloat(rgb[2])));
  });
}

// Any id but kPropModDate reads "CreationDate". Text that does not parse as a PDF date, the empty
// text of an absent entry included, is reported as an empty string.
void PDFAnnot::loadDate(uft::Value& out, int32_t id) {
  const std::string text = getString(id == kPropModDate ? "M" : "CreationDate").value_or(std::string());
  int64_t millis = 0;
  putProperty(out, id, parsePDFDate(text, millis) ? uft::Date::toShortDateString(millis) : stringValue(""));
}

void PDFAnnot::loadIntent(uft::Value& out) { putProperty(out, kPropIntent, stringValue(getName("IT"))); }

void PDFAnnot::loadInkList(uft::Value& out) {
  framed("PDFAnnot::getInkList", [&] {
    Array list = m_dictionary.getArray("InkList");
    uft::Value strokes = uft::Vector::create(0, list.count());
    for (uint32_t i = 0; i < list.count(); ++i) uft::Vector::append(strokes, numberVector(Array(list.get(i))));
    // Stored only after every stroke has been converted, so one bad stroke leaves out the whole
    // list and not just itself.
    putProperty(out, kPropInkList, strokes);
  });
}

void PDFAnnot::loadQuadPoints(uft::Value& out) {
  framed("PDFAnnot::getInkList", [&] {
    // Without the array no property is added, whereas loadColor fills in a value for an absent
    // entry.
    if (auto quads = m_dictionary.getOptionalArray("QuadPoints")) putProperty(out, kPropQuadPoints, numberVector(*quads));
  });
}

// Each case relies on its loader to handle failures, so one bad entry does not stop a caller that
// asks for several ids in turn. The ids for intent, subtype and replies have no case here and add
// nothing.
void PDFAnnot::getProperty(uft::Value& properties, int32_t id) {
  switch (id) {
    case kPropContents: loadContents(properties); return;
    case kPropRect: loadRect(properties); return;
    case kPropFlags: loadFlags(properties); return;
    case kPropTitle: loadTitle(properties); return;
    case kPropColor: loadColor(properties); return;
    case kPropModDate:
    case kPropCreationDate: loadDate(properties, id); return;
    case kPropPage: putProperty(properties, kPropPage, uft::Value::fromInt(getPageNum())); return;
    case kPropInkList:
      if (getSubtye() == kSubtypeInk) loadInkList(properties);
      return;
    case kPropQuadPoints: loadQuadPoints(properties); return;
    default: return;
  }
}

// ---- Writers ----

void PDFAnnot::setRect(const uft::Value& properties, bool create) {
  const uft::Value* rect = findProperty(properties, kPropRect);
  if (rect == nullptr) return;
  framed("PDFAnnot::setRect", [&] {
    // All four numbers are read before the dictionary is touched, so a missing or non-numeric
    // coordinate leaves the stored "Rect" as it was.
    const float values[4] = {floatProperty(*rect, kPropRectX0), floatProperty(*rect, kPropRectY0),
                             floatProperty(*rect, kPropRectX1), floatProperty(*rect, kPropRectY1)};
    std::optional<Array> array = m_dictionary.getOptionalArray("Rect");
    // With create false only an existing array is updated; the other setters with this parameter
    // follow the same rule.
    if (!array && !create) return;
    if (!array) array = m_dictionary.getOrCreateArray("Rect");
    for (uint32_t i = 0; i < 4; ++i) array->setReal(i, values[i]);
  });
}

void PDFAnnot::writeContents(const uft::Value& properties) {
  const uft::Value* contents = findProperty(properties, kPropContents);
  // A value of another type is ignored without a warning, and the stored text stays.
  if (contents == nullptr || !contents->isString()) return;
  setString("Contents", std::string_view(uft::String::data(*contents), uft::String::length(*contents)));
}

void PDFAnnot::writeFlags(const uft::Value& properties) {
  const uft::Value* flags = findProperty(properties, kPropFlags);
  if (flags != nullptr && flags->isInt()) setInt("F", flags->asInt());
}

void PDFAnnot::writeNewFlags(const uft::Value& properties) {
  constexpr int32_t kPrint = 4;
  // The default applies only when the property is absent. A given integer is written unchanged by
  // the call below, with no print bit added: 2 is stored as 2, not 6.
  if (findProperty(properties, kPropFlags) == nullptr) setInt("F", kPrint);
  writeFlags(properties);
}

void PDFAnnot::writeTitle(const uft::Value& properties) {
  const uft::Value* title = findProperty(properties, kPropTitle);
  if (title == nullptr || !title->isString()) return;
  setString("T", std::string_view(uft::String::data(*title), uft::String::length(*title)));
}

// Turns W3C date-time text into milliseconds and then into PDF date text. Reading goes the other
// way but ends in a short date, so a loaded date is not in the form this method takes.
void PDFAnnot::writeDate(const uft::Value& properties, int32_t id) {
  const uft::Value* value = findProperty(properties, id);
  const int64_t millis = uft::Date::parseW3CDTF(value != nullptr ? value->toString() : uft::Value().toString());
  setString(id == kPropModDate ? "M" : "CreationDate", formatPDFDate(millis));
}

void PDFAnnot::writeCurrentDates() {
  uft::Value now = uft::Dict::create(2);
  // One timestamp serves both entries, so a new annotation starts with equal creation and
  // modification dates. Passing it through a temporary Dict lets writeDate do the formatting for
  // every date.
  const uft::Value text = uft::Date::toW3CDTFString(uft::Date::now());
  putProperty(now, kPropCreationDate, text);
  putProperty(now, kPropModDate, text);
  writeDate(now, kPropCreationDate);
  writeDate(now, kPropModDate);
}

void PDFAnnot::writeModifiedNow() {
  uft::Value now = uft::Dict::create(1);
  putProperty(now, kPropModDate, uft::Date::toW3CDTFString(uft::Date::now()));
  writeDate(now, kPropModDate);
}

void PDFAnnot::setColor(const uft::Value& properties, bool create, bool regenerate) {
  const uft::Value* colour = findProperty(properties, kPropColor);
  if (colour == nullptr) return;
  framed("PDFAnnot::setColor", [&] {
    std::vector<float> rgb = floatsOf(*colour);
    // Raised before "C" is touched. Components after the third are dropped, so four values are
    // stored as the first three and not converted from CMYK.
    if (rgb.size() < 3) quorrin::raiseMalformedData();
    rgb.resize(3);
    std::optional<Array> c = m_dictionary.getOptionalArray("C");
    if (!c && create) c = m_dictionary.getOrCreateArray("C");
    // The old elements are removed first, so a grey or CMYK array ends up with exactly three RGB
    // numbers. Overwriting by index would leave the fourth CMYK number behind, and the count
    // decides how the colour is read.
    if (c) replaceReals(*c, rgb);
    // Runs after the write so that the appearance is drawn from the new colour. It runs even when
    // create is false and there was no "C" to change, unlike in setInkList.
    if (regenerate) generateAppearance();
  });
}

void PDFAnnot::setInkList(const uft::Value& properties, bool create, bool regenerate) {
  const uft::Value* strokes = findProperty(properties, kPropInkList);
  if (strokes == nullptr) return;
  framed("PDFAnnot::setInkList", [&] {
    if (!uft::Vector::isVector(*strokes)) quorrin::raiseMalformedData();
    // Every stroke is converted before the stored list is emptied, so a bad number in the last
    // stroke still leaves the old drawing intact.
    std::vector<std::vector<float>> values;
    for (uint32_t i = 0, n = uft::Vector::length(*strokes); i < n; ++i) values.push_back(floatsOf(*uft::Vector::at(*strokes, i)));
    std::optional<Array> list = m_dictionary.getOptionalArray("InkList");
    // Leaves the lambda before the regeneration below, as nothing has changed.
    if (!list && !create) return;
    if (!list) list = m_dictionary.getOrCreateArray("InkList");
    while (list->count() > 0) list->removeAt(list->count() - 1);
    // The list is empty at this point, so each insertion goes at its end and keeps the stroke
    // order. Strokes of 4 and 2 numbers become two inner arrays of those lengths.
    for (uint32_t i = 0; i < values.size(); ++i) replaceReals(list->insertArrayAt(i), values[i]);
    if (regenerate) generateAppearance();
  });
}

void PDFAnnot::setQuadPoints(const uft::Value& properties, bool create) {
  const uft::Value* quads = findProperty(properties, kPropQuadPoints);
  if (quads == nullptr) return;
  framed("PDFAnnot::setQuadPoints", [&] {
    const std::vector<float> values = floatsOf(*quads);
    // Tested before the array is fetched or created. 65536 * 8 is 524,288, a count that still
    // passes; one number more raises and leaves the stored quads unchanged.
    if (values.size() > kMaxQuadPointNumbers) quorrin::raiseRuntimeError(quorrin::kLimitExceeded);
    std::optional<Array> array = m_dictionary.getOptionalArray("QuadPoints");
    if (!array && !create) return;
    if (!array) array = m_dictionary.getOrCreateArray("QuadPoints");
    replaceReals(*array, values);
  });
}

// In this switch, break leads on to the modification stamp and return skips it. The cases that
// test the value's type themselves return on a mismatch, so an ignored edit does not count as a
// change.
void PDFAnnot::setProperty(const uft::Value& properties, int32_t id) {
  const uft::Value* value = findProperty(properties, id);
  switch (id) {
    case kPropContents:
      if (value == nullptr || !value->isString()) return;
      writeContents(properties);
      // Called after the new text is stored, because an override that redraws the appearance reads
      // it from the dictionary.
      contentsChanged();
      break;
    case kPropRect: setRect(properties, true); break;
    case kPropFlags:
      if (value == nullptr || !value->isInt()) return;
      writeFlags(properties);
      break;
    case kPropTitle:
      if (value == nullptr || !value->isString()) return;
      writeTitle(properties);
      break;
    case kPropColor: setColor(properties, true, true); break;
    case kPropModDate:
    // Returns without the stamp, which would otherwise overwrite a modification date just set by
    // the caller with the current time.
    case kPropCreationDate: writeDate(properties, id); return;
    case kPropInkList: setInkList(properties, true, true); break;
    case kPropQuadPoints: setQuadPoints(properties, true); break;
    default: return;
  }
  // The rectangle, colour, ink and quad writers do nothing when the property is absent, and this
  // test keeps "M" unchanged in that case too.
  if (value != nullptr) writeModifiedNow();
}

void PDFAnnot::initNewAnnot(const uft::Value& properties) { setRect(properties, true); }

void PDFAnnot::initCommonEntries(const uft::Value& properties, std::string_view subtype) {
  // The qualified name bypasses virtual dispatch. An override of initNewAnnot that calls this
  // method would otherwise be entered again from here without end.
  PDFAnnot::initNewAnnot(properties);
  // Written straight to the dictionary and not through the framed setName, so a failure here
  // reaches the caller instead of ending as a warning.
  m_dictionary.setName("Subtype", subtype);
  writeNewFlags(properties);
  writeContents(properties);
  writeTitle(properties);
  writeCurrentDates();
  // Regeneration is off, so with the base setColor no appearance is made here; that remains for
  // the subclass to do once its own entries are written.
  setColor(properties, true, false);
}

void PDFAnnot::writeDefaultColor(const uft::Value& properties, const std::array<float, 3>& rgb) {
  // Tests only that the property is present, so a colour given by the application is never
  // replaced by the default.
  if (findProperty(properties, kPropColor) != nullptr) return;
  uft::Value colour = uft::Vector::create(0, 3);
  for (float component : rgb) uft::Vector::append(colour, uft::Value::fromFloat(component));
  uft::Value fallback = uft::Dict::create(1);
  putProperty(fallback, kPropColor, colour);
  // Wrapping the default in a small property Dict sends it through the virtual setColor, so a
  // subclass's override applies to it as well.
  setColor(fallback, true, false);
}

void PDFAnnot::setNormalAppearance(Reference form) {
  Dictionary appearance = m_dictionary.getOrCreateDictionary("AP");
  const quorrin::pdf::store::Slot* normal = appearance.findSlot("N");
  // Checked before "N" is replaced: an appearance stored as something other than a reference
  // raises and stays in place.
  if (normal->type != ObjectType::kNull && normal->type != ObjectType::kReference) quorrin::raiseMalformedData();
  appearance.setReference("N", form);
  // The rollover and pressed appearances go because they would still show the old look; without
  // them a reader falls back to "N".
  appearance.remove("R");
  appearance.remove("D");
}

std::optional<double> PDFAnnot::hitDistance(double x, double y, double scale) {
  if (isAnnotSimpleReply()) return std::nullopt;
  return document().guarded("PDFAnnot::hitTest", kWarning, std::optional<double>(), [&]() -> std::optional<double> {
    const quorrin::FloatRect r = quorrin::pdf::store::readRect(m_dictionary.getArray("Rect"));
    // The 15 pixels become page units here, so the reach shrinks as the zoom grows: 15 units at
    // scale 1, 7.5 at scale 2.
    const double tolerance = 15.0 / scale;
    // The bounds are strict, so a point exactly at the tolerance misses. Written as a negated
    // test, it also rejects a point with a NaN coordinate, since every comparison with NaN is
    // false.
    if (!(r.x0 - tolerance < x && x < r.x1 + tolerance && r.y0 - tolerance < y && y < r.y1 + tolerance)) {
      return std::nullopt;
    }
    // Each axis gives 0 between the edges and otherwise the gap to the nearer edge. For x from 100
    // to 200 and y from 50 to 80, the point (203, 84) has gaps 3 and 4 and so distance 5.
    const double dx = std::max({r.x0 - x, 0.0, x - r.x1});
    const double dy = std::max({r.y0 - y, 0.0, y - r.y1});
    return std::hypot(dx, dy);
  });
}

void PDFAnnot::loadHitProperties(uft::Value& out) {
  loadProperties(out);
  uft::Value replies = uft::Dict::create(1);
  m_manager.getPDFAnnotRepliesProperties(this, replies);
  // Replies are numbered from 1, so a missing key 1 means there are none, and the property is left
  // out instead of being added as an empty Dict.
  if (findProperty(replies, 1) != nullptr) putProperty(out, kPropReplies, replies);
}

}  // namespace empdf
