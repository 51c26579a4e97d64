/*
 * Exercises byte buffers, the windows onto them and the managers that provide their storage. Most
 * tests make a buffer, keep a second value to it, change it through a pointer to the first and
 * then compare the two: equality of values means the same buffer, not the same bytes, so it shows
 * whether the change was made in place or on a replacement. Contents are read through a helper
 * that pins, since a window has no data pointer until then. The last tests swap in a manager
 * without real storage to reach lengths near 2^32.
 */
#include "foundation/buffer.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/runtime.h"
#include "foundation/string.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace {

using uft::Buffer;
using uft::BufferStruct;
using uft::String;
using uft::Value;

constexpr uint32_t kWritable = uft::kBufferWritable;
constexpr uint32_t kGrowable = uft::kBufferGrowable;
constexpr uint32_t kWindow = uft::kBufferWindow;
// The flags of buffers made from bytes or strings, and of the copy that replaces a fixed buffer
// when it has to grow.
constexpr uint32_t kFresh = kWritable | kGrowable;

// Works for windows as well as plain buffers because it pins first. The bytes are copied out
// before unpinning, and the length is passed along so that zero bytes survive.
std::string bytesOf(const Value& buffer) {
  Buffer::pin(buffer);
  std::string bytes(reinterpret_cast<const char*>(Buffer::data(buffer)), Buffer::length(buffer));
  Buffer::unpin(buffer);
  return bytes;
}
Value bufferOf(const std::string& bytes) {
  return Buffer::fromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
// The cast is unchecked: pass only buffers made by slice, tail or readOnlyView that did not come
// back as the plain buffer itself.
const uft::SubBufferManager* windowManager(const Value& window) {
  return static_cast<const uft::SubBufferManager*>(Buffer::payload(window)->manager);
}

class BufferTest : public RuntimeBalanceTest {};

// --- Creation ---

TEST_F(BufferTest, Creation) {
  struct Case {
    const char* name;
    Value buffer;
    uint32_t capacity;
    uint32_t flags;
    std::string bytes;
  };
  const Case kCases[] = {
      {"create 0", Buffer::create(0, kFresh), 1, kFresh, ""},
      {"create 16 read-only", Buffer::create(16, 0), 16, 0, ""},
      {"from no bytes", Buffer::fromBytes(nullptr, 0), 1, kFresh, ""},
      {"from bytes", bufferOf(std::string("a\0b", 3)), 3, kFresh, std::string("a\0b", 3)},
      {"from string", Buffer::fromString(String::fromCString("hello")), 5, kFresh, "hello"},
      {"from string range", Buffer::fromStringRange(String::fromCString("hello"), 1, 3), 2, kFresh,
       "el"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Buffer::isBuffer(c.buffer));
    const BufferStruct* payload = Buffer::payload(c.buffer);
    EXPECT_EQ(payload->manager, Buffer::defaultManager());
    EXPECT_EQ(payload->capacity, c.capacity);
    EXPECT_EQ(payload->flags, c.flags);
    EXPECT_EQ(payload->pins, 0);
    EXPECT_EQ(bytesOf(c.buffer), c.bytes);
    EXPECT_EQ(textOf(c.buffer.toString()), "uft::StdBufferManager");
  }
  EXPECT_EQ(Buffer::defaultManager(), uft::Runtime::instance()->bufferManager());
}

TEST_F(BufferTest, PayloadWithoutManager) {
  BufferStruct cleared;
  // A cleared payload has no manager to name, so printing and querying must cope without one.
  Buffer::clearPayload(&cleared);
  EXPECT_EQ(textOf(Buffer::toStringPayload(Buffer::descriptor(), &cleared)),
            "uft::BufferStruct[BLANK]");
  EXPECT_FALSE(Buffer::queryPayload(Buffer::descriptor(), &cleared, Value(), nullptr));
}

// --- Windows ---

TEST_F(BufferTest, WindowsOfTheWholeBufferAreTheBufferItself) {
  Value buffer = bufferOf("abcdef");
  // A window over everything would add nothing, so the same buffer comes back; likewise a
  // read-only view of a buffer that is read-only already.
  EXPECT_EQ(Buffer::slice(buffer, 0, 6), buffer);
  EXPECT_EQ(Buffer::tail(buffer, 0), buffer);
  Value readOnly = Buffer::create(4, 0);
  EXPECT_EQ(Buffer::readOnlyView(readOnly), readOnly);
}

TEST_F(BufferTest, WindowsReferToTheFirstParent) {
  Value parent = bufferOf("0123456789");
  Value outer = Buffer::slice(parent, 2, 9);
  // Offsets add up: 2 for the slice and 3 for the tail give 5, and 9 - 5 leaves 4 bytes.
  Value inner = Buffer::tail(outer, 3);  // [5, 9) of the parent
  Value view = Buffer::readOnlyView(inner);
  struct Case {
    const char* name;
    const Value& window;
    uint32_t offset;
    uint32_t flags;
    std::string bytes;
  };
  const Case kCases[] = {
      {"slice", outer, 2, kWritable | kWindow, "2345678"},
      {"tail of a slice", inner, 5, kWritable | kWindow, "5678"},
      {"read-only view of it", view, 5, kWindow, "5678"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A window of a window refers to the buffer with the storage, not to the window between them,
    // so chains do not build up.
    EXPECT_EQ(windowManager(c.window)->parent(), parent);
    EXPECT_EQ(windowManager(c.window)->offset(), c.offset);
    EXPECT_EQ(Buffer::payload(c.window)->flags, c.flags);
    EXPECT_EQ(Buffer::payload(c.window)->capacity, c.bytes.size());
    EXPECT_EQ(bytesOf(c.window), c.bytes);
    EXPECT_EQ(textOf(c.window.toString()), "uft::SubBufferManager");
  }
}

TEST_F(BufferTest, PinningAWindowPinsItsParentOnce) {
  Value parent = bufferOf("0123456789");
  Value window = Buffer::slice(parent, 3, 6);
  const BufferStruct* parentPayload = Buffer::payload(parent);
  EXPECT_EQ(Buffer::data(window), nullptr);
  Buffer::pin(window);
  // The second pin is counted by the window alone; the parent sees one pin for as long as the
  // window has any.
  Buffer::pin(window);
  EXPECT_EQ(Buffer::data(window), parentPayload->data + 3);
  EXPECT_EQ(parentPayload->pins, 1);
  Buffer::unpin(window);
  // One pin is left, so the pointer has to stay valid. The last unpin clears it and lets go of the
  // parent.
  EXPECT_EQ(Buffer::data(window), parentPayload->data + 3);
  Buffer::unpin(window);
  EXPECT_EQ(Buffer::data(window), nullptr);
  EXPECT_EQ(parentPayload->pins, 0);
}

TEST_F(BufferTest, AWindowKeepsItsParentAlive) {
  Value window;
  {
    Value parent = bufferOf("abcdef");
    // The local parent ends with this block, which leaves the window as its only holder.
    window = Buffer::tail(parent, 4);
  }
  EXPECT_EQ(bytesOf(window), "ef");
}

// --- Copies and flags ---

TEST_F(BufferTest, Copies) {
  Value buffer = bufferOf("abc");
  Value copy = Buffer::copy(buffer);
  EXPECT_NE(copy, buffer);
  EXPECT_NE(Buffer::payload(copy)->data, Buffer::payload(buffer)->data);
  EXPECT_EQ(Buffer::payload(copy)->capacity, 3u);
  EXPECT_EQ(bytesOf(copy), "abc");
  // A copy is sized by the length, not the capacity: an empty buffer with room for 8 shrinks to
  // the minimum of 1.
  EXPECT_EQ(Buffer::payload(Buffer::copy(Buffer::create(8, kFresh)))->capacity, 1u);

  Value window = Buffer::slice(buffer, 1, 3);
  // Pinned on purpose, to show that the copy takes over neither the pin count nor the data
  // pointer, which belong to the pins of the original.
  Buffer::pin(window);
  Value windowCopy = Value::copyUnique(window);  // the descriptor copy
  Buffer::unpin(window);
  const BufferStruct* payload = Buffer::payload(windowCopy);
  // Copying the value this way makes another window onto the same parent, whereas Buffer::copy
  // above makes new storage.
  EXPECT_EQ(windowManager(windowCopy)->parent(), buffer);
  EXPECT_EQ(windowManager(windowCopy)->offset(), 1u);
  EXPECT_EQ(payload->length, 2u);
  EXPECT_EQ(payload->pins, 0);
  EXPECT_EQ(payload->data, nullptr);
  EXPECT_EQ(payload->flags, kWritable | kWindow);
}

TEST_F(BufferTest, EnsureFlags) {
  Value parent = bufferOf("abcdef");
  Value window = Buffer::slice(parent, 1, 4);
  // Keeps the window alive, so that a replacement can be told from a change in place.
  const Value before = window;
  Buffer::ensureFlags(&window, kWritable);
  EXPECT_EQ(window, before) << "has the flag already";
  // A window cannot grow, so its three bytes move to a buffer of the default manager. That buffer
  // gets the flag asked for and not the window's writable one.
  Buffer::ensureFlags(&window, kGrowable);
  EXPECT_EQ(Buffer::payload(window)->manager, Buffer::defaultManager());
  EXPECT_EQ(Buffer::payload(window)->flags, kGrowable);
  EXPECT_EQ(bytesOf(window), "bcd");
  EXPECT_EQ(bytesOf(before), "bcd");
}

// --- Making room ---

TEST_F(BufferTest, GrowableBuffersDoubleOrTakeWhatIsNeeded) {
  struct Case {
    uint32_t appended;
    uint32_t capacity;
  };
  // Each buffer holds 8 of 10 bytes. Adding 1 or 2 fits; 5 makes 13, so the capacity doubles to
  // 20; 15 makes 23, more than double, so exactly 23 is taken.
  const Case kCases[] = {{1, 10}, {2, 10}, {5, 20}, {15, 23}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.appended);
    Value buffer = Buffer::create(10, kFresh);
    const std::string start = "01234567";
    const std::string extra(c.appended, 'x');
    Buffer::appendBytes(&buffer, start.data(), 8);
    // A second holder does not force a copy: growth in place is seen by both values.
    const Value same = buffer;
    EXPECT_TRUE(Buffer::appendBytes(&buffer, extra.data(), c.appended));
    EXPECT_EQ(buffer, same) << "grown in place";
    EXPECT_EQ(Buffer::payload(buffer)->capacity, c.capacity);
    EXPECT_EQ(bytesOf(buffer), start + extra);
  }
}

TEST_F(BufferTest, AFixedBufferIsReplacedByAnExactCopy) {
  Value buffer = Buffer::create(4, kWritable);
  Buffer::appendBytes(&buffer, "abcd", 4);
  const Value other = buffer;
  // The buffer is full and not growable, so the value is pointed at a new one of 4 + 2 bytes,
  // which is growable from then on.
  Buffer::appendBytes(&buffer, "ef", 2);
  EXPECT_NE(buffer, other);
  EXPECT_EQ(Buffer::payload(buffer)->capacity, 6u);
  EXPECT_EQ(Buffer::payload(buffer)->flags, kFresh);
  EXPECT_EQ(bytesOf(buffer), "abcdef");
  EXPECT_EQ(bytesOf(other), "abcd");
}

TEST_F(BufferTest, Resize) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint32_t newLength;
    bool replaced;
    uint32_t resultFlags;
  };
  // Whether the buffer is replaced depends on the writable flag, as all the lengths fit the
  // capacity of 16.
  const Case kCases[] = {
      {"shrink writable", kWritable, 2, false, kWritable},
      {"shrink read-only", 0, 2, true, kWritable},
      // A read-only buffer with room to spare: its writable copy must still
      // hold the new length.
      {"grow read-only within capacity", 0, 12, true, kFresh},
      {"grow writable within capacity", kWritable, 12, false, kWritable},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value buffer = Buffer::create(16, kWritable);
    Buffer::appendBytes(&buffer, "abcdef", 6);
    // The flags are set only after filling, so that the read-only cases start with six bytes in a
    // buffer of 16.
    Buffer::payload(buffer)->flags = c.flags;
    const Value before = buffer;
    EXPECT_TRUE(Buffer::resize(&buffer, c.newLength));
    EXPECT_EQ(buffer != before, c.replaced);
    const BufferStruct* payload = Buffer::payload(buffer);
    EXPECT_EQ(payload->flags, c.resultFlags);
    EXPECT_EQ(payload->length, c.newLength);
    EXPECT_GE(payload->capacity, c.newLength);
    // Every byte up to the length may be written (the sanitizer checks it).
    Buffer::pin(buffer);
    std::memset(Buffer::writableData(buffer), 'z', c.newLength);
    Buffer::unpin(buffer);
    if (c.replaced) {
      EXPECT_EQ(bytesOf(before), "abcdef") << "other holders keep the old buffer";
    }
  }
}

