// Foundation benchmarks: each measurement has its baseline in this binary.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/dict.h"
#include "foundation/hash.h"
#include "foundation/runtime.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// Deterministic input: a fixed-seed xorshift generator.
class XorShift {
 public:
  uint32_t next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }

 private:
  uint32_t m_state = 2463534242u;
};

// Word-like texts of 3 to 18 letters.
std::vector<std::string> makeTexts(size_t count) {
  XorShift random;
  std::vector<std::string> texts;
  for (size_t i = 0; i < count; ++i) {
    std::string text(3 + random.next() % 16, ' ');
    for (char& c : text) c = static_cast<char>('a' + random.next() % 26);
    texts.push_back(text + std::to_string(i));
  }
  return texts;
}

// --- Interning: finding the atom of a text that is already an atom ---

void BM_InternExisting(benchmark::State& state) {
  std::vector<std::string> texts = makeTexts(static_cast<size_t>(state.range(0)));
  std::vector<uft::Value> atoms;
  std::vector<uft::Value> queries;  // plain strings with the same bytes
  for (const std::string& text : texts) {
    atoms.push_back(uft::Runtime::instance()->intern(uft::String::fromCString(text.c_str())));
    queries.push_back(uft::String::fromCString(text.c_str()));
  }
  uft::Runtime* runtime = uft::Runtime::instance();
  for (auto _ : state) {
    for (const uft::Value& query : queries) benchmark::DoNotOptimize(runtime->intern(query).word());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}
BENCHMARK(BM_InternExisting)->Arg(1000)->Arg(100000);

void BM_UnorderedSetFind(benchmark::State& state) {
  std::vector<std::string> texts = makeTexts(static_cast<size_t>(state.range(0)));
  std::unordered_set<std::string> set(texts.begin(), texts.end());
  std::vector<std::string> queries = texts;  // separate copies, as above
  for (auto _ : state) {
    for (const std::string& query : queries) benchmark::DoNotOptimize(&*set.find(query));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}
BENCHMARK(BM_UnorderedSetFind)->Arg(1000)->Arg(100000);

// The atom of bytes that are already an atom (String::atomFromBytes), the
// way the parser names elements; the baseline is BM_UnorderedSetFind.
void BM_AtomFromBytesExisting(benchmark::State& state) {
  std::vector<std::string> texts = makeTexts(static_cast<size_t>(state.range(0)));
  std::vector<uft::Value> atoms;
  for (const std::string& text : texts)
    atoms.push_back(uft::String::atomFromBytes(text.data(), text.size()));
  for (auto _ : state) {
    for (const std::string& text : texts)
      benchmark::DoNotOptimize(uft::String::atomFromBytes(text.data(), text.size()).word());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_AtomFromBytesExisting)->Arg(1000)->Arg(100000);

// --- Hashing bytes: the engine's lookup2 against a byte-at-a-time form ---

struct EngineHash {
  static uint32_t hash(const uint8_t* bytes, size_t length) { return uft::hashBytes(bytes, length, 0); }
};

// lookup2 as it is usually written: each 12-byte block assembled from single
// bytes by shifts.
struct ByteWiseHash {
  static uint32_t word(const uint8_t* k) {
    return k[0] | static_cast<uint32_t>(k[1]) << 8 | static_cast<uint32_t>(k[2]) << 16 |
           static_cast<uint32_t>(k[3]) << 24;
  }
  static uint32_t hash(const uint8_t* k, size_t length) {
    uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = 0;
    size_t left = length;
    for (; left >= 12; left -= 12, k += 12) {
      a += word(k);
      b += word(k + 4);
      c += word(k + 8);
      uft::hash_detail::mix(a, b, c);
    }
    c += static_cast<uint32_t>(length);
    for (size_t i = 0; i < left; ++i) {
      uint32_t byte = k[i];
      if (i < 4) a += byte << (8 * i);
      else if (i < 8) b += byte << (8 * (i - 4));
      else c += byte << (8 * (i - 7));
    }
    uft::hash_detail::mix(a, b, c);
    return c;
  }
};

// Argument: input length in bytes.
template <typename Hash>
void BM_HashBytes(benchmark::State& state) {
  XorShift random;
  std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)));
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random.next());
  for (auto _ : state) benchmark::DoNotOptimize(Hash::hash(bytes.data(), bytes.size()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_HashBytes, EngineHash)->Arg(7)->Arg(12)->Arg(24)->Arg(64)->Arg(1024);
BENCHMARK_TEMPLATE(BM_HashBytes, ByteWiseHash)->Arg(7)->Arg(12)->Arg(24)->Arg(64)->Arg(1024);

// --- Small blocks: a batch of allocations of mixed small sizes, then frees ---

struct RuntimeStorage {
  static void* alloc(size_t size) { return uft::Memory::alloc(size); }
  static void free(size_t size, void* p) { uft::Memory::free(size, p); }
};

struct MallocStorage {
  static void* alloc(size_t size) { return std::malloc(size); }
  static void free(size_t, void* p) { std::free(p); }
};

template <typename Storage>
void BM_SmallBlocks(benchmark::State& state) {
  constexpr size_t kBatch = 1024;
  XorShift random;
  std::vector<size_t> sizes(kBatch);
  for (size_t& size : sizes) size = 8 + random.next() % 33;  // 8 to 40 bytes
  std::vector<void*> blocks(kBatch);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) blocks[i] = Storage::alloc(sizes[i]);
    benchmark::DoNotOptimize(blocks.data());
    for (size_t i = 0; i < kBatch; ++i) Storage::free(sizes[i], blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBatch));
}
BENCHMARK_TEMPLATE(BM_SmallBlocks, RuntimeStorage);
BENCHMARK_TEMPLATE(BM_SmallBlocks, MallocStorage);

