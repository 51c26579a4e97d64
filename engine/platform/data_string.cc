/*
 * Implements text and byte values made of two words: a provider and a handle that only this
 * provider can interpret. The factories create or share a foundation object, leak its reference
 * into a handle and adopt it with the matching provider; ProviderValue then reads, copies and
 * releases through that provider. A string value holds one reference, a buffer value one reference
 * and one pin, and an external view owns nothing. Going back, uftString and uftBuffer return the
 * handle's own object when the provider matches and build a new one otherwise.
 */
#include "platform/data_string.h"

#include <new>

#include "foundation/buffer.h"
#include "foundation/buffer_manager.h"
#include "foundation/runtime.h"
#include "foundation/string.h"
#include "platform/never_destroyed.h"

namespace dp {
namespace {

// The Value made here has a reference of its own, so its destruction leaves the handle's reference
// in place. Where that reference is to be given up, adoptWord is used instead.
uft::Value valueOf(uintptr_t handle) { return uft::Value::fromWord(handle); }

// The string providers hold one reference on a foundation string Value of
// the kind (uft::String or uft::UTF16String) whose code units take
// kUnitBytes bytes.
template <class Kind, size_t kUnitBytes>
class UftStringProvider final : public ValueProvider {
 public:
  const void* providerId() const override { return &kMarker; }
  const void* data(uintptr_t handle, size_t* length) const override {
    uft::Value string = valueOf(handle);
    // The length is in bytes: three UTF-16 code units report 6. The returned pointer outlives the
    // local Value because the handle's own reference keeps the string alive.
    if (length != nullptr) *length = kUnitBytes * Kind::length(string);
    return Kind::data(string);
  }
  void copy(const ValueWords& source, ValueWords* destination) const override {
    // The copy shares the string: one more reference, then the same two words.
    uft::Value::addRefWord(source.handle);
    *destination = source;
  }
  void release(uintptr_t handle) const override { uft::Value::releaseWord(handle); }

 private:
  // Each instantiation has its own marker, so the UTF-8 and UTF-16 providers have different ids.
  static constexpr char kMarker = 0;
};

using Utf8StringProvider = UftStringProvider<uft::String, 1>;
using Utf16StringProvider = UftStringProvider<uft::UTF16String, 2>;

// The handle is a foundation buffer that the value pins once.
class BufferProvider final : public ValueProvider {
 public:
  // Public, unlike the other markers, because Data::uftBuffer compares against it.
  static constexpr char kMarker = 0;

  const void* providerId() const override { return &kMarker; }
  const void* data(uintptr_t handle, size_t* length) const override {
    uft::Value buffer = valueOf(handle);
    if (length != nullptr) *length = uft::Buffer::length(buffer);
    return uft::Buffer::data(buffer);
  }
  void copy(const ValueWords& source, ValueWords* destination) const override {
    uft::Value buffer = valueOf(source.handle);
    // Every value has its own pin as well as its own reference, since release gives up one of
    // each. leakWord passes the local Value's reference on to the copy.
    uft::Buffer::pin(buffer);
    *destination = {this, buffer.leakWord()};
  }
  void release(uintptr_t handle) const override {
    // Adopting takes over the value's reference, which is dropped only when this local goes, so
    // the buffer is still alive for the unpin.
    uft::Value buffer = uft::Value::adoptWord(handle);
    uft::Buffer::unpin(buffer);
  }
};

// The providers are never destroyed: values in statics release through
// them at exit, whatever order the statics go in.
const BufferProvider& bufferProvider() {
  static NeverDestroyed<BufferProvider> provider;
  return provider.get();
}

// The length of a foundation buffer of `length` bytes: past 32 bits it
// cannot be held, which raises std::bad_alloc instead of wrapping.
uint32_t bufferLength(size_t length) {
  if (length > UINT32_MAX) uft::throwSizeOverflow();
  return static_cast<uint32_t>(length);
}

// A new buffer-backed value of a copy of the bytes.
ValueWords pinnedCopy(const void* bytes, size_t length) {
  uft::Value buffer = uft::Buffer::fromBytes(bytes, bufferLength(length));
  uft::Buffer::pin(buffer);
  return {&bufferProvider(), buffer.leakWord()};
}

// The handle is the address of an ExternalData's {bytes, length} words.
class ExternalBytesProvider final : public ValueProvider {
 public:
  const void* providerId() const override { return &kMarker; }
  const void* data(uintptr_t handle, size_t* length) const override {
    const auto* view = reinterpret_cast<const ExternalData::Bytes*>(handle);
    if (length != nullptr) *length = view->length;
    return view->bytes;
  }
  // The copy owns its bytes: it no longer depends on the caller's memory.
  void copy(const ValueWords& source, ValueWords* destination) const override {
    const auto* view = reinterpret_cast<const ExternalData::Bytes*>(source.handle);
    *destination = pinnedCopy(view->bytes, view->length);
  }
  // The handle is an address inside the ExternalData itself; nothing was allocated or counted for
  // it.
  void release(uintptr_t) const override {}

