/*
 * Checks when a StringBuffer writes into its backing and when it copies first. A buffer is a start
 * pointer and a length over a backing String or byte Buffer, which other values may hold as well.
 * The tests set up who holds the backing, write through the buffer, and then compare the content,
 * the identity of the backing and the text the other holders see. Byte Buffers also count pins,
 * one for each StringBuffer descriptor that views them. The rest covers replacing, length limits,
 * character boundaries, trimming and names.
 */
#include "foundation/string_buffer.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/buffer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace {

using uft::Buffer;
using uft::String;
using uft::StringBuffer;
using uft::Value;

constexpr uint32_t kEnd = StringBuffer::kToEnd;

// Takes the length from the buffer and not from a terminator, because a view can end in the middle
// of its backing.
std::string content(const Value& buffer) {
  return std::string(StringBuffer::chars(buffer), StringBuffer::length(buffer));
}
// The cast is unchecked, so the argument must be a StringBuffer.
StringBuffer::Payload* payloadOf(const Value& buffer) {
  return static_cast<StringBuffer::Payload*>(buffer.payload());
}
// Returns a reference, so that looking at the backing adds no holder; an extra holder would make
// the next write copy. The reference names the field in the payload, so after a write it shows the
// new backing.
const Value& backing(const Value& buffer) { return payloadOf(buffer)->backing; }
// Builds the content by appending, so the buffer gets a backing that no other value holds and can
// be written in place, unlike a view of a held string.
Value bufferOf(const std::string& text) {
  Value buffer = StringBuffer::create(0);
  StringBuffer::appendBytes(buffer, text.data(), static_cast<uint32_t>(text.size()));
  return buffer;
}

class StringBufferTest : public RuntimeBalanceTest {};

// --- Creation and room ---

TEST_F(StringBufferTest, CopiesReserveHalfAsMuchAgain) {
  Value buffer = StringBuffer::create(0);
  ASSERT_TRUE(StringBuffer::isStringBuffer(buffer));
  EXPECT_EQ(StringBuffer::length(buffer), 0u);
  EXPECT_EQ(String::length(backing(buffer)), 0u);
  StringBuffer::appendChar(buffer, 'a');
  // The length of the backing is the room, not the content. One byte needs (3 * 1) >> 1 = 1, so
  // there is no spare and the second append has to copy again.
  EXPECT_EQ(String::length(backing(buffer)), 1u);
  StringBuffer::appendChar(buffer, 'b');
  EXPECT_EQ(String::length(backing(buffer)), 3u);  // (3 * 2) >> 1
  const uintptr_t before = backing(buffer).word();  // a held copy would share it
  StringBuffer::appendChar(buffer, 'c');
  EXPECT_EQ(backing(buffer).word(), before) << "the third byte fits in place";
  EXPECT_EQ(content(buffer), "abc");
}

