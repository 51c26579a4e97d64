/*
 * Builds, views and edits byte strings held as struct values whose payload points into bytes owned
 * by a backing value. Creating a view only shares the backing; the copy is put off until a write.
 * Appends funnel through appendBytes and replaces through replaceRange, and both, like the case
 * mapping, get their room from reserveAppend, which decides between writing in place and moving to
 * a fresh string. While its backing is a byte buffer, a payload holds one pin on it, taken on init
 * or copy and dropped on replacement or destroy. Fetch content pointers again after a write,
 * because the backing may have changed.
 */
#include "foundation/string_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/buffer.h"
#include "foundation/number_format.h"
#include "foundation/scanner.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/utf.h"

namespace uft {

namespace {

using Payload = StringBuffer::Payload;

// Declared ahead because the descriptor below takes their addresses.
void copyPayload(const StructDescriptor*, void* destination, const void* source);
Value toStringPayload(const StructDescriptor*, void* payload);

// The address of this object is the type's identity: newBuffer allocates with it and
// isStringBuffer tests against it, so there must be just one.
constexpr StructDescriptor kStringBufferDescriptor = {
    sizeof(Payload),
    "StringBuffer",
    &StringBuffer::destroyPayload,
    &copyPayload,
    &toStringPayload,
    &StructDescriptor::defaultQuery,
    &StructDescriptor::defaultWeakSlot,
    nullptr,
    0,
};

// The type is not checked, so callers must pass a string buffer. The payload comes back mutable
// even from a const Value, which is how the writing methods change a buffer that all its holders
// share.
Payload* payloadOf(const Value& buffer) { return static_cast<Payload*>(buffer.payload()); }

// A new buffer value with an empty payload (null backing), for the caller to
// fill; its destroy is safe from the first moment.
Value newBuffer(Payload** payload) {
  Value buffer;
  *payload = new (buffer.allocStruct(&kStringBufferDescriptor)) Payload{Value(), nullptr, 0};
  return buffer;
}

// A view over `length` bytes at `chars` that shares `backing`.
Value newView(const Value& backing, const char* chars, uint32_t length) {
  Payload* payload = nullptr;
  Value view = newBuffer(&payload);
  // This constructs a second payload over the empty one without destroying it. Nothing is lost, as
  // the empty one has a null backing and no pin; over a filled payload it would leak both the
  // reference and the pin.
  StringBuffer::initFromValueBytes(payload, backing, chars, length);
  return view;
}

// UTF-8 continuation bytes have the form 10xxxxxx. In C3 A9, C3 masks to C0 and starts a
// character, while A9 masks to 80 and continues it.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// White space as isspace reports it in the C locale.
bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Releases the buffer's pin on a byte-buffer backing, before that backing is
// replaced.
void unpinBufferBacking(const Payload* payload) {
  if (Buffer::isBuffer(payload->backing)) Buffer::unpin(payload->backing);
}

// Makes `string` the backing, with chars at its first byte.
void adoptString(Payload* payload, Value string) {
  unpinBufferBacking(payload);
  // The pointer is taken before the move empties `string`. The assignment after it may free the
  // old bytes, so callers must have copied what they need by then; the length is left for them to
  // set.
  payload->chars = String::writableData(string);
  payload->backing = std::move(string);
}

// True when the buffer may write into its string backing in place: a UTF-8
// string that nobody else sees (one holder and not an atom, whose bytes are
// the atom table's key).
bool ownsStringBacking(const Payload* payload) {
  return payload->backing.isString() && !Value::isShared(payload->backing.block());
}

// The end of the backing string's bytes when the backing is a UTF-8 string
// and the content lies inside those bytes, else null.
const char* backingStringEnd(const Payload* payload) {
  const Value& backing = payload->backing;
  if (!backing.isString()) return nullptr;
  const char* first = String::data(backing);
  const char* last = first + String::length(backing);
  // The content may lie outside the backing string, since initFromValueBytes accepts any pointer
  // next to its owner. The order tests come first so that the difference is not negative when
  // cast. In a 10-byte string with chars at 4, a length of 6 is inside and 7 is not.
  const bool inside = payload->chars >= first && payload->chars <= last &&
                      static_cast<size_t>(last - payload->chars) >= payload->length;
  return inside ? last : nullptr;
}

// True when the buffer alone holds its byte-buffer backing.
bool ownsBufferBacking(const Payload* payload) {
  return Buffer::isBuffer(payload->backing) && !Value::isShared(payload->backing.block());
}

void copyPayload(const StructDescriptor*, void* destination, const void* source) {
  const auto* from = static_cast<const Payload*>(source);
  new (destination) Payload{from->backing, from->chars, from->length};
  // The copy needs its own pin because each payload drops one when destroyed. Both now share the
  // backing, so the next write through either one moves that one to a fresh string.
  if (Buffer::isBuffer(from->backing)) Buffer::pin(from->backing);
}

Value toStringPayload(const StructDescriptor*, void* payload) {
  const auto* buffer = static_cast<const Payload*>(payload);
  const Value& backing = buffer->backing;
  // Only a view of the whole string can hand out the backing itself. A buffer made with room for
  // 16 bytes and holding 5 fails the length test and gets a new 5-byte string.
  if (backing.isString() && buffer->chars == String::data(backing) &&
      buffer->length == String::length(backing)) {
    return backing;
  }
  return String::fromBytes(buffer->length == 0 ? "" : buffer->chars, buffer->length);
}

// Replaces content bytes [from, to) by `count` bytes; the source is read
// after the room is made, so it must not lie in the target's own content.
bool replaceRange(const Value& buffer, uint32_t from, uint32_t to, const char* bytes,
                  uint32_t count) {
  const uint32_t oldLength = StringBuffer::length(buffer);
  const uint32_t end = to == StringBuffer::kToEnd ? oldLength : to;
  // Computed in 64 bits, with the additions first so that it cannot drop below zero. Replacing [2,
  // 5) of 10 bytes by 1 byte gives 10 + 1 + 2 - 5 = 8; the 5 tail bytes then move from 5 to 3.
  const uint64_t newLength = uint64_t{oldLength} + count + from - end;
  if (newLength > StringBuffer::kMaxLength) return false;
  char* chars = StringBuffer::reserveAppend(buffer, static_cast<uint32_t>(newLength));
  // The old bytes stay readable up to the old length, even when shrinking.
  if (oldLength > end) std::memmove(chars + from + count, chars + end, oldLength - end);
  // Written after the tail has moved, since a longer replacement would overwrite it. The test for
  // zero also keeps a null `bytes` away from memmove.
  if (count != 0) std::memmove(chars + from, bytes, count);
  return true;
}

template <typename Map>
Value mapASCII(const Value& buffer, Map map) {
  // Asking for the current length changes no size but makes the bytes private, so a string shared
  // with others keeps its case.
  char* chars = StringBuffer::reserveAppend(buffer, StringBuffer::length(buffer));
  const uint32_t length = StringBuffer::length(buffer);
  for (uint32_t i = 0; i < length; ++i) chars[i] = map(chars[i]);
  return buffer;
}

}  // namespace

const StructDescriptor* StringBuffer::descriptor() { return &kStringBufferDescriptor; }

bool StringBuffer::isStringBuffer(const Value& value) {
  return value.isStructOf(&kStringBufferDescriptor);
}

// --- Creation and views ---

Value StringBuffer::create(uint32_t capacity) {
  // The string's length serves as the capacity, while the content length starts at 0. Once this
  // local reference is gone the buffer is the only holder, so appends go in place until the
  // capacity is used up.
  Value string = String::fromBytes(nullptr, capacity);
  const char* chars = String::data(string);
  return newView(string, chars, 0);
}

Value StringBuffer::fromString(const Value& string) { return substring(string, 0, kToEnd); }

Value StringBuffer::substring(const Value& string, uint32_t from, uint32_t to) {
  const uint32_t end = to == kToEnd ? static_cast<uint32_t>(String::length(string)) : to;
  return newView(string, String::data(string) + from, end - from);
}

Value StringBuffer::fromBufferRange(const Value& byteBuffer, uint32_t from, uint32_t to) {
  Payload* payload = nullptr;
  Value view = newBuffer(&payload);
  // `to` must be a real index here, as kToEnd is not translated.
  initFromBufferRange(payload, byteBuffer, from, to);
  return view;
}

Value StringBuffer::fromValueBytes(const Value& owner, const char* bytes, uint32_t length) {
  return newView(owner, bytes, length);
}

Value StringBuffer::viewFrom(const Value& buffer, uint32_t index) {
  const Payload* source = payloadOf(buffer);
  // `index` must not exceed the length, because the subtraction is unsigned and would wrap.
  return newView(source->backing, source->chars + index, source->length - index);
}

Value StringBuffer::substringUTF8(const Value& buffer, uint32_t from, uint32_t to) {
  const Payload* source = payloadOf(buffer);
  const uint32_t length = source->length;
  const char* chars = source->chars;
  uint32_t start = std::min(from, length);
  uint32_t end = to == kToEnd ? length : to;
  while (start < length && isContinuationByte(chars[start])) ++start;
  while (end < length && isContinuationByte(chars[end])) ++end;
  // Both ends move forward, so adjacent ranges neither split nor repeat a character. In the bytes
  // 61 C3 A9 62, [0, 2) becomes [0, 3) and [2, 4) becomes [3, 4). A range whose end falls before
  // its start becomes empty.
  end = std::max(start, end);
  return newView(source->backing, chars + start, end - start);
}

Value StringBuffer::trim(const Value& buffer) {
  const Payload* source = payloadOf(buffer);
  const uint32_t length = source->length;
  const char* chars = source->chars;
  uint32_t start = 0;
  while (start < length && isCSpace(chars[start])) ++start;
  uint32_t end = length;
  // With only white space there is nothing to stop a backward scan, so the view is empty at the
  // end. Otherwise the byte at `start` is not a space and stops the scan without a bounds test.
  // For two spaces, "ab" and one space, start is 2 and end is 4.
  if (start == length) {
    end = start;
  } else {
    while (isCSpace(chars[end - 1])) --end;
  }
  while (start < length && isContinuationByte(chars[start])) ++start;
  while (end < length && isContinuationByte(chars[end])) ++end;
  end = std::max(start, end);
  return newView(source->backing, chars + start, end - start);
}

// --- Access ---

const char* StringBuffer::chars(const Value& buffer) { return payloadOf(buffer)->chars; }

uint32_t StringBuffer::length(const Value& buffer) { return payloadOf(buffer)->length; }

const char* StringBuffer::cString(const Value& buffer) {
  Payload* payload = payloadOf(buffer);
  // Every string keeps a NUL after its bytes, so a view that ends where its
  // string ends is terminated already.
  if (backingStringEnd(payload) != nullptr && payload->chars[payload->length] == '\0') {
    return payload->chars;
  }
  // The new string is built before adoptString runs, while the old bytes are still held.
  adoptString(payload, String::fromBytes(payload->length == 0 ? "" : payload->chars, payload->length));
  return payload->chars;
}

char* StringBuffer::writableChars(const Value& buffer) {
  Payload* payload = payloadOf(buffer);
  if (ownsStringBacking(payload)) return payload->chars;
  // Unlike reserveAppend, this does not ask for a growable buffer or for content at its first
  // byte, because the length stays the same.
  if (ownsBufferBacking(payload) && Buffer::isWritable(payload->backing)) return payload->chars;
  Value string = toStringPayload(&kStringBufferDescriptor, payload);
  // toStringPayload may have returned the shared backing itself, so the string must be made unique
  // before its bytes are handed out for writing.
  string.makeUnique();
  payload->length = static_cast<uint32_t>(String::length(string));
  adoptString(payload, std::move(string));
  return payload->chars;
}

char* StringBuffer::reserveAppend(const Value& buffer, uint32_t newLength) {
  // The limit is one below kToEnd, so a length set here can never be mistaken for that marker.
  if (newLength > kMaxLength) return nullptr;
  Payload* payload = payloadOf(buffer);
  if (ownsStringBacking(payload)) {
    // Room: every byte from chars to the end of the string's bytes.
    const char* last = backingStringEnd(payload);
    // After create(16), a request for 12 bytes stays in place. A request for 20 falls through to
    // the copy below, which allocates 30.
    if (last != nullptr && static_cast<size_t>(last - payload->chars) >= newLength) {
      payload->length = newLength;
      return payload->chars;
    }
  }
  Value* backing = &payload->backing;
  // The resize counts from the buffer's first byte, so the content must start there for newLength
  // to be the right size.
  if (ownsBufferBacking(payload) && Buffer::isWritable(*backing) && Buffer::isGrowable(*backing) &&
      reinterpret_cast<const char*>(Buffer::data(*backing)) == payload->chars) {
    // The buffer's own pin is lifted for the resize and taken again afterwards, which keeps the
    // pins balanced. The content pointer is then read afresh from the resized buffer.
    Buffer::unpin(*backing);
    Buffer::resize(backing, newLength);
    Buffer::pin(*backing);
    payload->chars = reinterpret_cast<char*>(Buffer::writableData(*backing));
    payload->length = newLength;
    return payload->chars;
  }
  // Copy: half as much again as asked for, never less than the content, so
  // the old bytes stay readable; computed wide so that it cannot wrap.
  const uint64_t wanted = std::max<uint64_t>((uint64_t{newLength} * 3) >> 1, payload->length);
  // For a newLength of 0xC0000000, `wanted` is 0x120000000 and is cut to kMaxLength. The result
  // still covers newLength, which was checked on entry.
  const size_t capacity = static_cast<size_t>(std::min<uint64_t>(wanted, kMaxLength));
  Value string = String::fromBytes(nullptr, capacity);
  if (payload->length != 0) std::memcpy(String::writableData(string), payload->chars, payload->length);
  adoptString(payload, std::move(string));
  // Set last, because the copy above needs the old length.
  payload->length = newLength;
  return payload->chars;
}

uint32_t StringBuffer::utf16Length(const Value& buffer) {
  const Payload* payload = payloadOf(buffer);
  return static_cast<uint32_t>(utf16LengthOfUTF8(payload->chars, payload->length));
}

bool StringBuffer::isXMLName(const Value& buffer) {
  if (buffer.isNull()) return false;
  const Payload* payload = payloadOf(buffer);
  // The qualifier is needed: inside the class the plain name would find this member instead of the
  // namespace function.
  return uft::isXMLName(payload->chars, payload->length);
}

// --- Appending ---

bool StringBuffer::appendString(const Value& buffer, const Value& string) {
  if (string.isNull()) return appendBytes(buffer, "null", 4);
  return appendBytes(buffer, String::data(string), static_cast<uint32_t>(String::length(string)));
}

bool StringBuffer::appendBuffer(const Value& buffer, const Value& other) {
  if (other.isNull()) return appendBytes(buffer, "null", 4);
  return appendBytes(buffer, chars(other), length(other));
}

bool StringBuffer::appendCString(const Value& buffer, const char* text) {
  // `text` must not be null, unlike in replaceCString.
  return appendBytes(buffer, text, static_cast<uint32_t>(std::strlen(text)));
}

bool StringBuffer::appendBytes(const Value& buffer, const char* bytes, uint32_t count) {
  const Payload* payload = payloadOf(buffer);
  const uint32_t oldLength = payload->length;
  if (uint64_t{oldLength} + count > kMaxLength) return false;
  // A source inside the content itself (a buffer appending itself) is found
  // again after the room is made, since a copy frees the old bytes.
  const uintptr_t source = reinterpret_cast<uintptr_t>(bytes);
  // Compared as integers, since ordering pointers into unrelated arrays has no defined result.
  const uintptr_t first = reinterpret_cast<uintptr_t>(payload->chars);
  const bool ownContent = count != 0 && source >= first && source < first + oldLength;
  char* chars = reserveAppend(buffer, oldLength + count);
  // The copy keeps content at the same offsets, so a source inside it is found at its old distance
  // from the start. When "abc" appends itself, bytes 0 to 2 of the new room are copied to 3 to 5.
  if (count != 0) std::memmove(chars + oldLength, ownContent ? chars + (source - first) : bytes, count);
  return true;
}

bool StringBuffer::appendChar(const Value& buffer, char byte) { return appendBytes(buffer, &byte, 1); }

bool StringBuffer::appendInt(const Value& buffer, int32_t value) {
  const NumberText text = formatInteger(value);
  return appendBytes(buffer, text.text, static_cast<uint32_t>(text.length));
}

bool StringBuffer::appendFloat(const Value& buffer, float value) {
  const NumberText text = formatDouble(static_cast<double>(value));
  return appendBytes(buffer, text.text, static_cast<uint32_t>(text.length));
}

// --- Replacing ---

bool StringBuffer::replaceString(const Value& buffer, uint32_t from, uint32_t to,
                                 const Value& string) {
  return replaceRange(buffer, from, to, String::data(string),
                      static_cast<uint32_t>(String::length(string)));
}

bool StringBuffer::replaceStringRange(const Value& buffer, uint32_t from, uint32_t to,
                                      const Value& string, uint32_t stringFrom, uint32_t stringTo) {
  // The source bounds are plain indices: 2 and 5 take 3 bytes, and kToEnd has no special meaning
  // for stringTo.
  return replaceRange(buffer, from, to, String::data(string) + stringFrom, stringTo - stringFrom);
}

bool StringBuffer::replaceBuffer(const Value& buffer, uint32_t from, uint32_t to,
                                 const Value& other) {
  return replaceRange(buffer, from, to, chars(other), length(other));
}

bool StringBuffer::replaceBufferRange(const Value& buffer, uint32_t from, uint32_t to,
                                      const Value& other, uint32_t otherFrom, uint32_t otherTo) {
  return replaceRange(buffer, from, to, chars(other) + otherFrom, otherTo - otherFrom);
}

bool StringBuffer::replaceCString(const Value& buffer, uint32_t from, uint32_t to,
                                  const char* text) {
  const uint32_t count = text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
  return replaceRange(buffer, from, to, text, count);
}

bool StringBuffer::replaceBytes(const Value& buffer, uint32_t from, uint32_t to, const char* bytes,
                                uint32_t count) {
  return replaceRange(buffer, from, to, bytes, count);
}

// --- Case mapping ---

Value StringBuffer::toLowerASCII(const Value& buffer) {
  // Upper and lower case lie 0x20 apart, as in 0x41 and 0x61. Bytes from 0x80 up are left alone,
  // so multi-byte UTF-8 characters survive unchanged.
  return mapASCII(buffer, [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; });
}

Value StringBuffer::toUpperASCII(const Value& buffer) {
  return mapASCII(buffer, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; });
}

// --- Payload routines ---

void StringBuffer::initFromBufferRange(void* payload, const Value& byteBuffer, uint32_t from,
                                       uint32_t to) {
  auto* target = new (payload) Payload{byteBuffer, nullptr, to - from};
  // Pinned before its data address is read, so the stored pointer is taken under the pin.
  Buffer::pin(byteBuffer);
  target->chars = reinterpret_cast<char*>(Buffer::writableData(byteBuffer)) + from;
}

void StringBuffer::initFromValueBytes(void* payload, const Value& owner, const char* bytes,
                                      uint32_t length) {
  // The const is cast away only to store the pointer; writes through it first pass the ownership
  // tests in writableChars or reserveAppend.
  new (payload) Payload{owner, const_cast<char*>(bytes), length};
  if (Buffer::isBuffer(owner)) Buffer::pin(owner);
}

void StringBuffer::destroyPayload(const StructDescriptor*, void* payload) {
  auto* buffer = static_cast<Payload*>(payload);
  // The unpin has to come first, because the destructor gives up the reference to the backing.
  unpinBufferBacking(buffer);
  buffer->~Payload();
}

}  // namespace uft
