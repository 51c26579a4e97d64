#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/runtime.h"

namespace uft {

struct StructDescriptor;

// Kinds of counted blocks (the top 4 bits of the 32-bit count field).
enum BlockKind : unsigned {
  kKindUTF8 = 0,    // UTF-8 string holding a byte >= 0x80 (or made unfilled)
  kKindASCII = 1,   // UTF-8 string whose bytes are all below 0x80
  kKindBytes8 = 2,  // 8-bit string with the string layout, made on request only
  kKindUTF16 = 3,   // UTF-16 code units, then one zero unit
  kKindTuple = 4,   // Value words
  // 5 to 14: reserved raw byte blocks.
  kKindStruct = 15  // struct value; the second word is the descriptor
};

// A counted block: the header word, a second word, then the payload.
//
// Both words are pointer-sized so that the payload keeps the word alignment
// on 32- and 64-bit targets. The header uses its low 32 bits only: the kind in
// bits 31..28 and the reference count in bits 27..0. A count that reaches
// kCountMask sticks there: the block is then never freed, but adding a
// reference can never carry into the kind.
struct Block {
  static constexpr unsigned kKindShift = 28;
  static constexpr uintptr_t kCountMask = 0x0FFFFFFF;

  uintptr_t header;  // kind << 28 | count
  uintptr_t second;  // kinds 0..14: payload length; kind 15: descriptor address

  unsigned kind() const { return static_cast<unsigned>((header >> kKindShift) & 15); }
  uint32_t count() const { return static_cast<uint32_t>(header & kCountMask); }
  size_t payloadLength() const { return second; }
  const StructDescriptor* descriptor() const {
    return reinterpret_cast<const StructDescriptor*>(second);
  }
  // The storage size: payload length (or the descriptor's payload size) plus
  // the two header words.
  size_t size() const;
  void* payload() { return this + 1; }
  const void* payload() const { return this + 1; }

  static Block* fromPayload(const void* payload) {
    return const_cast<Block*>(static_cast<const Block*>(payload) - 1);
  }
  static uintptr_t makeHeader(unsigned kind, uint32_t count) {
    return (static_cast<uintptr_t>(kind) << kKindShift) | count;
  }
  void addRef() {
    if ((header & kCountMask) != kCountMask) ++header;
  }
  // Takes one reference away; true when the count reached 0.
  bool dropRef() {
    if ((header & kCountMask) == kCountMask) return false;
    --header;
    return (header & kCountMask) == 0;
  }
};
static_assert(sizeof(Block) == 2 * sizeof(uintptr_t), "the payload follows two words");

// UTF-8 string blocks (kinds 0, 1 and 2): the payload is a 32-bit atom-index
// word, the bytes, then one NUL byte; payload length = bytes + 5 everywhere.
using AtomIndex = uint32_t;
constexpr size_t kStringAtomIndexSize = sizeof(AtomIndex);
inline AtomIndex* stringAtomIndexSlot(Block* block) { return static_cast<AtomIndex*>(block->payload()); }
inline AtomIndex stringAtomIndex(const Block* block) {
  return *static_cast<const AtomIndex*>(block->payload());
}
inline char* stringBytes(Block* block) {
  return static_cast<char*>(block->payload()) + kStringAtomIndexSize;
}
inline const char* stringBytes(const Block* block) {
  return static_cast<const char*>(block->payload()) + kStringAtomIndexSize;
}
inline size_t stringLength(const Block* block) {
  return block->payloadLength() - kStringAtomIndexSize - 1;
}

// The tagged value word, one pointer-sized word:
//   1            null
//   low bits 11  a signed 30-bit integer i, stored as i * 4 + 3
//   low bit 0    a float: its IEEE single bit pattern with bit 0 cleared, in
//                the low 32 bits (the word 0 is +0.0)
//   low bits 01  a counted block's address + 1
// Copying a Value shares its block (one more reference); destroying releases.
// Nothing here raises except allocation failure (std::bad_alloc).
class Value {
 public:
  static constexpr uintptr_t kNullWord = 1;
  static constexpr int32_t kMinInt = -536870912;
  static constexpr int32_t kMaxInt = 536870911;

