/*
 * These tests pin down how the platform's String, UTF16String and Data values share, copy and
 * convert storage owned by the foundation library. A value reaches its bytes through a provider
 * and a handle. Foundation-backed values are shared by counting references or pins, while values
 * of another provider are converted by copying. The fakes here supply such another provider over
 * static text, and the counts and addresses show which of the two took place.
 */
#include "platform/data_string.h"

#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "foundation/buffer.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "platform/string_list.h"

namespace dp {
namespace {

// Builds from the reported length, not up to a terminator, so that embedded zero bytes would show
// in a comparison.
std::string text(const String& string) {
  size_t length = 0;
  const char* bytes = string.data(&length);
  return std::string(bytes, length);
}

// A provider of static text that is not a foundation string.
class StaticTextProvider final : public ValueProvider {
 public:
  // The id is the object's own address, which no other live provider can share, so values over it
  // are not taken for foundation strings.
  const void* providerId() const override { return this; }
  const void* data(uintptr_t handle, size_t* length) const override {
    const char* text = reinterpret_cast<const char*>(handle);
    if (length != nullptr) *length = std::strlen(text);
    return text;
  }
  // The handle is the text pointer itself and the text is static, so copying the words is enough
  // and release has nothing to free.
  void copy(const ValueWords& source, ValueWords* destination) const override {
    *destination = source;
  }
  void release(uintptr_t) const override {}
};

// A String or Data over static text of that provider.
template <class Base>
class Foreign : public Base {
 public:
  // Hands the text to the base as if the provider had made it. The tests declare the provider
  // before the object, so it is destroyed after it.
  Foreign(const ValueProvider* provider, const char* text) {
    this->adopt(provider, reinterpret_cast<uintptr_t>(text));
  }
};

TEST(DataStringTest, NullAndEmptyStrings) {
  String null(static_cast<const char*>(nullptr));
  EXPECT_TRUE(null.isNull());
  EXPECT_EQ(null.data(), nullptr);
  EXPECT_EQ(null.length(), 0u);
  EXPECT_TRUE(String::uftString(null).isNull());

  // Empty is not null: both have length 0, but isNull tells them apart.
  String empty("");
  EXPECT_FALSE(empty.isNull());
  EXPECT_EQ(empty.length(), 0u);
  EXPECT_TRUE(String::fromUftString(uft::Value()).isNull());
  // A null pointer gives a null string whatever the length, so the 3 bytes are not read.
  EXPECT_TRUE(String::fromBytes(nullptr, 3).isNull());
}

TEST(DataStringTest, StringsShareTheFoundationString) {
  uft::Value value = uft::String::fromCString("shared");
  uint32_t before = value.block()->count();
  {
    String string = String::fromUftString(value);
    String copy = string;
    // One reference each for string and copy; converting from the foundation value does not
    // duplicate the characters.
    EXPECT_EQ(value.block()->count(), before + 2);
    EXPECT_EQ(String::uftString(copy), value);  // the handle itself
    EXPECT_EQ(String::uftStringValue(copy), value);
    EXPECT_EQ(text(copy), "shared");
    String assigned;
    // The first assignment adds a reference to the shared string and the second must drop it
    // again. A leak in either would show in the count after the scope.
    assigned = copy;
    assigned = String("other");
    EXPECT_EQ(text(assigned), "other");
  }
  EXPECT_EQ(value.block()->count(), before);

  // Measured up to the first zero byte, the length would be 1.
  String bytes = String::fromBytes("a\0b", 3);
  EXPECT_EQ(bytes.length(), 3u);
}

TEST(DataStringTest, ForeignProvidersConvertByCopying) {
  StaticTextProvider provider;
  Foreign<String> foreign(&provider, "foreign text");
  uft::Value converted = String::uftString(foreign);
  ASSERT_TRUE(converted.isString());
  EXPECT_TRUE(uft::String::equalsCString(converted, "foreign text"));
}

TEST(DataStringTest, UTF16Conversions) {
  // The units are H, U+00E9, the surrogate pair for U+1F600 and a terminator. In UTF-8 they take
  // 1, 2 and 4 bytes, 7 in all.
  const uint16_t units[] = {0x48, 0xE9, 0xD83D, 0xDE00, 0};
  String utf8 = String::fromUTF16(units);
  EXPECT_EQ(text(utf8), "H\xC3\xA9\xF0\x9F\x98\x80");
  // A count of 2 stops just before the surrogate pair, and no terminator is needed.
  EXPECT_EQ(text(String::fromUTF16(units, 2)), "H\xC3\xA9");
  EXPECT_TRUE(String::fromUTF16(nullptr).isNull());

  UTF16String wide = UTF16String::fromUTF8(utf8);
  size_t byteLength = 0;
  const uint16_t* data = wide.data(&byteLength);
  // The length is in bytes, not units: four units of two bytes, without the terminator.
  ASSERT_EQ(byteLength, 8u);
  EXPECT_EQ(std::memcmp(data, units, 8), 0);
  EXPECT_EQ(UTF16String::fromUTF8("H\xC3\xA9").data()[1], 0xE9);
  // Given UTF-16 units, fromUTF8 yields the same units, so index 2 is the high surrogate.
  EXPECT_EQ(UTF16String::fromUTF8(units).data()[2], 0xD83D);
  EXPECT_TRUE(UTF16String::fromUTF8(static_cast<const char*>(nullptr)).isNull());
}

TEST(DataStringTest, DataOwnsACopyAndPinsIt) {
  char bytes[] = "abc";
  Data data(bytes, 3);
  bytes[0] = 'x';
  EXPECT_EQ(std::memcmp(data.data(), "abc", 3), 0);
  uft::Value buffer = Data::uftBuffer(data);
  // The one pin belongs to data. The plain handle in buffer adds none; a second Data over the same
  // buffer does, and drops it at the end of its scope.
  EXPECT_EQ(uft::Buffer::payload(buffer)->pins, 1);
  {
    Data copy = data;
    EXPECT_EQ(uft::Buffer::payload(buffer)->pins, 2);
    EXPECT_EQ(Data::uftBuffer(copy), buffer);  // the very buffer, not a copy
  }
  EXPECT_EQ(uft::Buffer::payload(buffer)->pins, 1);

  Data shared = Data::fromUftBuffer(buffer);
  EXPECT_EQ(shared.data(), data.data());
  EXPECT_TRUE(Data(nullptr, 4).isNull());
  EXPECT_TRUE(Data::uftBuffer(Data()).isNull());
}

TEST(DataStringTest, CopiedExternalDataOutlivesTheBytes) {
  std::string bytes = "caller bytes";
  // The external value points at the caller's bytes, as the equal address shows. Turning it into a
  // Data or a buffer makes a copy, and both must be made before the bytes change.
  ExternalData external = Data::overBytes(bytes.data(), bytes.size());
  EXPECT_EQ(external.data(), reinterpret_cast<const uint8_t*>(bytes.data()));
  Data copy = external;
  uft::Value buffer = Data::uftBuffer(external);
  // The size stays the same, so the string is overwritten in place and anything still pointing at
  // it would now read '#'.
  bytes.assign(bytes.size(), '#');
  EXPECT_EQ(std::memcmp(copy.data(), "caller bytes", 12), 0);
  // The handle alone holds no pin, so the buffer is pinned for as long as its bytes are read.
  uft::Buffer::pin(buffer);
  EXPECT_EQ(std::memcmp(uft::Buffer::data(buffer), "caller bytes", 12), 0);
  EXPECT_EQ(uft::Buffer::length(buffer), 12u);
  uft::Buffer::unpin(buffer);
  EXPECT_TRUE(Data::overBytes(nullptr, 2).isNull());
}

// A length past 32 bits cannot be a foundation buffer: it raises rather
// than wrapping to a short copy. The bytes are never read.
TEST(DataStringTest, LengthsPast32BitsAreRefused) {
  if (sizeof(size_t) <= 4) GTEST_SKIP() << "no such lengths here";
  const char byte = 'a';
  // The value is 4294967297, whose low 32 bits are 1: cut to 32 bits, it would pass as a one-byte
  // buffer.
  size_t tooLong = static_cast<size_t>(UINT32_MAX) + 2;
  EXPECT_THROW(Data(&byte, tooLong), std::bad_alloc);
  // Wrapping the bytes does not throw, since nothing is copied yet; the conversion to a buffer
  // does.
  ExternalData external = Data::overBytes(&byte, tooLong);
  EXPECT_THROW(static_cast<void>(Data::uftBuffer(external)), std::bad_alloc);
}

TEST(DataStringTest, BufferOverAnyDataLivesOnItsOwn) {
  StaticTextProvider provider;
  uft::Value buffer;
  {
    // The inner scope destroys the Data before the buffer is looked at, so the buffer must hold
    // what it needs by itself.
    Foreign<Data> foreign(&provider, "");
    buffer = Data::uftBuffer(foreign);
  }
  EXPECT_EQ(uft::Buffer::length(buffer), 0u);
  EXPECT_TRUE(uft::String::equalsCString(buffer.toString(), "dp::DPBufferManager"));
}

TEST(DataStringTest, StringListItems) {
  // The second item is an integer and reads as the text "2". An index equal to the count gives a
  // null string, not a failure.
  uft::Value vector = uft::Vector::pair(uft::String::fromCString("one"), uft::Value::fromInt(2));
  StringList* list = StringList::create(vector);
  EXPECT_EQ(list->interfaceId(), kInterfaceStringList);
  EXPECT_EQ(list->getOptionalInterface("anything"), nullptr);
  EXPECT_EQ(list->count(), 2u);
  EXPECT_EQ(text(list->item(0)), "one");
  EXPECT_EQ(text(list->item(1)), "2");
  EXPECT_TRUE(list->item(2).isNull());
  list->release();
}

}  // namespace
}  // namespace dp