TEST_F(StringBufferTest, AppendForms) {
  struct Case {
    const char* name;
    void (*append)(const Value& buffer);
    const char* appended;
  };
  // A null source appends the text "null" instead of nothing. The last three rows append from the
  // buffer's own bytes, so the source has to survive the buffer making room for it. The lambdas
  // capture nothing, which lets them convert to the plain function pointers of the table.
  const Case kCases[] = {
      {"null string", [](const Value& b) { StringBuffer::appendString(b, Value()); }, "null"},
      {"null buffer", [](const Value& b) { StringBuffer::appendBuffer(b, Value()); }, "null"},
      {"string", [](const Value& b) { StringBuffer::appendString(b, str("xy")); }, "xy"},
      {"C string", [](const Value& b) { StringBuffer::appendCString(b, "q"); }, "q"},
      {"int", [](const Value& b) { StringBuffer::appendInt(b, -5); }, "-5"},
      {"float 0.1", [](const Value& b) { StringBuffer::appendFloat(b, 0.1f); }, "0.1"},
      {"float 1e20", [](const Value& b) { StringBuffer::appendFloat(b, 1e20f); }, "1e+20"},
      {"itself", [](const Value& b) { StringBuffer::appendBuffer(b, b); }, "ab"},
      // The copy that makes room frees the old bytes: the source is found again.
      {"its own C string",
       [](const Value& b) { StringBuffer::appendCString(b, StringBuffer::cString(b)); }, "ab"},
      {"its own tail", [](const Value& b) { StringBuffer::appendBytes(b, StringBuffer::chars(b) + 1, 1); },
       "b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value buffer = bufferOf("ab");
    c.append(buffer);
    EXPECT_EQ(content(buffer), std::string("ab") + c.appended);
  }
}

// --- Copy on write: views, shared strings and atoms ---

TEST_F(StringBufferTest, ViewOfAHeldStringCopiesOnWrite) {
  Value string = str("0123456789");
  Value view = StringBuffer::substring(string, 0, 3);
  // The test still holds the string, so these bytes cannot go over its "34": the view moves to a
  // backing of its own.
  StringBuffer::appendBytes(view, "ab", 2);
  EXPECT_EQ(content(view), "012ab");
  EXPECT_EQ(textOf(string), "0123456789");
  EXPECT_NE(backing(view), string);
}

TEST_F(StringBufferTest, ViewOfAReleasedStringWritesInPlace) {
  Value string = str("0123456789");
  Value view = StringBuffer::substring(string, 0, 3);
  // The address is taken while the string is still held. After the release the view alone keeps
  // these bytes alive, so the pointer remains valid as long as the write stays in place.
  const char* bytes = String::data(string);
  string.release();
  StringBuffer::appendBytes(view, "ab", 2);
  EXPECT_EQ(StringBuffer::chars(view), bytes);
  // The two new bytes land right behind the view's "012", over the old "34". The bytes after them
  // are spare room to the view and keep their old values.
  EXPECT_EQ(std::string(bytes, 10), "012ab56789");
}

TEST_F(StringBufferTest, AtomBytesAreNeverWrittenInPlace) {
  // A dynamic atom that only the buffer holds has count 1, yet its bytes are
  // the atom table's key: every write must copy.
  struct Case {
    const char* name;
    void (*write)(const Value& buffer);
    const char* result;
  };
  const Case kCases[] = {
      {"append", [](const Value& b) { StringBuffer::appendChar(b, '!'); }, "atomic-text!"},
      {"replace", [](const Value& b) { StringBuffer::replaceCString(b, 0, 1, "A"); }, "Atomic-text"},
      {"upper", [](const Value& b) { (void)StringBuffer::toUpperASCII(b); }, "ATOMIC-TEXT"},
      {"writable", [](const Value& b) { StringBuffer::writableChars(b)[0] = 'X'; }, "Xtomic-text"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value atom = String::atomFromCString("atomic-text");
    const uintptr_t atomWord = atom.word();
    Value view = StringBuffer::fromString(atom);
    // With this release the view becomes the last holder, and the count drops to 1. For an
    // ordinary string that would allow writing in place.
    atom.release();
    ASSERT_EQ(backing(view).word(), atomWord);
    ASSERT_EQ(backing(view).block()->count(), 1u);
    c.write(view);
    EXPECT_EQ(content(view), c.result);
    EXPECT_NE(backing(view).word(), atomWord);
    // Index 0 shows that the new backing is an ordinary string and no longer an atom.
    EXPECT_EQ(backing(view).atomIndex(), 0u);
    // The atom still holds its text while the view lived on it.
    Value again = String::atomFromCString("atomic-text");
    EXPECT_EQ(textOf(again), "atomic-text");
  }
  // The same rule for a predefined atom, which the test goes on holding: the view becomes upper
  // case and the atom keeps its text.
  Value predefined = uft::predefinedAtom(uft::atoms::k_token);
  Value view = StringBuffer::fromString(predefined);
  (void)StringBuffer::toUpperASCII(view);
  EXPECT_EQ(content(view), "TOKEN");
  EXPECT_EQ(textOf(predefined), "token");
}

TEST_F(StringBufferTest, CaseMappingReturnsTheSameBufferAndSparesSharedStrings) {
  Value string = str("aZ\xC3\xA9");
  Value view = StringBuffer::fromString(string);
  // The mapping changes the buffer itself and returns it, so upper and view are one buffer and the
  // later lower-case call changes both. Bytes outside ASCII, here 0xC3 and 0xA9, pass through
  // unchanged.
  Value upper = StringBuffer::toUpperASCII(view);
  EXPECT_EQ(upper, view);
  EXPECT_EQ(content(view), "AZ\xC3\xA9");
  EXPECT_EQ(textOf(string), "aZ\xC3\xA9");
  Value lower = StringBuffer::toLowerASCII(view);
  EXPECT_EQ(content(lower), "az\xC3\xA9");
}

TEST_F(StringBufferTest, CString) {
  Value string = str("abcdef");
  Value whole = StringBuffer::fromString(string);
  // A view that reaches the end of its string can use the string's own terminator, so the pointer
  // is the string's data and nothing is copied.
  EXPECT_EQ(StringBuffer::cString(whole), String::data(string));
  EXPECT_EQ(backing(whole), string);

  // The byte after this view is "d", and a terminator written there would damage the held string.
  // The three bytes are therefore copied into a backing of exactly that length.
  Value part = StringBuffer::substring(string, 0, 3);
  const char* terminated = StringBuffer::cString(part);
  EXPECT_STREQ(terminated, "abc");
  EXPECT_NE(backing(part), string);
  EXPECT_EQ(String::length(backing(part)), 3u);
  EXPECT_EQ(textOf(string), "abcdef");
}

TEST_F(StringBufferTest, WritableCharsOfASharedViewCopiesTheContent) {
  Value string = str("abcdef");
  Value view = StringBuffer::substring(string, 2, 5);
  // The copy takes just the view's bytes 2 to 5, "cde", so index 0 of the result is the "c" of the
  // string.
  char* chars = StringBuffer::writableChars(view);
  chars[0] = 'X';
  EXPECT_EQ(content(view), "Xde");
  EXPECT_EQ(textOf(string), "abcdef");
  EXPECT_EQ(StringBuffer::writableChars(view), chars) << "owned now: no second copy";
}

// --- Replacing ---

TEST_F(StringBufferTest, Replace) {
  struct Case {
    const char* initial;
    uint32_t from;
    uint32_t to;
    const char* source;  // null: the empty source of replaceCString
    const char* result;
  };
  // The range includes from and excludes to. In the first row "bc" gives way to four bytes and the
  // tail "def" moves right by 2; in the second, "bcde" gives way to one byte and "f" moves left by
  // 3. Equal bounds insert without removing, kEnd stands for the current length, and a null source
  // just deletes.
  const Case kCases[] = {
      {"abcdef", 1, 3, "XYZW", "aXYZWdef"},
      {"abcdef", 1, 5, "X", "aXf"},
      {"abcdef", 2, kEnd, "!", "ab!"},
      {"abcdef", 0, 6, "", ""},
      {"abcdef", 2, 4, nullptr, "abef"},
      {"abcdef", 3, 3, "--", "abc--def"},
      {"", 0, kEnd, "new", "new"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.initial) + " " + (c.source ? c.source : "(null)"));
    // Once owning (in place) and once as a view of a held string (copied).
    Value owning = bufferOf(c.initial);
    StringBuffer::replaceCString(owning, c.from, c.to, c.source);
    EXPECT_EQ(content(owning), c.result);
    Value string = str(c.initial);
    Value view = StringBuffer::fromString(string);
    StringBuffer::replaceCString(view, c.from, c.to, c.source);
    EXPECT_EQ(content(view), c.result);
    EXPECT_EQ(textOf(string), c.initial);
  }
}

TEST_F(StringBufferTest, ReplaceFromOtherSources) {
  // Each step works on the result of the one before: "ab23456789", then "abyz456789" with "yz" cut
  // from "xyz", then "abyzPQRS56789", then "SbyzPQRS56789" with the last byte of the other buffer.
  // The empty range at 0 finally inserts "<".
  Value buffer = bufferOf("0123456789");
  StringBuffer::replaceString(buffer, 0, 2, str("ab"));
  StringBuffer::replaceStringRange(buffer, 2, 4, str("xyz"), 1, 3);
  Value other = bufferOf("PQRS");
  StringBuffer::replaceBuffer(buffer, 4, 5, other);
  StringBuffer::replaceBufferRange(buffer, 0, 1, other, 3, 4);
  StringBuffer::replaceBytes(buffer, 0, 0, "<", 1);
  EXPECT_EQ(content(buffer), "<SbyzPQRS56789");
}

// --- Growth boundaries ---

TEST_F(StringBufferTest, LengthsBeyondTheLimitAreRefused) {
  // A view that claims a huge length over bytes that are never read.
  char bytes[4] = {};
  // Three more bytes would still fit, so appending or inserting 4 is the smallest step over the
  // limit. The backing is null, so nothing but the local array keeps the bytes alive, and it has
  // to outlive the view.
  Value view = StringBuffer::fromValueBytes(Value(), bytes, StringBuffer::kMaxLength - 3);
  EXPECT_EQ(StringBuffer::reserveAppend(view, StringBuffer::kMaxLength + 1u), nullptr);
  EXPECT_FALSE(StringBuffer::appendBytes(view, "0123", 4));
  EXPECT_FALSE(StringBuffer::appendBuffer(view, view));
  EXPECT_FALSE(StringBuffer::replaceBytes(view, 0, 0, "0123", 4));
  // A refused call must leave the buffer as it was, with the same length and the same start.
  EXPECT_EQ(StringBuffer::length(view), StringBuffer::kMaxLength - 3);
  EXPECT_EQ(StringBuffer::chars(view), bytes);
}

// --- Views over byte buffers and pins ---

TEST_F(StringBufferTest, ByteBufferBackingIsPinnedWhileItIsTheBacking) {
  Value bytes = Buffer::fromBytes("abcdef", 6);
  // This raw pointer is good for the whole test because bytes holds the Buffer to the end; the pin
  // count can thus be read after the views are gone.
  const uft::BufferStruct* payload = Buffer::payload(bytes);
  {
    Value view = StringBuffer::fromBufferRange(bytes, 1, 4);
    EXPECT_EQ(content(view), "bcd");
    EXPECT_EQ(payload->pins, 1);
    // The copy is a second descriptor over the same bytes, so it takes a pin of its own and the
    // count becomes 2.
    Value shared = Value::copyUnique(view);  // the descriptor copy
    EXPECT_EQ(payload->pins, 2);
    EXPECT_EQ(content(shared), "bcd");
    // The caller still holds the byte buffer: the write copies into a string
    // and gives its pin back.
    StringBuffer::appendChar(view, '!');
    EXPECT_EQ(content(view), "bcd!");
    EXPECT_TRUE(backing(view).isString());
    EXPECT_EQ(payload->pins, 1);
  }
  // The view gave its pin back when it moved to a string, and the copy gives back the last one at
  // the end of the scope. The appended "!" never reached the byte Buffer.
  EXPECT_EQ(payload->pins, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload->data), 6), "abcdef");
}