 private:
  static constexpr char kMarker = 0;
};

const Utf8StringProvider& utf8Provider() {
  static NeverDestroyed<Utf8StringProvider> provider;
  return provider.get();
}

const Utf16StringProvider& utf16Provider() {
  static NeverDestroyed<Utf16StringProvider> provider;
  return provider.get();
}

const ExternalBytesProvider& externalProvider() {
  static NeverDestroyed<ExternalBytesProvider> provider;
  return provider.get();
}

// The manager of a foundation buffer that exposes a copy of any Data. It
// lives exactly as long as the one buffer it serves.
class DPBufferManager final : public uft::BufferManager {
 public:
  // Copying goes through the source's provider, so an external view becomes a pinned buffer here
  // and the new foundation buffer does not depend on the caller's memory.
  explicit DPBufferManager(const Data& source) : m_copy(source) {}

  void init(uft::BufferStruct* payload, uint32_t size, uint32_t) override {
    size_t length = 0;
    payload->manager = this;
    // The payload points straight into m_copy, which stays valid until release deletes this
    // manager. The const_cast goes with the immutable flag set below.
    payload->data = const_cast<uint8_t*>(m_copy.data(&length));
    payload->length = static_cast<uint32_t>(length);  // checked by uftBuffer
    payload->capacity = size;
    payload->flags = uft::kBufferImmutable;
    payload->pins = 0;
  }
  // The bytes belong to m_copy and the buffer is immutable, so there is nothing to enlarge.
  void grow(uft::BufferStruct*, uint32_t) override {}
  void derive(uft::BufferStruct* source, uft::BufferStruct* destination, uint32_t flags) override {
    uft::Buffer::defaultManager()->derive(source, destination, flags);
  }
  void pin(uft::BufferStruct* payload) override { ++payload->pins; }
  void unpin(uft::BufferStruct* payload) override { --payload->pins; }
  // Ends m_copy along with the manager, so a manager must come from new and serve a single buffer,
  // as in Data::uftBuffer.
  void release(uft::BufferStruct*) override { delete this; }
  uft::Value typeName() const override { return uft::String::fromCString("dp::DPBufferManager"); }