TEST_F(BufferTest, GrowBelowTheLengthCutsIt) {
  Value buffer = bufferOf("abcdef");
  BufferStruct* payload = Buffer::payload(buffer);
  // Calls the manager directly, below the resize logic: the length has to follow the capacity
  // down, or it would reach past the storage.
  payload->manager->grow(payload, 4);
  EXPECT_EQ(payload->capacity, 4u);
  EXPECT_EQ(bytesOf(buffer), "abcd");
}

TEST_F(BufferTest, InsertAndReplace) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas capture nothing; the source is passed in
    // for the cases that need it.
    void (*change)(Value* buffer, const Value& source);
    const char* result;
  };
  const Case kCases[] = {
      {"insert bytes", [](Value* b, const Value&) { Buffer::insertBytes(b, 2, "XY", 2); }, "abXYcdef"},
      {"insert buffer", [](Value* b, const Value& s) { Buffer::insertBuffer(b, 0, s); }, "123abcdef"},
      {"append buffer", [](Value* b, const Value& s) { Buffer::appendBuffer(b, s); }, "abcdef123"},
      {"replace longer", [](Value* b, const Value&) { Buffer::replaceWithBytes(b, 1, 2, "LONG", 4); },
       "aLONGcdef"},
      {"replace shorter", [](Value* b, const Value& s) { Buffer::replaceWithBuffer(b, 1, 5, s); },
       "a123f"},
      {"delete", [](Value* b, const Value&) { Buffer::replaceWithBytes(b, 0, 6, nullptr, 0); }, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The window is the only holder of its parent, and its bytes can be read only while it is
    // pinned.
    const Value source = Buffer::slice(bufferOf("0123"), 1, 4);  // a window as the source
    // The buffer is full at 6 bytes, so the longer results have to grow it or replace it,
    // depending on the flags. The bytes must come out the same each way.
    for (uint32_t flags : {kFresh, kWritable, 0u}) {
      Value buffer = Buffer::create(6, kWritable);
      Buffer::appendBytes(&buffer, "abcdef", 6);
      Buffer::payload(buffer)->flags = flags;
      c.change(&buffer, source);
      EXPECT_EQ(bytesOf(buffer), c.result) << "flags " << flags;
    }
    // Each change that read the source must have taken its pin back.
    EXPECT_EQ(Buffer::payload(source)->pins, 0);
  }
}

