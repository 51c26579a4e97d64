#include "platform/text_helpers.h"

#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/buffer.h"
#include "foundation/buffer_manager.h"
#include "foundation/date.h"
#include "foundation/percent_decoding.h"
#include "foundation/runtime.h"
#include "foundation/url.h"

namespace dp {

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof(kBase64Alphabet) == 65, "64 characters and the NUL");

constexpr int kNotBase64 = -1;

// The six-bit value of each byte; kNotBase64 outside the alphabet.
constexpr std::array<int8_t, 256> makeBase64Values() {
  std::array<int8_t, 256> values{};
  for (int8_t& value : values) value = kNotBase64;
  for (int8_t i = 0; i < 64; ++i) values[static_cast<uint8_t>(kBase64Alphabet[i])] = i;
  return values;
}
constexpr std::array<int8_t, 256> kBase64Values = makeBase64Values();

// What the URL helpers and percentDecodeInto read.
constexpr uft::PercentDecoding kUrlText = {true, uft::LoneEscape::kText, false, false};
constexpr uft::PercentDecoding kDecodeIntoText = {true, uft::LoneEscape::kFailWithoutDigit, false,
                                                  false};

}  // namespace

String urlDecode(const String& text) {
  if (text.isNull()) return String();
  size_t length = 0;
  const char* bytes = text.data(&length);
  std::string decoded;
  uft::percentDecodeAppend(bytes, length, kUrlText, &decoded);  // never fails
  return String::fromBytes(decoded.data(), decoded.size());
}

String urlEncode(const String& text) {
  if (text.isNull()) return String();
  return String::fromUftString(uft::URL::percentEncode(String::uftString(text), false));
}

ptrdiff_t base64DecodeInto(const char* text, uint8_t* buffer, size_t capacity) {
  uft::CountingSink<uint8_t> sink(buffer, capacity);
  uint32_t bits = 0;
  int pending = 0;  // six-bit groups gathered in `bits`
  for (const char* p = text; *p != '\0' && *p != '='; ++p) {
    int value = kBase64Values[static_cast<uint8_t>(*p)];
    if (value == kNotBase64) continue;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    if (++pending == 4) {
      sink.put(static_cast<uint8_t>(bits >> 16));
      sink.put(static_cast<uint8_t>(bits >> 8));
      sink.put(static_cast<uint8_t>(bits));
      bits = 0;
      pending = 0;
    }
  }
  // Two groups hold one byte, three hold two; a lone group holds none.
  if (pending >= 2) sink.put(static_cast<uint8_t>(bits >> (6 * pending - 8)));
  if (pending == 3) sink.put(static_cast<uint8_t>(bits >> 2));
  return static_cast<ptrdiff_t>(sink.count());
}

size_t base64EncodeInto(const uint8_t* bytes, size_t length, char* buffer, size_t capacity) {
  uft::CountingSink<char> sink(buffer, capacity);
  for (size_t i = 0; i < length; i += 3) {
    size_t n = length - i < 3 ? length - i : 3;
    uint32_t bits = static_cast<uint32_t>(bytes[i]) << 16;
    if (n > 1) bits |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) bits |= bytes[i + 2];
    sink.put(kBase64Alphabet[(bits >> 18) & 63]);
    sink.put(kBase64Alphabet[(bits >> 12) & 63]);
    sink.put(n > 1 ? kBase64Alphabet[(bits >> 6) & 63] : '=');
    sink.put(n > 2 ? kBase64Alphabet[bits & 63] : '=');
  }
  return sink.count();
}

ptrdiff_t percentDecodeInto(const char* text, uint8_t* buffer, size_t capacity) {
  return uft::percentDecodeRange(text, text + std::strlen(text), kDecodeIntoText, buffer, capacity);
}

Data decodeText(const char* text, TextDecoder decoder) {
  ptrdiff_t count = decoder(text, nullptr, 0);
  if (count < 0 || static_cast<uint64_t>(count) > UINT32_MAX) return Data();
  uint32_t length = static_cast<uint32_t>(count);
  uft::Value buffer = uft::Buffer::create(length, uft::kBufferWritable);
  uft::Buffer::resize(&buffer, length);
  uft::Buffer::pin(buffer);
  decoder(text, uft::Buffer::writableData(buffer), length);
  uft::Buffer::unpin(buffer);
  return Data::fromUftBuffer(buffer);
}

Data base64Decode(const String& text) {
  if (text.isNull()) return Data();
  return decodeText(text.data(), base64DecodeInto);
}

String base64Encode(const Data& bytes) {
  if (bytes.isNull()) return String();
  size_t length = 0;
  const uint8_t* data = bytes.data(&length);
  std::string encoded(base64EncodeInto(data, length, nullptr, 0), '\0');
  base64EncodeInto(data, length, encoded.data(), encoded.size());
  return String::fromBytes(encoded.data(), encoded.size());
}

String formatDate(int64_t unixMillis) {
  // A Java long near its limit saturates instead of wrapping.
  int64_t millis = 0;
  if (__builtin_add_overflow(unixMillis, uft::Date::kUnixEpoch, &millis))
    millis = std::numeric_limits<int64_t>::max();
  return String::fromUftString(uft::Date::toW3CDTFString(millis));
}

int64_t parseDate(const String& text) {
  size_t length = 0;
  const char* bytes = text.data(&length);
  // The foundation's parser reads any text; only a four-digit year parses.
  if (length < 4) return 0;
  for (size_t i = 0; i < 4; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return 0;
  }
  int64_t millis = uft::Date::parseW3CDTF(String::uftString(text));
  return millis == 0 ? 0 : millis - uft::Date::kUnixEpoch;
}

}  // namespace dp