 private:
  Data m_copy;
};

}  // namespace

// --- ProviderValue ---

ProviderValue& ProviderValue::operator=(const ProviderValue& other) {
  // Without this test, self-assignment would empty m_words and then copy from the emptied value,
  // losing the content.
  if (this != &other) {
    ValueWords old = m_words;
    m_words = {};
    copyFrom(other);
    // Released after the copy has been made, so content that both values share never loses its
    // last reference in between.
    if (old.provider != nullptr) old.provider->release(old.handle);
  }
  return *this;
}

ProviderValue& ProviderValue::operator=(ProviderValue&& other) noexcept {
  if (this != &other) {
    clear();
    m_words = other.m_words;
    other.m_words = {};
  }
  return *this;
}

const void* ProviderValue::rawData(size_t* length) const {
  if (m_words.provider == nullptr) {
    if (length != nullptr) *length = 0;
    return nullptr;
  }
  return m_words.provider->data(m_words.handle, length);
}

void ProviderValue::copyFrom(const ProviderValue& other) {
  // A null source leaves m_words as they are, so callers must start from empty words.
  if (other.m_words.provider != nullptr) other.m_words.provider->copy(other.m_words, &m_words);
}

void ProviderValue::clear() {
  ValueWords old = m_words;
  // The words are emptied before the release, so the value already reads as null while the
  // provider runs.
  m_words = {};
  if (old.provider != nullptr) old.provider->release(old.handle);
}

// --- String ---

String::String(const char* utf8) {
  if (utf8 != nullptr) adopt(&utf8Provider(), uft::String::fromCString(utf8).leakWord());
}

String String::fromBytes(const char* utf8, size_t length) {
  String string;
  if (utf8 != nullptr) string.adopt(&utf8Provider(), uft::String::fromBytes(utf8, length).leakWord());
  return string;
}

String String::fromUftString(const uft::Value& value) {
  String string;
  // The copied Value adds a reference for the new string to keep; the caller's own is unaffected.
  if (!value.isNull()) string.adopt(&utf8Provider(), uft::Value(value).leakWord());
  return string;
}

String String::fromUTF16(const uint16_t* units) {
  return units == nullptr ? String() : fromUftString(uft::String::fromUTF16(units));
}

String String::fromUTF16(const uint16_t* units, size_t count) {
  return units == nullptr ? String() : fromUftString(uft::String::fromUTF16Units(units, count));
}

uft::Value String::uftString(const String& string) {
  if (string.isNull()) return uft::Value();
  // Comparing addresses is enough because utf8Provider always returns the same object. The result
  // shares the string instead of copying its bytes.
  if (string.provider() == &utf8Provider()) return uft::Value::fromWord(string.handle());
  size_t length = 0;
  const char* bytes = string.data(&length);
  return uft::String::fromBytes(bytes, length);
}

uft::Value String::uftStringValue(const String& string) { return uftString(string); }

size_t String::length() const {
  // Counts bytes, not characters: a two-byte UTF-8 letter counts as 2.
  size_t length = 0;
  (void)rawData(&length);
  return length;
}

// --- UTF16String ---

UTF16String UTF16String::fromUTF8(const char* utf8) {
  return utf8 == nullptr ? UTF16String() : fromUTF8(uft::UTF16String::fromUTF8(utf8));
}

// Converts nothing: the value must already be a UTF-16 string. The other overloads make such a
// value first and end here.
UTF16String UTF16String::fromUTF8(const uft::Value& utf16) {
  UTF16String string;
  if (!utf16.isNull()) string.adopt(&utf16Provider(), uft::Value(utf16).leakWord());
  return string;
}

UTF16String UTF16String::fromUTF8(const String& utf8) {
  if (utf8.isNull()) return UTF16String();
  size_t length = 0;
  const char* bytes = utf8.data(&length);
  return fromUTF8(uft::UTF16String::fromUTF8Bytes(bytes, length));
}

UTF16String UTF16String::fromUTF8(const uint16_t* units) {
  return units == nullptr ? UTF16String() : fromUTF8(uft::UTF16String::fromCodeUnits(units));
}

// --- Data ---

Data::Data(const void* bytes, size_t length) {
  // Only a null pointer gives the null value; a non-null pointer with length 0 gives an empty
  // buffer that is not null.
  if (bytes != nullptr) {
    ValueWords words = pinnedCopy(bytes, length);
    adopt(words.provider, words.handle);
  }
}

Data Data::fromUftBuffer(const uft::Value& buffer) {
  Data data;
  if (!buffer.isNull()) {
    // Balances the unpin in BufferProvider::release.
    uft::Buffer::pin(buffer);
    data.adopt(&bufferProvider(), uft::Value(buffer).leakWord());
  }
  return data;
}

// The returned object is built directly in the caller's variable, without a move, so the handle's
// address of m_bytes stays right.
ExternalData Data::overBytes(const void* bytes, size_t length) { return ExternalData(bytes, length); }

uft::Value Data::uftBuffer(const Data& data) {
  if (data.isNull()) return uft::Value();
  if (data.provider()->providerId() == &BufferProvider::kMarker) {
    return uft::Value::fromWord(data.handle());
  }
  // Checked before the manager is allocated, so an oversized length throws with nothing to free,
  // and DPBufferManager::init can narrow the length without loss.
  uint32_t length = bufferLength(data.length());
  auto* manager = new DPBufferManager(data);
  return uft::Buffer::createWithManager(length, manager, uft::kBufferImmutable);
}

size_t Data::length() const {
  size_t length = 0;
  (void)rawData(&length);
  return length;
}

ExternalData::ExternalData(const void* bytes, size_t length) : m_bytes{bytes, length} {
  // The handle refers to m_bytes, which is filled by now. With null bytes nothing is adopted and
  // length() answers 0, whatever length was passed.
  if (bytes != nullptr) adopt(&externalProvider(), reinterpret_cast<uintptr_t>(&m_bytes));
}

}  // namespace dp
