#pragma once

// Runs made from code points and a client that fails on request, for the
// text tests.

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "text/text_run.h"

namespace mtext::cts {

// A heap client that can be told to fail its n-th allocation from now on.
struct FailingClient {
  Client base;
  int32_t failAfter = -1;  // -1: never fail
  int32_t live = 0;
};

inline void* failingAllocate(Client* c, size_t size) {
  auto* f = reinterpret_cast<FailingClient*>(c);
  if (f->failAfter == 0) return nullptr;
  if (f->failAfter > 0) --f->failAfter;
  ++f->live;
  return std::malloc(size);
}
inline void* failingReallocate(Client* c, void* block, size_t size) {
  auto* f = reinterpret_cast<FailingClient*>(c);
  if (f->failAfter == 0) return nullptr;
  if (f->failAfter > 0) --f->failAfter;
  if (block == nullptr) ++f->live;
  return std::realloc(block, size);
}
inline void failingRelease(Client* c, void* block) {
  --reinterpret_cast<FailingClient*>(c)->live;
  std::free(block);
}

inline FailingClient makeClient() {
  FailingClient f;
  f.base = {failingAllocate, failingReallocate, failingRelease, nullptr};
  return f;
}

// A run (on the heap client unless another is given) holding one character
// item per code point, tags counting from 0.
inline TextRun* runOfCodes(const std::vector<int32_t>& codes, int32_t paragraphLevel = 0,
                           Client* client = heapClient()) {
  int32_t status = 0;
  TextRun* run = TextRun::create(client, &status, paragraphLevel);
  TextRun::appendText(run, codes.data(), 0, static_cast<int32_t>(codes.size()), nextUtf32, 0);
  return run;
}

// One field of every item, read by `field` (run, index).
template <typename Field>
std::vector<int32_t> perItem(const TextRun* run, Field field) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) out.push_back(int32_t(field(run, i)));
  return out;
}

inline std::vector<int32_t> itemCodes(const TextRun* run) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) out.push_back(TextRun::itemCode(run, i));
  return out;
}

// Texts that put every Latin-1 character next to letters, digits, spaces,
// marks and itself, and mixed strings of Latin and other scripts: the walks
// that answer Latin-1 from a table must agree with the general lookups on
// them.
inline std::vector<std::vector<int32_t>> latinAndMixedTexts() {
  std::vector<std::vector<int32_t>> texts;
  for (int32_t c = 0; c < 256; ++c) {
    texts.push_back({'a', c, 'b'});
    texts.push_back({'1', c, '2', c, c});
    texts.push_back({' ', c, 0x0301, ' ', 0x05D0, c, 0x4E00, c, '.'});
  }
  texts.push_back({'T', 'h', 'e', ' ', 0x00E9, 0x0301, 't', 0x00E9, ',', ' ', 0x03B1, 0x03B2, ' ',
                   '3', '.', '1', '4', 0x00A0, 0x20AC, ' ', 0x00AB, 'o', 'u', 'i', 0x00BB, '!'});
  texts.push_back({'c', 'a', 'n', 0x2019, 't', 0x2014, 0x4E00, 0x3002, 0x0627, 0x0644, ' ',
                   0x00AD, 'x', '\r', '\n', 0x0915, 0x094D, 0x0937, '-', '-', 0x1F600, 'z'});
  texts.push_back({'(', 'a', ')', '[', 0x00C6, ']', '{', '}', '<', '>', '\t', 0x00BF, '?',
                   0x00D7, 0x00F7, 0xFEFF, 0x200D, 0x0410, 0x0301, '\'', 's'});
  texts.push_back({' ', '1', 0x30A2, 0x30A3, 'k', 'a', 0x3042, ' ', 0x4E00, 0x4E8C, '.', 'B'});
  return texts;
}

// The visual order of UAX #9 L2: reverse every span at or above each level,
// from the highest down to the lowest odd one.
inline std::vector<int32_t> visualOrder(const std::vector<int32_t>& levels) {
  std::vector<int32_t> order(levels.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = int32_t(k);
  int32_t top = *std::max_element(levels.begin(), levels.end());
  int32_t lowestOdd = top;
  for (int32_t l : levels) {
    if ((l & 1) != 0) lowestOdd = std::min(lowestOdd, l);
  }
  for (int32_t level = top; level >= lowestOdd && level > 0; --level) {
    for (size_t k = 0; k < order.size();) {
      if (levels[size_t(order[k])] < level) {
        ++k;
        continue;
      }
      size_t e = k;
      while (e < order.size() && levels[size_t(order[e])] >= level) ++e;
      std::reverse(order.begin() + long(k), order.begin() + long(e));
      k = e;
    }
  }
  return order;
}

}  // namespace mtext::cts
