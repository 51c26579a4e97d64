#include "style/css_values.h"

#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/url.h"

namespace css {
namespace {

using uft::Value;

// The string form of a one-field record: the field's string form.
template <typename T>
Value fieldString(const uft::StructDescriptor*, void* payload) {
  const Value& field = *reinterpret_cast<const Value*>(payload);
  static_assert(sizeof(T) == sizeof(Value), "one Value field");
  return field.toString();
}

template <typename T>
uft::StructDescriptor oneFieldDescriptor(const char* name) {
  uft::StructDescriptor record = uft::StructTypeOps<T>::make(name);
  record.toString = fieldString<T>;
  return record;
}

// A url(...) value answers as the expression that designates what it
// refers to, as a URL does: the DOM keeps a reference to an element of the
// document ("url(#id)") as a link that follows its target.
bool urlValueQuery(const uft::StructDescriptor*, void* payload, const Value& iface, void* out) {
  const uft::AtomIndex index = iface.toString().atomIndex();
  if (index != uft::atoms::k_xpath__XPathExpression && index != uft::atoms::k_xpath__XPathExpressionOrSimpleType) {
    return false;
  }
  if (out != nullptr) static_cast<Value*>(out)->assign(uft::URL::parse(static_cast<URLValue*>(payload)->url));
  return true;
}

}  // namespace

// Descriptors are made on first use: static initialisers elsewhere may parse
// values of these types.
const uft::StructDescriptor* URLValue::descriptor() {
  static const uft::StructDescriptor record = [] {
    uft::StructDescriptor d = oneFieldDescriptor<URLValue>("css::URLValue");
    d.query = urlValueQuery;
    return d;
  }();
  return &record;
}
const URLValue* URLValue::fromValue(const Value& value) {
  return uft::structPayload<URLValue>(value, descriptor());
}
Value URLValue::make(const Value& url) { return uft::makeStruct<URLValue>(descriptor(), url); }

const uft::StructDescriptor* QuotedString::descriptor() {
  static const uft::StructDescriptor record =
      oneFieldDescriptor<QuotedString>("css::QuotedString");
  return &record;
}
const QuotedString* QuotedString::fromValue(const Value& value) {
  return uft::structPayload<QuotedString>(value, descriptor());
}
Value QuotedString::make(const Value& text) {
  return uft::makeStruct<QuotedString>(descriptor(), text);
}

const uft::StructDescriptor* DashArray::descriptor() {
  static const uft::StructDescriptor record = oneFieldDescriptor<DashArray>("css::DashArray");
  return &record;
}
const DashArray* DashArray::fromValue(const Value& value) {
  return uft::structPayload<DashArray>(value, descriptor());
}
Value DashArray::make(const Value& dashes) {
  return uft::makeStruct<DashArray>(descriptor(), dashes);
}

const uft::StructDescriptor* PageLayout::descriptor() {
  static const uft::StructDescriptor record =
      uft::StructTypeOps<PageLayout>::make("css::PageLayout");
  return &record;
}
PageLayout* PageLayout::fromValue(const Value& value) {
  return uft::structPayload<PageLayout>(value, descriptor());
}
Value PageLayout::make() {
  return uft::makeStruct<PageLayout>(descriptor(), uft::Dict::create(1), Value());
}

}  // namespace css
