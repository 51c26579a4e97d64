/*
 * Converts values to atoms, bytes and documents, and holds the constructors of the document base
 * and of parse errors. Fixed atoms are made by makeAtom on first use and kept in function-local
 * statics. TextBytes reads a string in place, and bytesOf copies from it.
 */
#include "dom/dom.h"

#include "dom/attr_config.h"
#include "dom/dom_internal.h"
#include "dom/parse_error.h"
#include "foundation/runtime.h"
#include "foundation/string.h"

namespace mdom {

uft::Value makeAtom(const char* text) {
  return uft::Runtime::instance()->intern(uft::String::fromCString(text));
}

TextBytes::TextBytes(const uft::Value& value) {
  if (value.isNull()) return;
  // m_text keeps the string, converted or not, that m_data points into; the pointer is good only
  // while that string lives.
  m_text = value.isString() ? value : value.toString();
  if (!m_text.isString()) return;
  m_data = uft::String::data(m_text);
  m_size = uft::String::length(m_text);
}

std::string bytesOf(const uft::Value& value) {
  TextBytes bytes(value);
  return std::string(bytes.data(), bytes.size());
}

DOM::DOM(uintptr_t context) : m_context(context) { AttrConfig::initBuiltIns(); }

DOM::~DOM() = default;

DOM* DOM::fromValue(const uft::Value& value) {
  static const uft::Value kDOMAtom = makeAtom("mdom::DOM");
  DOM* dom = nullptr;
  // Non-block values are turned away before the query.
  if (!value.isBlock() || !value.query(kDOMAtom, &dom)) return nullptr;
  return dom;
}

namespace {

const uft::Value& unknownErrorMessage() {
  static const uft::Value kMessage = makeAtom("unknown error");
  return kMessage;
}

}  // namespace

ParseError::ParseError() : m_message(unknownErrorMessage()), m_code(-1) {}

ParseError::ParseError(const uft::Value& message) : m_message(message), m_code(-1) {}

ParseError::ParseError(int32_t code) : m_message(unknownErrorMessage()), m_code(code) {}

}  // namespace mdom