// --- Growth arithmetic at the 32-bit limit ---

// A manager that claims any capacity without storage behind it, so that
// lengths near 2^32 can be tried; it records the capacity it was asked for.
class ClaimingManager final : public uft::BufferManager {
 public:
  // The data pointer leads to 8 bytes whatever size is claimed, so a test may change lengths but
  // must not write contents up to them.
  void init(BufferStruct* payload, uint32_t size, uint32_t flags) override {
    payload->manager = this;
    payload->data = m_bytes;
    payload->capacity = size;
    payload->flags = flags;
  }
  void grow(BufferStruct* payload, uint32_t newCapacity) override {
    // Only the numbers change; recording the request lets the test see the result of the growth
    // arithmetic.
    requested = newCapacity;
    payload->capacity = newCapacity;
  }
  void derive(BufferStruct*, BufferStruct*, uint32_t) override {}
  void pin(BufferStruct* payload) override { ++payload->pins; }
  void unpin(BufferStruct* payload) override { --payload->pins; }
  // Nothing to free, as the bytes are part of the manager itself.
  void release(BufferStruct*) override {}
  Value typeName() const override { return String::fromCString("test::ClaimingManager"); }

  uint32_t requested = 0;

 private:
  uint8_t m_bytes[8] = {};
};

TEST_F(BufferTest, GrowthSaturatesAndOverlongLengthsAreRefused) {
  // Declared before the buffer so that it is destroyed after it; the payload keeps a pointer to
  // the manager.
  ClaimingManager manager;
  Value buffer = Buffer::createWithManager(0x90000000u, &manager, kFresh);
  // Fits the claimed capacity, so no growth is asked for yet.
  ASSERT_TRUE(Buffer::resize(&buffer, 0x90000000u));
  // Doubling 0x90000000 would wrap to 0x20000000: it saturates instead.
  EXPECT_TRUE(Buffer::resize(&buffer, 0x90000001u));
  EXPECT_EQ(manager.requested, 0xFFFFFFFFu);
  EXPECT_EQ(Buffer::length(buffer), 0x90000001u);

  // Still within the capacity of 0xFFFFFFFF reached above. Adding 19 bytes would give 2^32 + 3,
  // which wraps to 3 and would pass for a tiny length.
  ASSERT_TRUE(Buffer::resize(&buffer, 0xFFFFFFF0u));
  EXPECT_FALSE(Buffer::appendBytes(&buffer, "0123456789abcdefXYZ", 19));
  EXPECT_FALSE(Buffer::insertBytes(&buffer, 0, "0123456789abcdefXYZ", 19));
  // A refusal has to leave the length as it was and no pin behind.
  EXPECT_EQ(Buffer::length(buffer), 0xFFFFFFF0u);
  EXPECT_EQ(Buffer::payload(buffer)->pins, 0);
}

}  // namespace