  constexpr Value() noexcept : m_word(kNullWord) {}
  Value(const Value& other) noexcept : m_word(other.m_word) { addRefWord(m_word); }
  Value(Value&& other) noexcept : m_word(other.m_word) { other.m_word = kNullWord; }
  ~Value() { release(); }
  Value& operator=(const Value& other) noexcept {
    assign(other);
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      uintptr_t old = m_word;
      m_word = other.m_word;
      other.m_word = kNullWord;
      releaseWord(old);
    }
    return *this;
  }

  // --- Raw words (JNI/C edges and the flat word API) ---
  // A Value sharing the word's block: one reference is added.
  [[nodiscard]] static Value fromWord(uintptr_t word) {
    addRefWord(word);
    return Value(word, Adopt{});
  }
  // A Value taking over one reference that the caller owned.
  [[nodiscard]] static Value adoptWord(uintptr_t word) { return Value(word, Adopt{}); }
  // Hands the word and its reference out; this Value becomes null.
  [[nodiscard]] uintptr_t leakWord() {
    uintptr_t word = m_word;
    m_word = kNullWord;
    return word;
  }
  uintptr_t word() const { return m_word; }

  static bool isBlockWord(uintptr_t word) { return (word & 3) == 1 && word != kNullWord; }
  static Block* blockOfWord(uintptr_t word) { return reinterpret_cast<Block*>(word - 1); }
  static uintptr_t wordOfBlock(const Block* block) { return reinterpret_cast<uintptr_t>(block) + 1; }
  // Adds one reference when the word is a block reference.
  static void addRefWord(uintptr_t word) {
    if (isBlockWord(word)) blockOfWord(word)->addRef();
  }
  // Takes one reference away when the word is a block reference; destroys the
  // block when its count reaches 0.
  static void releaseWord(uintptr_t word) {
    if (isBlockWord(word) && blockOfWord(word)->dropRef()) freeBlock(blockOfWord(word));
  }
  // A Value sharing a block (a bare block from allocBlock gets its count 1).
  [[nodiscard]] static Value fromBlock(Block* block) { return fromWord(wordOfBlock(block)); }

  // --- Forms ---
  bool isNull() const { return m_word == kNullWord; }
  bool isInt() const { return (m_word & 3) == 3; }
  bool isFloat() const { return (m_word & 1) == 0; }
  bool isBlock() const { return isBlockWord(m_word); }
  int32_t asInt() const { return static_cast<int32_t>(static_cast<intptr_t>(m_word) >> 2); }
  float asFloat() const;
  // The integer word; `i` must lie in [kMinInt, kMaxInt].
  static Value fromInt(int32_t i) {
    return Value(static_cast<uintptr_t>(static_cast<intptr_t>(i)) * 4 + 3, Adopt{});
  }
  // The float word: the bit pattern with bit 0 cleared.
  static Value fromFloat(float f);

  Block* block() const { return blockOfWord(m_word); }  // only for isBlock()
  bool isBlockOfKind(unsigned kind) const { return isBlock() && block()->kind() == kind; }
  // A UTF-8 string block (kind 0 or 1).
  bool isString() const { return isBlock() && block()->kind() <= kKindASCII; }
  bool isStruct() const { return isBlockOfKind(kKindStruct); }
  bool isStructOf(const StructDescriptor* descriptor) const {
    return isStruct() && block()->descriptor() == descriptor;
  }
  // The descriptor of a struct value, else null.
  const StructDescriptor* descriptor() const { return isStruct() ? block()->descriptor() : nullptr; }
  // The payload address of a struct value, else null.
  void* payload() const { return isStruct() ? block()->payload() : nullptr; }
  // The atom index of a UTF-8 string (0 when it is not an atom); 0 otherwise.
  AtomIndex atomIndex() const { return isString() ? stringAtomIndex(block()) : 0; }

  friend bool operator==(const Value& a, const Value& b) { return a.m_word == b.m_word; }
  friend bool operator!=(const Value& a, const Value& b) { return a.m_word != b.m_word; }

