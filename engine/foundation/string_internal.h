#pragma once

// Helpers shared by the string sources of the foundation.

#include <cstddef>
#include <cstdint>

#include "foundation/byte_search_internal.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"

namespace uft {
namespace string_internal {

inline byte_search::ByteView stringView(const Value& s) { return {String::data(s), String::length(s)}; }
inline byte_search::ByteView bufferView(const Value& buffer) {
  return {StringBuffer::chars(buffer), StringBuffer::length(buffer)};
}

// [from, to) inside a text of `length` units: kEnd or an end past the text
// means the text's end, and a start past the end is moved to it.
struct Range {
  size_t from;
  size_t to;
};
inline Range clampRange(size_t length, uint32_t from, uint32_t to) {
  size_t end = (to == String::kEnd || to > length) ? length : to;
  return {from < end ? from : end, end};
}

}  // namespace string_internal
}  // namespace uft
