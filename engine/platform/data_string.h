#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

namespace dp {

class ValueProvider;

// The two words of a platform value: the provider that gives the handle its
// meaning, and the handle. A null provider is the null value (handle 0).
struct ValueWords {
  const ValueProvider* provider = nullptr;
  uintptr_t handle = 0;
};

// The one interface behind dp::String, dp::Data and dp::UTF16String. The
// built-in providers are singletons created on first use and never
// destroyed, so values held in statics may go at exit in any order; values
// never delete providers.
class ValueProvider {
 public:
  virtual ~ValueProvider() = default;
  // The address of a marker private to the provider class.
  [[nodiscard]] virtual const void* providerId() const = 0;
  // The first byte of the handle's content; *length (when given) receives
  // the content's length in bytes.
  [[nodiscard]] virtual const void* data(uintptr_t handle, size_t* length) const = 0;
  // Fills both words of `destination` with an independent value of the same
  // content; destination holds nothing before.
  virtual void copy(const ValueWords& source, ValueWords* destination) const = 0;
  // Gives up whatever the handle holds.
  virtual void release(uintptr_t handle) const = 0;
};

// What the three value types share: owning the two words. Copying goes
// through the provider's copy, destruction through its release.
class ProviderValue {
 public:
  [[nodiscard]] bool isNull() const { return m_words.provider == nullptr; }
  [[nodiscard]] const ValueProvider* provider() const { return m_words.provider; }
  [[nodiscard]] uintptr_t handle() const { return m_words.handle; }

 protected:
  ProviderValue() = default;
  ProviderValue(const ProviderValue& other) { copyFrom(other); }
  ProviderValue(ProviderValue&& other) noexcept : m_words(other.m_words) { other.m_words = {}; }
  ProviderValue& operator=(const ProviderValue& other);
  ProviderValue& operator=(ProviderValue&& other) noexcept;
  ~ProviderValue() { clear(); }

  // The content's first byte and length; null and 0 for the null value.
  const void* rawData(size_t* length) const;
  // Takes over a handle for a value that holds nothing yet.
  void adopt(const ValueProvider* provider, uintptr_t handle) { m_words = {provider, handle}; }

 private:
  void copyFrom(const ProviderValue& other);
  void clear();

  ValueWords m_words;
};

// UTF-8 text.
class String : public ProviderValue {
 public:
  String() = default;
  // A new foundation string of the NUL-terminated text; null for null.
  explicit String(const char* utf8);

  // A new foundation string of exactly `length` bytes; null for null.
  [[nodiscard]] static String fromBytes(const char* utf8, size_t length);
  // Shares a foundation string value (one reference); null for null.
  [[nodiscard]] static String fromUftString(const uft::Value& string);
  // UTF-16 converted to UTF-8: NUL-terminated, or `count` code units.
  [[nodiscard]] static String fromUTF16(const uint16_t* units);
  [[nodiscard]] static String fromUTF16(const uint16_t* units, size_t count);
  // The foundation string of a platform string: its own handle when it is
  // backed by a foundation string, else a new string of its bytes; null for
  // the null string. uftStringValue is the same operation.
  [[nodiscard]] static uft::Value uftString(const String& string);
  [[nodiscard]] static uft::Value uftStringValue(const String& string);

  // The bytes (NUL-terminated for the built-in provider) and their count.
  [[nodiscard]] const char* data(size_t* length = nullptr) const {
    return static_cast<const char*>(rawData(length));
  }
  [[nodiscard]] size_t length() const;
};

// UTF-16 text; lengths are in bytes (2 per code unit).
class UTF16String : public ProviderValue {
 public:
  UTF16String() = default;

  // UTF-8 converted; a foundation UTF-16 value shared; a platform string's
  // bytes converted; NUL-terminated UTF-16 copied. Null gives null.
  [[nodiscard]] static UTF16String fromUTF8(const char* utf8);
  [[nodiscard]] static UTF16String fromUTF8(const uft::Value& utf16);
  [[nodiscard]] static UTF16String fromUTF8(const String& string);
  [[nodiscard]] static UTF16String fromUTF8(const uint16_t* units);

  [[nodiscard]] const uint16_t* data(size_t* byteLength = nullptr) const {
    return static_cast<const uint16_t*>(rawData(byteLength));
  }
};

class ExternalData;

// Bytes.
class Data : public ProviderValue {
 public:
  Data() = default;
  // A new foundation buffer holding a copy of the bytes; null for null.
  Data(const void* bytes, size_t length);

  // Shares a foundation buffer (one reference and one pin); null for null.
  [[nodiscard]] static Data fromUftBuffer(const uft::Value& buffer);
  // A value over the caller's bytes, which must outlive it; copying it makes
  // a self-contained Data. A null pointer gives the null value.
  [[nodiscard]] static ExternalData overBytes(const void* bytes, size_t length);
  // The foundation buffer of any Data: the handle itself for a buffer-backed
  // value, else a new buffer that owns a copy of the value; null for null.
  [[nodiscard]] static uft::Value uftBuffer(const Data& data);

  [[nodiscard]] const uint8_t* data(size_t* length = nullptr) const {
    return static_cast<const uint8_t*>(rawData(length));
  }
  [[nodiscard]] size_t length() const;
};

// A Data over bytes that the caller owns: provider, handle, bytes, length;
// the handle is the address of its own bytes word. It lives only as long as
// the caller's bytes and cannot be copied as such (a copy is a Data).
class ExternalData : public Data {
 public:
  ExternalData(const void* bytes, size_t length);
  ExternalData(const ExternalData&) = delete;
  ExternalData& operator=(const ExternalData&) = delete;

  // The handle's view of the caller's bytes.
  struct Bytes {
    const void* bytes;
    size_t length;
  };

 private:
  Bytes m_bytes;
};

}  // namespace dp