  // --- Counting and copy on write ---
  // Stores null first, then drops the reference it held; returns *this.
  Value& release() noexcept {
    uintptr_t old = m_word;
    m_word = kNullWord;
    releaseWord(old);
    return *this;
  }
  // Destroys a block whose count reached 0, by kind.
  static void freeBlock(Block* block) noexcept;
  // Takes a reference to source, stores it, then releases the old word.
  void assign(const Value& source) noexcept {
    uintptr_t old = m_word;
    addRefWord(source.m_word);
    m_word = source.m_word;
    releaseWord(old);
  }
  // Gives this Value a private block when its block has another holder or is
  // an atom (whose bytes the atom table owns).
  void makeUnique();
  // A private copy of any block that already has a holder.
  [[nodiscard]] static Value copyUnique(const Value& source);
  // True when a change to the block would be seen by someone else: more than
  // one holder, or an atom string.
  static bool isShared(const Block* block);

  // --- Allocation (bare blocks have count 0) ---
  [[nodiscard]] static Block* allocBlock(unsigned kind, size_t payloadLength);
  // Releases the previous value, stores a new struct block (count 1) and
  // returns its payload: zero-filled when the type is tracked, else
  // uninitialised for the caller to fill.
  void* allocStruct(const StructDescriptor* descriptor);
  [[nodiscard]] static Block* allocStructBlock(const StructDescriptor* descriptor);
  [[nodiscard]] static Block* copyBlock(const Block* block);
  // allocStruct without the payload address.
  void newStruct(const StructDescriptor* descriptor) { allocStruct(descriptor); }

  // --- Truth and numbers ---
  bool isTrue() const;
  bool isFalse() const;  // not the negation of isTrue(): +0.0 is neither
  bool isNumber() const;
  double toDouble() const;  // 0.0 for anything that is not a number
  [[nodiscard]] static Value fromDouble(double x);
  [[nodiscard]] static Value boxDouble(double x);
  [[nodiscard]] static Value boxInt64(int64_t x);
  [[nodiscard]] static Value fromBool(bool b);

  // --- Struct payloads and interfaces ---
  // Asks for the interface named by `iface` (a predefined atom). Value answers
  // assign into *static_cast<Value*>(out); accessor answers write a bare
  // object address into *static_cast<const void**>(out). `out` may be null.
  bool query(const Value& iface, void* out) const;
  // The Value of a struct payload, with one more reference.
  [[nodiscard]] static Value fromPayload(void* payload) {
    return fromBlock(Block::fromPayload(payload));
  }
  static void addRefPayload(void* payload) { Block::fromPayload(payload)->addRef(); }
  static void addRefPayloadTwice(void* payload) {
    addRefPayload(payload);
    addRefPayload(payload);
  }
  // Drops a reference that is known not to be the last one.
  static void dropPayloadRef(void* payload) { Block::fromPayload(payload)->dropRef(); }
  void dropRef() const {
    if (isBlock()) block()->dropRef();
  }
  static void releasePayload(void* payload) { releaseWord(wordOfBlock(Block::fromPayload(payload))); }

  // --- String forms and resolution (value_string_form.cc) ---
  [[nodiscard]] Value toString() const;
  [[nodiscard]] Value toStringKeepNull() const;
  [[nodiscard]] static Value blockToString(Block* block);
  [[nodiscard]] Value resolve() const;
  // --- Atoms (string.cc) ---
  // The atom for this UTF-8 string (Runtime::intern): an atom answers itself.
  [[nodiscard]] Value atomize() const;
  // The atom with that index, or null (Runtime::atomByIndex).
  [[nodiscard]] static Value atomByIndex(uint32_t index);

 private:
  struct Adopt {};
  constexpr Value(uintptr_t word, Adopt) noexcept : m_word(word) {}

  uintptr_t m_word;
};
static_assert(sizeof(Value) == sizeof(uintptr_t), "a Value is one word");

// The built-in descriptors of boxed numbers.
const StructDescriptor* doubleDescriptor();
const StructDescriptor* int64Descriptor();

}  // namespace uft