TEST_F(StringBufferTest, SoleHolderOfAGrowableByteBufferGrowsItInPlace) {
  Value bytes = Buffer::fromBytes("abcd", 4);
  Value view = StringBuffer::fromBufferRange(bytes, 0, 4);
  const Value byteBuffer = bytes;
  bytes.release();
  // Two holders now (view and byteBuffer): shared, so the first write copies.
  StringBuffer::appendBytes(view, "ef", 2);
  EXPECT_TRUE(backing(view).isString());

  Value owned = Buffer::fromBytes("abcd", 4);
  Value inPlace = StringBuffer::fromBufferRange(owned, 0, 4);
  // Now inPlace is the sole holder. Its own pin does not stop the Buffer from growing: eight more
  // bytes bring the Buffer's length to 12, and the pin count is still 1.
  owned.release();
  StringBuffer::appendBytes(inPlace, "efghijkl", 8);
  ASSERT_TRUE(Buffer::isBuffer(backing(inPlace)));
  EXPECT_EQ(content(inPlace), "abcdefghijkl");
  EXPECT_EQ(Buffer::payload(backing(inPlace))->pins, 1);
  EXPECT_EQ(Buffer::length(backing(inPlace)), 12u);
}

TEST_F(StringBufferTest, StringForm) {
  Value string = str("abc");
  // A view that covers all of its string gives back that same string, without a copy.
  EXPECT_EQ(StringBuffer::fromString(string).toString(), string) << "the whole string itself";
  Value part = StringBuffer::substring(string, 1, 3).toString();
  EXPECT_EQ(textOf(part), "bc");
  // The kind of a new string follows from the bytes in the view: "bc" is ASCII, while the two
  // bytes 0xC3 0xA9 make it UTF-8.
  EXPECT_EQ(part.block()->kind(), uft::kKindASCII);
  EXPECT_EQ(StringBuffer::substring(str("\xC3\xA9x"), 0, 2).toString().block()->kind(),
            uft::kKindUTF8);
}

