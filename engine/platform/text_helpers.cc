#include "platform/text_helpers.h"

#include <array>
#include <string>

#include "foundation/buffer.h"
#include "foundation/buffer_manager.h"
#include "foundation/date.h"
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

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Counts every byte and stores those that fit.
class ByteSink {
 public:
  ByteSink(uint8_t* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}
  void put(uint8_t byte) {
    if (m_count < m_capacity) m_buffer[m_count] = byte;
    ++m_count;
  }
  [[nodiscard]] size_t count() const { return m_count; }

 private:
  uint8_t* m_buffer;
  size_t m_capacity;
  size_t m_count = 0;
};

// A foundation string of the value's bytes through a foundation string
// operation, as a platform string; null for null.
String throughFoundation(const String& text, uft::Value (*operation)(const uft::Value&)) {
  if (text.isNull()) return String();
  return String::fromUftString(operation(String::uftString(text)));
}

}  // namespace

String urlDecode(const String& text) {
  return throughFoundation(text,
                           [](const uft::Value& s) { return uft::URL::percentDecode(s, true); });
}

String urlEncode(const String& text) {
  return throughFoundation(text,
                           [](const uft::Value& s) { return uft::URL::percentEncode(s, false); });
}

ptrdiff_t base64DecodeInto(const char* text, uint8_t* buffer, size_t capacity) {
  ByteSink sink(buffer, capacity);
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
  size_t count = 0;
  auto put = [&](char c) {
    if (count < capacity) buffer[count] = c;
    ++count;
  };
  for (size_t i = 0; i < length; i += 3) {
    size_t n = length - i < 3 ? length - i : 3;
    uint32_t bits = static_cast<uint32_t>(bytes[i]) << 16;
    if (n > 1) bits |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) bits |= bytes[i + 2];
    put(kBase64Alphabet[(bits >> 18) & 63]);
    put(kBase64Alphabet[(bits >> 12) & 63]);
    put(n > 1 ? kBase64Alphabet[(bits >> 6) & 63] : '=');
    put(n > 2 ? kBase64Alphabet[bits & 63] : '=');
  }
  return count;
}

ptrdiff_t percentDecodeInto(const char* text, uint8_t* buffer, size_t capacity) {
  ByteSink sink(buffer, capacity);
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '%') {
      int high = hexValue(p[1]);
      if (high < 0) return -1;
      // p[1] is a digit, so p[2] is at most the terminating NUL.
      int low = hexValue(p[2]);
      if (low >= 0) {
        sink.put(static_cast<uint8_t>(high << 4 | low));
        p += 2;
        continue;
      }
      // Only one digit: no escape; the "%" and what follows stay as text.
    }
    sink.put(*p == '+' ? ' ' : static_cast<uint8_t>(*p));
  }
  return static_cast<ptrdiff_t>(sink.count());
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
  return String::fromUftString(uft::Date::toW3CDTFString(unixMillis + uft::Date::kUnixEpoch));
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