// --- UTF-8 to UTF-16: the engine's conversion against a naive decoder ---

// Kinds of text for the conversion benchmarks.
enum TextKind { kASCIIText, kLatinText, kCJKText, kRandomMix };

// Deterministic text of about `size` bytes: ASCII prose; Latin prose where
// one letter in sixteen is accented (two bytes); CJK text (three bytes a
// character) with a blank or an ASCII punctuation mark every few characters;
// or, the worst case for a decoder's branches, ASCII with one character in
// eight drawn at random among two-, three- and four-byte forms.
std::string makeUTF8(size_t size, TextKind kind) {
  static const char* const kOthers[] = {"\xC3\xA9", "\xE6\x96\x87", "\xF0\x9F\x98\x80"};
  XorShift random;
  std::string text;
  while (text.size() < size) {
    uint32_t r = random.next();
    bool blank = r % 6 == 0;
    char letter = static_cast<char>('a' + (r >> 3) % 26);
    switch (kind) {
      case kASCIIText:
        text += blank ? ' ' : letter;
        break;
      case kLatinText:
        text += blank ? std::string(" ") : r % 16 == 1 ? std::string("\xC3\xA9") : std::string(1, letter);
        break;
      case kCJKText:
        text += blank ? std::string(r % 2 ? " " : ",") : std::string(kOthers[1]);
        break;
      case kRandomMix:
        text += r % 8 == 0 ? std::string(kOthers[(r >> 3) % 3]) : std::string(1, letter);
        break;
    }
  }
  return text;
}

struct EngineUTF16 {
  static uintptr_t convert(const uft::Value& utf8) {
    return uft::UTF16String::fromString(utf8).word();
  }
};

// The obvious decoder: one lead byte at a time, units pushed onto a growing
// string, no counting pass and no ASCII fast path.
struct NaiveUTF16 {
  static uintptr_t convert(const uft::Value& utf8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(uft::String::data(utf8));
    const unsigned char* end = p + uft::String::length(utf8);
    std::u16string out;
    while (p < end) {
      uint32_t c = *p;
      int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
      c &= more == 0 ? 0x7F : 0x3F >> more;
      for (int i = 1; i <= more && p + i < end; ++i) c = (c << 6) | (p[i] & 0x3F);
      p += more + 1;
      if (c >= 0x10000) {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      } else {
        out.push_back(static_cast<char16_t>(c));
      }
    }
    return reinterpret_cast<uintptr_t>(out.data()) + out.size();
  }
};

