#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/content/content_location.h"

namespace quorrin::pdf::text {

// A node of a page's content tree: the content between two locations, its
// children in order and its place in reading order. Text analysis groups a
// page's runs into such trees, so that locations can be ordered as the page
// reads rather than as its content was written. Walks recurse: the builder
// bounds the depth.
struct ContentTree {
  std::vector<ContentTree> children;
  ContentLocation start;
  ContentLocation end;
  uint32_t sequence = 0;

  // The first node without children, depth first in child order, whose
  // content holds `location` (start <= location <= end); null when none.
  [[nodiscard]] const ContentTree* findLeaf(const ContentLocation& location) const;
};

// What range walks need of a page's text: its two content trees (either may
// be null), which one orders locations, and the locations where its lines
// start.
struct TextStructure {
  const ContentTree* trees[2] = {nullptr, nullptr};
  bool useSecond = false;
  const ContentLocation* lineStarts = nullptr;
  size_t lineStartCount = 0;
};

// Whether `a` lies after `b`: by the reading order of their leaves in the
// chosen tree when both fall into different leaves, else by location order.
[[nodiscard]] bool isAfter(const TextStructure& structure, const ContentLocation& a, const ContentLocation& b);

// Whether `location` lies neither before `start` nor after `end`, each test
// made as isAfter makes it.
[[nodiscard]] bool rangeContains(const TextStructure& structure, const ContentLocation& start,
                                 const ContentLocation& end, const ContentLocation& location);

}  // namespace quorrin::pdf::text
