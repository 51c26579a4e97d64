#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/value.h"

// Shared by the URL parser, composition and resolution (url*.cc).
namespace uft {
namespace url_detail {

// How percent-decoding treats its input.
enum DecodeFlags : unsigned {
  kDecodePlain = 0,
  kDecodePlusAsBlank = 1,    // form and query text
  kDecodeKeepSeparators = 2  // paths: "%2F" and "%00" stay encoded
};

// Which bytes percent-encoding escapes, besides bytes below 0x21 or above
// 0x7E and # ? @ % & ; ^.
enum EncodeFlags : unsigned {
  kEncodeComposed = 0,         // the parts of a composed text: '+' stays
  kEncodePlus = 1,             // '+' too (the public encoder)
  kEncodeReserved = 2,         // '/' and ':' too
  kEncodeKeepSeparators = 4    // "%2F" and "%00" in a path are written as is
};

// Appends the decoding of [bytes, bytes + length) to out; false (out
// unchanged) when there is nothing to decode.
bool decodeInto(const char* bytes, size_t length, unsigned flags, std::string* out);
// Appends the encoding; false (out unchanged) when nothing needs escaping.
bool encodeInto(const char* bytes, size_t length, unsigned flags, std::string* out);

// The atom of the decoded bytes.
[[nodiscard]] Value decodedAtom(const char* bytes, size_t length, unsigned flags);
// The encoded bytes of a string part appended to out (null counts as empty).
void appendEncoded(const Value& part, unsigned flags, std::string* out);

// True when a string part is neither null nor empty.
bool hasText(const Value& part);
// True when the parts make a non-empty authority.
bool hasAuthority(const Value& user, const Value& host, int32_t port);

}  // namespace url_detail
}  // namespace uft