// Arguments: text size in bytes, TextKind.
template <typename Converter>
void BM_UTF8ToUTF16(benchmark::State& state) {
  std::string text =
      makeUTF8(static_cast<size_t>(state.range(0)), static_cast<TextKind>(state.range(1)));
  uft::Value utf8 = uft::String::fromBytes(text.data(), text.size());
  for (auto _ : state) benchmark::DoNotOptimize(Converter::convert(utf8));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK_TEMPLATE(BM_UTF8ToUTF16, EngineUTF16)->ArgsProduct({{64, 16384}, {kASCIIText, kLatinText, kCJKText, kRandomMix}});
// A simple validating loop: rejects stray continuation bytes, overlong
// forms, surrogates and values past U+10FFFF (writing U+FFFD), into a
// string sized once.
struct ValidatingUTF16 {
  static uintptr_t convert(const uft::Value& utf8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(uft::String::data(utf8));
    size_t length = uft::String::length(utf8);
    std::u16string out(length, u'\0');
    size_t n = 0;
    for (size_t i = 0; i < length;) {
      uint32_t c = p[i];
      if (c < 0x80) {
        out[n++] = static_cast<char16_t>(c);
        ++i;
        continue;
      }
      int more = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : -1;
      bool ok = more > 0;
      uint32_t value = ok ? c & (0x3Fu >> more) : 0;
      for (int k = 1; ok && k <= more; ++k) {
        if (i + static_cast<size_t>(k) >= length || (p[i + k] & 0xC0) != 0x80) ok = false;
        else value = (value << 6) | (p[i + k] & 0x3F);
      }
      static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
      if (ok && (value < kMin[more] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)))
        ok = false;
      if (!ok) {
        out[n++] = u'\uFFFD';
        ++i;
        continue;
      }
      if (value >= 0x10000) {
        if (n + 2 > out.size()) out.resize(n + 2);
        out[n++] = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
        out[n++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
      } else {
        out[n++] = static_cast<char16_t>(value);
      }
      i += static_cast<size_t>(more) + 1;
    }
    out.resize(n);
    return reinterpret_cast<uintptr_t>(out.data()) + out.size();
  }
};

BENCHMARK_TEMPLATE(BM_UTF8ToUTF16, ValidatingUTF16)->ArgsProduct({{64, 16384}, {kASCIIText, kLatinText, kCJKText, kRandomMix}});
BENCHMARK_TEMPLATE(BM_UTF8ToUTF16, NaiveUTF16)->ArgsProduct({{64, 16384}, {kASCIIText, kLatinText, kCJKText, kRandomMix}});

// --- Dict against std::unordered_map over the same key words: finding
// present keys, and building a map key by key from empty. Up to 16 keys a
// Dict is a sorted array; beyond, a hash table. ---

enum KeyKind { kIntegerKeys, kAtomKeys };

// Distinct keys in a fixed pseudo-random order: integers, or atoms of
// short texts (the engine's usual keys).
std::vector<uft::Value> makeKeys(size_t count, KeyKind kind) {
  XorShift random;
  std::unordered_set<uint32_t> seen;
  std::vector<uft::Value> keys;
  while (keys.size() < count) {
    uint32_t n = random.next() & 0x1fffffff;
    if (!seen.insert(n).second) continue;
    keys.push_back(kind == kIntegerKeys
                       ? uft::Value::fromInt(static_cast<int32_t>(n))
                       : uft::String::atomFromCString(("key" + std::to_string(n)).c_str()));
  }
  return keys;
}

struct EngineDict {
  uft::Value dict = uft::Dict::create(1);
  void insert(const uft::Value& key, const uft::Value& value) {
    uft::Dict::lookup(dict, key, uft::kLookupFindOrInsert)->assign(value);
  }
  uintptr_t find(const uft::Value& key) const { return uft::Dict::find(dict, key)->word(); }
};

struct StdUnorderedMap {
  std::unordered_map<uintptr_t, uintptr_t> map;
  void insert(const uft::Value& key, const uft::Value& value) { map[key.word()] = value.word(); }
  uintptr_t find(const uft::Value& key) const { return map.find(key.word())->second; }
};

// Arguments: key count, KeyKind.
template <typename Map>
void BM_MapLookup(benchmark::State& state) {
  std::vector<uft::Value> keys =
      makeKeys(static_cast<size_t>(state.range(0)), static_cast<KeyKind>(state.range(1)));
  Map map;
  for (const uft::Value& key : keys) map.insert(key, key);
  for (auto _ : state) {
    for (const uft::Value& key : keys) benchmark::DoNotOptimize(map.find(key));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK_TEMPLATE(BM_MapLookup, EngineDict)->ArgsProduct({{8, 1000, 100000}, {kIntegerKeys, kAtomKeys}});
BENCHMARK_TEMPLATE(BM_MapLookup, StdUnorderedMap)->ArgsProduct({{8, 1000, 100000}, {kIntegerKeys, kAtomKeys}});

template <typename Map>
void BM_MapInsert(benchmark::State& state) {
  std::vector<uft::Value> keys =
      makeKeys(static_cast<size_t>(state.range(0)), static_cast<KeyKind>(state.range(1)));
  for (auto _ : state) {
    Map map;
    for (const uft::Value& key : keys) map.insert(key, key);
    benchmark::DoNotOptimize(&map);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK_TEMPLATE(BM_MapInsert, EngineDict)->ArgsProduct({{8, 1000, 100000}, {kIntegerKeys, kAtomKeys}});
BENCHMARK_TEMPLATE(BM_MapInsert, StdUnorderedMap)->ArgsProduct({{8, 1000, 100000}, {kIntegerKeys, kAtomKeys}});

// --- Building a Set member by member against std::set, from empty: keys
// in a random order, and in ascending order. ---

struct EngineSet {
  uft::Value set = uft::Set::fromArray(nullptr, 0, 1);
  void insert(const uft::Value& key) { uft::Set::lookup(set, key, uft::kLookupFindOrInsert); }
};

struct StdSet {
  std::set<uintptr_t> set;
  void insert(const uft::Value& key) { set.insert(key.word()); }
};

// Arguments: member count, 1 for ascending order.
template <typename Set>
void BM_SetBuild(benchmark::State& state) {
  std::vector<uft::Value> keys = makeKeys(static_cast<size_t>(state.range(0)), kIntegerKeys);
  if (state.range(1) == 1) uft::Set::sortValues(keys.data(), static_cast<uint32_t>(keys.size()));
  for (auto _ : state) {
    Set set;
    for (const uft::Value& key : keys) set.insert(key);
    benchmark::DoNotOptimize(&set);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK_TEMPLATE(BM_SetBuild, EngineSet)->ArgsProduct({{1000, 100000}, {0, 1}});
BENCHMARK_TEMPLATE(BM_SetBuild, StdSet)->ArgsProduct({{1000, 100000}, {0, 1}});

}  // namespace