// --- Views by character boundaries and white space ---

TEST_F(StringBufferTest, Substrings) {
  struct Case {
    const char* name;
    std::string text;
    uint32_t from;
    uint32_t to;
    uint32_t start;  // expected offset of the view
    std::string result;
  };
  // The bounds are byte offsets, and one that falls inside a character moves forward to the
  // character's end. A text cut at offset 1 inside a two-byte character thus gives the whole
  // character to the part before the cut and nothing to the part after it, so no character is lost
  // or doubled. The literal is split before "b" because a hex escape would take that letter as
  // another digit.
  const Case kCases[] = {
      {"cut at the front drops the character", "\xC3\xA9", 1, 2, 2, ""},
      {"cut at the back keeps it whole", "\xC3\xA9", 0, 1, 0, "\xC3\xA9"},
      {"whole", "a\xE2\x82\xAC" "b", 0, kEnd, 0, "a\xE2\x82\xAC" "b"},
      {"from past the end", "abc", 7, kEnd, 3, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value buffer = StringBuffer::fromString(str(c.text));
    Value view = StringBuffer::substringUTF8(buffer, c.from, c.to);
    EXPECT_EQ(StringBuffer::chars(view), StringBuffer::chars(buffer) + c.start);
    EXPECT_EQ(content(view), c.result);
    // Cutting only moves the start and the length: the view shares the backing and copies no
    // bytes.
    EXPECT_EQ(backing(view), backing(buffer));
  }
  Value buffer = StringBuffer::fromString(str("abcdef"));
  EXPECT_EQ(content(StringBuffer::viewFrom(buffer, 2)), "cdef");
}

TEST_F(StringBufferTest, Trim) {
  struct Case {
    std::string text;
    uint32_t start;
    std::string result;
  };
  // Text that is all white space gives an empty view at its end, so the start is 4 and not 0.
  // White space between other characters stays, as in "a b".
  const Case kCases[] = {
      {" \t\r\n", 4, ""},
      {"  a b  ", 2, "a b"},
      {"", 0, ""},
      {"x", 0, "x"},
      {"\v\fx\xC2\xA0", 2, "x\xC2\xA0"},  // U+00A0 is not C-locale white space
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value buffer = StringBuffer::fromString(str(c.text));
    Value view = StringBuffer::trim(buffer);
    EXPECT_EQ(StringBuffer::chars(view), StringBuffer::chars(buffer) + c.start);
    EXPECT_EQ(content(view), c.result);
  }
}

TEST_F(StringBufferTest, LengthsAndNames) {
  struct Case {
    std::string text;
    uint32_t utf16Length;
    bool isName;
  };
  // The second text has 8 bytes but counts 1 + 1 + 2 = 4 units, because a four-byte character
  // takes two in UTF-16. Digits, "-" and "." are accepted after the first character but not as the
  // first one, so "a1-.:" is a name and "1a" is not.
  const Case kCases[] = {
      {"", 0, true},
      {"a\xE2\x82\xAC\xF0\x9F\x98\x80", 4, true},
      {"a1-.:", 5, true},
      {"1a", 2, false},
      {"-a", 2, false},
      {"\xC3\xA9", 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value buffer = StringBuffer::fromString(str(c.text));
    EXPECT_EQ(StringBuffer::utf16Length(buffer), c.utf16Length);
    EXPECT_EQ(StringBuffer::isXMLName(buffer), c.isName);
  }
  // Null is not a name, although the empty text in the first row is.
  EXPECT_FALSE(StringBuffer::isXMLName(Value()));
}

}  // namespace
